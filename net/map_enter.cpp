#include "net/map_enter.h"

#include <algorithm>
#include <cstdlib>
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
#include "world/player/main_player.h"
#include "gfx/avatar_sprite.h"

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

bool HasMapPlayer() { return g_pGameData && g_pGameData->mainPlayer(); }

// The main player of a first entry: its body template ("A141": template
// 141), id, name, profession, gender, attributes and the parts it shows.
bool CreateMapPlayer(const MapPlayerValues& v) {
    const int templateId = v.templateId.size() > 1 ? std::atoi(v.templateId.c_str() + 1) : -1;
    CMainPlayer* p = g_pGameData->CreateMainPlayer(templateId);
    if (!p) return false;
    p->SetId(v.actorId);
    p->HandleEvent(3, v.actorId, 0);
    p->SetName(v.name.c_str());
    p->SetProfession(v.profession);
    p->SetBaseProfession(v.baseProfession);
    p->SetGender(v.gender);
    for (const auto& a : v.attribs)
        if (a.type >= 0 && a.type < 512) p->Attrib().SetValue(a.type, a.value);
    if (AvatarSprite* s = p->GetSprite())
        for (const auto& l : v.looks) s->SetPart(l.part, l.number);
    return true;
}

void PlaceMapPlayer(int32_t instance, int32_t x, int32_t y, int facingDegrees) {
    CMainPlayer* p = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!p) return;
    (void)instance;  // kept with the main player once the instance module exists
    p->SetPosition(x, y);
    p->SetDirection(static_cast<float>(facingDegrees));
}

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
    ShowScreen("gameui");
    // The world page's panels start from nothing.
    static const struct {
        uint32_t id;
        intptr_t value;
    } kEvents[] = {{1124, 0},  {1124, 1},  {1236, 0},  {1238, 0},  {1274, 0},  {1307, 0},  {1308, 0},
                   {1239, -1}, {1240, -1}, {1226, -1}, {1227, -1}, {1231, -1}};
    for (const auto& e : kEvents) DispatchGameEvent(e.id, e.value, 0);
    DispatchGameEvent(1229, GameEventArgs::IntText(-1, ""));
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
        data->mainPlayer()->HandleEvent(11, I32(body + me::kActorId), 0);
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
        if (std::strcmp(GetCurScreenName(), "gameui") != 0) {
            ShowWorldPage();
            const int number = I32(body + me::kMapId) & 0xFFFF;
            if (number != 21000 && number != 22000 && number != 23000) data->ShowActionHint(30);
        }
        DispatchGameEvent(1124, 5, 0);
        ShowUiCursor(true);
    } else {
        SetGameState(kStateLoadingMap);
    }
    DispatchGameEvent(1424, changeOnly ? 1 : 0, 0);
}
