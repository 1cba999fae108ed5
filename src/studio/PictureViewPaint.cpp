// Painting of the picture view (PictureView of studio/PictureView.h).
#include <algorithm>

#include <QPaintEvent>
#include <QPainter>

#include "studio/PictureView.h"

namespace {
QColor colourOf(Overlay::Kind kind) {
    switch (kind) {
    case Overlay::Kind::Region:
        return QColor(255, 196, 0);  // amber: editable
    case Overlay::Kind::Derived:
        return QColor(0, 200, 255);  // cyan: made from another region
    case Overlay::Kind::Probe:
        return QColor(255, 80, 200);  // magenta: a fixed probe window
    }
    return Qt::white;
}
constexpr double kHandleSize = 7;
// The probe windows are 9 x 10 pixels, one beside each pick-number region:
// their names would cover the others' until the view is zoomed in this far.
constexpr double kProbeNamesFrom = 2;
}  // namespace

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), QColor(40, 40, 40));
    const QRectF frameArea(frameToWidget(QPointF(0, 0)), frameToWidget(QPointF(frameSize().width(), frameSize().height())));
    if (picture_.isNull()) {
        p.fillRect(frameArea, QColor(20, 20, 20));
    } else {
        p.save();
        p.translate(offset_);
        p.scale(scale_, scale_);
        // Enlarged pixels stay sharp squares, so that a region can be set
        // to the pixel; a reduced picture is smoothed.
        p.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 1);
        p.drawImage(QPointF(0, 0), picture_);
        p.restore();
    }
    const bool editing = drag_ == Drag::Move || drag_ == Drag::Resize;
    const int chosen = indexOf(selected_);
    for (int i = 0; i < overlays_.size(); ++i) {
        if (i == chosen) continue;
        const Overlay& o = overlays_[i];
        paintOverlay(p, o, editing && o.name == dragName_ ? liveRect_ : o.frameRect, false);
    }
    // The selected one on top of the others.
    if (chosen >= 0) {
        const Overlay& o = overlays_[chosen];
        paintOverlay(p, o, editing && o.name == dragName_ ? liveRect_ : o.frameRect, true);
    }
    if (!cutMark_.isEmpty()) paintCutMark(p);
    if (picture_.isNull() && !message_.isEmpty()) paintMessage(p, frameArea);
    if (drag_ == Drag::Draw && drawing_) {
        const QRectF r = widgetRect(liveRect_);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(r);
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        p.drawRect(r);
    }
}

void PictureView::paintMessage(QPainter& p, const QRectF& frameArea) const {
    // Over the regions, in the middle of the visible part of the frame, on a
    // panel of its own so that the region frames do not cross the words.
    const QRectF visible = frameArea.intersected(QRectF(rect()));
    const qreal margin = 24;
    const qreal width = std::min<qreal>(visible.width() - 2 * margin, 760);
    if (width <= 0) return;
    QFont font = p.font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    p.setFont(font);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QRectF text = p.boundingRect(QRectF(0, 0, width, 10000), flags, message_);
    const QRectF panel(visible.center().x() - width / 2 - 16, visible.center().y() - text.height() / 2 - 14,
                       width + 32, text.height() + 28);
    p.setPen(QPen(QColor(255, 196, 0), 2));
    p.setBrush(QColor(20, 20, 20, 235));
    p.drawRoundedRect(panel, 6, 6);
    p.setPen(Qt::white);
    p.drawText(panel.adjusted(16, 14, -16, -14), flags, message_);
}

void PictureView::paintCutMark(QPainter& p) const {
    // Dashed green on black, unlike any region's frame, with its label below
    // it (the region's name is above).
    const QRectF r = widgetRect(cutMark_).adjusted(-1, -1, 1, 1);
    const QColor colour(80, 255, 120);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 3));
    p.drawRect(r);
    p.setPen(QPen(colour, 2, Qt::DashLine));
    p.drawRect(r);
    if (cutLabel_.isEmpty()) return;
    const QFontMetrics fm = p.fontMetrics();
    const QRect textBox = fm.boundingRect(cutLabel_).adjusted(-3, -1, 3, 1);
    QPointF at(r.left(), r.bottom() + 2);
    if (at.y() + textBox.height() > height()) at.setY(r.bottom() - textBox.height());
    const QRectF label(at, QSizeF(textBox.width(), textBox.height()));
    p.fillRect(label, QColor(0, 0, 0, 180));
    p.setPen(colour);
    p.drawText(label, Qt::AlignCenter, cutLabel_);
}

void PictureView::paintOverlay(QPainter& p, const Overlay& o, const QRect& frameRect, bool isSelected) const {
    const QRectF r = widgetRect(frameRect);
    QColor colour = colourOf(o.kind);
    if (isSelected) colour = colour.lighter(130);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, isSelected ? 3 : 1));
    p.drawRect(r);

    if (o.kind == Overlay::Kind::Probe && !isSelected && scale_ < kProbeNamesFrom) return;
    // The name above the rectangle, or inside it at the top of the widget.
    const QFontMetrics fm = p.fontMetrics();
    const QRect textBox = fm.boundingRect(o.name).adjusted(-3, -1, 3, 1);
    QPointF at(r.left(), r.top() - textBox.height());
    if (at.y() < 0) at.setY(r.top());
    const QRectF label(at, QSizeF(textBox.width(), textBox.height()));
    p.fillRect(label, QColor(0, 0, 0, 160));
    p.setPen(colour);
    p.drawText(label, Qt::AlignCenter, o.name);

    if (!isSelected || o.kind != Overlay::Kind::Region) return;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    for (RegionGeometry::Handle h : RegionGeometry::handles) {
        const QPointF c = RegionGeometry::handlePoint(r, h);
        p.drawRect(QRectF(c.x() - kHandleSize / 2, c.y() - kHandleSize / 2, kHandleSize, kHandleSize));
    }
}
