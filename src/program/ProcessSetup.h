#pragma once

// Process-wide settings of the tool and of the programs beside it.
namespace ProcessSetup {

// OpenCV's logging to errors only: a missing template is reported in plain
// words by the matcher, and OpenCV's own warnings about it would repeat it on
// every pass.
void quietOpenCvLogs();

// The tool's settings for its recognition loop:
// - quiet OpenCV logs;
// - OpenCV's parallel loops on the calling thread. The tool shares the
//   machine with OBS and the encoder, and its template tests are small:
//   spreading them over worker threads costs more CPU in all (the workers
//   spin while they wait) than it saves in time;
// - the C library's heap keeps the multi-megabyte buffers of a pass (the
//   message, the frame's bytes, the frame) for the next pass. By default it
//   hands them back to the system and takes them again, and every pass then
//   touches megabytes of fresh pages, which costs as much CPU as the JPEG
//   decode itself. Resident memory stays flat at the size of one pass.
void forRecognition();

}  // namespace ProcessSetup
