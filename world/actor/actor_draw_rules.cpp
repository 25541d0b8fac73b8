// The pure rules under the actor drawing: name colours by level and camp,
// stall times, bounded appends, HP shares and the soul effects' octants.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "world/actor/actor_draw.h"
#include "world/actor/actor_effects.h"
#include "world/actor/player_names.h"

uint32_t MonsterNameColor(int playerLevel, int monsterLevel, int battleCamp, int monsterCamp, bool campBattle) {
    // 64-bit sums: levels come from the server as they are.
    const int64_t p = playerLevel, m = monsterLevel;
    uint32_t c;
    if (m <= p - 10)
        c = kNameGrey;
    else if (m <= p - 1)
        c = kNameGreen;
    else if (m <= p + 2)
        c = kNameYellow;
    else if (m > p + 9)
        c = kNameMagenta;
    else
        c = kNameOrange;
    if (battleCamp > 0 && monsterCamp > 0) c = battleCamp == monsterCamp ? kNameCampBlue : kNameOrange;
    if (campBattle && battleCamp > 0 && monsterCamp > 0) c = monsterCamp == 1 ? kNameOrange : kNameCampBlue;
    return c;
}

void StrCatBounded(char* buffer, int size, const char* text) {
    if (!buffer || size <= 0 || !text) return;
    const size_t used = strnlen(buffer, size_t(size));
    if (used >= size_t(size)) {
        buffer[size - 1] = 0;
        return;
    }
    StrAppendBounded(buffer, size, int(used), text);
}

int StrAppendBounded(char* buffer, int size, int used, const char* text) {
    if (!buffer || size <= 0 || used < 0 || used >= size) return used;
    int i = 0;
    if (text)
        for (; used + i < size - 1 && text[i]; ++i) buffer[used + i] = text[i];
    buffer[used + i] = 0;
    return used + i;
}

void FormatStallTime(char* buffer, int size, int32_t ms) {
    const int32_t seconds = ms < 0 ? 0 : ms / 1000;
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        std::snprintf(buffer, size_t(size), "%.2d:%.2d:%.2d", h, m, s);
    else
        std::snprintf(buffer, size_t(size), "%.2d:%.2d", m, s);
}

int SoulDirection(float angle) {
    // Octant of the facing turned half a circle, so 0 is the back view.
    const int d = int((double(int(angle)) + 180.0 + 67.5) / 45.0) % 8;
    return d < 0 ? d + 8 : d;
}

bool WeaponAFrontShown(int d) { return d < 4 || d > 6; }
