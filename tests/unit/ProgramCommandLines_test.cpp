// Every program's --help and --version, run as a user runs them over ssh: no
// display at all, an English system language. The help's headings are Qt's
// own texts and come out Japanese; nothing needs a window.
#include <QProcess>
#include <QRegularExpression>

#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DemoScreens.h"
#include "Programs.h"
#include "TestTime.h"
#include "program/ProgramStart.h"

namespace {

struct ProgramRun {
    int code = -1;
    QString out, err;
};

ProgramRun runHeadless(const std::string& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The language of the system does not choose the language of the texts.
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(programPath(program)), args);
    EXPECT_TRUE(p.waitForFinished(TestTime::ms(30000))) << program;
    ProgramRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Line ends as on Linux: Windows writes text with CR LF.
    r.out = QString::fromUtf8(p.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r.err = QString::fromUtf8(p.readAllStandardError()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return r;
}

// The program, the name it gives itself, and an option of its own that its
// help lists.
struct Program {
    const char* target;
    const char* name;
    const char* option;
};
const Program kPrograms[] = {
    {"zekuToolSV", "zekuToolSV", "--version"},
    {"zekuStudio", "zekuStudio", "--report"},
    // The launcher passes the command line on to the tool it starts.
    {"zekuToolSV-launcher", "zekuToolSV", "--version"},
    {"simobs", "simobs", "--write-demo-shots"},
    {"regionoverlay", "regionoverlay", "--scale"},
    {"replay", "replay", "FRAME_OR_FOLDER"},
    {"templatecutter", "templatecutter", "--white-on-black"},
    {"longrun", "longrun", "PASSES"},
    {"obssetup", "obssetup", "--write-settings"},
};

TEST(ProgramCommandLinesTest, HelpIsJapaneseAndNeedsNoDisplay) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.target);
        ASSERT_FALSE(programPath(program.target).empty());
        const ProgramRun r = runHeadless(program.target, {QStringLiteral("--help")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // Qt's headings as its Japanese catalogue words them.
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("使い方: ") + program.name + QStringLiteral(" [オプション]")))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("\nオプション:\n"))) << r.out.toStdString();
        for (const char* english : {"Usage:", "Options:", "Arguments:"})
            EXPECT_FALSE(r.out.contains(QString::fromLatin1(english))) << english;
        EXPECT_TRUE(r.out.contains(QStringLiteral("-h, --help"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("-v, --version"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(program.option))) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

TEST(ProgramCommandLinesTest, VersionNeedsNoDisplay) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.target);
        const ProgramRun r = runHeadless(program.target, {QStringLiteral("--version")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        const QRegularExpression line(QStringLiteral("^%1 [0-9]+(\\.[0-9]+)*\\n$").arg(program.name));
        EXPECT_TRUE(line.match(r.out).hasMatch()) << r.out.toStdString();
    }
}

// A wrong command line is worded by the tool, whatever language Qt's own
// error text is in; the usage that follows has Qt's Japanese headings.
TEST(ProgramCommandLinesTest, ParseErrorsInTheToolsWords) {
    struct Case {
        const char* program;
        QStringList args;
        const char* text;
    };
    const Case cases[] = {
        {"simobs", {"--port"}, "simobs: --port の後に値がありません"},
        {"zekuStudio", {"--help=yes"}, "zekuStudio: --help は値を取りません"},
        {"zekuToolSV", {"--version", "extra"}, ""},
        {"zekuToolSV", {"--help", "--bogus"}, "zekuToolSV: 不明なオプションです: --bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args.join(' ').toStdString());
        const ProgramRun r = runHeadless(c.program, c.args);
        if (*c.text == 0) {
            // Asked for the version, a stray argument is not looked at.
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            continue;
        }
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.text))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("使い方: "))) << r.err.toStdString();
    }
}

TEST(ProgramStartTest, TextOnlyCommandLines) {
    struct Case {
        std::vector<const char*> args;
        bool textOnly;
    };
    const Case cases[] = {
        {{}, false},
        {{"shots"}, false},
        {{"--help"}, true},
        {{"-h"}, true},
        {{"shots", "--version"}, true},
        {{"-v"}, true},
        {{"--report", "shots"}, true},
        {{"--report=shots"}, true},
        {{"--reporter"}, false},
        {{"--help=x"}, true},
        {{"--", "--help"}, false},
        {{"-platform", "offscreen"}, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("program")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        EXPECT_EQ(ProgramStart::wantsTextOnly(int(argv.size()) - 1, argv.data(), {QStringLiteral("report")}), c.textOnly)
            << (c.args.empty() ? "" : c.args.front());
    }
}

TEST(ProgramStartTest, TranslationsBesideTheProgramComeFirst) {
    EXPECT_EQ(ProgramStart::translationFolders(QStringLiteral("/opt/z/bin"), QStringLiteral("/usr/share/qt5/translations")),
              (QStringList{QStringLiteral("/opt/z/bin/translations"), QStringLiteral("/usr/share/qt5/translations")}));
    // Qt's own folder once, when the program lies in it.
    EXPECT_EQ(ProgramStart::translationFolders(QStringLiteral("/q"), QStringLiteral("/q/translations")),
              (QStringList{QStringLiteral("/q/translations")}));
}

// The demo server's other layout, which a user takes to try the guided
// calibration on pictures the bundled regions do not fit: every screen of
// the match as that layout draws it, and a layout it does not know refused.
TEST(DemoServerLayouts, TheOtherLayoutsShotsAreItsOwnScreens) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shots = dir.filePath(QStringLiteral("shots"));
    const ProgramRun r = runHeadless("simobs", {QStringLiteral("--write-demo-shots"), shots, QStringLiteral("--layout"),
                                                QStringLiteral("other")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList files = QDir(shots).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    const auto other = DemoScreens::match(DemoScreens::Layout::unseen());
    const auto demo = DemoScreens::match(DemoScreens::Layout::demo());
    ASSERT_EQ(files.size(), int(other.size()));
    int moved = 0;  // screens the two layouts draw differently
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        QFile f(QDir(shots).filePath(files[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const auto drawn = DemoScreens::toJpeg(other[i].picture, 100);
        // The screen as the server shows it, byte for byte; not the demo's.
        EXPECT_TRUE(bytes == QByteArray(reinterpret_cast<const char*>(drawn.data()), int(drawn.size())));
        if (cv::norm(other[i].picture, demo[i].picture, cv::NORM_INF) > 0) {
            ++moved;
            const auto demoShot = DemoScreens::toJpeg(demo[i].picture, 100);
            EXPECT_FALSE(bytes == QByteArray(reinterpret_cast<const char*>(demoShot.data()), int(demoShot.size())));
        }
    }
    EXPECT_GT(moved, files.size() / 2);
    const ProgramRun bad = runHeadless("simobs", {QStringLiteral("--write-demo-shots"), shots, QStringLiteral("--layout"),
                                                  QStringLiteral("mine")});
    EXPECT_NE(bad.code, 0);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--layout は demo か other にしてください"))) << bad.err.toStdString();
}

}  // namespace
