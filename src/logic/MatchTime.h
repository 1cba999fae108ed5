#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include "program/Failure.h"

// The match-time setting and the countdown text.
namespace MatchTime {

// The match time text cannot be read as a whole number of minutes; the
// subject is the text as typed.
class MatchTimeError : public Failure {
public:
    MatchTimeError(const std::string& technical, const std::string& text)
        : Failure(FailureKind::MatchTimeInvalid, technical, text) {}
};

// Reads a whole number of minutes: ASCII or full-width digits, an optional
// leading + or -, blanks (ASCII white space, U+3000) around it ignored.
// Throws MatchTimeError otherwise, or when out of range.
int parse(const std::string& text);

// The countdown text for a remaining time: "MM：SS" (full-width colon),
// minutes at least two digits; "00：00" when nothing remains.
std::string countdownText(std::chrono::microseconds remaining);

// Remaining time of a match of `minutes` that started at `start`, at `now`.
// A clock set back still counts the elapsed time as positive.
std::chrono::microseconds remaining(int minutes, std::chrono::system_clock::time_point start,
                                    std::chrono::system_clock::time_point now);

}  // namespace MatchTime
