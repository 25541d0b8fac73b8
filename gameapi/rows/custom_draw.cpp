/*
 * Draws the contents of the custom-picture widgets: DrawCustomKind looks at the buffer's kind,
 * grows the buffer to what that kind reads, takes the widget's rectangle and hands over to one
 * drawer. The drawers fetch the rest from the game's managers, which may be null, on each draw.
 * Figures go through PlaceFigure, which borrows a sprite and puts it back as it was;
 * character-list figures may be kept as snapshots. The equalizer and the title hold state between
 * frames and advance by being drawn. The arithmetic for slides, countdown, bars and key codes sits
 * in free functions that touch no game state.
 */
#include "gameapi/rows/custom_draw.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "core/random.h"
#include "display/include/display.h"
#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/pages/pages.h"
#include "gameapi/pages/skill_page_layout.h"
#include "gameapi/rows/custom_buffer.h"
#include "gameapi/rows/state_icon_draw.h"
#include "gameapi/slots/slot_draw.h"
#include "gameapi/ui_event_fire.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/snapshots.h"
#include "gfx/sprite_image.h"
#include "net/login_flow.h"
#include "net/login_records.h"
#include "net/secu_lock.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/pet_records.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_team.h"
#include "world/actor/showcase_avatar.h"
#include "world/effect/credit_scroller.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"

namespace {

constexpr int kUiServerCountdownOver = 268;
constexpr uint32_t kCountdownColour = 0xFF00FF00u;
constexpr int kLoreItem = 10758;
constexpr uint32_t kTitleMaxFrameMs = 500;

// Field i of the buffer, grown first to what the kind reads.
int32_t Field(CustomBuffer& b, int i) { return CustomBufferField(b, i); }

EffectMgr* Fx() { return EffectMgr::Instance(); }

void DrawAt(SpriteImage* image, int x, int y) {
    if (image) image->Draw(x, y, 0);
}

// An image larger than the rectangle gives a negative offset and hangs over both sides alike.
void DrawCentred(SpriteImage* image, const Rect& r) {
    if (image) image->Draw(r.x + (r.w - image->GetWidth()) / 2, r.y + (r.h - image->GetHeight()) / 2, 0);
}

// Places a sprite as a figure: feet at the middle of the bottom edge, facing
// 45 degrees, at its current frame (-1) or the one given; the sprite's own
// position and facing come back afterwards.
void PlaceFigure(AvatarSprite& sprite, const Rect& r, float facing = 45.0f, int frame = -1) {
    const int x = sprite.x, y = sprite.y;
    const float angle = sprite.angle;
    sprite.x = r.x + r.w / 2;
    sprite.y = r.y + r.h;
    sprite.SetAngle(facing);
    sprite.DrawAt(0, 0xFFFFFFFFu, 0, frame);
    sprite.x = x;
    sprite.y = y;
    sprite.angle = angle;
}

AvatarSprite* OwnSprite() {
    CMainPlayer* me = ApiMainPlayer();
    return me ? me->GetSprite() : nullptr;
}

uint32_t Now() { return g_pGameData ? g_pGameData->services().GetTick() : 0; }

// Every part of the figure's current action is in memory: it can be grabbed
// whole.
bool AllPartsLoaded(const AvatarSprite& figure) {
    const int action = figure.GetCurrentAction();
    // Part 0, the body, must exist; the other parts may be absent, and only those present have to
    // be ready.
    const AvatarPartSet* body = figure.GetPartSet(action, 0);
    if (!body || !body->ready()) return false;
    for (int k = 1; k < AvatarSprite::kParts; ++k)
        if (const AvatarPartSet* part = figure.GetPartSet(action, k); part && !part->ready()) return false;
    return true;
}

// A character of the list drawn once whole, then shown from its snapshot.
void DrawThroughSnapshot(AvatarSprite& figure, const char* name, const Rect& r, IDisplay& d) {
    if (const int shot = GetSnapshot(d, name, Now())) {
        d.DrawSurface(r.x, r.y, shot, 0, kNoTint);
        return;
    }
    if (AllPartsLoaded(figure)) {
        // The ground is filled opaque before the grab, down to 33 rows below the rectangle where
        // the snapshot takes 30, so nothing drawn there earlier gets into the kept picture.
        d.FillRect(r.x, r.y, r.w, r.h + 33, 0xFF000000u);
        d.FillRect(r.x, r.y, r.w, r.h + 33, 0xFF208090u);
        // The kept picture is the figure's first frame: the same whenever
        // the grab happens (the figure itself moves on).
        PlaceFigure(figure, r, 45.0f, 0);
        // With no snapshot gained the figure just drawn stays on the screen, and the next draw
        // tries again.
        if (const int shot = TakeSnapshot(d, name, r.x, r.y, r.w, r.h + 30, Now())) {
            LogMessage("figure: %s kept as a snapshot", name);
            d.DrawSurface(r.x, r.y, shot, 0, kNoTint);
        }
        return;
    }
    // Parts still loading: drawn plainly now, grabbed on a later frame.
    PlaceFigure(figure, r);
}

// Outside the world: the figure of the character list's entry "suitid"
// (style 0), or of the buffer's race, gender, head and hair alone.
void DrawShowcaseFigure(CustomBuffer& b, const Rect& r, IDisplay& d) {
    // The buffer's int32s by index: 0 style, 1 race, 2 gender, 3 hair, 4 head, 5 suitid, 6 state.
    const int style = Field(b, 0);
    int32_t looks[12] = {}, colours[12] = {};
    // Only style 0 reads the list; style 2 also comes here from DrawFigure and is drawn from the
    // buffer alone, with all looks and colours 0.
    const CharListEntry* entry = style == 0 && GetCharCount() > 0 ? GetCharListEntry(Field(b, 5)) : nullptr;
    char name[sizeof CharListEntry::name + 1] = "";
    // The name may fill its field without a terminator (copied without
    // printf: this runs for every figure of the page every frame).
    if (entry) {
        const size_t n = strnlen(entry->name, sizeof entry->name);
        std::memcpy(name, entry->name, n);
        name[n] = '\0';
    }
    // The name is the snapshot's key, so an entry with an empty name is drawn live each time, as
    // is one whose value2 is not above 0.
    const bool shotOnce = entry && entry->value2 > 0 && name[0] != '\0';
    // A figure already shot is only blitted: the preview figure is not looked up.
    if (shotOnce) {
        if (const int shot = GetSnapshot(d, name, Now())) {
            d.DrawSurface(r.x, r.y, shot, 0, kNoTint);
            return;
        }
    }
    if (entry) {
        std::copy(std::begin(entry->looks), std::end(entry->looks), looks);
        std::copy(std::begin(entry->colours), std::end(entry->colours), colours);
    }
    AvatarSprite* figure =
        g_pActorMgr ? GetShowcaseAvatar(*g_pActorMgr, Field(b, 1), Field(b, 2), Field(b, 4), Field(b, 3), looks, colours)
                    : nullptr;
    if (!figure) return;
    if (shotOnce)
        DrawThroughSnapshot(*figure, name, r, d);
    else
        PlaceFigure(*figure, r);
}

void DrawFigure(CustomBuffer& b, const Rect& r, IDisplay& d) {
    const int style = Field(b, 0), gender = Field(b, 2);
    // State 4 leaves the widget empty, as it does for kind 51.
    if (Field(b, 6) == 4) return;
    if (style == 0 || style == 2) {
        // In the world the player's own figure, put back where it stands.
        if (AvatarSprite* own = OwnSprite())
            PlaceFigure(*own, r);
        else
            DrawShowcaseFigure(b, r, d);
        return;
    }
    const RacePreviewState& p = RacePreview();
    const uint32_t now = g_pGameData ? g_pGameData->services().GetTick() : 0;
    EffectMgr* fx = Fx();
    if (!fx) return;
    // Only its width matters here: the slide is measured by the chosen race's picture, and without
    // one the width 0 keeps x at 0.
    SpriteImage* probe = fx->GetHeadPicture(std::max(p.current, 0), gender, false);
    const RaceSlide s = RaceSlideAt(p.previous, p.current, static_cast<int64_t>(now) - p.changedAt,
                                    probe ? probe->GetWidth() : 0);
    if (SpriteImage* picture = fx->GetHeadPicture(s.race, gender, false)) picture->Draw(s.x, r.y, 0);
    // A negative alpha means the name is not due yet; otherwise it goes in the top byte over
    // white.
    if (s.nameAlpha >= 0)
        if (SpriteImage* name = fx->GetHeadPicture(s.race, gender, true))
            name->DrawFrame(s.x, r.y + 350, static_cast<uint32_t>(s.nameAlpha) << 24 | 0xFFFFFFu, 0);
}

void DrawHead(int kind, CustomBuffer& b, WIDGET* widget, const Rect& r) {
    EffectMgr* fx = Fx();
    const CMainPlayer* me = ApiMainPlayer();
    if (!fx) return;
    SpriteImage* head = nullptr;
    switch (kind) {
    case 2:
        if (widget && widget->GetCustomType() != 0) {
            // The trade dialog's other side, as it looked when the trade opened.
            const TradePartnerLook& partner = GetTradePartnerLook();
            head = fx->GetDialogHead(partner.hairStyle, partner.hairColor, partner.bodyTemplate);
        } else if (me) {
            head = fx->GetDialogHead(me->Attrib().GetValue(57), me->Attrib().GetValue(41), me->GetGender());
        }
        break;
    case 8: head = fx->GetDialogHead(Field(b, 2), Field(b, 1), Field(b, 0)); break;
    case 40:
        if (me) head = fx->GetHeadImage(me->Attrib().GetValue(57), me->Attrib().GetValue(41), me->GetGender());
        break;
    default: return;
    }
    DrawAt(head, r.x, r.y);
}

// The hair choice: the player's figure with the hair option of "index".
void DrawHairChoice(int index, const Rect& r) {
    const CMainPlayer* me = ApiMainPlayer();
    if (!me || index < 0 || !g_pActorMgr) return;
    // Only the one property the current mode changes takes the option; the other keeps the
    // player's own value, so the two are seen together.
    const HairLook look = TryHairOption({me->Attrib().GetValue(57), me->Attrib().GetValue(41)}, GetHairChangeMode(),
                                        GetHairOptionId(index));
    static const int32_t kNone[12] = {};
    if (AvatarSprite* figure =
            GetShowcaseAvatar(*g_pActorMgr, 0, me->GetGender(), look.colour, look.style, kNone, kNone))
        PlaceFigure(*figure, r);
}

// The title page's showcase: seven dressed figures in turn, ten seconds each.
struct ShowcaseLook {
    // The number in each look's name is its index in the twelve looks DrawShowcase passes; the
    // indexes not named stay 0.
    int race, gender, look1, look3, look4, look7;
};
constexpr ShowcaseLook kShowcase[7] = {
    {6, 0, 22023, 15040, 0, 20040},     {7, 1, 22004, 15001, 15108, 20011}, {8, 0, 22037, 15054, 0, 20080},
    {9, 0, 22072, 15125, 0, 20146},     {10, 0, 22056, 15090, 0, 20110},    {10, 1, 22056, 15090, 0, 20111},
    {9, 1, 22072, 15125, 0, 20147},
};

void DrawShowcase(const Rect& r) {
    if (!g_pActorMgr) return;
    // The unsigned difference survives a wrap of the tick counter. 25 seconds in, 25000 / 10000 is
    // 2 and the third figure shows; after 70 seconds the round starts again.
    const uint32_t since = Now() - CreditScroller::Instance().startTime;
    const ShowcaseLook& s = kShowcase[since / 10000 % 7];
    int32_t looks[12] = {};
    looks[1] = s.look1, looks[3] = s.look3, looks[4] = s.look4, looks[7] = s.look7;
    static const int32_t kNone[12] = {};
    AvatarSprite* figure = GetShowcaseAvatar(*g_pActorMgr, s.race, s.gender, 1, 1, looks, kNone);
    if (!figure) return;
    if (figure->GetPartId(4) != 12) figure->SetPart(4, 12);
    figure->SetAction(0);
    PlaceFigure(*figure, r, 90.0f);
}

const PlayerTeam* OwnTeam() {
    const CMainPlayer* me = ApiMainPlayer();
    return me ? me->GetTeam() : nullptr;
}

// The pet circle's slots (57..66: own holes, then the looked-at circle's):
// the icon of the monster loaded there.
constexpr int kPetCircleFirst = 57, kPetCircleSlots = 10;
void DrawPetCircleSlot(int slot, const Rect& r) {
    const int32_t monster = Features().GetPetCircleMonster(slot);
    EffectMgr* fx = Fx();
    if (!monster || !fx || !g_pActorMgr) return;
    int avatar = 0;
    g_pActorMgr->LookupMonster(monster, &avatar, nullptr, 0);
    DrawCentred(fx->GetPetImage(avatar, true), r);
}

// The selected pet's picture (12) or icon (15, the default icon without one).
void DrawPet(int kind, const Rect& r) {
    EffectMgr* fx = Fx();
    if (!fx) return;
    const CItem* pet = g_pItemMgr ? g_pItemMgr->GetSelectedPet() : nullptr;
    int avatar = 0;
    if (pet) {
        const int monster = static_cast<int32_t>(bytes::LoadLe32(pet->Attribs() + petrec::kTemplate));
        if (g_pActorMgr) g_pActorMgr->LookupMonster(monster, &avatar, nullptr, g_pActorMgr->GetOwnRideForm());
    } else if (kind == 12) {
        return;
    }
    DrawCentred(fx->GetPetImage(avatar, kind == 15), r);
}

void DrawCountdown(const Rect& r, IDisplay& d) {
    uint32_t start = 0;
    const int32_t length = g_pGameData ? g_pGameData->serverCountdown() : 0;
    start = g_pGameData ? g_pGameData->serverCountdownTick() : 0;
    const uint32_t now = g_pGameData ? g_pGameData->services().GetTick() : 0;
    // A start tick of 0 gives -1, so the over event is sent without game data, too.
    const int64_t left = ServerCountdownLeft(length, start, now);
    // No countdown runs: the script hears it on every draw of the widget,
    // after the draw pass (a handler may hide or destroy the widget).
    if (left < 0) {
        RunAfterUiDraw([] { FireGameUiEvent(kUiServerCountdownOver, UiEventArgs::Of(-1)); });
        return;
    }
    char text[32];
    FormatServerCountdown(left, text, sizeof text);
    d.DrawTextBox(r.x, r.y, r.w, r.h, text, 16, 0, kCountdownColour, kTextShadow | kTextCenter | kTextMiddle);
}

// The arrows between the icons of the selected skill-tree page.
void DrawSkillArrows(const Rect& r) {
    const SkillPage* page = g_pSkillMgr ? g_pSkillMgr->FindSkillPage(SelectedSkillTreePage()) : nullptr;
    if (!page || page->skills.empty()) return;
    EffectMgr* fx = Fx();
    if (!fx) return;
    static const char* const kArrows[4] = {"res/uires/skilldlg/arrowup.gsa", "res/uires/skilldlg/arrowright.gsa",
                                           "res/uires/skilldlg/arrowdown.gsa", "res/uires/skilldlg/arrowleft.gsa"};
    // The same layout LuaGetPageSkill gives the script, so the arrows line up with the places the
    // script was told. The page comes from the script's selection, not from the widget's buffer.
    const SkillPageLayout layout(*page);
    for (const SkillPageSkill& e : page->skills) {
        int ox = 0, oy = 0;
        layout.Place(e, ox, oy);
        const int X = r.x + ox, Y = r.y + oy;
        for (int bit = 0; bit < 4; ++bit) {
            // Bits 0 to 3 stand for up, right, down and left. A negative flag has to be ruled out
            // by itself, since -1 has all four bits set.
            if (!(e.flag & (1 << bit)) || e.flag < 0) continue;
            SpriteImage* a = fx->GetCachedImage(kArrows[bit]);
            if (!a || a->GetFrameCount() <= 0) continue;
            const int iw = a->GetWidth(), ih = a->GetHeight();
            int ax = 0, ay = 0;
            // Each arrow sits at the middle of one side of the 32-pixel icon and laps over its
            // edge, the vertical ones 3 pixels to the right. An up arrow of 12 by 20 goes to X +
            // 13, Y - 14, its last 6 rows on the icon.
            switch (bit) {
            case 0: ax = X + (32 - iw) / 2 + 3, ay = Y - ih + 6; break;
            case 1: ax = X + 31, ay = Y + (32 - ih) / 2; break;
            case 2: ax = X + (32 - iw) / 2 + 3, ay = Y + 31; break;
            default: ax = X - iw + 10, ay = Y + (32 - ih) / 2; break;
            }
            a->DrawFrame(ax, ay, 0xFFFFFFFFu, 0);
        }
    }
}

// The heads whose picture variant the script keeps in the game data.
void DrawHeadValue(int kind, const Rect& r) {
    const int slot = HeadValueSlot(kind);
    if (slot < 0 || !g_pGameData || !Fx()) return;
    const int32_t v = g_pGameData->uiHeadVar(slot);
    if (HeadValueShown(kind, v)) DrawAt(Fx()->GetHeadImage(0, 0, v), r.x, r.y);
}

// The radio's equalizer: bars re-rolled on the first draw and then on every
// fourth, shared by every equalizer widget.
EqualizerState& Equalizer() {
    static EqualizerState state;
    return state;
}

void DrawEqualizer(const Rect& r) {
    if (!Features().IsRadioEqualizerShown() || !Fx()) return;
    SpriteImage* bar = Fx()->GetCachedImage("res/uires/yxradio/equalizer.gsa");
    if (!bar) return;
    const int F = bar->GetWidth(), H = bar->GetHeight();
    EqualizerState& e = Equalizer();
    // Each equalizer widget's draw advances the shared counter, so two on screen re-roll the bars
    // twice as often.
    StepEqualizer(e, r, F, H, [] { return YxRand(); });
    // The fit is tested again because the bars may have been rolled for a wider widget than the
    // one now drawn.
    for (size_t i = 0; i < e.bars.size(); ++i)
        if (EqualizerBarFits(static_cast<int>(i), F, r.w)) bar->Draw(e.bars[i].first, e.bars[i].second, 0);
}

// The opening title: the story rolls up over the background once per run,
// then the background fades out.
TitleState& Title() {
    static TitleState state;
    return state;
}

void DrawTitle() {
    AccountData* account = g_pGameData ? g_pGameData->accountData() : nullptr;
    EffectMgr* fx = Fx();
    if (!account || !account->showTitle || !fx) return;
    TitleState& t = Title();
    GameServices& services = g_pGameData->services();
    // Capped so that a long stall moves the story by at most 500 / 40, about 12 pixels, and takes
    // at most half of the fade.
    const int frameMs = static_cast<int>(std::min<uint32_t>(services.GetFrameTime(), kTitleMaxFrameMs));
    t.scrollMs += frameMs;
    SpriteImage* story = fx->GetStoryImage();
    const int storyHeight = story ? story->GetHeight() : 0;
    // The story starts at row 600 and rises 25 pixels a second: after 24 seconds its top is at 0,
    // and one 1000 high is gone after 64.
    const int top = 600 - t.scrollMs / 40;
    switch (services.GetConfigValue("screentype")) {
    case 1: SetSpriteScale(1.3f); break;
    case 2: SetSpriteScale(1.6f); break;
    default: break;
    }
    // The scale is the title's own: every sprite drawn after it is at 1.
    struct ScaleBack {
        // Runs on each way out, the early return of the rolling phase included.
        ~ScaleBack() { SetSpriteScale(1.0f); }
    } scaleBack;
    SpriteImage* background = fx->GetCachedImage("res/effect/bg1.gsa");
    if (top >= -storyHeight) {
        DrawAt(background, 0, 0);
        DrawAt(story, 100, top);
        return;
    }
    // The fade takes one second in all; at 0.25 the background's alpha is 191. Once at 1 it stays
    // there and the background is drawn at alpha 0.
    t.fade = std::min(1.0f, t.fade + static_cast<float>(frameMs) * 0.001f);
    if (background)
        background->DrawFrame(0, 0, static_cast<uint32_t>((1.0f - t.fade) * 255) << 24 | 0xFFFFFFu, 0);
}

// The log-in page's verification picture, centred.
void DrawVerifyImage(const Rect& r, IDisplay& d) {
    const VerifyImageRecord& image = GetVerifyImage();
    if (image.surface <= 0) return;
    d.DrawSurface(r.x + (r.w - image.width) / 2, r.y + (r.h - image.height) / 2, image.surface, 0, kNoTint);
}

void DrawLoreItem(const Rect& r, IDisplay& d) {
    const CItemContainer* bag = g_pItemMgr ? g_pItemMgr->GetContainer(1) : nullptr;
    if (!bag) return;
    CItem* item = nullptr;
    // Stops at the first slot that holds the item; that stack gives the icon and its own count,
    // while the bag's total is counted separately.
    for (int slot = 0; slot < bag->GetCapacity() && !item; ++slot)
        if (CItem* at = bag->GetAt(slot); at && at->id == kLoreItem) item = at;
    if (!item) return;
    DrawSpriteCentered(item->GetIconImage(), r, false);
    DrawCountText(d, item->count, static_cast<int>(std::min<int64_t>(bag->CountItem(kLoreItem), INT32_MAX)), r);
}

// A soft key's face: the server's picture of its character; a key whose
// picture never came shows the character itself, so the keyboard stays
// usable (the key widgets carry no caption of their own).
void DrawSecuKey(int dragIndex, const Rect& r, IDisplay& d) {
    const int code = SecuKeyCode(dragIndex, GetSecuShift());
    if (code < 0) return;
    if (const int surface = GetSecuKeyImage(code); surface > 0) {
        d.DrawSurface(r.x + 5, r.y + 5, surface, 0, kNoTint);
        return;
    }
    // Codes 0 to 25 are a to z, 26 to 51 A to Z and the rest digits, the order SecuKeyCode hands
    // them out in: code 28 is C, code 59 is 7.
    const char text[2] = {code < 26 ? static_cast<char>('a' + code)
                                    : code < 52 ? static_cast<char>('A' + code - 26) : static_cast<char>('0' + code - 52),
                          0};
    d.DrawTextBox(r.x, r.y, r.w, r.h, text, 12, 0, 0xFFFFFFFFu, kTextCenter | kTextMiddle);
}

}  // namespace

namespace {
// Changed through SetCurArenaMapId; kind 33 draws nothing for a value of 0 or less.
int g_curArenaMap = 118;
}  // namespace

int GetCurArenaMapId() { return g_curArenaMap; }
void SetCurArenaMapId(int map) { g_curArenaMap = map; }

// Maps nine kinds to five stored values; 42, 43, 47 and 48 read the same one. A kind added here
// also needs its case in DrawCustomKind to be drawn.
int HeadValueSlot(int kind) {
    switch (kind) {
    case 42: case 43: case 47: case 48: return 0;
    case 44: return 1;
    case 45: return 2;
    case 46: return 3;
    case 49: case 50: return 4;
    default: return -1;
    }
}

// A negative value hides the head. Kinds 49 and 50 are shown only for 0 and 1; the others take any
// value from 0 up.
bool HeadValueShown(int kind, int32_t v) {
    if (HeadValueSlot(kind) < 0 || v < 0) return false;
    return !((kind == 49 || kind == 50) && v > 1);
}

// Bar i ends at 2 + (i + 1) * frameWidth + i, with a margin of 2 and gaps of 1, and must end
// before width. Frames of 10 in a width of 50: bar 3 ends at 45 and fits, bar 4 at 56 does not.
// The product is taken in 64 bits.
bool EqualizerBarFits(int i, int frameWidth, int width) {
    return int64_t{i + 1} * frameWidth + i + 2 < width;
}

// Returns whether the bars were rolled anew. After a roll the counter restarts at -1, so three
// calls pass before the next one.
bool StepEqualizer(EqualizerState& e, const Rect& r, int frameWidth, int frameHeight,
                   const std::function<int()>& rand) {
    if (e.counter < 2) {
        ++e.counter;
        return false;
    }
    e.counter = -1;
    e.bars.clear();
    // A frame of width 0 would fit without end: no bars then.
    if (frameWidth <= 0) return true;
    for (int i = 0; EqualizerBarFits(i, frameWidth, r.w); ++i) {
        const int roll = rand() % 100;
        // A roll of 0 rests the frame on the bottom edge; a roll of 50 in a height of 40 sets it
        // 20 lower, so less of it stands above that edge.
        e.bars.emplace_back(r.x + 2 + (frameWidth + 1) * i,
                            static_cast<int>(r.y + r.h - frameHeight + int64_t{roll} * r.h / 100));
    }
    return true;
}

// Minutes and seconds under an hour, hours in front from there on: 3599 gives 59:59 and 3661 gives
// 01:01:01. Negative time leaves an empty string.
void FormatServerCountdown(int64_t remaining, char* out, int size) {
    if (!out || size <= 0) return;
    out[0] = '\0';
    if (remaining < 0) return;
    const int64_t h = remaining / 3600, m = remaining / 60 % 60, s = remaining % 60;
    if (remaining < 3600)
        std::snprintf(out, static_cast<size_t>(std::min(size, 32)), "%02" PRId64 ":%02" PRId64, remaining / 60, s);
    else
        std::snprintf(out, static_cast<size_t>(std::min(size, 32)), "%02" PRId64 ":%02" PRId64 ":%02" PRId64, h, m, s);
}

int64_t ServerCountdownLeft(int32_t length, uint32_t start, uint32_t now) {
    if (start == 0) return -1;
    // Widened before subtracting, so a start later than now comes out negative and counts as
    // nothing gone.
    const int64_t gone = std::max<int64_t>(0, static_cast<int64_t>(now) - static_cast<int64_t>(start));
    // Whole seconds gone are taken off: with length 10 and 10999 ms gone 0 is left, so 0 is shown
    // for a full second; at 11000 ms it is -1 and the countdown is over.
    const int64_t left = static_cast<int64_t>(length) - gone / 1000;
    return left;
}

// Key indexes 0 to 9 are the digits and 10 to 35 the letters; index 12 is code 2, or 28 with
// shift. Shift leaves digits as they are, and any other index gives -1.
int SecuKeyCode(int v, bool shift) {
    if (v >= 10 && v <= 35) return shift ? v + 16 : v - 10;
    if (v >= 0 && v <= 9) return v + 52;
    return -1;
}

// current is a copy, so the caller's look is untouched. Mode 1 replaces the style, any other mode
// the colour.
HairLook TryHairOption(HairLook current, int mode, int32_t optionId) {
    (mode == 1 ? current.style : current.colour) = optionId;
    return current;
}

// The old picture slides out to the left for 300 ms, the new one slides in for 300 more, then the
// name fades in over 500 ms. With w 400, t 150 and t 450 both give x -200; at t 850 the alpha is
// 127. For a first choice, with previous negative, the picture stands at 0 at once and the name
// appears whole at 600 ms.
RaceSlide RaceSlideAt(int previous, int current, int64_t t, int w) {
    RaceSlide out;
    double s = 1;
    if (previous < 0) {
        out.race = current;
    } else if (t < 300) {
        out.race = previous;
        s = 1 - std::clamp(static_cast<double>(t) / 300, 0.0, 1.0);
    } else {
        out.race = current;
        s = std::clamp(static_cast<double>(t - 300) / 300, 0.0, 1.0);
    }
    // With nothing chosen race 0 is shown, matching the probe in DrawFigure.
    if (out.race < 0) out.race = 0;
    out.x = static_cast<int>(w * s - w);
    if (t >= 600) {
        const double a = previous < 0 ? 1.0 : std::clamp((t - 600) * 0.002, 0.0, 1.0);
        out.nameAlpha = static_cast<int>(a * 255);
    }
    return out;
}

// Returns true for a kind it handles, even when nothing could be drawn; false tells the caller the
// kind is not drawn here. The state icon kinds return what their drawer says.
bool DrawCustomKind(CustomBuffer& b, WIDGET* widget, IDisplay& d) {
    const int kind = b.kind;
    // Done before any drawer runs, so kind 0's direct read of byte 20 stays inside the block.
    if (const int size = CustomDrawSize(kind); size > 0) GrowCustomBuffer(b, size);
    const Rect r = widget ? widget->GetRect() : Rect{};
    switch (kind) {
    case 0:
        if (!g_pGameData) return true;
        // The clip state is saved and restored around the map, so the widgets drawn after it are
        // not cut to this one.
        d.PushClipState();
        d.SetClipRect(r.x, r.y, r.w, r.h);
        d.EnableClip(true);
        g_pGameData->DrawMapView(r.x, r.y, r.w, r.h, b.data[20], Field(b, 4));
        d.PopClipState();
        return true;
    case 1: DrawFigure(b, r, d); return true;
    case 7: DrawHairChoice(Field(b, 0), r); return true;
    case 31: DrawShowcase(r); return true;
    case 51:
        // The player's second figure (the character page): drawn where the
        // widget is, and put back where it stood.
        if (Field(b, 6) == 4 || (Field(b, 0) != 0 && Field(b, 0) != 2)) return true;
        if (CMainPlayer* me = ApiMainPlayer()) {
            // Falls back to the player's own sprite while there is no preview figure.
            AvatarSprite* figure = me->GetPreviewAvatar() ? me->GetPreviewAvatar() : me->GetSprite();
            if (figure) PlaceFigure(*figure, r);
        }
        return true;
    case 2: case 8: case 40: DrawHead(kind, b, widget, r); return true;
    case 3:
        if (const PlayerTeam* team = OwnTeam()) team->DrawMemberStatus(Field(b, 0), r);
        return true;
    case 39:
        if (const PlayerTeam* team = OwnTeam()) team->DrawMemberHead(Field(b, 0), r.x, r.y);
        return true;
    case 9:
        if (EffectMgr* fx = Fx()) {
            const int64_t money = static_cast<int32_t>(Field(b, 0));
            fx->DrawMoney(money, r, 0xFFFFFFFFu, Field(b, 1) != 0);
        }
        return true;
    case 12: case 15: DrawPet(kind, r); return true;
    case 13:
        if (g_pGameData) g_pGameData->DrawMapPicture(r.x, r.y, r.w, r.h, widget ? static_cast<float>(widget->AlphaFactor()) : 1.0f, Field(b, 0));
        return true;
    case 14:
        if (EffectMgr* fx = Fx()) DrawCentred(fx->GetMoneyImage(15), r);
        return true;
    case 19:
        if (const CMainPlayer* me = ApiMainPlayer(); me && Fx()) {
            DrawImageRevealed(d, Fx()->GetCachedImage("res/effect/naili.gsa"), r.x + 14, r.y - 2, me->Attrib().GetValue(63), true);
            DrawImageRevealed(d, Fx()->GetCachedImage("res/effect/lianli.gsa"), r.x - 1, r.y + 1, me->Attrib().GetValue(64), false);
        }
        return true;
    case 22: case 23: case 29: case 30:
        return DrawStateIconKind(kind, widget ? widget->GetDragIndex() : -1, r,
                                 g_pGameData ? g_pGameData->services().GetTick() : 0, d);
    case 24: DrawSkillArrows(r); return true;
    case 11: DrawTitle(); return true;
    case 32:
        CreditScroller::Instance().Frame(&d, g_pGameData ? static_cast<int>(g_pGameData->services().GetFrameTime()) : 0);
        return true;
    case 33:
        if (const int map = GetCurArenaMapId(); map > 0 && g_pGameData)
            g_pGameData->DrawArenaMapPicture(r.x, r.y, r.w, r.h, map);
        return true;
    case 36: DrawEqualizer(r); return true;
    case 52: DrawVerifyImage(r, d); return true;
    case 53: DrawSecuKey(widget ? widget->GetDragIndex() : -1, r, d); return true;
    case 54: DrawLoreItem(r, d); return true;
    case 55: DrawCountdown(r, d); return true;
    case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50:
        DrawHeadValue(kind, r);
        return true;
    default:
        // Kinds 57 to 66 become slots 0 to 9.
        if (kind >= kPetCircleFirst && kind < kPetCircleFirst + kPetCircleSlots) {
            DrawPetCircleSlot(kind - kPetCircleFirst, r);
            return true;
        }
        return false;
    }
}
