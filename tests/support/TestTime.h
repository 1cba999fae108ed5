#pragma once

#include <chrono>
#include <cstdlib>

// The one scale for every time limit in the tests. Limits are written for an
// ordinary build on an idle machine and multiplied by this factor: sanitizer
// builds compile in a larger factor (ZEKU_TEST_TIME_SCALE), and the
// environment variable of the same name raises it further on a machine that
// is busy or slow. No limit in the tests is a guess at the machine's speed:
// where promptness is the behaviour under test (a Stop that must not wait
// for OBS), the bound is taken from the wait it must not make (below).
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

// The bound of a step that must end without waiting for one of the
// program's own limits (a request OBS never answers, a handshake that never
// comes, a closing handshake): a fifth of that limit, as the test has set it
// (scaled). A step that made the wait takes the whole limit and fails; one
// that did not has the rest as room on a busy machine.
inline long long withoutWaitingFor(int limitMs) { return limitMs / 5; }

}  // namespace TestTime
