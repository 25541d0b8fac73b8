/*
 * Turns raw server message bodies into chat lines, HUD items, game events and stored state. The
 * handlers wrap the body and its length in a MsgBody, read fields at fixed offsets and pass the
 * results to the UI, the effect manager or the feature services. Chat text goes through the sender
 * filter, then link decoding, then the bubble, line or event of its channel. Three function-local
 * statics outlive a message: the pending buddy names, the goods states and the match overlay,
 * which the small accessors at the end read and reset. Order matters for matches: the length
 * arrives in one message and is used by a later one.
 */
#include "net/world/chat_msgs.h"

#include <algorithm>
#include <cstring>

#include "core/account_data.h"
#include "core/log.h"
#include "net/world/msg_body.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "platform/clock.h"
#include "ui/classes/rich_text.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/broadcast_ticker.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/hud.h"
#include "world/chat/chat_link_store.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/player/auto_reply.h"
#include "world/player/main_player.h"
#include "world/player/world_input.h"
#include "world/skill/skill_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "uires/ui_event_ids.h"

namespace {
namespace chat = ov_cs::ChatSay;
constexpr int kChatData = ov_cs::SvrChat::data;  // the channel's fields start here
constexpr int kBubbleMs = 5000;

// Built on first use and kept for the life of the process, so names stay until
// ClearPendingBuddyNames.
std::vector<std::string>& PendingBuddies() {
    static std::vector<std::string> names;
    return names;
}
std::vector<RackGoodsState>& RackStates() {
    static std::vector<RackGoodsState> list;
    return list;
}

CMainPlayer* MainPlayer() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

// With no account, no role or an empty name nothing counts as blocked. OnChatMessage relies on the
// empty case for the channels whose sender it clears.
bool IsBlockedSender(const std::string& name) {
    AccountData* account = GetAccountData();
    RoleRecord* role = account ? account->GetRoleRecord() : nullptr;
    return role && !name.empty() && role->IsPlayerFiltered(name.c_str());
}

constexpr int kRoleAutoPopSetting = 40;  // the role's "autopop" option
bool AutoPopOn() {
    AccountData* account = GetAccountData();
    RoleRecord* role = account ? account->GetRoleRecord() : nullptr;
    return role && role->GetSetting(kRoleAutoPopSetting) != 0;
}

// The rich-text parse keeps only the plain text (colour and link tags go).
std::string PlainText(const std::string& text) {
    RichText rt;
    rt.SetText(text.c_str(), -1, 0);
    std::string out;
    rt.GetPlainText(out);
    return out;
}

// The item-link attachment of a line (the attachment's length at
// attachLength, its bytes after): the received items go into the link store
// and the line's link indexes become their link ids.
std::string DecodeAttachment(const MsgBody& b, const std::string& text) {
    const int length = b.U16(kChatData + chat::attachLength);
    // Without an attachment the text passes unchanged and the link store is not touched.
    if (length == 0) return text;
    const int at = kChatData + chat::attachment;
    // The smallest of the claimed length, the field's capacity and the bytes really left in the
    // body is used, so the span never reads past the message. A claim of 100 with 40 bytes left
    // decodes 40 and logs the mismatch. The inner max covers a body that ends before the
    // attachment, where the difference would be negative.
    const int present = std::min({length, static_cast<int>(chat::attachment_count), std::max(0, b.length() - at)});
    if (present != length) LogError("chat message: an attachment of %d bytes, %d present", length, present);
    return ChatLinkStore::Instance().DecodeLinks(text, b.Span(at, present), present);
}

// The player to answer with the reply key: the last one who spoke privately,
// unless the line asks not to be answered (an automatic reply).
void TrackReply(const std::string& sender, bool fromMe, int kind, bool noReply) {
    ChatState& s = World().chat;
    if (!s.replyTracking || fromMe || noReply || sender.empty()) return;
    s.lastPartner = sender;
    // The kind is the channel number the caller passes: 3 for a whisper, 10 for a private line.
    s.lastPartnerKind = kind;
}

void Bubble(int32_t actorId, const std::string& text) {
    if (EffectMgr* fx = EffectMgr::Instance()) fx->SetNpcHeadIcon(actorId, kBubbleMs, 0, text.c_str(), false, 0);
}

void Line(int bit, const std::string& text, const std::string& sender, const std::string& extra = std::string()) {
    // Bit 64, the one ChatChannelBit gives for channel 3, keeps its markup, as does bit 1. Lines
    // with other bits are reduced to plain text first.
    const std::string shown = (bit == 1 || bit == 64) ? text : PlainText(text);
    GameEvents().AddChatLine(bit, 16, shown.c_str(), sender.c_str(), extra.c_str());
}

// Indexed directly by the result byte of channel 15, so the order is fixed and the bound tested in
// OnChatMessage must match the number of texts.
const char* const kReportTexts[] = {"举报成功！", "该玩家不存在！", "您的级别太低了，要20级以后才可以举报！",
                                    "您的举报次数用完了", "您已经举报过该玩家了！"};

// Match overlay handles (-1: not shown).
struct MatchOverlay {
    // The handles are remembered between messages so that a later one can take down what an
    // earlier one put up. The seconds come from sub 6 and are spent by sub 3.
    int countdownBar = -1, countdownText = -1, scoreText = -1, runningBar = -1;
    int32_t seconds = 0;
    bool running = false;
};
MatchOverlay& Match() {
    static MatchOverlay m;
    return m;
}
// Takes the handle by reference and resets it to -1 even when the HUD list is gone, so a second
// call does nothing and no stale handle is removed later.
void RemoveText(int& handle) {
    if (handle >= 0 && HudTextList::Instance()) HudTextList::Instance()->Remove(handle);
    handle = -1;
}
void RemoveBar(int& handle) {
    if (handle >= 0 && HudCountdownList::Instance()) HudCountdownList::Instance()->Remove(handle);
    handle = -1;
}
// Falls back to 0 without game data, which picks the first column of the position tables in
// OnMatchNotice.
int ScreenType() { return g_pGameData ? g_pGameData->services().GetConfigValue("screentype") : 0; }
}  // namespace

// Channels 0, 1, 4 and 7 share one bit. The kind byte counts only for channel 18; the other cases
// ignore it, so callers pass 0 there.
int ChatChannelBit(int channel, int kind18) {
    switch (channel) {
    case 0: case 1: case 4: case 7: return 128;
    case 3: return 64;
    case 5: return 8;
    case 6: return 32;
    case 8: return 256;
    case 11: return 16;
    case 14: return 512;
    case 19: return 2048;
    case 20: return 0x8000;
    case 18:
        switch (kind18) {
        case 4: return 4096;
        case 5: return 8192;
        case 6: return 0x4000;
        case 13: return 69640;
        case 14: return 69639;
        // Kinds 7 to 12 map to consecutive values: 9 gives 69633 + 2 = 69635. Kinds 13 and 14 have
        // their own cases because their values run in the opposite order. Other kinds fall back to
        // 1024.
        default: return kind18 >= 7 && kind18 <= 12 ? 69633 + (kind18 - 7) : 1024;
        }
    default: return 0;
    }
}

// Works in two passes over the channel. The first settles sender, text and extra from the layout
// that channel uses, starting from the common one; the second acts on them. The filter sits
// between the two because it needs the final sender.
void OnChatMessage(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int channel = b.U8(ov_cs::SvrChat::channel);
    const int d = kChatData;
    std::string sender = b.Text(d + chat::sender, 32);
    std::string text = b.Text(d + chat::text, chat::text_count);
    std::string extra;
    switch (channel) {
    case 4:
        extra = b.Text(d + ov_cs::ChatQuote::quote, 32);
        text = b.Text(d + ov_cs::ChatQuote::text, ov_cs::ChatQuote::text_count);
        break;
    case 6: text = b.Text(d + ov_cs::ChatNamed::text, ov_cs::ChatNamed::text_count); break;
    case 11:
        sender = b.Text(d + ov_cs::ChatGroup::sender, 32);
        text = b.Text(d + ov_cs::ChatGroup::text, ov_cs::ChatGroup::text_count);
        break;
    case 12:
        sender.clear();
        text = b.Text(d + ov_cs::ChatBubble::text, ov_cs::ChatBubble::text_count);
        break;
    case 14:
        sender = b.Text(d + ov_cs::ChatChannel::sender, 32);
        text = b.Text(d + ov_cs::ChatChannel::text, ov_cs::ChatChannel::text_count);
        break;
    // These channels lay out their data differently, so what was read at the sender offset is not
    // a name and must not reach the filter.
    case 9: case 15: case 17: sender.clear(); break;
    default: break;
    }
    // Runs before the attachment is decoded, so a filtered player's line puts no items into the
    // link store, shows no bubble and does not become the reply target.
    if (IsBlockedSender(sender)) return;
    CMainPlayer* me = MainPlayer();
    const bool fromMe = me && sender == me->GetName();
    switch (channel) {
    case 0: case 1: case 8: {
        // Decoded before use because the bubble and the chat line both need the final link ids. A
        // speaker who is not found among the actors still gets the chat line, just no bubble.
        text = DecodeAttachment(b, text);
        if (Actor* speaker = g_pGameData && g_pGameData->actorMgr() ? g_pGameData->actorMgr()->FindActorByName(sender.c_str(), -1) : nullptr)
            Bubble(speaker->GetId(), text);
        Line(ChatChannelBit(channel, 0), text, sender);
        break;
    }
    case 3: case 5: case 7: case 19: case 20:
        if (channel == 3) TrackReply(sender, fromMe, 3, b.U8(d + chat::noReply) != 0);
        text = DecodeAttachment(b, text);
        // A whisper from another player reached this one: he is its
        // receiver (without a receiver the line would read "X对说").
        Line(ChatChannelBit(channel, 0), text, sender, channel == 3 && !fromMe && me ? me->GetName() : "");
        break;
    // Only channel 4 fills extra, with its quote; for the other three it stays empty.
    case 4: case 6: case 11: case 14: Line(ChatChannelBit(channel, 0), DecodeAttachment(b, text), sender, extra); break;
    case 18:
        text = DecodeAttachment(b, text);
        Line(ChatChannelBit(18, b.U8(d + chat::kind)), text, sender);
        break;
    case 9:
        // The server's filter word; an arena watcher keeps the one it had.
        if (!Features().IsArenaWatching()) World().chat.channelFilter = b.I16(d + ov_cs::ChatServerValue::value);
        break;
    case 10:
        // The player's own lines stop here, before they could be queued, shown again or answered
        // automatically.
        if (fromMe) break;
        text = DecodeAttachment(b, text);
        TrackReply(sender, fromMe, 10, false);
        // An automatic answer is never answered: two away players would
        // otherwise answer each other for ever.
        if (g_pGameData && g_pGameData->worldInput().onlineStatus() != WorldInput::kOnline &&
            b.U8(d + chat::noReply) == 0)
            if (AutoReplyQueue* q = AutoReplyQueue::Current()) q->Add(AutoReplyQueue::kPrivateChannel, sender.c_str());
        // Queued (to pop up later) only when no chat window shows the sender
        // (the page is asked about that name) and the player did not ask for
        // private lines to pop up at once.
        if (GameEvents().GetGlobalQueryFor(15, sender.c_str()) == 0 && !AutoPopOn() && g_pGameData)
            g_pGameData->PostChatMsg(1276, sender.c_str(), text.c_str(), 0, 0);
        else
            DispatchGameEvent(1276, GameEventArgs::Texts(sender.c_str(), text.c_str()));
        break;
    case 12:
        text = DecodeAttachment(b, text);
        // The message names the actor by id, so no lookup by name is needed as it is for channels
        // 0, 1 and 8.
        Bubble(b.I32(d + ov_cs::ChatBubble::actorId), text);
        ShowSysMsgText(text.c_str());
        break;
    case 15: {
        const int r = b.U8(d + ov_cs::ChatReport::result);
        // A result of 5 or more has no text and is ignored; the test keeps the index inside the
        // table.
        if (r < 5) ShowSysMsgText(kReportTexts[r]);
        break;
    }
    case 17:
        // A busy channel wins over the waiting time, and a waiting time of 0 shows nothing.
        if (b.U8(d + ov_cs::ChatBroadcast::busy) != 0)
            ShowSysMsgText("广播频道使用频繁，请稍后使用!");
        else if (const int32_t s = b.I32(d + ov_cs::ChatBroadcast::seconds))
            ShowSysMsg("您的广播已发送成功，需要等待%d秒!", s);
        break;
    default: break;
    }
}

// The flag bits are independent and may combine: flags 0x06 post the notice, show the task notice
// and add the chat line. The exception is 0x20 with kind 8, which goes to the notice log alone and
// returns before the rest.
void OnSystemNotice(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int kind = b.U8(ov_cs::SvrSystemNotice::kind);
    const int flags = b.U8(ov_cs::SvrSystemNotice::flags);
    const std::string text = b.Text(ov_cs::SvrSystemNotice::text, ov_cs::SvrSystemNotice::text_count);
    if ((flags & 0x20) && kind == 8) {
        MessageFeatures().NoticeLogAddText(text.c_str());
        return;
    }
    if (flags & 0x08) {
        static const char kLetters[] = "efghijklmno";
        static const int kTickerKinds[] = {0, 7, 10, 3, 4, 5, 1, 6, 8, 2, 9};
        // The kind is a letter whose position in kLetters selects the ticker kind: 'g' is at index
        // 2 and gives 10. Kind 0 has to be excluded first, because strchr would find the string's
        // terminator and return index 11, one past the table. Both tables must keep the same
        // length and order.
        if (const char* at = kind ? std::strchr(kLetters, kind) : nullptr)
            BroadcastTicker::Instance().Add(kTickerKinds[at - kLetters], text.c_str());
    }
    if (flags & 0x02) WorldNotices().PostChatMsg(1307, text.c_str());
    if (flags & 0x04) MessageFeatures().ShowTaskNotice(text.c_str());
    GameEvents().AddChatLine(1, flags, text.c_str(), "", "");
}

// State is stored before the events go out, so a listener that reads it back finds the new values.
// Event 1238 follows for every kind, and 1317 comes before it for kinds 200 and 201, even when
// there is no skill manager.
void OnSkillPointNotice(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int kind = b.U8(ov_cs::SvrSkillPoints::kind);
    const int value = b.I16(ov_cs::SvrSkillPoints::value);
    if (kind == 200 || kind == 201) {
        if (g_pSkillMgr) {
            (g_pSkillMgr->secondSetActive ? g_pSkillMgr->secondSetPoints : g_pSkillMgr->skillPoints) = value;
            const int at = ov_cs::SvrSkillPoints::skills;
            const int n = b.Entries(b.U8(ov_cs::SvrSkillPoints::count), at, 32, 64);
            // The size is in bytes at 32 per record, so 3 records make 96. With no records the
            // list is not applied and only the points change.
            if (n > 0) g_pSkillMgr->ApplySkillList(b.data() + at, static_cast<size_t>(n) * 32, n);
        }
        DispatchGameEvent(1317, 0, 0);
    } else if (kind == 202) {
        if (g_pSkillMgr) g_pSkillMgr->serverValues[1] = value;
    }
    DispatchGameEvent(1238, 0, 0);
}

void OnChannelText(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int channel = b.I8(ov_cs::SvrChannelText::channel);
    // The channel is read as a signed byte, so a raw 255 becomes -1 and is dropped here.
    if (b.U8(ov_cs::SvrChannelText::kind) != 1 || channel < 0 || !g_pGameData) return;
    const std::string name = b.Text(ov_cs::SvrChannelText::name, 32);
    const std::string text = b.Text(ov_cs::SvrChannelText::text, 4095);
    g_pGameData->PostChatMsg(1440, name.c_str(), text.c_str(), channel, 0);
}

// Merges records into the kept list by their key pair: a known pair is overwritten, a new one
// appended, and states the message does not mention stay as they were. If a pair occurs twice in
// one message, the later record wins.
void OnRackGoodsState(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int at = ov_cs::SvrRackGoods::records;
    const int n = b.Entries(b.I32(ov_cs::SvrRackGoods::count), at, 24, ov_cs::SvrRackGoods::records_count / 24);
    // Read once, so the states from one message share the same tick.
    const uint32_t now = g_pGameData ? g_pGameData->services().GetTick() : platform::NowMs();
    auto& list = RackStates();
    for (int i = 0; i < n; ++i) {
        // A record is 24 bytes: two 4-byte keys, then four 4-byte values. The last value of the
        // second record is therefore at 24 + 8 + 12 = 44 bytes from the start of the records.
        const int e = at + i * 24;
        const int32_t k1 = b.I32(e), k2 = b.I32(e + 4);
        auto it = std::find_if(list.begin(), list.end(), [&](const RackGoodsState& s) { return s.key1 == k1 && s.key2 == k2; });
        if (it == list.end()) {
            list.push_back({});
            // The iterator has to be taken again, since push_back may move the vector's storage
            // and invalidates the old end iterator.
            it = list.end() - 1;
            it->key1 = k1;
            it->key2 = k2;
        }
        for (int v = 0; v < 4; ++v) it->values[v] = b.I32(e + 8 + 4 * v);
        it->tick = now;
    }
    // Called once after the whole message is stored, also when it held no records.
    MessageFeatures().MergeRackGoodsStates();
}

void OnSecurityWarning(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // Only a zero flag opens the box; other values are ignored.
    if (b.I32(ov_cs::SvrSecurityWarning::flag) == 0 && g_pGameData)
        g_pGameData->ShowMessageBox(0,
                                    "您的电脑可能中有木马，请关闭客户端进行查杀！同时，我们强烈建议您绑定并激活YxStarwick密保业务，"
                                    "以有效降低您的帐号在高危环境下的被盗几率！",
                                    0);
}

void OnTimerNotice(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int kind = b.U8(ov_cs::SvrTimerNotice::kind), sub = b.U8(ov_cs::SvrTimerNotice::sub);
    const int32_t seconds = b.I32(ov_cs::SvrTimerNotice::seconds);
    if (kind == 1 && (sub == 1 || sub == 2 || sub == 4)) {
        // Widened to 64 bits before multiplying, then clamped: 3,000,000 seconds are 3,000,000,000
        // ms, more than an int32_t holds, and become INT32_MAX instead of wrapping to a negative
        // time.
        const int64_t ms = int64_t{seconds} * 1000;
        MessageFeatures().SetFeatureTimer(sub, static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX)));
    } else if (kind == 2) {
        // Our server's timed services (the pet butler 2, the outfit change
        // 3): service `sub` runs for `seconds` (0 stops it); the table tells
        // the UI of the two it knows. Indexes outside the table are ignored.
        if (CMainPlayer* me = MainPlayer()) me->ServiceTimers().Set(sub, seconds);
    } else if (kind == 0 && sub == 0) {
        CMainPlayer* me = MainPlayer();
        // The effect is placed at the player's position, and without a player the UI events below
        // are skipped too.
        if (!me) return;
        if (EffectMgr* fx = EffectMgr::Instance()) fx->AddEffect("TFX9056.eff", me->X(), me->Y(), 0.0f);
        FireUiEvent(kUiOnLevelCelebration, UiEventArgs::Of(""));
        FireUiEvent(kUiOnReviveChoice, UiEventArgs::Of(99));
        FireUiEvent(kUiOnReviveChoicePk, UiEventArgs::Of(99, 0));
        FireUiEvent(kUiOnReviveChoiceHouse, UiEventArgs::Of(99, 0));
        FireUiEvent(kUiOnInstanceRevive, UiEventArgs::Of(0));
    }
}

// The first byte selects the step and the fields after it depend on that step. Sub 6 has to store
// the length before the first score message, because the running bar is created only on the change
// to running.
void OnMatchNotice(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    MatchOverlay& m = Match();
    HudTextList* texts = HudTextList::Instance();
    HudCountdownList* bars = HudCountdownList::Instance();
    switch (b.U8(0)) {
    case 4: {
        const int seconds = b.I16(1);
        // The old items go first, so a repeated countdown replaces the earlier one instead of
        // piling up. A value of 0 or less only removes. Bar and text live equally long: 30 seconds
        // give 30000 ms for both.
        RemoveBar(m.countdownBar);
        RemoveText(m.countdownText);
        if (bars && seconds > 0) m.countdownBar = bars->Add(seconds * 1000, 82, 135, 0xFFFFFFFFu, seconds * 1000, 12, 0);
        if (texts && seconds > 0) m.countdownText = texts->Add("距离比赛开始还有:", 82, 107, 0xFFFFFFFFu, seconds * 1000, 12);
        break;
    }
    case 0:
        RemoveBar(m.countdownBar);
        RemoveText(m.countdownText);
        m.running = false;
        MessageFeatures().SetMatchFlag(false);
        break;
    case 2:
        // The stored seconds survive, so a later score message can start a bar of the same length
        // again.
        RemoveText(m.scoreText);
        RemoveBar(m.countdownBar);
        RemoveBar(m.runningBar);
        m.running = false;
        MessageFeatures().SetMatchFlag(false);
        break;
    case 3: {
        static const int kBarX[] = {391, 503, 580, 763}, kBarY[] = {135, 135, 135, 60};
        static const int kScoreX[] = {378, 490, 568, 750}, kScoreY[] = {110, 110, 110, 35};
        // Clamped because the position tables have four columns. A setting of 7 uses column 3,
        // with the bar at 763, 60 and the score at 750, 35.
        const int st = std::clamp(ScreenType(), 0, 3);
        // Only the first score message of a match starts the bar; later ones find running set and
        // just replace the score, so the bar is not restarted.
        if (!m.running && bars && m.seconds > 0)
            m.runningBar = bars->Add(m.seconds * 1000, kBarX[st], kBarY[st], 0xFFFFFFFFu, m.seconds * 1000, 12, 0);
        m.running = true;
        MessageFeatures().SetMatchFlag(true);
        RemoveText(m.countdownText);
        RemoveBar(m.countdownBar);
        RemoveText(m.scoreText);
        char score[64];
        // The buffer has room to spare: two 32-bit numbers take at most 11 characters each, plus
        // the separator and the terminator. Scores 3 and 12 print as "   3 : 12".
        std::snprintf(score, sizeof score, "%4d : %d", b.I32(1), b.I32(5));
        if (texts) m.scoreText = texts->Add(score, kScoreX[st], kScoreY[st], 0xFFFFFFFFu, 120000, 12);
        // A winner of 0 means no end effect, and so does a result other than 3 or 4. Otherwise the
        // effect depends on whether the winner equals the player's own battle camp.
        const int winner = b.U8(9), result = b.U8(10);
        // The match's end plays once over the world page, not in the world.
        if (winner && (result == 3 || result == 4))
            if (EffectMgr* fx = EffectMgr::Instance())
                fx->AddUiEffectByPath("UI.gameui", winner == Features().GetBattleCamp() ? "TFX9762.eff" : "TFX9763.eff", 400,
                                      200, 0, 0);
        break;
    }
    case 5: RemoveText(m.scoreText); break;
    // Only stored; a bar already on screen keeps the time it was created with.
    case 6: m.seconds = b.I16(1); break;
    case 11: MessageFeatures().OnPkMatchMessage(body, length); break;
    default: break;
    }
}

void OnLotteryNotice(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // Byte 0 is the sub number that led here, so the fields start at byte 1.
    const int kind = b.U8(1);
    if (kind == 1) FireUiEvent(kUiOnMatchOverlay, UiEventArgs::Of(0));
    else if (kind == 2) MessageFeatures().OnLotteryResult(b.I16(2));
}

bool IsExposedPlayerAttrib(int type) {
    return type == 1 || type == 3 || type == 5 || type == 7 || type == 9 || type == 61;
}

// Null, empty and already listed names are ignored, so a name occurs at most once. The text is
// copied, so the caller's buffer need not outlive the call.
void AddPendingBuddyName(const char* name) {
    if (name && *name && !IsPendingBuddyName(name)) PendingBuddies().emplace_back(name);
}
// The whole name must match, including case; null is never pending.
bool IsPendingBuddyName(const char* name) {
    const auto& v = PendingBuddies();
    return name && std::find(v.begin(), v.end(), name) != v.end();
}
void ClearPendingBuddyNames() { PendingBuddies().clear(); }

// The mask yields 0 to 3: flags of 6 give mode 2.
int GetBuddyListMode() { return MessageFeatures().BuddyFlags() & 3; }

// Returns the live list, not a copy, so its contents change with the next goods message or clear.
const std::vector<RackGoodsState>& GetRackGoodsStateList() { return RackStates(); }
// The result points into the list. A goods message that adds a state, or ClearRackGoodsStates, can
// leave it dangling, so use it at once and do not keep it.
const RackGoodsState* FindRackGoodsState(int32_t key1, int32_t key2) {
    for (const RackGoodsState& s : RackStates())
        if (s.key1 == key1 && s.key2 == key2) return &s;
    return nullptr;
}
void ClearRackGoodsStates() { RackStates().clear(); }

int32_t GetMatchSeconds() { return Match().seconds; }
bool IsMatchOverlayRunning() { return Match().running; }
// Puts the stored state back to its defaults: handles -1, not running, 0 seconds. After this a
// score message shows no running bar until sub 6 has stored a length again.
void ResetMatchOverlay() { Match() = MatchOverlay{}; }
