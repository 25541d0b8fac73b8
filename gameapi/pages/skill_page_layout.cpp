/*
 * Computes icon places from a page's entries. The constructor scans them once for the position
 * count and the height, and Place then centres a line by that count, which is the page's widest
 * and not the line's own. The page is held by reference and must outlive the layout.
 */
#include "gameapi/pages/skill_page_layout.h"

#include <algorithm>

#include "world/skill/skill_mgr.h"

namespace {

// Gaps for lines of 1..5 positions; wider lines share what the width leaves.
constexpr int kGaps[] = {26, 68, 26, 26, 14};
constexpr int kWideGapMost = 14;

int Clamp32(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool UsesFixedPlace(const SkillPageSkill& e) { return e.ypos == -1 || e.xpos == -1; }

}  // namespace

int SkillPageLayout::Gap(int64_t n) {
    if (n >= 1 && n <= static_cast<int64_t>(std::size(kGaps))) return kGaps[n - 1];
    if (n < 1) return kGaps[0];
    // Six positions leave (230 - 192) / 5 = 7; from eight on the icons alone overfill the width
    // and the gap stays 0.
    return Clamp32(std::clamp<int64_t>((kPageWidth - kIcon * n) / (n - 1), 0, kWideGapMost));
}

SkillPageLayout::SkillPageLayout(const SkillPage& page) : page_(page) {
    int64_t mostPosition = 0, mostLine = -1, mostFixedY = -1;
    for (const SkillPageSkill& e : page.skills) {
        mostPosition = std::max<int64_t>(mostPosition, e.xpos);
        mostLine = std::max<int64_t>(mostLine, e.ypos);
        mostFixedY = std::max<int64_t>(mostFixedY, e.yabspos);
    }
    positions_ = std::max<int64_t>(mostPosition + 1, 1);
    int64_t h = kMinHeight;
    if (!page.skills.empty()) {
        h = std::max(h, mostFixedY + kIcon + kBottom);
        h = std::max(h, mostLine * kLineGap + kIcon * (mostLine + 1) + kTop + kBottom);
    }
    height_ = Clamp32(h);
}

void SkillPageLayout::Place(const SkillPageSkill& e, int& ox, int& oy) const {
    if (UsesFixedPlace(e)) {
        ox = e.xabspos;
        oy = e.yabspos;
        return;
    }
    const int64_t n = positions_, g = Gap(n);
    // Three positions with gap 26 span 148, so they start at 115 - 74 = 41 and follow at 99 and
    // 157.
    ox = Clamp32((kIcon + g) * e.xpos + kPageWidth / 2 - (g * (n - 1) + n * kIcon) / 2);
    oy = Clamp32(int64_t(kIcon + kLineGap) * e.ypos + kTop);
}
