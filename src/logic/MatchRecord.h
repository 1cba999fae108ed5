#pragma once

#include <chrono>
#include <optional>
#include <string>

// One match as the record keeps it, and the rules by which the moments of the
// screen step settle it. Free of files, OBS and images: the watcher feeds it
// the moments and writes what it settles.
namespace MatchRecord {

using Clock = std::chrono::system_clock;
using Steady = std::chrono::steady_clock;

enum class Ending {
    Result,     // the battle-result screen ended the battle
    Surrender,  // the surrender screen ended it
};

enum class Result { Win, Loss, Unknown };

struct Match {
    std::string id;                          // the history's name for it (MatchHistory)
    std::optional<Clock::time_point> start;  // the battle start; none when the run began mid-battle
    Clock::time_point end;                   // the battle end
    Ending ending = Ending::Result;
    Result result = Result::Unknown;
    long long seconds = -1;  // the battle's length by the steady clock; -1 when not measured
};

// The codes written into the history file.
const char* code(Ending e);
const char* code(Result r);
std::optional<Ending> endingFromCode(const std::string& s);
std::optional<Result> resultFromCode(const std::string& s);

// Follows the matches of one run. Every call that settles a match returns it;
// a match is settled exactly once.
class Tracker {
public:
    // The battle-start screen: its wall-clock time, and the steady clock's
    // for the length (a wall clock set back mid-battle does not shorten it).
    void battleStarted(Clock::time_point when, Steady::time_point steady = Steady::time_point());
    // The battle-result or surrender screen. A match still waiting for its
    // result (two battle ends with no selection screen between them) is
    // settled first and returned; the new one waits.
    std::optional<Match> battleEnded(Ending ending, Clock::time_point when, std::string id = {},
                                     Steady::time_point steady = Steady::time_point());
    // The match that ended last waits again (a restart found its open line).
    void restore(Match waiting) { pending_ = std::move(waiting); }
    // The match waiting for its result, if any.
    const std::optional<Match>& pending() const { return pending_; }
    // Whether a match has ended and waits for a win or loss screen.
    bool waiting() const { return pending_.has_value(); }
    // A win or loss screen: settles the waiting match with it.
    std::optional<Match> resultSeen(Result result);
    // The next selection screen, or the end of the run: the waiting match is
    // settled as it stands (unknown, or a surrender as unknown). A battle
    // start without an end is forgotten.
    std::optional<Match> close();

private:
    std::optional<Clock::time_point> start_;
    std::optional<Steady::time_point> steadyStart_;
    std::optional<Match> pending_;
};

}  // namespace MatchRecord
