#pragma once

#include <string>

// The files and folders of one working folder: the settings and region files
// inside it, the template folders, the output folder and the screenshot
// folder beside it. The tool runs in its working folder and uses the paths
// relative to it, exactly as written in Const; a program or test that works
// on another folder names it and gets the same layout below that folder. No
// one changes the process's current directory to reach a working folder.
class WorkFolders {
public:
    // The process's working folder: every path is the relative one.
    WorkFolders() = default;
    // The working folder `workDir`: every path is below it.
    explicit WorkFolders(std::string workDir);

    // The folder given, or empty for the process's working folder.
    const std::string& workDir() const { return workDir_; }

    std::string settingsFile() const;         // json/config.json
    std::string regionFile() const;           // json/coordinate.json
    std::string situationTemplates() const;   // ../recogImg/situation
    std::string pickNumberTemplates() const;  // ../recogImg/sensyutu/banme
    std::string output() const;               // ../outputImg
    std::string screenshots() const;          // ../screenshot
    // The lock that keeps a second tool off this working folder (a second
    // tool would record every match twice).
    std::string lockFile() const;             // zekuToolSV.lock
    // The match history: the folder "history" beside the output folder, so
    // that it moves with the output folder (withOutput).
    std::string history() const;              // ../history

    // The local date and time that name a screenshot (followed by its
    // microseconds) and a recording folder of the studio in the screenshot
    // folder, in Qt's date format: 2024-05-01-093015.
    static constexpr const char* screenshotStampFormat = "yyyy-MM-dd-HHmmss";

    // A path relative to the working folder, resolved against this one.
    std::string resolve(const std::string& relative) const;

    // The same folders with the captures and the pick strip written to
    // `outputDir` instead (the replay of screenshots writes into a folder of
    // the caller's choice).
    WorkFolders withOutput(std::string outputDir) const;

    bool operator==(const WorkFolders& o) const { return workDir_ == o.workDir_ && output_ == o.output_; }

private:
    std::string workDir_;
    std::string output_;  // empty: the output folder beside the working folder
};
