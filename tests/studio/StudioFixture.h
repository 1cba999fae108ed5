#pragma once

#include <QAction>
#include <QDockWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CalibrationTree.h"
#include "Wait.h"
#include "studio/ChecklistPanel.h"
#include "studio/PictureView.h"
#include "studio/StudioWindow.h"

// The studio's window on a calibration tree (the demo screens' regions and
// templates), shown on the test platform; errors and questions are recorded
// instead of shown.
class StudioWindowTest : public CalibrationTest {
protected:
    // A window on the tree, showing `screen` when one is given.
    std::unique_ptr<StudioWindow> open(const cv::Mat& screen) {
        auto w = std::make_unique<StudioWindow>(tree.folders());
        w->showError = [this](const QString& m) { errors.push_back(m); };
        w->askSave = [this](const QString&) {
            ++questions;
            return answer;
        };
        w->resize(1400, 900);
        // The side panels as narrow as they were before they followed their
        // columns (the offscreen platform's font is larger than a desktop's):
        // the picture keeps the scale the drags of these tests were made at.
        QDockWidget* regions = w->findChild<QDockWidget*>(QStringLiteral("regions"));
        QDockWidget* panels = w->findChild<QDockWidget*>(QStringLiteral("panels"));
        if (regions && panels) w->resizeDocks({regions, panels}, {290, 640}, Qt::Horizontal);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        if (!screen.empty()) {
            // Once the scores are shown, the panels have their final sizes.
            QSignalSpy shown(w.get(), &StudioWindow::readoutShown);
            w->openFile(QString::fromStdString(shot("screen", screen)));
            EXPECT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
            QCoreApplication::processEvents();
        }
        return w;
    }

    Coordinate bounds(const StudioWindow& w, const std::string& name) const { return w.document().bounds(name); }

    // The tree's regions count as fitted by the user to the layout at hand:
    // the bundled demo's, as the window knows them, are set one row apart
    // from them. A cut in a region then chooses its template by the place.
    void regionsAsFitted(StudioWindow& w) const {
        nlohmann::ordered_json apart = DemoScreens::regions();
        for (auto& [name, r] : apart.items()) {
            r["top"] = r["top"].get<int>() + 1;
            r["bottom"] = r["bottom"].get<int>() + 1;
        }
        const std::string file = tree.path("bundled-apart.json");
        std::ofstream(file) << apart.dump(2);
        w.checklistPanel()->setDemoRegionFile(QString::fromStdString(file));
    }
    ConfCoordinate onDisk() const { return ConfCoordinate(tree.folders().regionFile()); }

    std::vector<QString> errors;
    int questions = 0;
    int answer = QMessageBox::Cancel;
};

// The window's action of that name (as the tool bar shows it).
inline QAction* action(const StudioWindow& w, const char* text) {
    for (QAction* a : w.findChildren<QAction*>())
        if (a->iconText() == QString::fromUtf8(text)) return a;
    ADD_FAILURE() << "no action " << text;
    return nullptr;
}

inline QPoint widgetPoint(PictureView* view, double x, double y) {
    return view->frameToWidget(QPointF(x, y)).toPoint();
}

// A left drag over the picture through the window, as a hand drags (the
// moves carry the button), from frame point `from` to frame point `to`.
inline void dragOnPicture(StudioWindow& w, QPointF from, QPointF to, Qt::KeyboardModifiers mods = {}) {
    PictureView* view = w.view();
    QWindow* window = w.windowHandle();
    auto inWindow = [&](QPointF frame) { return view->mapTo(&w, view->frameToWidget(frame).toPoint()); };
    QTest::mousePress(window, Qt::LeftButton, mods, inWindow(from));
    QTest::mouseMove(window, inWindow((from + to) / 2));
    QTest::mouseMove(window, inWindow(to));
    QTest::mouseRelease(window, Qt::LeftButton, mods, inWindow(to));
}
