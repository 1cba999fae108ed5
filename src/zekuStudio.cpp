#include <QApplication>

#include "other/LogCategories.h"
#include "studio/StudioWindow.h"

int main(int argc, char** argv) {
    qSetMessagePattern(QString::fromLatin1(LogCategories::pattern));
    QApplication app(argc, argv);
    // The studio works in the folder it is started in, as the tool does.
    StudioWindow window{WorkFolders()};
    window.show();
    return app.exec();
}
