/*
 * Turns a cell's container kind and index into pixels. HookDrawSlot looks the kind up in a table
 * of routines and falls back to DrawGeneralItemSlot, which finds the item and layers frames,
 * badges and labels over its icon. The icon comes from DrawSlotThing, which settles how an
 * unlearned skill looks, and DrawSlotIcon, which adds the number and then a grey overlay, a
 * cool-down mask or a focus frame. Later draws cover earlier ones, so the order of the steps
 * shapes the picture. The hair dialog's option lookups and the arithmetic for discounts and
 * blinking stand beside this path and draw nothing.
 */
#include "gameapi/slots/slot_draw.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text_util.h"
#include "display/include/display.h"
#include "gameapi/describe/line_writers.h"
#include "gameapi/game_api.h"
#include "gameapi/slots/slot_lookup.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/grey_image.h"
#include "gfx/sprite_image.h"
#include "net/secu_lock.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/hair_cost.h"
#include "gameapi/game_event_dispatch.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"

namespace {

constexpr int kKinds = 512;
// Starts out all null, and a null entry is what sends a kind to the general item slot.
std::array<SlotRowRoutine, kKinds> g_rows{};

constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;
constexpr int kNpcGoods = 8, kNpcGoodsUnlimited = 0xFFFF;
constexpr int kCharWidth = 6;  // the count texts' font is 6 pixels a character
using ImageRef = EffectMgr::ImageRef;
// Ordered by digit count, as NumberBackgroundIndex returns it: one digit, two digits, more.
ImageRef g_numberBackgrounds[3] = {{"res/effect/numbk0.gsa"}, {"res/effect/numbk1.gsa"}, {"res/effect/numbk2.gsa"}};
// The first index is 1 for equipment and 0 for other items; the second is 0 for a full lock and 1
// otherwise.
ImageRef g_lockBadges[2][2] = {{{"res/effect/lock_s01.gsa"}, {"res/effect/lock_s02.gsa"}},
                               {{"res/effect/lock_b_01.gsa"}, {"res/effect/lock_b_02.gsa"}}};
ImageRef g_focusFrames[2] = {{kFocusFrame0}, {kFocusFrame1}};
ImageRef g_activeSetFrame{kActiveSetFrame};

// An image without frames counts as missing, so callers test only the pointer and may divide by
// the frame count.
SpriteImage* CachedImage(ImageRef& ref) {
    EffectMgr* fx = EffectMgr::Instance();
    SpriteImage* image = fx ? fx->GetCachedImage(ref) : nullptr;
    return image && image->GetFrameCount() > 0 ? image : nullptr;
}

// An image larger than the cell overhangs it evenly: 50 pixels in a cell of 40 start 5 to the
// left.
void DrawCentred(ImageRef& ref, const Rect& r, int frame = 0) {
    if (SpriteImage* image = CachedImage(ref))
        image->Draw(r.x + (r.w - image->GetWidth()) / 2, r.y + (r.h - image->GetHeight()) / 2, frame);
}

// Without game data the tick is 0, which holds animations at their first frame.
uint32_t Tick() { return g_pGameData ? g_pGameData->services().GetTick() : 0; }

// The cast rests on the kind tag alone, so only CSkill objects may carry kItemSkill.
const CSkill* AsSkill(const CItem& thing) {
    return thing.kind == kItemSkill ? static_cast<const CSkill*>(&thing) : nullptr;
}

// What is not a skill counts as learned, so DrawSlotThing passes ordinary items straight on to
// DrawSlotIcon.
bool IsLearned(const CItem& thing) {
    const CSkill* s = AsSkill(thing);
    return !s || s->s.learned;
}

// The number over its background in the cell's bottom-right corner.
void DrawNumberBadge(IDisplay& display, const Rect& r, int number, const char* text) {
    if (SpriteImage* bk = CachedImage(g_numberBackgrounds[NumberBackgroundIndex(number)])) {
        const int x = r.x + r.w - bk->GetWidth(), y = r.y + r.h - bk->GetHeight();
        bk->Draw(x, y, 0);
        display.DrawTextBox(x, y, bk->GetWidth(), bk->GetHeight(), text, 12, 0, kWhite, kTextCenter | kTextMiddle);
    } else {
        display.DrawTextBox(r.x, r.y + r.h - 14, r.w, 14, text, 12, 0, kWhite, kTextRight | kTextMiddle);
    }
}

// Whether the main player could wear the item (its requirements, silently).
bool MeetsRequirements(const CItem& item) {
    const CMainPlayer* me = ApiMainPlayer();
    // With no player to measure, or nothing to wear, the answer is true, so the caller draws no
    // warning frame.
    if (!me || !item.IsEquipment()) return true;
    // Attribute numbers in the order of the item's requirement fields. 42 and 61 are read alone;
    // the others are added to the attribute after them, so entry 7 means 7 plus 8.
    // kRequirementCount must not exceed these eight entries.
    static constexpr int kTypes[8] = {42, 1, 7, 9, 3, 61, 5, 11};
    const CRPGAttrib& a = me->Attrib();
    for (int i = 0; i < itemattr::kRequirementCount; ++i) {
        const int need = RecI16(item.Attribs(), itemattr::kRequirements + 2 * i);
        // Summed in 64 bits so that two large values cannot overflow.
        const int64_t have = kTypes[i] == 42 || kTypes[i] == 61
                                 ? a.GetValue(kTypes[i])
                                 : int64_t{a.GetValue(kTypes[i])} + a.GetValue(kTypes[i] + 1);
        // The first requirement is read unsigned and the rest signed: the bytes FF FF ask for
        // 65535 in the first field but mean -1 in a later one, which a total of 0 already meets.
        if (i == 0 ? have < RecU16(item.Attribs(), itemattr::kRequirements) : have < need) return false;
    }
    return true;
}

// The lock badge of a locked item, at the cell's corner.
void DrawLockBadge(const UiItemDrawRecord& r, const CItem& item) {
    const int flags = GetItemLockFlags(r.ids.dragtype, r.ids.index);
    // Must come before the masks: -1 has every bit set and would pass for a full lock.
    if (flags == -1) return;
    const bool full = (flags & 0x8000) != 0, partial = (flags & 0x4000) != 0;
    if (!full && partial) return;
    const bool large = item.IsEquipment();
    // The small badge gives way when state bit 1 is set; the large one on equipment does not.
    if (!large && (r.state & 1)) return;
    if (SpriteImage* badge = CachedImage(g_lockBadges[large ? 1 : 0][full ? 0 : 1])) badge->Draw(r.x, r.y, 0);
}

// The NPC service window's list (container 15) while the window lists
// goods (not inlaying, where slot 0 is the item being worked on).
constexpr int kNpcServiceState = 5, kInlayService = 2, kProcessService = 1, kHoleService = 3;
bool IsServiceList(int kind) {
    return kind == slotkind::kNpcShop && g_pGameData && g_pGameData->npcInteract().state == kNpcServiceState &&
           g_pGameData->npcInteract().param != kInlayService;
}

// Beside the icon: the goods' name ("%s(%d个)" for a stack, "%s(加工)" and
// "%s(打孔)" in the processing and hole-making services) on the upper line,
// the price on the lower one; a cell no wider than the icon shows neither.
void DrawServiceListText(IDisplay& display, const UiItemDrawRecord& r, const CItem& item) {
    constexpr int kIconWidth = 40, kGap = 4;
    const int x = r.x + kIconWidth + kGap, w = r.w - kIconWidth - kGap;
    if (w <= 0) return;
    // Reads g_pGameData unchecked: call this only after IsServiceList returned true, which proves
    // the pointer.
    const int service = g_pGameData->npcInteract().param;
    char name[128];
    // The service's wording wins over the count, so a stack of 5 in the processing service shows
    // no number.
    if (service == kProcessService)
        std::snprintf(name, sizeof name, "%s(加工)", item.GetName());
    else if (service == kHoleService)
        std::snprintf(name, sizeof name, "%s(打孔)", item.GetName());
    else if (item.count > 1)
        std::snprintf(name, sizeof name, "%s(%d个)", item.GetName(), item.count);
    else
        std::snprintf(name, sizeof name, "%s", item.GetName());
    display.DrawTextBox(x, r.y + 1, w, r.h / 2, name, 12, 0, kWhite, kTextMiddle);
    // The lower line takes the odd pixel: a row 41 high is split into 20 and 21. Goods without a
    // positive price leave it empty.
    if (EffectMgr* fx = EffectMgr::Instance(); fx && item.GetPrice() > 0)
        fx->DrawMoney(item.GetPrice(), Rect{x, r.y + r.h / 2, w, r.h - r.h / 2}, kWhite, true);
}

void DrawRackLabels(IDisplay&, const UiItemDrawRecord& r, const CItem& item) {
    RackGoods goods;
    if (!Features().FindRackGoods(item, goods)) return;
    // Static, so the image references outlive the call and are not set up anew for each cell.
    static ImageRef limit{"res/uires/rackdlg/limit.gsa"}, fresh{"res/uires/rackdlg/newlabel.gsa"},
        hot{"res/uires/rackdlg/hotlabel.gsa"}, cutLabel{"res/uires/rackdlg/cutlabel.gsa"};
    if (goods.limited)
        if (SpriteImage* i = CachedImage(limit)) i->Draw(r.x + 15, r.y + 15, 0);
    if (goods.isNew)
        if (SpriteImage* i = CachedImage(fresh)) i->Draw(r.x, r.y - 5, 0);
    // Drawn at the same spot as the new label and after it, so goods that are both show the hot
    // label on top.
    if (goods.hot)
        if (SpriteImage* i = CachedImage(hot)) i->Draw(r.x, r.y - 5, 0);
    // State bits 4 and 8 suppress only the discount label; the labels above are already drawn by
    // now.
    if (r.state & (4 | 8)) return;
    const int frame = DiscountFrame(goods.price, goods.listPrice);
    if (frame < 0) return;
    if (SpriteImage* cut = CachedImage(cutLabel)) cut->Draw(r.x - 10, r.y - cut->GetHeight() / 2, frame);
}

}  // namespace

// A second registration for a kind replaces the first without notice.
bool SetSlotRowRoutine(int kind, SlotRowRoutine routine) {
    if (kind < 0 || kind >= kKinds) return false;
    g_rows[static_cast<size_t>(kind)] = routine;
    return true;
}

SlotRowRoutine GetSlotRowRoutine(int kind) {
    // A kind outside the table gives null just like an unregistered one, so HookDrawSlot can pass
    // on whatever the record holds.
    return kind >= 0 && kind < kKinds ? g_rows[static_cast<size_t>(kind)] : nullptr;
}

namespace {

// The hair option record at index and where its costs start.
const uint8_t* HairOption(int index, int& pricesAt) {
    const ActorMgr* actors = g_pActorMgr;
    if (!actors) return nullptr;
    const bool styles = GetHairChangeMode() == 1;
    // The two record layouts keep their costs at different offsets, so the caller must use the
    // offset that came with this record. It is left untouched when there is no actor manager.
    pricesAt = styles ? kHairStylePrices : kHairColorPrices;
    return styles ? actors->GetHairStyleAt(index) : actors->GetHairColorAt(index);
}

}  // namespace

int32_t GetHairOptionId(int index) {
    int pricesAt = 0;
    const uint8_t* r = HairOption(index, pricesAt);
    return r ? RecI32(r, 0) : 0;
}

std::string GetHairOptionName(int index) {
    int pricesAt = 0;
    const uint8_t* r = HairOption(index, pricesAt);
    if (!r) return {};
    // The name sits between the id and the prices.
    constexpr int kNameAt = 4;
    const char* name = reinterpret_cast<const char*>(r + kNameAt);
    // Bounded by the gap before the prices, so a name that fills its field without a terminator
    // does not run on into them.
    return std::string(name, strnlen(name, static_cast<size_t>(pricesAt - kNameAt)));
}

void GetHairOptionCost(int index, std::string& itemName, int64_t& money) {
    itemName.clear();
    money = 0;
    int pricesAt = 0;
    const uint8_t* r = HairOption(index, pricesAt);
    if (!r) return;
    // The dialog shows the first two of the option's cost conditions.
    const std::array<HairCost, kHairCostCount> costs = ReadHairCosts(r + pricesAt);
    // A later entry overwrites an earlier one of its kind: with two money entries the second
    // amount is what the caller gets.
    for (int i = 0; i < 2; ++i) {
        const HairCost& c = costs[static_cast<size_t>(i)];
        if (c.kind == kHairCostMoney) {
            money = c.value;
        } else if (c.kind == kHairCostItem) {
            const CItemContainer* bag = g_pItemMgr ? g_pItemMgr->GetContainer(slotkind::kConsumables) : nullptr;
            const int slot = bag ? bag->FindItem(c.value) : -1;
            // A slot of 0 or more can only have come from an existing bag, so bag needs no second
            // test.
            const CItem* item = slot >= 0 ? bag->GetAt(slot) : nullptr;
            itemName = item ? item->GetName() : "不知名物品";
        }
    }
}

bool IsShopListCode(int code) { return code == 8 || code == 9 || code == 23; }

int NumberBackgroundIndex(int number) { return number < 10 ? 0 : number < 100 ? 1 : 2; }

int DiscountFrame(int64_t price, int64_t listPrice) {
    // A missing or non-positive list price has no discount to show.
    if (price <= 0 || listPrice <= 0) return -1;
    // Wide enough that ten times any 64-bit price cannot wrap.
    const __int128 tenth = static_cast<__int128>(price) * 10;
    __int128 k = tenth / listPrice;
    // Rounds a broken tenth up: 75 of 100 gives 750 / 100 = 7 with a remainder, so 8, while 80 of
    // 100 gives exactly 8.
    if (price < listPrice && tenth % listPrice != 0) ++k;
    // Tenths 1 to 9 map to frames 0 to 8. A price of 95 of 100 rounds up to 10 and so shows no
    // label, like the full price.
    return k >= 1 && k <= 9 ? static_cast<int>(k - 1) : -1;
}

uint32_t BlinkAlpha(uint32_t tick) {
    // Runs from -500 to 499 within each 1000 ticks. Tick 1000 gives -500 and alpha 255, tick 1250
    // gives -250 and alpha 127, tick 1500 gives 0 and alpha 0.
    const int64_t phase = static_cast<int64_t>(tick % 1000) - 500;
    return static_cast<uint32_t>((phase < 0 ? -phase : phase) * 255 / 500);
}

void DrawSpriteCentered(AvatarSprite* sprite, const Rect& rect, bool highlight) {
    if (!sprite) return;
    // The position is written into the sprite itself, so a sprite shared by several cells must be
    // placed again before each draw, as here.
    sprite->x = rect.x + rect.w / 2;
    // The top offset shifts the anchor down by half its size: in a cell 40 high an offset of 30
    // puts y at 35 below the top edge.
    sprite->y = rect.y + (sprite->GetTopOffset() + rect.h) / 2;
    sprite->DrawAt(highlight ? 2 : 0, highlight ? 0xFFFFFFFFu : 0, -1, -1);
}

void DrawSpriteBlinking(AvatarSprite* sprite, const Rect& rect, bool blink, uint32_t tick) {
    if (!sprite) return;
    sprite->x = rect.x + rect.w / 2;
    sprite->y = rect.y + (sprite->GetTopOffset() + rect.h) / 2;
    // The blink alpha goes into the top byte over white; without blinking the sprite stays at a
    // steady half alpha.
    const uint32_t colour = blink ? (BlinkAlpha(tick) << 24 | 0xFFFFFFu) : 0x80FFFFFFu;
    sprite->DrawAt(1, colour, -1, -1);
}

void DrawRectOverlay(IDisplay& display, const Rect& rect) {
    display.FillRect(rect.x, rect.y, rect.w, rect.h, kGreyOverlay);
}

void DrawImageRevealed(IDisplay& display, SpriteImage* image, int x, int y, int percent, bool vertical) {
    if (!image) return;
    const int w = image->GetWidth(), h = image->GetHeight();
    // Only the clip's top-left corner moves; its bottom-right stays on the image's corner. With
    // percent 25, vertical and a height of 80, cy is y + 40 and the lower half shows. Percent must
    // not be negative, or the clip's start passes the far edge.
    int cx = x, cy = y;
    if (percent <= 50) {
        if (vertical)
            cy = y + (50 - percent) * h / 50;
        else
            cx = x + (50 - percent) * w / 50;
    } else if (vertical) {
        cx = x + (100 - percent) * w / 100;
    } else {
        cy = y + (100 - percent) * h / 100;
    }
    // The saved clip state is restored after the draw, so a clip set by the caller survives this
    // one.
    display.PushClipState();
    display.SetClipRect(cx, cy, x + w - cx, y + h - cy);
    display.EnableClip(true);
    image->Draw(x, y, 0);
    display.PopClipState();
}

void DrawCountText(IDisplay& display, int have, int need, const Rect& r) {
    char text[32];
    if (have < 0) {
        FormatDecimal(text, sizeof text, need);
        DrawNumberBadge(display, r, need, text);
        return;
    }
    // "have/need", or "/need" under "have" when one line is too wide.
    const int haveLength = FormatDecimal(text, sizeof text, have);
    // Overwrites the terminator; the needed count is appended right behind the slash.
    text[haveLength] = '/';
    const int length = AppendDecimal(text, sizeof text, haveLength + 1, need);
    const uint32_t colour = have < need ? kRed : kWhite;
    const int width = length * kCharWidth;
    // The limit is fixed and does not depend on the cell's width. At 6 pixels a character "12/345"
    // takes 36 and stays on one line, while "123/456" takes 42 and is split.
    if (width < 39 || width == 40) {
        display.DrawTextBox(r.x, r.y + r.h - 14, r.w, 14, text, 12, 0, colour, kTextRight | kTextMiddle);
        return;
    }
    // Draws from the slash on, and has to run before the next line cuts the text there to leave
    // the first number alone.
    display.DrawTextBox(r.x, r.y + r.h - 14, r.w, 14, text + haveLength, 12, 0, colour, kTextRight | kTextMiddle);
    text[haveLength] = '\0';
    display.DrawTextBox(r.x, r.y + r.h - 28, r.w, 14, text, 12, 0, colour, kTextRight | kTextMiddle);
}

void DrawSlotIcon(IDisplay& display, CItem& thing, const Rect& rect, int number, bool showNumber, bool picture) {
    CItem* shown = &thing;
    // A skill not usable yet is drawn as the usable variant it derives from.
    if (CSkill* s = thing.kind == kItemSkill ? static_cast<CSkill*>(&thing) : nullptr;
        s && !s->s.usable && s->s.linkedId && g_pSkillMgr && !IsPetSkill(s->id))
        if (CSkill* base = g_pSkillMgr->FindSkill(s->s.linkedId); base && base->s.usable) shown = base;
    // From here on everything is read from shown, so the level, the greying and the cool-down are
    // those of the variant drawn, not of the skill passed in.
    DrawSpriteCentered(picture ? shown->GetPictureImage() : shown->GetIconImage(), rect, false);
    const CSkill* skill = AsSkill(*shown);
    if (!IsLifeSkill(shown->id) && showNumber) {
        // -1 asks for the thing's own level or count. A 0 passed in hides the badge, because only
        // positive values are drawn; DrawGeneralItemSlot relies on that.
        const int value = number == -1 ? (skill ? skill->s.level : shown->count) : number;
        if (IsLearned(*shown) && value > 0) {
            char text[16];
            FormatDecimal(text, sizeof text, value);
            DrawNumberBadge(display, rect, value, text);
        }
    }
    // A greyed skill ends here and gets neither a cool-down mask nor the pending frame; in the
    // same way a cooling one does not get the frame.
    if (skill && (!skill->s.usable || skill->s.disabled)) {
        DrawRectOverlay(display, rect);
        return;
    }
    if (Features().IsCoolingDown(shown->id)) {
        Features().DrawCoolDownMask(shown->id, rect);
        return;
    }
    const CMainPlayer* me = ApiMainPlayer();
    if (skill && me && me->GetPendingSkill() == shown->id) DrawCentred(g_focusFrames[1], rect);
}

void DrawSlotThing(IDisplay& display, CItem& thing, const Rect& rect, int number) {
    if (IsLearned(thing)) return DrawSlotIcon(display, thing, rect, number, true);
    // An unlearned skill: shown plainly on the learning pages when it is a
    // life skill or may be learned now; a narrow cell leaves out what is no
    // life or pet skill.
    const bool learnable = IsLifeSkill(thing.id) || (g_pSkillMgr && g_pSkillMgr->PassesLearnTest(thing.id));
    if (learnable && GameEvents().GetGlobalQuery(21) != 0) return DrawSlotIcon(display, thing, rect, number, true);
    // Otherwise its grey icon of its level, when one can be made.
    if (const CSkill* skill = AsSkill(thing)) {
        const int grey = GetGreySkillIcon(&display, GetAvatarPartLoader(), skill->id, skill->s.level,
                                          thing.GetIconImageId());
        // Zero means no grey icon could be made; the skill then falls through to the ordinary icon
        // below.
        if (grey) {
            display.DrawSurface(rect.x + 3, rect.y + 3, grey, 0, kNoTint);
            return;
        }
    }
    // The two ids named here are exempt from the width rule, as life and pet skills are.
    if (rect.w < 50 && !IsLifeSkill(thing.id) && !IsPetSkill(thing.id) && thing.id != 13601 && thing.id != 13602) return;
    DrawSlotIcon(display, thing, rect, number, true);
}

constexpr int kPetSkillList = 99;  // the pet page's skill list

int DrawSlotThingByIndex(IDisplay& display, int container, int slot, const Rect& rect) {
    CItem* thing = FindSlotItem(container, slot);
    if (!thing) return 0;
    // The pet-skill list shows the selected pet's level in the skill; other
    // lists the thing's own level.
    const CItem* pet = container == kPetSkillList && g_pItemMgr ? g_pItemMgr->GetSelectedPet() : nullptr;
    const CSkill* skill = AsSkill(*thing);
    // Outside the pet list, or with no pet selected, -1 lets DrawSlotIcon take the skill's own
    // level. A pet level of 0 shows no badge.
    DrawSlotThing(display, *thing, rect, pet && skill ? GetPetSkillLevel(pet, *skill) : -1);
    return 1;
}

void DrawGeneralItemSlot(const UiItemDrawRecord& r, IDisplay& display) {
    const int kind = r.ids.dragtype, index = r.ids.index;
    CItem* item = FindSlotItem(kind, index);
    Rect cell{r.x, r.y, r.w, r.h};
    // The equipment slot a dragged piece would go to, empty or not.
    const bool highlighted = kind == slotkind::kWorn && g_pItemMgr && g_pItemMgr->equipHighlight == index;
    // Even an empty cell shows the drag target's frame, so this test comes before the early
    // return.
    if (!item) {
        if (highlighted) DrawCentred(g_focusFrames[1], cell);
        return;
    }
    // These kinds are finished within this block: no lock badge, validity frame or label is drawn
    // for them.
    if (kind == 36 || kind == 37 || kind == 38) {
        DrawSpriteCentered(item->GetIconImage(), cell, false);
        if (kind == 38 && item->id == 25232) {
            DrawCountText(display, item->count, item->word, cell);
            // The overlay stays off only when a positive amount is needed and the fuse stones are
            // there; failing either greys the cell.
            if (!(item->word > 0 && Features().HasFuseStones())) DrawRectOverlay(display, cell);
        }
        return;
    }
    // Shortcuts of skills draw the skill they stand for.
    if (kind == slotkind::kShortcut && IsSkillKind(item->sourceContainer) && g_pSkillMgr) {
        // A skill the manager does not know leaves the shortcut cell blank.
        if (CSkill* skill = g_pSkillMgr->FindSkill(item->id)) {
            DrawSlotIcon(display, *skill, cell, -1, true);
            if (Features().IsCoolingDown(skill->id)) Features().DrawCoolDownMask(skill->id, cell);
        }
        return;
    }
    // Skill cells carry the skill's level badge.
    if (item->kind == kItemSkill && IsSkillKind(kind)) {
        DrawSlotThingByIndex(display, kind, index, cell);
        return;
    }
    Rect iconBox = cell;
    const bool serviceList = IsServiceList(kind);
    // Rows of these kinds are wider than an icon, and icons are centred in their box, so the box
    // is narrowed to the left 40 pixels. Cell 0 of kind 10 keeps its full width.
    if (kind == 21 || kind == 31 || (kind == 10 && index > 0) || serviceList) iconBox = Rect{r.x, r.y, 40, r.h};
    // A wide cell shows the item's picture, a slot its icon; the service
    // list's rows keep the icon in their icon box. NPC and mall goods counted
    // 0xFFFF are the unlimited mark, not a stock to show.
    const bool goodsKind = kind == kNpcGoods || kind == slotkind::kMallGoods || kind == slotkind::kMallGoods2;
    const bool unlimitedGoods = goodsKind && item->count == kNpcGoodsUnlimited;
    // A count of 1 becomes 0 and so shows no badge. 65535 is hidden for NPC and mall goods, but in
    // other containers it is drawn as a real count.
    const int number = item->count > 1 && !unlimitedGoods ? item->count : 0;
    if (r.w >= 41 && item->kind != kItemSkill && !serviceList)
        DrawSlotIcon(display, *item, iconBox, number, true, true);
    else
        DrawSlotThing(display, *item, iconBox, number);
    // Time-limited goods outside their window are framed; no window, no frame.
    // The clock is asked only for goods with a window.
    if (item->IsConsumable() || item->IsCollectible()) {
        const int32_t from = RecI32(item->Record(), itemdesc::kValidFrom);
        const int32_t until = RecI32(item->Record(), itemdesc::kValidUntil);
        const int32_t now = (from > 0 || until > 0) && g_pGameData ? g_pGameData->GetServerSeconds() : 0;
        // The start belongs to the window and the end does not: with 100 to 200, second 99 is
        // framed, 100 and 199 are not, 200 is. A bound of 0 or less is open.
        if ((from > 0 && now < from) || (until > 0 && now >= until)) DrawCentred(g_focusFrames[0], cell);
    }
    if (kind == slotkind::kEquipBag && !MeetsRequirements(*item)) DrawCentred(g_focusFrames[0], cell);
    // The consigned goods under the pointer (18) and the selected ones (19).
    if ((kind == 18 && (r.state & 8)) || (kind == 19 && (r.state & 4))) DrawCentred(g_focusFrames[1], cell);
    if (highlighted) DrawCentred(g_focusFrames[1], cell);
    // Badges and labels come after the focus frames so that these do not cover them.
    DrawLockBadge(r, *item);
    if (kind == slotkind::kMallGoods || kind == slotkind::kMallGoods2 || kind == slotkind::kMallCart)
        DrawRackLabels(display, r, *item);
    if (serviceList) DrawServiceListText(display, r, *item);
    // Advances one frame every 50 ticks and wraps: with 8 frames, tick 425 gives 8 % 8, the first
    // frame again.
    if (g_pItemMgr && IsActiveSetCell(kind, index, g_pItemMgr->GetActiveSet()))
        if (SpriteImage* frame = CachedImage(g_activeSetFrame))
            frame->Draw(r.x - 5, r.y - 5, static_cast<int>(Tick() / 50 % static_cast<uint32_t>(frame->GetFrameCount())));
}

bool IsActiveSetCell(int kind, int index, int activeSet) {
    // The sign test keeps an index of -1 from matching an active set of -1.
    return kind == slotkind::kOutfitSet && index >= 0 && index == activeSet;
}

// Returns 0 on every path, so the result does not tell whether something was drawn.
int HookDrawSlot(const UiItemDrawRecord& record, IDisplay* display) {
    if (!display) return 0;
    if (SlotRowRoutine row = GetSlotRowRoutine(record.ids.dragtype))
        row(record, *display);
    else
        DrawGeneralItemSlot(record, *display);
    return 0;
}
