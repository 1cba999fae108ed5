/*
 * Joins the relative paths of Const to one working folder as plain text, without looking at the
 * disk. The paths go through resolve(), except an output folder set by withOutput(), which is used
 * as given and also decides where the history lies.
 */
#include "files/WorkFolders.h"

#include <QFileInfo>
#include <QString>

#include "other/Const.h"

WorkFolders::WorkFolders(std::string workDir) : workDir_(std::move(workDir)) {
    // "dir/" and "dir" name the same folder; "/" stays the root.
    while (workDir_.size() > 1 && workDir_.back() == '/') workDir_.pop_back();
}

std::string WorkFolders::resolve(const std::string& relative) const {
    if (workDir_.empty()) return relative;
    // The root has its own case because the general join would give "//a" for "a".
    if (workDir_ == "/") return "/" + relative;
    return workDir_ + "/" + relative;
}

std::string WorkFolders::settingsFile() const { return resolve(Const::jsonConfigPath); }
std::string WorkFolders::regionFile() const { return resolve(Const::coordinateConfigPath); }
std::string WorkFolders::situationTemplates() const { return resolve(Const::situPath); }
std::string WorkFolders::pickNumberTemplates() const { return resolve(Const::banmePath); }
std::string WorkFolders::output() const {
    return output_.empty() ? resolve(std::string("../") + Const::savePath) : output_;
}

WorkFolders WorkFolders::withOutput(std::string outputDir) const {
    WorkFolders f = *this;
    f.output_ = std::move(outputDir);
    return f;
}
std::string WorkFolders::screenshots() const { return resolve(Const::screenshotPath); }
std::string WorkFolders::lockFile() const { return resolve("zekuToolSV.lock"); }
// Takes the parent of output(): "/data/out" gives "/data/history".
std::string WorkFolders::history() const {
    return QFileInfo(QString::fromStdString(output())).path().toStdString() + "/history";
}
