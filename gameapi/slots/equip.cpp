#include "gameapi/slots/equip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gameapi/game_api.h"
#include "gameapi/slots/slot_lookup.h"
#include "gfx/avatar_sprite.h"
#include "gfx/path/path_finder.h"
#include "net/requests/item_requests.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

constexpr int kHoe = 1901, kFishingRod = 1902;
constexpr int kSittingAction = 2;
constexpr int kRideLayer = 7;
constexpr int kWorkClothesTemplate = 900;  // body templates above it are work clothes
constexpr int kTurnDistance = 80;
constexpr uint8_t kFishingWater = 0x02;  // the cell bit of fishing water
constexpr int kAttribLevel = 42;

// The requirement checks in the order the player hears of them: the
// attribute pair, the slot of its requirement in the item's block, the key.
struct Requirement {
    int type;
    int index;  // into the eight requirement values
    const char* key;
};
// The block holds level, STR, AGI, DEX, INT, (61), VIT, LUK.
constexpr Requirement kRequirements[] = {
    {7, 2, "equipagi"}, {9, 3, "equipdex"}, {3, 4, "equipint"}, {11, 7, "equipluk"},
    {1, 1, "equipstr"}, {5, 6, "equipvit"},
};

int Requirement16(const CItem& item, int index) {
    return RecI16(item.Attribs(), itemattr::kRequirements + 2 * index);
}

// The client text of a key with its %d and %s filled in order. The text
// table is data: only those two conversions are honoured, each taking the
// next argument of its own type, so a stray one can never read past them.
std::string FillClientText(const char* format, const int* numbers, int numberCount, const char* text) {
    std::string out;
    int nextNumber = 0;
    bool textUsed = false;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            out += std::to_string(nextNumber < numberCount ? numbers[nextNumber++] : 0);
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            if (!textUsed) out += text;
            textUsed = true;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void SayRequirement(const char* key, const char* name, const int* level) {
    const char* format = GetCLInfoText(key);
    if (!format || !*format) {
        ShowSysMsg("%s: %s", key, name);
        return;
    }
    ShowSysMsgText(FillClientText(format, level, level ? 1 : 0, name).c_str());
}

// The leading number of the item's avatar text (its body template).
int BodyTemplate(const CItem& item) {
    char avatar[21] = {};
    std::memcpy(avatar, item.Record() + itemdesc::kAvatar, 20);
    return std::atoi(avatar);
}

}  // namespace

int64_t GetAttribWithBonus(const CRPGAttrib& attrib, int type) {
    if (type < 0 || type + 1 >= kAttribCount) return 0;
    return int64_t{attrib.GetValue(type)} + attrib.GetValue(type + 1);
}

bool CheckEquipState(const CItem& item) {
    CMainPlayer* me = ApiMainPlayer();
    if (!me) return false;
    const AvatarSprite* sprite = me->GetSprite();
    if (sprite && sprite->GetCurrentAction() == kSittingAction) {
        ShowSysMsgText("坐下状态不能换服装");
        return false;
    }
    if (BodyTemplate(item) > kWorkClothesTemplate && me->HasAvatarPart(kRideLayer)) {
        ShowSysMsgText("骑宠状态不能穿渔夫装或者矿工装");
        return false;
    }
    if (Features().HasCoolDownGroup(item.id) && Features().IsCoolingDown(item.id)) {
        ShowSysMsgText("法宝技能冷却中，无法更换此装备");
        return false;
    }
    return true;
}

bool CheckEquipAttributes(const CItem& item) {
    if (item.kind == kItemSkill || !item.IsEquipment()) return true;
    const CMainPlayer* me = ApiMainPlayer();
    if (!me) return false;
    const CRPGAttrib& a = me->Attrib();
    for (const Requirement& r : kRequirements) {
        const int64_t have = GetAttribWithBonus(a, r.type);
        if (have < Requirement16(item, r.index)) {
            SayRequirement(r.key, item.GetName(), nullptr);
            return false;
        }
    }
    const int level = RecU16(item.Attribs(), itemattr::kRequirements);
    if (a.GetValue(kAttribLevel) < level) {
        SayRequirement("equiplevel", item.GetName(), &level);
        return false;
    }
    return true;
}

void WearFromBag(int slot, int target) {
    if (!Features().CheckEquipRequirements(slot, target)) return;
    EquipFromBag(slot, target);
}

void EquipFromBag(int slot, int target) {
    CMainPlayer* me = ApiMainPlayer();
    const CItem* item = FindSlotItem(slotkind::kEquipBag, slot);
    if (!me || !item) return;
    if (!CheckEquipAttributes(*item) || !CanMoveFromSlot(slotkind::kEquipBag, slot) || !CheckEquipState(*item)) return;
    if (me->GetStallState() == 0 && (item->id == kHoe || item->id == kFishingRod)) {
        me->StopMoving();
        if (item->id == kFishingRod) {
            const PathFinder* grid = g_pGameData ? g_pGameData->mapGrid() : nullptr;
            const PointXY& at = me->GetPosition();
            PathPoint point{};
            // The angler faces the first point over fishing water around him.
            if (grid && grid->FindPointOnCircle(point, PathPoint{at.x, at.y}, kTurnDistance, kFishingWater))
                me->FaceTowards(point.x, point.y);
        }
    }
    CmdItemWear(slot, target, g_pItemMgr ? g_pItemMgr->GetActiveSet() : 0);
}
