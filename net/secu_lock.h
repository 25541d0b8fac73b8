#pragma once
// The property security lock: a second password (and optionally a security
// card) that the server asks for before requests that move or destroy
// property and, by lock level, before entering the world. SendRequest asks
// the send gate about every request; a held request is parked (one at a time)
// and sent again once a verification succeeds. The password and card
// requests, the lock's server messages 52 and 53 and the soft keyboard's key
// images live here too; the script functions are in gameapi/.
//
// Main thread only, like the send routine and the dispatcher.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "ui/widget/ui_event_args.h"
#include "uires/ui_event_ids.h"

// Results of the send gate.
enum SecuGateResult : int {
    kSecuSendNow = 0,
    kSecuNeedPassword = 1,  // parked; the prompt opens
    kSecuRefused = 2,       // neither lock nor card: the set-up dialog instead
    kSecuCardHold = 3,      // the enter-world request waits for the card
    kSecuMessengerCheck = 4,
};

// Pending types of parked requests (the ones with a name of their own).
inline constexpr int kSecuNothingParked = -1;
inline constexpr int kSecuParkedDelete = 1;    // message 20, the character deletion
inline constexpr int kSecuParkedEnter = 22;    // message 10, entering the world
inline constexpr int kSecuParkedRecordSize = 10803;
inline constexpr int kSecuKeyCount = 62;
inline constexpr int kSecuKeyImageMax = 300;
inline constexpr int kSecuPasswordMax = 16;
inline constexpr int kSecuCoordMax = 63;

// UI events the lock opens its dialogs with (named in uievents.lua).
// A UI operation that waited for the password goes on through the family
// panel's event with the value 9.
inline constexpr int kUiSecuContinue = kUiOnFamilyC;
inline constexpr int kUiSecuPassword = kUiOnSecuLockDialog;
inline constexpr int kUiSecuLevelWindow = kUiOnSecuLevelWindow;
inline constexpr int kUiSecuLevelWindow2 = kUiOnSecuLevelWindowAlt;
inline constexpr int kUiSecuDone1 = kUiOnSecuLockVerified;
inline constexpr int kUiSecuDone2 = kUiOnSecuLockVerifiedAlt;
inline constexpr int kUiSecuDone3 = kUiOnSecuLockVerifiedValue;
inline constexpr int kUiSecuCard = kUiOnSecuCard;
inline constexpr int kUiSecuCardLevel = kUiOnSecuCardLevel;
inline constexpr int kUiSecuEnterHeld = kUiOnSecuEnterHeld;

struct SecuLockState {
    bool hasLock = false;
    int32_t level = 0;
    int32_t clearTime = 0;
    bool unlocked = false;
    bool cardActive = false;
    bool cardFeature = false;
    bool messengerCheck = false;
    bool webVerified = false;
    int32_t cardStep = 0;
    bool cardPending = false;
    bool enterHeld = false;
    int32_t openType = 0;
    int32_t promptByGate = 0;
    int32_t sessionId = 0;
    bool shift = false;
    int32_t keyImages[kSecuKeyCount] = {};

    int32_t pendingType = kSecuNothingParked;
    // The type the card challenge (52/8) concerns: the parked request's, or
    // the server's with nothing parked.
    int32_t cardType = kSecuNothingParked;
    int32_t pendingTimeout = 0;
    uint8_t pendingPlain = 0;
    int32_t pendingPromptOnly = -1;
    bool parkingDisabled = false;
    uint8_t parkedRecord[kSecuParkedRecordSize] = {};
};
SecuLockState& SecuLock();
// Back to a fresh client: every value cleared, key surfaces released.
void ClearSecuLockState();

// What the lock needs of the world model and the device. Each unset entry
// logs "not available" once and answers its failure value.
struct SecuLockWorld {
    std::function<int()> marriageState;       // the main player's marriage state
    std::function<bool()> tipActionAllowed;   // the main player's state allows action 22
    std::function<int()> npcInteractParam;    // the NPC-interaction parameter (default: the game data's)
    std::function<bool()> familyStashOpen;    // the open storage is the family stash (default: the game data's)
    // The item's 16-bit lock word (pets: from the pet data); -1 for an empty
    // slot or one outside the container.
    std::function<int(int kind, int slot)> itemLockWord;
    // The pet id of a pet, the item id of an equipment item, 0 for an empty slot.
    std::function<int32_t(int kind, int slot)> itemIdAt;
    std::function<int()> storagePages;        // 1 or 2
    std::function<bool()> sensitivePageShown;
};
void SetSecuLockWorld(const SecuLockWorld& world);
// The client's own answers, installed at start-up: the main player's marriage
// state and action state, the item manager's ids (a pet's pet id), the open
// storage's pages and kind; no security page is ever shown.
void InstallSecuLockWorld();
// The answers of the world (each logs once and fails without its entry).
int32_t SecuLockWorldItemId(int kind, int slot);
int SecuLockWorldStoragePages();
bool SecuLockWorldSensitiveShown();

// The lock's dialogs open through numbered UI events of the current screen
// (FireUiEvent unless replaced; null restores it).
using SecuUiEventFn = int (*)(int index, const UiEventArgs& args);
void SetSecuLockUiEvents(SecuUiEventFn fn);
int SecuLockUiEvent(int index, const UiEventArgs& args);

// The device setting that says a security card reader is present.
inline constexpr const char* kSecuCardSetting = "secucard";

// ---- The gate, parking and re-sending ----
int SecuLockSendGate(int id, int timeoutMs, int plain, int extra);
void SecuLockPark(int type, int timeoutMs, int plain, int promptOnly);
int SecuLockResend();
// True when the gate would hold the enter-world request (message 10) for the
// lock's password, the card or the messenger check; nothing is parked.
bool SecuLockHoldsEnterWorld();
// Bytes and message id a pending type parks; 0 bytes for an unknown type.
struct SecuParkedKind {
    int messageId = 0;
    int bytes = 0;
};
SecuParkedKind SecuParkedKindOf(int type);

// The lock block of the log-in result (the six values) and the map entry.
struct SecuLoginBlock {
    uint8_t hasLock = 0;
    uint8_t level = 0;
    int32_t clearTime = 0;
    uint8_t cardActive = 0;
    int8_t cardFeature = 0;
    uint8_t messengerCheck = 0;
};
// Offsets in message 0's log-in block (body offsets) and in map entry.
inline constexpr int kLoginLockOffset = 4108;
inline constexpr int kMapEnterLockOffset = 147;
SecuLoginBlock ReadSecuLoginBlock(const uint8_t* body, int length);
void SecuLockOnLogin(const SecuLoginBlock& block);
void SecuLockOnMapEnter(const uint8_t* body, int length);

// ---- Accessors ----
void SetSecuVerifyDone(bool done);
bool GetSecuVerifyDone();
void SetSecuLockSessionId(int32_t id);
int32_t GetSecuLockSessionId();
bool HasSecuLock();
bool IsSecuCardActive();
bool NeedsMessengerCheck();
bool HasSecuCard();
bool IsSecuUnlocked();
void SetSecuUnlocked(bool on);
int32_t GetSecuLevel();
bool GetSecuShift();
int32_t GetSecuKeyImage(int code);
bool SecuTipAllowed();
// The card reader setting of the device (cleared by the card failures).
bool SecuCardPresent();
void ClearSecuCardPresent();

bool IsLockableContainer(int kind);
bool IsLockableContainerEx(int kind);
bool IsSecuMarkContainer(int kind);
int GetItemLockFlags(int kind, int slot);
// The lock word the item keeps (a pet in its pet record, any other item in
// its state word), whether or not the account has a lock; -1 for an empty slot.
int ItemLockWord(int kind, int slot);

// ---- Passwords, requests, dialogs ----
uint8_t MapSecuPasswordChar(char c);
// Writes the mapped characters of a password (cut to 16) at out; its length.
int MapSecuPassword(const std::string& password, uint8_t* out);

void RequestSecuKeyMap();
void CmdSecuClearLock();
void CmdSecuItemLock(bool storage, int lock, int code, int slot, int storageSlot);
void CmdSecuSetLevel(int level);
void CmdSecuCardCoordRequest();
void CmdSecuResetCardData(int value, const std::string& text);
void CmdSecuSendCardData(const std::string& text);
void CmdSecuActivateCard(const std::string& text);
// The pair builders refuse differing passwords with their text (false).
bool CmdSecuSetLock(const std::string& password, const std::string& confirmation);
bool CmdSecuResetLock(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation);
void CmdSecuVerifyLock(const std::string& password);
void CmdSecuVerifyGate(const std::string& password);
void CmdSecuResetLevel(const std::string& password, int level);
void CmdSecuWebResult(const std::string& text);
void CmdSecuMessengerCheck();
bool CmdSecuSetSafeLock(const std::string& password, const std::string& confirmation);
void CmdSecuVerifySafeLock(const std::string& password, int length);
void CmdSecuClearSafeLock();
// The timed item lock request (message 90 sub 4); period 255 ends a lock.
void CmdLockItemOnTime(int kind, int slot, int period);
// Storage slots of a two-page storage are sent within their page.
inline constexpr int kStoragePageSlots = 25;

void SecuLockPrompt(int kind, const char* title, const char* text);
void SecuLockMessengerCheck(const char* text, const char* text2);
void SecuLockCardFlow();
void SecuLockContinueUi();
// The player cancelled the lock dialog: the next held request may park
// again, and key strokes are recorded again.
void SecuLockDialogCancelled();
void OnSecuLockOpen(int kind);

// Server messages 53 (verification results) and 52 (lock state and card).
void OnSecuLockMessage(const uint8_t* body, int length);
void OnSecuLockInfo(const uint8_t* body, int length);
// Decodes one key image (GIF, BMP, JPEG or PNG by signature) into a surface
// in place of the old one; false (the old one kept) when it does not decode.
bool DecodeSecuKeyImage(int code, std::span<const uint8_t> bytes);

// Texts the lock's prompts use.
inline constexpr const char* kSecuPromptTitle = "请输入财产安全密码";
inline constexpr const char* kSecuPromptText = "在执行安全操作，请输入/C01财产安全密码/C00！";
