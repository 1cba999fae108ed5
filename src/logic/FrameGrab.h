#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/PassFrame.h"

class FramePool;
class Obs;

// Where a frame of the game comes from: the recognition source's screenshot
// over the OBS link, or a picture file. The recognition loop and the
// calibration studio take their frames through these same checks.
namespace FrameGrab {

// Whether OBS lists an input named `source` (GetInputList). Throws a link
// failure (Obs) when the request fails, of kind ObsProtocol when the list is
// not a list.
bool hasInput(Obs& obs, const std::string& source);

// The base64 text of a screenshot's data URI ("data:image/jpg;base64,..."):
// the text after the first comma, up to a further comma. Nothing when the
// text holds no comma. A view into `uri`.
std::optional<std::string_view> dataUriBase64(std::string_view uri);

// The current picture of `source` as a checked 1920 x 1080 frame (8-bit
// blue-green-red), decoded into a frame of `frames`. `buffer` holds the JPEG
// bytes and is reused between calls; a buffer grown far past an ordinary frame
// is given back afterwards. Throws
// a link failure (Obs), or a Failure: ObsRequestFailed (subject: the source,
// code: OBS's status) when OBS answers with a failure, FrameNoImageData when
// the answer holds no data URI, and as decode() does.
cv::Mat fetch(Obs& obs, const std::string& source, std::vector<unsigned char>& buffer, FramePool& frames);

// The same for a pass that reads the frame by areas: the JPEG bytes go into a
// buffer of `frames` that the frame keeps, and the frame is decoded as far as
// it is read (decodeByAreas).
PassFrame fetchByAreas(Obs& obs, const std::string& source, FramePool& frames);

// The frame in a JPEG file: a Failure (FrameNotJpeg) for bytes that are no
// JPEG, (FrameWrongSize) for a picture that is not 1920 x 1080, told from the
// file's header before anything is decoded; (FrameNotJpeg) too when libjpeg
// cannot decode it. The frame is new, or with `frames` one of that pool's: a
// decode that fails hands on nothing, so no earlier picture is ever passed on
// as this one.
cv::Mat decode(const std::vector<unsigned char>& jpeg);
cv::Mat decode(const std::vector<unsigned char>& jpeg, FramePool& frames);

// The frame in `jpeg` decoded only as far as it is read (JpegFrame), into a
// frame of `frames`, with every pixel that decode() gives. Refused as
// decode() refuses it, with the same failures, before anything reads it:
// the header and the size are checked at once, and bytes that cannot be
// decoded by areas are decoded whole at once. The few that pass these checks
// and still fail in the scan fail when first read, with decode()'s failure.
PassFrame decodeByAreas(std::shared_ptr<const std::vector<unsigned char>> jpeg, FramePool& frames);

// The picture in a file decoded as a frame is decoded (8-bit blue-green-red,
// any size), read through the file's bytes so that any path the file system
// takes can be read. Empty when the file cannot be read or is no picture.
// JPEG goes through the frames' decoder, other formats through Qt's image
// readers (OtherPicture).
cv::Mat readPicture(const std::string& path);

// Whether `bytes` start as a JPEG file does (the signature OpenCV's reader
// goes by: FF D8 FF).
bool isJpeg(const std::vector<unsigned char>& bytes);

}  // namespace FrameGrab
