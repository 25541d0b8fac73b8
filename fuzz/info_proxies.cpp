// Bytes as the character page's inputs: a 512-value attribute block, a
// state-detail entry whose four modifiers every active state applies, a
// 138-byte pet record, then steps that read a key of the player or pet view
// or write a number into one. The points preview stays within what the
// request can carry and the derived values within their ranges.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "gameapi/pages/pages.h"
#include "gameapi/pages/points.h"
#include "net/world/pet_records.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/skill/rpg_state.h"

namespace {

constexpr const char* kKeys[] = {
    "expiretime", "exptotal", "exptimes", "expleft", "expleftstore", "name", "family", "title", "suitname",
    "racename", "profname", "race", "gender", "suitid", "curwear", "ASPD", "MSPD", "sec_hurtabsorb_add",
    "sec_hurtabsorb_mul", "sec_mhurtabsorb_add", "sec_mhurtabsorb_mul", "sec_critical", "sec_mcritical",
    "sec_finalhit", "sec_finalflee", "sec_aspd", "sec_mspd", "isinteam", "STR", "INT", "VIT", "AGI", "DEX", "SPI",
    "LUK", "POINTS", "LEVEL", "MINATK", "prename", "nickname", "HABIT", "STARVE", "TRUST", "CURHP", "MAXHP",
    "CURSP", "MAXSP", "EXP", "IsNotHide", "IsNotHideOpen", "arousal", "EXPUP", "loveppPoint", "holyppPoint",
    "nokey",
};
constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
constexpr size_t kAttribBytes = 512 * 4;

// Shared by every state: Detail ignores its arguments and hands out this one buffer, so rewriting
// it for an input changes the entry behind each lookup.
uint8_t g_detail[kExceptDetailEntrySize];
const uint8_t* Detail(int, int) { return g_detail; }

// Copies at most `want` bytes and moves data and size past them. With 3 bytes left and 5 wanted it
// copies 3 and leaves size 0; the rest of `out` stays as it was, so callers clear their buffers
// first. The test on n keeps memcpy away from a null pointer when the input is empty.
size_t Take(const uint8_t*& data, size_t& size, void* out, size_t want) {
    const size_t n = size < want ? size : want;
    if (n) std::memcpy(out, data, n);
    data += n;
    size -= n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* L = nullptr;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    // The Lua state and the lookup are set up on the first input and kept, as is the world, so
    // what an input can change has to be set again below.
    if (!L) {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_register(L, "GetMainPlayerInfo", LuaGetMainPlayerInfo);
        lua_register(L, "GetMainPetInfo", LuaGetMainPetInfo);
        SetExceptDetailLookup(Detail);
    }
    CMainPlayer* me = w.data->mainPlayer();
    uint8_t attribs[kAttribBytes] = {};
    Take(data, size, attribs, sizeof attribs);
    for (int t = 0; t < 512; ++t) me->Attrib().SetValue(t, bytes::LoadLeI32(attribs + 4 * t));
    // Drops the points preview left by the previous input before this one builds its own.
    me->SecondAttrib().Clear();
    // Without this a short input would keep modifiers from the previous one, and a failure would
    // not repeat from its input alone.
    std::memset(g_detail, 0, sizeof g_detail);
    Take(data, size, g_detail, sizeof g_detail);
    uint8_t active = 0;
    Take(data, size, &active, 1);
    CRPGStateTable& states = me->States();
    // The first `active` slots run and the others stop: with 5, slots 0 to 4 get 1000 and slot 5
    // onwards gets 0, which also ends states from the last input.
    for (int i = 0; i < kStateCount; ++i)
        if (RPGStateSlot* s = states.GetSlot(i)) s->duration = i < active ? 1000 : 0;
    uint8_t pet[1 + petrec::kSize] = {3};
    Take(data, size, pet + 1, petrec::kSize);
    CItem* item = g_pItemMgr->GetContainer(24)->SetAt(0, kPetItemId, kItemBag, 1);
    if (item) item->SetAttribs(pet, sizeof pet);
    g_pItemMgr->SelectPet(item ? 0 : -1);

    // The two calls below must leave the player view at stack index 1 and the pet view at index 2,
    // because the steps address them by number.
    lua_settop(L, 0);
    lua_getglobal(L, "GetMainPlayerInfo");
    lua_call(L, 0, 1);
    lua_getglobal(L, "GetMainPetInfo");
    lua_call(L, 0, 1);
    // A step is one selector byte and a four-byte little-endian number. A tail shorter than 5
    // bytes is ignored.
    while (size >= 5) {
        uint8_t step[5];
        Take(data, size, step, sizeof step);
        // Bit 0 picks the view, the upper seven bits the key, and bit 7 also makes the step a
        // write. For 0x85 the view is 2 and the key 66 % 55 = 11, "race", which is written.
        const int view = (step[0] & 1) + 1;
        const char* key = kKeys[(step[0] >> 1) % kKeyCount];
        // Indexing nil would raise a Lua error outside any protected call and end the process. The
        // step is already consumed, so the loop still advances.
        if (lua_isnil(L, view)) continue;
        if (step[0] & 0x80) {
            lua_pushnumber(L, static_cast<lua_Number>(bytes::LoadLeI32(step + 1)));
            // Pops the number it stores, so the stack is back to the two views without a lua_pop.
            lua_setfield(L, view, key);
            for (int t : {1, 3, 5, 7, 9, 61}) FUZZ_CHECK(me->SecondAttrib().GetValue(t) >= 0 && me->SecondAttrib().GetValue(t) <= 0xFFFF);
            continue;
        }
        lua_getfield(L, view, key);
        // lua_tonumber gives 0 for a value that is not a number, so a missing key fails the lower
        // bound too.
        if (view == 1 && (!std::strcmp(key, "sec_critical") || !std::strcmp(key, "sec_mcritical")))
            FUZZ_CHECK(lua_tonumber(L, -1) >= 5 && lua_tonumber(L, -1) <= 95);
        if (view == 2 && !std::strcmp(key, "arousal")) {
            const size_t n = lua_objlen(L, -1);
            FUZZ_CHECK(n % 2 == 0 && n <= 254);
        }
        lua_pop(L, 1);
    }
    DistributePlayerPoints(*me);
    // Checked again because the distribution may change these values after the last write step.
    for (int t : {1, 3, 5, 7, 9, 61}) FUZZ_CHECK(me->SecondAttrib().GetValue(t) >= 0 && me->SecondAttrib().GetValue(t) <= 0xFFFF);
    ConfirmPlayerPoints(me, false);
    return 0;
}
