// Skill areas from arbitrary skill fields and map points, as server skill
// entries and positions can give them: building and testing them must stay
// defined (no overflowing products, no NaN turned into an integer), and a
// built area holds its own corners.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "world/actor/skill_area.h"
#include "world/item/item_desc.h"
#include "world/skill/skill_mgr.h"

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | (at < size ? data[at++] : 0);
        return static_cast<int32_t>(v);
    }
    int16_t Short() { return static_cast<int16_t>(Int() >> 16); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Source in{data, size};
    static const uint8_t record[kSkillDescSize] = {};
    CSkill skill(10003, record);
    skill.s.kind = 2;
    skill.s.areaShape = in.Int() & 3;
    skill.s.areaSize1 = in.Short();
    skill.s.areaSize2 = in.Short();
    const int32_t tx = in.Int(), ty = in.Int(), cx = in.Int(), cy = in.Int();
    SkillArea area;
    if (BuildSkillArea(area, tx, ty, cx, cy, &skill)) {
        FUZZ_CHECK(area.include == 0);
        if (area.shape == SkillArea::kQuadrilateral) {
            // A quadrilateral holds its corners (unless clamped at the 32-bit edge).
            const bool inRange = tx > -100000000 && tx < 100000000 && ty > -100000000 && ty < 100000000 &&
                                 cx > -100000000 && cx < 100000000 && cy > -100000000 && cy < 100000000;
            if (inRange) FUZZ_CHECK(area.Contains(area.a, area.b) && area.Contains(area.e, area.f));
        }
    }
    // Any area over any point.
    SkillArea any;
    any.shape = in.Int() % 6;
    any.a = in.Int(), any.b = in.Int(), any.c = in.Int(), any.d = in.Int();
    any.e = in.Int(), any.f = in.Int(), any.g = in.Int(), any.h = in.Int();
    for (int i = 0; i < 4; ++i) any.Contains(in.Int(), in.Int());
    area.Contains(in.Int(), in.Int());
    return 0;
}
