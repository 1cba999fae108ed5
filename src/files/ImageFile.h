#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

// Image files that another program (OBS, an image viewer) may read while they
// are rewritten. The picture is encoded in memory first; the bytes go to a
// temporary file in the same folder, which is flushed to disk and then renamed
// over the real name. A reader sees the old file or the new one, never a part,
// and a failed write leaves the old file (or none) under the real name.
//
// Each rewrite gets a modification time later, in whole seconds, than the
// file it replaces (AtomicFile::Stamp::LaterThanOld): OBS's image source
// reloads a file only when that time has changed since it last loaded it, so
// the last of two strips written within one second would otherwise stay
// unseen on the stream.
//
// Every failure throws Failure: OutputFolderMissing when the folder does not
// exist, DiskFull when the disk has no room for the bytes, FileWriteFailed for
// anything else (the picture cannot be encoded, no permission, ...). The
// subject is the path.
namespace ImageFile {

// The quality of every JPEG the system writes: the captures, the pick strip,
// the screenshots, the template pictures and the demo's screens.
inline constexpr int jpegQuality = 95;

// JPEG at `quality` (OpenCV's scale, 0 to 100; 95 is OpenCV's default),
// encoded by libjpeg with OpenCV's settings (JpegCodec): the same bytes as
// cv::imwrite gives for that quality.
void writeJpeg(const std::string& path, const cv::Mat& image, int quality);

// Any format that OpenCV encodes, chosen by `extension` (".png", ".jpg"),
// with OpenCV's encoder parameters (ImageFileEncoded.cpp: the only part of
// ImageFile that needs OpenCV's image codecs).
void writeEncoded(const std::string& path, const cv::Mat& image, const std::string& extension,
                  const std::vector<int>& params = {});

// Bytes that are already encoded.
void writeBytes(const std::string& path, const unsigned char* data, std::size_t size);

}  // namespace ImageFile
