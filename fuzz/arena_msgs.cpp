// The arena on the demo world: byte 0 picks one of the messages 63 to 84 the
// list and the room read (and, odd, whether the room's page counts as shown,
// so the room check lets bodies through); the rest is the body. Then every
// getter and every arena script function runs over what the bodies left:
// no count may leave its slots or its list, no read may pass a body.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "features/base/feature_modules.h"
#include "features/social/arena.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "gameapi/chat_lines.h"
#include "ui/script/script_host.h"
#include "world/player/main_player.h"

namespace {

struct ArenaWorld {
    FeatureModules hub;
    ArenaList* list = nullptr;
    ArenaRoom* room = nullptr;
};

ArenaWorld& A() {
    static ArenaWorld& s = *new ArenaWorld;
    if (s.room) return s;
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    s.list = new ArenaList();
    s.room = new ArenaRoom();
    s.hub.Add(std::unique_ptr<FeatureModule>(s.list));
    s.hub.Add(std::unique_ptr<FeatureModule>(s.room));
    s.hub.Install();
    s.hub.RegisterAll(*w.data->scriptHost());
    return s;
}

constexpr int kIds[] = {63, 64, 65, 67, 68, 69, 71, 72, 73, 74, 77, 78, 79, 82, 83, 84};

const char* const kScripts[] = {
    "GetListArenaCount()", "GetListArenaInfo(0)", "GetListArenaInfo(-1)", "GetListArenaInfo(99)",
    "GetArenaListIndexByName('Hero')", "GetArenaInfo()", "GetArenaMapInfo(1, 118)", "GetArenaMapInfo(0, 5)",
    "GetArenaCreateInfo(0)", "GetArenaCreateInfo(1)", "GetArenaCreateInfo(2)", "SetMinArenaLevel(200)",
    "GetArenaCreateInfo(2)", "SetMinArenaLevel(60)", "GetCurArenaMap()", "GetMyArenaTeamInfo()",
    "IsArenaOwner()", "GetArenaMemStatus(0, 1)", "GetArenaMemStatus(1, 4)", "GetArenaMemStatus(7, -3)",
    "GetArenaMemInfo(0, 0)", "GetArenaMemInfo(1, 3)", "GetArenaMemInfo(2, 9)", "GetArenaMemMenu(0, 1)",
    "GetArenaMemMenu(1, 0)", "GetArenaMemMenu(1, 4)", "GetArenaMemMenu(-1, 20)", "ArenaGetMyActionType()",
    "ArenaChangeSight('Hero')", "CanStartArena()", "CanEnterArena(0)", "CanEnterArena(400)", "CanCreateArena()",
    "IsMatchArena()", "SetArenaSortType(3)", "SetArenaSortType(4)", "SetArenaSortType(9)",
    "ChangeMyArenaTeam(1)", "ArenaChat('盟友', 'x')",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ArenaWorld& s = A();
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    SetGlobalQuery(ArenaRoom::kQueryRoomShown, data[0] & 1);
    s.list->listOpen = (data[0] >> 1) & 1;
    const int id = kIds[(data[0] >> 2) % std::size(kIds)];
    w.client->Dispatch(id, size > 1 ? data + 1 : nullptr, static_cast<int>(size - 1));
    FUZZ_CHECK(s.list->GetCount() <= ArenaList::kMaxListed);
    const int mine = s.room->GetMySlot();
    FUZZ_CHECK(mine >= -1 && mine < ArenaRoom::kSlots);
    for (int team = 0; team < 2; ++team) FUZZ_CHECK(s.room->CountTeamMembers(team) <= ArenaRoom::kTeamSize);
    for (int i = -1; i <= s.list->GetCount() && i < 200; ++i) {
        (void)s.list->GetArena(i);
        std::string tip;
        (void)s.list->GetTypeText(ArenaList::kTipType, i, tip);
        ListRow row;
        if (s.list->GetListRow(ArenaList::kRowKind, i, row))
            FUZZ_CHECK(row.number[3] >= 0 && std::memchr(row.text[0], 0, sizeof row.text[0]) != nullptr);
    }
    (void)s.room->FindSlotByName("Hero");
    s.room->Tick(static_cast<uint32_t>(size) * 100);
    FUZZ_CHECK(s.room->lockMs() >= 0 && s.room->lockMs() <= ArenaRoom::kMaxLockSeconds * 1000);
    (void)s.room->GetArenaOwnerName();
    if (CMainPlayer* me = w.data->mainPlayer())
        if (me->GetTeam()) FUZZ_CHECK(me->GetTeam()->Count() <= PlayerTeam::kCapacity);
    ScriptHost& host = *w.data->scriptHost();
    for (const char* script : kScripts) (void)host.DoString(script);
    // A list left long is cut for the next input.
    if (s.list->GetCount() > 300) s.list->Clear();
    return 0;
}
