/*
 * Sets up what the benchmark runs on: the named screens for the simulated server, a temporary
 * deployment folder with templates and regions, and the two calls that drive a Logic. Screen names
 * are the link between the parts: setSource() passes one to Logic, and MemoryRun's script uses the
 * same names.
 */
#include "Rig.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "DemoScreens.h"
#include "logic/Logic.h"
#include "logic/ScreenLayout.h"
#include "other/Const.h"

namespace fs = std::filesystem;

namespace Rig {

const char* const kPassword = "bench-password";
// A selection screen with n picks shows the first n of these, and the memory run expects the same
// prefix: n = 2 means 2, 0.
const ScreenLayout::PickList kPicks = {2, 0, 5, 3};

std::string selectionSource(int picks) { return "selection-" + std::to_string(picks); }

std::vector<ServerProcess::Screen> screens() {
    std::vector<ServerProcess::Screen> s;
    s.push_back({"menu", [] { return DemoScreens::menu(); }});
    for (int n = 0; n <= ScreenLayout::pickCount; ++n)
        s.push_back({selectionSource(n), [n] {
                         return DemoScreens::selection(std::vector<int>(kPicks.begin(), kPicks.begin() + n));
                     }});
    s.push_back({"selection-end", [] { return DemoScreens::selectionEnd(); }});
    s.push_back({"battle-start", [] { return DemoScreens::battleStart(); }});
    s.push_back({"battle", [] { return DemoScreens::battle(); }});
    s.push_back({"result", [] { return DemoScreens::result(); }});
    s.push_back({"surrender", [] { return DemoScreens::surrender(); }});
    return s;
}

TempDeployment::TempDeployment() {
    // mkdtemp overwrites the six trailing X in place, so it needs this writable string.
    std::string tmpl = (fs::temp_directory_path() / "zekuBenchXXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    for (const char* d : {"work/json", "outputImg", "screenshot"}) fs::create_directories(fs::path(root_) / d);
}

TempDeployment::~TempDeployment() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void TempDeployment::writeDemoFiles() const {
    DemoScreens::writeTemplates(root_);
    std::ofstream out(folders().regionFile());
    out << DemoScreens::regions().dump(2) << "\n";
    if (!out) throw std::runtime_error("cannot write the region file");
}

void setSource(Logic& logic, const std::string& source) { logic.changeSource(source); }

void pass(Logic& logic) { logic.runPass(); }

}  // namespace Rig
