#include "logic/MatchRecord.h"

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

void Tracker::battleStarted(Clock::time_point when) { start_ = when; }

std::optional<Match> Tracker::battleEnded(Ending ending, Clock::time_point when, std::string id) {
    std::optional<Match> earlier = std::move(pending_);
    Match m;
    m.id = std::move(id);
    m.start = start_;
    m.end = when;
    m.ending = ending;
    pending_ = m;
    start_.reset();
    return earlier;
}

std::optional<Match> Tracker::resultSeen(Result result) {
    if (!pending_) return std::nullopt;
    Match m = *pending_;
    m.result = result;
    pending_.reset();
    return m;
}

std::optional<Match> Tracker::close() {
    start_.reset();
    std::optional<Match> m = std::move(pending_);
    pending_.reset();
    return m;
}

}  // namespace MatchRecord
