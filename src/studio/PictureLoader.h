#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <thread>

#include <opencv2/core.hpp>

// A picture file read for the studio: the picture for the view, the frame
// (8-bit blue-green-red, the frame's size) for the tests; or, when the file
// cannot be used, the Japanese message saying why (and nothing else).
struct LoadedPicture {
    QImage display;
    cv::Mat frame;
    QString message;
    // The size of a picture that was read but is not of the frame's size;
    // empty otherwise.
    QSize wrongSize;
    bool ok() const { return message.isEmpty(); }

    // Reads and checks the file at `path`. Decoding a whole-frame JPEG costs
    // tens of milliseconds, more on a busy machine.
    static LoadedPicture read(const QString& path);
};

// Reads picture files on a thread of its own, so that stepping through a
// folder never holds the window up. A file asked for while another is being
// read replaces the one waiting: only the newest is read, never a queue of
// old ones. The owner holds it and its destructor joins the thread (after
// the file being read).
class PictureLoader : public QObject {
    Q_OBJECT
public:
    explicit PictureLoader(QObject* parent = nullptr);
    ~PictureLoader() override;

    // Reads `path`; `ticket` comes back with the result, to tell it apart.
    void request(const QString& path, int ticket);

signals:
    // On this object's thread, for the newest file read (a file replaced
    // while it waited is never read; one read but overtaken before the
    // window took it is dropped).
    void loaded(int ticket, const LoadedPicture& picture);

private:
    struct Job {
        QString path;
        int ticket = 0;
    };
    void run();
    // On this object's thread: emits the newest file read, if any.
    void deliver();

    std::mutex lock_;
    std::condition_variable wake_;
    std::optional<Job> pending_;  // under lock_
    std::optional<std::pair<int, LoadedPicture>> done_;  // under lock_
    bool stopping_ = false;       // under lock_
    std::thread thread_;
};

Q_DECLARE_METATYPE(LoadedPicture)
