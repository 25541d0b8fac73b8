// What the server says about the current map and the account: the banned
// item and skill lists, the safe mode and the server's clock.
#include <algorithm>

#include "core/byte_reader.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/map/map_state.h"

namespace {

// Keeps the server's answers for the current map in the shared GameMapState, where later queries
// read them. Each new ban list replaces the old one whole, whether it comes as an id array or as a
// packed body, so an empty or malformed one leaves no bans behind. Lookups are linear searches.
// Safe mode is a stored byte that CheckSafeMode turns into a refusal with a message, and the clock
// is one stored second carried forward by the local tick.
void SetList(std::vector<int32_t>& list, int32_t count, const int32_t* ids) {
    list.clear();
    if (count <= 0 || !ids) return;
    list.assign(ids, ids + count);
}

}  // namespace

// {int8 count; count x int32}: a negative count is none, and the count never
// reaches past the ids the body holds.
void ReadIdListBody(const uint8_t* body, size_t length, std::vector<int32_t>& list) {
    ByteReader r(body, length);
    int8_t count = 0;
    list.clear();
    if (!r.I8(count) || count <= 0) return;
    // A count of 5 with 12 bytes left gives min(5, 3) = 3 ids.
    const size_t n = std::min<size_t>(size_t(count), r.Remaining() / 4);
    for (size_t i = 0; i < n; ++i) {
        int32_t id = 0;
        r.I32(id);
        list.push_back(id);
    }
}

void GameData::SetBannedItems(int32_t count, const int32_t* ids) { SetList(map_->bannedItems, count, ids); }
void GameData::SetBannedSkills(int32_t count, const int32_t* ids) { SetList(map_->bannedSkills, count, ids); }
void GameData::SetBannedItemsFromBody(const uint8_t* body, size_t length) {
    ReadIdListBody(body, length, map_->bannedItems);
}
void GameData::SetBannedSkillsFromBody(const uint8_t* body, size_t length) {
    ReadIdListBody(body, length, map_->bannedSkills);
}

bool GameData::IsItemBannedOnMap(int32_t id) const {
    return std::find(map_->bannedItems.begin(), map_->bannedItems.end(), id) != map_->bannedItems.end();
}

bool GameData::IsSkillBannedOnMap(int32_t id) const {
    return std::find(map_->bannedSkills.begin(), map_->bannedSkills.end(), id) != map_->bannedSkills.end();
}

void GameData::SetSafeMode(uint8_t mode) { map_->safeMode = mode; }
uint8_t GameData::IsSafeMode() const { return map_->safeMode; }

bool GameData::CheckSafeMode(int32_t kind) {
    // Only the value 1 blocks; another value is stored and returned by IsSafeMode but lets the
    // action through. A kind outside 0..3 is still refused, just without a message.
    if (map_->safeMode != 1) return false;
    switch (kind) {
    case 0: ShowSysMsg("%s", "该帐号处于安全模式，不能进行交易。"); break;
    case 1: ShowSysMsg("%s", "该帐号处于安全模式，不能邮寄物品。"); break;
    case 2: ShowSysMsg("%s", "该帐号处于安全模式，不能进行操作。"); break;
    case 3: ShowMessageBox(0, "该帐号处于安全模式，不能进行操作。", 0); break;
    default: break;
    }
    return true;
}

void GameData::SetServerSeconds(int32_t seconds) {
    map_->serverSeconds = seconds;
    map_->serverSecondsTick = services_.GetTick();
}

int32_t GameData::GetServerSeconds() const {
    // Whole elapsed seconds only: 100 set at tick 5000 and read at tick 7999 gives 102.
    return map_->serverSeconds + static_cast<int32_t>((services_.GetTick() - map_->serverSecondsTick) / 1000);
}
