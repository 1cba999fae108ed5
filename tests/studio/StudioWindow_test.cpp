#include <gtest/gtest.h>

#include "WorkTree.h"
#include "studio/StudioWindow.h"

TEST(StudioWindow, OpensOnAWorkingFolder) {
    WorkTree tree;
    StudioWindow window(tree.folders());
    EXPECT_EQ(window.folders(), tree.folders());
}
