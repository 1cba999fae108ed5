// The scores' worker: only the newest picture waiting is read, and handing
// one in never waits for the reading under way.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "Wait.h"
#include "WorkTree.h"
#include "studio/ReadoutWorker.h"

namespace {

// A frame that carries its number in its pixels.
cv::Mat numbered(int n) { return cv::Mat(4, 4, CV_8UC1, cv::Scalar(n)); }

TEST(ReadoutWorker, ReadsTheNewestPictureOnlyAndNeverHoldsUpTheCaller) {
    WorkTree tree;
    std::mutex m;
    std::condition_variable cv;
    bool reading = false, open = false;
    std::vector<int> read;
    ReadoutWorker worker(tree.folders());
    // Let go whatever happens, before the worker is joined.
    auto letGo = [&] {
        {
            std::lock_guard<std::mutex> lock(m);
            open = true;
        }
        cv.notify_all();
    };
    struct Guard {
        std::function<void()> f;
        ~Guard() { f(); }
    } guard{letGo};
    worker.setReader([&](const cv::Mat& frame, const ConfCoordinate&, const WorkFolders&, TemplateReader&) {
        std::unique_lock<std::mutex> lock(m);
        reading = true;
        cv.wait(lock, [&] { return open; });
        read.push_back(frame.at<uchar>(0, 0));
        CalibrationReadout::Readout r;
        r.pickCount = frame.at<uchar>(0, 0);  // which picture came out
        return r;
    });

    QSignalSpy ready(&worker, &ReadoutWorker::ready);
    const ConfCoordinate table = ConfCoordinate::empty("coordinate.json");
    worker.submit(numbered(1), table);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        return reading;
    }));
    // The worker is held reading picture 1; the caller hands in four more
    // meanwhile without waiting, each replacing the one before.
    for (int n = 2; n <= 5; ++n) worker.submit(numbered(n), table);
    letGo();
    auto shown = [&](int i) { return ready[i].at(0).value<CalibrationReadout::Readout>().pickCount; };
    ASSERT_TRUE(waitUntil([&] { return !ready.isEmpty() && shown(ready.size() - 1) == 5; }));
    QCoreApplication::processEvents();
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(read, (std::vector<int>{1, 5}));
    // Picture 1's result is shown too, unless 5's was done before the GUI
    // thread took 1's: then only the newest comes out.
    ASSERT_LE(ready.size(), 2);
    if (ready.size() == 2) {
        EXPECT_EQ(shown(0), 1);
    }
}

}  // namespace
