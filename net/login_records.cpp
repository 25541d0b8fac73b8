/*
 * Turns the server's replies between log-in and game world into game state, message boxes, screens
 * and UI events, and builds the character requests the player sends in return. Handlers read a raw
 * message body at fixed offsets and keep the lists in function-local statics; commands later pick
 * from them by index, so OnCharList has to have run before a character can be chosen, deleted or
 * recovered. The account record has a mutex of its own, and a zone change copies it under that
 * lock before starting its worker. The page data has no lock.
 */
#include "net/login_records.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/skill_log.h"
#include "core/text_util.h"
#include "net/login_digest.h"
#include "net/login_flow.h"
#include "net/net_client.h"
#include "net/proto/zone_pinger.h"
#include "net/requests/request_writer.h"
#include "net/world/msg_body.h"
#include "net/world/world_message_features.h"
#include "net/secu_lock.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/player/main_player.h"
#include "world/game_event.h"

namespace {

// A new list replaces the entries and the count but leaves current as it was, so current can lie
// past the end of a shorter list. Readers go through GetCharListEntry, which checks the range.
struct CharPage {
    CharListEntry entries[kMaxCharacters];
    int count = 0;
    int offset = 0;
    int current = 0;
    uint8_t worldFlag = 0;
};

CharPage& Page() {
    static CharPage page;
    return page;
}

// The first count entries are live. They stay raw records, and the name is decoded on demand.
struct OldCharList {
    OldCharEntry entries[kMaxOldChars];
    int count = 0;
};

OldCharList& OldChars() {
    static OldCharList list;
    return list;
}

// Holds up to 1024 bytes of address and the terminator; an empty string means there is no page to
// open.
char g_realNameAddress[1025] = {};

// Does nothing before the game data exists, so handlers can report without checking for it
// themselves.
void Box(int32_t code, const char* text, int32_t value) {
    if (g_pGameData) g_pGameData->ShowMessageBox(code, text, value);
}

// Never null, so the result can go straight into strcmp.
const char* ScreenName() {
    const char* s = GetCurScreenName();
    return s ? s : "";
}

// The name field of the character requests: 32 bytes, the last one zero.
void PutName(uint8_t* rec, const char* name) {
    // The whole field is cleared first, so the bytes after a short name are zero whatever the
    // buffer held before.
    std::memset(rec, 0, 32);
    SafeCopyLine(reinterpret_cast<char*>(rec), 32, name);
}

}  // namespace

uint32_t LoginAccountInfo::account() const { return static_cast<uint32_t>(bytes::LoadLeI32(bytes)); }

void LoginAccountInfo::Clear() { std::memset(bytes, 0, sizeof bytes); }

// Makes a self-contained copy, so a caller can drop LoginAccountInfoMutex before using the result.
ZoneLoginRecord LoginAccountInfo::ToZoneLogin() const {
    ZoneLoginRecord r;
    r.account = bytes::LoadLeI32(bytes);
    // The ticket length comes from whoever filled the record: never more than
    // the ticket field can hold.
    const uint32_t len = static_cast<uint32_t>(bytes::LoadLeI32(bytes + kLaiTicketLength));
    // The length is compared as unsigned: a stored -1 reads as 4294967295 and is cut to
    // kMaxTicketLength, where a signed compare would let the negative length through to memcpy.
    r.ticketLength = static_cast<int>(std::min<uint32_t>(len, kMaxTicketLength));
    std::memcpy(r.ticket, bytes + kLaiTicket, r.ticketLength);
    std::memcpy(r.accountKey, bytes + kLaiKey, 16);
    std::memcpy(r.loginBlock, bytes + kLaiBlock, sizeof r.loginBlock);
    return r;
}

// Not a full inverse of ToZoneLogin: the log-in block is the one part of r that is read, and r's
// account, ticket and key are ignored.
void LoginAccountInfo::FromZoneLogin(const ZoneLoginRecord& r) {
    std::memcpy(bytes + kLaiBlock, r.loginBlock, sizeof r.loginBlock);
    // The block's key field overlaps the account key's tail byte in the
    // record; the key itself stays as it was.
}

// Builds the ticket by hand at fixed offsets. The numbers written with StoreBe are big-endian,
// while the ticket length and the account in the log-in block are copied in the machine's own byte
// order, so the account appears twice in the record, once in each form.
void LoginAccountInfo::FillTestTicket(uint32_t account, const std::string& key, const std::string& nick) {
    std::memset(bytes + kLaiDigest, 0, 16);
    const uint32_t ticketLength = 84;
    std::memcpy(bytes + kLaiTicketLength, &ticketLength, 4);
    bytes::StoreBe32(bytes + 26, 10000);
    bytes::StoreBe32(bytes + 38, account);
    bytes::StoreBe32(bytes + 42, 10000);
    bytes::StoreBe32(bytes + 50, 2111233);
    std::memcpy(bytes + 62, key.data(), std::min<size_t>(key.size(), 16));
    bytes::StoreBe16(bytes + 78, 28);
    std::memcpy(bytes + 80, "00000000", 8);
    std::memcpy(bytes + 88, "0000", 4);
    std::memcpy(bytes + 92, "00000000", 8);
    bytes::StoreBe32(bytes + 100, 0);
    bytes::StoreBe32(bytes + 104, 1);
    std::memcpy(bytes + kLaiBlock, &account, 4);
    bytes[393] = 0;
    bytes::StoreBe16(bytes + 656, 0);
    bytes[659] = 1;
    // The nick is stored as a length byte and then its bytes, without a terminator: a nick of 40
    // bytes is stored as length 31 and its first 31 bytes.
    const size_t n = std::min<size_t>(nick.size(), 31);
    bytes[660] = static_cast<uint8_t>(n);
    std::memcpy(bytes + 661, nick.data(), n);
}

// One record for the whole process. Hold LoginAccountInfoMutex while reading or changing it, as
// CSChgZoneC does for its copy.
LoginAccountInfo& GetLoginAccountInfo() {
    static LoginAccountInfo info;
    return info;
}

std::mutex& LoginAccountInfoMutex() {
    static std::mutex m;
    return m;
}

int GetCharCount() { return Page().count; }
// Null for an index outside the list; the character commands rely on this as their range check.
// The pointer leads into the static page, so the next OnCharList overwrites what it points to.
const CharListEntry* GetCharListEntry(int index) {
    return index >= 0 && index < Page().count ? &Page().entries[index] : nullptr;
}
void SetCharListOffset(int offset) { Page().offset = offset; }
int GetCharListOffset() { return Page().offset; }
// Before a choice is made current is 0, so this names the first character of a loaded list. It is
// empty when current lies outside the list.
const char* GetCurrentCharName() {
    const CharListEntry* e = GetCharListEntry(Page().current);
    return e ? e->name : "";
}
uint8_t GetWorldFlag() { return Page().worldFlag; }
void SetWorldFlag(uint8_t flag) { Page().worldFlag = flag; }

// The body is a count byte, kMaxCharacters record slots of fixed size, then a flag byte and the
// server's time. The tail sits behind all the slots, even when fewer are filled.
void OnCharList(const uint8_t* body, int length) {
    const int32_t state = GetGameState();
    // A list that arrives in another state refreshes the page data without changing the state. The
    // box forgotten here is the "waiting for the character list" one that OnLoginResult puts up.
    if (state == kStateZoneConnected || state == kStateLoginWait) {
        SetGameState(kStateActorSelect);
        if (g_pGameData) g_pGameData->ForgetMessageBox();
    }
    CharPage& page = Page();
    // The page has nine records, and the count may not claim more entries
    // than the message holds.
    const int present = length > 1 ? (length - 1) / kCharEntrySize : 0;
    // With a count byte of 12 and room for nine records in the body, nine are read and the
    // difference is logged.
    const int count = std::min<int>({body[0], kMaxCharacters, present});
    if (count != body[0]) LogError("character list: %d entries announced, %d read", body[0], count);
    page.count = count;
    const uint8_t* tail = body + 1 + kMaxCharacters * kCharEntrySize;
    const bool listFlag = static_cast<int8_t>(tail[0]) > 0;
    // All slots are reset, not just the ones about to be filled. Attributes are stored by type, so
    // a type missing from the new list would otherwise keep the value of the former one.
    for (int i = 0; i < kMaxCharacters; ++i) page.entries[i] = CharListEntry();
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = body + 1 + i * kCharEntrySize;
        CharListEntry& c = page.entries[i];
        const std::string name = MsgBody::FieldText(e, 32);
        SafeStrCopy(c.name, name.c_str());
        // One byte carries both values: 0x31 gives profession 3 and gender 1.
        c.profession = e[890] >> 4;
        c.gender = e[890] & 15;
        c.valueByte = e[32];
        // The cap keeps the loop inside the record: 32 slots of 26 bytes from offset 34 end at
        // 866, exactly where the looks begin.
        const int attribs = std::min<int>(e[33], 32);
        for (int k = 0; k < attribs; ++k) {
            const uint8_t* a = e + 34 + k * 26;
            // The type is two bytes, low byte first, and serves as the index into attribs: bytes 5
            // and 1 give 261. Types from 512 on are skipped.
            const int type = a[0] | a[1] << 8;
            if (type < 512) c.attribs[type] = bytes::LoadLeI32(a + 2);
        }
        c.flag = bytes::LoadLeI32(e + 895) > 0;
        c.value1 = bytes::LoadLeI32(e + 899);
        SafeStrCopy(c.second, MsgBody::FieldText(e + 903, 16).c_str());
        // Negative numbers become 0 here and in value3, while value1 keeps its sign.
        c.value2 = std::max(0, bytes::LoadLeI32(e + 919));
        c.value3 = std::max(0, bytes::LoadLeI32(e + 923));
        // Two parallel rows of twelve 16-bit values: the looks fill offsets 866 to 889, right
        // before the profession byte at 890, and the colours fill 927 to 950.
        for (int k = 0; k < 12; ++k) {
            c.looks[k] = bytes::LoadLeI16(e + 866 + 2 * k);
            c.colours[k] = bytes::LoadLeI16(e + 927 + 2 * k);
        }
        c.listFlag = listFlag;
    }
    // The list closes with the server's time: the clock of tooltips, mail
    // expiry and item locks runs from here, before any map entry sets it.
    if (g_pGameData) g_pGameData->SetServerSeconds(bytes::LoadLeI32(tail + 1));
    // Comes last, so the page is complete when the screen opens.
    ShowScreen("actorsel");
}

// Byte 0 is the result, read as signed, and the meaning of the bytes from 2 on depends on it. A
// refusal ends in box 102 and a "connectlost" log line, except result 3 during a waiting log-in,
// which starts a timed retry instead.
void OnLoginResult(const uint8_t* body, int length) {
    // Set before the result is looked at, so refusals leave the connect cancellable as well.
    SetZoneConnectCancellable(true);
    if (g_pNetClient) g_pNetClient->SetCsLogDump(body[1] != 0);
    const int result = static_cast<int8_t>(body[0]);
    char text[1024];
    switch (result) {
    case 0: {
        LoginRetryState& r = GetLoginRetry();
        // Ends the wait that an earlier result 3 may have started by setting retryMode to 2 and
        // clearing retryStopped.
        r.retryStopped = true;
        r.retryMode = 0;
        StopZoneConnectThread();
        LogMessage("Login Succeeded: %s", MsgBody(body, length).Text(8, 4096).c_str());
        {
            // Each log-in opens a section of the balancing log under its name.
            SkillLog& skills = GetSkillLog();
            skills.Reset();
            const AccountData* account = GetAccountData();
            skills.WriteHeader(account ? account->loginName.c_str() : "");
        }
        // The reply block starts right after the two leading bytes and the lock's data follows
        // directly behind it, so both offsets depend on kLoginReplySize.
        if (g_pNetClient) std::memcpy(g_pNetClient->mutableLoginReplyBlock(), body + 2, NetClient::kLoginReplySize);
        SecuLockOnLogin(ReadSecuLoginBlock(body, 2 + NetClient::kLoginReplySize));
        const int32_t state = GetGameState();
        // If the character list came first, the state has already moved on and the waiting box
        // would have nothing left to close it.
        if (state == kStateZoneConnected || state == kStateLoginWait) Box(109, "登录游戏/C16成功！/C00等待角色列表", 0);
        break;
    }
    // The redirect is reported, not followed: the address is printed as a plain unsigned number,
    // and no connection is made here.
    case 1: {
        const uint32_t addr = static_cast<uint32_t>(bytes::LoadLeI32(body + 2));
        const int port = static_cast<uint16_t>(body[6] | body[7] << 8);
        SafeSprintf(text, sizeof text, "Redirect to %u, %d", addr, port);
        Box(102, text, 0);
        LogMessage("connectlost: login 1");
        break;
    }
    case 2:
        Box(102, "验证失败，请重新登录", 0);
        LogMessage("connectlost: login 2");
        break;
    case 3: {
        // Has to be read before SetGameState below overwrites it; it tells a log-in still waiting
        // for its answer, which is retried, from any other, which just gets the busy box.
        const int32_t state = GetGameState();
        const bool answered = state == kStateZoneConnected || state == kStateLoginWait;
        SetGameState(kStateZoneConnecting);
        if (answered) {
            LoginRetryState& r = GetLoginRetry();
            // Marks the start of the wait. The box text promises 15 seconds, which matches the
            // default of LoginTimings::retryMs; change the two together.
            r.retryTick = platform::NowMs();
            r.retryMode = 2;
            r.retryStopped = false;
            Box(110, "登录游戏/C20失败!/C00\n    将在/C1615秒/C00后重新尝试登录。", 12);
        } else {
            Box(102, "服务器忙，请稍后再登录", 0);
            LogMessage("connectlost: login 3");
        }
        break;
    }
    case 4:
        Box(102, "\n 客户端版本与服务器端版本不匹配，不能登录服务器\n", 0);
        LogMessage("connectlost: login 4");
        break;
    case 5: {
        // The seconds left of a lock-out; 0 stands for a permanent one and gets its own text.
        const int32_t s = bytes::LoadLeI32(body + 2);
        if (s == 0) {
            Box(102, "你被永久封号，请联系客服", 0);
            LogMessage("connectlost: login 5");
            break;
        }
        // 3725 seconds give 1 hour, 2 minutes, 5 seconds. Below one minute, as with 45, another
        // wording is used with hours and minutes fixed at 0.
        const int h = s / 3600, m = (s / 60) % 60, sec = s % 60;
        if (h == 0 && m == 0)
            SafeSprintf(text, sizeof text, "登录太频繁，请在%d小时%d分%d秒后重试", 0, 0, sec);
        else
            SafeSprintf(text, sizeof text, "你登录过于频繁，请在%d小时%d分%d秒后再尝试连接", h, m, sec);
        Box(102, text, 0);
        LogMessage("connectlost: login 5:2");
        break;
    }
    case 99: {
        const std::string t = MsgBody(body, length).Text(2, 4115);
        LogError("Login failed, server return %d(%s).\n", 99, t.c_str());
        // Two exact server texts, both saying that the account is already logged in, give the box
        // the value 20 on the zone page. The comparison is byte for byte, so any other wording
        // falls back to 0.
        const bool again = std::strcmp(ScreenName(), "zonesel") == 0 &&
                           (t == "您已经处于登录状态，请不要重复尝试" || t == "该帐号已登录游戏！");
        Box(102, t.c_str(), again ? 20 : 0);
        LogMessage("connectlost: login 99");
        break;
    }
    default:
        SafeSprintf(text, sizeof text, "不知名错误: %d", result);
        Box(102, text, 0);
        LogMessage("connectlost: login no");
        break;
    }
}

// Byte 0 tells what the directory answered: 0 a world list, 1 closed with a text, 2 open without a
// list. All three free the link, since the exchange is over; other values change nothing.
void OnWorldList(const uint8_t* body, int length) {
    LoginRetryState& r = GetLoginRetry();
    switch (body[0]) {
    case 0: {
        CServerDirectory* dir = GetServerDirectory();
        AccountData* account = g_pGameData ? g_pGameData->accountData() : nullptr;
        LoginRecord* rec = account ? account->GetLoginRecord() : nullptr;
        const size_t present = length > 1 ? static_cast<size_t>(length - 1) : 0;
        if (dir) {
            dir->StoreWorldList(body + 1, present);
            // The last world and zone are selected after the store, so that their ids are looked
            // up in the new list.
            if (rec) {
                dir->SelectWorldById(rec->lastWorld);
                dir->SelectZoneById(rec->lastZone);
            }
            LogMessage("world list: %d worlds from the directory of %s", dir->GetWorldCount(), dir->GetCurrentClusterName());
        }
        if (account) {
            // StoreServerList gets a pointer without a length, so the buffer always has the full
            // kServerListSize: a short list is padded with zeros and a long one is cut.
            std::vector<uint8_t> cache(kServerListSize, 0);
            std::memcpy(cache.data(), body + 1, std::min<size_t>(present, kServerListSize));
            account->StoreServerList(cache.data());
        }
        FreeGameLink();
        const char* screen = ScreenName();
        // The entry page moves on to the zone page, and the zone page is shown again only while a
        // zone is still being selected. In any other situation the list is stored without pulling
        // the player back.
        if (std::strcmp(screen, "entry") == 0 || (std::strcmp(screen, "zonesel") == 0 && GetGameState() == kStateZoneSelect))
            ShowScreen("zonesel");
        r.directoryOpen = true;
        break;
    }
    case 1: {
        const std::string text = MsgBody(body, length).Text(1, 256);
        Box(5, text.c_str(), 0);
        FreeGameLink();
        // A later reply of 0 or 2 opens the directory again but leaves the stored text in place.
        r.directoryOpen = false;
        r.directoryClosedText = text;
        break;
    }
    case 2:
        FreeGameLink();
        r.directoryOpen = true;
        break;
    default: break;
    }
}

// Clamps before multiplying, so a huge count cannot overflow: 0 gives 1000 ms, 45 gives 30000 ms.
int ZoneChangeTimeoutMs(int seconds) { return std::clamp(seconds, 1, 30) * 1000; }

// A zone change runs in steps told apart by byte 0: 0 freezes the player for a timed wait, 1 drops
// the old link and starts the connect to the new zone, 2 reports the outcome. Other values are
// ignored.
void CSChgZoneC(const uint8_t* body, int length) {
    const int op = static_cast<int8_t>(body[0]);
    if (op == 0) {
        // The server's seconds as a wait in ms: a negative count waits not at
        // all, a huge one as long as the state's argument holds.
        const int64_t ms = std::clamp<int64_t>(int64_t(bytes::LoadLeI32(body + 1)) * 1000, 0, INT32_MAX);
        SetGameState(kStateZoneChangeTimed, static_cast<int32_t>(ms), 0);
        ShowUiCursor(false);
        // The player stands still for the wait: no walk or queued task
        // carries over to the next zone.
        if (CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr) me->HandleEvent(8, 0, 0);
        return;
    }
    if (op == 1) {
        // Step 1 counts only after step 0. A repeated one is ignored too, because the state is
        // kStateZoneChange by then.
        if (GetGameState() != kStateZoneChangeTimed) return;
        // The old zone's link goes before the new connect starts, so a failed connect has no old
        // link to fall back on.
        FreeGameLink();
        // The worker measures and picks: the frame never waits for an echo.
        ZoneAddressPick pick;
        // Step 1 carries the time-out at offset 1, a 32-byte text at 3, the address at 35, the
        // number of further addresses at 67 and the further address at 68.
        pick.main = pick.mainHost = MsgBody(body, length).Text(35, 31);
        const int extra = body[67];
        // More than one further address is logged and ignored; the change goes on with the main
        // address alone.
        if (extra > 1) {
            LogError("extend URL number %d error", extra);
        } else if (extra == 1) {
            // The further address only wins against a measured first one.
            pick.further = pick.furtherHost = MsgBody(body, length).Text(68, 31);
            pick.unmeasuredMainLoses = false;
            CServerDirectory* dir = GetServerDirectory();
            // The measuring function is taken out of the directory here, because the directory
            // belongs to the main thread; the worker just calls what the pick carries.
            pick.measure = dir && dir->latency().measureUrl ? dir->latency().measureUrl
                                                             : [](const char* a, const std::stop_token& st) { return MeasureUrlLatency(a, st); };
        }
        // The server names the time-out (clamped to 1..30 s); the connect and
        // the zone-change log-in run on a worker, so the frames go on meanwhile.
        const int timeoutMs = ZoneChangeTimeoutMs(bytes::LoadLeI16(body + 1));
        // Two zero-filled halves of 32 bytes: the player's own role name, then the text from
        // offset 3 of the message.
        uint8_t source[64] = {};
        const std::string role = g_pGameData && g_pGameData->accountData() ? g_pGameData->accountData()->roleName : "";
        SafeCopyLine(reinterpret_cast<char*>(source), 32, role.c_str());
        SafeCopyLine(reinterpret_cast<char*>(source + 32), 32, MsgBody(body, length).Text(3, 32).c_str());
        ZoneLoginRecord rec;
        {
            // Held for the copy alone, so the lock is free again before StartZoneChangeConnect
            // runs.
            std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
            rec = GetLoginAccountInfo().ToZoneLogin();
        }
        if (g_pNetClient) {
            if (std::FILE* f = g_pNetClient->csLog(); f && g_pNetClient->csLogDump()) {
                std::fprintf(f, "[CSChgZoneC]: szUrl=%s, szName=%s\n", pick.main.c_str(), role.c_str());
                std::fflush(f);
            }
        }
        StartZoneChangeConnect(pick, timeoutMs, source, rec);
        // The worker's state reports come through the event queue, which this same thread drains,
        // so none of them can be applied before this line and then be overwritten by it.
        SetGameState(kStateZoneChange);
        return;
    }
    if (op == 2) {
        // Anything but 0 means the change failed. On success the cursor hidden in step 0 comes
        // back.
        if (bytes::LoadLeI16(body + 1) != 0) {
            SetGameState(kStateConnectionLost);
            Box(102, nullptr, 0);
        } else {
            ShowUiCursor(true);
            SetGameState(kStateInGame);
        }
    }
}

void CmdCreateChar(const char* name, int gender, int profession, int32_t head, int32_t hair) {
    if (!name || !IsValidNameText(name)) {
        Box(0, GetCLInfoText("invalidname"), 0);
        return;
    }
    // BeginRequest hands out the record, the writes fill it, and SendRequest with the same number
    // sends it. The other commands that use the buffer directly keep this order too.
    uint8_t* rec = BeginRequest(9);
    PutName(rec, name);
    // Reduces the value to one bit for non-negative input: 3 is sent as 1.
    rec[32] = static_cast<uint8_t>(gender % 2);
    rec[33] = static_cast<uint8_t>(profession);
    rec[34] = 2;
    // Two slots laid out like the attribute slots OnCharList reads, 26 bytes apart: a number at 36
    // with its value at 38, then the next at 36 + 26 = 62 with its value at 64.
    rec[36] = 57;
    std::memcpy(rec + 38, &head, 4);
    rec[62] = 41;
    std::memcpy(rec + 64, &hair, 4);
    Box(109, "正在创建角色", 0);
    SendRequest(9, 10000);
}

// The character goes out by name rather than by index, and an index outside the list sends
// nothing.
void CmdDeleteChar(int index) {
    const CharListEntry* e = GetCharListEntry(index);
    if (!e) return;
    PutName(BeginRequest(20), e->name);
    SendRequest(20, 10000);
}

void CmdRecoverChar(int index) {
    const CharListEntry* e = GetCharListEntry(index);
    if (!e) return;
    PutName(BeginRequest(59), e->name);
    SendRequest(59, 10000);
}

void CmdSelectChar(int index) {
    const CharListEntry* e = GetCharListEntry(index);
    if (!e) {
        LogError("CmdSelectChar: no character %d", index);
        return;
    }
    // The battlefield status and the quiz state start over with the feature
    // modules' character-chosen step, which the page runs before this.
    Page().current = index;
    PutName(BeginRequest(10), e->name);
    // A request the lock holds starts the clock when it is sent again.
    if (!SecuLockHoldsEnterWorld()) {
        StartServerClock();
        Box(7, "进入游戏世界...", 0);
    }
    // Reached even when the lock holds the request: the state moves on either way, and just the
    // clock and the box are left out.
    SendRequest(10, 10000);
    SetGameState(kStateEnteringWorld);
}

void CmdLogout(int kind) {
    // Wiped before the request is built, so the digest is gone even if the log-out cannot be sent.
    WipeLoginDigest();
    BeginRequest(1)[0] = static_cast<uint8_t>(kind);
    SendRequest(1, 10000);
}

std::string OldCharEntry::name() const { return MsgBody::FieldText(bytes, 32); }

int GetOldCharCount() { return OldChars().count; }
// Indexes and pointers do not survive a rename: OnOldCharRename moves the later entries down one
// place.
const OldCharEntry* GetOldCharEntry(int index) {
    return index >= 0 && index < OldChars().count ? &OldChars().entries[index] : nullptr;
}

namespace {

void ShowOldCharError(uint8_t error) {
    Box(0, error == 3 ? "没有存档角色!" : error == 5 ? "请求太频繁!" : "系统内部错误!", 0);
}

void FireCount(int event, int count) { FireUiEvent(event, UiEventArgs::Of(count)); }

}  // namespace

void OnOldCharRename(const uint8_t* body, int length) {
    OldCharList& list = OldChars();
    switch (body[0]) {
    case 0: {
        // Emptied first, so an error or an empty answer does not leave the former list in place.
        list.count = 0;
        if (length > 317 && body[317] != 0) {
            ShowOldCharError(body[317]);
            break;
        }
        // Read as signed, so a byte of 200 becomes -56 and is treated as no old characters.
        const int announced = static_cast<int8_t>(body[1]);
        if (announced <= 0) {
            Box(5, "您没有旧角色!", 0);
            break;
        }
        // At most nine records, and no more than the body holds.
        const int present = length > 2 ? (length - 2) / kOldCharEntrySize : 0;
        const int count = std::min({announced, kMaxOldChars, present});
        if (count != announced) LogError("old character list: %d entries announced, %d read", announced, count);
        for (int i = 0; i < count; ++i) std::memcpy(list.entries[i].bytes, body + 2 + i * kOldCharEntrySize, kOldCharEntrySize);
        list.count = count;
        FireCount(kUiOnOldCharList, list.count);
        break;
    }
    case 1: {
        // Done before the result is examined; in the other order the error box shown below would
        // be forgotten as well.
        if (g_pGameData) g_pGameData->ForgetMessageBox();
        if (body[1] != 0) {
            ShowOldCharError(body[1]);
        } else {
            const std::string renamed = MsgBody(body, length).Text(2, 32);
            // Removes the first entry with the name in the reply and closes the gap: A, B, C with
            // B renamed leaves A, C and a count of 2.
            for (int i = 0; i < list.count; ++i) {
                if (list.entries[i].name() != renamed) continue;
                std::copy(list.entries + i + 1, list.entries + list.count, list.entries + i);
                --list.count;
                break;
            }
            if (GameEvents().GetGlobalQuery(41) == 1) FireCount(kUiOnOldCharList, list.count);
        }
        // Fired after a failed rename too, so a listener cannot take it as proof of success.
        FireUiEvent(kUiOnOldCharRenamed);
        break;
    }
    case 2: {
        FireUiEvent(kUiOnOldCharNotice, UiEventArgs::Of(MsgBody(body, length).Text(1, 256)));
        break;
    }
    case 3: {
        static const char* const kChecks[] = {nullptr, "无效角色名!", "新名字冲突、已存在!", "旧角色不存在!",
                                              "后台数据库操作出错!", "请求过于频繁!"};
        // The range check keeps the null entry at 0 and anything past the table from being used; a
        // new text needs both the table and this limit changed.
        if (body[1] >= 1 && body[1] <= 5) Box(0, kChecks[body[1]], 0);
        break;
    }
    default: break;
    }
}

// Request 116 serves three commands, told apart by its first byte: 0 asks for the list, 1 queries
// one name, 3 renames.
void CmdOldCharList() {
    uint8_t* rec = BeginRequest(116);
    rec[0] = 0;
    rec[1] = 1;
    SendRequest(116);
}

void CmdOldCharQuery(const char* name) {
    uint8_t* rec = BeginRequest(116);
    rec[0] = 1;
    PutName(rec + 1, name ? name : "");
    SendRequest(116);
}

// The old name fills bytes 1 to 32 and the new one starts at 33. A null name is sent as an empty
// field.
void CmdRenameRole(const char* oldName, const char* newName) {
    uint8_t* rec = BeginRequest(116);
    rec[0] = 3;
    PutName(rec + 1, oldName ? oldName : "");
    PutName(rec + 33, newName ? newName : "");
    SendRequest(116);
}

void CmdEndOweOpt() {
    uint8_t* rec = BeginRequest(54);
    const uint16_t one = 1;
    std::memcpy(rec, &one, 2);
    SendRequest(54);
}

namespace {
// Two numbers from the server's message, sent back unchanged with the typed code.
int32_t g_zoneVerifyPair[2] = {};
}  // namespace

void KeepZoneVerifyPair(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    g_zoneVerifyPair[0] = b.I32(0);
    g_zoneVerifyPair[1] = b.I32(4);
}

// Works only in kStateZoneConnected and then moves to kStateLoginWait, so a second call sends
// nothing until the state returns.
void SendZoneVerifyCode(const char* code) {
    if (GetGameState() != kStateZoneConnected || !code || !*code) return;
    RequestWriter w(51);
    // At most 127 characters and always terminated.
    w.I32(0, g_zoneVerifyPair[0]).I32(4, g_zoneVerifyPair[1]).U16(8, 1).Line(10, 128, code);
    // A refused request leaves the state alone, so the code can be entered again.
    if (w.refused()) return;
    w.Send();
    SetGameState(kStateLoginWait);
}

void OnRealNameAuth(const uint8_t* body, int length) {
    FireUiEvent(kUiOnRealNameNotice);
    MessageFeatures().SetRealNameNotice();
    const std::string address = MsgBody(body, length).Text(2, 1024);
    // If the copy reports an error the address is emptied, so a cut one is never opened.
    if (SafeStrCopy(g_realNameAddress, address.c_str()) != 0) g_realNameAddress[0] = 0;
}

const char* GetRealNameAuthAddress() { return g_realNameAddress; }

bool OpenRealNameAuthPage() {
    if (!g_realNameAddress[0]) {
        LogError("no real-name registration page yet");
        return false;
    }
    return platform::OpenUrl(g_realNameAddress);
}
