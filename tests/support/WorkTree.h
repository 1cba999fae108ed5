#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "files/WorkFolders.h"

// A temporary deployment tree laid out as the tool expects:
//   root/work/json/{config.json,coordinate.json}
//   root/recogImg/situation, root/recogImg/sensyutu/banme, root/outputImg, root/screenshot
// The constructor makes the folders; the destructor removes the tree. The
// process's current directory is left alone: what a test builds or calls gets
// the working folder root/work through folders().
class WorkTree {
public:
    WorkTree();
    ~WorkTree();
    WorkTree(const WorkTree&) = delete;
    WorkTree& operator=(const WorkTree&) = delete;

    const std::string& root() const { return root_; }
    std::string work() const { return root_ + "/work"; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    // The working folder root/work and the layout around it.
    WorkFolders folders() const { return WorkFolders(work()); }

    void writeFile(const std::string& relToRoot, const std::string& content) const;
    std::string readFile(const std::string& relToRoot) const;
    void writeConfig(const std::string& port, const std::string& password, const std::string& source,
                     const std::string& matchTime) const;
    void writeRegions(const nlohmann::ordered_json& regions) const;

private:
    std::string root_;
};

// Whether a folder without write permission stops this process from making
// files in it: not for root, and not on Windows, where a folder's read-only
// attribute does not apply to what is made inside it. The read-only cases
// mean something only where it does.
bool readOnlyFoldersStopWriting();
