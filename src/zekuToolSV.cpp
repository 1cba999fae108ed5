#include <QApplication>
#include <QMessageBox>

#include "gui/ZekuToolGui.h"
#include "other/Failure.h"
#include "other/LogCategories.h"
#include "other/ProcessSetup.h"
#include "texts/ToolTexts.h"

namespace {
// The program cannot start: a technical line on standard error and, since
// nobody sees standard error when it is started from a desktop icon, the
// reason in a box as well.
int startupFailed(const Failure& failure) {
    qCCritical(zekuStartup, "%s", failure.what());
#ifndef ZEKU_NO_STARTUP_BOX
    QMessageBox::critical(nullptr, QString::fromUtf8(UserTexts::errorTitle),
                          QString::fromStdString(UserTexts::startupFailed(failure)));
#endif
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    qSetMessagePattern(QString::fromLatin1(LogCategories::pattern));
    QApplication app(argc, argv);
    ProcessSetup::forRecognition();
    std::unique_ptr<ZekuToolGui> window;
    try {
        // The tool works in the folder it is started in: every path is
        // relative to the process's working directory.
        window = std::make_unique<ZekuToolGui>(WorkFolders());
    } catch (const Failure& e) {
        return startupFailed(e);
    } catch (const std::exception& e) {
        return startupFailed(Failure(FailureKind::Internal, e.what()));
    }
    return app.exec();
}
