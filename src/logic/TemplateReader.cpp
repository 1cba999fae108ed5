#include "logic/TemplateReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <opencv2/imgcodecs.hpp>

#include "logic/TemplateScore.h"

namespace {

// Closes a file descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool TemplateReader::readFile(const std::string& path, std::vector<unsigned char>& out) {
    out.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The size is a hint only: the file may grow or shrink while it is read.
    std::size_t want = st.st_size > 0 ? std::size_t(st.st_size) + 1 : 4096;
    for (;;) {
        const std::size_t have = out.size();
        if (out.capacity() < have + want) out.reserve(have + want);
        out.resize(have + want);
        ssize_t n = ::read(fd.get(), out.data() + have, want);
        if (n < 0 && errno == EINTR) {
            out.resize(have);
            continue;
        }
        if (n < 0) {
            out.clear();
            return false;
        }
        out.resize(have + std::size_t(n));
        // A regular file reads short only at its end: no further call needed.
        if (std::size_t(n) < want) return true;
        want = 4096;
    }
}

cv::Mat TemplateReader::grey(const std::string& path) {
    if (!readFile(path, scratch_) || scratch_.empty()) {
        entries_.erase(path);
        return cv::Mat();
    }
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.bytes == scratch_) return it->second.grey;

    cv::Mat colour = cv::imdecode(scratch_, cv::IMREAD_COLOR);
    if (colour.empty()) {
        entries_.erase(path);
        return cv::Mat();
    }
    Entry& e = entries_[path];
    e.grey = TemplateScore::plainGrey(colour);
    e.bytes.swap(scratch_);
    return e.grey;
}
