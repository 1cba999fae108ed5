#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QListWidget>

// A row of small pictures of the screenshots in a folder, for finding a
// screen at a glance: clicking one asks for it to be shown. The thumbnails
// are read on a thread of the strip's own, first to last, and appear as they
// come; a new folder replaces the rest of the old one's reading at once.
// The strip holds the thread and joins it when destroyed (after at most the
// thumbnail being read).
class ThumbnailStrip : public QListWidget {
    Q_OBJECT
public:
    static constexpr int thumbWidth = 128;
    static constexpr int thumbHeight = 72;

    explicit ThumbnailStrip(QWidget* parent = nullptr);
    ~ThumbnailStrip() override;

    // The pictures to show, in the folder's order (none: an empty strip).
    void setPictures(const std::vector<std::string>& paths);
    // Marks the picture shown (-1: none) and scrolls it into view.
    void setCurrent(int index);
    // Shows the thumbnails `height` pixels high (thumbHeight at most), for a
    // window too short for the full size; the strip's height follows.
    void setShownHeight(int height);
    // How many thumbnails have been read for the pictures set last.
    int loaded() const { return loaded_; }

signals:
    // The user clicked the thumbnail of picture `index`.
    void pictureChosen(int index);
    // Every thumbnail of the pictures set last has been read (or failed).
    void allLoaded();

private:
    void run();
    void place(int generation, int index, const QImage& thumb);

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::string> pending_;  // under lock_: the pictures to read
    int generation_ = 0;                // under lock_; counts setPictures
    bool stopping_ = false;             // under lock_
    int shownGeneration_ = 0;           // GUI thread: the generation the items belong to
    int loaded_ = 0;
    std::thread thread_;
};
