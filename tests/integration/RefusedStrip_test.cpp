#include <cstdio>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "DemoScreens.h"
#include "CommandOutput.h"
#include "Programs.h"
#include "WorkTree.h"

// A pick strip that cannot be replaced (as while another program holds it)
// does not stop the run, and the picks it stands for are not taken as shown:
// the pick list and the recorded count stay, and the next pass writes the
// strip and takes them. The file is made irreplaceable by a bind mount in a
// user and mount namespace of the test's own; where the system does not
// allow such namespaces the test is skipped.
TEST(RefusedStrip, IsWrittenOnTheNextPassAndOnlyThenTaken) {
    using Layout = DemoScreens::Layout;
    WorkTree tree;
    tree.writeRegions(DemoScreens::regions(Layout::unseen()));
    DemoScreens::writeTemplates(Layout::unseen(), tree.root());
    const std::string out = commandOutput("unshare --user --map-root-user --mount '" + programPath("stripRefused") + "' '" +
                                tree.work() + "' 2>/dev/null");
    if (out.find("before ") == std::string::npos || out.find("no mount") != std::string::npos)
        GTEST_SKIP() << "no user namespace for a bind mount: " << out;
    EXPECT_NE(out.find("before 1\n"), std::string::npos) << out;
    // Picks 2 and 0 shown; the strip of one pick still stands for them.
    EXPECT_NE(out.find("refused 1 2 -1 ran\n"), std::string::npos) << out;
    EXPECT_NE(out.find("written 2 2 0 1151\n"), std::string::npos) << out;
}
