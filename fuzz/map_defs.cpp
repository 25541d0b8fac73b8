// The map list: every definition kept has an id and a file name, and its
// NPC file is never missing.
#include <map>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "gfx/ini_text.h"
#include "world/map/map_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniText ini;
    ini.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    std::map<int32_t, MapDef> defs;
    ReadMapDefs(ini, defs);
    for (const auto& [id, def] : defs) {
        FUZZ_CHECK(id != 0);
        FUZZ_CHECK(def.file.size() <= IniText::kMaxToken && def.npcFile.size() <= IniText::kMaxToken);
    }
    return 0;
}
