// Where the bundled working-folder template is found, for each way the
// programs are run: installed, from the Windows zip, from a build folder
// inside or outside the source tree.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "program/BundledTemplate.h"

namespace {

void put(const QString& path, const QByteArray& content = "{}") {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

}  // namespace

TEST(BundledTemplate, FoundWhereverTheProgramRuns) {
    QTemporaryDir root;
    const QString r = root.path();
    auto regions = [](const QString& folder) { return BundledTemplate::regionFile(folder); };
    // .deb: /usr/bin and /usr/share/zekuToolSV; the zip: bin\ and share\zekuToolSV.
    put(regions(r + "/usr/share/zekuToolSV"));
    QDir().mkpath(r + "/usr/bin");
    put(regions(r + "/zip/zekuToolSV-1.0-win64/share/zekuToolSV"));
    QDir().mkpath(r + "/zip/zekuToolSV-1.0-win64/bin");
    // A source tree with its build folder and the test programs' folder in it.
    put(regions(r + "/tree/deploy"));
    QDir().mkpath(r + "/tree/build/tests");
    // A build folder elsewhere, whose cache names the source tree.
    put(r + "/elsewhere/build-asan/CMakeCache.txt",
        "# This is the CMakeCache file.\nCMAKE_BUILD_TYPE:STRING=Debug\nCMAKE_HOME_DIRECTORY:INTERNAL=" +
            (r + "/tree").toUtf8() + "\n");
    QDir().mkpath(r + "/elsewhere/build-asan/tests");
    // An installed folder without its region file does not count.
    QDir().mkpath(r + "/broken/share/zekuToolSV/work");
    QDir().mkpath(r + "/broken/bin");
    QDir().mkpath(r + "/nowhere/bin");

    const struct {
        const char* program;
        QString found;
    } cases[] = {
        {"/usr/bin", r + "/usr/share/zekuToolSV"},
        {"/zip/zekuToolSV-1.0-win64/bin", r + "/zip/zekuToolSV-1.0-win64/share/zekuToolSV"},
        {"/tree/build", r + "/tree/deploy"},
        {"/tree/build/tests", r + "/tree/deploy"},
        {"/elsewhere/build-asan", r + "/tree/deploy"},
        {"/elsewhere/build-asan/tests", r + "/tree/deploy"},
        {"/broken/bin", QString()},
        {"/nowhere/bin", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        BundledTemplate::Found found = BundledTemplate::find(r + c.program);
        EXPECT_EQ(found.folder, c.found);
        ASSERT_FALSE(found.looked.isEmpty());
        // The installed place is looked at first; every place at most once.
        EXPECT_EQ(found.looked.front(), QDir::toNativeSeparators(BundledTemplate::installed(r + c.program)));
        EXPECT_EQ(found.looked.removeDuplicates(), 0);
    }
    EXPECT_EQ(BundledTemplate::installed("/opt/x/bin"), QStringLiteral("/opt/x/share/zekuToolSV"));
}
