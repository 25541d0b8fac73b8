#include "gameapi/rows/custom_draw.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "core/byte_reader.h"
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
#include "gfx/avatar_sprite.h"
#include "gfx/sprite_image.h"
#include "net/secu_lock.h"
#include "net/world/pet_records.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_team.h"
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

// Field i of the buffer, grown first to what the kind reads.
int32_t Field(CustomBuffer& b, int i) { return CustomBufferField(b, i); }

EffectMgr* Fx() { return EffectMgr::Instance(); }

void DrawAt(SpriteImage* image, int x, int y) {
    if (image) image->Draw(x, y, 0);
}

void DrawCentred(SpriteImage* image, const Rect& r) {
    if (image) image->Draw(r.x + (r.w - image->GetWidth()) / 2, r.y + (r.h - image->GetHeight()) / 2, 0);
}

// Places a sprite as a figure: feet at the middle of the bottom edge, facing
// 45 degrees; the sprite's own position and facing come back afterwards.
void PlaceFigure(AvatarSprite& sprite, const Rect& r, float facing = 45.0f) {
    const int x = sprite.x, y = sprite.y;
    const float angle = sprite.angle;
    sprite.x = r.x + r.w / 2;
    sprite.y = r.y + r.h;
    sprite.SetAngle(facing);
    sprite.DrawAt(0, 0xFFFFFFFFu, 0, -1);
    sprite.x = x;
    sprite.y = y;
    sprite.angle = angle;
}

AvatarSprite* OwnSprite() {
    CMainPlayer* me = ApiMainPlayer();
    return me ? me->GetSprite() : nullptr;
}

void DrawFigure(CustomBuffer& b, const Rect& r) {
    const int style = Field(b, 0), race = Field(b, 1), gender = Field(b, 2);
    if (Field(b, 6) == 4) return;
    if (style == 0 || style == 2) {
        // In the world the player's own figure; outside it the showcase
        // figures are not built here, and nothing is drawn.
        if (AvatarSprite* own = OwnSprite()) PlaceFigure(*own, r);
        return;
    }
    (void)race;
    const RacePreviewState& p = RacePreview();
    const uint32_t now = g_pGameData ? g_pGameData->services().GetTick() : 0;
    EffectMgr* fx = Fx();
    if (!fx) return;
    SpriteImage* probe = fx->GetHeadPicture(std::max(p.current, 0), gender, false);
    const RaceSlide s = RaceSlideAt(p.previous, p.current, static_cast<int64_t>(now) - p.changedAt,
                                    probe ? probe->GetWidth() : 0);
    if (SpriteImage* picture = fx->GetHeadPicture(s.race, gender, false)) picture->Draw(s.x, r.y, 0);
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
        if (widget && widget->GetCustomType() != 0) return;  // the trade partner's is not kept here
        if (me) head = fx->GetDialogHead(me->Attrib().GetValue(57), me->Attrib().GetValue(41), me->GetGender());
        break;
    case 8: head = fx->GetDialogHead(Field(b, 2), Field(b, 1), Field(b, 0)); break;
    case 40:
        if (me) head = fx->GetHeadImage(me->Attrib().GetValue(57), me->Attrib().GetValue(41), me->GetGender());
        break;
    default: return;
    }
    DrawAt(head, r.x, r.y);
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
    const int64_t left = ServerCountdownLeft(length, start, now);
    // The script hears once per end, after the draw pass.
    static bool reported = false;
    if (left < 0) {
        if (!reported) {
            reported = true;
            RunAfterUiDraw([] { FireGameUiEvent(kUiServerCountdownOver, UiEventArgs::Of(-1)); });
        }
        return;
    }
    reported = false;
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
    const SkillPageLayout layout(*page);
    for (const SkillPageSkill& e : page->skills) {
        int ox = 0, oy = 0;
        layout.Place(e, ox, oy);
        const int X = r.x + ox, Y = r.y + oy;
        for (int bit = 0; bit < 4; ++bit) {
            if (!(e.flag & (1 << bit)) || e.flag < 0) continue;
            SpriteImage* a = fx->GetCachedImage(kArrows[bit]);
            if (!a || a->GetFrameCount() <= 0) continue;
            const int iw = a->GetWidth(), ih = a->GetHeight();
            int ax = 0, ay = 0;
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

void DrawLoreItem(const Rect& r, IDisplay& d) {
    const CItemContainer* bag = g_pItemMgr ? g_pItemMgr->GetContainer(1) : nullptr;
    if (!bag) return;
    CItem* item = nullptr;
    for (int slot = 0; slot < bag->GetCapacity() && !item; ++slot)
        if (CItem* at = bag->GetAt(slot); at && at->id == kLoreItem) item = at;
    if (!item) return;
    DrawSpriteCentered(item->GetIconImage(), r, false);
    DrawCountText(d, item->count, static_cast<int>(std::min<int64_t>(bag->CountItem(kLoreItem), INT32_MAX)), r);
}

void DrawSecuKey(int dragIndex, const Rect& r, IDisplay& d) {
    const int code = SecuKeyCode(dragIndex, GetSecuShift());
    if (code < 0) return;
    if (const int surface = GetSecuKeyImage(code); surface > 0) d.DrawSurface(r.x + 5, r.y + 5, surface, 0, kNoTint);
}

}  // namespace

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
    const int64_t gone = std::max<int64_t>(0, static_cast<int64_t>(now) - static_cast<int64_t>(start));
    const int64_t left = static_cast<int64_t>(length) - gone / 1000;
    return left;
}

int SecuKeyCode(int v, bool shift) {
    if (v >= 10 && v <= 35) return shift ? v + 16 : v - 10;
    if (v >= 0 && v <= 9) return v + 52;
    return -1;
}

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
    if (out.race < 0) out.race = 0;
    out.x = static_cast<int>(w * s - w);
    if (t >= 600) {
        const double a = previous < 0 ? 1.0 : std::clamp((t - 600) * 0.002, 0.0, 1.0);
        out.nameAlpha = static_cast<int>(a * 255);
    }
    return out;
}

bool DrawCustomKind(CustomBuffer& b, WIDGET* widget, IDisplay& d) {
    const int kind = b.kind;
    if (const int size = CustomDrawSize(kind); size > 0) GrowCustomBuffer(b, size);
    const Rect r = widget ? widget->GetRect() : Rect{};
    switch (kind) {
    case 0:
        if (!g_pGameData) return true;
        d.PushClipState();
        d.SetClipRect(r.x, r.y, r.w, r.h);
        d.EnableClip(true);
        g_pGameData->DrawSmallMap(r.x, r.y, r.w, r.h, b.data[20], Field(b, 4));
        d.PopClipState();
        return true;
    case 1: DrawFigure(b, r); return true;
    case 51:
        // The player's second figure (the character page): drawn where the
        // widget is, and put back where it stood.
        if (Field(b, 6) == 4 || (Field(b, 0) != 0 && Field(b, 0) != 2)) return true;
        if (AvatarSprite* own = OwnSprite()) PlaceFigure(*own, r);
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
                                 g_pGameData ? g_pGameData->services().GetTick() : 0);
    case 24: DrawSkillArrows(r); return true;
    case 53: DrawSecuKey(widget ? widget->GetDragIndex() : -1, r, d); return true;
    case 54: DrawLoreItem(r, d); return true;
    case 55: DrawCountdown(r, d); return true;
    default:
        if (kind >= kPetCircleFirst && kind < kPetCircleFirst + kPetCircleSlots) {
            DrawPetCircleSlot(kind - kPetCircleFirst, r);
            return true;
        }
        return false;
    }
}
