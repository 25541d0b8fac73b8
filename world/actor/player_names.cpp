// How a player is named and marked on the screen: its name colour by arena,
// land war, camp battle, PK zone, battlefield or PK value; its display name
// and subtitle; its head texts; and the overlay that draws the gathering bar,
// the stall bubble, the honour icon, the leader flag and the quiz flag.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/text_util.h"
#include "gfx/avatar_sprite.h"
#include "gfx/scene.h"
#include "gfx/sprite_image.h"
#include "world/actor/actor_draw.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_names.h"
#include "world/actor/player_overlay.h"
#include "world/client_info.h"
#include "world/effect/effect_mgr.h"
#include "world/msg_queue.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kCyan = 0xFF00FFFFu, kWarRed = 0xFFDC0000u, kBlue = 0xFF0000FFu;
constexpr uint32_t kNavy = 0xFF000080u, kBrightGreen = 0xFF00FF00u;
constexpr uint32_t kGatherText = 0xFFF9CB2Bu, kRiderText = 0xFFEA35FFu;
constexpr int kCampBattleMaps = 10100;
constexpr int kFamilyColourMs = 1500;
constexpr int kAttrLevel = 42;
constexpr int kBigAvatarRaise = 100;
// Each row is matched in the order hat, clothes, back against the saved equipment ids, and a row
// counts only when all three agree.
constexpr int32_t kBigLooks[2][3] = {{21861, 29614, 22947}, {21862, 29615, 22947}};

// A family key is a pair of ids, and both halves must match. Two keys of {0, 0} also count as the
// same.
bool SameKey(const int32_t* a, const int32_t* b) { return a[0] == b[0] && a[1] == b[1]; }

// The family relation colour, asked again after 1500 ms; -1 when none.
int FamilyRelation(PlayerActor& p) {
    const uint32_t now = World().Now();
    // An answer of -1 is also the starting index, so the index alone cannot tell "never asked"
    // from "no relation". The tick settles it: only tick 0 together with index -1 forces a query
    // at once.
    const bool asked = p.familyColourTick != 0 || p.familyColourIndex != -1;
    // The subtraction is unsigned, so the age stays right when the clock wraps past its 32-bit
    // limit.
    if (!asked || now - uint32_t(p.familyColourTick) >= uint32_t(kFamilyColourMs)) {
        p.familyColourIndex = Features().GetFamilyRelation(p.GetClanName());
        p.familyColourTick = int32_t(now);
    }
    return p.familyColourIndex;
}

bool ShowsBigAvatar(const PlayerActor& p) {
    // For the main player the flag alone decides, on or off. For others a set flag wins even over
    // the block tested next, and the look table is the last resort.
    if (p.IsMainPlayer() || p.IsBigAvatarShown()) return p.IsBigAvatarShown();
    if (p.GetBigAvatarBlocked()) return false;
    for (const auto& look : kBigLooks)
        if (p.savedHat == look[0] && p.savedClothes == look[1] && p.savedBack == look[2]) return true;
    return false;
}

int ScreenX(int x) { return x - GetScene().view.x; }
int ScreenY(int y) { return y - GetScene().view.y; }

// Returns null for a missing manager, a missing image or an image without frames, so callers need
// only one test before they read its size or draw it.
SpriteImage* Picture(const char* path) {
    EffectMgr* fx = EffectMgr::Instance();
    SpriteImage* s = fx ? fx->GetCachedImage(path) : nullptr;
    return s && s->GetFrameCount() > 0 ? s : nullptr;
}

}  // namespace

// The rules are tried from the most specific to the most general and the first that returns wins,
// so their order is their priority. The PK value colours the name only when no arena, war, camp,
// zone or battlefield rule has answered.
uint32_t PlayerNameColor(PlayerActor& p) {
    WorldFeatures& f = Features();
    PlayerActor* me = World().mainPlayer;
    if (f.IsInArenaRoom()) {
        const int slot = f.ArenaSlotByName(p.GetName());
        if (slot >= 0 && slot <= 4) return kRed;
        if (slot >= 5 && slot <= 9) return kCyan;
        return kNameWhite;
    }
    if (f.IsLandWarActiveHere()) {
        // Stands in for the user's key while there is no main player, so the comparisons below
        // need no null test.
        const int32_t none[2] = {0, 0};
        const int32_t* mine = me ? me->GetFamilyKey() : none;
        if (SameKey(p.GetFamilyKey(), mine)) return kNameCampBlue;
        int32_t attacker[2] = {0, 0};
        // Red needs the attacker on one of the two sides. If A attacks and the user is in B,
        // members of A are red, while members of a third family C stay blue like the user's own.
        if (f.GetLandWarAttacker(attacker[0], attacker[1]) &&
            (SameKey(p.GetFamilyKey(), attacker) || SameKey(mine, attacker)))
            return kWarRed;
        return kNameCampBlue;
    }
    // Below the camp-battle maps the rule does not apply; the rules after it decide.
    if (f.IsShanheInBattle() && World().MapNumber() >= kCampBattleMaps) {
        const int side = p.GetBattleSide();
        return side == 1 ? kRed : side == 2 ? kBlue : kNameWhite;
    }
    // A relation outside 0 to 2, such as -1, leaves the switch without a colour, and the
    // battlefield and PK value rules below then decide.
    if (f.GetPkZoneType() == 98) {
        if (&p == me) return kNavy;
        switch (FamilyRelation(p)) {
        case 0: return kNavy;
        case 1: return kBrightGreen;
        case 2: return kNameWhite;
        default: break;
        }
    }
    if (f.IsInBattleFight()) return me && me->IsTeamMember(p.GetName()) ? kNavy : kRed;
    return f.GetPkNameColor(p.GetPkValue());
}

uint32_t PlayerActor::GetNameColor() { return PlayerNameColor(*this); }

// Only one prefix is shown. An open stall comes before any other positive stall state, that before
// gathering, and the stored prefix is used when none applies.
void PlayerActor::GetDisplayName(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const char* prefix = namePrefix_;
    if (stallState_ == kStallOpen)
        prefix = "开店中的";
    else if (stallState_ > 0)
        prefix = stallName_;
    else if (IsGathering())
        prefix = "采集中的";
    // Prefix and name, cut to the buffer as a formatted copy would be.
    int used = StrAppendBounded(buffer, size, 0, prefix);
    // The returned length is where the next piece starts, so each append has to pass on the value
    // of the one before.
    used = StrAppendBounded(buffer, size, used, name_);
    if (team_ && !Features().IsInArenaRoom()) {
        used = StrAppendBounded(buffer, size, used, "|");
        StrAppendBounded(buffer, size, used, team_->name);
    }
}

void PlayerActor::GetSubTitle(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    // Any state other than 0 and open shows the stall time in place of the title.
    if (stallState_ != 0 && stallState_ != kStallOpen) {
        FormatStallTime(buffer, size, stallTime_);
        return;
    }
    // When the title's effect record has showText 0, the early return leaves the subtitle as the
    // empty string set at the top.
    TitleEffectRecord titleEffect;
    if (title_[0] && ActorMgr::Instance() && ActorMgr::Instance()->FindTitleEffectByName(title_, titleEffect) && titleEffect.showText == 0)
        return;
    // The title is held to 32 bytes even when the caller's buffer is larger.
    TruncateText(buffer, size < 32 ? size : 32, title_, true);
}

// The overlay is handed as hook to at most one of the queued texts, because its callback draws
// every overlay part at once and a second hook would draw them again. The gathering line has first
// claim, then the stall name, the player name and the subtitle; attachedEarly and attached carry
// that claim forward.
void QueuePlayerHeadTexts(PlayerActor& p, const char* name, const char* subtitle) {
    IHudTextHook* overlay = p.GetPlayerOverlay();
    bool attachedEarly = false;
    PointXY head;
    if (p.IsMainPlayer() && p.IsGathering()) {
        char line[64];
        std::snprintf(line, sizeof line, "正在%s", GetGatherVerb(p.GetGatherKind()));
        p.GetHeadPoint(head, 48);
        QueueShadowedText(line, head.x - 55, head.y, 18, 110, 24, kGatherText, overlay);
        attachedEarly = true;
    }
    if (p.GetStallState() == kStallOpen) {
        p.GetHeadPoint(head, 103);
        QueueShadowedText(p.GetStallName(), head.x - 56, head.y, 18, 112, 70, kGatherText,
                          attachedEarly ? nullptr : overlay);
        attachedEarly = true;
    }
    const bool leader = p.IsTeamLeader();
    // Stored for the overlay, which draws later and does not have this name string. At 6 pixels a
    // byte, an 8-byte name gives 48, and the leader flag is placed left of that.
    if (leader) p.leaderFlagHalfWidth = int32_t(std::strlen(name) * 12 / 2);

    p.GetHeadPoint(head, 12);
    const int nameY = head.y - (ShowsBigAvatar(p) ? kBigAvatarRaise : 0);
    // The name takes the hook only for a leader or a player with a quiz state, as those marks must
    // be drawn even when there is no subtitle.
    const bool nameHook = (leader || p.GetQuizState() > 0) && !attachedEarly;
    QueueShadowedText(name, head.x - 150, nameY, 34, 300, 12, p.GetNameColor(), nameHook ? overlay : nullptr);
    const bool attached = attachedEarly || nameHook;

    // Riders: together with one co-rider, or carrying several.
    char riders[160];
    riders[0] = 0;
    // A co-rider id takes precedence over the rider map, even when that actor cannot be found;
    // then no rider line appears.
    if (p.GetCoRiderId() != 0) {
        Actor* other = ActorMgr::Instance() ? ActorMgr::Instance()->FindActor(p.GetCoRiderId()) : nullptr;
        if (other) TruncateText(riders, sizeof riders, other->GetName(), false);
    } else {
        for (const auto& [id, seat] : p.Riders()) {
            Actor* r = ActorMgr::Instance() ? ActorMgr::Instance()->FindActor(id) : nullptr;
            // Riders not found among the actors are skipped, and the comma is added only after a
            // name has been written, so no stray separator appears.
            if (!r) continue;
            if (riders[0]) StrCatBounded(riders, sizeof riders, ",");
            StrCatBounded(riders, sizeof riders, r->GetName());
        }
    }
    if (riders[0]) {
        char line[200];
        std::snprintf(line, sizeof line, "与 %s 同骑中", riders);
        QueueShadowedText(line, head.x - 150, nameY + 12, 34, 300, 12, kRiderText);
    }

    // A gathering or open-stall text also suppresses the subtitle, not just its hook.
    if (attachedEarly || !subtitle || !subtitle[0]) return;
    const bool honour = Features().IsHonorTitle(p.GetTitleId());
    const int level = p.Attrib().GetValue(kAttrLevel);
    const bool dark = IsAdvancedProfession(p.GetProfession()) && level >= 101 && level <= 2000 &&
                      !Features().IsLandWarActiveHere();
    IHudTextHook* hook = honour && !attached ? overlay : nullptr;
    if (dark)
        QueueShadowedText(subtitle, head.x - 150, nameY - 12, 34, 300, 12, kNameBlack, hook, kNameWhite);
    else
        QueueShadowedText(subtitle, head.x - 150, nameY - 12, 34, 300, 12, p.GetNameColor(), hook);
}

void PlayerOverlay::BeforeDraw(HudTextBox&) { Draw(); }

void PlayerOverlay::Draw() {
    PlayerActor& p = *player_;
    PointXY head;
    if (p.IsGathering()) {
        p.GetHeadPoint(head, 24);
        DrawClippedBar("res/effect/collectbar.gsa", 1, p.GetGatherProgress(), ScreenX(head.x), ScreenY(head.y));
    }
    if (p.GetStallState() == kStallOpen) {
        const char* path = p.GetStallKind() == 1 ? "res/effect/paopao_maichu.gsa" : "res/effect/paopao_shougou.gsa";
        if (SpriteImage* s = Picture(path)) {
            p.GetHeadPoint(head, s->GetHeight() + 30);
            s->Draw(ScreenX(head.x) - s->GetWidth() / 2, ScreenY(head.y) - s->GetHeight() / 2, 0);
        }
        // Set on every draw with an open stall, whether or not the picture could be loaded.
        int32_t* r = p.StallBubbleRect();
        r[0] = -36;
        r[1] = -112;
        r[2] = 114;
        r[3] = 56;
    }
    if (Features().IsHonorTitle(p.GetTitleId())) {
        char path[64];
        std::snprintf(path, sizeof path, "res/uires/equipdlg/nature%d.gsa", Features().GetHonorTitleIcon(p.GetTitleId()));
        if (SpriteImage* s = Picture(path)) {
            p.GetHeadPoint(head, s->GetHeight());
            // Places the icon left of the centred title, counting 3 pixels per byte for half its
            // width. An 8-byte title and a 16-pixel icon give head.x - 24 - 16 - 1, or head.x -
            // 41.
            const int x = head.x - 3 * int(std::strlen(p.GetTitleName())) - s->GetWidth() - 1;
            s->Draw(ScreenX(x), ScreenY(head.y - 8), 0);
        }
    }
    if (p.IsTeamLeader()) {
        const TeamCovenant* c = p.GetCovenant();
        // Kept in a named string because path may point into it until the picture has been looked
        // up.
        const std::string covenantPath = c ? c->GetEffectPath() : std::string();
        const char* path = !covenantPath.empty() ? covenantPath.c_str() : "res/effect/paopao_tleaderflag.gsa";
        if (SpriteImage* s = Picture(path)) {
            p.GetHeadPoint(head, 12);
            const int x = head.x - p.leaderFlagHalfWidth - s->GetWidth() - 1;
            s->Draw(ScreenX(x), ScreenY(head.y + 12 - s->GetHeight()), 0);
        }
    }
    if (p.GetQuizState() > 0) {
        if (SpriteImage* s = Picture("res/effect/paopao_quizflag.gsa")) {
            p.GetHeadPoint(head, 62);
            // Moves the quiz flag 20 pixels right while the trade mark slot is in use, so the two
            // do not share one centre.
            const int shift = p.GetEffectSlot(kSlotTradeMark) ? 20 : 0;
            s->Draw(ScreenX(head.x + shift) - s->GetWidth() / 2, ScreenY(head.y) - s->GetHeight() / 2, 0);
        }
    }
}
