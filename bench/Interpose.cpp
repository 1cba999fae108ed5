#include "Interpose.h"

#include <dlfcn.h>

#include <cstdio>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>

#include <stdexcept>
#include <string>

#include <opencv2/core/hal/hal.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Measure.h"

namespace Interpose {
namespace {

thread_local bool counting = false;
// Timed scopes open on this thread. It rises and falls even while counting is off, so it stays
// balanced wherever start() and stop() fall.
thread_local int depth = 0;
thread_local Totals totals;

template <typename Fn>
Fn real(const char* mangled) {
    // RTLD_NEXT searches the objects loaded after this one; a plain cv:: call would bind to the
    // definitions below and recurse.
    void* p = dlsym(RTLD_NEXT, mangled);
    if (!p) throw std::runtime_error(std::string("OpenCV function not found: ") + mangled);
    return reinterpret_cast<Fn>(p);
}

// Times one call when counting and not nested in another timed call. A part
// of a call (`countCall` false: the DFTs and spectrum products that the
// template tests' scores are made of) adds its time, not a call.
class Timed {
public:
    explicit Timed(Slot slot, bool countCall = true)
        : slot_(slot), outer_(counting && depth == 0), countCall_(countCall) {
        ++depth;
        if (outer_) start_ = Measure::now();
    }
    ~Timed() {
        --depth;
        if (!outer_) return;
        const Measure::Stamp end = Measure::now();
        totals.wallMs[slot_] += end.wallMs - start_.wallMs;
        totals.cpuMs[slot_] += end.cpuMs - start_.cpuMs;
        if (countCall_) ++totals.calls[slot_];
    }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

private:
    Slot slot_;
    bool outer_;
    bool countCall_;
    Measure::Stamp start_;
};

}  // namespace

void start() {
    totals = Totals{};
    counting = true;
}

Totals stop() {
    counting = false;
    return totals;
}

}  // namespace Interpose

// The interposed OpenCV functions, with OpenCV 4's declarations.
namespace cv {

Mat imdecode(InputArray buf, int flags) {
    // Static, so a successful lookup is not repeated; it comes before Timed, so its cost stays out
    // of the totals.
    static const auto fn = Interpose::real<Mat (*)(InputArray, int)>("_ZN2cv8imdecodeERKNS_11_InputArrayEi");
    Interpose::Timed t(Interpose::Decode);
    return fn(buf, flags);
}

Mat imread(const String& filename, int flags) {
    static const auto fn = Interpose::real<Mat (*)(const String&, int)>(
        "_ZN2cv6imreadERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi");
    Interpose::Timed t(Interpose::Read);
    return fn(filename, flags);
}

void matchTemplate(InputArray image, InputArray templ, OutputArray result, int method, InputArray mask) {
    static const auto fn = Interpose::real<void (*)(InputArray, InputArray, OutputArray, int, InputArray)>(
        "_ZN2cv13matchTemplateERKNS_11_InputArrayES2_RKNS_12_OutputArrayEiS2_");
    Interpose::Timed t(Interpose::Match);
    fn(image, templ, result, method, mask);
}

void minMaxLoc(InputArray src, double* minVal, double* maxVal, Point* minLoc, Point* maxLoc, InputArray mask) {
    static const auto fn = Interpose::real<void (*)(InputArray, double*, double*, Point*, Point*, InputArray)>(
        "_ZN2cv9minMaxLocERKNS_11_InputArrayEPdS3_PNS_6Point_IiEES6_S2_");
    Interpose::Timed t(Interpose::Match);
    fn(src, minVal, maxVal, minLoc, maxLoc, mask);
}

// The parts of the template tests' scores (MatchScores): the DFTs, through
// cv::dft or through a plan of OpenCV's DFT (whose apply is timed by a
// wrapper around the plan), and the spectrum products.
void dft(InputArray src, OutputArray dst, int flags, int nonzeroRows) {
    static const auto fn = Interpose::real<void (*)(InputArray, OutputArray, int, int)>(
        "_ZN2cv3dftERKNS_11_InputArrayERKNS_12_OutputArrayEii");
    Interpose::Timed t(Interpose::Match, false);
    fn(src, dst, flags, nonzeroRows);
}

void mulSpectrums(InputArray a, InputArray b, OutputArray c, int flags, bool conjB) {
    static const auto fn = Interpose::real<void (*)(InputArray, InputArray, OutputArray, int, bool)>(
        "_ZN2cv12mulSpectrumsERKNS_11_InputArrayES2_RKNS_12_OutputArrayEib");
    Interpose::Timed t(Interpose::Match, false);
    fn(a, b, c, flags, conjB);
}

namespace hal {
namespace {
class TimedDft : public DFT2D {
public:
    explicit TimedDft(Ptr<DFT2D> plan) : plan_(std::move(plan)) {}
    void apply(const uchar* src, size_t srcStep, uchar* dst, size_t dstStep) override {
        Interpose::Timed t(Interpose::Match, false);
        plan_->apply(src, srcStep, dst, dstStep);
    }

private:
    Ptr<DFT2D> plan_;
};
}  // namespace

Ptr<DFT2D> DFT2D::create(int width, int height, int depth, int srcChannels, int dstChannels, int flags,
                         int nonzeroRows) {
    static const auto fn = Interpose::real<Ptr<DFT2D> (*)(int, int, int, int, int, int, int)>(
        "_ZN2cv3hal5DFT2D6createEiiiiiii");
    Ptr<DFT2D> plan;
    {
        Interpose::Timed t(Interpose::Match, false);
        plan = fn(width, height, depth, srcChannels, dstChannels, flags, nonzeroRows);
    }
    return makePtr<TimedDft>(std::move(plan));
}
}  // namespace hal

void cvtColor(InputArray src, OutputArray dst, int code, int dstCn) {
    static const auto fn = Interpose::real<void (*)(InputArray, OutputArray, int, int)>(
        "_ZN2cv8cvtColorERKNS_11_InputArrayERKNS_12_OutputArrayEii");
    Interpose::Timed t(Interpose::Convert);
    fn(src, dst, code, dstCn);
}

double threshold(InputArray src, OutputArray dst, double thresh, double maxval, int type) {
    static const auto fn = Interpose::real<double (*)(InputArray, OutputArray, double, double, int)>(
        "_ZN2cv9thresholdERKNS_11_InputArrayERKNS_12_OutputArrayEddi");
    Interpose::Timed t(Interpose::Convert);
    return fn(src, dst, thresh, maxval, type);
}

}  // namespace cv

// The tool decodes its JPEG through libjpeg's own interface (JpegCodec): its
// header read, its start, its rows and its skipped rows and cropped columns
// are timed as the decode, as
// cv::imdecode is for code that still calls OpenCV's reader. libjpeg's
// shared library is looked up the same way (RTLD_NEXT).
extern "C" {

int jpeg_read_header(j_decompress_ptr cinfo, boolean require_image) {
    static const auto fn = Interpose::real<int (*)(j_decompress_ptr, boolean)>("jpeg_read_header");
    Interpose::Timed t(Interpose::Decode);
    return fn(cinfo, require_image);
}

boolean jpeg_start_decompress(j_decompress_ptr cinfo) {
    static const auto fn = Interpose::real<boolean (*)(j_decompress_ptr)>("jpeg_start_decompress");
    Interpose::Timed t(Interpose::Decode);
    return fn(cinfo);
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines) {
    static const auto fn =
        Interpose::real<JDIMENSION (*)(j_decompress_ptr, JSAMPARRAY, JDIMENSION)>("jpeg_read_scanlines");
    Interpose::Timed t(Interpose::Decode);
    return fn(cinfo, scanlines, max_lines);
}

// A frame decoded by areas skips rows and crops columns (JpegCodec::AreaReader).
JDIMENSION jpeg_skip_scanlines(j_decompress_ptr cinfo, JDIMENSION num_lines) {
    static const auto fn = Interpose::real<JDIMENSION (*)(j_decompress_ptr, JDIMENSION)>("jpeg_skip_scanlines");
    Interpose::Timed t(Interpose::Decode);
    return fn(cinfo, num_lines);
}

void jpeg_crop_scanline(j_decompress_ptr cinfo, JDIMENSION* xoffset, JDIMENSION* width) {
    static const auto fn = Interpose::real<void (*)(j_decompress_ptr, JDIMENSION*, JDIMENSION*)>("jpeg_crop_scanline");
    Interpose::Timed t(Interpose::Decode);
    fn(cinfo, xoffset, width);
}
}
