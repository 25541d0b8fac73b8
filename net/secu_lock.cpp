// The lock state, the send gate with its level tables, parking and re-sending,
// the log-in and map-entry bytes, and the small predicates the item rules use.
#include "net/secu_lock.h"

#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "display/include/display.h"
#include "net/game_recorder.h"
#include "net/login_records.h"
#include "net/net_client.h"
#include "ui/widget/ui_glue.h"
#include "net/requests/storage_requests.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/pet_records.h"
#include "ov_cs_layout.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_mgr.h"
#include "world/game_event.h"
#include "world/game_services.h"

namespace {

SecuLockState g_lock;
// Optional callbacks into the game world. An empty one makes its reader fall back to a fixed
// answer or to its own look-up, so the gate still works before SetSecuLockWorld has run.
SecuLockWorld g_world;
SecuUiEventFn g_uiEvents = nullptr;

// Each missing world answer is logged once.
void Missing(const char* what) { LogError("%s not available", what); }

int MarriageState() {
    if (g_world.marriageState) return g_world.marriageState();
    Missing("main player's marriage state");
    return 0;
}

const uint8_t* Buf() { return GetRequestBuffer(); }

// 4 messenger check pending, 0 messenger check done, 1 password.
int Common() {
    const SecuLockState& s = g_lock;
    if (s.messengerCheck) return s.webVerified ? kSecuSendNow : kSecuMessengerCheck;
    return kSecuNeedPassword;
}

int ParkCommon(int type, int timeoutMs, int plain) {
    // Parking comes first, so unless parking is disabled a copy is taken even when the answer is
    // kSecuSendNow.
    SecuLockPark(type, timeoutMs, plain, -1);
    return Common();
}

// Little-endian: the bytes BC 02 read as 188 + 2 * 256 = 700, the method Gate1125 looks for.
int U16At(const uint8_t* p, int at) { return p[at] | p[at + 1] << 8; }

// The 1125 rows read the proposal's method and the preparation's choice
// (the byte at 9 is read whatever the sub-command).
constexpr int k1125Method = ov_cs::CltMarriage::data + ov_cs::MrgPropose::methodId;
constexpr int k1125Choice = ov_cs::CltMarriage::data + ov_cs::MrgPrepareOne::choice;
// The gate reads raw offsets, so a change of the layout stops the build here instead of making the
// rows test other bytes.
static_assert(k1125Method == 65 && k1125Choice == 9);

// The 1125 rows: the first two may park and still let the third be tried.
int Gate1125(const uint8_t* p, int timeoutMs, int plain) {
    if (p[0] == 1 && U16At(p, k1125Method) == 700) {
        const int r = ParkCommon(31, timeoutMs, plain);
        if (r != kSecuSendNow) return r;
    }
    const int marriage = MarriageState();
    if (marriage == 13 && p[k1125Choice] == 1) {
        const int r = ParkCommon(31, timeoutMs, plain);
        if (r != kSecuSendNow) return r;
    }
    if (marriage == 14 && p[0] == 23 && p[k1125Choice] == 1) return ParkCommon(31, timeoutMs, plain);
    return kSecuSendNow;
}

// The level-0 table (also the rest of level 1). -2: the id is not in it.
int GateLevel0(int id, int timeoutMs, int plain) {
    // The rows read the request still in the buffer, often just its sub-command at byte 0. The
    // first argument of ParkCommon is a parking type, not a message id; SecuParkedKindOf turns it
    // back into the message and its size.
    const uint8_t* p = Buf();
    switch (id) {
    case 20: return ParkCommon(1, timeoutMs, plain);
    case 24: return p[0] == 5 ? ParkCommon(2, timeoutMs, plain) : kSecuSendNow;
    case 36:
        if (p[0] == 6 || p[0] == 20 || p[0] == 22 || p[0] == 21) return ParkCommon(3, timeoutMs, plain);
        return kSecuSendNow;
    case 45:
        switch (p[0]) {
        case 6:
            // Quitting the family leaves at once; the copy goes again after a later verification.
            SecuLockPark(10, timeoutMs, plain, -1);
            return kSecuSendNow;
        case 9: return ParkCommon(5, timeoutMs, plain);
        case 13: return ParkCommon(9, timeoutMs, plain);
        case 14: return ParkCommon(7, timeoutMs, plain);
        case 17: return ParkCommon(4, timeoutMs, plain);
        default: return kSecuSendNow;
        }
    case 52:
        if (p[0] == 5 && p[1] == 0) return ParkCommon(0, timeoutMs, plain);
        if (p[0] == 3) return ParkCommon(8, timeoutMs, plain);
        return kSecuSendNow;
    case 90: return p[0] == 4 && p[6] != 255 ? ParkCommon(32, timeoutMs, plain) : kSecuSendNow;
    case 99: return p[0] == 2 ? ParkCommon(12, timeoutMs, plain) : kSecuSendNow;
    case 104: return ParkCommon(33, timeoutMs, plain);
    case 1125: return Gate1125(p, timeoutMs, plain);
    default: return -2;
    }
}

// The level-1 rows; -2 for an id the level-1 table does not name.
int GateLevel1(int id, int timeoutMs, int plain, int extra) {
    const uint8_t* p = Buf();
    switch (id) {
    case 23: return p[0] == 1 ? ParkCommon(16, timeoutMs, plain) : kSecuSendNow;
    // Byte 4 is 1 for a sale and byte 5 its entry count, as CmdConfirmShopSale writes them.
    // Purchases (0), list requests (2 and 3) and a cancel with no entries pass.
    case 25: return p[4] == 1 && static_cast<int8_t>(p[5]) > 0 ? ParkCommon(21, timeoutMs, plain) : kSecuSendNow;
    case 26: return p[0] == 0 || p[0] == 1 ? ParkCommon(17, timeoutMs, plain) : kSecuSendNow;
    case 29: return p[0] == 1 ? ParkCommon(15, timeoutMs, plain) : kSecuSendNow;
    case 32: return p[0] == 1 ? ParkCommon(14, timeoutMs, plain) : kSecuSendNow;
    case 35: return p[0] == 2 && (p[1] == 1 || p[1] == 2) ? ParkCommon(18, timeoutMs, plain) : kSecuSendNow;
    case 38:
        if (p[0] == 3) return ParkCommon(19, timeoutMs, plain);
        if (p[0] == 4) return ParkCommon(20, timeoutMs, plain);
        if (p[0] == 6) return ParkCommon(p[5] == 0 ? 24 : 25, timeoutMs, plain);
        return kSecuSendNow;
    case -1:
        if (extra != 1) return kSecuSendNow;
        // A UI operation asks for the password without a request of its own.
        SecuLockPark(kSecuNothingParked, timeoutMs, plain, 1);
        g_lock.promptByGate = 1;
        SecuLockPrompt(0, kSecuPromptTitle, kSecuPromptText);
        return kSecuNeedPassword;
    default: return -2;
    }
}

// The level-2 table (with the messenger check done): a match parks and asks.
int GateLevel2(int id, int timeoutMs, int plain) {
    const uint8_t* p = Buf();
    auto park = [&](int type) {
        // The answer is fixed to the password here. SecuLockSendGate reaches this table only with
        // messengerCheck and webVerified set, where Common() would say kSecuSendNow and nothing
        // would be held.
        SecuLockPark(type, timeoutMs, plain, -1);
        return kSecuNeedPassword;
    };
    switch (id) {
    case 23: return p[0] == 1 ? park(16) : kSecuSendNow;
    case 24: return p[0] == 5 ? park(2) : kSecuSendNow;
    case 25: return p[4] == 1 && static_cast<int8_t>(p[5]) > 0 ? park(21) : kSecuSendNow;
    case 26: return p[0] == 0 || p[0] == 1 ? park(17) : kSecuSendNow;
    case 29: return p[0] == 1 ? park(15) : kSecuSendNow;
    case 32: return p[0] == 1 ? park(14) : kSecuSendNow;
    case 35: return p[0] == 2 && (p[1] == 1 || p[1] == 2) ? park(18) : kSecuSendNow;
    case 36: return p[0] == 6 || p[0] == 20 || p[0] == 21 || p[0] == 22 ? park(3) : kSecuSendNow;
    case 38:
        if (p[0] == 3) return park(19);
        if (p[0] == 4) return park(20);
        if (p[0] == 6) return park(p[5] == 0 ? 24 : 25);
        return kSecuSendNow;
    case 45:
        switch (p[0]) {
        case 6: SecuLockPark(10, timeoutMs, plain, -1); return kSecuSendNow;
        case 9: return park(5);
        case 13: return park(9);
        case 14: return park(7);
        case 17: return park(4);
        default: return kSecuSendNow;
        }
    case 52:
        if (p[0] == 5 && p[1] == 0) return park(0);
        if (p[0] == 3) return park(8);
        return kSecuSendNow;
    case 90:
        if (p[0] == 4 && p[6] != 255) return park(32);
        if (p[0] == 22) return park(35);
        return kSecuSendNow;
    case 99: return p[0] == 2 ? park(12) : kSecuSendNow;
    case 104: return park(33);
    case 1125: {
        const int marriage = MarriageState();
        // The three rows of Gate1125 in one test: a match always holds the message here, so there
        // is no falling through to the next row.
        if ((p[0] == 1 && U16At(p, k1125Method) == 700) || (marriage == 13 && p[k1125Choice] == 1) || (marriage == 14 && p[0] == 23 && p[k1125Choice] == 1))
            return park(31);
        return kSecuSendNow;
    }
    // No table follows this one, so an unknown id is sent rather than reported as -2.
    default: return kSecuSendNow;
    }
}

bool ReplayPlaying() { return GameRecorder().GetMode() == CGameRecorder::kPlayback; }

}  // namespace

SecuLockState& SecuLock() { return g_lock; }

void ClearSecuLockState() {
    IDisplay* display = g_pGameData ? g_pGameData->services().Display() : nullptr;
    // The images are released before the state is replaced, as the assignment below forgets their
    // handles. Without a display the handles are only set to 0.
    for (int32_t& h : g_lock.keyImages) {
        if (h && display) display->ReleaseSurface(h);
        h = 0;
    }
    std::memset(g_lock.parkedRecord, 0, sizeof g_lock.parkedRecord);
    g_lock = SecuLockState();
}

void SetSecuLockWorld(const SecuLockWorld& world) { g_world = world; }

void SetSecuLockUiEvents(SecuUiEventFn fn) { g_uiEvents = fn; }

int SecuLockUiEvent(int index, const UiEventArgs& args) {
    return g_uiEvents ? g_uiEvents(index, args) : FireUiEvent(index, args);
}

int32_t SecuLockWorldItemId(int kind, int slot) {
    if (g_world.itemIdAt) return g_world.itemIdAt(kind, slot);
    Missing("item ids");
    return 0;
}

int SecuLockWorldStoragePages() {
    if (g_world.storagePages) return g_world.storagePages();
    Missing("storage pages");
    return 1;
}

bool SecuLockWorldSensitiveShown() {
    if (g_world.sensitivePageShown) return g_world.sensitivePageShown();
    Missing("sensitive page");
    return false;
}

SecuParkedKind SecuParkedKindOf(int type) {
    // Maps a parking type to its message id and record size. A type without a row cannot be
    // parked, as SecuLockPark drops it on 0 bytes, and no size here may exceed parkedRecord; the
    // largest is 10,803.
    switch (type) {
    case 0: case 8: return {52, 258};
    case 1: return {20, 32};
    case 2: return {24, 803};
    case 3: return {36, 74};
    case 4: case 5: case 6: case 7: case 9: case 10: return {45, 10803};
    case 12: return {99, 1542};
    case 14: return {32, 293};
    case 15: return {29, 3};
    case 16: return {23, 226};
    case 17: return {26, 221};
    case 18: return {35, 3916};
    case 19: case 20: case 24: case 25: return {38, 194};
    case 21: return {25, 1286};
    case 22: return {10, 32};
    case 31: return {1125, 4811};
    case 32: case 35: return {90, 132};
    case 33: return {104, 6};
    default: return {};
    }
}

// The order of the tests matters: message 10 has its own checks first, then comes the case without
// lock or card, then the unlocked flag, and last the table for the level. Any answer but
// kSecuSendNow means the request was held or refused.
int SecuLockSendGate(int id, int timeoutMs, int plain, int extra) {
    SecuLockState& s = g_lock;
    const uint8_t* p = Buf();
    if (id == 10) {
        // enterHeld lets this hold happen once per log-in: the next message 10 moves on to the
        // tests below, and SecuLockOnLogin clears the flag.
        if (s.hasLock && HasSecuCard() && !s.messengerCheck && !s.cardActive && !s.enterHeld) {
            s.enterHeld = true;
            SecuLockPark(kSecuParkedEnter, timeoutMs, plain, -1);
            RequestSecuKeyMap();
            return kSecuCardHold;
        }
        if (s.messengerCheck && !s.webVerified && s.level == 2) {
            SecuLockPark(kSecuParkedEnter, timeoutMs, plain, -1);
            return kSecuMessengerCheck;
        }
    }
    const bool nothing = !s.hasLock && !HasSecuCard();
    // With neither lock nor card these two are refused rather than parked, with a text asking the
    // player to set the lock first. During playback the refusal stays, but no key map is
    // requested.
    if (nothing && (id == 104 || (id == 99 && p[0] == 2))) {
        GameRecorder().SetInputMasked(true);
        ShowSysMsgText("请先设置财产安全锁，再执行该操作！");
        if (!ReplayPlaying()) {
            s.openType = 1;
            RequestSecuKeyMap();
        }
        return kSecuRefused;
    }
    if (nothing || s.unlocked) return kSecuSendNow;
    // For message 10 webVerified is known to be set here, since the earlier test parks it
    // otherwise.
    if (s.messengerCheck && s.level == 2 && (id == 10 || id == 20)) return kSecuSendNow;
    switch (s.level) {
    case 1: {
        const int r = GateLevel1(id, timeoutMs, plain, extra);
        // kSecuSendNow from the level-1 rows is final; only -2, an id they do not name, goes on to
        // the level-0 table. No id stands in both tables, so level 1 adds to level 0 and replaces
        // none of it.
        if (r != -2) return r;
        const int r0 = GateLevel0(id, timeoutMs, plain);
        return r0 == -2 ? kSecuSendNow : r0;
    }
    case 0: {
        const int r = GateLevel0(id, timeoutMs, plain);
        return r == -2 ? kSecuSendNow : r;
    }
    case 2:
        if (id == 10 || id == 20) {
            SecuLockPark(id == 10 ? kSecuParkedEnter : kSecuParkedDelete, timeoutMs, plain, -1);
            return s.messengerCheck && !s.webVerified ? kSecuMessengerCheck : kSecuNeedPassword;
        }
        // Level 2 deals with messages 10 and 20 above; other ids are looked up only once the
        // messenger check is done.
        if (!s.messengerCheck || !s.webVerified) return kSecuSendNow;
        return GateLevel2(id, timeoutMs, plain);
    default: return kSecuSendNow;
    }
}

// Has to be kept in step with SecuLockSendGate: a test changed there must be changed here too. For
// example, a lock at level 2, not unlocked, with no card and no messenger check, reaches the last
// line and gives true.
bool SecuLockHoldsEnterWorld() {
    // The gate's tests for message 10, without parking anything.
    const SecuLockState& s = g_lock;
    if (s.hasLock && HasSecuCard() && !s.messengerCheck && !s.cardActive && !s.enterHeld) return true;
    if (s.messengerCheck && !s.webVerified && s.level == 2) return true;
    if ((!s.hasLock && !HasSecuCard()) || s.unlocked) return false;
    if (s.messengerCheck && s.level == 2) return false;
    // Levels 0 and 1 never hold message 10 at this point, as their tables have no row for it.
    return s.level == 2;
}

void SecuLockPark(int type, int timeoutMs, int plain, int promptOnly) {
    SecuLockState& s = g_lock;
    if (s.parkingDisabled) return;
    s.pendingType = type;
    s.pendingPromptOnly = promptOnly;
    s.pendingTimeout = timeoutMs;
    s.pendingPlain = static_cast<uint8_t>(plain);
    const SecuParkedKind k = SecuParkedKindOf(type);
    // A type with no record ends up as nothing parked, but the prompt-only mark and the timeout
    // stay set; the id -1 case in GateLevel1 relies on this.
    if (k.bytes == 0) {
        s.pendingType = kSecuNothingParked;
        return;
    }
    // The request buffer must still hold the request being judged, so parking has to happen before
    // another request is built.
    std::memcpy(s.parkedRecord, Buf(), static_cast<size_t>(k.bytes));
}

int SecuLockResend() {
    SecuLockState& s = g_lock;
    if (s.pendingType == kSecuNothingParked) return 0;
    const int type = s.pendingType;
    const SecuParkedKind k = SecuParkedKindOf(type);
    // Taken off the parking before it leaves, so the re-sent request cannot
    // be lost when the gate parks it again.
    s.pendingType = kSecuNothingParked;
    s.parkingDisabled = false;
    if (k.bytes == 0) return 0;
    // The parked bytes fill the record again, so the request leaves as it was when it was parked,
    // with its old timeout and plain flag.
    uint8_t* rec = BeginRequest(k.messageId);
    std::memcpy(rec, s.parkedRecord, static_cast<size_t>(k.bytes));
    if (type == kSecuParkedEnter) {
        StartServerClock();
        if (g_pGameData) g_pGameData->ShowMessageBox(7, "进入游戏世界...", 0);
    }
    SendRequest(SendRequestArgs{k.messageId, s.pendingTimeout, s.pendingPlain != 0});
    return 1;
}

SecuLoginBlock ReadSecuLoginBlock(const uint8_t* body, int length) {
    SecuLoginBlock b;
    // The block is 1 + 1 + 4 + 1 + 1 + 1 = 9 bytes. A shorter body gives the default block, so
    // nothing is read past its end.
    if (!body || length < kLoginLockOffset + 9) return b;
    ByteReader in(body + kLoginLockOffset, 9);
    uint8_t feature = 0;
    in.U8(b.hasLock);
    in.U8(b.level);
    in.I32(b.clearTime);
    in.U8(b.cardActive);
    in.U8(feature);
    in.U8(b.messengerCheck);
    b.cardFeature = static_cast<int8_t>(feature);
    return b;
}

void SecuLockOnLogin(const SecuLoginBlock& b) {
    SecuLockState& s = g_lock;
    // The parked bytes stay in memory, but with no pending type SecuLockResend ignores them.
    // webVerified, the session id and the key images are not touched by a log-in.
    s.pendingType = kSecuNothingParked;
    s.pendingPromptOnly = -1;
    s.parkingDisabled = false;
    s.hasLock = b.hasLock != 0;
    s.level = b.level;
    s.clearTime = b.clearTime;
    s.cardActive = b.cardActive != 0;
    s.cardFeature = b.cardFeature != 0;
    s.messengerCheck = b.messengerCheck != 0;
    s.unlocked = false;
    s.enterHeld = false;
    s.promptByGate = 0;
}

void SecuLockOnMapEnter(const uint8_t* body, int length) {
    SecuLockState& s = g_lock;
    s.pendingType = kSecuNothingParked;
    s.pendingPromptOnly = -1;
    s.parkingDisabled = false;
    // Only hasLock is taken from the map-entry bytes; level and unlocked keep their values. A body
    // too short to hold the byte leaves hasLock as it was.
    if (body && length > kMapEnterLockOffset) s.hasLock = body[kMapEnterLockOffset] != 0;
}

void SetSecuVerifyDone(bool done) { g_lock.webVerified = done; }
bool GetSecuVerifyDone() { return g_lock.webVerified; }
void SetSecuLockSessionId(int32_t id) { g_lock.sessionId = id; }
int32_t GetSecuLockSessionId() { return g_lock.sessionId; }
bool HasSecuLock() { return g_lock.hasLock; }
bool IsSecuCardActive() { return g_lock.cardActive; }
bool NeedsMessengerCheck() { return g_lock.messengerCheck; }
bool IsSecuUnlocked() { return g_lock.unlocked; }
void SetSecuUnlocked(bool on) { g_lock.unlocked = on; }
int32_t GetSecuLevel() { return g_lock.level; }
bool GetSecuShift() { return g_lock.shift; }
int32_t GetSecuKeyImage(int code) { return code >= 0 && code < kSecuKeyCount ? g_lock.keyImages[code] : 0; }

bool SecuCardPresent() { return g_pGameData && g_pGameData->services().GetConfigValue(kSecuCardSetting) != 0; }

void ClearSecuCardPresent() {
    if (g_pGameData) g_pGameData->services().SetConfigValue(kSecuCardSetting, 0);
}

bool HasSecuCard() {
    if (!g_lock.cardFeature) return false;
    uint32_t account = 0;
    {
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        account = GetLoginAccountInfo().account();
    }
    // Both ends count: accounts 4000 and 8000 have no card whatever the setting says, while 3999
    // and 8001 go on to it.
    if (account >= 4000 && account <= 8000) return false;
    return SecuCardPresent();
}

bool SecuTipAllowed() {
    if (g_world.tipActionAllowed) return g_world.tipActionAllowed();
    Missing("main player's action state");
    return false;
}

namespace {

bool FamilyStashOpen() {
    if (g_world.familyStashOpen) return g_world.familyStashOpen();
    // The storage dialog open (NPC-interaction state 2) on the family stash.
    return g_pGameData && g_pGameData->npcInteract().state == 2 && GetOpenStorageKind() == kStashKind;
}

bool NpcParamIsOne() {
    if (g_world.npcInteractParam) return g_world.npcInteractParam() == 1;
    return g_pGameData && g_pGameData->npcInteract().param == 1;
}

}  // namespace

bool IsLockableContainer(int kind) {
    if ((kind >= 1 && kind <= 5) || kind == 24) return true;
    // Kind 7 drops out while the family stash is open, so the items shown there are not treated as
    // lockable.
    return kind == 7 && !FamilyStashOpen();
}

bool IsLockableContainerEx(int kind) {
    // Wider than IsLockableContainer: 0 and 40 are added, and 23 while the NPC param is 1.
    // GetItemLockFlags uses the narrower test, so it gives -1 for these.
    if ((kind >= 0 && kind <= 5) || kind == 24 || kind == 40) return true;
    if (kind == 7) return !FamilyStashOpen();
    return kind == 23 && NpcParamIsOne();
}

bool IsSecuMarkContainer(int kind) {
    switch (kind) {
    // Takes in every kind IsLockableContainerEx accepts and adds others, such as 10, 36 and 139.
    case 0: case 1: case 2: case 3: case 4: case 5: case 10: case 11: case 15: case 20: case 24: case 30: case 36:
    case 37: case 38: case 40: case 49: case 139:
        return true;
    case 7: return !FamilyStashOpen();
    case 23: return NpcParamIsOne();
    default: return false;
    }
}

namespace {

constexpr int kPetContainer = 24;

}  // namespace

int ItemLockWord(int kind, int slot) {
    const CItem* item = g_pItemMgr ? g_pItemMgr->GetItem(kind, slot) : nullptr;
    if (!item) return -1;
    // Pets keep the word in their attribute bytes, other items in the low 16 bits of the state
    // value. Both give 0..65535, so -1 can only mean that no item was found.
    if (kind == kPetContainer) return bytes::LoadLe16(item->Attribs() + petrec::kLockWord);
    return static_cast<uint16_t>(item->GetStateValue());
}

int GetItemLockFlags(int kind, int slot) {
    if (!g_lock.hasLock && !HasSecuCard()) return -1;
    if (!IsLockableContainer(kind)) return -1;
    const int word = g_world.itemLockWord ? g_world.itemLockWord(kind, slot) : ItemLockWord(kind, slot);
    if (word < 0) return -1;
    // The top two bits are kept: 0x4012 gives 0x4000. 0 means an item with neither bit set, while
    // -1 means no answer: no lock or card, another container, or no item.
    return word & 0xC000;
}
