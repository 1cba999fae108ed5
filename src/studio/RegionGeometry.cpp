/*
 * Stateless arithmetic that turns mouse and key input into region rectangles, so the caller holds
 * the region and the handle being dragged. handleAt() searches the handles with handlePoint(), and
 * both this placement and resized() ask the same four predicates which sides a handle owns; a
 * handle therefore moves exactly the sides it lies on. The QRect results are clamped to the frame.
 * Sides are reckoned as x + width and y + height, because QRect::right() and bottom() are one less
 * than that.
 */
#include "studio/RegionGeometry.h"

#include <QtGlobal>
#include <cmath>

namespace RegionGeometry {

namespace {
bool movesLeft(Handle h) { return h == Handle::TopLeft || h == Handle::Left || h == Handle::BottomLeft; }
bool movesRight(Handle h) { return h == Handle::TopRight || h == Handle::Right || h == Handle::BottomRight; }
bool movesTop(Handle h) { return h == Handle::TopLeft || h == Handle::Top || h == Handle::TopRight; }
bool movesBottom(Handle h) { return h == Handle::BottomLeft || h == Handle::Bottom || h == Handle::BottomRight; }
}  // namespace

QPointF handlePoint(const QRectF& r, Handle h) {
    const double x = movesLeft(h) ? r.left() : movesRight(h) ? r.right() : r.center().x();
    const double y = movesTop(h) ? r.top() : movesBottom(h) ? r.bottom() : r.center().y();
    return {x, y};
}

// The tolerance is tested per axis, so the hit area is a square; the squared distance then picks
// among overlapping squares of a small region. On a tie the handle listed first in `handles` wins,
// because only a strictly smaller distance replaces it.
Handle handleAt(const QRectF& r, QPointF p, double tolerance) {
    Handle best = Handle::None;
    double bestDistance = 0;
    for (Handle h : handles) {
        const QPointF d = handlePoint(r, h) - p;
        if (std::abs(d.x()) > tolerance || std::abs(d.y()) > tolerance) continue;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (best == Handle::None || distance < bestDistance) {
            best = h;
            bestDistance = distance;
        }
    }
    return best;
}

Qt::CursorShape cursorFor(Handle h) {
    switch (h) {
    case Handle::TopLeft:
    case Handle::BottomRight:
        return Qt::SizeFDiagCursor;
    case Handle::TopRight:
    case Handle::BottomLeft:
        return Qt::SizeBDiagCursor;
    case Handle::Left:
    case Handle::Right:
        return Qt::SizeHorCursor;
    case Handle::Top:
    case Handle::Bottom:
        return Qt::SizeVerCursor;
    case Handle::None:
        break;
    }
    return Qt::ArrowCursor;
}

// The upper limit is the frame size less the region size: a region 100 wide at x = 1800 in a frame
// of 1920, moved by 50, is held at 1820.
QRect moved(const QRect& r, QPoint delta, QSize frame) {
    // A region wider or taller than the frame sits at its left or top edge.
    const int x = qBound(0, r.x() + delta.x(), qMax(0, frame.width() - r.width()));
    const int y = qBound(0, r.y() + delta.y(), qMax(0, frame.height() - r.height()));
    return QRect(x, y, r.width(), r.height());
}

QRect resized(const QRect& r, Handle h, QPoint delta, QSize frame) {
    // Sides as frame coordinates between pixels: left .. right exclusive.
    int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    // The opposite side stays fixed and limits this one: with left 10 and right 20, a delta of 15
    // stops at 19, one pixel wide.
    if (movesLeft(h)) left = qBound(0, left + delta.x(), right - 1);
    // qBound needs its lower limit not above its upper one, so the region must start inside the
    // frame.
    if (movesRight(h)) right = qBound(left + 1, right + delta.x(), frame.width());
    if (movesTop(h)) top = qBound(0, top + delta.y(), bottom - 1);
    if (movesBottom(h)) bottom = qBound(top + 1, bottom + delta.y(), frame.height());
    return QRect(left, top, right - left, bottom - top);
}

QRect pixelsBetween(QPoint a, QPoint b, QSize frame) {
    auto inside = [&frame](QPoint p) {
        return QPoint(qBound(0, p.x(), frame.width() - 1), qBound(0, p.y(), frame.height() - 1));
    };
    a = inside(a);
    b = inside(b);
    // This QRect constructor includes both corner points: columns 3 and 7 give a width of 5, and a
    // == b gives a single pixel.
    return QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())), QPoint(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
}

std::optional<Nudge> nudgeFor(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    const int step = modifiers & Qt::ShiftModifier ? 10 : 1;
    Nudge n;
    n.resize = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Left: n.dx = -step; break;
    case Qt::Key_Right: n.dx = step; break;
    case Qt::Key_Up: n.dy = -step; break;
    case Qt::Key_Down: n.dy = step; break;
    default: return std::nullopt;
    }
    return n;
}

}  // namespace RegionGeometry
