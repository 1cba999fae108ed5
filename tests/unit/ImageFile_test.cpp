#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "WorkTree.h"
#include "program/Failure.h"
#include "files/ImageFile.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture with detail, so that the encoder has work to do.
cv::Mat drawn(int width, int height, int seed) {
    cv::Mat m(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar((x * 7 + seed) & 255), uchar((y * 3 + x) & 255),
                                              uchar((x ^ y ^ seed) & 255));
    cv::circle(m, {width / 2, height / 2}, std::min(width, height) / 3, cv::Scalar(255, 255, 255), -1);
    return m;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

// The file holds exactly what cv::imwrite writes for the same picture and
// parameters: names, sizes, qualities and pixels are what they were.
TEST(ImageFile, SameBytesAsOpenCvWrites) {
    WorkTree t;
    struct Case {
        const char* name;
        cv::Mat image;
        const char* extension;
        std::vector<int> params;
    };
    const Case cases[] = {
        {"strip reset 1 x 1", cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0)), ".jpg", {cv::IMWRITE_JPEG_QUALITY, 95}},
        {"strip of three", drawn(1726, 106, 1), ".jpg", {cv::IMWRITE_JPEG_QUALITY, 95}},
        {"frame, default quality", drawn(1920, 1080, 2), ".jpg", {}},
        {"template, quality 95", drawn(200, 60, 3), ".jpeg", {cv::IMWRITE_JPEG_QUALITY, 95}},
        {"overlay picture", drawn(960, 540, 4), ".png", {}},
    };
    for (const auto& c : cases) {
        const std::string mine = t.path(std::string("outputImg/mine") + c.extension);
        const std::string theirs = t.path(std::string("outputImg/theirs") + c.extension);
        ASSERT_TRUE(cv::imwrite(theirs, c.image, c.params)) << c.name;
        ImageFile::writeEncoded(mine, c.image, c.extension, c.params);
        EXPECT_EQ(readAll(mine), readAll(theirs)) << c.name;
    }
    // writeJpeg at 95 is OpenCV's default JPEG.
    const cv::Mat frame = drawn(1920, 1080, 5);
    ASSERT_TRUE(cv::imwrite(t.path("screenshot/default.jpg"), frame));
    ImageFile::writeJpeg(t.path("screenshot/ours.jpg"), frame, 95);
    EXPECT_EQ(readAll(t.path("screenshot/ours.jpg")), readAll(t.path("screenshot/default.jpg")));
}

// Failures carry their kind, and never leave an empty or partial file, nor a
// temporary one, under any name: the old file stays as it was.
TEST(ImageFile, FailuresKeepTheOldFileAndTellTheirKind) {
    WorkTree t;
    const cv::Mat image = drawn(64, 32, 6);
    struct Case {
        const char* name;
        std::string path;
        cv::Mat image;
        FailureKind kind;
    };
    t.writeFile("outputImg/old.jpg", "old picture");
    fs::create_directories(t.path("outputImg/folder.jpg"));
    const Case cases[] = {
        {"folder missing", t.path("nowhere/a.jpg"), image, FailureKind::OutputFolderMissing},
        {"name is a folder", t.path("outputImg/folder.jpg"), image, FailureKind::FileWriteFailed},
        {"nothing to encode", t.path("outputImg/old.jpg"), cv::Mat(), FailureKind::FileWriteFailed},
    };
    for (const auto& c : cases) {
        try {
            ImageFile::writeJpeg(c.path, c.image, 95);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const Failure& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
            EXPECT_EQ(e.subject(), c.path) << c.name;
        }
    }
    EXPECT_FALSE(fs::exists(t.path("nowhere")));
    EXPECT_EQ(t.readFile("outputImg/old.jpg"), "old picture");
    EXPECT_EQ(filesIn(t.path("outputImg")).size(), 2u);  // old.jpg and folder.jpg, no leftovers
}

// Every rewrite gets a modification time later, in whole seconds, than the
// file it replaces, as OBS's image source needs to notice it: the time of
// the write when that is later already, else one second past the old one.
namespace {
qint64 modifiedSeconds(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).lastModified().toSecsSinceEpoch();
}
void setModifiedSeconds(const std::string& path, qint64 seconds) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), QFileDevice::FileModificationTime));
}
qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }
}  // namespace

TEST(ImageFile, EachRewriteIsLaterInWholeSecondsThanTheFileItReplaces) {
    WorkTree t;
    const cv::Mat strip = drawn(1151, 106, 7);
    struct Case {
        const char* name;
        bool oldFile;
        qint64 oldFromNow;  // the old file's time, in seconds from now
    };
    const Case cases[] = {
        {"no old file", false, 0},
        {"old file long ago", true, -100},
        {"old file written this second", true, 0},
        {"old file ahead of the clock", true, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = t.path(std::string("outputImg/") + c.name + ".jpg");
        qint64 old = 0;
        if (c.oldFile) {
            ImageFile::writeJpeg(path, drawn(8, 8, 1), 95);
            old = nowSeconds() + c.oldFromNow;
            setModifiedSeconds(path, old);
            ASSERT_EQ(modifiedSeconds(path), old);
        }
        const qint64 before = nowSeconds();
        ImageFile::writeJpeg(path, strip, 95);
        const qint64 after = nowSeconds();
        const qint64 written = modifiedSeconds(path);
        if (c.oldFile) {
            EXPECT_GE(written, std::max(before, old + 1));
            EXPECT_LE(written, std::max(after, old + 1));
        } else {
            EXPECT_GE(written, before);
            EXPECT_LE(written, after);
        }
        EXPECT_FALSE(cv::imread(path).empty());
    }

    // Strips written in quick succession, as the picks of a fast selection:
    // each one's time is later than the last one's.
    const std::string path = t.path("outputImg/outputSensyutu.jpg");
    ImageFile::writeJpeg(path, cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0)), 95);
    qint64 last = modifiedSeconds(path);
    for (int count = 1; count <= 4; ++count) {
        ImageFile::writeJpeg(path, drawn(575 * count + 1, 106, count), 95);
        const qint64 written = modifiedSeconds(path);
        EXPECT_GT(written, last) << count << " tiles";
        last = written;
    }
    EXPECT_EQ(cv::imread(path).cols, 575 * 4 + 1);
    EXPECT_EQ(filesIn(t.path("outputImg")).size(), 5u);  // no temporary files left
}

// A reader that polls the pick strip as OBS does, while it is rewritten a few
// hundred times between a 1 x 1 reset and strips of one to four tiles, sees
// only whole JPEG files: the start-of-image marker first, the end-of-image
// marker last, and a picture of one of the sizes written.
namespace {
// Reads the whole file. On Windows with delete sharing, as a reader that
// lets the writer replace the file under it: the case of a reader that does
// not is the one of the tests below.
bool readWhole(const std::string& path, std::string& bytes) {
#ifdef _WIN32
    const HANDLE h = CreateFileW(std::filesystem::u8path(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(h);
    return true;
#else
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
#endif
}
}  // namespace

TEST(ImageFile, AReaderNeverSeesAPartOfTheStrip) {
    WorkTree t;
    const std::string path = t.path("outputImg/outputSensyutu.jpg");
    std::vector<cv::Mat> strips = {cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0))};
    for (int count = 1; count <= 4; ++count) strips.push_back(drawn(575 * count + 1, 106, count));
    ImageFile::writeJpeg(path, strips[0], 95);

    std::atomic<bool> done{false};
    int reads = 0, torn = 0, missing = 0;
    std::string firstTorn;
    std::thread reader([&] {
        while (!done) {
            std::string bytes;
            if (!readWhole(path, bytes)) {
                ++missing;
                continue;
            }
#ifdef _WIN32
            // A reader that looks now and then, as OBS does, leaves the
            // writer moments to replace the file.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
#endif
            ++reads;
            const bool framed = bytes.size() >= 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 &&
                                bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
            bool sized = false;
            if (framed) {
                const cv::Mat m = cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), cv::IMREAD_COLOR);
                for (const auto& s : strips) sized = sized || (!m.empty() && m.size() == s.size());
            }
            if (!framed || !sized) {
                if (torn++ == 0) firstTorn = std::to_string(bytes.size()) + " bytes";
            }
        }
    });
    int busy = 0;
    for (int i = 0; i < 300; ++i) {
        try {
            ImageFile::writeJpeg(path, strips[std::size_t(i % 5)], 95);
        } catch (const Failure& f) {
            // Windows may refuse the rename while the reader has the file
            // open; the old file then stays whole, which the reader checks.
            if (f.kind() != FailureKind::FileBusy) throw;
            ++busy;
        }
    }
    done = true;
    reader.join();
    EXPECT_GT(reads, 0);
#ifdef _WIN32
    EXPECT_LT(busy, 300) << "no write replaced the file";
#else
    EXPECT_EQ(busy, 0);
#endif
    EXPECT_EQ(torn, 0) << "of " << reads << " reads; first: " << firstTorn;
    EXPECT_EQ(missing, 0) << "the name was briefly missing";
    EXPECT_EQ(filesIn(t.path("outputImg")), std::vector<std::string>{"outputSensyutu.jpg"});
}

#ifdef _WIN32
// Windows refuses to rename over a file that another program has open
// without FILE_SHARE_DELETE, as OBS opens an image source's file while it
// reads it. Runs where the tests are built for Windows (under Wine here).
namespace {

// Opens `path` the way a C runtime fopen does (sharing read and write, not
// delete) and keeps it open until the object goes.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path)
        : handle_(CreateFileW(fs::u8path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() { release(); }
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (ok()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

}  // namespace

TEST(ImageFileOnWindows, AFileHeldOpenForAMomentIsReplacedAfterARetry) {
    WorkTree t;
    const std::string path = t.path("outputImg/outputSensyutu.jpg");
    ImageFile::writeJpeg(path, drawn(64, 32, 1), 95);
    const std::string old = readAll(path);
    HeldOpen reader(path);
    ASSERT_TRUE(reader.ok());
    std::thread release([&reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        reader.release();
    });
    const cv::Mat next = drawn(64, 32, 2);
    EXPECT_NO_THROW(ImageFile::writeJpeg(path, next, 95));
    release.join();
    std::vector<unsigned char> expected;
    cv::imencode(".jpg", next, expected, {cv::IMWRITE_JPEG_QUALITY, 95});
    EXPECT_EQ(readAll(path), std::string(expected.begin(), expected.end()));
    EXPECT_NE(readAll(path), old);
    EXPECT_EQ(filesIn(t.path("outputImg")).size(), 1u);
}

TEST(ImageFileOnWindows, AFileHeldOpenThroughEveryRetryFailsAsBusyAndKeepsTheOldFile) {
    WorkTree t;
    const std::string path = t.path("outputImg/outputSensyutu.jpg");
    ImageFile::writeJpeg(path, drawn(64, 32, 1), 95);
    const std::string old = readAll(path);
    HeldOpen reader(path);
    ASSERT_TRUE(reader.ok());
    try {
        ImageFile::writeJpeg(path, drawn(64, 32, 2), 95);
        FAIL() << "replaced a file that another program holds open";
    } catch (const Failure& e) {
        EXPECT_EQ(e.kind(), FailureKind::FileBusy) << e.what();
        EXPECT_EQ(e.subject(), path);
    }
    reader.release();
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(filesIn(t.path("outputImg")).size(), 1u) << "a temporary file was left behind";
}
#endif
