/*
 * Builds the suit lines of an equipment tooltip and decides whether a bag item may be put on. The
 * module loads the suit table and publishes itself in g_suitTips; the free functions read the
 * table through that pointer, so without a live module there are no suit lines. A tooltip request
 * enters through the member, which finds the item's container and passes it to the free
 * BuildSuitTooltip. The equip check ends in a question box for an item that binds, and
 * OnBindAnswer, claimed in Install, carries on from the player's answer.
 */
#include "features/items/suit_tips.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/log.h"
#include "core/res_table.h"
#include "features/base/feature_modules.h"
#include "features/social/other_player.h"
#include "gameapi/slots/equip.h"
#include "world/actor/actor.h"
#include "world/box_answers.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_attrib.h"

namespace {

using namespace suit;

SuitTips* g_suitTips = nullptr;

constexpr int kEquipBag = 3;
constexpr int kQualityColours[8] = {12, 13, 14, 15, 16, 17, 28, 5};
// Attribute ids in the order of the item's int16 requirement fields: entry i is what requirement i
// is measured against.
constexpr int kRequirementAttribs[itemattr::kRequirementCount] = {42, 1, 7, 9, 3, 61, 5, 11};
constexpr int kAttrLevel = 42;

// Folds position 13 into 4, so that a suit with pieces at both positions does not list one as
// missing when the other is already there.
int ClassOf(const uint8_t* desc) {
    const int c = desc[itemdesc::kPosition];
    return c == 13 ? 4 : c;
}

std::string PieceName(const uint8_t* desc) { return desc ? RecItemName(desc) : std::string(); }

// Yes repeats the equip itself: its refusals (attributes, a piece staged
// elsewhere, sitting, riding, the weapon's cooldown) hold as they would
// have without the question.
void OnBindAnswer(bool yes, const BoxContext& context) {
    if (yes) EquipFromBag(context.place.slot, context.value);
}

// The gender value of the player whose equipment the view shows (container
// 6); as the view's own table reads it, 0 while that player is out of sight.
int ViewedGender(int container) {
    // -1 makes the tooltip fall back on the own player's gender; the 0 below becomes gender code 2
    // in SuitGenderCode.
    if (container != kViewedEquip) return -1;
    const OtherPlayerView* view = OtherPlayerView::Instance();
    const Actor* viewed = view ? view->FindOtherPlayerActor() : nullptr;
    return viewed ? viewed->GetGender() : 0;
}

}  // namespace

const uint8_t* FindSuitRecord(int32_t suitId) {
    const CResTable* t = g_suitTips ? g_suitTips->table() : nullptr;
    return t ? static_cast<const uint8_t*>(t->Find(suitId)) : nullptr;
}

int SuitGenderCode(int genderValue) { return genderValue == 1 ? 1 : 2; }

std::string GetItemQualityColorText(const CItem& item) {
    const int q = item.GetAttribByte137();
    char text[8];
    // A quality outside 0 to 7 takes the colour of quality 0. The number is padded to two digits,
    // so quality 7 gives /C05, which fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "/C%.2d", kQualityColours[q >= 0 && q < 8 ? q : 0]);
    return text;
}

std::string BuildSuitTooltip(int k, const CItem& item, int viewedGender) {
    const CMainPlayer* me = GetMainPlayer();
    if (k >= kContainerLimit || !me || !item.Record()) return {};
    const int32_t suitId = RecI32(item.Record(), suitdesc::kSuitId);
    const uint8_t* rec = suitId != 0 ? FindSuitRecord(suitId) : nullptr;
    if (!rec) return {};
    int g = item.Record()[suitdesc::kGender];
    // An item for either gender does not say which variant of the suit to list, so the gender of
    // the player it is shown on decides.
    if (g == 0) g = SuitGenderCode(k == kViewedEquip && viewedGender >= 0 ? viewedGender : me->GetGender());

    std::vector<int32_t> pieces;
    for (int i = 0; i < kPieceCount; ++i) pieces.push_back(RecI32(rec, kPiecesAt + 4 * i));
    std::vector<const CItem*> worn;
    // On an equipment container, what is worn is read from its slots, whichever piece the tooltip
    // is for. Elsewhere the item itself is the one piece counted, so a suit of five shows (1/5).
    if (k == kOwnEquip || k == kViewedEquip) {
        const CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(k) : nullptr;
        for (int s = 0; c && s < c->GetCapacity(); ++s)
            if (const CItem* w = c->GetAt(s); w && std::find(pieces.begin(), pieces.end(), w->id) != pieces.end())
                worn.push_back(w);
    } else {
        worn.push_back(&item);
    }
    // Classes already taken by a worn or listed piece. A suit may name several pieces of one
    // class, and this keeps the alternatives out of the list and out of the total.
    std::vector<int> classes;
    for (const CItem* w : worn) classes.push_back(ClassOf(w->Record()));

    std::string lines;
    int wornCount = 0, listed = 0;
    for (int32_t p : pieces) {
        if (p <= 0) continue;
        const auto it = std::find_if(worn.begin(), worn.end(), [p](const CItem* w) { return w->id == p; });
        if (it != worn.end()) {
            lines += "\n  /C10" + PieceName((*it)->Record()) + "/C00";
            ++wornCount;
            ++listed;
            continue;
        }
        const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDesc(p) : nullptr;
        if (!desc) continue;
        const int pieceGender = desc[suitdesc::kGender];
        // A missing piece is listed when it suits the gender and its class is still free. If
        // pieces A and B share a class and B is worn, A is skipped here and the pair counts once.
        if ((pieceGender != 0 && pieceGender != g) ||
            std::find(classes.begin(), classes.end(), ClassOf(desc)) != classes.end())
            continue;
        lines += "\n  /C09" + PieceName(desc) + "/C00";
        classes.push_back(ClassOf(desc));
        ++listed;
    }
    if (listed == 0) return {};
    char head[128];
    const std::string name(reinterpret_cast<const char*>(rec + kNameAt), RecTextLen(rec, kNameAt, kNameBytes));
    std::snprintf(head, sizeof head, "\n/C23%s(%d/%d)/C00", name.c_str(), wornCount, listed);
    std::string out = head + lines;
    // Attributes are shown just for equipment containers, since the count of a lone item says
    // nothing about what is worn.
    if (k != kOwnEquip && k != kViewedEquip) return out;
    bool first = true;
    for (int i = 0; i < suit::kAttribCount; ++i) {
        const uint8_t* e = rec + kAttribsAt + i * kAttribSize;
        const int32_t card = RecI32(e, 0);
        // Each five-byte entry is an int32 card followed by the number of worn pieces it needs.
        // With three pieces worn, an entry needing 3 is shown and one needing 4 is not.
        const int needed = static_cast<int8_t>(e[4]);
        if (card == 0 || needed > wornCount) continue;
        // The heading waits for the first attribute reached, so a suit with none shows no empty
        // heading.
        if (first) out += GetItemQualityColorText(item) + "\n/C23套装属性：\n";
        first = false;
        out += "  ";
        if (card == kSpringCard) {
            out += "春风\n";
        } else if (const uint8_t* c = g_pItemMgr ? g_pItemMgr->FindCardDesc(card) : nullptr) {
            WriteCardAttribs(out, c);
        }
    }
    return out;
}

// The checks run from profession to gender, attributes and durability, and stop at the first
// refusal so that one message appears. The bind question comes last, so the player is not asked
// about an item that would be refused anyway.
int CheckEquipRequirements(int slot, int value) {
    CItemContainer* bag = g_pItemMgr ? g_pItemMgr->GetContainer(kEquipBag) : nullptr;
    if (!bag || slot < 0 || slot >= bag->GetCapacity()) return 1;
    const CMainPlayer* me = GetMainPlayer();
    if (!me) return 0;
    const CItem* item = bag->GetAt(slot);
    if (!item) return 1;
    const uint8_t* d = item->Record();
    const char* name = item->GetName();
    uint32_t mask = 0;
    for (int n = 0; n < suitdesc::kProfessionCount; ++n)
        if (d[suitdesc::kProfessions + n]) mask |= 1u << n;
    const int profession = me->GetProfession();
    // The range test must precede the shift: a negative or too large profession would make it
    // undefined or test a bit no flag can set.
    if (profession < 0 || profession >= suitdesc::kProfessionCount || !(mask & (1u << profession))) {
        ShowSysMsg("您的职业不符，不能装备/C02%s/C22", name);
        return 1;
    }
    const int gender = d[suitdesc::kGender];
    if (gender != 0 && gender != (me->GetGender() == 0 ? 2 : 1)) {
        ShowSysMsg("您的性别不符，不能装备/C02%s/C22", name);
        return 1;
    }
    const CRPGAttrib& a = me->Attrib();
    for (int i = 0; i < itemattr::kRequirementCount; ++i) {
        const int need = RecI16(item->Attribs(), itemattr::kRequirements + 2 * i);
        const int id = kRequirementAttribs[i];
        // Apart from the level, an attribute counts as the sum of its id and the next one:
        // requirement 1 compares attributes 7 wait
        const int64_t have = id == kAttrLevel ? a.GetValue(id) : int64_t(a.GetValue(id)) + a.GetValue(id + 1);
        if (need != 0 && need > have) {
            ShowSysMsg("您的/C02%s/C22不符合要求，不能装备/C02%s/C22", GetAttribName(id), name);
            return 1;
        }
    }
    // Durability 0 bars wearing; a value of 1 still passes.
    if (RecU16(item->Attribs(), itemattr::kDurability) == 0) {
        ShowSysMsg("/C02%s/C22过度损耗需要进行修理，不能装备", name);
        return 1;
    }
    if (d[suitdesc::kBindOnEquip] && !(item->GetStateValue() & itemattr::kStateBound)) {
        BoxContext context;
        context.place = {kEquipBag, slot};
        context.itemId = item->id;
        context.value = value;
        if (g_pGameData)
            g_pGameData->ShowMessageBox(kBindBoxCode, "这个装备会在穿戴之后与您绑定，确定要继续吗？", 0, context);
        // Returns 1 even though nothing was refused: the caller must not equip now, because a yes
        // does so later with the slot and value kept in the context.
        return 1;
    }
    return 0;
}

// ---- the module ------------------------------------------------------------

SuitTips::SuitTips() { g_suitTips = this; }
SuitTips::~SuitTips() {
    // If a newer module has taken over the pointer, it and the box answer now belong to that one
    // and must stay.
    if (g_suitTips != this) return;
    g_suitTips = nullptr;
    ReleaseBoxAnswer(kBindBoxCode, kAnyBoxSub, &OnBindAnswer);
}

void SuitTips::Install(FeatureModules& hub) {
    hub.Claim(TooltipGroup::Suits, *this, Name());
    hub.Claim(WorldGroup::EquipChecks, *this, Name());
    ClaimBoxAnswer(kBindBoxCode, kAnyBoxSub, &OnBindAnswer);
}

void SuitTips::Register(ScriptHost&) { LoadTable(); }

void SuitTips::LoadTable() {
    table_ = std::make_unique<CResTable>("ov_excesuit.bin");
    // A loaded table whose records are not 192 bytes is dropped, because the fixed offsets used on
    // a record would read the wrong fields or past its end.
    if (table_->IsLoaded() && !table_->RequireRecordSize(kRecordSize)) table_.reset();
}

void SuitTips::BuildSuitTooltip(const CItem& item, std::string& out) {
    // The tooltip names the item, not its place: find where it lies.
    int container = kContainerLimit;
    // The item is matched by address, not id, so a second item of the same kind is not mistaken
    // for it. The break leaves the slot loop; the condition on container ends the outer one.
    for (int k = 0; g_pItemMgr && k < kContainerCount && container == kContainerLimit; ++k)
        if (const CItemContainer* c = g_pItemMgr->GetContainer(k))
            for (int s = 0; s < c->GetCapacity(); ++s)
                if (c->GetAt(s) == &item) {
                    container = k;
                    break;
                }
    // An item found in no container is passed as container 0, which shows it alone;
    // kContainerLimit itself would give no lines at all.
    out = ::BuildSuitTooltip(container == kContainerLimit ? 0 : container, item, ViewedGender(container));
}
