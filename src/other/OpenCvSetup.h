#pragma once

// Process-wide OpenCV settings of the tool and of the programs beside it.
namespace OpenCvSetup {

// Errors only: a missing template is reported in plain words by the matcher,
// and OpenCV's own warnings about it would repeat it on every pass.
void quietLogs();

// The tool's settings: quiet logs, and OpenCV's parallel loops run on the
// calling thread. The tool shares the machine with OBS and the encoder, and
// its template tests are small: spreading them over worker threads costs more
// CPU in all (the workers spin while they wait) than it saves in time.
void forRecognition();

}  // namespace OpenCvSetup
