// A map's label files: townspeople from ".npc" text and ways out from
// ".link" text; every label is a known kind of the fixed size, and a way out
// names a defined map at a known region.
#include <map>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "gfx/ini_text.h"
#include "world/map/map_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<MapLabel> labels;
    if (data[0] & 1) {
        IniText ini;
        ini.LoadText(text);
        ReadNpcLabels(ini, labels);
        for (const MapLabel& l : labels) {
            FUZZ_CHECK(l.kind == kMapLabelNpc && l.width == 8 && l.height == 8);
            FUZZ_CHECK(!l.name.empty());
        }
    } else {
        const std::map<int32_t, MapDef> defs{{1, {"qw0001", "qw0001", "东门镇"}}, {2, {"qw0002", "qw0002", "西郊"}}};
        auto regionPos = [](int id, int* x, int* y) {
            if (id < 1 || id > 4) return false;
            *x = id * 100;
            *y = id * 50;
            return true;
        };
        ReadLinkLabels(text, regionPos, defs, labels);
        for (const MapLabel& l : labels) {
            FUZZ_CHECK(l.kind == kMapLabelLink);
            FUZZ_CHECK(l.x >= 100 && l.x <= 400 && l.y == l.x / 2);
            FUZZ_CHECK(l.name == "东门镇" || l.name == "西郊");
        }
    }
    return 0;
}
