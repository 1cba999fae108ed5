// The calibration programs' command lines: number arguments, usage,
// --help and the status of a failed run.

#include <QProcess>

#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Programs.h"
#include "Calibration.h"
#include "TestTime.h"

namespace fs = std::filesystem;

namespace {

// Checks how the calibration tools treat their command lines, at two levels. The number parsers
// are called directly in the test process, while the finished programs are started as child
// processes and judged by exit code and printed text. Rows of a table drive the child runs, each
// with a fresh QProcess, so no run depends on an earlier one. The programs must be built before
// these tests run.
TEST(CalibrationNumbersTest, WholeNumbersOnly) {
    EXPECT_EQ(Calibration::parseInt("12", "LEFT"), 12);
    EXPECT_EQ(Calibration::parseInt("-3", "LEFT"), -3);
    // A number followed by other characters must fail as a whole: "1x" may not pass as 1. The last
    // value has the right form but is beyond a 32-bit int, whose maximum is 2147483647.
    for (const char* bad : {"", "-", "1x", "1.5", " 1", "0x10", "99999999999"})
        EXPECT_THROW(Calibration::parseInt(bad, "LEFT"), Calibration::UsageError) << bad;
    EXPECT_DOUBLE_EQ(Calibration::parseNumber("0.5", "--scale"), 0.5);
    // "nan" is here because the standard strtod accepts that spelling, so a successful conversion
    // alone is not enough.
    for (const char* bad : {"", "half", "0.5x", "nan"})
        EXPECT_THROW(Calibration::parseNumber(bad, "--scale"), Calibration::UsageError) << bad;
}

// Each program prints its usage with status 2 on bad arguments (in Japanese
// where the message is the program's own) and a plain message with status 1
// for a missing file.
TEST(CalibrationProgramsTest, BadArgumentsAndMissingFiles) {
    struct Case {
        const char* program;
        QStringList args;
        int code;
        const char* text;
    };
    // Some rows also fix which complaint wins. "abc" gives status 2 for LEFT rather than a file
    // error for shot.jpg, and "-3" is refused as a negative number, not as an unknown option.
    // 65536 is one past the highest port.
    const Case cases[] = {
        {"regionoverlay", {}, 2, "使い方: regionoverlay"},
        {"regionoverlay", {"--scale", "big", "a.jpg", "w", "o.png"}, 2, "--scale must be a number"},
        {"regionoverlay", {"/nonexistent/shot.jpg", "/nonexistent", "o.png"}, 1, "region file"},
        {"replay", {"/nonexistent"}, 2, "使い方: replay"},
        {"replay", {"/nonexistent", "/tmp/x", "a.jpg"}, 1, "work folder not found"},
        {"templatecutter", {"shot.jpg", "abc", "0", "10", "10", "out.jpg"}, 2, "LEFT must be a whole number"},
        {"templatecutter", {"shot.jpg", "0", "0", "10", "10", "--into", "/tmp", "nosuch"}, 2,
         "unknown template name"},
        {"templatecutter", {"/nonexistent/shot.jpg", "0", "0", "10", "10", "out.jpg"}, 1, "file not found"},
        {"templatecutter", {"shot.jpg", "-3", "0", "10", "10", "out.jpg"}, 2, "負の数は使えません: -3"},
        {"replay", {"--frames", "w", "o", "a.jpg"}, 2, "不明なオプションです: --frames"},
        {"simobs", {"--port"}, 2, "--port の後に値がありません"},
        {"simobs", {"--port", "65536"}, 2, "ポートは 1 から 65535"},
        {"simobs", {"--seconds", "3"}, 2, "--config か --port を指定してください"},
        {"longrun", {"0"}, 2, "回数は1以上の整数"},
    };
    for (const auto& c : cases) {
        const QString exe = QString::fromStdString(programPath(c.program));
        ASSERT_TRUE(fs::exists(exe.toStdString())) << "build the program first: " << exe.toStdString();
        QProcess p;
        p.start(exe, c.args);
        // False on a timeout and also when the program could not be started; the assertion then
        // ends the whole test, leaving later rows unrun.
        ASSERT_TRUE(p.waitForFinished(TestTime::ms(30000))) << c.program;
        const std::string err = p.readAllStandardError().toStdString();
        // QProcess gives a meaningful exit code only after a normal exit, so a crash is told apart
        // first.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.program;
        EXPECT_EQ(p.exitCode(), c.code) << c.program << " " << c.args.join(' ').toStdString() << "\n" << err;
        EXPECT_NE(err.find(c.text), std::string::npos) << c.program << ": " << err;
    }
}

// --help prints the usage with every option to standard output and ends
// with status 0.
TEST(CalibrationProgramsTest, HelpListsTheOptions) {
    const std::pair<const char*, QStringList> programs[] = {
        {"regionoverlay", {"--scale"}},
        {"replay", {"WORKDIR", "OUTDIR"}},
        {"templatecutter", {"--into", "--white-on-black"}},
        {"simobs", {"--config", "--port", "--password-file", "--source", "--folder", "--seconds", "--write-demo-files"}},
        {"longrun", {"PASSES"}},
    };
    for (const auto& [program, words] : programs) {
        QProcess p;
        p.start(QString::fromStdString(programPath(program)), {"--help"});
        ASSERT_TRUE(p.waitForFinished(TestTime::ms(30000))) << program;
        EXPECT_EQ(p.exitCode(), 0) << program;
        // Decoded as UTF-8 because the expected heading is Japanese.
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(QStringLiteral("使い方: ") + program + " [オプション]")) << out.toStdString();
        for (const QString& w : words) EXPECT_TRUE(out.contains(w)) << program << ": " << w.toStdString();
    }
}

}  // namespace
