/*
 * Assembles what the script shows when the player points at, inspects or compares a slot.
 * BuildTooltip answers special types itself or through the tooltip sources and sends the rest to
 * DescribeSlotThing; BuildInfotip adds lock state and fills the card icon row; BuildCompareTip
 * describes the worn piece or selected pet instead. All three share the request-and-buffers
 * pattern of Texts and RequestInto. The Lua functions at the end only turn the results into tables
 * or a string.
 */
#include "gameapi/describe/tooltips.h"

#include <lua.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/res_table.h"
#include "gameapi/describe/describe_slot.h"
#include "gameapi/describe/quality.h"
#include "gameapi/describe/soul_info.h"
#include "gameapi/describe/text_out.h"
#include "gameapi/game_api.h"
#include "gameapi/slots/slot_lookup.h"
#include "gameapi/tooltip_sources.h"
#include "net/secu_lock.h"
#include "net/world/timed_lock_msgs.h"
#include "platform/clock.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_state.h"
#include "world/world_features.h"

namespace {

// The inspect view cuts description and body at 1024 bytes, although its buffers have the full
// 4096.
constexpr int kNameSize = 256, kTextSize = 4096, kInfoTextSize = 1024;
constexpr int kMapPoint = 122, kPetExpCard = 173, kCopyHint = 138, kOutfitTimer = 171;
constexpr int kCardIcons = 16;
constexpr int kForever = 3650;
constexpr int kLockFull = 0x8000, kLockPartial = 0x4000;
constexpr int kShoeRingItem = 24640;
constexpr int kMsPerHour = 3600000;
constexpr int kAncientCards = 187;
constexpr int kFirstTaskList = 103, kTaskHint = 106;
// The special-use record (ov_item.bin): the time-limited mark and the days.
constexpr int kTimeLimitedMark = 214, kLifetimeDays = 219, kItemRecordEnd = 223;

// Types whose texts the feature modules write (dialog status, masters,
// arena, battle queue, butler, ranking, the tracked task's hint).
bool IsFeatureType(int type) {
    return type == 166 || type == 144 || type == 179 || (type >= kFirstTaskList && type <= kTaskHint) ||
           (type >= 128 && type <= 130) || type == 175 || (type >= 140 && type <= 142);
}

struct NamedSlot {
    int slot;
    const char* name;
};
// Indexed by slot number; slot 11 has no name, so an empty slot there shows no text.
constexpr const char* kWornSlotNames[18] = {"面饰", "帽子", "项链", "武器", "盾牌", "手套", "戒指", "服装", "鞋子",
                                            "背包", "法宝", "",     "耳环", "手镯", "腰带", "玉佩", "护符", "胸针"};
constexpr const char* kFashionSlotNames[7] = {"普通时装", "耳环", "手镯", "腰带", "玉佩", "胸针", "护符"};

// The buffers of one description, on the heap (three 4 KiB texts).
struct Texts {
    char name[kNameSize];
    char desc[kTextSize];
    char body[kTextSize];
};

// A request writing into t, its description and body cut at textSize.
DescribeRequest RequestInto(Texts& t, int textSize) {
    DescribeRequest r;
    r.name = t.name, r.nameSize = kNameSize;
    r.desc = t.desc, r.descSize = textSize;
    r.body = t.body, r.bodySize = textSize;
    return r;
}

// The special-use record of a time-limited item: its mark and its days.
bool FindTimeLimit(int id, int& days) {
    const CResTable* t = CResTableCache::Instance().GetTable("ov_item.bin");
    // The days are four bytes at offset 219, so a record must reach byte 223 before it is read.
    if (!t || !t->RequireRecordSize(kItemRecordEnd)) return false;
    const uint8_t* r = static_cast<const uint8_t*>(t->Find(id));
    if (!r || r[kTimeLimitedMark] != 1) return false;
    days = RecI32(r, kLifetimeDays);
    return true;
}

int32_t ServerNow() { return g_pGameData ? g_pGameData->GetServerSeconds() : 0; }

// Adds the extra lines in a fixed order: remaining time, suit, limited goods, validity dates, soul
// status. Each block is skipped when it does not apply.
void AppendTimeAndFeatureLines(TextOut& out, const CItem& item) {
    int days = 0;
    if (FindTimeLimit(item.id, days))
        out.Addf("\n%s", TimeLimitedLine(days, item.AttribI32(itemattr::kFirstUseTime), ServerNow()).c_str());
    std::string suit;
    if (item.IsEquipment()) GetTooltipSources().BuildSuitTooltip(item, suit);
    if (!suit.empty()) out.Addf("\n%s", suit.c_str());
    std::string limited;
    if (item.kind == kItemShop && GetTooltipSources().GetLimitedGoodsText(item, limited) && !limited.empty())
        out.Add(limited);
    const uint8_t* rec = item.Record();
    if ((item.IsCollectible() || item.IsConsumable()) && !item.IsPet()) {
        const int32_t from = RecI32(rec, itemdesc::kValidFrom), until = RecI32(rec, itemdesc::kValidUntil);
        // One set end is enough to write both dates.
        if (from != 0 || until != 0) {
            auto date = [](int32_t s) {
                const platform::LocalTime t = platform::LocalTimeAt(s);
                char text[48];
                std::snprintf(text, sizeof text, "%.2d/%.2d/%.2d %.2d:%.2d", t.year % 100, t.month, t.day, t.hour, t.minute);
                return std::string(text);
            };
            out.Addf("\n起始时间: %s\n结束时间: %s", date(from).c_str(), date(until).c_str());
        }
    }
    AppendSoulStatus(out, item);
}

}  // namespace

const char* EmptySlotName(int container, int slot) {
    if (container == 5 || container == 6) return slot >= 0 && slot < 18 ? kWornSlotNames[slot] : "";
    if (container == 56 || container == 57) return slot >= 0 && slot < 7 ? kFashionSlotNames[slot] : "";
    return "";
}

// Positions 1 to 12 lead to slots 0 to 11, and 14 to 19 to slots 12 to 17. Position 13 and
// anything out of range compare with slot 3, the weapon.
int CompareSlotOfPosition(int position) {
    if (position >= 0 && position <= 12) return position - 1;
    if (position >= 14 && position <= 19) return position - 2;
    return 3;
}

// A lifetime of 3650 days means permanent. Otherwise the end is start plus days, computed in 64
// bits: 93784 seconds left show "1天2小时3分钟4秒". Past the end the time stays at 0 and only "0秒" is
// written.
std::string TimeLimitedLine(int days, int64_t start, int64_t now) {
    if (days == kForever) return "/C21剩余时间: 永久";
    const int64_t left = std::max<int64_t>(0, int64_t{days} * 86400 + start - now);
    std::string out = "/C21剩余时间: ";
    char part[32];
    if (left > 86400) std::snprintf(part, sizeof part, "%lld天", static_cast<long long>(left / 86400)), out += part;
    if (left > 3600) std::snprintf(part, sizeof part, "%lld小时", static_cast<long long>(left % 86400 / 3600)), out += part;
    if (left > 60) std::snprintf(part, sizeof part, "%lld分钟", static_cast<long long>(left % 3600 / 60)), out += part;
    std::snprintf(part, sizeof part, "%lld秒", static_cast<long long>(left % 60));
    return out + part;
}

std::string LimitedGoodsLine(const char* text, int limit, int sold, int64_t nextListing) {
    // Selling 12 of 10 leaves 0 rather than -2, and a negative sold count cannot raise the rest
    // above the limit. The max keeps the upper bound from falling below 0, which clamp requires.
    const int left = static_cast<int>(std::clamp<int64_t>(int64_t{limit} - sold, 0, std::max(limit, 0)));
    // Built aside: the text goes in once, never formatted into itself.
    auto line = std::make_unique<char[]>(kTextSize);
    TextOut out(line.get(), kTextSize);
    // While goods are left the next listing time is omitted.
    if (left > 0) {
        out.Addf("%s\n/C20限量: 限量出售%d个,道具剩余%d个/C00", text, limit, left);
        return out.c_str();
    }
    // Stands as the date when no next listing is known.
    char when[64] = "0/0/0";
    if (nextListing > 0) {
        // At 14:58:20 the step adds 2 * 60 - 20 = 100 seconds and lands on 15:00:00. Adding
        // seconds and converting again lets the hour, day, month and year carry by themselves.
        platform::LocalTime t = platform::LocalTimeAt(nextListing);
        // A listing due at minute 58 or later counts as the next hour, which
        // at 23:58 is hour 0 of the next day.
        if (t.minute >= 58) t = platform::LocalTimeAt(nextListing + (60 - t.minute) * 60 - t.second);
        std::snprintf(when, sizeof when, "%d年%.2d月%.2d日%.2d时", t.year, t.month, t.day, t.hour);
    }
    out.Addf("%s\n/C20限量: 限量出售%d个, 下次上架时间为%s, 道具剩余%d个/C00", text, limit, when, left);
    return out.c_str();
}

std::string UnlockDateText(int64_t seconds) {
    const platform::LocalTime t = platform::LocalTimeAt(seconds);
    const int sinceBase = t.year - 1900;
    char text[48];
    // Years 1900 to 1950 are shown a century later, so 1930 becomes 2030; later years stay as they
    // are, 2025 being 125 + 1900.
    std::snprintf(text, sizeof text, "%d年%d月%d日", sinceBase <= 50 ? sinceBase + 2000 : sinceBase + 1900, t.month, t.day);
    return text;
}

// Special types return early; everything else is described as a slot. hostType and hostIndex
// matter only for the map point.
TooltipText BuildTooltip(int type, int index, int hostType, int hostIndex) {
    TooltipText tip;
    tip.type = type;
    tip.index = index;
    std::string text;
    // Changes tip through the reference and also returns a copy, so it serves both as a return
    // value and, for empty slots, as a plain setter. An empty text still sets hasDesc.
    auto give = [&](std::string t) {
        tip.hasDesc = true;
        tip.desc = std::move(t);
        return tip;
    };
    if (type == kMapPoint) {
        const char* map = g_pGameData ? g_pGameData->GetSmallMapTip(hostType, hostIndex) : nullptr;
        return give(map ? map : "");
    }
    if (type == kPetExpCard) {
        const CMainPlayer* me = ApiMainPlayer();
        char line[128];
        std::snprintf(line, sizeof line, "宠物经验卡等级: %d%%\n目前剩余时间: %d分钟", me ? me->GetPetExpLevel() : 0,
                      me ? me->GetPetExpRemaining() / 60000 : 0);
        return give(line);
    }
    if (type == kCopyHint) return give("按住Alt键双击文字来复制");
    if (type == kOutfitTimer) {
        CMainPlayer* me = ApiMainPlayer();
        const ServiceTimer* e = me ? me->ServiceTimers().GetEntry(CServiceTimers::kOutfitChange) : nullptr;
        // A stopped or missing timer gives an empty text, and the entry is checked before it is
        // read below.
        if (!me || !me->ServiceTimers().IsRunning(CServiceTimers::kOutfitChange) || !e) return give("");
        char line[96];
        // The remaining time is in milliseconds: 100800000 is 28 hours and shows as 1 day 4 hours.
        std::snprintf(line, sizeof line, "一键换装剩余时间:%d天%d小时", e->remaining / kMsPerHour / 24, e->remaining / kMsPerHour % 24);
        return give(line);
    }
    if (IsFeatureType(type)) {
        // The result is not checked, so these types never reach the slot description, even with an
        // empty text.
        GetTooltipSources().GetTypeText(type, index, text);
        return give(text);
    }
    // Unlike the feature types, this one goes on to the slot description when the source has no
    // text for it.
    if (type == kAncientCards && GetTooltipSources().GetTypeText(type, index, text)) return give(text);

    auto t = std::make_unique<Texts>();
    DescribeRequest r = RequestInto(*t, kTextSize);
    r.container = type, r.slot = index, r.prefix = 1;
    const CItem* thing = DescribeSlotThing(r);
    tip.nholes = r.holes;
    tip.name = t->name;
    // An empty slot can still explain itself: containers 10, 11 and 17 ask the tooltip sources
    // first, then the slot's fixed name is tried. If both are empty, hasDesc stays false.
    if (!thing) {
        std::string status;
        if (type == 10 || type == 11 || type == 17) GetTooltipSources().GetTypeText(type, index, status);
        if (status.empty()) status = EmptySlotName(type, index);
        if (!status.empty()) give(status);
        return tip;
    }
    auto out = std::make_unique<char[]>(kTextSize);
    TextOut tipText(out.get(), kTextSize);
    if (thing->IsEquipment() && thing->kind != kItemSkill) {
        tipText.Addf("    %s\n   %s", t->name, t->body);
    } else {
        const int nameLength = static_cast<int>(std::strlen(t->name));
        // Centres the name over the description, measured in bytes and at most 32 wide. A 40-byte
        // description and a 12-byte name give (32 - 12) / 2 = 10 spaces; a name longer than that
        // width gives 0.
        const int indent = std::max(0, (std::min(32, static_cast<int>(std::strlen(t->desc))) - nameLength) / 2);
        // Describing a skill clears centre because its text places the name itself.
        if (r.centre) tipText.Spaces(indent);
        tipText.Addf("%s\n", t->name);
        if (thing->kind != kItemSkill && !thing->IsSkill() && indent >= 2) tipText.Spaces(indent - 1);
        tipText.Add(t->body);
    }
    // Skills are kept out because the lines added here come from an item's record and attributes.
    if (thing->kind != kItemSkill && !thing->IsSkill()) AppendTimeAndFeatureLines(tipText, *thing);
    return give(tipText.c_str());
}

InfotipText BuildInfotip(int type, int index) {
    InfotipText tip;
    tip.type = type;
    tip.index = index;
    auto t = std::make_unique<Texts>();
    DescribeRequest r = RequestInto(*t, kInfoTextSize);
    r.container = type, r.slot = index, r.brief = 1;
    const CItem* thing = DescribeSlotThing(r);
    tip.nholes = r.holes;
    tip.name = t->name;
    tip.desc = t->desc;
    tip.property = t->body;
    const int flags = GetItemLockFlags(type, index);
    // The order of the tests matters: with both 0x8000 and 0x4000 set the full lock wins and gives
    // 1. The partial flag alone gives -1, the same as a failed lookup, and other values pass
    // through unchanged.
    tip.lock = flags < 0 ? -1 : (flags & kLockFull) ? 1 : (flags & kLockPartial) ? -1 : flags;
    tip.lockontime = IsItemTimeLocked(type, index);
    if (tip.lockontime == 1) {
        bool found = false;
        const int32_t until = GetItemTimedLockValue(type, index, &found);
        // The date stays empty unless a timed value was really found.
        if (found) tip.unlocktime = UnlockDateText(until);
    }
    // The card row is emptied on every look, so nothing looked at before
    // leaves its cards beside a thing that has none.
    CItemContainer* icons = g_pItemMgr ? g_pItemMgr->GetContainer(kCardIcons) : nullptr;
    if (icons) icons->ClearRange(0, icons->GetCapacity());
    // Returns only after the icon row has been cleared, so the order of these two lines must stay.
    if (!icons || !thing || !thing->IsEquipment() || thing->kind == kItemSkill) return tip;
    const int holes = GemHoleCount(*thing);
    // The first three holes of an identified piece hold attributes, not cards, so the icons begin
    // at the fourth.
    const int first = (thing->GetStateValue() & itemattr::kStateFlownUp) ? 3 : 0;
    int at = 0;
    for (int i = first; i < holes && at < icons->GetCapacity(); ++i) {
        const int id = RecI16(GemHoleEntry(*thing, i), 0);
        if (id != 0 && IsCardItem(id)) icons->SetAt(at, id, kItemBag, 1);
        // An empty hole takes a cell and leaves a gap, while a foreign id takes none. Card, empty,
        // card fills cells 0 and 2; card, foreign id, card fills cells 0 and 1.
        if (id == 0 || IsCardItem(id)) ++at;
    }
    return tip;
}

// Describes what the player already has, not the thing pointed at, which only decides whether a
// worn piece or the selected pet is used. Other things give an empty string.
std::string BuildCompareTip(int type, int index) {
    CItem* thing = FindSlotItem(type, index);
    if (!thing || !g_pItemMgr || thing->kind == kItemSkill) return "";
    auto t = std::make_unique<Texts>();
    DescribeRequest r = RequestInto(*t, kTextSize);
    r.prefix = 1;
    // The excluded item fails this test although it may be equipment, so it gets no worn piece to
    // compare.
    if (thing->IsEquipment() && thing->id != kShoeRingItem) {
        const int slot = CompareSlotOfPosition(thing->GetPositionCode());
        CItem* worn = g_pItemMgr->GetItem(5, slot);
        // The request must name the place of the worn piece, not of the hovered one, because the
        // description depends on where a thing lies.
        r.container = 5, r.slot = slot;
        if (!worn || !DescribeThing(r, worn)) return "";
        std::string suit;
        GetTooltipSources().BuildSuitTooltip(*worn, suit);
        return "    " + std::string(t->name) + "\n   " + t->body + suit;
    }
    if (thing->IsPet()) {
        CItem* pet = g_pItemMgr->GetSelectedPet();
        r.container = 24, r.slot = g_pItemMgr->GetSelectedPetSlot();
        if (!pet || !DescribeThing(r, pet)) return "";
        return "    " + std::string(t->name) + "\n   " + t->body;
    }
    return "";
}

namespace {
// Expects the table on top of the stack. The pushed value moves it to -2, and lua_setfield pops
// the value again, leaving the table on top for the next field.
void SetIntField(lua_State* L, const char* name, int64_t v) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    lua_setfield(L, -2, name);
}
void SetTextField(lua_State* L, const char* name, const std::string& v) {
    // Passed with its length, so the bytes reach the script without a search for a terminator.
    lua_pushlstring(L, v.data(), v.size());
    lua_setfield(L, -2, name);
}
}  // namespace

int LuaGetTooltip(lua_State* L) {
    // x and y (arguments 3 and 4) are read and not used.
    const TooltipText tip = BuildTooltip(ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgInt(L, 5), ApiArgInt(L, 6));
    lua_newtable(L);
    SetIntField(L, "type", tip.type);
    SetIntField(L, "index", tip.index);
    SetIntField(L, "nholes", tip.nholes);
    SetTextField(L, "name", tip.name);
    // Without a description the field is left out, so the script reads nil rather than an empty
    // string.
    if (tip.hasDesc) SetTextField(L, "desc", tip.desc);
    return 1;
}

// Every field is set here, so a missing text reaches the script as "" and never as nil.
int LuaGetInfotip(lua_State* L) {
    const InfotipText tip = BuildInfotip(ApiArgInt(L, 1), ApiArgInt(L, 2));
    lua_newtable(L);
    SetIntField(L, "type", tip.type);
    SetIntField(L, "index", tip.index);
    SetIntField(L, "nholes", tip.nholes);
    SetTextField(L, "name", tip.name);
    SetTextField(L, "desc", tip.desc);
    SetTextField(L, "property", tip.property);
    SetIntField(L, "lock", tip.lock);
    SetIntField(L, "lockontime", tip.lockontime);
    SetTextField(L, "unlocktime", tip.unlocktime);
    return 1;
}

int LuaGetCompareTip(lua_State* L) { return ApiPushText(L, BuildCompareTip(ApiArgInt(L, 1), ApiArgInt(L, 2))); }
