#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "logic/ScreenLayout.h"
#include "logic/TemplateScore.h"
#include "other/Situation.h"

// Runs the tool's own recognition step (RecognitionStep, with its template
// tests, captures and pick strip) over screenshots in order, without OBS, and
// reports what it saw in every frame: the best score of every screen test
// against its accuracy, the state before and after the step, and the pick
// list. The captures and the pick strip are written into an output folder of
// the caller's choice.
//
class Replay {
public:
    using Status = TemplateScore::Status;
    struct Score {
        std::string templ;   // template file name
        std::string region;  // region name
        bool thresholded = false;
        double accuracy = 0;
        Status status = Status::Missing;
        double score = 0;  // Scored; for TooLarge, the score OpenCV gives when it accepts the sizes
        bool scoreKnown = false;
        bool matched() const { return scoreKnown && status == Status::Scored && score >= accuracy; }
    };
    struct FrameReport {
        std::string path;
        int rows = 0, cols = 0;  // size of the frame
        std::vector<Score> screenTests;  // the six screen tests, in the step's order
        std::vector<Score> pickTests;    // 4 x 6 pick-mark tests, during the selection only
        bool nearWhite = false;          // the probe windows stopped the pick reading
        Situation before = Situation::FLAT;
        Situation after = Situation::FLAT;
        ScreenLayout::PickList picks = ScreenLayout::noPicks();
        std::string stopped;  // the error that would end the tool's loop, if any
    };

    // Checks WORKDIR/json/coordinate.json and makes OUTDIR when it is missing.
    // Throws Calibration::Error.
    Replay(const std::string& workDir, const std::string& outDir);

    // Expands the arguments into frame files: a file stands for itself, a
    // folder for its .jpg, .jpeg and .png files in name order. Throws
    // Calibration::Error for a path that does not exist or a folder without
    // pictures.
    static std::vector<std::string> collectFrames(const std::vector<std::string>& args);

    // Replays the frames in order, printing a report of each to `out`. Stops
    // after a frame whose step fails as the tool's loop would (the report's
    // `stopped` says why). Throws Calibration::Error for a frame that cannot
    // be read or a scratch tree that cannot be made.
    std::vector<FrameReport> run(const std::vector<std::string>& frames, std::ostream& out);

    // The report of one frame as printed by run().
    static void print(const FrameReport& r, size_t index, std::ostream& out);

private:
    std::string workDir_;
    std::string outDir_;
};
