#include <QApplication>
#include <QMessageBox>

#include <iostream>

#include "gui/ZekuToolGui.h"
#include "other/DataFileError.h"
#include "other/ProcessSetup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ProcessSetup::forRecognition();
    std::unique_ptr<ZekuToolGui> window;
    try {
        window = std::make_unique<ZekuToolGui>();
    } catch (const DataFileError& e) {
        // Started from a desktop icon nobody sees standard error, so the
        // reason is shown in a box as well.
        std::cerr << "zekuToolSV: " << e.path() << ": " << e.problem() << std::endl;
#ifndef ZEKU_NO_STARTUP_BOX
        QMessageBox::critical(nullptr, QStringLiteral("エラー"),
                              QString::fromStdString("起動できません。\n" + e.path() + "\n" + e.problem()));
#endif
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "zekuToolSV: " << e.what() << std::endl;
#ifndef ZEKU_NO_STARTUP_BOX
        QMessageBox::critical(nullptr, QStringLiteral("エラー"),
                              QString::fromStdString(std::string("起動できません。\n") + e.what()));
#endif
        return 1;
    }
    return app.exec();
}
