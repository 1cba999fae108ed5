/*
 * Checks the two steps that turn pick numbers on the screen into a stored list. readPicks asks a
 * callback for one pick number after another, from 0, and returns the slots with their count, -1
 * meaning no pick. decidePicks weighs such a reading against the recorded count and list and
 * answers Store or Skip.
 */
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "logic/PickDecision.h"

using PickDecision::PickAction;
using PickDecision::PickReading;
using Picks = std::array<int, 4>;

TEST(PickDecision, ReadPicksStopsAtFirstMissingNumber) {
    struct Case {
        const char* name;
        Picks screen;  // what each pick number would read as
        Picks list;
        int count;
        // Calls made to the callback: the count plus the one that returned -1, or just four when
        // no pick is missing. {5, -1, 0, -1} ends at the second call, so the 0 is not seen.
        int reads;
    };
    const Case cases[] = {
        {"none shown", {-1, -1, -1, -1}, {-1, -1, -1, -1}, 0, 1},
        {"four picks", {2, 0, 5, 1}, {2, 0, 5, 1}, 4, 4},
        {"two picks", {4, 3, -1, -1}, {4, 3, -1, -1}, 2, 3},
        {"1 and 3 but not 2", {5, -1, 0, -1}, {5, -1, -1, -1}, 1, 2},
        {"only 2 to 4", {-1, 1, 2, 3}, {-1, -1, -1, -1}, 0, 1},
        {"same slot twice", {3, 3, -1, -1}, {3, 3, -1, -1}, 2, 3},
    };
    for (const auto& c : cases) {
        std::vector<int> asked;
        PickReading r = PickDecision::readPicks([&](int k) {
            asked.push_back(k);
            return c.screen[k];
        });
        EXPECT_EQ(r.list, c.list) << c.name;
        EXPECT_EQ(r.count, c.count) << c.name;
        // Asserted, because the loop below indexes asked up to c.reads.
        ASSERT_EQ(static_cast<int>(asked.size()), c.reads) << c.name;
        for (int k = 0; k < c.reads; ++k) EXPECT_EQ(asked[k], k) << c.name;
    }
}

TEST(PickDecision, DecideTable) {
    const Picks none{-1, -1, -1, -1};
    struct Case {
        const char* name;
        PickReading reading;
        int recorded;
        Picks stored;
        PickAction want;
    };
    // An empty reading is stored after one or two recorded picks but skipped after three or four.
    // A reading with picks is stored when its list differs from the stored one.
    const Case cases[] = {
        {"first selection, nothing shown", {none, 0}, 0, none, PickAction::Skip},
        {"first pick", {{3, -1, -1, -1}, 1}, 0, none, PickAction::Store},
        {"unchanged", {{3, 1, -1, -1}, 2}, 2, {3, 1, -1, -1}, PickAction::Skip},
        {"pick moved, same count", {{4, -1, -1, -1}, 1}, 1, {3, -1, -1, -1}, PickAction::Store},
        {"vanish after 1", {none, 0}, 1, {3, -1, -1, -1}, PickAction::Store},
        {"vanish after 2", {none, 0}, 2, {3, 1, -1, -1}, PickAction::Store},
        {"vanish after 3", {none, 0}, 3, {3, 1, 0, -1}, PickAction::Skip},
        {"vanish after 4", {none, 0}, 4, {3, 1, 0, 2}, PickAction::Skip},
        {"after 4, picks differ", {{0, -1, -1, -1}, 1}, 4, {3, 1, 0, 2}, PickAction::Store},
        {"new selection repeats old list", {{3, 1, 0, 2}, 4}, 4, {3, 1, 0, 2}, PickAction::Skip},
        {"count down from 4 to 3", {{3, 1, 0, -1}, 3}, 4, {3, 1, 0, 2}, PickAction::Store},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickDecision::decidePicks(c.reading, c.recorded, c.stored), c.want) << c.name;
}
