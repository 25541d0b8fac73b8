/*
 * Applies the server's changes to the main player's attributes, items and wardrobe. An item-change
 * body is a row of fixed-size records: OnItemChangeList cuts it up, ApplyItemChange picks the
 * action by the type byte, and list helpers write the items into the containers of g_pItemMgr. The
 * worn souls, the look, the shortcut counts and the service list are worked out from those
 * containers, so they are refreshed after the writes. Game events then tell the rest of the
 * client. Both g_pGameData and g_pItemMgr may be null, and the handlers then skip the work that
 * needs them.
 */
#include "net/world/item_msgs.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "core/log.h"
#include "net/world/actor_msg_common.h"
#include "net/world/item_records.h"
#include "net/world/map_entry_player.h"
#include "net/world/msg_body.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_effects.h"
#include "world/client_info.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_attrib.h"
#include "world/world_features.h"

namespace {
constexpr int kAttribEntrySize = 26;
constexpr int kWardrobe = 45, kWardrobeCapacityWarn = 200;

CMainPlayer* MainPlayer() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

// A change of the worn equipment: the souls and effects of the worn items,
// the title kept across them, then the player's own look (a new weapon shows
// at once, and what the wardrobe shows comes back over what the pass left).
void RefreshTitleAndLook() {
    CMainPlayer* me = MainPlayer();
    if (!me) return;
    char title[32];
    // Copied out so that the same title can be put back after RefreshWornSouls; up to 31 bytes
    // fit.
    std::snprintf(title, sizeof title, "%s", me->GetTitleName());
    RefreshWornSouls();
    me->SetTitleName(title);
    RefreshPlayerLook();
}

// Each record's item becomes the wardrobe item the player wears (what the
// suit look gives way to), then the own look shows it.
void ApplyWornLookItems(const MsgBody& list, int count) {
    CMainPlayer* me = MainPlayer();
    if (!me || count <= 0) return;
    // The id lies one byte into a record, behind the slot: for i = 1 it is read at 1 + 34 + 1 =
    // 36. The count must be the one ApplyRecordList returned, which is already limited to the
    // records present.
    for (int i = 0; i < count; ++i) me->SetLookItemInUse(list.U16(1 + i * itemrec::kShortSize + 1));
    RefreshPlayerLook();
}

// Repacks full records into the 15-byte entries SetEquipEffects takes: the slot in byte 0, the
// item id in bytes 1 and 2, zeros behind. Entry 1 starts at 15 with its id at 16. At most 64
// records are taken.
void ApplyEquipEffects(const MsgBody& list) {
    CMainPlayer* me = MainPlayer();
    const int n = list.Entries(list.U8(0), 1, itemrec::kFullSize, 64);
    if (!me || n <= 0) return;
    std::vector<uint8_t> entries(static_cast<size_t>(n) * 15, 0);
    for (int i = 0; i < n; ++i) {
        const int r = 1 + i * itemrec::kFullSize;
        entries[static_cast<size_t>(i) * 15] = list.U8(r);
        const uint16_t id = list.U16(r + 1);
        std::memcpy(&entries[static_cast<size_t>(i) * 15 + 1], &id, 2);
    }
    me->SetEquipEffects(n, entries.data(), entries.size());
}

// The data holds a list id at 0, the count at 5 and tagged entries from 6. Entry i goes to slot i,
// whatever slot byte its record carries. The event with the list id follows once the entries are
// in place.
void ApplyContainer13(const MsgBody& d) {
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(13) : nullptr;
    if (!c) return;
    const int listId = d.I32(0);
    const int n = d.Entries(d.U8(5), 6, itemrec::kTaggedSize, c->GetCapacity());
    for (int i = 0; i < n; ++i) ApplyTaggedEntry(*c, d.Span(6 + i * itemrec::kTaggedSize, itemrec::kTaggedSize), i);
    DispatchGameEvent(1124, 3, listId);
}

}  // namespace

void AdvanceTitleAtLevel100(int oldLevel, int newLevel) {
    CMainPlayer* me = MainPlayer();
    // Acts just on the step over 100: 100 to 101 counts, while 99 to 100 and 101 to 102 do not.
    if (!me || oldLevel > 100 || newLevel <= 100) return;
    const int prof = me->GetProfession();
    if (prof < 6 || prof > 10) return;
    const std::string from = GetProfessionName(prof, oldLevel), to = GetProfessionName(prof, newLevel);
    std::string title = me->GetTitleName();
    // An empty word must be ruled out, because find would match it at 0 and the new word would be
    // put in front of the title.
    const size_t at = from.empty() || from == to ? std::string::npos : title.find(from);
    if (at == std::string::npos) return;
    title.replace(at, from.size(), to);
    me->SetTitleId(0);
    me->SetTitleName(title.c_str());
}

void OnPlayerAttrList(const uint8_t* body, int length) {
    CMainPlayer* me = MainPlayer();
    if (!me) return;
    const MsgBody b(body, length);
    CRPGAttrib& a = me->Attrib();
    // The old values must be read before the list is applied; the warnings and flying numbers
    // below come from comparing before with after.
    const int hpBefore = HpPercent(a);
    const int32_t a68 = a.GetValue(68), a43 = a.GetValue(43), a132 = a.GetValue(132), level = a.GetValue(42);
    // Each entry as the other attribute changes take it: a state, a timed
    // modifier, the load limit in its second value.
    ApplyAttribChangeList(*me, b, 2, b.I16(0), ov_cs::SvrAttribList::entries_count);
    const int32_t newLevel = a.GetValue(42);
    if (newLevel != level) AdvanceTitleAtLevel100(level, newLevel);
    // Tests the present values, not a crossing, so a later list can ask for this hint again.
    if (newLevel >= 40 && a.GetValue(68) >= 300) WorldNotices().ShowActionHint(54);
    const int hp = HpPercent(a);
    // Warns on the way down through a limit: 55 to 25 percent gives this line and hint 47, 45 to
    // 25 this line alone, 25 to 20 neither.
    if (hpBefore >= 30 && hp < 30) ShowSysMsgText("你的生命值过低!");
    if (hpBefore >= 50 && hp < 50) WorldNotices().ShowActionHint(47);
    // g_pGameData needs no test here, since the player came from it.
    if (a.GetValue(68) != a68 && g_pGameData->actorMgr()) g_pGameData->actorMgr()->RefreshNpcTaskMarks();
    EffectMgr* fx = EffectMgr::Instance();
    // Growth in 64 bits: the server may jump from a negative value to a large one.
    auto growth = [](int32_t now, int32_t before) {
        // From -5 to 2147483647 the difference is 2147483652, which is capped to 2147483647.
        // Callers have checked that the value rose, so no lower limit is needed.
        return static_cast<int32_t>(std::min<int64_t>(int64_t{now} - before, INT32_MAX));
    };
    if (fx && a.GetValue(132) > a132)
        fx->AddFlyingNumber(growth(a.GetValue(132), a132), 8, me->X(), me->Y() - 80, me->X(), me->Y() - 80, 0);
    if (fx && a.GetValue(43) > a43)
        fx->AddFlyingNumber(growth(a.GetValue(43), a43), 5, me->X(), me->Y() - 80, me->X(), me->Y() - 80, 0);
    DispatchGameEvent(1124, 0, 0);
    DispatchGameEvent(1124, 1, 0);
}

// Offsets in the cases count from the byte behind the type. The list helpers check the item
// manager themselves; direct uses check it here. Unknown types are ignored.
void ApplyItemChange(const MsgBody& rec) {
    const int type = rec.U8(0);
    const MsgBody d = rec.From(1);
    ItemMgr* items = g_pItemMgr;
    switch (type) {
    case 0:
        // This record brings the low 32 bits alone; the high half is set to 0, where the map entry
        // fills both.
        if (items) items->SetMoney(d.U32(0), 0, -1);
        break;
    case 1: case 2: case 37:
        // Types 1 and 2 are also the container numbers, while 37 writes container 56. Shortcut
        // counts follow the bags, so they are refreshed after the list.
        ApplyRecordList(type == 37 ? 56 : type, d, itemrec::kShortSize);
        if (items) items->RefreshShortcutCounts();
        break;
    // Stores its records as type 37 does, then goes over the same list again to set the worn look.
    case 38: {
        const int n = ApplyRecordList(56, d, itemrec::kShortSize);
        if (items) items->RefreshShortcutCounts();
        ApplyWornLookItems(d, n);
        break;
    }
    case 3:
        ApplyRecordList(3, d, itemrec::kFullSize);
        if (items) items->RefreshShortcutCounts();
        break;
    case 4:
        ApplyRecordList(5, d, itemrec::kFullSize);
        RefreshTitleAndLook();
        break;
    case 5: LoadShortcutList(d, 0, 64); break;
    case 6: DispatchGameEvent(1124, 4, d.I32(0)); break;
    case 8: DispatchGameEvent(1124, 3, d.I32(0)); break;
    case 11:
        // Read as a signed byte, so 0xFF is -1 and ends as set 0.
        if (items) items->SetActiveSet(std::clamp<int>(d.I8(0), 0, 2));
        if (CMainPlayer* me = MainPlayer()) me->HandleEvent(7, items ? items->GetSuitId() : 0, 0);
        DispatchGameEvent(1124, 0, 0);
        break;
    case 12: ApplyContainer13(d); break;
    case 15: ApplyPetList(d); break;
    case 16:
        if (items) items->jade = d.I32(0);
        break;
    case 17: MessageFeatures().SetHonorPoints(d.I32(0)); break;
    case 30: case 31: case 32:
        // Types 30, 31 and 32 write containers 5, 6 and 7. Type 4 also writes 5, but without the
        // effect entries passed on below.
        ApplyRecordList(5 + (type - 30), d, itemrec::kFullSize);
        RefreshTitleAndLook();
        ApplyEquipEffects(d);
        break;
    case 33: ApplyWardrobeItems(d); break;
    case 34: ApplyWardrobeBar(d, 0); break;
    case 35: ApplyWardrobeBar(d, 1); break;
    case 36:
        if (items) items->diamonds = d.I32(0);
        break;
    default: break;
    }
}

// Reads the active set's containers, so it must run after the worn records are written. A set with
// nothing worn still passes its empty list on.
void RefreshWornSouls() {
    CMainPlayer* me = MainPlayer();
    const CItemContainer* set = g_pItemMgr ? g_pItemMgr->GetActiveEquipContainer() : nullptr;
    if (!me || !set) return;
    std::vector<WornItemIds> worn;
    for (int i = 0; i < set->GetCapacity(); ++i)
        if (const CItem* item = set->GetAt(i)) worn.push_back({item->id, item->AttribI32(itemattr::kLookId)});
    ShowWornSoulEffects(*me, worn);
}

// Works just while the service state is 5 and its param is below 5. The values a and b do not
// matter for params 3 and 4.
void RefreshNpcServiceList(int a, int b) {
    if (!g_pGameData || !g_pItemMgr) return;
    const NpcInteract& n = g_pGameData->npcInteract();
    if (n.state != 5 || n.param >= 5) return;
    // Emptied first, so that no entry of the former list stays behind a shorter new one.
    if (CItemContainer* c = g_pItemMgr->GetContainer(14)) c->ClearRange(0, c->GetCapacity());
    // Panels 3 and 4 list by the compose window's selections, the others by
    // what the bags hold for the panel's value.
    const int listed = n.param == 3 || n.param == 4 ? g_pItemMgr->RebuildRecipeList()
                                                     : g_pItemMgr->BuildRecipeList(n.param, a, b);
    DispatchGameEvent(1242, CheckComposeKind(n.param), listed);
}

void OnItemChangeList(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int at = ov_cs::SvrItemChanges::records;
    const int capacity = ov_cs::SvrItemChanges::records_count;
    const int announced = b.I8(ov_cs::SvrItemChanges::count);
    // With 3 announced and a body that holds two whole records and 100 more bytes, n is 2 and
    // partial is 1, so the cut third record is applied too.
    const int n = b.Entries(announced, at, kItemChangeRecordSize, capacity);
    // Records shorter than their full size still count when the body ends inside the last.
    const int partial = n < announced && n < capacity && b.Has(at + n * kItemChangeRecordSize, 1) ? 1 : 0;
    // The byte at at + 1 is the one behind the first record's type; it is read after the test that
    // there is a record.
    if (b.U8(0) == 2 && Features().IsInArenaRoom() && Features().IsArenaWatching() && n + partial > 0 && b.I8(at + 1) > 0)
        Features().StartCoolDown(b.U16(5));
    for (int i = 0; i < n + partial; ++i) {
        const MsgBody rec = b.From(at + i * kItemChangeRecordSize);
        // Cut to its own 6802 bytes, or a large count inside one record would read on into the
        // next.
        ApplyItemChange(MsgBody(rec.data(), std::min(rec.length(), kItemChangeRecordSize)));
    }
    // Runs after the loop, because the list depends on what the bags hold once the records are in.
    RefreshNpcServiceList(0, g_pItemMgr ? g_pItemMgr->GetServiceValue() : 0);
    DispatchGameEvent(1124, 1, 0);
    MessageFeatures().RefreshItemDialogs();
}

void ApplyWardrobeItems(const MsgBody& list) {
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kWardrobe) : nullptr;
    if (!c) return;
    const int before = static_cast<int>(c->CountUsed());
    const int n = list.Entries(list.U8(0), 1, itemrec::kShortSize, c->GetCapacity());
    for (int i = 0; i < n; ++i) {
        uint8_t rec[itemrec::kShortSize];
        // Works on a copy, as the message body is const and eight bytes are cleared before the
        // item is stored.
        list.Copy(1 + i * itemrec::kShortSize, rec, itemrec::kShortSize);
        std::memset(rec + 13, 0, 8);  // two words the wardrobe does not keep
        // Null means an emptied slot but also a slot outside the container. The capacity test
        // after it keeps the second from being reported as emptied.
        const CItem* put = ApplyShortRecord(*c, rec);
        // The wardrobe keeps each slot's costume part (an emptied slot has none).
        if (rec[0] < c->GetCapacity()) MessageFeatures().OnWardrobeSlot(rec[0], put ? put->id : 0);
    }
    // Shows when one list moves the used count from exactly 199 to exactly 200.
    if (before == kWardrobeCapacityWarn - 1 && static_cast<int>(c->CountUsed()) == kWardrobeCapacityWarn)
        ShowSysMsgText("魔法衣橱已满，已不能现增加变装了！");
}

// An entry is the bar slot, a signed wardrobe slot and a third byte not read here. Source -1
// empties the bar slot; a source outside the wardrobe, or an empty one, leaves it as it was.
void ApplyWardrobeBar(const MsgBody& list, int bar) {
    CItemContainer* wardrobe = g_pItemMgr ? g_pItemMgr->GetContainer(kWardrobe) : nullptr;
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(46 + bar) : nullptr;
    if (!wardrobe || !c) return;
    const int n = list.Entries(list.U8(0), 1, 3, c->GetCapacity());
    for (int i = 0; i < n; ++i) {
        const int e = 1 + i * 3;
        const int slot = list.U8(e);
        const int source = list.I8(e + 1);
        if (!(slot >= 0 && slot < c->GetCapacity())) continue;
        if (source == -1) {
            c->RemoveAt(slot);
            MessageFeatures().OnWardrobeBarSlot(bar, slot, -1);
            RefreshPlayerLook();
            continue;
        }
        CItem* from = source >= 0 && source < wardrobe->GetCapacity() ? wardrobe->GetAt(source) : nullptr;
        if (!from) continue;
        // The bar gets an item of its own with copied attributes and a note of its source; the
        // wardrobe's item stays where it is.
        if (CItem* to = c->SetAt(slot, from->id, kItemBag, 1)) {
            to->CopyAttribs(*from);
            to->sourceContainer = kWardrobe;
            to->sourceSlot = source;
        }
        MessageFeatures().OnWardrobeBarSlot(bar, slot, source);
        RefreshPlayerLook();
    }
}

void OnSoulRefineMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int sub = b.U8(0), second = b.U8(1);
    // Subs 1 to 4 pass whatever the second byte is, sub 5 with a second byte of 1 to 4: (5, 3)
    // goes on, (5, 0) and (6, 1) do not.
    if ((sub >= 1 && sub <= 4) || (sub == 5 && second >= 1 && second <= 4)) MessageFeatures().OnShoeRingRefine(sub, body, length);
    // Every result also goes to the other soul-refining modules.
    MessageFeatures().OnSoulRefineModules(body, length);
}
