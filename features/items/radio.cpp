/*
 * Turns fixed-size broadcast records into a channel list and a playbill for one weekday, and plays
 * a channel's stream. The script functions reach the one radio object through g_radio, which the
 * constructor sets. Register must have loaded the table and the base address before Play can find
 * a channel. The player is created by the first scripted play or stop. From then on Tick polls its
 * events and passes them through the sink to OnPlayStateChange, which writes the state line and
 * fires the UI events. The record and playbill lists hold bare pointers into the table, so they
 * are valid only as long as it is.
 */
#include "features/items/radio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "core/update_config.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "platform/media_player.h"
#include "ui/script/script_host.h"
#include "gameapi/ui_event_fire.h"
#include "uires/ui_event_ids.h"
#include "world/game_event.h"

using namespace radio;

// The header repeats these event ids as plain numbers; the build stops if they drift from the UI's
// own.
static_assert(kEvState == kUiOnRadioText && kEvPlaying == kUiOnRadioPlaying);

namespace radio {

// Base "media" and address "one" give "media/one", and so does base "media/". With an empty base
// the address is returned unchanged.
std::string ResolveAddress(const std::string& address, const std::string& base) {
    if (address.find("://") != std::string::npos || base.empty()) return address;
    if (base.back() == '/') return base + address;
    return base + "/" + address;
}

std::string ReadMediaConfig(const char* path, const char* key) {
    std::FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f) return {};
    std::string value;
    char line[kConfigLineMax + 1];
    const size_t keyLength = std::strlen(key);
    while (ReadConfigLine(f, line)) {
        // After a match of keyLength characters, line[keyLength] is at worst the terminating zero,
        // so the read stays inside the line. The '=' test keeps key "radio" from matching
        // "radio2=x". The first matching line wins.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == '=') {
            value = line + keyLength + 1;
            break;
        }
    }
    std::fclose(f);
    return value;
}

}  // namespace radio

namespace {

CRadioPlayer* g_radio = nullptr;

// The refusal keeps the wording players know from the original player.
constexpr const char* kNoPlayer = "您的Windows Media Player版本过低, 请下载更高版本的Windows Media Player来收听!";

// The player starts at the first use: GStreamer's start-up (its plugin
// registry) is not paid by runs that never touch the radio.
bool Available() { return g_radio && g_radio->EnsurePlayer(); }

int LuaYxBroadcastPlay(lua_State* L) {
    if (!Available()) {
        ShowSysMsgText(kNoPlayer);
        return 0;
    }
    g_radio->Play(ApiArgInt(L, 1));
    ShowSysMsgText("请稍等！正在开启Yx电台...");
    return 0;
}
int LuaYxBroadcastStop(lua_State*) {
    if (!Available()) {
        ShowSysMsgText(kNoPlayer);
        return 0;
    }
    g_radio->Stop();
    ShowSysMsgText("已断开Yx电台连接！");
    return 0;
}
// Does not start the player: the volume is kept and applied when one is created.
int LuaYxBroadcastChangeVoice(lua_State* L) {
    if (g_radio) g_radio->SetVolume(ApiArgInt(L, 1));
    return 0;
}
int LuaYxBroadcastShowEqualizer(lua_State* L) {
    if (g_radio) g_radio->equalizer = ApiArgInt(L, 1) != 0;
    return 0;
}
int LuaYxBroadcastLoadPlaybill(lua_State* L) {
    if (g_radio) g_radio->LoadPlaybill(ApiArgInt(L, 1));
    return 0;
}
// Counts the rows of the last loaded playbill, so scripts must call YxBroadcastLoadPlaybill first.
int LuaYxBroadcastGetPlaybillCount(lua_State* L) { return ApiPushInt(L, g_radio ? g_radio->GetPlaybillCount() : 0); }

constexpr ScriptName kNames[] = {
    {"YxBroadcastPlay", LuaYxBroadcastPlay},
    {"YxBroadcastStop", LuaYxBroadcastStop},
    {"YxBroadcastChangeVoice", LuaYxBroadcastChangeVoice},
    {"YxBroadcastShowEqualizer", LuaYxBroadcastShowEqualizer},
    {"YxBroadcastLoadPlaybill", LuaYxBroadcastLoadPlaybill},
    {"YxBroadcastGetPlaybillCount", LuaYxBroadcastGetPlaybillCount},
};

std::string Field(const uint8_t* r, int at, int width) { return MsgBody::FieldText(r + at, width); }

}  // namespace

CRadioPlayer::CRadioPlayer() {
    g_radio = this;
    // The player's play states reach the radio through the media event sink.
    SetRadioPlayer(this);
}
CRadioPlayer::~CRadioPlayer() {
    // A newer instance may have taken the pointer over; then it must stay.
    if (g_radio == this) g_radio = nullptr;
    SetRadioPlayer(nullptr);
}
CRadioPlayer* CRadioPlayer::Instance() { return g_radio; }

void CRadioPlayer::Install(FeatureModules& hub) {
    hub.ClaimListRows(kListKind, *this, Name());
    hub.Claim(WorldGroup::Radio, *this, Name());
}

void CRadioPlayer::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    LoadTable();
    base_ = ReadMediaConfig(kConfigFile, "radio");
}

bool CRadioPlayer::EnsurePlayer() {
    if (!player_ && !triedPlayer_) {
        // Set before the attempt, so a failed creation is not repeated on each script call.
        // Release clears it and allows another try.
        triedPlayer_ = true;
        Create();
    }
    return player_ != nullptr;
}

void CRadioPlayer::LoadTable() {
    table_ = std::make_unique<CResTable>("ov_broadcast.bin");
    // Every field is read at a fixed offset, so a table with another record size is dropped and
    // leaves no channels.
    if (!table_->IsLoaded() || !table_->RequireRecordSize(kRecordSize)) table_.reset();
    records_.clear();
    for (int i = 0; table_ && i < table_->count; ++i)
        if (const auto* r = static_cast<const uint8_t*>(table_->GetAt(i))) records_.push_back(r);
    BuildChannels(records_);
}

void CRadioPlayer::BuildChannels(const std::vector<const uint8_t*>& records) {
    // LoadTable passes records_ itself; assigning it to itself changes nothing.
    records_ = records;
    channels_.clear();
    playbill_.clear();
    for (const uint8_t* r : records_) {
        const int32_t id = MsgBody(r, kRecordSize).I32(0);
        // A run of records with one id makes one channel, named and addressed by its first record:
        // ids 5, 5, 7 give two channels. Skipped notice records do not break a run, so 5, 3, 5
        // gives one.
        if (id == kNoticeChannel || (!channels_.empty() && channels_.back().id == id)) continue;
        channels_.push_back({id, Field(r, kNameAt, kNameWidth), Field(r, kUrlAt, kUrlWidth)});
    }
}

bool CRadioPlayer::Create() {
    if (!player_) player_ = platform::MediaPlayer::Create();
    if (player_) player_->SetVolume(volume_);
    return player_ != nullptr;
}

void CRadioPlayer::Release() {
    player_.reset();
    triedPlayer_ = false;
    current_ = -1;
}

void CRadioPlayer::SetPlayer(std::unique_ptr<platform::MediaPlayer> player) {
    player_ = std::move(player);
    // Also set for a null player, so EnsurePlayer does not create a real one in its place.
    triedPlayer_ = true;
    if (player_) player_->SetVolume(volume_);
}

bool CRadioPlayer::Play(int index) {
    if (!player_ || index < 0 || index >= static_cast<int>(channels_.size())) return false;
    const std::string address = ResolveAddress(channels_[static_cast<size_t>(index)].address, base_);
    // OnPlayStateChange takes the channel name from current_. It is set before the stream opens
    // and keeps this index when opening fails.
    current_ = index;
    if (!player_->Open(address) || !player_->Play()) {
        LogMessage("Radio: channel %d (%s) cannot be played", index, address.c_str());
        return false;
    }
    return true;
}

void CRadioPlayer::Stop() {
    if (!player_) return;
    player_->Stop();
    // A stopped state polled after this shows the prompt to choose a channel instead of "stopped".
    // The player itself is kept for the next Play.
    current_ = -1;
}

void CRadioPlayer::SetVolume(int v) {
    volume_ = std::clamp(v, 0, 100);
    if (player_) player_->SetVolume(volume_);
}

// The day changes at UTC midnight, not local midnight: at 07:00 on Monday in a UTC+8 zone it is
// still 23:00 on Sunday, so Sunday's rows load.
void CRadioPlayer::LoadPlaybill(int index) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    LoadPlaybillForDay(index, utc.tm_wday);
}

void CRadioPlayer::LoadPlaybillForDay(int index, int weekday) {
    // Cleared before the checks, so a bad index or weekday leaves an empty playbill, not the
    // previous one.
    playbill_.clear();
    if (index < 0 || index >= static_cast<int>(channels_.size()) || weekday < 0 || weekday > 6) return;
    const int32_t id = channels_[static_cast<size_t>(index)].id;
    // Searches all records, not just the run that made the channel. Each record has one flag byte
    // per weekday from offset 164: Wednesday (3) reads byte 167, and only the value 1 counts.
    for (const uint8_t* r : records_)
        if (MsgBody(r, kRecordSize).I32(0) == id && r[kDaysAt + weekday] == 1) playbill_.push_back(r);
    // Times are compared as text: "09:30" sorts before "10:00", but "9:30" would sort after it.
    // The stable sort keeps table order for equal times.
    if (playbill_.size() >= 2)
        std::stable_sort(playbill_.begin(), playbill_.end(), [](const uint8_t* a, const uint8_t* b) {
            return Field(a, kTimeAt, kTextWidth) < Field(b, kTimeAt, kTextWidth);
        });
}

const uint8_t* CRadioPlayer::GetPlaybillEntry(int i) const {
    return i >= 0 && i < GetPlaybillCount() ? playbill_[static_cast<size_t>(i)] : nullptr;
}

void CRadioPlayer::Tick(uint32_t) {
    if (!player_) return;
    std::vector<platform::MediaEvent> events;
    player_->Poll(events);
    for (const platform::MediaEvent& e : events) {
        // An event with an error is logged and still delivers its state below.
        if (!e.error.empty()) LogMessage("Radio: the stream stopped: %s", e.error.c_str());
        SinkParams params;
        params.args.push_back({static_cast<int32_t>(e.state), 0.0});
        sink_.Invoke(kDispidPlayStateChange, &params);
    }
}

void CRadioPlayer::OnPlayStateChange(int state) {
    // An empty text clears the state line, while null keeps what stateText_ already holds.
    const char* text = "";
    switch (state) {
    case 0: text = "未定义的Windows Media Player状态."; break;
    case kStateStopped: text = current_ >= 0 ? "停止" : "请选择频道"; break;
    case kStatePaused: text = "暂停"; break;
    case kStatePlaying:
        if (current_ >= 0 && current_ < static_cast<int>(channels_.size())) {
            std::snprintf(stateText_, sizeof stateText_, "您当前正在收听的是: %s",
                          channels_[static_cast<size_t>(current_)].name.c_str());
        }
        text = nullptr;  // the text stays as it is without a current channel
        break;
    case kStateBuffering:
    case kStateBufferingMore: text = "正在缓冲..."; break;
    case kStateConnecting: text = "正在连接服务器..."; break;
    case kStateReady: text = "准备播放..."; break;
    case kStateReconnecting: text = "正在重新连接..."; break;
    // Kept for states without a text, such as kStateEnded: the line becomes empty.
    default: break;
    }
    if (text) std::snprintf(stateText_, sizeof stateText_, "%s", text);
    // Both events fire for every state, even when the text did not change. The length is in bytes,
    // not characters.
    FireGameUiEvent(kEvState, UiEventArgs::Of(stateText_, static_cast<int>(std::strlen(stateText_))));
    FireGameUiEvent(kEvPlaying, UiEventArgs::Of(state == kStatePlaying ? 1 : 0));
}

// Returns false for another list kind or an index past the loaded playbill. The columns are time,
// title and host.
bool CRadioPlayer::GetListRow(int kind, int index, ListRow& row) {
    const uint8_t* r = kind == kListKind ? GetPlaybillEntry(index) : nullptr;
    if (!r) return false;
    row.SetText(0, Field(r, kTimeAt, kTextWidth).c_str());
    row.SetText(1, Field(r, kTitleAt, kTextWidth).c_str());
    row.SetText(2, Field(r, kHostAt, kTextWidth).c_str());
    return true;
}
