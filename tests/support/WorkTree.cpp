/*
 * Builds a throwaway folder tree on disk for a test and deletes it when the object goes out of
 * scope. The constructor makes the root and its fixed subfolders, and the other methods resolve
 * their relative paths against that root. Both JSON writers go through writeFile, so they replace
 * the whole file and throw if it cannot be written.
 */
#include "WorkTree.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

WorkTree::WorkTree() {
    // Made by Qt, so that the same code runs on Windows; removed by the destructor below.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zekuXXXXXX"));
    if (!dir.isValid()) throw std::runtime_error("cannot make a temporary folder: " + dir.errorString().toStdString());
    // Without this the folder would vanish when dir goes out of scope at the end of the
    // constructor, leaving root_ pointing at nothing.
    dir.setAutoRemove(false);
    root_ = dir.path().toStdString();
    for (const char* d : {"work/json", "recogImg/situation", "recogImg/sensyutu/banme", "outputImg", "screenshot"})
        fs::create_directories(fs::path(root_) / d);
}

WorkTree::~WorkTree() {
    std::error_code ec;
    // The tree may hold read-only folders made by a test.
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    fs::remove_all(root_, ec);
}

void WorkTree::writeFile(const std::string& rel, const std::string& content) const {
    fs::path p = fs::path(root_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    // A failed open is caught here too, since the stream stays in its failed state through the
    // write.
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

// A file that is missing or can't be opened yields an empty string, just like an empty file.
std::string WorkTree::readFile(const std::string& rel) const {
    std::ifstream in(fs::path(root_) / rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WorkTree::writeConfig(const std::string& port, const std::string& password, const std::string& source,
                           const std::string& matchTime) const {
    nlohmann::ordered_json j;
    // The port is stored as a JSON string, not a number.
    j["initialConfig"] = {{"port", port}, {"password", password}, {"recognitionSource", source}, {"matchTime", matchTime}};
    writeFile("work/json/config.json", j.dump());
}

void WorkTree::writeRegions(const nlohmann::ordered_json& regions) const {
    writeFile("work/json/coordinate.json", regions.dump());
}

bool readOnlyFoldersStopWriting() {
#ifdef _WIN32
    return false;
#else
    // Root bypasses permission bits, so a read-only folder does not stop it from writing.
    return geteuid() != 0;
#endif
}
