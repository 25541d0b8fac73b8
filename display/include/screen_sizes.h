#pragma once
// The game's four screen types: the "screentype" of devconfig.txt and the
// resolution index a display library's window set-up takes.

struct ScreenSize {
    int width, height;
};

inline constexpr ScreenSize kScreenSizes[] = {{800, 600}, {1024, 768}, {1280, 800}, {1600, 900}};
inline constexpr int kScreenTypeCount = static_cast<int>(sizeof kScreenSizes / sizeof kScreenSizes[0]);

constexpr bool IsScreenType(int type) { return type >= 0 && type < kScreenTypeCount; }

// The screen type whose width this is; -1 when none.
constexpr int ScreenTypeOfWidth(int width) {
    for (int i = 0; i < kScreenTypeCount; ++i)
        if (kScreenSizes[i].width == width) return i;
    return -1;
}
