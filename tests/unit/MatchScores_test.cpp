// The template tests' scores through prepared templates and kept crop
// spectra: every score float for float what cv::matchTemplate gives, and so
// every judgement and every decision the same as the plain OpenCV call's.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "DemoScreens.h"
#include "WorkTree.h"
#include "logic/Crop.h"
#include "logic/ImageRecognition.h"
#include "logic/MatchScores.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"
#include "other/ConfCoordinate.h"

namespace {

cv::Mat reference(const cv::Mat& grey, const cv::Mat& greyTemplate) {
    cv::Mat s;
    cv::matchTemplate(grey, greyTemplate, s, cv::TM_CCOEFF_NORMED);
    return s;
}

// Float for float, and where the first difference lies.
::testing::AssertionResult sameScores(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type())
        return ::testing::AssertionFailure() << "size " << a.size() << " against " << b.size();
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x)
            if (std::memcmp(&a.at<float>(y, x), &b.at<float>(y, x), sizeof(float)) != 0)
                return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << a.at<float>(y, x)
                                                     << " against " << b.at<float>(y, x);
    return ::testing::AssertionSuccess();
}

enum class Fill { Noise, Smooth, Sparse, Constant, Black };

// A grey picture of the kind: noise; a smooth gradient with a little noise
// (windows close to flat, where rounding matters most); a dark picture with a
// few bright marks (what the thresholded test leaves of a screen); one value.
cv::Mat drawn(cv::Size size, Fill fill, cv::RNG& rng) {
    cv::Mat m(size, CV_8UC1);
    switch (fill) {
    case Fill::Noise:
        rng.fill(m, cv::RNG::UNIFORM, 0, 256);
        break;
    case Fill::Smooth:
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x)
                m.at<uchar>(y, x) = cv::saturate_cast<uchar>(90 + 40 * std::sin(x * 0.05) + y * 0.3 + rng.uniform(-2, 3));
        break;
    case Fill::Sparse:
        m.setTo(0);
        for (int i = 0; i < std::max(1, size.area() / 300); ++i)
            cv::circle(m, {rng.uniform(0, size.width), rng.uniform(0, size.height)}, rng.uniform(1, 4),
                       cv::Scalar(rng.uniform(241, 256)), -1);
        break;
    case Fill::Constant:
        m.setTo(rng.uniform(1, 256));
        break;
    case Fill::Black:
        m.setTo(0);
        break;
    }
    return m;
}

// The sizes cover one tile and several (a small template in a large crop),
// a last row and column of shorter tiles, a template as large as the crop,
// one row or one column, and the shipped regions' own sizes.
TEST(MatchScoresTest, ScoresAreOpenCvsFloatForFloat) {
    struct Case {
        cv::Size crop, templ;
        Fill cropFill, templFill;
        bool cutFromCrop;  // the template is a noisy cut of the crop: scores near 1
    };
    const Case cases[] = {
        {{94, 94}, {72, 72}, Fill::Noise, Fill::Noise, true},
        {{900, 120}, {690, 68}, Fill::Smooth, Fill::Smooth, true},
        {{600, 480}, {300, 300}, Fill::Noise, Fill::Noise, false},
        {{1120, 180}, {1020, 100}, Fill::Sparse, Fill::Sparse, true},
        {{1320, 180}, {1240, 100}, Fill::Sparse, Fill::Noise, false},
        {{700, 500}, {20, 30}, Fill::Noise, Fill::Noise, true},        // tiles in both directions
        {{1000, 90}, {9, 7}, Fill::Smooth, Fill::Smooth, true},         // many tiles, short last row
        {{40, 20}, {40, 20}, Fill::Noise, Fill::Noise, true},           // one placement
        {{300, 1}, {40, 1}, Fill::Noise, Fill::Noise, true},            // one row
        {{1, 300}, {1, 50}, Fill::Noise, Fill::Noise, true},            // one column
        {{200, 150}, {60, 40}, Fill::Constant, Fill::Noise, false},     // every window flat: 0
        {{200, 150}, {60, 40}, Fill::Black, Fill::Noise, false},        // the thresholded test's dark crop
        {{200, 150}, {60, 40}, Fill::Noise, Fill::Constant, false},     // flat template: 1
        {{257, 131}, {128, 64}, Fill::Sparse, Fill::Smooth, false},
    };
    cv::RNG rng(20270104);
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            const cv::Mat crop = drawn(c.crop, c.cropFill, rng);
            cv::Mat templ = drawn(c.templ, c.templFill, rng);
            if (c.cutFromCrop) {
                const cv::Rect at(rng.uniform(0, c.crop.width - c.templ.width + 1),
                                  rng.uniform(0, c.crop.height - c.templ.height + 1), c.templ.width, c.templ.height);
                cv::Mat noise(c.templ, CV_8UC1);
                rng.fill(noise, cv::RNG::UNIFORM, 0, 6);
                cv::add(crop(at), noise, templ);
            }
            const std::string what = std::to_string(c.crop.width) + "x" + std::to_string(c.crop.height) + " / " +
                                     std::to_string(c.templ.width) + "x" + std::to_string(c.templ.height) +
                                     ", round " + std::to_string(round);
            ASSERT_TRUE(MatchScores::covered(crop, templ)) << what;
            const cv::Mat expected = reference(crop, templ);
            MatchScores::Template prepared(templ);
            cv::Mat alone, kept, again;
            MatchScores::scores(crop, prepared, alone);
            EXPECT_TRUE(sameScores(alone, expected)) << what << ", spectra computed for the call";
            MatchScores::CropSpectra spectra;
            MatchScores::scores(crop, prepared, kept, &spectra, "r");
            EXPECT_TRUE(sameScores(kept, expected)) << what << ", spectra kept";
            // The second time: the template's spectrum and the crop's from before.
            MatchScores::scores(crop, prepared, again, &spectra, "r");
            EXPECT_TRUE(sameScores(again, expected)) << what << ", spectra reused";
        }
    }
}

// Kept spectra belong to the pixels they were made from: the same name with
// other pixels, another crop in between, or a crop dropped for the budget
// and met again all give the scores of the crop at hand.
TEST(MatchScoresTest, KeptSpectraFollowTheCropsPixels) {
    cv::RNG rng(11);
    const cv::Mat a = drawn({160, 90}, Fill::Noise, rng);
    cv::Mat b = a.clone();
    b.at<uchar>(89, 159) ^= 1;  // one pixel, in the last tile's last corner
    const cv::Mat other = drawn({160, 90}, Fill::Smooth, rng);
    MatchScores::Template t1(a(cv::Rect(10, 5, 50, 30)).clone()), t2(drawn({50, 30}, Fill::Noise, rng));
    // A budget below one crop's spectra: only the crop last used is kept.
    MatchScores::CropSpectra spectra(1000);
    const struct {
        const char* name;
        const cv::Mat* crop;
        MatchScores::Template* templ;
    } steps[] = {{"r", &a, &t1}, {"r", &a, &t2}, {"r", &b, &t1}, {"s", &other, &t1},
                 {"r", &b, &t2}, {"r", &a, &t1}, {"s", &other, &t2}};
    for (const auto& s : steps) {
        cv::Mat got;
        MatchScores::scores(*s.crop, *s.templ, got, &spectra, s.name);
        EXPECT_TRUE(sameScores(got, reference(*s.crop, s.templ->grey()))) << s.name;
        EXPECT_EQ(spectra.crops(), 1u);
    }
}

// Every template test of the catalogue in each of its regions, on the
// screens of the demo match and of the match drawn in a layout unlike the
// demo's, as captured and as a noisy, shifted, recompressed capture would
// give them, and on random frames: the judgement through prepared templates
// and kept spectra is the plain call's, status, score and decision, also at
// an accuracy equal to the score.
TEST(MatchScoresTest, JudgementsEqualThePlainCallsOnMatchesAndPerturbedFrames) {
    cv::RNG rng(4242);
    for (const DemoScreens::Layout* layout : {&DemoScreens::Layout::demo(), &DemoScreens::Layout::unseen()}) {
        const std::string layoutName = layout == &DemoScreens::Layout::demo() ? "demo" : "unseen";
        WorkTree tree;
        tree.writeRegions(DemoScreens::regions(*layout));
        DemoScreens::writeTemplates(*layout, tree.root());
        const ImageRecognition ir(tree.folders());  // the region table with its derived regions
        TemplateReader reader;
        MatchScores::CropSpectra spectra;

        std::vector<std::pair<std::string, cv::Mat>> frames;
        int k = 0;
        for (const DemoScreens::MatchScreen& s : DemoScreens::match(*layout)) {
            const cv::Mat captured = DemoScreens::jpegRoundTrip(s.picture);
            frames.emplace_back(s.name, captured);
            // In turn: capture-card noise, a brighter picture, a coarser JPEG.
            switch (k++ % 3) {
            case 0: {
                cv::Mat noise(captured.size(), CV_16SC3), noisy;
                rng.fill(noise, cv::RNG::NORMAL, 0, 3);
                cv::add(captured, noise, noisy, cv::noArray(), CV_8UC3);
                frames.emplace_back(s.name + ", noise", noisy);
                break;
            }
            case 1: {
                cv::Mat bright;
                captured.convertTo(bright, -1, 1.0, 18);
                frames.emplace_back(s.name + ", brighter", bright);
                break;
            }
            default:
                frames.emplace_back(s.name + ", quality 70", DemoScreens::jpegRoundTrip(s.picture, 70));
            }
        }
        for (int i = 0; i < 2; ++i) {
            cv::Mat random(DemoScreens::height, DemoScreens::width, CV_8UC3);
            rng.fill(random, cv::RNG::UNIFORM, 0, 256);
            frames.emplace_back("random " + std::to_string(i), random);
        }

        int scored = 0, matched = 0;
        for (const auto& [frameName, frame] : frames) {
            for (const TemplateCatalogue::TemplateTest& test : TemplateCatalogue::all()) {
                const std::string path = TemplateCatalogue::path(test, tree.folders());
                const std::shared_ptr<MatchScores::Template> prepared = reader.prepared(path);
                ASSERT_TRUE(prepared) << path;
                for (const std::string& region : test.regions) {
                    const auto it = ir.coords.dicCoord.find(region);
                    if (it == ir.coords.dicCoord.end()) continue;  // an optional template's region
                    const cv::Mat crop = Crop::cut(frame, it->second);
                    const std::string what = layoutName + ", " + frameName + ": " + test.file + " in " + region;
                    const TemplateScore::Judgement old = TemplateScore::judge(crop, prepared->grey(), test.thresholded);
                    const TemplateScore::Judgement now =
                        TemplateScore::judge(crop, *prepared, test.thresholded, spectra, region);
                    ASSERT_EQ(int(now.status), int(old.status)) << what;
                    ASSERT_EQ(now.scoreKnown, old.scoreKnown) << what;
                    EXPECT_EQ(std::memcmp(&now.score, &old.score, sizeof(double)), 0)
                        << what << ": " << now.score << " against " << old.score;
                    EXPECT_EQ(now.passes(test.accuracy), old.passes(test.accuracy)) << what;
                    // The edge: an accuracy equal to the score, and just above it.
                    EXPECT_TRUE(now.passes(old.score)) << what;
                    EXPECT_FALSE(now.passes(std::nextafter(old.score, 2.0))) << what;
                    scored += old.scoreKnown;
                    matched += old.passes(test.accuracy);
                }
            }
        }
        // The frames hold both answers: matches and no matches.
        EXPECT_GT(scored, 100) << layoutName;
        EXPECT_GT(matched, 10) << layoutName;
        EXPECT_LT(matched, scored / 2) << layoutName;
    }
}

// The tool's own tests (ImageRecognition, with its kept judgements and
// spectra) answer as the plain call does, pass after pass, on a match drawn
// in the unseen layout with every frame a little different.
TEST(MatchScoresTest, TheToolsTestsAnswerAsThePlainCallOverAMatch) {
    const DemoScreens::Layout& layout = DemoScreens::Layout::unseen();
    WorkTree tree;
    tree.writeRegions(DemoScreens::regions(layout));
    DemoScreens::writeTemplates(layout, tree.root());
    ImageRecognition ir(tree.folders());
    TemplateReader reader;
    cv::RNG rng(77);
    int answers = 0, yes = 0;
    for (const DemoScreens::MatchScreen& s : DemoScreens::match(layout)) {
        const cv::Mat captured = DemoScreens::jpegRoundTrip(s.picture);
        for (int pass = 0; pass < 3; ++pass) {
            // The first two passes show the same picture (a still scene), the third a noisy one.
            cv::Mat frame = captured.clone();
            if (pass == 2) {
                cv::Mat noise(frame.size(), CV_16SC3);
                rng.fill(noise, cv::RNG::NORMAL, 0, 2);
                cv::add(captured, noise, frame, cv::noArray(), CV_8UC3);
            }
            ir.setImg(frame);
            for (const TemplateCatalogue::TemplateTest& test : TemplateCatalogue::all()) {
                if (test.optional) continue;
                const std::string path = TemplateCatalogue::path(test, tree.folders());
                for (const std::string& region : test.regions) {
                    const cv::Mat crop = Crop::cut(frame, ir.coords.at(region));
                    const bool expected =
                        TemplateScore::judge(crop, reader.grey(path), test.thresholded).passes(test.accuracy);
                    EXPECT_EQ(ir.isExistTemplate(PassFrame(frame), test, region), expected)
                        << s.name << ", pass " << pass << ": " << test.file << " in " << region;
                    ++answers;
                    yes += expected;
                }
            }
        }
    }
    EXPECT_GT(yes, 10);
    EXPECT_LT(yes, answers / 2);
}

}  // namespace
