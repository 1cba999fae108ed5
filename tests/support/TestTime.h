#pragma once

#include <chrono>
#include <cstdlib>

// The one scale for every time limit in the tests. Limits are written for an
// ordinary build on an idle machine and multiplied by this factor: sanitizer
// builds compile in a larger factor (ZEKU_TEST_TIME_SCALE), and the
// environment variable of the same name raises it further on a machine that
// is busy or slow. A test whose limit is itself the behaviour under test (a
// Stop that must return within a fraction of a second) does not use it.
namespace TestTime {

#ifndef ZEKU_TEST_TIME_SCALE
#define ZEKU_TEST_TIME_SCALE 1
#endif

inline double scale() {
    static const double s = [] {
        double v = ZEKU_TEST_TIME_SCALE;
        if (const char* e = std::getenv("ZEKU_TEST_TIME_SCALE")) {
            char* end = nullptr;
            double f = std::strtod(e, &end);
            if (end != e && f > 0) v *= f;
        }
        return v;
    }();
    return s;
}

// `base` milliseconds scaled.
inline int ms(int base) { return static_cast<int>(base * scale()); }
inline std::chrono::milliseconds limit(std::chrono::milliseconds base) {
    return std::chrono::milliseconds(ms(static_cast<int>(base.count())));
}

}  // namespace TestTime
