#pragma once

// The game's screens as the screen step sees them.
enum class Situation {
    SENSYUTU = 1,        // selection under way; picks are read
    BATTLE = 2,          // battle under way; countdown armed
    MATCHING = 3,        // battle ended; waiting for the next selection
    FLAT = 4,            // start of every run; nothing known yet
    BEFOREBATTLE = 5,    // selection ended; waiting for the battle start
    BEFORESENSYUTU = 6,  // declared for completeness; never entered
};

const char* situationName(Situation s);
