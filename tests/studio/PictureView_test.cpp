#include <cmath>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "DemoScreens.h"
#include "logic/ScreenLayout.h"
#include "studio/ImageConvert.h"
#include "studio/PictureView.h"

namespace {

// A frame whose every pixel tells where it is: red and green are x and y
// modulo 256, blue holds the high bits of both.
QImage positionPicture() {
    QImage img(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) line[x] = qRgb(x & 255, y & 255, (x >> 8) | ((y >> 8) << 4));
    }
    return img;
}

QColor colourAt(int x, int y) { return QColor(x & 255, y & 255, (x >> 8) | ((y >> 8) << 4)); }

int indexOf(const QVector<Overlay>& overlays, const QString& name) {
    for (int i = 0; i < overlays.size(); ++i)
        if (overlays[i].name == name) return i;
    return -1;
}

// A shown 960 x 540 view (the frame fitted at zoom 0.5, no margin) with a
// region, a derived region and a probe window; the mouse is driven through
// the window as the platform would deliver it.
struct ViewFixture : ::testing::Test {
    PictureView view;
    const QRect regionRect{200, 100, 60, 40};

    void SetUp() override {
        view.resize(960, 540);
        view.setPicture(positionPicture());
        view.setOverlays({{"banme1", regionRect, Overlay::Kind::Region},
                          {"banme2", QRect(200, 400, 60, 40), Overlay::Kind::Derived},
                          {"probe1", QRect(600, 400, 9, 10), Overlay::Kind::Probe}});
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_DOUBLE_EQ(view.zoom(), 0.5);
    }

    QPoint at(QPointF frame) const { return view.frameToWidget(frame).toPoint(); }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QWindow* w = view.windowHandle();
        QTest::mousePress(w, Qt::LeftButton, mods, from);
        // Through a point on the way, as a hand moves.
        QTest::mouseMove(w, (from + to) / 2);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, mods, to);
    }
    // Zooms to `zoom` keeping the frame's top left corner at the widget's.
    void zoomTo(double zoom) {
        view.zoomAbout(zoom, QPointF(0, 0));
        ASSERT_EQ(view.frameToWidget(QPointF(0, 0)), QPointF(0, 0));
    }
};

}  // namespace

// A drag inside a region moves it by the frame pixels dragged over, at any
// zoom, and not past the frame's edges; the view reports the selection, the
// rectangle while it moves and once at the end.
TEST_F(ViewFixture, DragInsideARegionMovesItByTheDraggedFramePixels) {
    struct Case {
        double zoom;
        QPoint widgetDrag;
        QRect expected;
    };
    const Case cases[] = {
        {0.5, {31, -17}, regionRect.translated(62, -34)},
        {3.0, {31, -17}, regionRect.translated(10, -6)},  // 10.33 and -5.67 frame pixels, rounded
        {0.5, {-105, -55}, QRect(0, 0, 60, 40)},  // held inside the frame
        {0.5, {840, 480}, QRect(1860, 1040, 60, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " drag " << c.widgetDrag.x() << "," << c.widgetDrag.y());
        view.setOverlays({{"banme1", regionRect, Overlay::Kind::Region}});
        view.setSelected(QString());
        zoomTo(c.zoom);
        QSignalSpy selected(&view, &PictureView::regionSelected), moving(&view, &PictureView::regionMoving),
            changed(&view, &PictureView::regionChanged), drawn(&view, &PictureView::rectangleDrawn);
        const QPoint from = at(QPointF(215, 112));
        drag(from, from + c.widgetDrag);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected[0][0].toString(), "banme1");
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][0].toString(), "banme1");
        EXPECT_EQ(changed[0][1].toRect(), c.expected);
        ASSERT_GE(moving.count(), 1);
        EXPECT_EQ(moving.last()[1].toRect(), c.expected);
        EXPECT_EQ(drawn.count(), 0);
        EXPECT_EQ(view.overlays()[0].frameRect, c.expected);
        EXPECT_EQ(view.selected(), "banme1");
    }
}

// A click without a drag selects, changes nothing; a click on no region
// clears the selection.
TEST_F(ViewFixture, ClickSelectsAndClickOnNothingClears) {
    QSignalSpy selected(&view, &PictureView::regionSelected), changed(&view, &PictureView::regionChanged);
    QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, at(QPointF(230, 120)));
    QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, at(QPointF(1000, 800)));
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected[0][0].toString(), "banme1");
    EXPECT_EQ(selected[1][0].toString(), "");
    EXPECT_EQ(view.selected(), "");
    EXPECT_EQ(changed.count(), 0);
}

// The smallest region under the mouse wins; among equal ones the one drawn last.
TEST_F(ViewFixture, SmallestThenTopmostRegionIsPicked) {
    view.setOverlays({{"mySensyutu", QRect(100, 100, 600, 700), Overlay::Kind::Region},
                      {"banme1", QRect(300, 300, 50, 50), Overlay::Kind::Region},
                      {"twinA", QRect(800, 100, 40, 40), Overlay::Kind::Region},
                      {"twinB", QRect(800, 100, 40, 40), Overlay::Kind::Region}});
    const std::pair<QPointF, const char*> clicks[] = {
        {{320, 320}, "banme1"}, {{150, 150}, "mySensyutu"}, {{810, 110}, "twinB"}};
    for (const auto& [frame, name] : clicks) {
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, at(frame));
        EXPECT_EQ(view.selected(), name);
    }
}

// Dragging a handle of the selected region moves its sides only; a side
// dragged past the opposite one stops a pixel short of it, and sides stay
// inside the frame.
TEST_F(ViewFixture, HandleDragResizes) {
    struct Case {
        const char* name;
        double zoom;     // above 1 about the top left corner, below about the middle
        QPointF handle;  // frame point of the handle
        QPoint widgetDrag;
        QRect expected;
    };
    const QRect r = regionRect;  // 200,100 .. 260,140
    const Case cases[] = {
        {"bottom right", 2, {260, 140}, {20, 10}, QRect(200, 100, 70, 45)},
        {"left", 2, {200, 120}, {-10, 30}, QRect(195, 100, 65, 40)},
        {"top", 2, {230, 100}, {40, -8}, QRect(200, 96, 60, 44)},
        {"top left past the bottom right", 2, {200, 100}, {200, 200}, QRect(259, 139, 1, 1)},
        {"right past the frame", 0.25, {260, 120}, {640, 0}, QRect(200, 100, 1720, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setOverlays({{"banme1", r, Overlay::Kind::Region}});
        view.setSelected("banme1");
        view.fitToWindow();
        if (c.zoom > 1) zoomTo(c.zoom);
        else view.zoomAbout(c.zoom, QPointF(480, 270));
        QSignalSpy changed(&view, &PictureView::regionChanged), drawn(&view, &PictureView::rectangleDrawn);
        const QPoint from = at(c.handle);
        drag(from, from + c.widgetDrag);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][1].toRect(), c.expected);
        EXPECT_EQ(drawn.count(), 0);
    }
}

// A drag on no region, or with Shift anywhere, draws a rectangle covering
// every pixel from the one pressed to the one released, held inside the
// frame; no region moves.
TEST_F(ViewFixture, DragOnNothingDrawsARectangle) {
    struct Case {
        const char* name;
        double zoom;
        QPointF from, to;  // frame points
        Qt::KeyboardModifiers mods;
        QRect expected;
    };
    const Case cases[] = {
        {"down right", 0.5, {600, 300}, {680, 360}, {}, QRect(600, 300, 81, 61)},
        {"up left", 0.5, {680, 360}, {600, 300}, {}, QRect(600, 300, 81, 61)},
        {"on a derived region", 0.5, {210, 410}, {250, 430}, {}, QRect(210, 410, 41, 21)},
        {"Shift on a region", 0.5, {210, 110}, {250, 130}, Qt::ShiftModifier, QRect(210, 110, 41, 21)},
        {"out of the frame", 0.25, {40, 20}, {-500, -300}, {}, QRect(0, 0, 41, 21)},
        {"to the far corner", 0.25, {1900, 1068}, {2400, 1300}, {}, QRect(1900, 1068, 20, 12)},
        {"zoomed in, pixel edges", 8.0, {10, 20}, {12.9, 20.9}, {}, QRect(10, 20, 3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.fitToWindow();
        if (c.zoom > 1) zoomTo(c.zoom);
        else if (c.zoom != 0.5) view.zoomAbout(c.zoom, QPointF(480, 270));
        QSignalSpy drawn(&view, &PictureView::rectangleDrawn), changed(&view, &PictureView::regionChanged),
            moving(&view, &PictureView::regionMoving);
        drag(at(c.from), at(c.to), c.mods);
        ASSERT_EQ(drawn.count(), 1);
        EXPECT_EQ(drawn[0][0].toRect(), c.expected);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(moving.count(), 0);
        EXPECT_EQ(view.overlays()[0].frameRect, regionRect);
    }
}

// Derived regions and probe windows are drawn only: a click does not select
// them and a drag over them neither moves nor resizes anything.
TEST_F(ViewFixture, DerivedAndProbeOverlaysAreNotEditable) {
    QSignalSpy selected(&view, &PictureView::regionSelected), moving(&view, &PictureView::regionMoving),
        changed(&view, &PictureView::regionChanged);
    for (const char* name : {"banme2", "probe1"}) {
        SCOPED_TRACE(name);
        view.setSelected(name);  // highlighted on the owner's wish, still without handles
        EXPECT_EQ(view.selected(), name);
        const QRect r = name == std::string("banme2") ? QRect(200, 400, 60, 40) : QRect(600, 400, 9, 10);
        drag(at(QPointF(r.center()) + QPointF(0.5, 0.5)), at(QPointF(r.center()) + QPointF(40, 30)));
        drag(at(QPointF(r.x() + r.width(), r.y() + r.height())), at(QPointF(r.x() + r.width() + 40, r.y() + r.height() + 40)));
    }
    EXPECT_EQ(moving.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    for (const auto& args : selected) EXPECT_EQ(args[0].toString(), "");
    EXPECT_EQ(view.overlays()[1].frameRect, QRect(200, 400, 60, 40));
    EXPECT_EQ(view.overlays()[2].frameRect, QRect(600, 400, 9, 10));
}

// The wheel zooms about the mouse: the frame point under it stays under it,
// also off the pixel grid; the way back gives the same zoom again.
TEST_F(ViewFixture, WheelZoomKeepsThePointUnderTheMouse) {
    const QPointF mouse(301.5, 123.25);
    const QPointF under = view.widgetToFrame(mouse);
    auto wheel = [&](int delta) {
        QWheelEvent e(mouse, view.mapToGlobal(mouse.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &e);
    };
    for (int i = 0; i < 5; ++i) wheel(120);
    EXPECT_NEAR(view.zoom(), 0.5 * std::pow(1.25, 5), 1e-9);
    EXPECT_NEAR(view.widgetToFrame(mouse).x(), under.x(), 1e-6);
    EXPECT_NEAR(view.widgetToFrame(mouse).y(), under.y(), 1e-6);
    wheel(-240);
    EXPECT_NEAR(view.zoom(), 0.5 * std::pow(1.25, 3), 1e-9);
    EXPECT_NEAR(view.widgetToFrame(mouse).x(), under.x(), 1e-6);
    // The two mappings are each other's inverse.
    const QPointF p(123.4, 567.8);
    EXPECT_NEAR(view.widgetToFrame(view.frameToWidget(p)).x(), p.x(), 1e-9);
    EXPECT_NEAR(view.widgetToFrame(view.frameToWidget(p)).y(), p.y(), 1e-9);
    // + and - zoom about the middle; F fits the frame again.
    const QPointF middle(480, 270), centre = view.widgetToFrame(middle);
    QTest::keyClick(&view, Qt::Key_Plus);
    EXPECT_NEAR(view.widgetToFrame(middle).x(), centre.x(), 1e-6);
    QTest::keyClick(&view, Qt::Key_F);
    EXPECT_DOUBLE_EQ(view.zoom(), 0.5);
    EXPECT_EQ(view.frameToWidget(QPointF(1920, 1080)), QPointF(960, 540));
}

// A new picture of the same size keeps the zoom and pan; one of another size
// is fitted.
TEST_F(ViewFixture, NewPictureKeepsZoomUnlessItsSizeChanges) {
    view.zoomAbout(3, QPointF(100, 100));
    const QPointF origin = view.frameToWidget(QPointF(0, 0));
    view.setPicture(positionPicture());
    EXPECT_EQ(view.zoom(), 3);
    EXPECT_EQ(view.frameToWidget(QPointF(0, 0)), origin);
    view.setPicture(QImage(960, 540, QImage::Format_RGB32));
    EXPECT_DOUBLE_EQ(view.zoom(), 1);
}

// The pixel under the mouse is the one whose square holds the mouse (its left
// and top edges included), with its colour; nothing outside the picture.
TEST_F(ViewFixture, HoverReportsThePixelAndItsColour) {
    zoomTo(4);
    QSignalSpy hovered(&view, &PictureView::hovered);
    const std::pair<QPoint, QPoint> cases[] = {
        {{40, 28}, {10, 7}},    // the top left corner of pixel 10,7
        {{43, 31}, {10, 7}},    // its last widget pixel
        {{44, 32}, {11, 8}},    // the next pixel's corner
        {{1, 1}, {0, 0}},  // (QTest takes 0,0 for the middle of the window)
        {{959, 539}, {239, 134}},
    };
    for (const auto& [widget, pixel] : cases) {
        hovered.clear();
        QTest::mouseMove(view.windowHandle(), widget);
        ASSERT_EQ(hovered.count(), 1) << widget.x() << "," << widget.y();
        EXPECT_EQ(hovered[0][0].toPoint(), pixel);
        EXPECT_EQ(hovered[0][1].value<QColor>(), colourAt(pixel.x(), pixel.y()));
    }
    // Zoomed out, the margin around the frame is no pixel.
    view.zoomAbout(0.25, QPointF(480, 270));
    hovered.clear();
    QTest::mouseMove(view.windowHandle(), QPoint(5, 5));
    EXPECT_EQ(hovered.count(), 0);
    QTest::mouseMove(view.windowHandle(), QPoint(480, 270));
    EXPECT_EQ(hovered.count(), 1);
}

// Arrow keys nudge the selected region: one pixel, ten with Shift, a resize
// with Ctrl; without a selected Region nothing.
TEST_F(ViewFixture, ArrowKeysNudgeTheSelectedRegion) {
    QSignalSpy nudged(&view, &PictureView::nudge);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(nudged.count(), 0);
    view.setSelected("banme1");
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int dx, dy;
        bool resize;
    };
    const Case cases[] = {
        {Qt::Key_Left, {}, -1, 0, false},
        {Qt::Key_Down, Qt::ShiftModifier, 0, 10, false},
        {Qt::Key_Right, Qt::ControlModifier, 1, 0, true},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, 0, -10, true},
    };
    for (const Case& c : cases) {
        nudged.clear();
        QTest::keyClick(&view, c.key, c.mods);
        ASSERT_EQ(nudged.count(), 1);
        EXPECT_EQ(nudged[0][0].toInt(), c.dx);
        EXPECT_EQ(nudged[0][1].toInt(), c.dy);
        EXPECT_EQ(nudged[0][2].toBool(), c.resize);
    }
    // Alt or Meta with an arrow is some other command.
    nudged.clear();
    QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(nudged.count(), 0);
    view.setSelected("banme2");  // drawn only
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(nudged.count(), 0);
}

// Panning with the middle button, or with Space held, moves the picture by
// the widget pixels dragged and edits nothing.
TEST_F(ViewFixture, PanMovesThePicture) {
    QWindow* w = view.windowHandle();
    QSignalSpy changed(&view, &PictureView::regionChanged), drawn(&view, &PictureView::rectangleDrawn);
    const QPoint start = at(QPointF(230, 120));  // on the region
    QTest::mousePress(w, Qt::MiddleButton, {}, start);
    QTest::mouseMove(w, start + QPoint(30, 20));
    QTest::mouseRelease(w, Qt::MiddleButton, {}, start + QPoint(30, 20));
    EXPECT_EQ(view.frameToWidget(QPointF(0, 0)), QPointF(30, 20));
    QTest::keyPress(&view, Qt::Key_Space);
    drag(start, start + QPoint(-10, 5));
    QTest::keyRelease(&view, Qt::Key_Space);
    EXPECT_EQ(view.frameToWidget(QPointF(0, 0)), QPointF(20, 25));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(drawn.count(), 0);
}

// What the user sees: a selection screen with the regions of its region
// file, the derived pick-number regions and the probe windows, the selected
// region with its handles, and a rectangle being drawn (with Shift, over the
// party region).
TEST_F(ViewFixture, Screenshot) {
    view.setPicture(toQImage(DemoScreens::selection({2, 0, 4})));
    QVector<Overlay> overlays;
    const nlohmann::ordered_json regions = DemoScreens::regions();
    for (const auto& [name, r] : regions.items()) {
        const int left = r["left"], top = r["top"], right = r["right"], bottom = r["bottom"];
        overlays.push_back({QString::fromStdString(name), QRect(left, top, right - left, bottom - top),
                            Overlay::Kind::Region});
    }
    const QRect banme1 = overlays[indexOf(overlays, "banme1")].frameRect;
    for (int slot = 1; slot < ScreenLayout::slotCount; ++slot)
        overlays.push_back({QString::fromStdString(ScreenLayout::pickRegion(slot)),
                            banme1.translated(0, slot * ScreenLayout::slotPitch), Overlay::Kind::Derived});
    for (int slot = 0; slot < ScreenLayout::slotCount; ++slot) {
        const Coordinate c = ScreenLayout::probeWindow(slot);
        overlays.push_back({QString("probe%1").arg(slot + 1), QRect(c.left, c.top, c.right - c.left, c.bottom - c.top),
                            Overlay::Kind::Probe});
    }
    view.setOverlays(overlays);
    view.setSelected("banme1");
    view.resize(1280, 720);
    view.fitToWindow();
    QTest::mousePress(view.windowHandle(), Qt::LeftButton, Qt::ShiftModifier, at(QPointF(600, 700)));
    QTest::mouseMove(view.windowHandle(), at(QPointF(900, 860)));
    const QImage shot = view.grab().toImage();
    QTest::mouseRelease(view.windowHandle(), Qt::LeftButton, Qt::ShiftModifier, at(QPointF(900, 860)));
    // The selected region's outline lies over the picture in its own colour.
    const QPointF edge(banme1.center().x(), banme1.top());
    EXPECT_NE(shot.pixelColor(at(edge)), view.picture().pixelColor(edge.toPoint()));
    const QString dir = QString::fromLocal8Bit(qgetenv("ZEKU_SCREENSHOT_DIR"));
    if (!dir.isEmpty()) shot.save(dir + "/PictureView.png");
}
