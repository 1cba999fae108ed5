/*
 * Gives each screen its enumerator's spelling as a string literal, so the pointer stays valid and
 * needs no freeing.
 */
#include "other/Situation.h"

const char* situationName(Situation s) {
    switch (s) {
        case Situation::SENSYUTU: return "SENSYUTU";
        case Situation::BATTLE: return "BATTLE";
        case Situation::MATCHING: return "MATCHING";
        case Situation::FLAT: return "FLAT";
        case Situation::BEFOREBATTLE: return "BEFOREBATTLE";
        case Situation::BEFORESENSYUTU: return "BEFORESENSYUTU";
    }
    // Reached only by a number outside the enumerators.
    return "?";
}
