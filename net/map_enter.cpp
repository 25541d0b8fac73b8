#include "net/map_enter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/account_data.h"
#include "core/log.h"
#include "ui/widget/ui_glue.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/skill/skill_mgr.h"

namespace me = map_enter;

namespace {

int32_t I32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

std::string Text(const uint8_t* p, int width) {
    int n = 0;
    while (n < width && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

// A counted list's count, never more than its capacity.
int Count(const uint8_t* body, int at, int capacity) { return std::min<int>(body[at], capacity); }

// The character's bags and skills of a first entry.
void LoadPlayerData(const uint8_t* body) {
    if (g_pItemMgr) {
        const int items = Count(body, me::kItemCount, me::kMaxItems);
        for (int i = 0; i < items; ++i) {
            const uint8_t* e = body + me::kItems + i * me::kItemSize;
            CItemContainer* c = g_pItemMgr->GetContainer(e[0]);
            if (!c) {
                LogError("map entry: no container %d", e[0]);
                continue;
            }
            const int id = I32(e + 2);
            if (id == 0)
                c->RemoveAt(e[1]);
            else
                c->SetAt(e[1], id, kItemBag, std::max(1, I32(e + 6)));
        }
        // The worn items go to the current equipment set.
        if (CItemContainer* set = g_pItemMgr->GetActiveEquipContainer()) {
            const int equips = Count(body, me::kEquipCount, me::kMaxEquips);
            for (int i = 0; i < equips; ++i) {
                const uint8_t* e = body + me::kEquips + i * me::kEquipSize;
                if (const int id = I32(e + 1)) set->SetAt(e[0], id, kItemBag, 1);
            }
        }
    }
    if (g_pSkillMgr) {
        g_pSkillMgr->SetProfession(body[me::kProfession] >> 4);
        g_pSkillMgr->ApplySkillList(body + me::kSkills, static_cast<size_t>(me::kMaxSkills * me::kSkillSize),
                                    Count(body, me::kSkillCount, me::kMaxSkills));
    }
}

struct MapPlayerValues {
    struct Attrib {
        int type;
        int32_t value;
    };
    struct Look {
        int part;
        int32_t number;
    };
    int32_t actorId = 0;
    std::string name, templateId;
    int profession = 0, baseProfession = 0, gender = 0;
    std::vector<Attrib> attribs;
    std::vector<Look> looks;
};

bool HasMapPlayer() { return false; }
bool CreateMapPlayer(const MapPlayerValues&) { return false; }
void PlaceMapPlayer(int32_t, int32_t, int32_t, int) {}

// What a first entry makes of the character: the main player with its look,
// name, profession, gender and attributes.
MapPlayerValues PlayerValues(const uint8_t* body) {
    MapPlayerValues v;
    v.actorId = I32(body + me::kActorId);
    v.name = Text(body + me::kName, 32);
    v.templateId = Text(body + me::kTemplate, 16);
    v.profession = body[me::kProfession] >> 4;
    v.baseProfession = body[me::kProfession] & 15;
    v.gender = body[me::kGender];
    const int attribs = Count(body, me::kAttribCount, me::kMaxAttribs);
    for (int i = 0; i < attribs; ++i) {
        const uint8_t* a = body + me::kAttribs + i * me::kAttribSize;
        v.attribs.push_back({static_cast<int>(a[0] | a[1] << 8), I32(a + 2)});
    }
    const int looks = Count(body, me::kLookCount, me::kMaxLooks);
    for (int i = 0; i < looks; ++i) {
        const uint8_t* l = body + me::kLooks + i * me::kLookSize;
        v.looks.push_back({l[0], I32(l + 1)});
    }
    return v;
}

void ShowWorldPage() {
    if (std::strcmp(GetCurScreenName(), "gameui") == 0) return;
    ShowScreen("gameui");
    for (uint32_t id : {1124u, 1124u, 1236u, 1238u, 1274u, 1307u, 1308u}) DispatchGameEvent(id, id == 1124u ? 0 : 0, 0);
    for (uint32_t id : {1239u, 1240u, 1226u, 1227u, 1231u, 1229u}) DispatchGameEvent(id, -1, 0);
}

}  // namespace

void OnMapEnter(const uint8_t* body, int) {
    GameData* data = g_pGameData;
    if (!data) return;
    if (body[me::kHasTime]) data->SetServerSeconds(I32(body + me::kServerSeconds) ? I32(body + me::kServerSeconds) : I32(body + me::kSeconds));
    data->SetBannedItemsFromBody(body + me::kBannedItemCount, 1 + me::kMaxBanned * 4);
    data->SetBannedSkillsFromBody(body + me::kBannedSkillCount, 1 + me::kMaxBanned * 4);
    data->SetSafeMode(body[me::kSafeMode]);

    const bool changeOnly = body[me::kMapChangeOnly] != 0;
    if (changeOnly) {
        if (!HasMapPlayer()) {
            LogError("map change without a main player");
            return;
        }
        UiMessageBox(0, "", "Message", 0);
        data->ForgetMessageBox();
    } else {
        const MapPlayerValues player = PlayerValues(body);
        LoadPlayerData(body);
        if (!CreateMapPlayer(player)) LogError("map entry: the main player could not be made (%s)", player.templateId.c_str());
        data->OnEnterWorld(player.name.c_str());
    }

    const std::string file = Text(body + me::kMapFile, 32);
    if (file.empty()) return;
    const std::string name = Text(body + me::kMapName, 64);
    if (!data->EnterMap(file.c_str(), name.c_str(), I32(body + me::kMapId), body[me::kMapFlag])) {
        LogError("failed to load map %s", file.c_str());
        return;
    }
    const int32_t x = I32(body + me::kX), y = I32(body + me::kY);
    PlaceMapPlayer(I32(body + me::kInstance), x, y, body[me::kFacing] * 2);
    data->CenterViewOnPlayer();
    data->ForgetMessageBox();
    DispatchGameEvent(1284, -1, 0);
    if (x >= 0 && y >= 0) {
        SetGameState(kStateInGame);
        if (body[me::kMapFlag] == 0) data->ShowActionHint(6);
        ShowWorldPage();
        DispatchGameEvent(1124, 5, 0);
        ShowUiCursor(true);
    } else {
        SetGameState(kStateLoadingMap);
    }
    DispatchGameEvent(1424, changeOnly ? 1 : 0, 0);
}
