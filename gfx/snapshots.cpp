/*
 * Keeps screen grabs as display surfaces in one list that is tied to one display at a time. Both
 * lookups go through ShotsOn, which empties the list when the display changes. The list owns the
 * surfaces, so a returned number is good only until its entry is evicted or cleared.
 */
#include "gfx/snapshots.h"

#include <algorithm>
#include <string>
#include <vector>

#include "display/include/display.h"

namespace {

struct Snapshot {
    std::string key;
    int surface = 0;
    uint32_t lastUse = 0;
};

// Whenever items is not empty, display is the one that made the surfaces.
struct Store {
    IDisplay* display = nullptr;
    std::vector<Snapshot> items;
};

Store& Shots() {
    static Store store;
    return store;
}

// Surfaces belong to the display they were made on.
Store& ShotsOn(IDisplay& display) {
    Store& s = Shots();
    if (s.display != &display) {
        // Must run before the pointer is replaced, since it releases the surfaces through the old
        // display, which therefore still has to exist.
        ClearSnapshots();
        s.display = &display;
    }
    return s;
}

// The pointer goes into the vector, so adding or erasing an entry invalidates it.
Snapshot* Find(Store& s, const char* key) {
    for (Snapshot& shot : s.items)
        if (shot.key == key) return &shot;
    return nullptr;
}

}  // namespace

int GetSnapshot(IDisplay& display, const char* key, uint32_t now) {
    if (!key) return 0;
    Snapshot* shot = Find(ShotsOn(display), key);
    if (!shot) return 0;
    shot->lastUse = now;
    return shot->surface;
}

int TakeSnapshot(IDisplay& display, const char* key, int x, int y, int w, int h, uint32_t now) {
    if (!key) return 0;
    Store& s = ShotsOn(display);
    // A hit ignores the rectangle: the first grab under a key stays until it is evicted or
    // cleared.
    if (Snapshot* shot = Find(s, key)) {
        shot->lastUse = now;
        return shot->surface;
    }
    if (w <= 0 || h <= 0) return 0;
    // Grabbing before evicting means that a failed grab costs no kept snapshot.
    const int surface = display.GrabScreenSurface(x, y, w, h);
    if (surface <= 0) return 0;
    if (static_cast<int>(s.items.size()) >= kMaxSnapshots) {
        // Among equal lastUse values the entry added earliest goes.
        auto oldest = std::min_element(s.items.begin(), s.items.end(),
                                       [](const Snapshot& a, const Snapshot& b) { return a.lastUse < b.lastUse; });
        display.ReleaseSurface(oldest->surface);
        s.items.erase(oldest);
    }
    s.items.push_back({key, surface, now});
    return surface;
}

void ClearSnapshots() {
    Store& s = Shots();
    if (s.display)
        for (const Snapshot& shot : s.items) s.display->ReleaseSurface(shot.surface);
    s.items.clear();
    s.display = nullptr;
}

int SnapshotCount() { return static_cast<int>(Shots().items.size()); }
