/*
 * Translates endings and results to and from their words in the history file, and follows matches
 * from battle start to settled result. battleStarted keeps the start times, battleEnded builds a
 * waiting match from them, and resultSeen or close hands that match over and empties the slot.
 */
#include "logic/MatchRecord.h"

#include <algorithm>

namespace MatchRecord {

const char* code(Ending e) { return e == Ending::Surrender ? "surrender" : "result"; }

const char* code(Result r) {
    switch (r) {
        case Result::Win: return "win";
        case Result::Loss: return "loss";
        case Result::Unknown: break;
    }
    return "unknown";
}

std::optional<Ending> endingFromCode(const std::string& s) {
    if (s == "result") return Ending::Result;
    if (s == "surrender") return Ending::Surrender;
    return std::nullopt;
}

std::optional<Result> resultFromCode(const std::string& s) {
    if (s == "win") return Result::Win;
    if (s == "loss") return Result::Loss;
    if (s == "unknown") return Result::Unknown;
    return std::nullopt;
}

void Tracker::battleStarted(Clock::time_point when, Steady::time_point steady) {
    start_ = when;
    steadyStart_ = steady;
}

std::optional<Match> Tracker::battleEnded(Ending ending, Clock::time_point when, std::string id,
                                          Steady::time_point steady) {
    // Moving from an optional leaves it engaged; the assignment of m below replaces the moved-from
    // match.
    std::optional<Match> earlier = std::move(pending_);
    Match m;
    m.id = std::move(id);
    m.start = start_;
    m.end = when;
    m.ending = ending;
    if (start_ && steadyStart_) {
        if (steady != Steady::time_point() && *steadyStart_ != Steady::time_point())
            m.seconds = std::chrono::duration_cast<std::chrono::seconds>(steady - *steadyStart_).count();
        else  // no steady times given: the wall clock's, never below zero
            m.seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(when - *start_).count());
    }
    pending_ = m;
    // Otherwise a later end without its own start would inherit this battle's start.
    start_.reset();
    steadyStart_.reset();
    return earlier;
}

std::optional<Match> Tracker::resultSeen(Result result) {
    // A result screen seen again after settling ends here.
    if (!pending_) return std::nullopt;
    Match m = *pending_;
    m.result = result;
    pending_.reset();
    return m;
}

std::optional<Match> Tracker::close() {
    start_.reset();
    steadyStart_.reset();
    std::optional<Match> m = std::move(pending_);
    // The move alone leaves pending_ engaged, so waiting() would stay true and the match could
    // settle twice.
    pending_.reset();
    return m;
}

}  // namespace MatchRecord
