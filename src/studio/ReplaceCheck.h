#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "logic/TemplateCatalogue.h"
#include "calibration/TemplateCut.h"
#include "other/ConfCoordinate.h"
#include "studio/BackgroundJob.h"

// Works out on a thread of its own what replacing a template's file would
// cost on a folder of screenshots (TemplateCut::addReplacementLoss): each
// picture is read as the report reads it and scored by the tool's own tests,
// the file there now against the new template. A new job replaces the one
// under way, which stops after the picture it is on; only the newest job's
// result is reported. The owner holds it; its destructor stops the thread
// and joins it. All methods: GUI thread.
class ReplaceCheck : public QObject {
    Q_OBJECT
public:
    struct Job {
        std::string folder;                           // the screenshots
        const TemplateCatalogue::TemplateTest* test;  // the template replaced
        std::string templatePath;                     // its file, as it is now
        ConfCoordinate now;                           // the regions as they are
        ConfCoordinate after;                         // the regions the new template will be tested in
        cv::Mat newGrey;                              // the new template, as the tests will read it
    };

    explicit ReplaceCheck(QObject* parent = nullptr);

    void start(Job job);
    // Drops the job under way and any waiting one: nothing more is reported.
    void stop();
    bool running() const { return running_ || pending_.has_value(); }

signals:
    // The newest job's result; `pictures` is how many usable pictures were
    // looked at.
    void finished(const TemplateCut::ReplacementLoss& loss, int pictures);

private:
    void launch(Job job);
    void done(const TemplateCut::ReplacementLoss& loss, int pictures, bool cancelled);

    bool running_ = false;
    bool wanted_ = false;  // the last job's result is still wanted (no stop() since)
    std::optional<Job> pending_;
    BackgroundJob job_;  // last: destroyed first, it joins the check's thread
};
