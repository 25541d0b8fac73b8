// Arbitrary card, recipe, state-description, skill-show, sound and limit
// records through the code that reads them: the input is cut into records of
// each table's size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/res_table.h"
#include "fuzz/world_fuzz.h"
#include "world/item/item_mgr.h"
#include "world/res_tables.h"
#include "world/skill/rpg_attrib.h"
#include "world/skill/skill_mgr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("item_records");
    worldfuzz::InWork in;
    // Written once, since no input rewrites this table.
    worldfuzz::WriteSkillTable();
    return 0;
}

namespace {

// Records of `size` bytes from the input, repeated to fill at least two.
void Write(const char* path, int size, const uint8_t* data, size_t length, int keyBase) {
    worldfuzz::WriteTable(path, size, 2, [&](int i, uint8_t* r) {
        // Row i starts 7 * i bytes into the input and wraps round: with 10 input bytes, byte 5 of
        // row 1 is data[(7 + 5) % 10], data[2]. An empty input copies nothing and avoids the
        // modulo by zero.
        for (int k = 0; k < size && length; ++k) r[k] = data[(static_cast<size_t>(i) * 7 + k) % length];
        // Comes after the fill so it replaces the first four bytes: base 6001 gives keys 6001 and
        // 6002, which the lookups below can find. Base 0 leaves the key to the input.
        if (keyBase) bytes::StoreLe32(r, static_cast<uint32_t>(keyBase + i));
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::InWork in;
    // Otherwise tables cached for the previous input could be used in place of the files written
    // next.
    CResTableCache::Instance().Clear();
    Write("resbin/ov_card.bin", 120, data, size, 6001);
    Write("resbin/ov_combine.bin", 136, data, size, 0);
    Write("resbin/ov_refine.bin", 74, data, size, 0);
    Write("resbin/ov_enchase.bin", 136, data, size, 0);
    // An odd first byte gives the records ids 1001 and 1002; an even one or an empty input leaves
    // the ids raw.
    Write("resbin/ov_exceptdesc.bin", kExceptDescRecordSize, data, size, size && data[0] & 1 ? 1001 : 0);
    Write("resbin/ov_skillshow.bin", 100, data, size, 10001);
    Write("resbin/ov_sound.bin", 36, data, size, 10001);
    Write("resbin/ov_skilllimit.bin", 84, data, size, 10002);
    ItemMgr items;
    items.CreateContainers();
    items.GetContainer(3)->SetAt(0, 1002, kItemBag, 1);
    items.GetContainer(2)->SetAt(0, 4001, kItemBag, 99);
    std::string text;
    WriteCardAttribs(text, items.FindCardDesc(6001));
    WriteCardAttribs(text, items.FindCardDesc(6002));
    // The signed cast lets the second argument go negative: 0xFF becomes -1.
    for (int mode = 0; mode < 5; ++mode) items.BuildRecipeList(mode, size ? static_cast<int8_t>(data[0]) : 0, 1);
    for (int index = 0; index < 18; ++index) items.BuildRecipeListFromSelection(4, index, 0, index % 4);
    items.BuildRecipeListFromSelection(3, 1, 0, 0);
    // The names outlive one input, so they are reset before being built from this input's records.
    ResetAttribNames();
    auto descs = LoadCheckedTable("ov_exceptdesc.bin", kExceptDescRecordSize);
    BuildAttribNames(descs.get());
    // Steps through ids 1000 to 1238 with levels 0 to 40; id 1007, for example, is asked at level
    // 23.
    for (int id = 1000; id < 1240; id += 7) text += GetStateLevelEffect(id, id % 41);
    text += GetAttribName(1401);
    CSkillMgr skills("ov_skilldesc.bin");
    for (int id = 10001; id < 10003; ++id) text += skills.FindSkillShow(id) ? "s" : "-";
    return text.size() > (1u << 30);
}
