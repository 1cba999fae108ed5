/*
 * Writes picture files into the temporary folder and checks that TemplateReader::grey returns the
 * same pixels as a fresh OpenCV read converted with plainGrey. One reader serves all reads of a
 * test, so anything wrongly carried over from an earlier read or another path would show.
 * Unreadable input must give an empty picture rather than an error. The last test covers readFile,
 * which delivers the raw bytes. Process ids in the names keep test runs at the same time apart.
 */
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"

namespace fs = std::filesystem;

namespace {

// Truncates first, so a shorter content leaves no tail of the longer one before it. A failed
// ASSERT leaves only this function; the calling test goes on.
void writeBytes(const fs::path& path, const std::vector<uchar>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good());
}

// The extension picks the format of the bytes and is independent of the file they are stored in:
// later tests put PNG bytes into a file named .jpg, and OpenCV chooses the decoder by content.
std::vector<uchar> encoded(const char* ext, const cv::Mat& m) {
    std::vector<uchar> buf;
    EXPECT_TRUE(cv::imencode(ext, m, buf));
    return buf;
}

// A textured colour picture, different for every seed.
cv::Mat picture(int seed, int rows = 40, int cols = 64) {
    // The generator starts from the seed, so the same arguments give the same picture on every
    // run.
    cv::Mat m(rows, cols, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::rectangle(m, {5, 5, cols / 2, rows / 3}, cv::Scalar(255, 40, 0), cv::FILLED);
    return m;
}

// A JPEG whose EXIF block says "rotate 90 degrees clockwise to view"
// (orientation 6), inserted right after the start-of-image marker.
std::vector<uchar> jpegWithOrientation6(const cv::Mat& m) {
    std::vector<uchar> jpeg = encoded(".jpg", m);
    // The length counts its own two bytes but not the marker: 2 + 6 + 8 + 2 + 12 + 4 = 34. Anyone
    // adding an entry has to raise it.
    const std::vector<uchar> app1 = {
        0xFF, 0xE1, 0x00, 34,                      // APP1, length 34
        'E', 'x', 'i', 'f', 0, 0,                  // EXIF header
        'I', 'I', 0x2A, 0x00, 0x08, 0, 0, 0,       // TIFF header, little-endian, IFD at 8
        0x01, 0x00,                                // one entry
        0x12, 0x01, 0x03, 0x00, 1, 0, 0, 0, 6, 0, 0, 0,  // Orientation, SHORT, 1, value 6
        0, 0, 0, 0};                               // no next IFD
    // Skips the two bytes of the start-of-image marker, which have to stay in front.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// What a fresh read of the file gives, the way the tests convert it.
cv::Mat freshGrey(const fs::path& path) {
    // IMREAD_COLOR also applies the EXIF orientation. A file that cannot be decoded gives an empty
    // picture, which is returned before the grey conversion.
    cv::Mat colour = cv::imread(path.string(), cv::IMREAD_COLOR);
    return colour.empty() ? cv::Mat() : TemplateScore::plainGrey(colour);
}

bool samePixels(const cv::Mat& a, const cv::Mat& b) {
    // Size and type are compared first because cv::norm throws when they differ. A largest
    // difference of 0 means that every value is equal.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

class TemplateReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the folder name, so tests of this fixture running at once in
        // separate processes do not share files.
        dir = fs::temp_directory_path() / ("zeku-templ-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted earlier run with the same process id may have left.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "t.jpg";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir, path;
    TemplateReader reader;
};

}  // namespace

TEST_F(TemplateReaderTest, GivesWhatAFreshReadGivesIncludingExifOrientation) {
    writeBytes(path, jpegWithOrientation6(picture(1)));
    cv::Mat fresh = freshGrey(path);
    // cv::Size is width by height: the stored picture is 64 wide and 40 high, so upright it is 40
    // by 64. A read that ignored the orientation would fail here.
    ASSERT_EQ(fresh.size(), cv::Size(40, 64));  // the file's picture turned upright
    EXPECT_TRUE(samePixels(reader.grey(path.string()), fresh));
    EXPECT_TRUE(samePixels(reader.grey(path.string()), fresh));  // second read, bytes unchanged
}

// Every call reads the file: each change counts from the next call, and a
// file put back as it was is read as it was.
TEST_F(TemplateReaderTest, ChangesCountFromTheNextCall) {
    const std::vector<uchar> first = encoded(".jpg", picture(1));
    // Same length as the first: one pixel differs in a lossless file.
    cv::Mat p = picture(2);
    const std::vector<uchar> pngA = encoded(".png", p);
    // Flips one bit of one green value. PNG keeps it exactly, where JPEG could have blurred it
    // away.
    p.at<cv::Vec3b>(3, 3)[1] ^= 0x40;
    const std::vector<uchar> pngB = encoded(".png", p);
    // Equal lengths are a precondition of the step below: the file size must give no hint that the
    // content changed.
    ASSERT_EQ(pngA.size(), pngB.size());

    struct Step {
        const char* what;
        std::function<void()> change;
        bool image;
    };
    // The order matters, since each step changes what the one before left behind. The first
    // picture returns after a broken file and again after a removal, to show that neither leaves a
    // lasting mark. The last step removes the file first because a folder cannot be created under
    // a name in use.
    const std::vector<Step> steps = {
        {"first picture", [&] { writeBytes(path, first); }, true},
        {"another picture", [&] { writeBytes(path, encoded(".jpg", picture(3, 50, 70))); }, true},
        {"lossless picture", [&] { writeBytes(path, pngA); }, true},
        {"one pixel changed, same length", [&] { writeBytes(path, pngB); }, true},
        {"not an image", [&] { writeBytes(path, {'n', 'o', 't', ' ', 'j', 'p', 'g'}); }, false},
        {"first picture back", [&] { writeBytes(path, first); }, true},
        {"removed", [&] { fs::remove(path); }, false},
        {"first picture back again", [&] { writeBytes(path, first); }, true},
        {"empty file", [&] { writeBytes(path, {}); }, false},
        {"a folder of that name", [&] { fs::remove(path); fs::create_directory(path); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        cv::Mat got = reader.grey(path.string());
        // Bytes that are no image, a missing file, an empty file and a folder all end alike, with
        // an empty picture and no exception.
        if (!s.image) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        cv::Mat fresh = freshGrey(path);
        ASSERT_FALSE(fresh.empty());
        EXPECT_TRUE(samePixels(got, fresh));
    }
}

TEST_F(TemplateReaderTest, PathsAreKeptApart) {
    const fs::path other = dir / "u.jpg";
    writeBytes(path, encoded(".png", picture(4)));
    writeBytes(other, encoded(".png", picture(5)));
    // In the second round each path is read again after the other one, so a result kept for the
    // wrong path would be caught.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(samePixels(reader.grey(path.string()), freshGrey(path)));
        EXPECT_TRUE(samePixels(reader.grey(other.string()), freshGrey(other)));
    }
}

TEST(TemplateReaderFile, ReadsWholeFilesOfAnySize) {
    const fs::path p = fs::temp_directory_path() / ("zeku-readfile-" + std::to_string(::getpid()));
    // Starts filled, so that the empty file has to clear it rather than leave the old bytes in
    // place.
    std::vector<unsigned char> out = {1, 2, 3};
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(300001)}) {
        SCOPED_TRACE(size);
        std::vector<uchar> bytes(size);
        // Gives neighbouring bytes different values, wrapping at 256: index 36 holds 255 and index
        // 37 holds 6.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = uchar(i * 7 + 3);
        writeBytes(p, bytes);
        ASSERT_TRUE(TemplateReader::readFile(p.string(), out));
        EXPECT_EQ(out, bytes);
    }
    fs::remove(p);
    EXPECT_FALSE(TemplateReader::readFile(p.string(), out));
    // The buffer still held the 300001 bytes of the last read; a failed read must empty it so that
    // no old content passes for new.
    EXPECT_TRUE(out.empty());
}
