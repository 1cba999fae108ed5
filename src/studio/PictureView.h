#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

#include "studio/RegionGeometry.h"

// A rectangle drawn over the picture, in frame pixels: x = left, y = top,
// width = right - left, height = bottom - top.
struct Overlay {
    // Region: a region of the region file, which the user edits. Derived (the
    // pick-number regions banme2..6, made from banme1) and Probe (the
    // near-white probe windows): drawn only.
    enum class Kind { Region, Derived, Probe };
    QString name;
    QRect frameRect;
    Kind kind = Kind::Region;
};

// The picture of the game with the regions over it. The user selects a
// region by clicking it, moves it by dragging it, resizes it by one of the
// eight handles of the selected region, and drags out a new rectangle on the
// picture where no region is (or anywhere with Shift held). The view shows
// the edit while it goes on and reports it by signal; the owner keeps the
// regions and hands them back with setOverlays().
//
// Zoom: the whole frame fits the widget until the user zooms; the wheel
// zooms about the mouse, + and - about the middle, F fits again. Pan: drag
// with the middle button, or with the left one while Space is held. Arrow
// keys nudge the selected region (Shift: 10 pixels; Ctrl: resize instead).
//
// The rectangle a template was last cut from stays marked on the picture
// (setCutMark) until the owner clears it.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    // The picture; zoom and pan stay when it has the size of the last one,
    // otherwise the frame is fitted to the widget.
    void setPicture(const QImage& frame);
    const QImage& picture() const { return picture_; }
    // A message in the picture's place, shown while there is no picture
    // (a file that cannot be used, a folder without pictures); empty: none.
    void setMessage(const QString& message);
    const QString& message() const { return message_; }
    void setOverlays(const QVector<Overlay>& overlays);
    const QVector<Overlay>& overlays() const { return overlays_; }
    // Highlights the overlay of that name (with handles when it is a
    // Region); an empty or unknown name selects nothing. No signal.
    void setSelected(const QString& name);
    QString selected() const { return selected_; }
    // Marks the rectangle a template was cut from, with a label; an empty
    // rectangle clears the mark.
    void setCutMark(const QRect& frameRect, const QString& label = QString());
    const QRect& cutMark() const { return cutMark_; }

    // The frame's size: the picture's, or 1920 x 1080 before any picture.
    QSize frameSize() const;
    // Widget pixels per frame pixel.
    double zoom() const { return scale_; }
    // Zooms to `zoom` (bounded) keeping the frame point under `anchor`
    // (widget coordinates) where it is.
    void zoomAbout(double zoom, QPointF anchor);
    // Frame coordinates (pixel x covers x .. x + 1) to widget coordinates
    // and back.
    QPointF frameToWidget(QPointF frame) const;
    QPointF widgetToFrame(QPointF widget) const;

    QSize sizeHint() const override;

public slots:
    void fitToWindow();
    void zoomIn();
    void zoomOut();

signals:
    // A click on a Region (the smallest under the mouse; among equals the
    // one drawn last), or on no region (an empty name: nothing selected).
    void regionSelected(const QString& name);
    // While a region is dragged or resized, each time its rectangle changes.
    void regionMoving(const QString& name, const QRect& frameRect);
    // Once when the drag ends with the region changed (one undo step).
    void regionChanged(const QString& name, const QRect& frameRect);
    // A rectangle dragged out on no Region (or anywhere with Shift): every
    // pixel from the one pressed to the one released, inside the frame.
    void rectangleDrawn(const QRect& frameRect);
    // The frame pixel under the mouse and its colour, while the mouse is on
    // the picture.
    void hovered(const QPoint& framePos, const QColor& colour);
    // An arrow key with a Region selected.
    void nudge(int dx, int dy, bool resize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Drag { None, Move, Resize, Draw, Pan };

    // The index of the overlay named `name`, or -1.
    int indexOf(const QString& name) const;
    // The Region under the frame point, or -1.
    int regionAt(QPointF frame) const;
    // The selected overlay when it is a Region, or -1.
    int editableSelection() const;
    // The widget rectangle of a frame rectangle.
    QRectF widgetRect(const QRect& frameRect) const;
    // The handle of the selected Region under the widget point.
    RegionGeometry::Handle handleUnder(QPointF widget) const;
    // The frame pixel under a widget point (which may lie outside the frame).
    QPoint pixelAt(QPointF widget) const;
    void select(const QString& name);  // selects and reports a change
    void updateCursor(QPointF widget);
    void reportHover(QPointF widget);
    void cancelDrag();

    // Painting (PictureViewPaint.cpp).
    void paintOverlay(QPainter& p, const Overlay& o, const QRect& frameRect, bool isSelected) const;
    void paintCutMark(QPainter& p) const;
    void paintMessage(QPainter& p, const QRectF& frameArea) const;

    QImage picture_;
    QVector<Overlay> overlays_;
    QString selected_;
    QRect cutMark_;
    QString cutLabel_;
    QString message_;

    double scale_ = 1;
    QPointF offset_;    // widget position of the frame's top left corner
    bool fit_ = true;   // the frame follows the widget's size until the user zooms or pans
    bool spaceHeld_ = false;

    Drag drag_ = Drag::None;
    RegionGeometry::Handle handle_ = RegionGeometry::Handle::None;
    QPoint pressWidget_;
    QPointF pressFrame_;
    QPointF panStart_;   // offset_ at the press
    QString dragName_;   // the region being moved or resized
    QRect startRect_;    // its rectangle at the press
    QRect liveRect_;     // its rectangle now, or the rectangle being drawn
    bool drawing_ = false;  // a Draw drag has gone far enough to be a rectangle
};
