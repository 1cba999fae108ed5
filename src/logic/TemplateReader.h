#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/MatchScores.h"

// Reads the template pictures of the tests. Every call opens and reads the
// template file, so a file that is added, replaced or removed counts from the
// next call on. Decoding a JPEG costs far more than reading it, so the grey
// picture made from a file's bytes is kept per path and used again as long as
// the bytes read are the same as last time: the result is the one a fresh
// cv::imread would give. Bound: per template file its bytes, its grey picture
// and its spectra (one per DFT size it is matched at; about 3.8 MB for the
// shipped templates).
class TemplateReader {
public:
    // Reads `path` and gives its picture as the tests use it: decoded as
    // 8-bit blue-green-red (IMREAD_COLOR), then converted with COLOR_RGB2GRAY.
    // Gives an empty picture when the file is missing, unreadable or not an
    // image. The picture is shared: callers must not write into it.
    cv::Mat grey(const std::string& path);
    // The same picture with what every match of it needs (its statistics,
    // its spectra), kept with it for as long as the file's bytes stay the
    // same; null when grey() would give an empty picture. Its grey() is the
    // picture grey() gives.
    std::shared_ptr<MatchScores::Template> prepared(const std::string& path);

    // Reads a whole file into `out` (reusing its storage). False when the
    // file cannot be opened or read.
    static bool readFile(const std::string& path, std::vector<unsigned char>& out);

private:
    struct Entry {
        std::vector<unsigned char> bytes;
        std::shared_ptr<MatchScores::Template> prepared;
    };
    std::unordered_map<std::string, Entry> entries_;
    std::vector<unsigned char> scratch_;
};
