// zekuStudio's command line without a window: --report prints the report
// of a folder of screenshots as CSV; an empty folder, a missing region file
// and a wrong command line are Japanese errors with a non-zero status.
#include <gtest/gtest.h>

#include <QProcess>

#include "CalibrationTree.h"
#include "Programs.h"
#include "TestTime.h"
#include "calibration/CaptureHealth.h"
#include "logic/TemplateCatalogue.h"

namespace {

struct StudioRun {
    int code = -1;
    QString out, err;
};

StudioRun runStudio(const std::string& workDir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(workDir));
    // No display at all: the report must not need one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(programPath("zekuStudio")), args);
    EXPECT_TRUE(p.waitForFinished(TestTime::ms(120000)));
    StudioRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

using StudioReportTest = CalibrationTest;

TEST_F(StudioReportTest, PrintsOneCsvRowPerTemplate) {
    shot("selection", DemoScreens::selection({0, 1, 2, 3}));
    shot("battle", DemoScreens::battleStart());
    const StudioRun r = runStudio(tree.work(), {QStringLiteral("--report"), QString::fromStdString(tree.path("shots"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + static_cast<int>(TemplateCatalogue::all().size()));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("template,matches,lowest_match,highest_miss,verdict")));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(',');
        EXPECT_EQ(cells[0].toStdString(), TemplateCatalogue::all()[static_cast<std::size_t>(i - 1)].file);
        EXPECT_TRUE(cells[4] == "ok" || cells[4] == "fragile" || cells[4] == "unused") << lines[i].toStdString();
    }
    // The selection screen and the battle start are among the pictures; the
    // surrender is not.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\r\nkousan.jpg,0,")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("\r\naitewomiru.jpg,0,")));
}

// Screenshots of a capture in limited range: the CSV names the colour range
// in the verdicts of the thresholded templates, the advice goes with the
// other notes to standard error, and standard output stays CSV.
TEST_F(StudioReportTest, LimitedRangeFolderNamesTheColourRange) {
    shot("selection", CaptureHealth::toLimited(DemoScreens::selection({0, 1})));
    shot("result", CaptureHealth::toLimited(DemoScreens::result()));
    const StudioRun r = runStudio(tree.work(), {QStringLiteral("--report"), QString::fromStdString(tree.path("shots")),
                                                QStringLiteral("--no-perturbations")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + static_cast<int>(TemplateCatalogue::all().size()));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",problem,silenced_by_limited_range"))) << lines[0].toStdString();
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(',');
        const auto* test = TemplateCatalogue::find(cells[0].toStdString());
        ASSERT_NE(test, nullptr) << line.toStdString();
        if (test->thresholded) EXPECT_EQ(cells[4], QStringLiteral("limited_range")) << line.toStdString();
        else EXPECT_NE(cells[4], QStringLiteral("limited_range")) << line.toStdString();
    }
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("白が235付近で止まっています"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("「色範囲」"))) << r.err.toStdString();
}

TEST_F(StudioReportTest, ErrorsAreJapaneseWithANonZeroStatus) {
    struct Case {
        const char* what;
        QStringList args;
        const char* text;
    };
    std::filesystem::create_directories(tree.path("empty"));
    const Case cases[] = {
        {"empty folder", {QStringLiteral("--report"), QString::fromStdString(tree.path("empty"))}, "画像"},
        {"missing folder", {QStringLiteral("--report"), QString::fromStdString(tree.path("nosuch"))}, "フォルダ"},
        {"a picture besides the report's folder",
         {QStringLiteral("--report"), QString::fromStdString(tree.path("empty")), QStringLiteral("b.jpg")},
         "1つだけ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StudioRun r = runStudio(tree.work(), c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.text))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }

    shot("selection", DemoScreens::selection({0}));
    std::filesystem::remove(tree.path("work/json/coordinate.json"));
    const StudioRun r = runStudio(tree.work(), {QStringLiteral("--report"), QString::fromStdString(tree.path("shots"))});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("coordinate.json"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

}  // namespace
