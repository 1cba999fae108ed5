#pragma once

// Times the OpenCV calls made inside the real code without touching it: this
// program defines cv::imdecode, cv::imread, cv::matchTemplate, cv::minMaxLoc,
// cv::dft, cv::mulSpectrums, cv::hal::DFT2D::create (its plans' apply timed),
// cv::cvtColor and cv::threshold itself, and libjpeg's jpeg_read_header,
// jpeg_start_decompress and jpeg_read_scanlines (the tool's own decoder's
// calls, timed as the decode) (Interpose.cpp). The core library is
// linked statically into this program, so its calls bind to these
// definitions, which time the call and hand it on to OpenCV's own function
// (found with dlsym(RTLD_NEXT)). Only calls on the thread that called start()
// are counted, and a call made from inside another timed call is not counted
// again.
namespace Interpose {

enum Slot { Decode, Read, Match, Convert, kSlots };  // Match: matchTemplate, minMaxLoc, the DFTs and spectrum products (calls: matchTemplate and minMaxLoc); Convert: cvtColor + threshold

struct Totals {
    double wallMs[kSlots] = {};
    double cpuMs[kSlots] = {};
    int calls[kSlots] = {};
};

// Zeroes the totals and counts calls on this thread until stop().
void start();
Totals stop();

}  // namespace Interpose
