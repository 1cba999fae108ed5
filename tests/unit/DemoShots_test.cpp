// The studio's menu entry and the demo's screenshots: with the real simobs,
// a user without screenshots gets the demo's, written once into the user's
// folder; a user with screenshots of their own gets nothing opened.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Programs.h"
#include "launcher/DemoShots.h"
#include "texts/LauncherTexts.h"

namespace {

class DemoShotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(screenshots()));
    }
    QString user() const { return dir.filePath(QStringLiteral("ぜくユーザー/zekuToolSV")); }
    QString screenshots() const { return user() + QStringLiteral("/screenshot"); }
    void put(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not looked into");
    }
    QTemporaryDir dir;
    const QString simobs = QString::fromStdString(programPath("simobs"));
};

TEST_F(DemoShotsTest, WrittenOnceIntoTheUsersFolderWhileTheUserHasNone) {
    QString error;
    const QString shots = DemoShots::forStudio(simobs, user(), screenshots(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(shots, QDir(user()).filePath(QString::fromUtf8(LauncherTexts::demoShotsFolder)));
    const QStringList written = QDir(shots).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    ASSERT_GE(written.size(), 10);
    // The next start opens them as they are: a picture the user deleted stays
    // deleted, and nothing is written again while any is left.
    ASSERT_TRUE(QFile::remove(QDir(shots).filePath(written.front())));
    EXPECT_EQ(DemoShots::forStudio(simobs, user(), screenshots(), &error), shots);
    EXPECT_EQ(QDir(shots).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), written.size() - 1);
}

TEST_F(DemoShotsTest, NothingOpenedOnceTheUserHasScreenshots) {
    // A screenshot of the tool's, or one in a recording's folder, in any case.
    for (const QString& picture : {QStringLiteral("2027-01-04-120000.JPG"), QStringLiteral("記録-1/0001.jpg")}) {
        QTemporaryDir fresh;
        ASSERT_TRUE(fresh.isValid());
        const QString own = fresh.filePath(QStringLiteral("screenshot"));
        put(own + QLatin1Char('/') + picture);
        QString error;
        EXPECT_TRUE(DemoShots::forStudio(simobs, fresh.path(), own, &error).isEmpty()) << picture.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(DemoShots::folder(fresh.path()))) << picture.toStdString();
    }
}

TEST_F(DemoShotsTest, AServerThatCannotWriteThemOpensNothingAndSaysWhy) {
    QString error;
    EXPECT_TRUE(DemoShots::forStudio(dir.filePath(QStringLiteral("no-such-simobs")), user(), screenshots(), &error)
                    .isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
