// Writes one picture of noise (which JPEG cannot compress much) with
// ImageFile and tells how it went: exit status 0 written, 3 disk full,
// 4 folder missing, 5 other failure. Used to check the disk-full path on a
// small file system that the test mounts in a namespace of its own.
#include <cstdlib>
#include <iostream>

#include <opencv2/core.hpp>

#include "program/Failure.h"
#include "files/ImageFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: imageWriteOnce FILE SIDE\n";
        return 2;
    }
    const int side = std::atoi(argv[2]);
    cv::Mat noise(side, side, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    try {
        ImageFile::writeJpeg(argv[1], noise, 95);
    } catch (const Failure& e) {
        std::cerr << e.what() << "\n";
        if (e.kind() == FailureKind::DiskFull) return 3;
        if (e.kind() == FailureKind::OutputFolderMissing) return 4;
        return 5;
    }
    return 0;
}
