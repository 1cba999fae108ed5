#include "logic/FrameGrab.h"

#include "logic/Obs.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateReader.h"
#include "obsws/Base64.h"
#include "program/Failure.h"
#include "files/JpegCodec.h"
#include "files/JpegHeader.h"
#include "files/OtherPicture.h"
#include "logic/FramePool.h"
#include "logic/JpegFrame.h"

namespace FrameGrab {

namespace {
// The decode buffer keeps room for any ordinary frame between calls.
constexpr std::size_t kKeptJpegCapacity = 16u << 20;
}  // namespace

bool hasInput(Obs& obs, const std::string& source) {
    nlohmann::json inputs = obs.getInputList();
    if (!inputs.is_array()) throw Obs::linkFailure(FailureKind::ObsProtocol, "GetInputList: \"inputs\" is not a list");
    for (const auto& input : inputs) {
        if (!input.is_object()) continue;
        auto name = input.find("inputName");
        if (name != input.end() && name->is_string() && name->get_ref<const std::string&>() == source) return true;
    }
    return false;
}

std::optional<std::string_view> dataUriBase64(std::string_view uri) {
    const size_t comma = uri.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view b64 = uri.substr(comma + 1);
    return b64.substr(0, b64.find(','));
}

namespace {

// The JPEG bytes of the current picture of `source`, into `buffer`; throws as
// fetch() does.
void screenshotBytes(Obs& obs, const std::string& source, std::vector<unsigned char>& buffer) {
    int status = 0;
    std::optional<ObsResponse> r = obs.getScreenshot(source, &status);
    if (!r)
        throw Failure(FailureKind::ObsRequestFailed,
                      "GetSourceScreenshot of \"" + source + "\" failed with status " + std::to_string(status), source,
                      status);
    if (!r->hasImageData) throw Failure(FailureKind::FrameNoImageData, "GetSourceScreenshot: no imageData");
    const std::optional<std::string_view> b64 = dataUriBase64(r->imageData);
    if (!b64) throw Failure(FailureKind::FrameNoImageData, "GetSourceScreenshot: imageData is not a data URI");
    try {
        Base64::decodeInto(*b64, buffer);
    } catch (const Base64Error& e) {
        throw Failure(FailureKind::FrameNotJpeg, std::string("GetSourceScreenshot: imageData: ") + e.what());
    }
}

Failure wrongSize(int width, int height) {
    return Failure(FailureKind::FrameWrongSize, "the frame is " + std::to_string(width) + " x " + std::to_string(height) +
                                                    ", not " + std::to_string(ScreenLayout::frameWidth) + " x " +
                                                    std::to_string(ScreenLayout::frameHeight));
}

// The checks made from the JPEG's frame header, before any pixel buffer
// exists: a few hundred bytes may claim a picture of gigabytes.
void checkHeader(const std::vector<unsigned char>& jpeg) {
    const auto header = JpegHeader::frameSize(jpeg.data(), jpeg.size());
    if (!header)
        throw Failure(FailureKind::FrameNotJpeg,
                      "the image data is not a JPEG file (" + std::to_string(jpeg.size()) + " bytes)");
    if (!ScreenLayout::isFrameSize(header->width, header->height)) throw wrongSize(header->width, header->height);
}

}  // namespace

cv::Mat fetch(Obs& obs, const std::string& source, std::vector<unsigned char>& buffer, FramePool& frames) {
    screenshotBytes(obs, source, buffer);
    cv::Mat frame = decode(buffer, frames);
    // A picture far larger than a frame (a hostile or broken answer) does
    // not keep its buffer for the rest of the run.
    if (buffer.capacity() > kKeptJpegCapacity) std::vector<unsigned char>().swap(buffer);
    return frame;
}

PassFrame fetchByAreas(Obs& obs, const std::string& source, FramePool& frames) {
    std::shared_ptr<std::vector<unsigned char>> bytes = frames.takeBytes();
    screenshotBytes(obs, source, *bytes);
    return decodeByAreas(std::move(bytes), frames);
}

PassFrame decodeByAreas(std::shared_ptr<const std::vector<unsigned char>> jpeg, FramePool& frames) {
    checkHeader(*jpeg);
    // The same bytes as the last frame's: what that frame has decoded is
    // copied into a frame of its own (as decode() does for a still scene).
    std::shared_ptr<const JpegFrame> frame;
    if (auto same = frames.sameAsLastByAreas(*jpeg)) frame = std::make_shared<const JpegFrame>(*same, frames.take());
    else frame = std::make_shared<const JpegFrame>(jpeg, cv::Size(ScreenLayout::frameWidth, ScreenLayout::frameHeight),
                                                   frames.take());
    frames.rememberByAreas(nullptr);
    frame->prepare({});
    frames.rememberByAreas(frame);
    return PassFrame(std::shared_ptr<const PassFrame::Source>(std::move(frame)));
}

cv::Mat decode(const std::vector<unsigned char>& jpeg) {
    FramePool once;
    cv::Mat frame = decode(jpeg, once);
    return frame;
}

cv::Mat decode(const std::vector<unsigned char>& jpeg, FramePool& frames) {
    checkHeader(jpeg);
    // The same bytes as the last frame's are the same picture: copied into a
    // frame of its own rather than decoded again, so that each pass still
    // stores a frame of its own (a new frame is how a pass is seen to have
    // run, by the studio's live view and by the tests).
    if (cv::Mat same = frames.sameAsLast(jpeg); !same.empty()) {
        cv::Mat copy = frames.take();
        same.copyTo(copy);
        return copy;
    }
    frames.forget();
    // A frame that no one else holds: a decode that fails midway leaves its
    // half-written pixels in a frame that is never handed on.
    cv::Mat frame = frames.take();
    if (!JpegCodec::decode(jpeg.data(), jpeg.size(), frame))
        throw Failure(FailureKind::FrameNotJpeg, "the JPEG cannot be decoded");
    if (!ScreenLayout::isFrameSize(frame.cols, frame.rows) || frame.type() != CV_8UC3)
        throw wrongSize(frame.cols, frame.rows);
    frames.remember(jpeg, frame);
    return frame;
}

bool isJpeg(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

cv::Mat readPicture(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (!TemplateReader::readFile(path, bytes) || bytes.empty()) return cv::Mat();
    // A JPEG goes through the frames' decoder; what libjpeg cannot read is no
    // picture (OpenCV's reader, libjpeg too, could not read it either).
    if (isJpeg(bytes)) {
        cv::Mat picture;
        if (JpegCodec::decode(bytes.data(), bytes.size(), picture)) return picture;
        return cv::Mat();
    }
    return OtherPicture::decode(bytes.data(), bytes.size());
}

}  // namespace FrameGrab
