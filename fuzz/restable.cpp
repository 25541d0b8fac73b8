// Arbitrary bytes as resbin/t.bin, loaded as a table, a slot file and into a
// fixed array, then searched; then the same bytes as each table of the item
// modules, which check the record size against the furthest byte they read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/rec_table.h"
#include "core/res_table.h"
#include "features/items/auto_supply.h"
#include "features/items/cooldowns.h"
#include "features/items/item_use_target.h"
#include "features/items/special_use.h"
#include "features/items/suit_tips.h"

static int g_sink;
static std::filesystem::path g_home;
static std::filesystem::path g_work;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_home = std::filesystem::current_path();
    g_work = std::filesystem::temp_directory_path() / ("fuzz_restable_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(g_work / "resbin");
    return 0;
}

namespace {

// The loaders read "resbin\<name>" from the working folder; the fuzzer's own
// paths are relative to where it started.
struct InWork {
    InWork() { std::filesystem::current_path(g_work); }
    ~InWork() { std::filesystem::current_path(g_home); }
};

void WriteTable(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen((std::string("resbin/") + name).c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The item modules' consumers over the same bytes: every lookup by index and
// by the keys the bytes hold.
int ItemTables(const uint8_t* data, size_t size) {
    // One table a run, picked by the first byte; the others are missing.
    static const char* const kNames[] = {"ov_itemcool.bin",      "ov_supply.bin",    "ov_transdesc.bin", "ov_callnpc.bin",
                                         "ov_twoholeavatar.bin", "ov_avatararm.bin", "ov_item.bin",      "ov_excesuit.bin"};
    for (const char* name : kNames) std::remove((std::string("resbin/") + name).c_str());
    WriteTable(kNames[size ? data[0] % 8 : 0], data, size);
    CResTableCache::Instance().Clear();
    int sum = 0;
    const int32_t key = size >= 8 ? static_cast<int32_t>(data[4] | data[5] << 8 | data[6] << 16 | uint32_t(data[7]) << 24) : 0;
    ReloadCoolDownTable();
    sum += HasCoolDownGroup(key) + GetCoolDownTime(key, 1);
    StartCoolDown(key);
    sum += IsCoolingDown(key);
    ClearCoolDowns();
    ItemUseTarget use;
    use.LoadTables();
    use.LoadTwoHoleAvatarTable();
    use.BeginTransportListUse(1, 0, key);
    const int n = use.CountTransportDestinations(key);
    for (int i = -1; i <= n && i < 64; ++i)
        if (const char* name = use.GetTransportDestinationName(i)) sum += name[0];
    for (int i = -1; i <= use.GetCallNpcCount() && i < 64; ++i)
        if (const uint8_t* r = use.GetCallNpcRecord(i)) sum += r[0];
    sum += use.IsTwoHoleAvatarItem(key) + use.IsWeaponLookCloakItem(key) + use.GetTransportRecordCount();
    ItemSpecialUse special;
    special.LoadTable();
    if (const CResTable* t = special.table())
        for (int i = 0; i < t->count && i < 64; ++i) sum += special.FunctionOf(static_cast<const uint8_t*>(t->GetAt(i)));
    AutoItemMgr supply;
    supply.LoadTable();
    supply.Reload(255, true);
    sum += supply.GetHpCandidateCount() + supply.GetSpCandidateCount();
    for (int k = 1; k <= 8; ++k) sum += static_cast<int>(supply.ListRows(k, "30").size());
    SuitTips suits;
    suits.LoadTable();
    if (const uint8_t* r = FindSuitRecord(key)) sum += r[0];
    CResTableCache::Instance().Clear();
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InWork in;
    std::FILE* f = std::fopen("resbin/t.bin", "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    ClientLog::ResetErrorTexts();
    CResTable t("t.bin");
    int sum = 0;
    for (int i = -1; i <= t.count && i < 64; ++i)
        if (const void* r = t.GetAt(i)) sum += *static_cast<const uint8_t*>(r);
    for (int key : {0, 1, -1, 100, 0x7FFFFFFF, -0x7FFFFFFF - 1})
        if (const void* r = t.Find(key)) sum += *static_cast<const uint8_t*>(r);
    CResChunkFile c("t.bin", 2);
    if (const void* r = c.Find(1)) sum += *static_cast<const uint8_t*>(r);
    std::vector<uint8_t> slots(256);
    RecTableLoadInto("resbin/t.bin", slots.data(), static_cast<int>(slots.size()), 16);
    g_sink = g_sink + sum + ItemTables(data, size);
    return 0;
}
