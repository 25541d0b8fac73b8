#pragma once
// Where the icons of a skill-tree page go: each entry sits on a line at a
// position in that line, the positions of the page spread evenly across its
// width, or at its own fixed x and y. The skill window's script and the
// page's arrows place their icons through this one unit.
#include <cstdint>

struct SkillPage;
struct SkillPageSkill;

class SkillPageLayout {
public:
    static constexpr int kIcon = 32, kPageWidth = 230, kLineGap = 24, kTop = 5;
    static constexpr int kMinHeight = 150, kBottom = 16;

    explicit SkillPageLayout(const SkillPage& page);
    // The horizontal gap between n positions of a line.
    static int Gap(int64_t n);
    // The top left of an entry's icon on the page.
    void Place(const SkillPageSkill& entry, int& ox, int& oy) const;
    // The page's height: its lowest icon and a margin, at least kMinHeight.
    int Height() const { return height_; }
    int Positions() const { return static_cast<int>(positions_); }

private:
    const SkillPage& page_;
    int64_t positions_ = 1;
    int height_ = kMinHeight;
};
