/*
 * Turns mouse, wheel and key input into zoom, pan, selection and rectangle edits over a picture.
 * Two values, scale_ and offset_, map frame pixels to widget pixels, and hit tests and drags go
 * through that mapping. A press picks the kind of drag and stores its starting state, moves derive
 * a live rectangle from that state, and the release or Escape ends it. Edits leave by signal under
 * the overlay's name, so the owner can replace the overlay list while a drag is on.
 */
#include "studio/PictureView.h"

#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "logic/ScreenLayout.h"

namespace {
// Fitting and zooming both clamp to these bounds. The lower one also keeps scale_ above zero when
// the widget has no width or height, since widgetToFrame() divides by it.
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 40;
// One notch of the wheel, or one + or - key.
constexpr double kZoomStep = 1.25;
// How far (widget pixels, on both axes) from a handle's centre it can be grabbed.
constexpr double kHandleReach = 5;
// A left drag on the picture becomes a rectangle past this many widget pixels.
constexpr int kDrawThreshold = 3;
}  // namespace

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is down, and the hover report and the
    // cursor shapes need them at other times too.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() fills the whole exposed area itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

QSize PictureView::sizeHint() const { return QSize(960, 540); }

QSize PictureView::frameSize() const {
    return picture_.isNull() ? QSize(ScreenLayout::frameWidth, ScreenLayout::frameHeight) : picture_.size();
}

void PictureView::setPicture(const QImage& frame) {
    // Taken before picture_ is replaced. With no picture yet this is the default frame size, so a
    // first picture of that size keeps the zoom already set.
    const QSize before = frameSize();
    // Painted often (a live picture, a drag): kept in the format that paints fastest.
    picture_ = frame.convertToFormat(QImage::Format_RGB32);
    if (frameSize() != before) fitToWindow();
    update();
}

void PictureView::setMessage(const QString& message) {
    message_ = message;
    update();
}

void PictureView::setOverlays(const QVector<Overlay>& overlays) {
    overlays_ = overlays;
    update();
}

void PictureView::setCutMark(const QRect& frameRect, const QString& label) {
    cutMark_ = frameRect;
    cutLabel_ = label;
    update();
}

void PictureView::setSelected(const QString& name) {
    // An unknown name is stored as empty, and no signal goes out, so an owner may call this from
    // its own regionSelected handler without a loop.
    selected_ = indexOf(name) >= 0 ? name : QString();
    update();
}

int PictureView::indexOf(const QString& name) const {
    if (name.isEmpty()) return -1;
    for (int i = 0; i < overlays_.size(); ++i)
        if (overlays_[i].name == name) return i;
    return -1;
}

int PictureView::editableSelection() const {
    const int i = indexOf(selected_);
    return i >= 0 && overlays_[i].kind == Overlay::Kind::Region ? i : -1;
}

// Edges are half open: a region with x 10 and width 5 takes 10 up to but not including 15, so
// regions side by side never both claim a point. With <= on the area, a later overlay wins over an
// earlier one of equal size, matching the drawing order.
int PictureView::regionAt(QPointF frame) const {
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < overlays_.size(); ++i) {
        const Overlay& o = overlays_[i];
        if (o.kind != Overlay::Kind::Region) continue;
        const QRect& r = o.frameRect;
        if (frame.x() < r.x() || frame.y() < r.y() || frame.x() >= r.x() + r.width() || frame.y() >= r.y() + r.height())
            continue;
        const qint64 area = qint64(r.width()) * r.height();
        if (best < 0 || area <= bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

QPointF PictureView::frameToWidget(QPointF frame) const { return offset_ + frame * scale_; }

QPointF PictureView::widgetToFrame(QPointF widget) const { return (widget - offset_) / scale_; }

// Uses x + width because QRect::right() is one pixel less. With x 10, width 5, scale 2 and offset
// 0 the edges fall at 20 and 30, enclosing the last pixel whole.
QRectF PictureView::widgetRect(const QRect& r) const {
    return QRectF(frameToWidget(QPointF(r.x(), r.y())), frameToWidget(QPointF(r.x() + r.width(), r.y() + r.height())));
}

QPoint PictureView::pixelAt(QPointF widget) const {
    const QPointF f = widgetToFrame(widget);
    // floor, not a plain cast: -0.5 must become pixel -1, outside the frame, where a cast would
    // give 0.
    return QPoint(static_cast<int>(std::floor(f.x())), static_cast<int>(std::floor(f.y())));
}

RegionGeometry::Handle PictureView::handleUnder(QPointF widget) const {
    const int i = editableSelection();
    if (i < 0) return RegionGeometry::Handle::None;
    return RegionGeometry::handleAt(widgetRect(overlays_[i].frameRect), widget, kHandleReach);
}

void PictureView::fitToWindow() {
    const QSize f = frameSize();
    // The smaller ratio makes both sides fit. A 1000 x 540 widget with a 1920 x 1080 frame gives
    // min(0.52, 0.5) = 0.5, and the 40 pixels left over in width become a margin of 20 on each
    // side.
    scale_ = qBound(kMinZoom, qMin(width() / double(f.width()), height() / double(f.height())), kMaxZoom);
    offset_ = QPointF((width() - f.width() * scale_) / 2, (height() - f.height() * scale_) / 2);
    fit_ = true;
    update();
}

void PictureView::zoomAbout(double zoom, QPointF anchor) {
    // The frame point must be read with the old scale, before it changes. From scale 1 and offset
    // 0, zooming to 2 about (100, 50) gives offset (-100, -50), and that point still lands on
    // (100, 50).
    const QPointF under = widgetToFrame(anchor);
    scale_ = qBound(kMinZoom, zoom, kMaxZoom);
    offset_ = anchor - under * scale_;
    fit_ = false;
    update();
}

void PictureView::zoomIn() { zoomAbout(scale_ * kZoomStep, QPointF(width() / 2.0, height() / 2.0)); }

void PictureView::zoomOut() { zoomAbout(scale_ / kZoomStep, QPointF(width() / 2.0, height() / 2.0)); }

void PictureView::resizeEvent(QResizeEvent*) {
    if (fit_) fitToWindow();
}

// The user's side of selecting: unlike setSelected() it emits, and it does not look the name up,
// so callers pass an overlay's name or an empty one.
void PictureView::select(const QString& name) {
    if (name == selected_) return;
    selected_ = name;
    update();
    emit regionSelected(name);
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    // A second button pressed during a drag must not overwrite the drag's starting state.
    if (drag_ != Drag::None) return;
    pressWidget_ = event->pos();
    pressFrame_ = widgetToFrame(event->localPos());
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld_)) {
        drag_ = Drag::Pan;
        panStart_ = offset_;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    drawing_ = false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Handles are tested before regions, so the selected region can still be resized where a
    // handle lies outside it or over another region. Shift skips both tests, which leaves drawing.
    const RegionGeometry::Handle h = shift ? RegionGeometry::Handle::None : handleUnder(event->localPos());
    const int region = shift ? -1 : regionAt(pressFrame_);
    if (h != RegionGeometry::Handle::None) {
        drag_ = Drag::Resize;
        handle_ = h;
        dragName_ = selected_;
    } else if (region >= 0) {
        drag_ = Drag::Move;
        dragName_ = overlays_[region].name;
        select(dragName_);
    } else {
        drag_ = Drag::Draw;
        return;
    }
    startRect_ = liveRect_ = overlays_[indexOf(dragName_)].frameRect;
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->localPos();
    reportHover(at);
    const QPointF d = widgetToFrame(at) - pressFrame_;
    // Measured from the press, not from the previous move, so rounding never adds up. At zoom 4, a
    // move of 1 widget pixel is 0.25 and rounds to 0, while 3 are 0.75 and round to 1.
    const QPoint delta(qRound(d.x()), qRound(d.y()));
    QRect next = liveRect_;
    switch (drag_) {
    case Drag::None:
        updateCursor(at);
        return;
    case Drag::Pan:
        offset_ = panStart_ + (at - QPointF(pressWidget_));
        fit_ = false;
        update();
        return;
    case Drag::Draw:
        // Manhattan length: 2 across and 1 down make 3 and start the rectangle. Once started it
        // stays one, even if the mouse returns to the press point.
        if (!drawing_ && (event->pos() - pressWidget_).manhattanLength() < kDrawThreshold) return;
        drawing_ = true;
        liveRect_ = RegionGeometry::pixelsBetween(
            QPoint(int(std::floor(pressFrame_.x())), int(std::floor(pressFrame_.y()))), pixelAt(at), frameSize());
        update();
        return;
    case Drag::Move:
        next = RegionGeometry::moved(startRect_, delta, frameSize());
        break;
    case Drag::Resize:
        next = RegionGeometry::resized(startRect_, handle_, delta, frameSize());
        break;
    }
    // Several mouse moves can round to the same rectangle; regionMoving is kept for real changes.
    if (next == liveRect_) return;
    liveRect_ = next;
    update();
    emit regionMoving(dragName_, liveRect_);
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    const Drag ended = drag_;
    const bool endsIt = ended == Drag::Pan ? event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton
                                           : event->button() == Qt::LeftButton;
    if (ended == Drag::None || !endsIt) return;
    // Cleared before the signals below, so that their handlers find the drag over.
    drag_ = Drag::None;
    if (ended == Drag::Draw) {
        if (drawing_) emit rectangleDrawn(liveRect_);
        else select(QString());  // a click on no region
    } else if ((ended == Drag::Move || ended == Drag::Resize) && liveRect_ != startRect_) {
        const int i = indexOf(dragName_);
        // The view's own copy takes the new rectangle, or painting would fall back to the old one
        // until the owner hands the overlays back. The name may be gone if they were replaced
        // during the drag.
        if (i >= 0) overlays_[i].frameRect = liveRect_;
        emit regionChanged(dragName_, liveRect_);
    }
    drawing_ = false;
    update();
    updateCursor(event->localPos());
}

// overlays_ needs no restoring, because a drag changes just liveRect_ until its release. The
// button's later release finds no drag and is ignored.
void PictureView::cancelDrag() {
    const Drag was = drag_;
    drag_ = Drag::None;
    drawing_ = false;
    if ((was == Drag::Move || was == Drag::Resize) && liveRect_ != startRect_)
        emit regionMoving(dragName_, startRect_);  // back where it was
    update();
}

void PictureView::wheelEvent(QWheelEvent* event) {
    // Qt gives 120 units for a usual wheel notch. A delta of 240 is 2 notches, a factor of 1.25
    // squared = 1.5625; finer wheels give fractions, and opposite turns cancel out.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    zoomAbout(scale_ * std::pow(kZoomStep, notches), event->position());
    event->accept();
}

void PictureView::keyPressEvent(QKeyEvent* event) {
    // Nudge keys are consumed here even with no Region selected or during a drag, when nothing is
    // emitted.
    if (const auto n = RegionGeometry::nudgeFor(event->key(), event->modifiers())) {
        if (editableSelection() >= 0 && drag_ == Drag::None) emit nudge(n->dx, n->dy, n->resize);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        if (!event->isAutoRepeat()) spaceHeld_ = true;
        if (drag_ == Drag::None) setCursor(Qt::OpenHandCursor);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    case Qt::Key_F:
        fitToWindow();
        return;
    case Qt::Key_Escape:
        if (drag_ != Drag::None) cancelDrag();
        else QWidget::keyPressEvent(event);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
}

void PictureView::keyReleaseEvent(QKeyEvent* event) {
    // A held key sends repeated releases as well as presses; only the real one ends the panning
    // mode. During a drag the cursor is left alone, and the mouse release sets it.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld_ = false;
        if (drag_ == Drag::None) setCursor(Qt::CrossCursor);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void PictureView::focusOutEvent(QFocusEvent* event) {
    spaceHeld_ = false;  // its release goes elsewhere
    QWidget::focusOutEvent(event);
}

void PictureView::updateCursor(QPointF widget) {
    if (spaceHeld_) return setCursor(Qt::OpenHandCursor);
    // Same order as in mousePressEvent(), handle before region, so the cursor foretells what a
    // press without Shift will do.
    const RegionGeometry::Handle h = handleUnder(widget);
    if (h != RegionGeometry::Handle::None) return setCursor(RegionGeometry::cursorFor(h));
    setCursor(regionAt(widgetToFrame(widget)) >= 0 ? Qt::SizeAllCursor : Qt::CrossCursor);
}

void PictureView::reportHover(QPointF widget) {
    if (picture_.isNull()) return;
    const QPoint p = pixelAt(widget);
    if (!picture_.rect().contains(p)) return;
    emit hovered(p, picture_.pixelColor(p));
}
