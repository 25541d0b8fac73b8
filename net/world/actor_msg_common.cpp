/*
 * Applies attribute-change entries read from message bodies to an Actor, and supplies the clamps,
 * look tables and checks that message handlers share. ApplyAttribChangeList limits a count and
 * walks the body, handing one 26-byte entry at a time to ApplyAttribChange, which either acts on
 * its type (53 starts or ends a state, 56 sets control) or stores a number. Type 56 also reads the
 * globals LastStateChangeX and LastStateChangeY, so they must be set before its entry is applied.
 * The random generator and the hint flag are process-wide and keep their state between messages.
 */
#include "net/world/actor_msg_common.h"

#include <algorithm>
#include <cstdint>

#include "core/log.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "gfx/path/path_finder.h"
#include "net/world/world_message_features.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_util.h"
#include "world/player/move_msg.h"
#include "world/skill/rpg_attrib.h"
#include "world/skill/rpg_state.h"
#include "world/skill/skill_mgr.h"

int32_t LastStateChangeX = 0, LastStateChangeY = 0;

// The smallest of the three limits wins: a count of 200 with capacity 64 and 10 entries present
// gives 10. The capacity must not be negative, as it is not raised to 0 the way entriesPresent is.
int ClampCount(int32_t count, int capacity, int entriesPresent) {
    if (count <= 0) return 0;
    return std::min({count, capacity, std::max(entriesPresent, 0)});
}

namespace {

// The avatar part that carries a mount.
constexpr int kMountPart = 7;

int32_t EntryI32(const uint8_t* e, int at) { return bytes::LoadLeI32(e + at); }

bool IsMounted(const Actor& a) { return a.HasAvatarPart(kMountPart); }

// Types whose value is the whole 32-bit word; the rest take its low 16 bits.
bool IsWideAttrib(int type) {
    switch (type) {
    case 33: case 34: case 35: case 36: case 39: case 40: case 41: case 57:
    case 43: case 44: case 68: case 80: case 132:
        return true;
    default:
        return false;
    }
}

// Records the state in its slot, then changes looks or raises an actor event for a few ids. Zero
// or negative seconds mean the state ends; the slot is still rewritten, with duration 0. An id
// below 1000 changes nothing.
void StartState(Actor& actor, int32_t id, int32_t seconds, int32_t level, int32_t flag) {
    if (id >= 1000) {
        // Only the 240 states of the table have a slot; other ids are the server's fault.
        const int index = id - 1000;
        RPGStateSlot* slot = index < kStateCount ? actor.States().GetSlot(index) : nullptr;
        if (!slot) {
            LogError("state %d has no slot; ignored", id);
            return;
        }
        slot->kind = id;
        slot->level = level;
        slot->duration = SecondsToMs(seconds);
        slot->elapsed = 0;
        slot->front = flag;
    }
    const bool on = seconds > 0;
    if (id == 1039) {
        if (on) {
            Actor::State39Looks& looks = actor.GetState39Looks();
            // Clears what an earlier transformation left, so that only the body look is set from
            // here.
            looks = Actor::State39Looks{};
            looks.body = TransformLook(level, IsMounted(actor));
            actor.SetBodyTemplate(7, looks.body);
        } else
            actor.RestoreLooks();
        DispatchGameEvent(1124, 0, 0);
    } else if ((id == 1056 || id == 1057) && !on) {
        actor.RestoreLooks();
    } else if (id == 1032) {
        actor.HandleEvent(9, 0, 0);
    }
}

}  // namespace

void ApplyAttribChange(Actor& actor, const uint8_t* e, bool fromStateChanges) {
    if (!e) return;
    const int type = static_cast<int16_t>(bytes::LoadLe16(e));
    const int32_t v1 = EntryI32(e, 2), v2 = EntryI32(e, 6), v3 = EntryI32(e, 10);
    switch (type) {
    case 56:
        // Bit 0 of the first value asks for the position; a zero in either coordinate means none
        // is known and the actor stays put.
        if ((v1 & 1) && fromStateChanges && LastStateChangeX != 0 && LastStateChangeY != 0)
            actor.SetPosition(ServerCoord(LastStateChangeX), ServerCoord(LastStateChangeY));
        actor.SetControlState(v1, SecondsToMs(v2));
        return;
    case 53:
        StartState(actor, v1, v2, v3, e[14]);
        // A state of the player's own may disable or enable his skills.
        if (actor.IsMainPlayer() && g_pSkillMgr) g_pSkillMgr->UpdateAllDisabled();
        return;
    case 54: case 55: case 100:
        actor.SetTimedModifier(type, v1, SecondsToMs(v2));
        return;
    default:
        break;
    }
    // A narrow type keeps its sign: 0x0001FFFF becomes -1. Type 40 alone takes the second value.
    int32_t value = IsWideAttrib(type) ? (type == 40 ? v2 : v1) : static_cast<int16_t>(v1 & 0xFFFF);
    if (type == 41 || type == 57) value = std::clamp(value, 1, 8);
    actor.Attrib().SetValue(type, value);
    if (type == 68 && value > 50 && GetGameState() == kStateInGame && g_pGameData) WorldNotices().ShowActionHint(101);
    // Sent after SetValue, so a listener that reads the attribute gets the new value.
    if (type == 23 || type == 66 || (type >= 124 && type <= 131)) DispatchGameEvent(1124, 0, 0);
}

void ApplyAttribChangeList(Actor& actor, const MsgBody& body, int at, int32_t count, int capacity) {
    const int n = ClampCount(count, capacity, body.EntriesFrom(at, kAttribChangeSize));
    // The false means that a type 56 entry in a list does not move the actor.
    for (int i = 0; i < n; ++i) ApplyAttribChange(actor, body.At(at + i * kAttribChangeSize, kAttribChangeSize), false);
}

bool IsLifeRatioTemplate(int t) { return t == 3083 || t == 10744 || t == 5200 || t == 32407; }

int MonsterLookForLife(int templateId, int64_t hp, int64_t maxHp) {
    switch (templateId) {
    case 3083:
    case 10744: {
        // Below a quarter, below a half, below three quarters, else whole.
        static const int kLooks[2][4] = {{413, 412, 411, 410}, {5132, 413, 412, 411}};
        const int* looks = kLooks[templateId == 3083 ? 0 : 1];
        // Cross-multiplying avoids rounding: for 30 of 100, 120 < 100 is false and then 60 < 100
        // is true, hence looks[1]. Exactly a quarter already counts as the second look.
        if (maxHp <= 0 || hp * 4 < maxHp) return looks[0];
        if (hp * 2 < maxHp) return looks[1];
        if (hp * 4 < maxHp * 3) return looks[2];
        return looks[3];
    }
    case 5200: {
        const int p = HpPercent(hp, maxHp);
        if (maxHp <= 0 || p < 26) return 598;
        if (p <= 50) return 597;
        if (p <= 75) return 596;
        return 595;
    }
    case 32407: {
        const int p = HpPercent(hp, maxHp);
        if (maxHp <= 0 || p < 34) return 4336;
        if (p < 67) return 4335;
        return 4334;
    }
    default:
        return 0;
    }
}

// Level 10 gives 9501 mounted and 9503 on foot; level 12 gives 2149 and 2151. Level 11 has to be
// tested first, because it would also pass the test for below 12.
int TransformLook(int level, bool mounted) {
    int look;
    if (level == 11)
        look = 9650;
    else if (level < 12)
        look = 9401 + level * 10;
    else
        look = 2101 + level * 4;
    return mounted ? look : look + 2;
}

int32_t ServerCoord(int32_t v) { return std::clamp(v, -kMoveMsgCoordLimit, kMoveMsgCoordLimit); }

int32_t SecondsToMs(int64_t seconds) {
    if (seconds <= 0) return 0;
    // The product is formed in 64 bits: 2147483 seconds still fit, while 2147484 are cut to
    // INT32_MAX.
    return static_cast<int32_t>(std::min<int64_t>(seconds * 1000, INT32_MAX));
}

bool IsBareFileName(const std::string& name) {
    if (name.empty()) return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find(':') != std::string::npos || name.find("..") != std::string::npos) return false;
    return true;
}

RandomGenerator& ActorMsgRandom() {
    static RandomGenerator rng(20261212u);
    return rng;
}

void SeedActorMsgRandom(uint32_t seed) { ActorMsgRandom().Seed(seed); }

namespace {
bool g_hint102Shown = false;
}

bool TakeHint102Once() {
    if (g_hint102Shown) return false;
    g_hint102Shown = true;
    return true;
}

void ResetHint102() { g_hint102Shown = false; }

// The rectangle is worked out anew from the monster's present position, so release it before the
// monster moves, or other cells are cleared. Width 5 at X 100 starts at 98.
void MarkMonsterGround(const Actor& monster, int templateId, bool blocked) {
    PathFinder* grid = g_pGameData ? g_pGameData->mapGrid() : nullptr;
    if (!grid) return;
    int width = 0, height = 0;
    MessageFeatures().GetMonsterBlockSize(templateId, width, height);
    if (width < 1 || height < 1) return;
    // 0x20: blocked at run time, beside the map's own 0x80.
    constexpr uint8_t kRunTimeBlock = 0x20;
    const int x = monster.X() - width / 2, y = monster.Y() - height / 2;
    if (blocked)
        grid->MarkRect(x, y, width, height, kRunTimeBlock, 0xFF);
    else
        grid->MarkRect(x, y, width, height, 0, static_cast<uint8_t>(~kRunTimeBlock));
}

std::string PlayerCaption(const char* title, const char* name) {
    std::string caption = title && title[0] ? std::string(title) + "  " + (name ? name : "") : std::string(name ? name : "");
    caption.resize(std::min<size_t>(caption.size(), Actor::kCaptionSize - 1));
    return caption;
}

bool SetPlayerFootmark(PlayerActor& p, int kind, int32_t owner) {
    const uint8_t* r = kind != 0 && g_pActorMgr ? g_pActorMgr->FindFootmark(kind) : nullptr;
    // Leaves before touching the player, so a kind of 0 keeps the earlier trail settings.
    if (!r) return false;
    p.SetFootmark(bytes::LoadLeI32(r));
    // The interval times the prints; the record's life is how long each one lasts.
    p.SetFootmarkInterval(ActorMgr::FootmarkIntervalMs(r));
    p.SetFootmarkOwner(owner);
    p.SetFootmarkLabelShown(ActorMgr::FootmarkLabelShown(r));
    p.SetFootmarkLabel(ActorMgr::FootmarkLabel(r).c_str());
    return true;
}
