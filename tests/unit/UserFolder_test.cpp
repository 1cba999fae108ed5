/*
 * Runs UserFolder::copyMissing on real files in a temporary directory and checks both its result
 * and what is then on disk. The fixture builds a new bundled tree before each test but leaves the
 * user side absent, so a test starts from nothing or from the files it puts there first. Contents
 * differ between bundled and user files, so reading one back tells which side it came from.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "launcher/UserFolder.h"

namespace {

// Creates the parent folders first, since opening a QFile for writing does not make them. It has
// to return void because ASSERT_TRUE returns from the function on failure.
void put(const QString& path, const QByteArray& content, QFileDevice::Permissions perms = {}) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
    f.close();
    // Set only after writing and closing, as a read-only file could not be opened for writing.
    // Empty flags keep the system's default permissions.
    if (perms) QFile::setPermissions(path, perms);
}

// The marker keeps an absent file distinct from an empty one, so a comparison fails with a
// readable value.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A bundled template as installed: read-only files, an empty folder.
class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const auto ro = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        put(bundled("work/json/config.json"), "bundled settings", ro);
        put(bundled("work/json/coordinate.json"), "bundled regions", ro);
        put(bundled("recogImg/situation/kousan.jpg"), "bundled template", ro);
        put(bundled("outputImg/README.txt"), "outputs", ro);
        QDir().mkpath(bundled("screenshot"));
    }
    QString bundled(const QString& rel) const { return dir.filePath("share/zekuToolSV/" + rel); }
    // Only builds the path and creates nothing; without an argument it is the user folder itself,
    // ending in a slash.
    QString user(const QString& rel = QString()) const { return dir.filePath("home/zekuToolSV/" + rel); }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(UserFolderTest, FirstStartCopiesTheWholeTemplateWithUsablePermissions) {
    const auto result = UserFolder::copyMissing(bundled(""), user());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // Counts files only: the four put by SetUp. The empty screenshot folder is not in the list,
    // hence its own check below.
    EXPECT_EQ(result.copied.size(), 4);
    EXPECT_EQ(read(user("work/json/coordinate.json")), "bundled regions");
    EXPECT_EQ(read(user("recogImg/situation/kousan.jpg")), "bundled template");
    EXPECT_TRUE(QFileInfo(user("screenshot")).isDir());
    // The settings hold the OBS password: owner only. Everything else the
    // owner can change, though the bundled files are read-only.
    const auto settings = QFile::permissions(user("work/json/config.json"));
    EXPECT_TRUE(settings.testFlag(QFileDevice::ReadOwner) && settings.testFlag(QFileDevice::WriteOwner));
#ifndef _WIN32
    // (On Windows the user's profile folder's access list does this.)
    EXPECT_FALSE(settings & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                             QFileDevice::WriteOther));
#endif
    EXPECT_TRUE(QFile::permissions(user("work/json/coordinate.json")) & QFileDevice::WriteOwner);

    // A second start has nothing to do.
    const auto again = UserFolder::copyMissing(bundled(""), user());
    EXPECT_TRUE(again.ok());
    EXPECT_TRUE(again.copied.isEmpty()) << again.copied.join(' ').toStdString();
}

TEST_F(UserFolderTest, TheUsersFilesAreNeverReplaced) {
    put(user("work/json/config.json"), "my settings");
    put(user("recogImg/situation/kousan.jpg"), "my template");
    put(user("outputImg"), "a file where the template has a folder");
    const auto result = UserFolder::copyMissing(bundled(""), user());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // Of the four bundled files, two already exist and README.txt has no folder to go into because
    // outputImg is a file here, which leaves one. The blocked folder is not an error.
    EXPECT_EQ(result.copied, QStringList{"work/json/coordinate.json"});
    EXPECT_EQ(read(user("work/json/config.json")), "my settings");
    EXPECT_EQ(read(user("recogImg/situation/kousan.jpg")), "my template");
    EXPECT_EQ(read(user("outputImg")), "a file where the template has a folder");
    EXPECT_TRUE(QFileInfo(user("screenshot")).isDir());
}

TEST_F(UserFolderTest, MissingTemplateOrUnwritableFolderStopsWithAReason) {
    const auto missing = UserFolder::copyMissing(dir.filePath("nowhere"), user());
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains(QStringLiteral("見つかりません"))) << missing.error.toStdString();
    // A missing template must be noticed before the user folder is made.
    EXPECT_FALSE(QFileInfo::exists(user()));

    // The user folder's place is taken by a file.
    put(dir.filePath("blocked"), "x");
    // A folder cannot be made below a regular file whatever the account's rights, so this fails
    // even for an administrator.
    const auto blocked = UserFolder::copyMissing(bundled(""), dir.filePath("blocked/zekuToolSV"));
    EXPECT_FALSE(blocked.ok());
    EXPECT_TRUE(blocked.error.contains(QStringLiteral("作れません"))) << blocked.error.toStdString();
}
