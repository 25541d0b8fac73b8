// res/weather/svreffect.cfg written from the input as Lua: each few bytes
// choose an entry key and a value (number, text, table or nothing), so the
// runs explore the table reader rather than Lua's syntax. An input starting
// with '#' is used as the file's text as it stands. The table is then used:
// every entry is switched on as the server would.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/world_fuzz.h"
#include "world/effect/effect_mgr.h"

namespace {

EffectMgr* g_mgr = nullptr;

const char* const kKeys[] = {"serverid", "name", "imgname", "attackplayer", "limitnum", "imgstartidx",
                             "imgendidx", "imgdropidx", "dropimgpos_x", "dropimgpos_y", "dropvel_x",
                             "dropvel_y", "emitterrate", "age", "emitteraccumtime", "dropstep", "droprate",
                             "framestep"};
constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);

std::string Value(uint8_t kind, const uint8_t* v) {
    const int32_t n = int32_t(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24);
    char text[64];
    switch (kind % 8) {
    case 0: std::snprintf(text, sizeof text, "%d", n % 64); return text;
    case 1: std::snprintf(text, sizeof text, "%d", n); return text;
    case 2: std::snprintf(text, sizeof text, "%d.%u", n % 1000, unsigned(v[1])); return text;
    case 3: std::snprintf(text, sizeof text, "'%c%c'", 'a' + v[0] % 26, 'a' + v[1] % 26); return text;
    case 4: return "{}";
    case 5: return "1e300";
    case 6: return "-1e300";
    default: return "'DH_TY'";
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("svreffect");
    static EffectMgr mgr(nullptr);
    g_mgr = &mgr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string lua;
    if (size && data[0] == '#') {
        lua.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        lua = "effectlist = {\n {";
        for (size_t i = 0; i + 6 <= size; i += 6) {
            const uint8_t op = data[i];
            if (op == 0xFF) {
                lua += "},\n {";
                continue;
            }
            if (op == 0xFE) {
                lua += "},\n 7,\n {";
                continue;
            }
            lua += kKeys[op % kKeyCount];
            lua += "=" + Value(data[i + 1], data + i + 2) + ", ";
        }
        lua += "}\n}\n";
    }
    worldfuzz::InWork in;
    g_mgr->LoadServerEffectsFromText(lua.c_str());
    int n = 0;
    for (const auto& [id, def] : g_mgr->ServerEffects()) {
        if (++n > 8) break;
        g_mgr->ShowServerEffect(nullptr, id, 0, 100);
        g_mgr->Update(60);
        g_mgr->DrawWeather();
    }
    g_mgr->Update(1000);
    return 0;
}
