#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "files/WorkFolders.h"

// The files one pass writes, all through here: the captures of the selection
// screen and the pick strip, JPEG quality 95, each written whole.
namespace PassFiles {

// Writes a capture to `path`. A capture that cannot be written is skipped
// with one line on standard error; the pass goes on.
void writeCapture(const std::string& path, const cv::Mat& crop);

// Writes the pick strip of `folders`. Unlike a capture, a failed write is an
// error (a Failure that tells a missing folder and a full disk apart), except
// when another program (OBS reading it) kept the old file through every
// retry: that gives false with one line on standard error, and the run goes on.
bool writeStrip(const WorkFolders& folders, const cv::Mat& canvas);

}  // namespace PassFiles
