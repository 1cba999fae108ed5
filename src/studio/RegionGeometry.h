#pragma once

#include <optional>

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <Qt>

// The arithmetic of editing a region with the mouse, in frame pixels. A
// region is a QRect whose x, y are its left and top columns and whose width
// and height are right - left and bottom - top: it covers the pixels
// x .. x + width - 1 and y .. y + height - 1.
namespace RegionGeometry {

// The eight resize handles of a selected region: its corners and the middles
// of its sides.
enum class Handle { None, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };
inline constexpr Handle handles[8] = {Handle::TopLeft,     Handle::Top,    Handle::TopRight,   Handle::Right,
                                      Handle::BottomRight, Handle::Bottom, Handle::BottomLeft, Handle::Left};

// Where handle `h` of the rectangle `r` (any coordinates) lies.
QPointF handlePoint(const QRectF& r, Handle h);
// The handle of `r` nearest to `p`, if it lies within `tolerance` of it on
// both axes; None otherwise.
Handle handleAt(const QRectF& r, QPointF p, double tolerance);
// The mouse cursor over a handle.
Qt::CursorShape cursorFor(Handle h);

// `r` moved by `delta`, then pushed back inside the frame whole (its size
// kept).
QRect moved(const QRect& r, QPoint delta, QSize frame);
// `r` with the sides of handle `h` moved by `delta`; each side stays inside
// the frame, and the region keeps at least one pixel each way.
QRect resized(const QRect& r, Handle h, QPoint delta, QSize frame);
// The pixels from pixel `a` to pixel `b` (both included, in any order), both
// first brought inside the frame.
QRect pixelsBetween(QPoint a, QPoint b, QSize frame);

// A step of the selected region by the keyboard.
struct Nudge {
    int dx = 0;
    int dy = 0;
    bool resize = false;  // its right and bottom sides instead of the whole region
};
// The step of an arrow key (Qt::Key): one pixel, ten with Shift; with Ctrl
// a resize. Nothing for any other key, or with Alt or Meta held.
std::optional<Nudge> nudgeFor(int key, Qt::KeyboardModifiers modifiers);

}  // namespace RegionGeometry
