// Appends matches to a history file over and over, until it is killed. Used
// to check that a kill at any moment leaves only whole lines behind.
#include <iostream>
#include <string>

#include "logic/MatchHistory.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: historyAppendLoop HISTORY_FOLDER\n";
        return 2;
    }
    const MatchHistory::File file(argv[1]);
    const auto t0 = MatchHistory::Clock::now();
    for (long i = 0;; ++i) {
        MatchRecord::Match m;
        // Ids of varying length, so a torn line would show.
        m.id = "2027-01-03/" + std::to_string(100000 + i) + (i % 3 ? "_" + std::string(static_cast<size_t>(i % 7), '9') : "");
        m.start = t0;
        m.end = t0 + std::chrono::seconds(i);
        m.ending = i % 2 ? MatchRecord::Ending::Surrender : MatchRecord::Ending::Result;
        m.result = static_cast<MatchRecord::Result>(i % 3);
        try {
            file.appendMatch(m, MatchHistory::Clock::now());
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
        if (i == 0) std::cout << "appending" << std::endl;
    }
}
