#include "features/social/marriage_mgr.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/social/buddy_mgr.h"
#include "features/social/social_text.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/request_writer.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "platform/clock.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor_draw.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "world/player/main_player_states.h"

namespace {

MarriageMgr* g_marriage = nullptr;

void OnMessage1125(const uint8_t* body, int length) {
    if (g_marriage) g_marriage->OnMarriageMsg(body, length);
}

CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

void Notice(const char* text) { WorldNotices().PostChatMsg(MarriageMgr::kEventNotice, text); }

// The three failures that setting the date and preparing the wedding share.
const char* SharedDateFailure(int result) {
    switch (result) {
    case -20: return "设置婚期失败，服务器停机维护，不能选择该时段!";
    case -7: return "设置婚期失败，请和您的心上人组队到月老处进行!";
    case -25: return "设置婚期失败，此时刻婚礼人数已达上限!";
    default: return nullptr;
    }
}

const char* ProposalResultText(int result) {
    switch (result) {
    case 0: return "求婚申请发送成功！";
    case -1: return "您的等级不够！";
    case -2: return "只能向异性好友求婚！";
    case -3: return "求婚需要花费500银,您没有足够的金钱！";
    case -4: return "对方等级不够！";
    case -5: return "对方不在线或者与您不在同一线！";
    case -6: return "对方已经有意中人了！";
    case -12: return "该玩家不是你的好友!";
    case -23: return "一天之内不能再次向同一玩家求婚!";
    default: return nullptr;
    }
}

const char* RedBeanText(int result) {
    switch (result) {
    case 0: return "种植成功，请在8小时后过来点击进入培育的下一个阶段。";
    case -13: return "服务器上种植的红豆苗已达到上限。";
    case -14: return "您已经种植了红豆苗。";
    case -16: return "附近没有空间种植红豆苗。";
    case -15: return "请到野外种植红豆苗。";
    default: return nullptr;
    }
}

const char* EnterMapText(int result) {
    switch (result) {
    case 0: return "成功进入婚礼地图！";
    case -18: return "婚礼不存在，进入婚礼地图失败！";
    case -19: return "新人还没有进入婚礼地图，请稍等。";
    default: return "进入婚礼地图失败！";
    }
}

void HourEvent(const WeddingHourTable& table, int32_t& weddingTime) {
    const int hour = platform::LocalTimeAt(weddingTime).hour;
    if (table.full(hour)) {
        weddingTime = 0;
        FireGameUiEvent(kUiOnWeddingHourFull, UiEventArgs());
    } else {
        FireGameUiEvent(kUiOnWeddingHourFree, UiEventArgs::Of(static_cast<int>(table.value(hour))));
    }
}

// The names of a guest block (int16 count, 32-byte names), clamped to the
// bytes present and to the list's size.
std::vector<std::string> GuestNames(const uint8_t* block, int length) {
    const MsgBody b(block, length);
    const int announced = b.I16(ov_cs::GuestBlock::count);
    const int n = b.Entries(announced, ov_cs::GuestBlock::names, MarriageMgr::kNameBytes, MarriageMgr::kMaxGuests);
    if (announced > n) LogError("marriage: a guest block names %d guests, %d are read", announced, n);
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) names.push_back(b.Text(ov_cs::GuestBlock::names + MarriageMgr::kNameBytes * i, MarriageMgr::kNameBytes - 1));
    return names;
}

}  // namespace

// ---- records ------------------------------------------------------------------------

// Every record of message 1125 follows its sub-type byte.
constexpr int kMarriageData = ov_cs::SvrMarriage::data;
// The result byte of the plain answers.
constexpr int kMarriageResult = kMarriageData + ov_cs::MrgResult::result;
static_assert(ov_cs::WeddingHours::kSize == WeddingHourTable::kSize &&
              ov_cs::WeddingHours::hours == WeddingHourTable::kFirstHourAt && ov_cs::HourSlot::kSize == 3);
static_assert(ov_cs::WeddingInviteRecord::kSize == WeddingInvite::kSize && ov_cs::RegNames::kSize == MarriageMgr::kNameBytes);
static_assert(ov_cs::MrgProposal::kSize == MarriageMgr::kProposalBlockBytes &&
              ov_cs::MrgProposal::loveWords_count == MarriageMgr::kLoveWordsBytes);

bool WeddingHourTable::full(int hour) const {
    return hour >= 0 && hour < kHours && bytes[static_cast<size_t>(kFirstHourAt + ov_cs::HourSlot::kSize * hour + ov_cs::HourSlot::full)] == 1;
}

int16_t WeddingHourTable::value(int hour) const {
    if (hour < 0 || hour >= kHours) return 0;
    return static_cast<int16_t>(bytes::LoadLe16(bytes.data() + kFirstHourAt + ov_cs::HourSlot::kSize * hour + ov_cs::HourSlot::value));
}

WeddingInvite WeddingInvite::Read(const uint8_t* p) {
    const MsgBody b(p, kSize);
    WeddingInvite w;
    namespace f = ov_cs::WeddingInviteRecord;
    w.weddingId = b.I32(f::weddingId);
    w.first = b.Text(f::first, MarriageMgr::kNameBytes - 1);
    w.second = b.Text(f::second, MarriageMgr::kNameBytes - 1);
    return w;
}

// ---- the module ---------------------------------------------------------------------

MarriageMgr::MarriageMgr() {
    g_marriage = this;
    LoadTable();
    LogMessage("MarriageMgr Init suceeded");
}

MarriageMgr::~MarriageMgr() {
    if (g_marriage != this) return;
    g_marriage = nullptr;
    if (RegisteredServerMessage(kMessageId) == &OnMessage1125) RegisterServerMessage(kMessageId, nullptr);
}

MarriageMgr* MarriageMgr::Instance() { return g_marriage; }

void MarriageMgr::Install(FeatureModules&) { RegisterServerMessage(kMessageId, &OnMessage1125); }

void MarriageMgr::Register(ScriptHost& host) { RegisterMarriageFuncs(host); }

void MarriageMgr::LoadTable() {
    costs_.clear();
    const CResTable table("ov_marrycost.bin");
    if (!table.IsLoaded() || !table.RequireRecordSize(MarryCost::kRecordSize)) return;
    for (int i = 0; i < table.count; ++i) {
        const auto* p = static_cast<const uint8_t*>(table.GetAt(i));
        if (!p) continue;
        const MsgBody r(p, table.recordSize);
        MarryCost c;
        c.id = r.I32(0);
        c.category = r.Text(4, 32);
        c.name = r.Text(36, 36);
        c.firstPrice = r.I32(72);
        c.secondPrice = r.I32(76);
        c.text = r.Text(84, MarryCost::kTextBytes);
        costs_.push_back(std::move(c));
    }
}

const MarryCost* MarriageMgr::FindCost(int32_t id) const {
    for (const MarryCost& c : costs_)
        if (c.id == id) return &c;
    return nullptr;
}

const MarryCost* MarriageMgr::FindCost(const std::string& category, const std::string& name) const {
    for (const MarryCost& c : costs_)
        if (c.category == category && c.name == name) return &c;
    return nullptr;
}

int32_t MarriageMgr::CostIdByName(const std::string& name) const {
    for (const MarryCost& c : costs_)
        if (c.name == name) return c.id;
    return 0;
}

int32_t MarriageMgr::CostIdByName(const std::string& category, const std::string& name) const {
    const MarryCost* c = FindCost(category, name);
    return c ? c->id : 0;
}

void MarriageMgr::SetInfo(uint8_t kind, int32_t placeId, int32_t common, int32_t cost, int32_t jade) {
    kind_ = kind;
    placeId_ = placeId;
    commonInvitations_ = common;
    totalCost_ = cost;
    jadeCost_ = jade;
}

// ---- guest lists ----------------------------------------------------------------------

void MarriageMgr::SetInvited(const uint8_t* block, int length) { invited_ = GuestNames(block, length); }

void MarriageMgr::BuildCandidates(const uint8_t* block, int length) {
    candidates_.clear();
    const BuddyMgr* buddies = BuddyMgr::Instance();
    if (!buddies) return;
    const std::vector<std::string> named = GuestNames(block, length);
    const CMainPlayer* me = Me();
    const std::string spouse = me ? me->GetSpouseName() : "";
    for (int i = 0; i < buddies->GetGameBuddyCount(); ++i) {
        const GameBuddy* g = buddies->GetGameBuddyAt(i);
        if (!g) continue;
        const std::string name = social::CutText(g->name(), kNameBytes - 1);
        if ((!spouse.empty() && name == spouse) || std::find(named.begin(), named.end(), name) != named.end()) continue;
        candidates_.push_back(GuestCandidate{0, name});
    }
}

bool MarriageMgr::Select(int index) {
    if (index < 0 || index >= static_cast<int>(candidates_.size())) return false;
    candidates_[static_cast<size_t>(index)].selected = 1;
    return true;
}

bool MarriageMgr::Unselect(int index) {
    if (index < 0 || index >= static_cast<int>(candidates_.size())) return false;
    candidates_[static_cast<size_t>(index)].selected = 0;
    return true;
}

int MarriageMgr::SelectedCount() const {
    return static_cast<int>(std::count_if(candidates_.begin(), candidates_.end(), [](const GuestCandidate& c) { return c.selected; }));
}

void MarriageMgr::SetInvites(int count, const uint8_t* entries, int length) {
    invites_.clear();
    const MsgBody b(entries, length);
    const int n = b.Entries(count, 0, WeddingInvite::kSize, kMaxGuests);
    if (count > n) LogError("marriage: %d invitations announced, %d are read", count, n);
    for (int i = 0; i < n; ++i) invites_.push_back(WeddingInvite::Read(b.Span(WeddingInvite::kSize * i, WeddingInvite::kSize)));
}

// ---- message 1125 -----------------------------------------------------------------------

void MarriageMgr::OnMarriageMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const CMainPlayer* me = Me();
    const std::string self = me ? me->GetName() : "";
    switch (b.U8(ov_cs::SvrMarriage::sub)) {
    case 2:
        if (const char* t = ProposalResultText(b.I8(kMarriageResult))) ShowSysMsgText(t);
        break;
    case 4:
        if (b.I8(kMarriageData + ov_cs::MrgEngaged::result) == 0) {
            const std::string first = b.Text(kMarriageData + ov_cs::MrgEngaged::first, kNameBytes),
                              second = b.Text(kMarriageData + ov_cs::MrgEngaged::second, kNameBytes);
            char text[512];
            std::snprintf(text, sizeof text,
                          "祝贺你和%s成为未婚夫妻，为了证明你们情比金坚，请尽快一起组队到月老那完成你们的爱情考验!",
                          (first == self ? second : first).c_str());
            Notice(text);
        } else {
            Notice("求婚失败!");
        }
        break;
    case 22: OnHourTable(body, length); break;
    case 24: {
        const int result = b.I8(kMarriageResult);
        if (result == 0) {
            ShowSysMsgText("设置婚期成功！");
            DispatchGameEvent(kEventDateSet, 0, 0);
        } else {
            const char* t = SharedDateFailure(result);
            ShowSysMsgText(t ? t : "设置婚期失败, 请重新设置！");
        }
        break;
    }
    case 26: {
        const int result = b.I8(kMarriageResult);
        if (result == 0)
            Notice("你已完成婚礼准备，请到时准时开始婚礼。如果你需要迎亲，请在婚礼日期到之前，在神奇货架上购买/C05红娘圣水/C00设置迎亲方式。");
        else if (const char* t = SharedDateFailure(result))
            ShowSysMsgText(t);
        else
            ShowSysMsgText("婚礼准备失败, 请重新准备！");
        break;
    }
    case 28: {
        namespace f = ov_cs::MrgSettings;
        if (b.I8(kMarriageData + f::result) != 0) break;
        weddingTime_ = b.I32(kMarriageData + f::time);
        escortMethod_ = b.I16(kMarriageData + f::escort);
        placeId_ = b.I16(kMarriageData + f::place);
        escortCount_ = b.I16(kMarriageData + f::escortCount);
        const MsgBody guests = b.From(kMarriageData + f::guests);
        SetInvited(guests.data(), guests.length());
        BuildCandidates(guests.data(), guests.length());
        FireGameUiEvent(kUiOnWeddingSettings, UiEventArgs());
        break;
    }
    case 30:
        if (b.I8(kMarriageResult) == 0) ShowSysMsgText("邀请嘉宾成功！");
        break;
    case 32: {
        if (b.I8(kMarriageData + ov_cs::MrgInvited::result) != 0) break;
        const MsgBody guests = b.From(kMarriageData + ov_cs::MrgInvited::guests);
        SetInvited(guests.data(), guests.length());
        FireGameUiEvent(kUiOnWeddingInvited, UiEventArgs());
        break;
    }
    case 34:
        if (b.I8(kMarriageResult) == 0) ShowSysMsgText("婚礼被取消！");
        break;
    case 36:
        if (b.U8(kMarriageData + ov_cs::MrgRefused::flag) == 1)
            ShowSysMsg("%s拒绝与你举行婚礼", b.Text(kMarriageData + ov_cs::MrgRefused::name, kNameBytes).c_str());
        FireGameUiEvent(kUiOnWeddingRefresh, UiEventArgs());
        break;
    case 38: {
        const MsgBody guests = b.From(kMarriageData + ov_cs::MrgGuests::guests);
        SetInvited(guests.data(), guests.length());
        BuildCandidates(guests.data(), guests.length());
        FireGameUiEvent(kUiOnWeddingGuests, UiEventArgs());
        break;
    }
    case 40: FireGameUiEvent(kUiOnWeddingRefresh, UiEventArgs()); break;
    case 51: {
        namespace f = ov_cs::MrgInvites;
        if (b.I8(kMarriageData + f::result) != 0) break;
        const MsgBody invites = b.From(kMarriageData + f::invites);
        SetInvites(b.U8(kMarriageData + f::count), invites.data(), invites.length());
        FireGameUiEvent(kUiOnWeddingInvitedTo, UiEventArgs());
        break;
    }
    case 53: ShowSysMsgText(EnterMapText(b.I8(kMarriageData + ov_cs::MrgEnter::result))); break;
    case 61:
        if (const char* t = RedBeanText(b.I8(kMarriageResult))) Notice(t);
        else ShowSysMsgText("种植失败！可能已种植的树苗达到了服务器上限！");
        break;
    case 101: OnServerAction(body, length); break;
    case 102: OnProposal(body, length); break;
    case 103:
        if (CMainPlayer* p = Me())
            p->SetMarriageInfo(b.I32(kMarriageData + ov_cs::MrgSpouse::id), b.I16(kMarriageData + ov_cs::MrgSpouse::kind),
                               b.Text(kMarriageData + ov_cs::MrgSpouse::name, kNameBytes).c_str());
        break;
    case 104: {
        namespace f = ov_cs::MrgWeddingNotice;
        const platform::LocalTime t = platform::LocalTimeAt(b.I32(kMarriageData + f::time));
        char text[512];
        std::snprintf(text, sizeof text, "%s和%s的婚礼将在%d年%d月%d日%d点举行，请准时参加！",
                      b.Text(kMarriageData + f::first, kNameBytes).c_str(), b.Text(kMarriageData + f::second, kNameBytes).c_str(), t.year,
                      t.month, t.day, t.hour);
        Notice(text);
        break;
    }
    case 105: OnWeddingMusic(b.I16(kMarriageData + ov_cs::MrgMusic::music)); break;
    case 106:
        OnParting(b.U8(kMarriageData + ov_cs::MrgParting::kind), b.Text(kMarriageData + ov_cs::MrgParting::name, kNameBytes));
        break;
    case 107: OnWeddingOver(); break;
    case 108: {
        char text[128];
        std::snprintf(text, sizeof text, "您当前的亲密度为%d。", static_cast<int>(b.I16(kMarriageData + ov_cs::MrgIntimacy::intimacy)));
        Notice(text);
        break;
    }
    default: break;
    }
}

void MarriageMgr::OnHourTable(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (b.I8(kMarriageData + ov_cs::WeddingHours::result) != 0) return;
    b.Copy(kMarriageData, hours_.bytes.data(), WeddingHourTable::kSize);
    // Without a chosen time there is no hour to judge.
    if (weddingTime_ != 0) HourEvent(hours_, weddingTime_);
}

void MarriageMgr::OnServerAction(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    namespace f = ov_cs::MrgAction;
    weddingId_ = b.I32(kMarriageData + f::weddingId);
    switch (b.U16(kMarriageData + f::action)) {
    case 1: DispatchGameEvent(kEventEngaged, 0, 0); break;
    case 2:
        serverTime_ = b.I32(kMarriageData + f::serverTime);
        weddingTime_ = 0;
        hours_ = WeddingHourTable();
        DispatchGameEvent(kEventDateSet, 0, 0);
        break;
    case 3: marriage::SendWeddingId(37, weddingId_); break;
    case 4:
        if (const CMainPlayer* me = Me()) marriage::SendPlayerName(me->GetName());
        break;
    case 5:
        serverTime_ = b.I32(kMarriageData + f::serverTime);
        marriage::SendWeddingId(27, weddingId_);
        break;
    case 6:
        placeId_ = b.I32(kMarriageData + f::placeId);
        FireGameUiEvent(kUiOnWeddingRefresh, UiEventArgs());
        break;
    case 7:
        serverTime_ = b.I32(kMarriageData + f::serverTime);
        DispatchGameEvent(kEventDateSet, 0, 0);
        break;
    default: break;
    }
}

void MarriageMgr::OnProposal(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    uint8_t block[kProposalBlockBytes];
    namespace f = ov_cs::MrgProposal;
    b.Copy(kMarriageData, block, kProposalBlockBytes);
    const MsgBody p(block, kProposalBlockBytes);
    loveWords_ = p.Text(f::loveWords, kLoveWordsBytes);
    const std::string proposer = social::CutText(p.Text(f::proposer, f::proposer_count), kNameBytes - 1);
    // The queued request owns its copy of the block; its data word stays 0.
    if (g_pGameData)
        g_pGameData->PostChatMsg(kEventProposal, proposer.c_str(), "", 0, 0,
                                 std::make_unique<RecordPayload>(block, sizeof block));
}

void MarriageMgr::OnWeddingMusic(int music) {
    int entry = 0;
    if (music == 200) entry = kMusicFirst;
    else if (music == 201) entry = kMusicSecond;
    if (entry) {
        LogMessage("MarriageMgr: wedding music %d", entry);
        if (g_pGameData) g_pGameData->services().PlayMusic(entry, 1, 5000);
    }
    CMainPlayer* me = Me();
    if (!me) return;
    PlayerStates().weddingState = MainPlayerStates::kWeddingEscort;
    if (me->GetGender() != 0) return;
    ShowMainPlayerHeadTexts(false);
    me->SetFollow(true, me->GetSpouseName());
}

void MarriageMgr::OnWeddingOver() {
    CMainPlayer* me = Me();
    if (!me) return;
    PlayerStates().weddingState = 0;
    if (me->GetGender() != 0) return;
    ShowMainPlayerHeadTexts(true);
    me->SetFollow(false, nullptr);
}

void MarriageMgr::OnParting(int kind, const std::string& name) {
    const CMainPlayer* me = Me();
    const bool mine = me && name == me->GetName();
    // The one who acted is named when it is the other; when the player acted,
    // the line names the spouse.
    const std::string other = mine ? me->GetSpouseName() : name;
    static constexpr const char* kForms[3][2] = {
        {"%s取消了与您的婚约", "您取消了与%s的婚约"},
        {"%s与您强制离婚", "您与%s强制离婚"},
        {"%s与您协议离婚", "您与%s协议离婚"},
    };
    if (kind < 0 || kind > 2) {
        ShowSysMsgText("");
        return;
    }
    ShowSysMsg(kForms[kind][mine ? 1 : 0], other.c_str());
}

// ---- requests ---------------------------------------------------------------------------

namespace marriage {
namespace {
namespace cm = ov_cs::CltMarriage;
// Body offsets of the request's fields: the sub-command byte, then its record.
constexpr int kSub = cm::sub;
constexpr int At(int field) { return cm::data + field; }
static_assert(kSub == 0 && cm::data == 1 && cm::kSize == 1 + ov_cs::CltMarriageRaw::kSize);
static_assert(ov_cs::MrgGuestList::names_count == MarriageMgr::kMaxGuests &&
              ov_cs::MrgGuestName::kSize == MarriageMgr::kNameBytes && ov_cs::MrgGuestName::name_count == MarriageMgr::kNameBytes);
static_assert(ov_cs::MrgRemoveGuest::count == ov_cs::MrgGuestList::count && ov_cs::MrgRemoveGuest::name == ov_cs::MrgGuestList::names);

// A name or text cut to fit before its terminator, never inside a character.
std::string Fit(const std::string& text, int bytes) { return social::CutText(text, static_cast<size_t>(bytes)); }

// A text field of the layout: at most its width less one byte, the last
// byte of the field its terminator.
void Text(RequestWriter& w, int at, int width, const std::string& text) {
    w.Raw(at, width - 1, Fit(text, width - 1).c_str(), at + width - 1);
}
}  // namespace

void SendPropose(const std::string& first, const std::string& second, int32_t methodId, const std::string& words) {
    namespace f = ov_cs::MrgPropose;
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, 1).U16(At(f::methodId), methodId);
    Text(w, At(f::first), f::first_count, first);
    Text(w, At(f::second), f::second_count, second);
    Text(w, At(f::words), f::words_count, words);
    w.Send();
}

void SendAcceptProposal(int32_t proposalId, const std::string& proposer, int32_t answer) {
    namespace f = ov_cs::MrgAccept;
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, 3).I32(At(f::proposalId), proposalId).U8(At(f::answer), answer);
    Text(w, At(f::proposer), f::proposer_count, proposer);
    w.Send();
}

void SendOpenAccept(int32_t first, int32_t second) {
    namespace f = ov_cs::MrgOpenAccept;
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, 5).I32(At(f::first), first).U16(At(f::second), second);
    w.Send();
}

void SendAskHours(int32_t time) {
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, 21).I32(At(ov_cs::MrgAskHours::time), time);
    w.Send();
}

void SendPrepareOne(int32_t weddingId, int32_t time, int32_t choice) {
    namespace f = ov_cs::MrgPrepareOne;
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, 23).I32(At(f::weddingId), weddingId).I32(At(f::time), time).U8(At(f::choice), choice);
    w.Send();
}

void SendPrepareTwo(int32_t weddingId, int32_t time, uint8_t kind, int32_t placeId, int32_t common) {
    namespace f = ov_cs::MrgPrepareTwo;
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, 25)
        .I32(At(f::weddingId), weddingId)
        .I32(At(f::time), time)
        .U8(At(f::kind), kind)
        .U16(At(f::placeId), placeId)
        .I32(At(f::cost), 400)
        .U16(At(f::common), common);
    w.Send();
}

void SendWeddingId(int sub, int32_t weddingId) {
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, sub).I32(At(ov_cs::MrgWedding::weddingId), weddingId);
    w.Send();
}

int SendGuestList(int32_t weddingId, int32_t value, const std::vector<std::string>& names) {
    namespace f = ov_cs::MrgGuestList;
    const int n = std::min(static_cast<int>(names.size()), MarriageMgr::kMaxGuests);
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, 29).I32(At(f::weddingId), weddingId).I32(At(f::value), value).U16(At(f::count), n);
    for (int i = 0; i < n; ++i)
        Text(w, At(f::names + ov_cs::MrgGuestName::kSize * i + ov_cs::MrgGuestName::name), ov_cs::MrgGuestName::name_count,
             names[static_cast<size_t>(i)]);
    w.Send();
    return n;
}

void SendRemoveGuest(int32_t weddingId, const std::string& name) {
    namespace f = ov_cs::MrgRemoveGuest;
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, 31).I32(At(f::weddingId), weddingId).U16(At(f::count), 1);
    Text(w, At(f::name), f::name_count, name);
    w.Send();
}

void SendRefuse(int32_t weddingId, int32_t value) {
    namespace f = ov_cs::MrgRefuse;
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, 35).I32(At(f::weddingId), weddingId).U8(At(f::value), value);
    w.Send();
}

void SendPlayerName(const std::string& name) {
    RequestWriter w(MarriageMgr::kMessageId);
    w.U8(kSub, 50);
    Text(w, At(ov_cs::MrgPlayerName::name), ov_cs::MrgPlayerName::name_count, name);
    w.Send();
}

}  // namespace marriage
