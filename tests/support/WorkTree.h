#pragma once

#include <string>

#include <nlohmann/json.hpp>

// A temporary deployment tree laid out as the tool expects:
//   root/work/json/{config.json,coordinate.json}
//   root/recogImg/situation, root/recogImg/sensyutu/banme, root/outputImg, root/screenshot
// The constructor makes the folders and changes the current directory to
// root/work; the destructor changes back and removes the tree.
class WorkTree {
public:
    WorkTree();
    ~WorkTree();
    WorkTree(const WorkTree&) = delete;
    WorkTree& operator=(const WorkTree&) = delete;

    const std::string& root() const { return root_; }
    std::string work() const { return root_ + "/work"; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }

    void writeFile(const std::string& relToRoot, const std::string& content) const;
    std::string readFile(const std::string& relToRoot) const;
    void writeConfig(const std::string& port, const std::string& password, const std::string& source,
                     const std::string& matchTime) const;
    void writeRegions(const nlohmann::ordered_json& regions) const;

private:
    std::string root_;
    std::string oldCwd_;
};
