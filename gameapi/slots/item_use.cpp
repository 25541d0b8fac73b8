/*
 * Decides what using an item slot does: send a request, open a window or box, cast a skill or
 * enter a picking mode. UseSlotItem settles the cases that depend on the container, then hands bag
 * items to UseBagItem for the common refusals and on to Dispatch, whose result decides whether a
 * cooldown starts. The order of the tests matters, because the first case that matches ends the
 * use. Uses that need a second answer wait: a firework keeps its slot and pattern in shared state
 * until AffirmFireType sends it, and a pet card travels in the box context to OnPetCardAnswer.
 * BeginWork is a separate path that finds a tool in the equipment bag and wears it.
 */
#include "gameapi/slots/item_use.h"

#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/text_util.h"
#include "gameapi/game_api.h"
#include "gameapi/slots/equip.h"
#include "gameapi/slots/slot_lookup.h"
#include "net/requests/feature_requests.h"
#include "net/requests/item_requests.h"
#include "net/secu_lock.h"
#include "net/world/pet_records.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/box_answers.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"

namespace {

// Item types the use dispatches on.
enum : int {
    kTypeCatchTool = 0x10005,
    kTypePetItem = 0x10006,
    kTypeUserEffect = 0x10007,
    kTypeBook = 0x10008,
    kTypeFirework = 0x10009,
    // First of three letter types, 0x1000A to 0x1000C; Dispatch adds 0 to 2 to it.
    kTypeLetter0 = 0x1000A,
    // First of four transport types, 0x1000D to 0x10010, reached by adding 0 to 3. A new type must
    // not be placed inside either run.
    kTypeTransport0 = 0x1000D,
    kTypeCallNpc = 0x10011,
    kTypeCompose0 = 0x10012,
    kTypeCompose1 = 0x10013,
    kTypeCharExpCard = 0x10014,
    kTypePetExpCard = 0x10015,
    kTypeEquipTarget = 0x10018,
};

// UI events the uses open.
constexpr int kUiWindowItem = 263, kUiOpenBook = 141, kUiBookText = 142, kUiFirework = 154;
constexpr int kUiLetter = 197, kUiTransport = 198, kUiCallNpc = 199;
constexpr int kQueryLetterOpen = 36, kQueryTransportOpen = 37;
constexpr int kPetContainer = 24;
constexpr int kAlliancePkMap = 98;
constexpr int kSystemLine = 1307;

const char* const kTextCooling = "物品处于冷却状态,不能使用";
const char* const kTextChanting = "技能正在吟唱期间,不能使用该物品!";
const char* const kTextSimulating = "您正处于技能模拟加点状态,不能使用!";
const char* const kTextPickEquip = "请用鼠标双击一件装备进行使用!";
const char* const kTextWindowOpen = "请先关闭当前正在使用的道具窗口!";

struct WindowItem {
    int32_t id;
    int window;
};
// Pairs an item id with the window number sent in the kUiWindowItem event; using such an item
// sends no request from here.
constexpr WindowItem kWindowItems[] = {{13717, 1}, {13718, 2}, {13680, 3},  {14297, 4},  {14298, 5}, {14884, 6},
                                       {14885, 7}, {14886, 8}, {14887, 9}, {35960, 10}, {35959, 11}};

// The firework use waiting for its pattern.
struct FireworkState {
    // Set when the pattern window opens and cleared when the pattern is sent; AffirmFireType does
    // nothing without it.
    bool pending = false;
    int container = 0, slot = 0, target = 0;
    // Stored row by row, kFireRows cells to a row.
    uint8_t pattern[kFireRows * kFireRows] = {};
    bool confirmed = false;  // a pattern was ever confirmed
    // Means something only once confirmed is set, because 0 is also a possible tick.
    uint32_t lastConfirm = 0;
};
FireworkState g_firework;
// Id of the pet card whose box is open, 0 for none. The answer itself works from the id in its box
// context, not from this.
int32_t g_petCard = 0;

uint32_t Now() { return g_pGameData ? g_pGameData->services().GetTick() : 0; }

void Say(const char* text) { ShowSysMsgText(text); }
void ChatLine(const char* text) {
    if (g_pGameData) g_pGameData->PostChatMsg(kSystemLine, "", text, 0, 0);
}

bool Chanting(const CMainPlayer& me) { return me.GetCastProgress() > 0; }

// The kind is checked before the cast, so a null or non-skill item gives null.
CSkill* AsSkill(CItem* item) { return item && item->kind == kItemSkill ? static_cast<CSkill*>(item) : nullptr; }

// A skill that cannot be used yet falls back to the usable skill it derives from.
CSkill* UsableVariant(CSkill* skill) {
    // Follows one link only. When the base is missing or not usable either, the skill itself comes
    // back, so the result can still be unusable.
    if (!skill || skill->s.usable || !skill->s.linkedId || !g_pSkillMgr) return skill;
    CSkill* base = g_pSkillMgr->FindSkill(skill->s.linkedId);
    return base && base->s.usable ? base : skill;
}

// ---- pet cards answered by a box --------------------------------------------

void OnPetCardAnswer(bool yes, const BoxContext& context) {
    const int32_t id = context.itemId;
    // Either answer ends the wait, so this is cleared before yes and no part ways.
    g_petCard = 0;
    if (!yes) return;
    // The card is found again by its id (the box checked that its place still holds it).
    const int container = context.place.container >= 0 ? context.place.container : slotkind::kConsumables;
    const CItem* at = g_pItemMgr ? g_pItemMgr->GetItem(container, context.place.slot) : nullptr;
    // The named slot is taken if it still holds this id; otherwise the container is searched. A
    // result of -1 ends the use below.
    const int slot = at && at->id == id ? context.place.slot : g_pItemMgr ? g_pItemMgr->FindItem(container, id) : -1;
    CMainPlayer* me = ApiMainPlayer();
    // The pet can have been put away while the box was open, so its id is asked again here.
    if (slot < 0 || !me || me->GetPetId() == 0) {
        LogMessage("pet card %d: gone or no active pet; nothing used", id);
        return;
    }
    CmdItemUse(container, slot, me->GetPetId());
    // UseBagItem returned when the question was asked, so the cooldown has to start here, after
    // the request.
    if (Features().HasCoolDownGroup(id) && !me->IsOverweight()) Features().StartCoolDown(id);
}

// The box names the card's place: a card moved or gone before the answer
// is not used.
void AskPetCard(int code, int sub, const BoxItemPlace& place, int32_t id, const char* text) {
    // The handler is claimed before the box is shown, so an answer finds it in place.
    ClaimBoxAnswer(code, sub, &OnPetCardAnswer);
    if (!g_pGameData) return;
    g_petCard = id;
    BoxContext context;
    context.place = place;
    context.itemId = id;
    g_pGameData->ShowMessageBox(code, text, sub, context);
}

bool PetLocked() {
    const int selected = g_pItemMgr ? g_pItemMgr->GetSelectedPetSlot() : -1;
    const int flags = selected >= 0 ? GetItemLockFlags(kPetContainer, selected) : -1;
    // -1 stands for no selected pet here. It has every bit set, so without the first test a
    // missing pet would count as locked.
    if (flags != -1 && (flags & 0x8000)) {
        Say("此宠物被锁定，不能对其执行这个操作！");
        return true;
    }
    return false;
}

// Step 15's pet items. True when the use ended here.
bool UsePetItem(const CMainPlayer& me, const CItem& item, const BoxItemPlace& place) {
    const CItem* pet = g_pItemMgr ? g_pItemMgr->GetSelectedPet() : nullptr;
    // Without an active pet the use ends in both cases; the selected record only chooses the
    // message.
    if (me.GetPetId() == 0) {
        Say(pet ? "骑宠状态不能喂养宠物" : "当前没有宠物激活，不能喂养宠物");
        return true;
    }
    const int32_t id = item.id;
    // A pet out without a selected pet record: the items that ask the
    // record (the awakening level, the holy state) stop; the others go on
    // as with it, and the transform card and any other item are used on the
    // pet out.
    const bool readsRecord = (id >= 10759 && id <= 10770) || id == 35682 || id == 35683;
    if (!pet && readsRecord) return true;
    // The 0 used without a record does not reach the level and holy tests, because the items that
    // read them have already returned.
    const int level = pet ? pet->Attribs()[petrec::kAwakening] : 0;
    const int holy = pet ? pet->Attribs()[petrec::kHolyState] : 0;
    switch (id) {
    case 3076:
    case 25270:
        // The lock is tested before the question is put; OnPetCardAnswer does not test it again.
        if (PetLocked()) return true;
        AskPetCard(120, 0, place, id,
                   id == 3076 ? "您确认要使用易筋洗髓丸对宠物进行洗点吗？" : "您确认要使用高级易筋洗髓丸对宠物进行洗点吗？");
        return true;
    case 10757: Say("封印的涅槃之书不能使用。"); return true;
    case 10769:
    case 10770: {
        const bool gold = id == 10769;
        // At awakening level 8, item 10770 passes its limit of 7 while item 10769 is refused for
        // its limit of 10.
        if (level < (gold ? 10 : 7)) {
            Say(gold ? "觉醒等级未到达10级，不能使用金甲之魂。" : "觉醒等级未到达7级，不能使用银甲之魂。");
            return true;
        }
        if (PetLocked()) return true;
        AskPetCard(gold ? 132 : 131, 0, place, id, gold ? "您确认要使用对宠物使用金甲之魂吗？" : "您确认要使用对宠物使用银甲之魂吗？");
        return true;
    }
    case 14978: {
        // False lets UseBagItem go on with the pet that is out as the target.
        if (!pet) return false;
        PetGrowLooks grow;
        // A pet without a growth entry ends the use with no box and no request.
        if (!Features().FindPetGrow(PetMonsterId(*pet), grow)) return true;
        // -1 marks a pet already transformed; another id names the one item that works on this
        // pet.
        if (grow.transformItem == -1) {
            Say("当前宠物已变形！");
        } else if (grow.transformItem != 14978) {
            Say("此宠物不能使用此道具进行变形！");
        } else {
            AskPetCard(2, 23, place, id, "您确认要使用黄金变形卡对宠物进行变形吗？");
        }
        return true;
    }
    case 35682:
    case 35683:
        // Only states 0 and 1 may still be changed; other values count as done.
        if (holy != 0 && holy != 1) {
            Say("当前宠物已圣化！");
            return true;
        }
        AskPetCard(2, 24, place, id,
                   id == 35682 ? "您确认要使用黄金宠物圣化卡对宠物进行圣化吗？" : "您确认要使用圣化卡对宠物进行圣化吗？");
        return true;
    default:
        if (id >= 10759 && id <= 10768) {
            // Each level takes exactly one book. At level 3 that is 10759 + 3 = 10762, and another
            // book gets the message naming +4. At level 10 the sum is 10769, outside this range,
            // so the top-level message follows.
            if (id == 10759 + level) {
                AskPetCard(130, 0, place, id, "您确认要对当前宠物使用涅槃之书吗？");
            } else if (level > 9) {
                Say("当前宠物觉醒等级已达到最高等级10级。");
            } else {
                ShowSysMsg("当前宠物觉醒等级%d级，只能使用+%d涅槃之书。", level, level + 1);
            }
            return true;
        }
        // Other pet items need no question and go on to the ordinary use with the pet as target.
        return false;
    }
}

// ---- step 19: the type dispatch ------------------------------------------------

bool OpenBook(const CItem& item) {
    // This book has a window of its own and needs no book record.
    if (item.id == 26001) {
        FireUiEvent(kUiOpenBook, UiEventArgs::Of(1));
        return true;
    }
    const uint8_t* book = g_pItemMgr ? g_pItemMgr->FindItemBook(RecU16(item.Record(), itemdesc::kBookId)) : nullptr;
    if (!book) {
        Say("无法打开书本！");
        return false;
    }
    // The record's four texts, each cut to what the window takes.
    UiEventArgs args;
    // The texts lie one after another in fields of fixed size, so the offset moves by the field
    // size and not by the length of the text.
    int at = kItemBookTextsAt;
    for (int cap : kItemBookTextSizes) {
        args.AddText(reinterpret_cast<const char*>(book + at), RecTextLen(book, at, cap));
        at += cap;
    }
    FireUiEventLong(kUiBookText, args);  // four texts of up to a page each
    return true;
}

bool UseStallOrPotion(const CMainPlayer& me, const CItem& item) {
    const int32_t id = item.id;
    // Both items are refused when an NPC within 200 has one of these words anywhere in its name.
    if ((id == 3375 || id == 3376) && g_pGameData && g_pGameData->actorMgr()) {
        std::vector<Actor*> near;
        g_pGameData->actorMgr()->CollectNearbyNpcs(near, me.GetPosition(), 200, false);
        for (const Actor* npc : near)
            if (std::strstr(npc->GetName(), "仓库管理员") || std::strstr(npc->GetName(), "飞空艇仙子")) {
                Say("这里没有足够的开店空间。");
                return false;
            }
    }
    // Having any one of these states is enough to refuse the item.
    if (id == 3401)
        for (int s : {1, 2, 3, 4, 5, 8, 13, 42})
            if (me.States().HasState(s)) {
                Say("有害状态下, 使用隐身药水无效! ");
                return false;
            }
    // A true answer from CheckSafeMode refuses the use. The argument differs by item pair: 0 for
    // 3375 and 3376, 1 for 3310 and 3311.
    if ((id == 3375 || id == 3376) && g_pGameData && g_pGameData->CheckSafeMode(0)) return false;
    if ((id == 3310 || id == 3311) && g_pGameData && g_pGameData->CheckSafeMode(1)) return false;
    return true;
}

// The dispatch by type; true when the use went ahead (a request, a mode, a box, a window).
bool Dispatch(CMainPlayer& me, int container, int slot, const CItem& item, int target) {
    const int32_t id = item.id;
    if (IsItemType(kTypeBook, id)) return OpenBook(item);
    if (IsItemType(kTypeFirework, id)) {
        // The unsigned difference stays right when the tick wraps: from 0xFFFFFF00 to 0x100 it
        // gives 512. The confirmed flag keeps the first firework from being measured against a
        // start value of 0.
        if (g_firework.confirmed && Now() - g_firework.lastConfirm < kFireworkPauseMs) {
            Say("不能频繁使用此道具，请稍后再试！");
            return false;
        }
        // No request goes out yet. The place and target are kept for AffirmFireType, and the
        // pattern is cleared so that cells of an abandoned one do not carry over.
        g_firework.pending = true;
        g_firework.container = container;
        g_firework.slot = slot;
        g_firework.target = target;
        std::memset(g_firework.pattern, 0, sizeof g_firework.pattern);
        FireUiEvent(kUiFirework, UiEventArgs::Of(1));
        return true;
    }
    // The offset that matches the type is also the letter kind given to the mode and the window.
    for (int k = 0; k < 3; ++k)
        if (IsItemType(kTypeLetter0 + k, id)) {
            if (GameEvents().GetGlobalQuery(kQueryLetterOpen) != 0) {
                Say(kTextWindowOpen);
                return false;
            }
            Features().BeginItemUse(ItemUseMode::Letter, k, container, slot, id);
            FireUiEvent(kUiLetter, UiEventArgs::Of(0, k, ""));
            return true;
        }
    // Shared by two loops, because the soul and equipment items are tested between transport kinds
    // 0 and 1 and kinds 2 and 3.
    auto transport = [&](int k) {
        if (GameEvents().GetGlobalQuery(kQueryTransportOpen) != 0) {
            Say(kTextWindowOpen);
            return false;
        }
        // The mode is set before the event, so the window opens with the item already known.
        Features().BeginItemUse(ItemUseMode::Transport, k, container, slot, id);
        FireUiEvent(kUiTransport, UiEventArgs::Of(k, Features().CountTransportEntries(id)));
        return true;
    };
    for (int k = 0; k < 2; ++k)
        if (IsItemType(kTypeTransport0 + k, id)) return transport(k);
    // Each soul kind has its own compose item, and the matching row supplies the kind for the
    // mode.
    for (const SoulMemberRow& s : kSoulMembers)
        if (id == s.composeItem) {
            Features().BeginSoulItemUse(s.kind, container, slot, id);
            ChatLine(kTextPickEquip);
            return true;
        }
    if (id == 12581) {
        Features().BeginItemUse(ItemUseMode::Equip, 0, container, slot, id);
        ChatLine(kTextPickEquip);
        return true;
    }
    for (int k = 2; k < 4; ++k)
        if (IsItemType(kTypeTransport0 + k, id)) return transport(k);
    if (IsItemType(kTypeCallNpc, id)) {
        Features().BeginItemUse(ItemUseMode::CallNpc, 0, container, slot, id);
        FireUiEvent(kUiCallNpc, UiEventArgs::Of(Features().CountCallNpcs()));
        return true;
    }
    if (IsItemType(kTypeCompose0, id) || IsItemType(kTypeCompose1, id)) {
        Features().BeginItemUse(ItemUseMode::Compose, 0, container, slot, id);
        return true;
    }
    // Both ends are excluded: ids 52001 to 53999 go out by id alone, without a slot.
    if (id > 52000 && id < 54000) {
        CmdAncientCardUse(id);
        return true;
    }
    if (IsItemType(kTypeEquipTarget, id)) {
        Features().BeginItemUse(ItemUseMode::Equip, 0, container, slot, id);
        ChatLine(kTextPickEquip);
        return true;
    }
    if (id == 13580) {
        Features().BeginItemUse(ItemUseMode::Wardrobe, 0, container, slot, id);
        ChatLine("请用鼠标双击一件魔法衣橱中的变装进行使用!");
        return true;
    }
    // The box appears only while one of the three states is on. Without them the card falls
    // through to the ordinary request at the end.
    if (IsItemType(kTypeCharExpCard, id) && (me.States().HasState(212) || me.States().HasState(213) || me.States().HasState(214))) {
        Features().RememberExpCard(false, slot, target);
        if (g_pGameData)
            g_pGameData->ShowMessageBox(121,
                                        "您目前已经使用了人物的经验卡道具, 使用新的经验卡道具将代替原有经验卡道具. "
                                        "确定是否使用它?",
                                        0);
        return true;
    }
    if (IsItemType(kTypePetExpCard, id)) {
        if (me.GetPetId() == 0) {
            Say("当前没有宠物激活");
            return false;
        }
        // With time left on an earlier card the player is asked first; at 0 the card goes on as an
        // ordinary use.
        if (me.GetPetExpRemaining() > 0) {
            Features().RememberExpCard(true, slot, target);
            if (g_pGameData)
                g_pGameData->ShowMessageBox(122,
                                            "您目前已经使用了宠物经验卡道具, 使用新的经验卡道具将代替原有经验卡道具. "
                                            "确定是否使用它?",
                                            0);
            return true;
        }
    }
    if (!UseStallOrPotion(me, item)) return false;
    if (id == 35680) {
        CmdItemUseKind10(container, slot, id);
        return true;
    }
    if (id == 35681) {
        CmdItemUseKind11(container, slot, id);
        return true;
    }
    // The ordinary use. Without a target nothing is sent, and the false below keeps the cooldown
    // from starting.
    if (target > 0) {
        CmdItemUse(container, slot, target);
        return true;
    }
    return false;
}

// Steps 11 to 19 for an item of a bag.
void UseBagItem(CMainPlayer& me, int container, int slot, const CItem& item) {
    const int32_t id = item.id;
    int target = 0;
    // Tested first, so an item still cooling down opens no picking mode and no box.
    if (Features().IsCoolingDown(id)) {
        Say(kTextCooling);
        return;
    }
    const uint8_t* desc = item.Record();
    // Items flagged for another actor only enter a picking mode here; the last argument is 0 for
    // players and 1 for monsters.
    if (itemdesc::Flag(desc, itemdesc::kUseOnPlayer)) {
        Features().BeginActorUse(container, slot, 0);
        Say("请双击其它玩家使用该道具!");
        return;
    }
    if (itemdesc::Flag(desc, itemdesc::kUseOnMonster)) {
        Features().BeginActorUse(container, slot, 1);
        Say("请双击怪物使用该道具!");
        return;
    }
    if (IsItemType(kTypeCatchTool, id)) {
        // The tool works on the player's current target, which must still exist and be a monster.
        Actor* t = g_pGameData && g_pGameData->actorMgr() ? g_pGameData->actorMgr()->FindActor(me.GetTargetId()) : nullptr;
        if (t && t->GetKind() == kActorMonster)
            me.CapturePet(t, container, slot);
        else
            Say("只能对怪物使用抓宠物工具");
        return;
    }
    if (IsItemType(kTypePetItem, id)) {
        // A card that asks first starts its cooldown only when it is used.
        if (UsePetItem(me, item, BoxItemPlace{container, slot})) return;
        // Reached only when UsePetItem left the item to the ordinary use; it returned true if no
        // pet was out, so this id is not 0.
        target = me.GetPetId();
    } else {
        if (IsItemType(kTypeUserEffect, id) && g_pGameData && g_pGameData->effectMgr()) {
            const PointXY& at = me.GetPosition();
            // The effect number is the distance from 10056, so item 10060 gives 4.
            if (EffectObject* e = g_pGameData->effectMgr()->CreateEffectByKind(7, id - 10056, at.x, at.y, 0, 0, 0))
                me.AttachEffect(e, 0, 0, true);
        }
        target = me.GetId();
    }
    // A value of 1 ties the item to PK map kind 98.
    if (desc[itemdesc::kAlliancePkOnly] == 1 && Features().GetPkMapKind() != kAlliancePkMap) {
        Say("对不起，该物品只能在家族联盟PK地图中使用！");
        return;
    }
    if (g_pGameData && g_pGameData->IsItemBannedOnMap(id)) {
        Say("对不起，在当前地图禁止使用该物品！");
        return;
    }
    if (Chanting(me)) {
        Say(kTextChanting);
        return;
    }
    const bool coolDown = Features().HasCoolDownGroup(id) && !me.IsOverweight();
    if (me.IsOverweight()) {
        ChatLine("对不起，您由于超重而无法正常行动，请尽快减轻背包的重量!");
        return;
    }
    if (g_pSkillMgr && g_pSkillMgr->IsSimulating()) {
        Say(kTextSimulating);
        return;
    }
    // The cooldown starts only when the use goes ahead: a refusal leaves none.
    if (Dispatch(me, container, slot, item, target) && coolDown) Features().StartCoolDown(id);
}

}  // namespace

void UseSlotItem(int container, int slot) {
    CMainPlayer* me = ApiMainPlayer();
    if (!me) return;
    // A footmark item asks the server to lay its footmarks.
    if (container == slotkind::kConsumables) {
        const CItem* item = FindSlotItem(container, slot);
        const ActorMgr* actors = g_pGameData ? g_pGameData->actorMgr() : nullptr;
        // The item and the actor manager are both checked before the lookup; without a footmark
        // entry the item goes on as usual.
        if (const uint8_t* footmark = item && actors ? actors->FindFootmark(item->id) : nullptr) {
            CmdFootmarkUse(container, slot, item->id, footmark[0]);
            return;
        }
    }
    // Stops the uses below while control is lost; the footmark request above is made before this
    // test.
    if (me->HasLostControl()) return;
    // While a pick is already running, a special item does not start another and takes the normal
    // path.
    if (!Features().IsSpecialUsePicking()) {
        const CItem* item = FindSlotItem(container, slot);
        if (item && !IsSkillKind(container) && Features().IsSpecialUseItem(item->id)) {
            Features().BeginSpecialUse(container, slot);
            return;
        }
    }
    if (IsSkillKind(container)) {
        // The slot can be empty or hold something that is no skill. Both give null here, and the
        // test below then casts nothing.
        CSkill* skill = UsableVariant(AsSkill(FindSlotItem(container, slot)));
        if (skill && skill->s.learned) me->UseSkill(skill->id, 0);
        return;
    }
    // Using a pet slot summons that pet. The request also names the slot selected so far, or -1
    // without an item manager.
    if (container == kPetContainer) {
        if (me->HasAvatarPart(7))
            Say("骑宠状态不能切换宠物");
        else
            CmdPetSummon(slot, g_pItemMgr ? g_pItemMgr->GetSelectedPetSlot() : -1);
        return;
    }
    // Containers numbered above the equipment bag have no use here.
    if (container > slotkind::kEquipBag || !g_pItemMgr) return;
    CItem* item = g_pItemMgr->GetItem(container, slot);
    if (!item) return;
    const uint8_t* desc = item->Record();
    const int castSkill = RecU16(desc, itemdesc::kCastSkill);
    // Such an item works by casting its skill. Its id goes along with the cast, where plain skills
    // pass 0.
    if (itemdesc::Flag(desc, itemdesc::kConsumable) && castSkill > 0) {
        if (Features().IsCoolingDown(item->id))
            Say(kTextCooling);
        else if (Chanting(*me))
            Say(kTextChanting);
        else
            me->UseSkill(castSkill, item->id);
        return;
    }
    for (const WindowItem& w : kWindowItems)
        if (item->id == w.id) {
            FireUiEvent(kUiWindowItem, UiEventArgs::Of(w.window));
            return;
        }
    // A shortcut only points at something: its source container says whether it stands for a skill
    // or for an item kept elsewhere.
    if (container == slotkind::kShortcut) {
        const int source = item->sourceContainer;
        if (IsSkillKind(source)) {
            if (g_pSkillMgr && g_pSkillMgr->IsSimulating()) {
                Say(kTextSimulating);
                return;
            }
            // If the skill is not found, the id held in the shortcut is cast as it is.
            CSkill* skill = g_pSkillMgr ? UsableVariant(g_pSkillMgr->FindSkill(item->id)) : nullptr;
            me->UseSkill(skill ? skill->id : item->id, 0);
            return;
        }
        // The use goes on with the first slot of that container holding the item.
        const int at = g_pItemMgr->FindItem(source, item->id);
        // The request needs the real container and slot. When the source no longer holds the item,
        // the shortcut does nothing.
        const CItem* real = at >= 0 ? g_pItemMgr->GetItem(source, at) : nullptr;
        if (real) UseBagItem(*me, source, at, *real);
        return;
    }
    UseBagItem(*me, container, slot, *item);
}

void BeginWork(int kind) {
    if (kind != 1 && kind != 2) return;
    // Work is refused from fatigue level 3 on; without game data the player counts as rested.
    const bool tired = g_pGameData && g_pGameData->fatigueLevel() > 2;
    int slot = -1;
    if (kind == 1) {
        if (tired) return Say("您已经进入疲劳游戏时间，无法钓鱼！");
        slot = g_pItemMgr ? g_pItemMgr->FindItem(slotkind::kEquipBag, 1902) : -1;
        if (slot < 0) return Say("你的背包中没有鱼竿，无法钓鱼！");
    } else {
        if (tired) return Say("您已经进入疲劳游戏时间，无法采矿！");
        slot = g_pItemMgr ? g_pItemMgr->FindItem(slotkind::kEquipBag, 15034) : -1;
        // Item 15034 is preferred, and 1901 is looked for only when the bag has none.
        if (slot < 0 && g_pItemMgr) slot = g_pItemMgr->FindItem(slotkind::kEquipBag, 1901);
        if (slot < 0) return Say("你的背包中没有锄头，无法采矿！");
    }
    // A slot of 0 or more can only have come from the item manager, so the pointer is set here.
    const CItem* tool = g_pItemMgr->GetItem(slotkind::kEquipBag, slot);
    if (!tool) return;
    const int code = tool->GetPositionCode();
    // Codes below 13 count from 1 and positions from 0, so code 4 gives position 3. Codes from 13
    // up also go to position 3.
    const int position = code < 13 ? code - 1 : 3;
    WearFromBag(slot, position);
}

void SetFireType(int cell, int type) {
    // The cell packs the row above the low three bits and the column within them: cell 19 is row
    // 2, column 3. A negative cell gives a negative row and is refused.
    const int row = cell >> 3, column = cell % 8;
    if (row < 0 || row >= kFireRows || column < 0 || type < 0 || type >= kFireTypes) return;
    g_firework.pattern[row * kFireRows + column] = static_cast<uint8_t>(type);
}

int GetFireType(int row, int column) {
    // -1 marks a place outside the pattern, which keeps it apart from type 0, the value of a
    // cleared cell.
    if (row < 0 || row >= kFireRows || column < 0 || column >= kFireRows) return -1;
    return g_firework.pattern[row * kFireRows + column];
}

bool IsFireworkPending() { return g_firework.pending; }

void AffirmFireType() {
    // Only a firework use waiting for its pattern is sent, and only once.
    if (!g_firework.pending) return;
    g_firework.pending = false;
    g_firework.confirmed = true;
    // Starts the pause that Dispatch measures before it opens the next firework.
    g_firework.lastConfirm = Now();
    CmdFireTypeConfirm(g_firework.container, g_firework.slot, g_firework.target, g_firework.pattern, kFireRows);
}

void ResetItemUseState() {
    // Drops a waiting firework along with its pattern, and also the pause, since confirmed goes
    // back to false.
    g_firework = FireworkState();
    g_petCard = 0;
}

int32_t PendingPetCard() { return g_petCard; }

int LuaUseItem(lua_State* L) {
    // A call without exactly two arguments is ignored. The script gets no result, so it cannot
    // tell a refused use from one that went ahead.
    if (ApiArgCount(L) == 2) UseSlotItem(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

int LuaBeginWork(lua_State* L) {
    BeginWork(ApiArgInt(L, 1));
    return 0;
}

int LuaSetFireType(lua_State* L) {
    SetFireType(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

int LuaAffirmFireType(lua_State*) {
    AffirmFireType();
    return 0;
}
