/*
 * Holds the player's mails and mail settings, and serves them to the scripts. Headers from a list
 * message are merged by mail id, and bodies are attached later by SetMailBody. Mails marked local
 * live only on the client and are carried through the role record, where SaveLocalMails and
 * LoadSavedMails are exact counterparts. Scripts address mails by position, which shifts whenever
 * the list changes, so anything that waits for an answer carries the id instead. The settings
 * block is the source for the reject marks on buddies and the role's mail options.
 */
#include "features/social/mail_mgr.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/account_data.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/social/buddy_mgr.h"
#include "features/social/social_text.h"
#include "gameapi/game_api.h"
#include "net/requests/storage_requests.h"
#include "net/world/social_msgs.h"
#include "world/box_answers.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"

namespace {

// Lets the script functions and box handlers, which are plain functions, reach the manager. It is
// null before construction and after destruction.
MailMgr* g_mail = nullptr;

// After the settings come three 16-bit values: the full limit at +0, the alert limit at +2 and the
// mail count at +4. The headers start behind them.
constexpr int kListHeadersAt = MailMgr::kSettingsSize + 6;
constexpr const char* kNoticeSender = "系统";
constexpr const char* kNoticeTitle = "系统通知";
constexpr const char* kOldMailText =
    "温馨提示：未读邮件30天后将会被自动删除，您的邮箱里有邮件已经存放了较长时间，请尽快收取，以免丢失。";
constexpr const char* kGoodsInMail = "邮件中有财物，请接收邮件！";
constexpr const char* kDeleteUnread = "您确认要删除该未读邮件吗?";
constexpr const char* kBagsTooFull =
    "您的包裹空位可能不够，收取物品时可能会掉落，不可掉落的物品会消失，建议先整理您的包裹，确定继续打开该邮件吗？";

RoleRecord* CurrentRole() { return World().role; }

int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(bytes::LoadLe32(p)); }

// ---- kept mails: the role record's form ------------------------------------

void HeadToSaved(const uint8_t* p, SavedMailHead& out) {
    out.mailId = LoadI32(p);
    out.state = p[4];
    out.second = p[5];
    out.value = bytes::LoadLe16(p + 6);
    out.sendTime = LoadI32(p + 8);
    std::memcpy(out.sender.data(), p + 12, 32);
    std::memcpy(out.title.data(), p + 44, 128);
}

// Must mirror HeadToSaved field by field, or a kept mail changes each time it is saved and loaded.
void SavedToHead(const SavedMailHead& in, uint8_t* p) {
    bytes::StoreLe32(p, static_cast<uint32_t>(in.mailId));
    p[4] = in.state;
    p[5] = in.second;
    bytes::StoreLe16(p + 6, in.value);
    bytes::StoreLe32(p + 8, static_cast<uint32_t>(in.sendTime));
    std::memcpy(p + 12, in.sender.data(), 32);
    std::memcpy(p + 44, in.title.data(), 128);
}

// The body's layout around its text: the first amount at 172, a byte, the
// middle part, the text at 1987, the second amount at 2499.
constexpr int kBodyAmountA = 172, kBodyZero = 176, kBodyExtra = 177, kBodyAmountB = 2499;

// The body begins with the same 172 bytes as the header, so HeadToSaved works on either block.
std::unique_ptr<SavedMailBody> BodyToSaved(const std::array<uint8_t, MailHeader::kBodySize>& b) {
    auto out = std::make_unique<SavedMailBody>();
    HeadToSaved(b.data(), *out);
    out->wordA = LoadI32(b.data() + kBodyAmountA);
    out->zero = b[kBodyZero];
    std::memcpy(out->extra.data(), b.data() + kBodyExtra, out->extra.size());
    std::memcpy(out->text.data(), b.data() + MailHeader::kTextAt, out->text.size());
    out->wordB = LoadI32(b.data() + kBodyAmountB);
    return out;
}

std::unique_ptr<std::array<uint8_t, MailHeader::kBodySize>> SavedToBody(const SavedMailBody& in) {
    auto b = std::make_unique<std::array<uint8_t, MailHeader::kBodySize>>();
    // Bytes that no saved field covers must not stay undefined.
    b->fill(0);
    SavedToHead(in, b->data());
    bytes::StoreLe32(b->data() + kBodyAmountA, static_cast<uint32_t>(in.wordA));
    (*b)[kBodyZero] = in.zero;
    std::memcpy(b->data() + kBodyExtra, in.extra.data(), in.extra.size());
    // The saved text may fill its whole field, so the last text byte is zeroed afterwards to end
    // it.
    std::memcpy(b->data() + MailHeader::kTextAt, in.text.data(), in.text.size());
    (*b)[MailHeader::kTextAt + MailHeader::kTextBytes - 1] = 0;
    bytes::StoreLe32(b->data() + kBodyAmountB, static_cast<uint32_t>(in.wordB));
    return b;
}

// ---- script functions ------------------------------------------------------------

// A 1-based mail position of the scripts: out of range means the first mail.
int MailIndexArg(lua_State* L, int arg) {
    // The result is 0 for an empty list as well, so callers that use the mail without a null test
    // must check the count first.
    const int n = g_mail ? g_mail->GetMailCount() : 0;
    const int pos = ApiArgInt(L, arg);
    return pos >= 1 && pos <= n ? pos - 1 : 0;
}

// Opens a mail: a local one is shown at once (and goes when it was marked
// deleted), a server one is asked for; a stall or work keeps both shut.
void OpenMail(int index) {
    const MailHeader* m = g_mail ? g_mail->MailAt(index) : nullptr;
    if (!m) return;
    if (!m->local) {
        // A server mail only gets a request here; nothing in the list changes.
        CmdMailAction(m->id(), false, true);
        return;
    }
    if (MailTakingRefused()) return;
    // The event handler may change the list and leave m pointing nowhere, so the id and the mark
    // are copied before the event goes out.
    const int32_t id = m->id();
    const bool drop = (m->flags() & 2) != 0;
    DispatchGameEvent(MailMgr::kEventMailOpened, index, 0);
    if (drop) {
        // Deleting by id still finds the right mail if positions have moved. False means no local
        // copy is kept, whatever the role's setting.
        g_mail->DeleteMail(id, false);
        DispatchGameEvent(MailMgr::kEventMailChanged, 0, 0);
    }
}

// A missing manager or container counts as having no room.
int FreeSlots(int container) {
    const CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(container) : nullptr;
    return c ? static_cast<int>(c->CountFree()) : 0;
}

int LuaReceiveMail(lua_State* L) {
    if (!g_mail || g_mail->GetMailCount() == 0) return 0;
    const int index = MailIndexArg(L, 1);
    const MailHeader* m = g_mail->MailAt(index);
    if (!m->local) {
        // The fullest of the three bags decides: with 5, 2 and 9 free and 3 items attached, 2 is
        // less than 3 and the player is asked. Local mails skip this question.
        const int room = std::min({FreeSlots(1), FreeSlots(2), FreeSlots(3)});
        if (room < m->attachedItems() && g_pGameData) {
            BoxContext context;
            context.id = m->id();  // the answer finds the mail again by its id
            g_pGameData->ShowMessageBox(MailMgr::kBoxOpenCode, kBagsTooFull, MailMgr::kBoxOpenSub, context);
            return 0;
        }
    }
    OpenMail(index);
    return 0;
}

int LuaGetMailDetail(lua_State* L) {
    if (!g_mail || g_mail->GetMailCount() == 0) return 0;
    const MailHeader* m = g_mail->MailAt(MailIndexArg(L, 1));
    // Reads the body once it has arrived and the header before that. Offsets 4, 5, 12 and 44 mean
    // the same in both blocks, so only the text and the amounts need a case of their own.
    const MsgBody b(m->body ? m->body->data() : m->head.data(), m->body ? MailHeader::kBodySize : MailHeader::kSize);
    const int kind = b.U8(5);
    // Kinds 1 and 6 look into container 25 and kind 2 into 27; any other kind reports 0 filled
    // places.
    const int container = kind == 1 || kind == 6 ? 25 : kind == 2 ? 27 : -1;
    const CItemContainer* c = container >= 0 && g_pItemMgr ? g_pItemMgr->GetContainer(container) : nullptr;
    ApiPushText(L, b.Text(12, 32));
    ApiPushText(L, b.Text(44, 128));
    ApiPushText(L, m->body ? b.Text(MailHeader::kTextAt, MailHeader::kTextBytes) : std::string());
    // The amounts lie at 172 and 2499 in the body but at 173 and 177 in the header, so the offsets
    // cannot be shared.
    ApiPushInt(L, m->body ? b.I32(kBodyAmountA) : m->amount(0));
    ApiPushInt(L, m->body ? b.I32(kBodyAmountB) : m->amount(1));
    ApiPushInt(L, kind);
    ApiPushInt(L, c ? c->CountFilled() : 0);
    ApiPushInt(L, b.U8(4) & 1);
    // The scripts receive sender, title, text, two amounts, kind, filled places and flag bit 0, in
    // that order.
    return 8;
}

int LuaDeleteMail(lua_State* L) {
    if (!g_mail || g_mail->GetMailCount() == 0) return 0;
    const MailHeader* m = g_mail->MailAt(MailIndexArg(L, 1));
    if (m->local) {
        // A local mail is unknown to the server, so it goes at once, without a question or a
        // request.
        g_mail->DeleteMail(m->id(), false);
        DispatchGameEvent(MailMgr::kEventMailChanged, 0, 0);
        return 0;
    }
    if (!g_pGameData) return 0;
    // Nothing leaves before the player confirms; goods must be taken first.
    if (m->carriesGoods()) {
        g_pGameData->ShowMessageBox(0, kGoodsInMail, 0);
        return 0;
    }
    BoxContext context;
    context.id = m->id();
    // The request is sent from OnDeleteAnswer, which gets the id back through the context.
    g_pGameData->ShowMessageBox(MailMgr::kBoxDeleteCode, kDeleteUnread, 0, context);
    return 0;
}

int LuaDeleteAllMail(lua_State*) {
    std::vector<MailRef> refs;
    for (int i = 0; g_mail && i < g_mail->GetMailCount(); ++i) {
        const MailHeader* m = g_mail->MailAt(i);
        // Local mails are passed over and stay on the list.
        if (m->local) continue;
        refs.push_back({m->id(), m->attachedItems() > 0, m->amount(0), m->amount(1)});
    }
    CmdDeleteAllMail(refs);
    return 0;
}

int LuaGetMailStubIndex(lua_State* L) {
    // An empty list gives -1 instead of an id.
    if (!g_mail || g_mail->GetMailCount() == 0) return ApiPushInt(L, -1);
    return ApiPushInt(L, g_mail->MailAt(MailIndexArg(L, 1))->id());
}

int LuaGetMailUIIndex(lua_State* L) {
    const int32_t id = ApiArgInt(L, 1);
    // An id of 0 or less means the first position. An unknown id gives 0, because FindMail answers
    // -1 and one is added; a mail at index 2 gives 3.
    if (id <= 0) return ApiPushInt(L, 1);
    return ApiPushInt(L, g_mail ? g_mail->FindMail(id) + 1 : 0);
}

int LuaGetNumMail(lua_State* L) {
    // Returns all mails, server mails with flag bit 0 clear, all server mails, and server mails
    // with bit 0 or 2 set.
    ApiPushInt(L, g_mail ? g_mail->GetMailCount() : 0);
    ApiPushInt(L, g_mail ? g_mail->CountUnflagged() : 0);
    ApiPushInt(L, g_mail ? g_mail->GetServerMailCount() : 0);
    ApiPushInt(L, g_mail ? g_mail->CountFlagged() : 0);
    return 4;
}

int LuaToggleMailReject(lua_State* L) {
    BuddyMgr* buddies = BuddyMgr::Instance();
    const int index = ApiArgInt(L, 1) - 1;
    if (!buddies || index < 0 || index >= buddies->GetGameBuddyCount()) return 0;
    // Only the buddy's mark changes here. The change is remembered so that ConfirmMailReject can
    // report it.
    buddies->ToggleGameBuddyReject(index);
    if (g_mail) g_mail->setRejectChanged(true);
    return 0;
}

int LuaConfirmMailReject(lua_State*) {
    std::vector<std::string> names;
    // The names are gathered from the marks on the buddy list and stop at kRejectMax, the number
    // of places in the settings.
    if (const BuddyMgr* buddies = BuddyMgr::Instance())
        for (int i = 0; i < buddies->GetGameBuddyCount() && static_cast<int>(names.size()) < MailMgr::kRejectMax; ++i)
            if (buddies->IsGameBuddyRejected(i)) names.push_back(buddies->GetGameBuddyAt(i)->name());
    const bool changed = g_mail && g_mail->rejectChanged();
    CmdConfirmMailReject(MailMgr::RoleOptionBits(CurrentRole()), names, changed);
    // Cleared after sending, so a second confirm without a new change reports none.
    if (g_mail) g_mail->setRejectChanged(false);
    return 0;
}

int LuaMailReject(lua_State* L) {
    if (g_mail) g_mail->SetRejectName(ApiArgTextOr(L, 1, ""), ApiArgAnswer(L, 2));
    return 0;
}

constexpr ScriptName kMailNames[] = {
    {"ReceiveMail", LuaReceiveMail},         {"GetMailDetail", LuaGetMailDetail},
    {"DeleteMail", LuaDeleteMail},           {"DeleteAllMail", LuaDeleteAllMail},
    {"GetMailStubIndex", LuaGetMailStubIndex}, {"GetMailUIIndex", LuaGetMailUIIndex},
    {"GetNumMail", LuaGetNumMail},           {"ToggleMailReject", LuaToggleMailReject},
    {"ConfirmMailReject", LuaConfirmMailReject}, {"MailReject", LuaMailReject},
};

// ---- message-box answers -------------------------------------------------------

void OnOpenAnswer(bool yes, const BoxContext& context) {
    if (!yes || !g_mail) return;
    // The position may have changed while the box was up; a mail that is gone gives -1 and nothing
    // opens.
    const int index = g_mail->FindMail(context.id);
    if (index >= 0) OpenMail(index);
}

void OnDeleteAnswer(bool yes, const BoxContext& context) {
    // The list may have changed while the box was up: the id is looked up again.
    if (!yes || !g_mail || g_mail->FindMail(context.id) < 0) return;
    // The mail stays on the list for now; it leaves when a mail list marks it as deleted.
    CmdMailAction(context.id, true, false);
}

void OnMoneyLimitAnswer(bool yes, const BoxContext&) {
    // This box is answered from the stored pending mail id, not from the context.
    if (yes) CmdMailAction(GetPendingMailId(), false, false);
}

// One answer handler with the box code and sub-code it serves.
struct BoxRow {
    int32_t code, sub;
    BoxAnswerHandler handler;
};
// Install and the destructor both walk this table, so whatever is claimed is also released.
constexpr BoxRow kBoxRows[] = {{MailMgr::kBoxOpenCode, MailMgr::kBoxOpenSub, &OnOpenAnswer},
                               {MailMgr::kBoxDeleteCode, kAnyBoxSub, &OnDeleteAnswer},
                               {MailMgr::kBoxMoneyLimitCode, kAnyBoxSub, &OnMoneyLimitAnswer}};

}  // namespace

// ---- MailHeader ------------------------------------------------------------------

int32_t MailHeader::id() const { return LoadI32(head.data()); }
int32_t MailHeader::sendTime() const { return LoadI32(head.data() + 8); }
std::string MailHeader::sender() const { return social::FieldText(head.data() + 12, 32); }
std::string MailHeader::title() const { return social::FieldText(head.data() + 44, 128); }
// Any value but 0 picks the second amount. Neither offset is a multiple of four, which is why the
// bytes are loaded through LoadI32 and not by a pointer cast.
int32_t MailHeader::amount(int which) const { return LoadI32(head.data() + (which == 0 ? 173 : 177)); }

// ---- MailMgr ----------------------------------------------------------------------

MailMgr::MailMgr() { g_mail = this; }

MailMgr::~MailMgr() {
    // A newer manager may already have taken the pointer; then its handlers must stay claimed.
    if (g_mail != this) return;
    g_mail = nullptr;
    for (const BoxRow& r : kBoxRows) ReleaseBoxAnswer(r.code, r.sub, r.handler);
}

MailMgr* MailMgr::Instance() { return g_mail; }

void MailMgr::Install(FeatureModules& hub) {
    hub.Claim(MessageGroup::Mail, *this, Name());
    for (const BoxRow& r : kBoxRows) ClaimBoxAnswer(r.code, r.sub, r.handler);
}

void MailMgr::Register(ScriptHost& host) { BindScriptNames(host, kMailNames); }

void MailMgr::OnEnterWorld() { LoadSavedMails(); }

int MailMgr::GetServerMailCount() const {
    return static_cast<int>(std::count_if(mails_.begin(), mails_.end(), [](const MailHeader& m) { return !m.local; }));
}

int MailMgr::CountUnflagged() const {
    // Only bit 0 counts here, so a mail with flags 4 is included, although CountFlagged includes
    // it too. The two counts can add up to more than the number of server mails.
    return static_cast<int>(std::count_if(mails_.begin(), mails_.end(),
                                          [](const MailHeader& m) { return !m.local && !(m.flags() & 1); }));
}

int MailMgr::CountFlagged() const {
    // The mask 5 stands for bit 0 or bit 2.
    return static_cast<int>(std::count_if(mails_.begin(), mails_.end(),
                                          [](const MailHeader& m) { return !m.local && (m.flags() & 5); }));
}

int MailMgr::FindMail(int32_t id) const {
    // The first match is returned. OnMailList and AddSystemMail look an id up before adding a
    // mail, which keeps ids distinct.
    for (size_t i = 0; i < mails_.size(); ++i)
        if (mails_[i].id() == id) return static_cast<int>(i);
    return -1;
}

// The pointer goes into the vector: adding, deleting or sorting mails makes it invalid.
const MailHeader* MailMgr::MailAt(int index) const {
    return index >= 0 && index < GetMailCount() ? &mails_[static_cast<size_t>(index)] : nullptr;
}

// The limits return to their defaults, but the settings block with the reject names stays.
void MailMgr::Clear() {
    mails_.clear();
    fullLimit_ = kFullLimit;
    alertLimit_ = kAlertLimit;
}

void MailMgr::OnMailList(const uint8_t* list, int length) {
    const MsgBody b(list, length);
    const int n = b.Entries(b.I16(kSettingsSize + 4), kListHeadersAt, MailHeader::kSize, INT32_MAX);
    for (int i = 0; i < n; ++i) {
        const uint8_t* rec = b.Span(kListHeadersAt + i * MailHeader::kSize, MailHeader::kSize);
        const int32_t id = LoadI32(rec);
        // Bit 1 marks a deletion. The entry's header is not copied, so a mail kept as local does
        // not take on the mark.
        if (rec[4] & 2) {
            DeleteMail(id, true);
            continue;
        }
        // A resent mail replaces its header; its body and flags stay.
        const int at = FindMail(id);
        // The reference is valid only within this pass, since the next new mail may move the
        // vector's storage.
        MailHeader& m = at >= 0 ? mails_[static_cast<size_t>(at)] : mails_.emplace_back();
        std::memcpy(m.head.data(), rec, MailHeader::kSize);
    }
    // A limit of 0 or less leaves the present value in force.
    if (const int full = b.I16(kSettingsSize); full > 0) fullLimit_ = full;
    if (const int alert = b.I16(kSettingsSize + 2); alert > 0) alertLimit_ = alert;
}

bool MailMgr::MailOnList(const uint8_t* body, int length, bool whole) {
    // For a whole list the order matters: local mails are stored first, loading then drops
    // everything and brings back just those, and the server's mails are added last. Without the
    // save, notices added since the last save would be lost.
    if (whole) {
        SaveLocalMails();
        LoadSavedMails();
        // The options must be in place before OnMailList runs, because DeleteMail asks the role
        // whether deleted mails are kept.
        SetMailOptions(body, std::min(length, kSettingsSize));
    }
    OnMailList(body, length);
    return GetServerMailCount() > 0;
}

int MailMgr::SetMailBody(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int index = FindMail(b.I32(0));
    // Without a full id, or with an id not on the list, the body is dropped and -1 returned.
    if (index < 0 || b.length() < 4) return -1;
    // A short body is padded: every later read stays inside the block.
    auto copy = std::make_unique<std::array<uint8_t, MailHeader::kBodySize>>();
    b.Copy(0, copy->data(), MailHeader::kBodySize);
    (*copy)[MailHeader::kTextAt + MailHeader::kTextBytes - 1] = 0;
    // Replaces any earlier body of this mail; the old block is freed.
    mails_[static_cast<size_t>(index)].body = std::move(copy);
    return index;
}

void MailMgr::DeleteMail(int32_t id, bool keep) {
    const int index = FindMail(id);
    if (index < 0) return;
    const RoleRecord* role = CurrentRole();
    // Keeping needs the caller's wish, a role record and the role's setting together. The mail
    // then stays in its place as a local, unpinned one; in all other cases it is erased.
    if (keep && role && role->GetSetting(kRoleKeepMail) != 0) {
        mails_[static_cast<size_t>(index)].local = 1;
        mails_[static_cast<size_t>(index)].pinned = 0;
        return;
    }
    // The mails behind it move down by one, so positions taken earlier no longer fit.
    mails_.erase(mails_.begin() + index);
}

void MailMgr::DropLocalMails() {
    mails_.erase(std::remove_if(mails_.begin(), mails_.end(), [](const MailHeader& m) { return m.local != 0; }),
                 mails_.end());
}

int MailMgr::AddSystemMail(const char* text) {
    // The first id from count + 100 that no mail holds: a deletion or a
    // server id of that size never makes two mails share one.
    int32_t id = GetMailCount() + kNoticeIdBase;
    while (FindMail(id) >= 0) ++id;
    MailHeader& m = mails_.emplace_back();
    bytes::StoreLe32(m.head.data(), static_cast<uint32_t>(id));
    m.head[4] = 1;
    bytes::StoreLe32(m.head.data() + 8, static_cast<uint32_t>(Now()));
    social::SetField(m.head.data() + 12, 32, kNoticeSender);
    social::SetField(m.head.data() + 44, 128, kNoticeTitle);
    m.body = std::make_unique<std::array<uint8_t, MailHeader::kBodySize>>();
    m.body->fill(0);
    // The finished header is copied into the body, because GetMailDetail reads sender, title and
    // time from the body when there is one. It must therefore come after the fields above are set.
    std::memcpy(m.body->data(), m.head.data(), 172);
    social::SetField(m.body->data() + MailHeader::kTextAt, MailHeader::kTextBytes, text ? text : "");
    // Local makes the notice survive a whole list from the server and be saved with the role;
    // pinned puts it first in Sort.
    m.local = 1;
    m.pinned = 1;
    return 0;
}

void MailMgr::Sort() {
    // Pinned mails come first, then server mails before local ones, then the newest. Equal mails
    // keep their order. Positions handed out before a sort no longer fit.
    std::stable_sort(mails_.begin(), mails_.end(), [](const MailHeader& a, const MailHeader& b) {
        if (a.pinned != b.pinned) return a.pinned > b.pinned;
        if (a.local != b.local) return a.local < b.local;
        return a.sendTime() > b.sendTime();
    });
}

void MailMgr::CheckOldMails() {
    // The 64-bit type keeps the subtraction below from overflowing, even with an odd send time.
    const int64_t now = Now();
    for (const MailHeader& m : mails_) {
        if (m.local || now - m.sendTime() < kOldMailSeconds) continue;
        if (g_pGameData) g_pGameData->PostChatMsg(kEventOldMail, "", kOldMailText, 0, 0);
        // One reminder covers all old mails, so the search ends at the first.
        return;
    }
}

int MailMgr::RejectCount() const {
    // The count is read as signed and forced into range: 0xFFFF becomes -1 and then 0, and 500
    // becomes kRejectMax. Loops over the names rely on this to stay inside the block.
    return std::clamp<int>(static_cast<int16_t>(bytes::LoadLe16(settings_.data() + 2)), 0, kRejectMax);
}

std::string MailMgr::RejectName(int index) const {
    if (index < 0 || index >= RejectCount()) return {};
    // Names follow the 2-byte option bits and the 2-byte count, each in a field of fixed size.
    return social::FieldText(settings_.data() + 4 + kRejectNameBytes * index, kRejectNameBytes);
}

bool MailMgr::IsRejectedName(const std::string& name) const {
    for (int i = 0; i < RejectCount(); ++i)
        if (RejectName(i) == name) return true;
    return false;
}

void MailMgr::SetMailOptions(const uint8_t* settings, int length) {
    const MsgBody b(settings, length);
    b.Copy(0, settings_.data(), kSettingsSize);
    // The count says how many names follow: never more than the ten places.
    bytes::StoreLe16(settings_.data() + 2, static_cast<uint16_t>(RejectCount()));
    // Each name field gets a closing zero, so a name that fills its field still ends inside it.
    for (int i = 0; i < kRejectMax; ++i) settings_[static_cast<size_t>(4 + kRejectNameBytes * i + 31)] = 0;
    // Must follow the repair of the count and the names, since it reads both.
    ApplyRejectsToBuddies();
    if (RoleRecord* role = CurrentRole()) {
        // Three options share one word: a value of 5 turns on kRoleFullNote and kRoleKeepMail and
        // turns off kRoleRejectMail.
        const uint16_t bits = bytes::LoadLe16(settings_.data());
        role->SetSetting(kRoleFullNote, bits & 1);
        role->SetSetting(kRoleRejectMail, (bits >> 1) & 1);
        role->SetSetting(kRoleKeepMail, (bits >> 2) & 1);
    }
}

int32_t MailMgr::RoleOptionBits(const RoleRecord* role) {
    if (!role) return 0;
    // The reverse of the unpacking in SetMailOptions; both must use the same bit for the same
    // setting.
    return (role->GetSetting(kRoleFullNote) != 0 ? 1 : 0) | (role->GetSetting(kRoleRejectMail) != 0 ? 2 : 0) |
           (role->GetSetting(kRoleKeepMail) != 0 ? 4 : 0);
}

bool MailMgr::SetRejectName(const char* name, bool add) {
    if (!name || !*name) return false;
    // Cut to the length a field can hold before comparing, or an overlong name would never match
    // its stored form and could be added again.
    const std::string n = social::CutText(name, kRejectNameBytes - 1);
    const int count = RejectCount();
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i)
        if (RejectName(i) == n) found = i;
    // Adding a name already there and removing one that is absent both change nothing and return
    // false, as does adding to a full list.
    if ((found >= 0) == add) return false;
    if (add) {
        if (count >= kRejectMax) return false;
        social::SetField(settings_.data() + 4 + kRejectNameBytes * count, kRejectNameBytes, n);
        bytes::StoreLe16(settings_.data() + 2, static_cast<uint16_t>(count + 1));
    } else {
        uint8_t* names = settings_.data() + 4;
        // Closes the gap: with 4 names and the second removed, two names move down, the fourth
        // field is cleared and the count becomes 3. Removing the last name moves nothing.
        std::memmove(names + kRejectNameBytes * found, names + kRejectNameBytes * (found + 1),
                     static_cast<size_t>(kRejectNameBytes * (count - found - 1)));
        std::memset(names + kRejectNameBytes * (count - 1), 0, kRejectNameBytes);
        bytes::StoreLe16(settings_.data() + 2, static_cast<uint16_t>(count - 1));
    }
    rejectChanged_ = 1;
    ApplyRejectsToBuddies();
    return true;
}

void MailMgr::ApplyRejectsToBuddies() const {
    BuddyMgr* buddies = BuddyMgr::Instance();
    if (!buddies) return;
    // All marks are cleared first so that a removed name loses its mark. Names that belong to no
    // buddy are passed over but stay in the settings.
    buddies->ClearAllRejects();
    for (int i = 0; i < RejectCount(); ++i) {
        const int at = buddies->IndexOfGameBuddy(RejectName(i).c_str());
        if (at >= 0) buddies->SetGameBuddyReject(at, true);
    }
}

void MailMgr::SaveLocalMails() {
    RoleRecord* role = CurrentRole();
    if (!role) return;
    // The saved list is replaced, not extended, so repeated saves do not pile up copies.
    role->ClearMails();
    for (const MailHeader& m : mails_) {
        if (!m.local) continue;
        auto saved = std::make_unique<SavedMail>();
        HeadToSaved(m.head.data(), *saved);
        // Header bytes from 172 on lie outside the shared part: one byte, then the amounts at 173
        // and 177.
        saved->zero = m.head[172];
        saved->wordA = m.amount(0);
        saved->wordB = m.amount(1);
        saved->flag1 = m.local;
        saved->flag2 = m.pinned;
        // A mail whose body never arrived is saved without one and loads back the same way.
        if (m.body) saved->body = BodyToSaved(*m.body);
        role->mails.push_back(std::move(saved));
    }
}

void MailMgr::LoadSavedMails() {
    // Runs before the role is checked, so without a role record the list ends up empty.
    Clear();
    const RoleRecord* role = CurrentRole();
    if (!role) return;
    for (const auto& saved : role->mails) {
        if (!saved) continue;
        MailHeader& m = mails_.emplace_back();
        SavedToHead(*saved, m.head.data());
        // Restores what SavedToHead does not write, at the same offsets that SaveLocalMails read.
        m.head[172] = saved->zero;
        bytes::StoreLe32(m.head.data() + 173, static_cast<uint32_t>(saved->wordA));
        bytes::StoreLe32(m.head.data() + 177, static_cast<uint32_t>(saved->wordB));
        m.local = static_cast<uint8_t>(saved->flag1);
        m.pinned = static_cast<uint8_t>(saved->flag2);
        if (saved->body) m.body = SavedToBody(*saved->body);
    }
}
