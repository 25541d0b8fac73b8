// The actor record tables written from the input (sizes right, short or
// long), loaded by a new actor manager and read through every lookup and
// through actor creation.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/actor_fuzz.h"
#include "fuzz/fuzz_check.h"

namespace {

// Writes the record tables in turn from the input, a mode byte giving each its record size and
// count, then builds a fresh ActorMgr that meets those files in whatever shape they came. Ids the
// tables may lack go through lookups and actor creation, where names must end within their bounds,
// and the hair lists are read from one before the start to one past the end. A table the input
// does not reach is not rewritten.
struct TableShape {
    const char* path;
    int size;
};
const TableShape kTables[] = {
    {"resbin/ov_cmon.bin", 68},         {"resbin/ov_levelup.bin", 244},   {"resbin/ov_npc.bin", 68},
    {"resbin/ov_hairstyle.bin", 56},    {"resbin/ov_haircolor.bin", 40},  {"resbin/ov_spec.bin", 144},
    {"resbin/ov_footmark.bin", 59},     {"resbin/ov_footmarkicon.bin", 20}, {"resbin/ov_exceptdetail.bin", 14568},
    {"resbin/ov_itemshieldfunc.bin", 548},
};

actorfuzz::World* g_world = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static actorfuzz::World world("actor_tables");
    g_world = &world;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::InWork in;
    size_t at = 0;
    for (const TableShape& t : kTables) {
        if (at >= size) break;
        const uint8_t mode = data[at++];
        // One mode byte sets both size and count: 0xA1 is 161, whose remainder 2 makes records
        // three bytes too long, and 161 >> 5 gives 5 of them.
        const int recordSize = t.size + (mode % 3 == 0 ? -1 : mode % 3 == 1 ? 0 : 3);
        const int count = mode >> 5;
        const uint8_t* src = data + at;
        const size_t avail = size - at;
        // When the mode byte was the last one, avail is 0 and the fill loop stops before it would
        // divide by it.
        worldfuzz::WriteTable(t.path, recordSize, count, [&](int i, uint8_t* r) {
            // Records repeat the remaining input, so short inputs still fill them.
            for (int k = 0; k < recordSize && avail; ++k) r[k] = src[(size_t(i) * 7 + size_t(k)) % avail];
        });
        // Moves 16 bytes on however much the records read, so tables share input. The position may
        // pass the end; the test at the loop's top catches that before size - at could wrap.
        at += 16;
    }
    ActorMgr mgr(g_world->templates.get());
    int avatar = 0, type = 0;
    for (int id : {1001, 2001, 2002, 0, -1, 0x7FFFFFFF}) {
        const char* name = mgr.LookupMonster(id, &avatar, &type, id & 3);
        FUZZ_CHECK(name != nullptr && std::strlen(name) < 64);
        // Ids repeat on purpose of the mask: 1001 and 2001 both map to actor 11, and -1 and
        // 0x7FFFFFFF to 17, so creation can meet an id in use.
        Actor* a = mgr.CreateActor(10 + (id & 7), id & 1 ? kActorMonster : kActorPet, id, 0, id & 3);
        if (a) FUZZ_CHECK(std::strlen(a->GetName()) < Actor::kNameSize);
        mgr.GetNpcName(id);
        mgr.FindFootmark(id);
        mgr.FindFootmarkByCode(id & 0xFFFF);
        if (const uint8_t* icon = mgr.FindFootmarkIcon(id)) ActorMgr::FootmarkIconLook(icon, id & 7);
        mgr.FindLevelUpRecord(id & 0xFFFF, 1);
    }
    for (int i = 0; i < 4; ++i) {
        TitleEffectRecord titleEffect;
        if (mgr.TitleEffectAt(i, titleEffect)) FUZZ_CHECK(std::strlen(titleEffect.title) <= 32 && std::strlen(titleEffect.effectFile) <= 32);
    }
    const int styles = mgr.BuildHairStyleList();
    for (int i = -1; i <= styles; ++i) mgr.GetHairStyleAt(i), mgr.GetHairColorAt(i);
    const int colours = mgr.BuildHairColorList();
    for (int i = -1; i <= colours; ++i) mgr.GetHairStyleAt(i), mgr.GetHairColorAt(i);
    for (int i = -1; i <= 240; i += 7) mgr.GetExceptDetail(i, 1 + (i & 63));
    mgr.IsItemShielded(12);
    mgr.Update(16);
    return 0;
}
