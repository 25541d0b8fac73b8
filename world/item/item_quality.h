#pragma once
// An item's quality by its gem holes, shared by the item in a bag and the
// item on the ground. Flown up, it is the filled holes among the first three
// plus the holes beyond three; otherwise the hole count.
#include <algorithm>

// isFilled(i) tells whether hole i (0..2) holds a gem or an attribute.
template <class IsFilled>
int HoleQuality(bool flownUp, int holes, IsFilled isFilled) {
    if (!flownUp) return holes;
    int filled = 0;
    for (int i = 0; i < std::min(3, holes); ++i)
        if (isFilled(i)) ++filled;
    return filled + std::max(0, holes - 3);
}
