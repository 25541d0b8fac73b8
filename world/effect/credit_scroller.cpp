#include "world/effect/credit_scroller.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/log.h"
#include "display/include/display.h"
#include "gfx/frame_clock.h"
#include "world/effect/effect_seams.h"

namespace {
constexpr size_t kMaxLine = 255;
}

CreditScroller::CreditScroller(bool loadDefault) {
    if (loadDefault) Load(kPath);
}

CreditScroller& CreditScroller::Instance() {
    static CreditScroller scroller(true);
    return scroller;
}

void CreditScroller::ResetSettings() {
    red = green = blue = alpha = 255;
    fontsize = 35;
    movespeed = 60;
    rowdistance = 50;
}

bool CreditScroller::Load(const std::string& path) {
    // Read straight from the disk: the credits are not in the packages.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogError("credits file %s cannot be opened", path.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    LoadText(text.str());
    return true;
}

void CreditScroller::LoadText(const std::string& text) {
    lines.clear();
    int row = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxLine) line.resize(kMaxLine);
        // A text line may hold a NUL from a damaged file; it ends the line.
        line.resize(std::strlen(line.c_str()));
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string key = line.substr(0, eq);
            // strtol rather than atoi: an out-of-range number is clamped, not undefined.
            const long v = std::strtol(line.c_str() + eq + 1, nullptr, 10);
            const int value = int(std::clamp<long>(v, INT_MIN, INT_MAX));
            if (key == "red") red = value;
            else if (key == "green") green = value;
            else if (key == "blue") blue = value;
            else if (key == "alpha") alpha = value;
            else if (key == "fontsize") fontsize = value;
            else if (key == "movespeed") movespeed = value;
            else if (key == "rowdistance") rowdistance = value;
            continue;
        }
        lines.push_back(CreditLine{line, 0, row++, false});
    }
}

void CreditScroller::Start(int x, int y) {
    for (CreditLine& l : lines) l.visible = true;
    originX = x;
    originY = y;
    scroll = 0;
    startTime = GetTick();
    finished = false;
}

int CreditScroller::LineY(const CreditLine& line) const {
    // A huge row distance from the file would put the line past what an int holds.
    const double y = double(line.row) * rowdistance + originY - scroll;
    return int(std::clamp(y, -1.0e9, 1.0e9));
}

void CreditScroller::Draw(IDisplay* display) {
    if (!display) return;
    for (const CreditLine& l : lines) {
        if (!l.visible) continue;
        // The line is text, never a format: a "%" in it is shown as it stands.
        display->DrawTextFormat(originX + l.xOffset, LineY(l), fontsize, Colour(), "%s", l.text.c_str());
    }
}

void CreditScroller::Tick(int ms) {
    // A speed of 0 or less would never finish the roll.
    const int speed = movespeed > 0 ? movespeed : 60;
    if (scroll < double(lines.size()) * rowdistance + 600) scroll += double(ms) * speed * 0.001;
    finished = true;
    for (CreditLine& l : lines) {
        if (LineY(l) > 49)
            finished = false;
        else
            l.visible = false;
    }
}

void CreditScroller::Frame(IDisplay* display, int frameMs) {
    Draw(display);
    Tick(frameMs);
    if (finished) EffectShowScreen("entry");
}
