#pragma once

#include <array>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "files/WorkFolders.h"
#include "logic/ScreenLayout.h"

class Logic;

// What the benchmark's passes run against: the demo screens served by the
// simulated OBS under one source name each, a deployment tree with the demo
// templates and region file, and one pass of the loop as the worker runs it.
namespace Rig {

extern const char* const kPassword;
// Party slots in pick order, as in the demo match.
extern const ScreenLayout::PickList kPicks;

// The source that shows the selection screen with the first `picks` picks.
std::string selectionSource(int picks);
// Every screen the simulated OBS serves, by source name.
std::vector<ServerProcess::Screen> screens();

// A deployment tree in a temporary folder (work/json/coordinate.json, the
// templates, outputImg, screenshot). The folders are made at once; the demo
// files are written by writeDemoFiles (in the server's child process). The
// tree is removed when it goes out of scope.
class TempDeployment {
public:
    TempDeployment();
    ~TempDeployment();
    TempDeployment(const TempDeployment&) = delete;
    TempDeployment& operator=(const TempDeployment&) = delete;

    void writeDemoFiles() const;
    WorkFolders folders() const { return WorkFolders(root_ + "/work"); }

private:
    std::string root_;
};

// Points the loop's recognition source at `source`.
void setSource(Logic& logic, const std::string& source);
// One pass as the worker runs it, without the pause.
void pass(Logic& logic);

}  // namespace Rig
