#include "studio/PartyPreview.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "logic/FrameGrab.h"
#include "logic/ScreenLayout.h"
#include "logic/Crop.h"
#include "studio/ImageConvert.h"
#include "texts/StudioTexts.h"

namespace T = UserTexts::Checklist;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr double kScale = 0.5;  // the crops and tiles at half size
constexpr int kContext = 24;    // frame pixels shown around a party crop
constexpr int kSpacing = 16;
constexpr int kTileSpacing = 8;

const QColor kCards(40, 220, 80);
const QColor kOff(240, 50, 50);
const QColor kBoundary(255, 255, 255);

const Checklist::PartyFit* fitOf(const Checklist::Selection& s, const std::string& region) {
    for (const auto& p : s.party)
        if (p.region == region) return &p;
    return nullptr;
}

// The card rectangles of the cards found, in frame coordinates.
std::vector<QRect> cardRects(const PartyFrame::Cards& c, int defaultLeft, int defaultRight) {
    std::vector<QRect> out;
    const int left = c.left.value_or(defaultLeft), right = c.right.value_or(defaultRight);
    for (int k = 0; k < ScreenLayout::slotCount; ++k)
        out.emplace_back(QPoint(left, c.top + ScreenLayout::slotPitch * k),
                         QPoint(right - 1, c.top + ScreenLayout::slotPitch * k + c.height - 1));
    return out;
}

// The sides of `r` (frame coordinates, mapped by `map`) drawn in white
// dashes, those off in red.
void drawSides(QPainter& p, const QRectF& r, const std::array<PartyFrame::SideFit, PartyFrame::sideCount>& sides) {
    const QLineF lines[] = {{r.topLeft(), r.topRight()},
                            {r.bottomLeft(), r.bottomRight()},
                            {r.topLeft(), r.bottomLeft()},
                            {r.topRight(), r.bottomRight()}};
    for (int s = 0; s < PartyFrame::sideCount; ++s) {
        const bool off = sides[s].fit == PartyFrame::Fit::Cuts || sides[s].fit == PartyFrame::Fit::Wide;
        p.setPen(off ? QPen(kOff, 3) : QPen(kBoundary, 1, Qt::DashLine));
        p.drawLine(lines[s]);
    }
}

}  // namespace

PartyPreview::PartyPreview(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QString::fromUtf8(T::previewTitle));
    title_ = new QLabel(this);
    title_->setWordWrap(true);
    view_ = new QLabel;
    view_->setObjectName(QStringLiteral("preview"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(view_);
    scroll->setWidgetResizable(true);
    captions_ = new QLabel(this);
    captions_->setWordWrap(true);
    captions_->setObjectName(QStringLiteral("captions"));
    auto* legend = new QLabel(QString::fromUtf8(T::previewLegend), this);
    legend->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(scroll, 1);
    layout->addWidget(captions_);
    layout->addWidget(legend);
    resize(1020, 560);
}

void PartyPreview::showSelection(const std::optional<Checklist::Selection>& selection,
                        const std::map<std::string, Coordinate>& regions) {
    picture_ = QImage();
    QStringList captions;
    if (!selection) {
        title_->setText(QString::fromUtf8(T::previewNone));
    } else {
        title_->setText(q(T::previewOf(selection->picture)));
        const cv::Mat frame = FrameGrab::readPicture(selection->picture);
        if (!frame.empty()) picture_ = render(frame, *selection, regions);
        for (const auto& p : selection->party) captions << q(T::previewCaption(p));
    }
    view_->setPixmap(QPixmap::fromImage(picture_));
    captions_->setText(captions.join(QLatin1Char('\n')));
}

namespace {

// One party crop in the preview: the region, the picture shown around it,
// and what the checklist found there.
struct Panel {
    QRect crop, shown;
    const Checklist::PartyFit* fit;
};

QRect regionRect(const std::map<std::string, Coordinate>& regions, const std::string& name, const cv::Mat& frame) {
    const auto it = regions.find(name);
    if (it == regions.end()) return QRect();
    const cv::Rect r = Crop::rect(it->second, frame.rows, frame.cols);
    return QRect(r.x, r.y, r.width, r.height);
}

// Draws one party crop at `x` with its cards and sides; gives its width.
int drawPanel(QPainter& p, const QImage& whole, const Panel& panel, int x) {
    const QRectF target(x, 0, panel.shown.width() * kScale, panel.shown.height() * kScale);
    p.drawImage(target, whole, panel.shown);
    auto map = [&](const QRect& r) {
        return QRectF(target.x() + (r.x() - panel.shown.x()) * kScale, (r.y() - panel.shown.y()) * kScale,
                      r.width() * kScale, r.height() * kScale);
    };
    // Nothing of one panel spills into the next.
    p.setClipRect(target);
    if (panel.fit && panel.fit->cards) {
        p.setPen(QPen(kCards, 1));
        for (const QRect& c : cardRects(*panel.fit->cards, panel.crop.left(), panel.crop.right() + 1)) p.drawRect(map(c));
    }
    drawSides(p, map(panel.crop), panel.fit ? panel.fit->sides : std::array<PartyFrame::SideFit, 4>{});
    p.setClipping(false);
    return int(target.width());
}

// Draws the tile of slot `k` as the strip cuts it from the party image, in
// the column that starts at `left`.
void drawTile(QPainter& p, const QImage& whole, const QRect& party, const QRect& frameRect,
              const Checklist::PartyFit* fit, int k, int left) {
    const int tileW = int(ScreenLayout::tileWidth * kScale), tileH = int(ScreenLayout::tileHeight * kScale);
    const QRect tile(party.x(), party.y() + ScreenLayout::slotPitch * k, ScreenLayout::tileWidth,
                     ScreenLayout::tileHeight);
    const QRectF target(left, k * (tileH + kTileSpacing), tileW, tileH);
    auto map = [&](const QRect& r) {
        return QRectF(target.x() + (r.x() - tile.x()) * kScale, target.y() + (r.y() - tile.y()) * kScale,
                      r.width() * kScale, r.height() * kScale);
    };
    // Black where the tile reaches beyond the party image, as in the strip.
    p.fillRect(target, Qt::black);
    const QRect inside = tile & party & frameRect;
    if (!inside.isEmpty()) p.drawImage(map(inside), whole, inside);
    if (fit && fit->cards) {
        p.setPen(QPen(kCards, 1));
        p.setClipRect(target);
        p.drawRect(map(cardRects(*fit->cards, party.left(), party.right() + 1)[size_t(k)]));
        p.setClipping(false);
    }
    drawSides(p, target, fit ? fit->sides : std::array<PartyFrame::SideFit, 4>{});
    p.setPen(kBoundary);
    p.drawText(target.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, q(T::previewSlot(k)));
}

}  // namespace

QImage PartyPreview::render(const cv::Mat& frame, const Checklist::Selection& selection,
                            const std::map<std::string, Coordinate>& regions) {
    const QImage whole = toQImage(frame);
    const QRect frameRect(0, 0, frame.cols, frame.rows);
    // The two party crops, each with some of the picture around it.
    std::vector<Panel> panels;
    for (const char* name : {"opoPokemon", "myPokemon"}) {
        const QRect crop = regionRect(regions, name, frame);
        if (crop.isEmpty()) continue;
        const Checklist::PartyFit* fit = fitOf(selection, name);
        // The region and its party's cards, wherever they lie.
        QRect around = crop;
        if (fit && fit->cards) {
            const cv::Rect c = PartyFrame::cardsRect(*fit->cards);
            around |= QRect(c.x, c.y, c.width, c.height);
        }
        panels.push_back({crop, around.adjusted(-kContext, -kContext, kContext, kContext) & frameRect, fit});
    }
    int width = 0, height = 0;
    for (const Panel& panel : panels) {
        width += int(panel.shown.width() * kScale) + kSpacing;
        height = std::max(height, int(panel.shown.height() * kScale));
    }
    // The tiles in a column right of the crops, one below the other in slot
    // order, as far apart as the strip keeps them.
    const QRect party = regionRect(regions, ScreenLayout::partyRegion, frame);
    const int tilesLeft = width;
    if (!party.isEmpty()) {
        width += int(ScreenLayout::tileWidth * kScale);
        height = std::max(height, ScreenLayout::slotCount * (int(ScreenLayout::tileHeight * kScale) + kTileSpacing));
    }

    QImage out(std::max(width, 1), std::max(height, 1), QImage::Format_RGB888);
    out.fill(QColor(32, 32, 32));
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    int x = 0;
    for (const Panel& panel : panels) x += drawPanel(p, whole, panel, x) + kSpacing;
    if (!party.isEmpty()) {
        const Checklist::PartyFit* fit = fitOf(selection, ScreenLayout::partyRegion);
        for (int k = 0; k < ScreenLayout::slotCount; ++k) drawTile(p, whole, party, frameRect, fit, k, tilesLeft);
    }
    p.end();
    return out;
}
