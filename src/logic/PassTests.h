#pragma once

#include <functional>
#include <string>

#include <opencv2/core.hpp>

#include "files/WorkFolders.h"
#include "logic/JudgementMemo.h"
#include "logic/MatchScores.h"
#include "logic/MatchStep.h"
#include "logic/PassFrame.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateReader.h"
#include "other/ConfCoordinate.h"

// The tool's template tests, near-white probes and cuts on the frame of one
// pass: what the step asks of a frame, answered as the tool answers it.
// Every pixel comes from the PassFrame, region by region.
class PassTests : public MatchStep::FrameTests {
public:
    // Told of every template test before it is judged: the template file,
    // the region, whether the test is thresholded, and the crop.
    using TestSeen =
        std::function<void(const std::string& path, const std::string& region, bool thresholded, const cv::Mat& crop)>;

    // Regions are looked up in `table`, templates read through `templates`
    // from the template folders of `folders`. With `memo`, a test that meets
    // the same crop and template again keeps its judgement; `seen` (may be
    // null or empty) is told of each test. With `spectra`, the crops'
    // spectra are kept there for the next template tested in the same crop
    // (from pass to pass, as long as their pixels stay the same); without,
    // each test makes its own.
    PassTests(const PassFrame& frame, const ConfCoordinate& table, const WorkFolders& folders,
              TemplateReader& templates, JudgementMemo* memo = nullptr, const TestSeen* seen = nullptr,
              MatchScores::CropSpectra* spectra = nullptr);

    bool passes(const TemplateCatalogue::TemplateTest& t, const std::string& region) override;
    bool probesLit() override;
    cv::Mat cut(const std::string& region) override;

    // The template test of the template file at `path` in `region`: prints
    // the missing-template line and answers false for a missing template,
    // raises what OpenCV raised where the test cannot be scored.
    bool test(const std::string& path, double accuracy, const std::string& region, bool thresholded);

    // The near-white test on any frame: whether one of the six probe windows
    // beside the party slots holds more than the limit of near-white values.
    static bool probesLit(const PassFrame& frame);

    // Whether a missing template is told on standard output (the tool's
    // line); the studio, which shows it in its own rows, leaves it out.
    bool tellMissing = true;

private:
    const PassFrame& frame_;
    const ConfCoordinate& table_;
    const WorkFolders& folders_;
    TemplateReader& templates_;
    JudgementMemo* memo_;
    const TestSeen* seen_;
    MatchScores::CropSpectra* spectra_;
};
