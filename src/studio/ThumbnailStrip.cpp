#include "studio/ThumbnailStrip.h"

#include <algorithm>

#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QPixmap>
#include <QScrollBar>

ThumbnailStrip::ThumbnailStrip(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSpacing(4);
    setShownHeight(thumbHeight);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit pictureChosen(row(item)); });
    thread_ = std::thread([this] { run(); });
}

ThumbnailStrip::~ThumbnailStrip() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ThumbnailStrip::setPictures(const std::vector<std::string>& paths) {
    int generation = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending_ = paths;
        generation = ++generation_;
    }
    wake_.notify_all();
    shownGeneration_ = generation;
    loaded_ = 0;
    clear();
    QPixmap blank(thumbWidth, thumbHeight);
    blank.fill(palette().color(QPalette::Mid));
    const QIcon placeholder(blank);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto* item = new QListWidgetItem(placeholder, QString::number(i + 1), this);
        item->setToolTip(QFileInfo(QString::fromStdString(paths[i])).fileName());
        item->setTextAlignment(Qt::AlignHCenter);
    }
    if (paths.empty()) emit allLoaded();
}

void ThumbnailStrip::setShownHeight(int height) {
    height = std::min(height, int(thumbHeight));
    setIconSize(QSize(height * thumbWidth / thumbHeight, height));
    // One row of thumbnails with their numbers and the scroll bar under them.
    setFixedHeight(height + fontMetrics().height() + 2 * 4 + 16 + horizontalScrollBar()->sizeHint().height());
}

void ThumbnailStrip::setCurrent(int index) {
    QListWidgetItem* it = index >= 0 && index < count() ? item(index) : nullptr;
    if (!it) {
        clearSelection();
        return;
    }
    setCurrentItem(it);
    scrollToItem(it);
}

void ThumbnailStrip::place(int generation, int index, const QImage& thumb) {
    if (generation != shownGeneration_ || index >= count()) return;
    if (!thumb.isNull()) item(index)->setIcon(QIcon(QPixmap::fromImage(thumb)));
    if (++loaded_ == count()) emit allLoaded();
}

void ThumbnailStrip::run() {
    int done = 0;  // the generation whose pictures have all been read
    for (;;) {
        std::vector<std::string> paths;
        int generation = 0;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [&] { return stopping_ || generation_ != done; });
            if (stopping_) return;
            paths = pending_;
            generation = generation_;
        }
        for (std::size_t i = 0; i < paths.size(); ++i) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (stopping_) return;
                if (generation_ != generation) break;  // another folder: its reading starts over
            }
            // A JPEG is decoded at the small size directly (a fraction of the
            // whole picture's work).
            QImageReader reader(QString::fromStdString(paths[i]));
            reader.setScaledSize(QSize(thumbWidth, thumbHeight));
            const QImage thumb = reader.read();
            const int index = static_cast<int>(i);
            QMetaObject::invokeMethod(
                this, [this, generation, index, thumb] { place(generation, index, thumb); }, Qt::QueuedConnection);
        }
        done = generation;
    }
}
