#pragma once

#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <jpeglib.h>

// Pictures drawn for the JPEG tests, and JPEGs of them written with libjpeg
// directly, in the sampling and coding that a test names.
namespace DrawnJpeg {

// A picture with edges, gradients and noise, so that every coefficient and
// the chroma upsampling at block edges matter.
inline cv::Mat drawn(int width, int height, int seed) {
    cv::Mat m(height, width, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(5, 5), 1.5);
    for (int i = 0; i < 12; ++i) {
        const cv::Point a(rng.uniform(0, width), rng.uniform(0, height));
        const cv::Point b(rng.uniform(0, width), rng.uniform(0, height));
        cv::rectangle(m, a, b, cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)),
                      i % 3 == 0 ? cv::FILLED : 2);
    }
    cv::putText(m, "1234", cv::Point(width / 4, height / 2), cv::FONT_HERSHEY_SIMPLEX, 1.0 + width / 400.0,
                cv::Scalar(250, 250, 250), 2);
    return m;
}

struct Coding {
    int quality = 100;
    int hSamp = 2, vSamp = 2;  // the luma's sampling factors: 2 x 2 is 4:2:0
    bool grey = false;         // one component
    bool progressive = false;
    int restartRows = 0;       // restart markers every that many MCU rows
};

// `picture` (8-bit blue-green-red) as a JPEG coded as `coding` says.
inline std::vector<unsigned char> encode(const cv::Mat& picture, const Coding& coding) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &data, &size);
    c.image_width = JDIMENSION(picture.cols);
    c.image_height = JDIMENSION(picture.rows);
    cv::Mat in = picture;
    if (coding.grey) cv::cvtColor(picture, in, cv::COLOR_BGR2GRAY);
    c.input_components = coding.grey ? 1 : 3;
    c.in_color_space = coding.grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, coding.quality, TRUE);
    if (!coding.grey) {
        c.comp_info[0].h_samp_factor = coding.hSamp;
        c.comp_info[0].v_samp_factor = coding.vSamp;
    }
    if (coding.progressive) jpeg_simple_progression(&c);
    c.restart_in_rows = coding.restartRows;
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < in.rows; ++y) {
        JSAMPROW row = in.ptr<unsigned char>(y);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> out(data, data + size);
    std::free(data);
    return out;
}

}  // namespace DrawnJpeg
