#pragma once
// Pictures of figures grabbed from the screen once they are drawn whole,
// kept as display surfaces by a key (the character's name), so a page shows
// the grab instead of drawing every part of the figure each frame.
#include <cstdint>

class IDisplay;

// The surface kept under key (its last use set to now), 0 when none. A
// display other than the one the snapshots were grabbed on drops them all.
int GetSnapshot(IDisplay& display, const char* key, uint32_t now);
// The kept surface under key, else a grab of the screen rectangle kept under
// key from now on; 0 when the grab fails. At most kMaxSnapshots are kept:
// the longest unused goes.
int TakeSnapshot(IDisplay& display, const char* key, int x, int y, int w, int h, uint32_t now);
// Releases every kept surface (the display is going away).
void ClearSnapshots();
inline constexpr int kMaxSnapshots = 32;
int SnapshotCount();
