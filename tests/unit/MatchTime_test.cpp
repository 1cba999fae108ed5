/*
 * Table-driven checks that match-length text becomes whole minutes, that elapsed time is
 * subtracted from those minutes, and that the remainder is shown as minutes and seconds.
 */
#include <gtest/gtest.h>

#include "logic/MatchTime.h"

using namespace std::chrono;

TEST(MatchTimeParse, AcceptedTexts) {
    struct Case {
        const char* text;
        int minutes;
    };
    const Case cases[] = {
        {"20", 20},        {" 20 ", 20},      {"\t20\n", 20},     {"　２０　", 20},  // full-width blank and digits
        {"+5", 5},         {"-3", -3},        {"0", 0},           {"007", 7},
        {"120", 120},      {"2147483647", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchTime::parse(c.text), c.minutes) << c.text;
}

TEST(MatchTimeParse, RejectedTexts) {
    // Full-width digits are accepted but a full-width plus is not, a sign needs digits after it,
    // and 2147483648 is one more than a 32-bit int holds.
    for (const char* text : {"", " ", "　", "20分", "1.5", "2 0", "--1", "+", "abc", "１０ｍ", "2147483648",
                             "99999999999999999999", "＋5"})
        EXPECT_THROW(MatchTime::parse(text), MatchTime::MatchTimeError) << text;
}

TEST(Countdown, TextTable) {
    struct Case {
        microseconds remaining;
        const char* text;
    };
    // Fractions of a second are cut, not rounded: 4 min 59.9 s shows 59 seconds, and 400 ms
    // already shows zero. Negative time stays at zero.
    const Case cases[] = {
        {minutes(4) + milliseconds(59900), "04：59"},
        {minutes(119) + milliseconds(59200), "119：59"},
        {milliseconds(400), "00：00"},
        {microseconds(0), "00：00"},
        {seconds(-5), "00：00"},
        {minutes(20) - microseconds(1), "19：59"},
        {seconds(61), "01：01"},
        {hours(30), "1800：00"},  // a day or more keeps counting whole minutes
    };
    for (const auto& c : cases) EXPECT_EQ(MatchTime::countdownText(c.remaining), c.text);
}

TEST(Countdown, RemainingUsesAbsoluteElapsed) {
    // The distance from the start counts in either direction, so one second before it also leaves
    // 19 min 59 s.
    system_clock::time_point start{seconds(1000)};
    EXPECT_EQ(MatchTime::remaining(20, start, start + seconds(1)), minutes(20) - seconds(1));
    EXPECT_EQ(MatchTime::remaining(20, start, start - seconds(1)), minutes(20) - seconds(1));  // clock set back
    EXPECT_EQ(MatchTime::countdownText(MatchTime::remaining(20, start, start + milliseconds(100))), "19：59");
}
