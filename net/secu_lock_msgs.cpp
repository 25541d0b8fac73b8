// The proving side of the property lock: password mapping, the requests of
// message 52 (and 90 sub 20 for the safe lock), the prompt and card flows,
// and the handlers of server messages 53 and 52 with the soft keyboard's
// key images.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/md5.h"
#include "core/msg_body.h"
#include "core/text_util.h"
#include "core/web_pages.h"
#include "display/include/display.h"
#include "gfx/picture_decode.h"
#include "net/game_recorder.h"
#include "net/net_client.h"
#include "net/requests/request_writer.h"
#include "net/secu_lock.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_mgr.h"
#include "world/game_event.h"
#include "world/game_services.h"

namespace {

SecuLockState& S() { return SecuLock(); }

bool ReplayPlaying() { return GameRecorder().GetMode() == CGameRecorder::kPlayback; }
// While the mask is on, key strokes stay out of a recording. The prompts set it before a password
// or card dialog opens, and results or Cancel clear it, so a new way out of a dialog must clear it
// too.
void Mask(bool on) { GameRecorder().SetInputMasked(on); }

void Fire(int event, const UiEventArgs& args) {
    // The wait box of the held enter request would cover the password dialog.
    if (event == kUiSecuPassword && g_pGameData && g_pGameData->messageBoxCode() == 7) {
        UiMessageBox(0, "", "Message", 0);
        g_pGameData->ForgetMessageBox();
    }
    SecuLockUiEvent(event, args);
}

void Box(const char* text) { UiMessageBox(1, text, "Message", 0); }

void GameBox(int code, const char* text) {
    if (g_pGameData) g_pGameData->ShowMessageBox(code, text, 0);
}

constexpr const char* kVerifyText = "请输入您的财产安全锁（或二次密码）：";

// rows x columns coordinate bytes at `at`, cut to 63 and to the bytes present;
// negative counts give none.
std::string CoordText(const uint8_t* body, int length, int rowsAt, int colsAt, int at) {
    // In both calls the row count sits just before the column count and the coordinates just after
    // it, so this one test covers both count bytes and keeps length - at from going negative.
    if (colsAt >= length) return std::string();
    // The counts are signed bytes. Each is raised to 0 before multiplying, as two negative counts
    // would give a positive product: -2 and -3 would claim 6 coordinates.
    const int rows = std::max(0, static_cast<int>(static_cast<int8_t>(body[rowsAt])));
    const int cols = std::max(0, static_cast<int>(static_cast<int8_t>(body[colsAt])));
    // An 8 by 8 challenge gives 64 and is cut to 63; the next line cuts it again to the bytes that
    // arrived.
    int n = std::min(rows * cols, kSecuCoordMax);
    n = std::max(0, std::min(n, length - at));
    std::string text(reinterpret_cast<const char*>(body + at), static_cast<size_t>(n));
    // A zero byte would end the text early in the script.
    const size_t z = text.find('\0');
    if (z != std::string::npos) text.resize(z);
    return text;
}

// The length byte at lengthAt, the mapped characters after it.
void WritePassword(RequestWriter& w, int lengthAt, const std::string& password) {
    // The span is 17 bytes whatever the password's length, so the fields behind it have fixed
    // places: with the length at 5, the characters take 6 to 21 and the next field starts at 22.
    // Without a span nothing is written.
    if (uint8_t* p = w.Span(lengthAt, 1 + kSecuPasswordMax)) p[0] = static_cast<uint8_t>(MapSecuPassword(password, p + 1));
}

// Sends the request begun by BeginRequest with a timeout of 500 and the plain flag off. The id
// must match the one given to BeginRequest.
void SendLock(int id = 52) { SendRequest(SendRequestArgs{id, 500, false}); }

void I32At(uint8_t* rec, int at, int32_t v) { bytes::StoreLe32(rec + at, static_cast<uint32_t>(v)); }

}  // namespace

// Letters and digits map to 0 to 61, one code for each of the kSecuKeyCount keys: 'c' gives 2, 'C'
// gives 28 and '7' gives 59. Another character has 97 subtracted and wraps within the byte, so '_'
// (95) gives 254.
uint8_t MapSecuPasswordChar(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(26 + c - 'A');
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(52 + c - '0');
    return static_cast<uint8_t>(static_cast<uint8_t>(c) - 97);
}

// The output gets no terminator, so the returned length must travel with it. The buffer needs room
// for kSecuPasswordMax bytes.
int MapSecuPassword(const std::string& password, uint8_t* out) {
    const int n = static_cast<int>(std::min<size_t>(password.size(), kSecuPasswordMax));
    for (int i = 0; i < n; ++i) out[i] = MapSecuPasswordChar(password[static_cast<size_t>(i)]);
    return n;
}

// A caller that wants a dialog sets openType first: OpenNamedDialog picks the dialog from it when
// message 53 arrives with result 2.
void RequestSecuKeyMap() {
    uint8_t* r = BeginRequest(52);
    r[0] = 20;
    r[1] = 1;
    SendLock();
}

void CmdSecuClearLock() {
    BeginRequest(52)[0] = 2;
    SendLock();
}

// Code and slot count for items outside the storage, storageSlot for stored ones. The two cases
// fill different bytes: 3 and 4, or 5 and 6.
void CmdSecuItemLock(bool storage, int lock, int code, int slot, int storageSlot) {
    uint8_t* r = BeginRequest(52);
    r[0] = 5;
    r[1] = lock ? 1 : 0;
    r[2] = storage ? 2 : 1;
    if (storage) {
        int page = 1;
        // With two pages, storage slot 30 is sent as page 2, slot 5. With one page the slot goes
        // out unchanged as page 1.
        if (SecuLockWorldStoragePages() == 2 && storageSlot >= kStoragePageSlots) {
            page = 2;
            storageSlot -= kStoragePageSlots;
        }
        r[5] = static_cast<uint8_t>(storageSlot);
        r[6] = static_cast<uint8_t>(page);
    } else {
        r[3] = static_cast<uint8_t>(code);
        r[4] = static_cast<uint8_t>(slot);
    }
    SendLock();
}

void CmdSecuSetLevel(int level) {
    uint8_t* r = BeginRequest(52);
    r[0] = 7;
    r[1] = static_cast<uint8_t>(level);
    SendLock();
}

// The coordinates come back as message 52 type 4, whose handler chooses the dialog by cardStep, so
// cardStep must be set before this call.
void CmdSecuCardCoordRequest() {
    uint8_t* r = BeginRequest(52);
    r[0] = 9;
    r[1] = 0;
    SendLock();
}

void CmdSecuResetCardData(int value, const std::string& text) {
    RequestWriter w(52);
    // The text may fill bytes 2 to 33, and the zero is then written over byte 33. At most 31
    // characters remain, and the order of the two writes keeps the field terminated.
    w.U8(0, 10).U8(1, value).Bytes(2, text.data(), static_cast<int>(std::min<size_t>(text.size(), 32))).U8(33, 0);
    w.SendAndWipe();
}

void CmdSecuSendCardData(const std::string& text) {
    RequestWriter w(52);
    // cardType tells the server which request the card answers. The text starts at 5 and the zero
    // at 36 ends it, again leaving at most 31 characters.
    w.U8(0, 11).I32(1, S().cardType).Bytes(5, text.data(), static_cast<int>(std::min<size_t>(text.size(), 32))).U8(36, 0);
    w.SendAndWipe();
}

void CmdSecuActivateCard(const std::string& text) {
    RequestWriter w(52);
    w.U8(0, 12);
    // The request carries the 16-byte MD5 digest of the text, not the text itself.
    if (uint8_t* digest = w.Span(1, 16)) Md5Buffer(digest, text.data(), text.size());
    w.SendAndWipe();
}

bool CmdSecuSetLock(const std::string& password, const std::string& confirmation) {
    if (password != confirmation) {
        ShowSysMsgText("两次密码输入不对，/C01财产安全密码/C22设置失败，请再试一次！");
        return false;
    }
    RequestWriter w(52);
    // The session id is the one stored from the last message 53 that carried a key map.
    w.U8(0, 21).I32(1, S().sessionId);
    WritePassword(w, 5, password);
    w.SendAndWipe();
    return true;
}

// The comparison comes before a request is begun, so a mistyped confirmation sends nothing. The
// old password's block takes bytes 5 to 21, the session id is repeated at 22, and the new
// password's block starts at 26.
bool CmdSecuResetLock(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation) {
    if (newPassword != confirmation) {
        ShowSysMsgText("新密码和确认密码不对，/C01财产安全密码/C22设置失败，请再试一次！");
        return false;
    }
    RequestWriter w(52);
    w.U8(0, 22).I32(1, S().sessionId);
    WritePassword(w, 5, oldPassword);
    w.I32(22, S().sessionId);
    WritePassword(w, 26, newPassword);
    w.SendAndWipe();
    return true;
}

void CmdSecuVerifyLock(const std::string& password) {
    RequestWriter w(52);
    w.U8(0, 23).I32(1, S().sessionId);
    WritePassword(w, 5, password);
    w.SendAndWipe();
}

void CmdSecuVerifyGate(const std::string& password) {
    RequestWriter w(52);
    // Byte 22 lies directly behind the 17-byte password block that starts at 5, so writing the
    // password afterwards leaves it intact.
    w.U8(0, 24).U8(22, S().promptByGate).I32(1, S().sessionId);
    WritePassword(w, 5, password);
    w.SendAndWipe();
}

void CmdSecuResetLevel(const std::string& password, int level) {
    RequestWriter w(52);
    w.U8(0, 25).U8(22, level).I32(1, S().sessionId);
    WritePassword(w, 5, password);
    w.SendAndWipe();
}

// The web check's key proves the account as a password would.
void CmdSecuWebResult(const std::string& text) {
    RequestWriter w(52);
    w.U8(0, 26).Bytes(1, text.data(), static_cast<int>(std::min<size_t>(text.size(), 256)));
    w.SendAndWipe();
}

void CmdSecuMessengerCheck() {
    BeginRequest(52)[0] = 27;
    SendLock();
}

namespace {

// The operation is 0 to set, 1 to verify and 2 to clear the safe lock. A null password marks the
// request without one, which leaves the password field cleared.
void SafeLock(int operation, const std::string* password) {
    RequestWriter w(90);
    // The clearing has to come before WritePassword, which puts the length and characters into the
    // same field at 6.
    w.U8(0, 20).U8(1, operation).I32(2, S().sessionId).Clear(6, 22);
    if (!password) {
        w.Send();
        return;
    }
    WritePassword(w, 6, *password);
    w.SendAndWipe();
}

}  // namespace

bool CmdSecuSetSafeLock(const std::string& password, const std::string& confirmation) {
    if (password != confirmation) {
        ShowSysMsgText("两次密码输入不对，/C01财产安全密码/C22设置失败，请再试一次！");
        return false;
    }
    SafeLock(0, &password);
    return true;
}

void CmdSecuVerifySafeLock(const std::string& password, int length) {
    // The caller's length is clamped to 0 to 16 before the cast: -3 becomes 0 rather than a huge
    // size, and 40 becomes 16. A length beyond the text's end just takes the whole text.
    const std::string cut = password.substr(0, static_cast<size_t>(std::clamp(length, 0, kSecuPasswordMax)));
    SafeLock(1, &cut);
}

void CmdSecuClearSafeLock() { SafeLock(2, nullptr); }

// Chooses between password and card. The card is asked for when it is present and either active or
// the account has no lock; otherwise the password is. A lock with a present but inactive card
// therefore still asks for the password.
void SecuLockPrompt(int kind, const char* title, const char* text) {
    SecuLockState& s = S();
    Mask(true);
    const bool card = HasSecuCard();
    if ((s.hasLock && (!s.cardActive || !card)) || (!s.hasLock && !card)) {
        if (ReplayPlaying()) return;
        // With promptByGate 0 the dialog opens at once. With 1 the key map is fetched first and
        // the dialog opens from the answer through openType, where title and text are not used.
        // Another value opens nothing.
        if (s.promptByGate == 0) {
            Fire(kUiSecuPassword, UiEventArgs::Of(1, 2, kind, title ? title : "", text ? text : ""));
        } else if (s.promptByGate == 1) {
            s.openType = s.hasLock ? 3 : 1;
            RequestSecuKeyMap();
        }
        return;
    }
    // The step decides which card dialog the type 4 answer opens and how the type 6 result is
    // reported: 1 for a parked deletion or world entry, 0 for anything else.
    s.cardStep = s.pendingType == kSecuParkedDelete || s.pendingType == kSecuParkedEnter ? 1 : 0;
    CmdSecuCardCoordRequest();
}

void SecuLockMessengerCheck(const char*, const char*) {
    Mask(true);
    if (S().messengerCheck) CmdSecuMessengerCheck();
}

void SecuLockCardFlow() {
    SecuLockState& s = S();
    Mask(true);
    // Step 3 leads to the card's level dialog. Without a usable card, openType 2 brings up the
    // password dialog once the key map has arrived.
    if (HasSecuCard() && ((s.cardActive && s.hasLock) || !s.hasLock)) {
        s.cardStep = 3;
        CmdSecuCardCoordRequest();
        return;
    }
    if (ReplayPlaying()) return;
    s.openType = 2;
    RequestSecuKeyMap();
}

void SecuLockDialogCancelled() {
    S().parkingDisabled = false;
    Mask(false);
}

void SecuLockContinueUi() {
    SecuLockState& s = S();
    // Only a prompt raised for a UI operation has the value 1 here. It is reset after the event,
    // so a second success does not continue the same operation again.
    if (s.pendingPromptOnly != 1) return;
    Fire(kUiSecuContinue, UiEventArgs::Of(9));
    s.pendingPromptOnly = -1;
    s.parkingDisabled = false;
}

void OnSecuLockOpen(int kind) {
    SecuLockState& s = S();
    switch (kind) {
    case 0:
    case 4:
        Mask(true);
        if (ReplayPlaying()) return;
        // Kind 0 leads to the dialog of openType 1 and kind 4 to that of openType 3, both after
        // the key map has arrived.
        s.openType = kind == 0 ? 1 : 3;
        RequestSecuKeyMap();
        return;
    case 1: SecuLockCardFlow(); return;
    case 2:
        // Cleared so that SecuLockPrompt opens the password dialog directly instead of asking for
        // a key map first.
        s.promptByGate = 0;
        SecuLockPrompt(0, kSecuPromptTitle, kSecuPromptText);
        return;
    default: return;
    }
}

bool DecodeSecuKeyImage(int code, std::span<const uint8_t> bytes) {
    // The code indexes keyImages, so it is checked before anything is decoded.
    if (code < 0 || code >= kSecuKeyCount) return false;
    char name[32];
    std::snprintf(name, sizeof name, "key image %d", code);
    RgbaPicture picture;
    if (!DecodePictureBytes(bytes, &picture, name)) return false;
    ImagePtr image = MakeHalfAlphaImage(picture);
    IDisplay* display = g_pGameData ? g_pGameData->services().Display() : nullptr;
    if (!image || !display) {
        if (!display) LogError("secu lock: no display for the key images");
        return false;
    }
    const int surface = display->CreateSurfaceFromImage(image.get());
    if (surface == 0) {
        LogError("secu lock: %s: no surface", name);
        return false;
    }
    int32_t& slot = S().keyImages[code];
    // The old surface goes only after the new one exists, so each failure above leaves the key's
    // picture usable. A slot value of 0 means no surface yet.
    if (slot) display->ReleaseSurface(slot);
    slot = surface;
    return true;
}

namespace {

// The images follow four 32-bit values and the 16-bit key map word: 4 * 4 + 2 = 18.
constexpr int k53Images = 18;
constexpr int k53ImageSize = 2 + kSecuKeyImageMax;

void DecodeKeyImages(const uint8_t* body, int length) {
    int decoded = 0;
    for (int i = 0; i < kSecuKeyCount; ++i) {
        // Entries have a fixed stride of 302 bytes, whatever their stated length: key 3 starts at
        // 18 + 3 * 302 = 924.
        const int at = k53Images + i * k53ImageSize;
        // A missing length word ends the loop, since the later entries lie even further on.
        if (at + 2 > length) break;
        int n = body[at] | body[at + 1] << 8;
        // The stated length is cut to 300 and to the bytes present. An entry of length 0 is
        // skipped and its key keeps the image it had.
        n = std::min({n, kSecuKeyImageMax, length - at - 2});
        if (n <= 0) continue;
        if (DecodeSecuKeyImage(i, std::span<const uint8_t>(body + at + 2, static_cast<size_t>(n)))) ++decoded;
    }
    LogMessage("secu lock: %d key images", decoded);
}

// Types that ask for a verification on result 2 even when they do not match a parked request. Type
// 11 is handled apart because it uses another prompt text.
bool NeedsVerifyType(int type) {
    switch (type) {
    case 5: case 13: case 18: case 19: case 20: case 21: case 23: case 24: case 25: case 30: case 34: return true;
    default: return false;
    }
}

void AskVerification(bool secondPassword) {
    SecuLockState& s = S();
    ShowSysMsgText("需要进行/C01财产安全密码/C22验证");
    // Set while the player is being asked. A success, a final failure or Cancel clears it again; a
    // path that left it set would keep later held requests from parking.
    s.parkingDisabled = true;
    // This branch leaves promptByGate as it is, so the prompt may fetch a key map first. The other
    // branch resets it and opens the dialog directly.
    if (secondPassword) {
        SecuLockPrompt(0, kSecuPromptTitle, kVerifyText);
        return;
    }
    s.promptByGate = 0;
    SecuLockPrompt(0, kSecuPromptTitle, kSecuPromptText);
}

void OpenNamedDialog() {
    SecuLockState& s = S();
    // The dialog opened here replaces any other: key strokes stay out of a
    // recording while it is open, and its Cancel or result clears the mask.
    if (s.openType >= 1 && s.openType <= 3) Mask(true);
    switch (s.openType) {
    case 1: Fire(kUiSecuPassword, UiEventArgs::Of(1, 0, 0, "", "")); break;
    case 2: {
        // Mode 3 is for an account that has a lock and a card that is present but not yet active.
        // The other combinations use mode 1.
        const int mode = !s.hasLock || !HasSecuCard() || s.cardActive ? 1 : 3;
        Fire(kUiSecuPassword, UiEventArgs::Of(1, mode, 0, "", ""));
        break;
    }
    case 3: Fire(kUiSecuPassword, UiEventArgs::Of(1, 2, 1, "取消强行清除", "请输入/C01财产安全密码/C00：")); break;
    default: break;
    }
    // Used up here, so a later result 2 that nobody asked for does not open the same dialog again.
    s.openType = 0;
}

}  // namespace

// Handles the four results: 0 verified, 1 wrong password, 2 verification or dialog wanted, 3
// account open. Result 2 leads to prompts, whose answers come back here as another result.
void OnSecuLockMessage(const uint8_t* body, int length) {
    SecuLockState& s = S();
    // The fixed fields are read from a zero-filled copy, so a body shorter than 18 bytes is not
    // read past its end.
    uint8_t head[k53Images] = {};
    if (body && length > 0) std::memcpy(head, body, static_cast<size_t>(std::min(length, k53Images)));
    const int32_t result = static_cast<int32_t>(bytes::LoadLe32(head));
    const int32_t type = static_cast<int32_t>(bytes::LoadLe32(head + 4));
    const int32_t failures = static_cast<int32_t>(bytes::LoadLe32(head + 8));
    const int32_t session = static_cast<int32_t>(bytes::LoadLe32(head + 12));
    const int keyMap = head[16] | head[17] << 8;
    switch (result) {
    case 0:
        LogMessage("secu lock: verified");
        Mask(false);
        s.unlocked = true;
        ShowSysMsgText("/C01财产安全密码/C22验证成功");
        // Type -1 continues what was waiting: a parked request is sent again, and with nothing
        // parked a waiting UI operation goes on. Other types only report the success to the
        // dialogs.
        if (type == -1) {
            if (s.pendingType == kSecuNothingParked)
                SecuLockContinueUi();
            else
                SecuLockResend();
        }
        Fire(kUiSecuDone1, UiEventArgs::Of(""));
        Fire(kUiSecuDone2, UiEventArgs::Of(""));
        Fire(kUiSecuDone3, UiEventArgs::Of(0));
        s.parkingDisabled = false;
        s.promptByGate = 0;
        break;
    case 1:
        LogMessage("secu lock: wrong password (type %d)", type);
        Mask(false);
        if (type == 1 || type == 3) {
            GameBox(4, type == 1 ? "您所输入的/C01财产安全密码/C00不正确，无法执行该操作。"
                                 : "您所输入的/C01财产安全密码/C00不正确，如果已经忘记密码，您可以在各城市的“虚拟财产保护神”处强制解除密码。");
            s.parkingDisabled = false;
        } else if (type == 11) {
            // Failures 1 and 2 ask again, and the prompt turns the mask back on. The third ends
            // the attempt and lets requests park again.
            if (failures >= 3) {
                GameBox(4, "您输入的验证密码不正确！建议您检查所设的密码或者重设密码。");
                s.parkingDisabled = false;
            } else {
                SecuLockPrompt(0, kSecuPromptTitle, kVerifyText);
            }
        } else {
            s.promptByGate = 0;
            const char* text = "您所输入的/C01财产安全密码/C22不正确，无法执行该操作，请再次确认。";
            // In the game the text goes to the system messages; on other screens it needs a box.
            if (GetGameState() == kStateInGame)
                ShowSysMsgText(text);
            else
                Box(text);
            s.parkingDisabled = false;
        }
        break;
    case 2:
        // The session id and images are stored before a dialog opens below, because the password
        // requests send this id. Without a key map the earlier id and images stay.
        if (keyMap != 0) {
            SetSecuLockSessionId(session);
            DecodeKeyImages(body, length);
        }
        // A type that matches the parked request goes straight to verification. Otherwise the type
        // decides: 20 asks for the password, while 1 with a world entry parked opens the dialog
        // noted in openType.
        if (type != s.pendingType || s.pendingType == kSecuNothingParked) {
            if (NeedsVerifyType(type) || type == 11)
                AskVerification(type == 11);
            else
                OpenNamedDialog();
        } else {
            AskVerification(false);
        }
        break;
    case 3:
        // The account is open now; only a parked character deletion may follow.
        Mask(false);
        // Set before SendRequest below, which asks the send gate about every request, so the gate
        // already sees the account as open.
        s.unlocked = true;
        if (type == 2 && s.pendingType == kSecuParkedDelete) {
            uint8_t* r = BeginRequest(20);
            // The body is rebuilt from the first 32 parked bytes. The pending type is cleared
            // before sending, so the deletion no longer counts as parked when the gate looks.
            std::memcpy(r, s.parkedRecord, 32);
            s.pendingType = kSecuNothingParked;
            SendRequest(SendRequestArgs{20, s.pendingTimeout, s.pendingPlain != 0});
        }
        s.parkingDisabled = false;
        break;
    default: break;
    }
}

namespace {

// The second argument is 1 when coordinates are to be answered; CardResult sends 0 there with an
// empty text, so the same event serves both.
void CardChallenge(int event, int first, int second, const std::string& coords) {
    Fire(event, UiEventArgs::Of(first, second, static_cast<int>(coords.size()), coords));
}

void CardResult(int event, int first) { Fire(event, UiEventArgs::Of(first, 0, 0, "")); }

// The error word follows the 64-byte text: text at 2 puts it at 66, text at 6 at 70. Error 31
// clears the card reader setting without a box; other errors show the text.
void CardFailure(const uint8_t* body, int length, int errorAt, int textAt) {
    const int error = errorAt + 1 < length ? static_cast<int16_t>(body[errorAt] | body[errorAt + 1] << 8) : 0;
    if (error == 31)
        ClearSecuCardPresent();
    else
        Box(MsgBody(body, length).Text(textAt, 64).c_str());
}

constexpr const char* kCardOverUse =
    "该密保卡验证次数已超过安全使用次数上限, 为确保您的帐户安全, 请尽快绑定新的密保卡.";

}  // namespace

void OnSecuLockInfo(const uint8_t* body, int length) {
    if (!body || length < 1) return;
    SecuLockState& s = S();
    // Bytes past the end read as 0, so the cases below can name offsets without a length check of
    // their own.
    auto at = [&](int i) -> uint8_t { return i < length ? body[i] : 0; };
    const int type = body[0];
    switch (type) {
    case 1: {
        // Only the value 1 changes the unlocked state; this message never locks an account that is
        // already open.
        if (at(7) == 1) s.unlocked = true;
        s.hasLock = at(1) != 0;
        s.level = at(2);
        // Little-endian: the bytes 16, 14, 0, 0 give 16 + 14 * 256 = 3600. The top byte is widened
        // to unsigned before the shift, as 128 or more would not fit a signed int.
        s.clearTime = static_cast<int32_t>(at(3) | at(4) << 8 | at(5) << 16 | uint32_t(at(6)) << 24);
        int w = 0;
        // Query 32 wins when both are set. With neither set no level window is waiting, and the
        // message only updates the state.
        if (GameEvents().GetGlobalQuery(32) != 0)
            w = 1;
        else if (GameEvents().GetGlobalQuery(33) != 0)
            w = 2;
        if (w == 0) return;
        Fire(kUiSecuLevelWindow, UiEventArgs::Of(w));
        Fire(kUiSecuLevelWindow2, UiEventArgs::Of(w));
        return;
    }
    case 2:
    case 3:
        if (at(1) == 1)
            Box(type == 2 ? "原始密码错误，重新设置密码失败！" : "原始密码错误，重新设置等级失败！");
        else if (at(1) == 0)
            s.unlocked = true;
        return;
    case 4:
        if (at(1) == 0) {
            if (ReplayPlaying()) return;
            // This challenge was requested by the client, so a later success goes on to
            // SecuLockResend rather than the path for a challenge the server opened with type 8.
            s.cardPending = false;
            const std::string coords = CoordText(body, length, 4, 5, 6);
            switch (s.cardStep) {
            case 0: CardChallenge(kUiSecuCard, 1, 1, coords); break;
            case 1: CardChallenge(kUiSecuCard, 0, 1, coords); break;
            case 2: CardChallenge(kUiSecuCardLevel, 0, 1, coords); break;
            case 3: CardChallenge(kUiSecuCardLevel, 1, 1, coords); break;
            default: break;
            }
        } else {
            Mask(false);
            CardFailure(body, length, 66, 2);
        }
        return;
    case 5:
        Mask(false);
        if (at(1) != 0) {
            CardFailure(body, length, 66, 2);
            if (s.cardStep == 2) CardResult(kUiSecuCardLevel, 0);
            if (s.cardStep == 3) CardResult(kUiSecuCardLevel, 1);
            return;
        }
        // Steps 2 and 3 belong to the level dialog. A success arriving in another step is not
        // reported.
        if (s.cardStep != 2 && s.cardStep != 3) return;
        CardResult(kUiSecuCardLevel, s.cardStep == 2 ? 0 : 1);
        // The joined string is a temporary that lives until the end of this statement, so its
        // pointer may be passed to Box but must not be kept.
        Box(at(68) == 1 ? (std::string("更改财产安全锁等级成功!安全提示: ") + kCardOverUse).c_str() : "更改财产安全锁等级成功!");
        return;
    case 6:
        Mask(false);
        if (at(1) != 0) {
            CardFailure(body, length, 70, 6);
            if (s.cardStep == 0) CardResult(kUiSecuCard, 1);
            if (s.cardStep == 1) CardResult(kUiSecuCard, 0);
            return;
        }
        if (s.cardStep != 0 && s.cardStep != 1) return;
        s.unlocked = true;
        CardResult(kUiSecuCard, s.cardStep == 0 ? 1 : 0);
        Box(at(72) == 1 ? (std::string("验证成功!安全提示: ") + kCardOverUse).c_str() : "验证成功!");
        // After a challenge opened by type 8 only a waiting UI operation continues, and nothing is
        // sent again from here.
        if (s.cardStep == 0 && s.cardPending) {
            SecuLockContinueUi();
            return;
        }
        SecuLockResend();
        return;
    case 7:
        if (at(1) == 0) {
            s.cardActive = true;
            // At level 2 activating the card is not enough, and another verification is asked for.
            // At other levels the parked request leaves now.
            if (s.level == 2)
                SecuLockPrompt(0, kSecuPromptTitle, kSecuPromptText);
            else
                SecuLockResend();
        } else {
            s.enterHeld = false;
            Box("财产安全锁验证失败, 请重新激活!");
        }
        return;
    case 8: {
        Mask(true);
        if (ReplayPlaying()) return;
        const std::string coords = CoordText(body, length, 7, 8, 9);
        // Step 0 makes the type 6 result report to the dialog opened here and, with cardPending,
        // take the continue path.
        s.cardStep = 0;
        // The parked request keeps its own type: taking the server's would
        // re-send the parked bytes as another message (an enter-world record
        // as a character deletion). With nothing parked the server's type
        // only names the challenge.
        const int32_t told = static_cast<int32_t>(at(1) | at(2) << 8 | at(3) << 16 | uint32_t(at(4)) << 24);
        if (s.pendingType != kSecuNothingParked && told != s.pendingType)
            LogError("security card: server names pending type %d, the parked request is %d; kept", told, s.pendingType);
        s.cardType = s.pendingType != kSecuNothingParked ? s.pendingType : told;
        s.cardPending = true;
        CardChallenge(kUiSecuCard, s.cardType == kSecuParkedDelete ? 0 : 1, 1, coords);
        return;
    }
    case 9:
        s.cardFeature = false;
        ClearSecuCardPresent();
        return;
    case 13:
        if (at(1) == 0) {
            // The security page shows in the game device's second page.
            const std::string page = MsgBody(body, length).Text(2, 256);
            GetWebPages().OpenWebPage2(page.c_str());
        } else if (at(1) == 1) {
            Box("获取密保信息失败!");
        }
        return;
    case 14:
        if (at(1) == 0) {
            // Without a security page on show the success is dropped and nothing is sent again.
            if (!SecuLockWorldSensitiveShown()) return;
            const char* screen = GetCurScreenName();
            // The script path depends on the screen: the character selection has its own handler,
            // and any other screen, or none, uses the game UI's.
            const char* script = screen && std::strcmp(screen, "actorsel") == 0 ? "UI.children.actorsel.OnCloseSensitiveDlg()"
                                                                                 : "UI.children.gameui.OnCloseSensitiveDlg()";
            if (ScriptHost* host = g_pGameData ? g_pGameData->scriptHost() : nullptr) host->DoString(script);
            SecuLockResend();
        } else if (at(1) == 1) {
            Box("验证密保失败");
        }
        return;
    default: return;
    }
}

void CmdLockItemOnTime(int kind, int slot, int period) {
    // Only equipment and pets carry a timed lock; what another item's request
    // should hold is not settled, so none leaves.
    if (const CItem* it = g_pItemMgr ? g_pItemMgr->GetItem(kind, slot) : nullptr; it && !it->IsPet() && !it->IsEquipment()) {
        LogError("CmdLockItemOnTime: the item is neither a pet nor equipment, no timed lock is asked");
        return;
    }
    const int32_t item = SecuLockWorldItemId(kind, slot);
    uint8_t* r = BeginRequest(90);
    r[0] = 4;
    I32At(r, 2, item);
    if (kind == 7) {
        r[11] = 1;
        const bool twoPages = SecuLockWorldStoragePages() == 2;
        // The page is worked out before the slot is reduced. With two pages, slot 30 gives page 2
        // and then slot 5; in the other order the reduced 5 would give page 1.
        r[1] = twoPages && slot >= kStoragePageSlots ? 2 : 1;
        if (twoPages && slot >= kStoragePageSlots) slot -= kStoragePageSlots;
    } else {
        r[11] = 0;
        r[1] = static_cast<uint8_t>(ContainerToPackType(kind));
    }
    // Written after the storage branch, so it holds the slot within the page. The 32-bit slot
    // takes bytes 7 to 10, between the period at 6 and the storage flag at 11.
    I32At(r, 7, slot);
    r[6] = static_cast<uint8_t>(period);
    SendLock(90);
}
