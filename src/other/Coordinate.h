#pragma once

// One named rectangle of the frame: rows top..bottom-1, columns left..right-1.
// Negative and out-of-frame bounds are resolved by the crop rule (Crop.h).
struct Coordinate {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;

    bool operator==(const Coordinate& o) const {
        return top == o.top && bottom == o.bottom && left == o.left && right == o.right;
    }
};
