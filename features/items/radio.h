#pragma once
// The internet radio: channels and a daily playbill from ov_broadcast.bin,
// played through the platform's stream player. Each change of the player's
// state becomes a state line for the radio panel (UI events 139 and 140).
// Stream addresses are absolute or relative to media.cfg's "radio=" base.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/media_player_sink.h"
#include "features/base/feature_module.h"
#include "world/world_features.h"

class CResTable;
namespace platform {
class MediaPlayer;
}

namespace radio {
inline constexpr int kRecordSize = 364;
inline constexpr int kNameAt = 4, kNameWidth = 32, kUrlAt = 36, kUrlWidth = 128, kDaysAt = 164, kTimeAt = 172,
                     kTextWidth = 64, kTitleAt = 236, kHostAt = 300;
// Records of this channel id never start a channel.
inline constexpr int kNoticeChannel = 3;
inline constexpr int kListKind = 149;
inline constexpr int kEvState = 139, kEvPlaying = 140;
// The player's states as the panel knows them.
inline constexpr int kStateStopped = 1, kStatePaused = 2, kStatePlaying = 3, kStateBuffering = 6,
                     kStateBufferingMore = 7, kStateEnded = 8, kStateConnecting = 9, kStateReady = 10,
                     kStateReconnecting = 11;
// The media.cfg keys.
inline constexpr const char* kConfigFile = "media.cfg";
// An address for a channel: absolute (with a scheme) or joined to base.
std::string ResolveAddress(const std::string& address, const std::string& base);
// One key of a key=value file ("" when absent).
std::string ReadMediaConfig(const char* path, const char* key);
}  // namespace radio

struct RadioChannel {
    int32_t id = 0;
    std::string name;
    std::string address;
};

class CRadioPlayer final : public FeatureModule, public WorldFeatures, public IRadioPlayer {
public:
    CRadioPlayer();
    ~CRadioPlayer() override;
    static CRadioPlayer* Instance();

    const char* Name() const override { return "BroadcastRadio"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    void Tick(uint32_t ms) override;
    void OnRunEnd() override { Release(); }

    // Loads the table and builds the channels (a missing table: none).
    void LoadTable();
    // Builds the channels from records of kRecordSize bytes in table order.
    void BuildChannels(const std::vector<const uint8_t*>& records);
    // Creates the player; whether it worked (ready).
    bool Create();
    // Creates it at the first need (once); whether there is one.
    bool EnsurePlayer();
    void Release();
    // For tests: the player to use (null: none, as without GStreamer).
    void SetPlayer(std::unique_ptr<platform::MediaPlayer> player);
    void SetBaseAddress(const std::string& base) { base_ = base; }

    bool Play(int index);
    void Stop();
    void SetVolume(int v);
    int volume() const { return volume_; }
    // The playbill of a channel for today's weekday by the UTC date.
    void LoadPlaybill(int index);
    // The same for a given weekday (0 = Sunday).
    void LoadPlaybillForDay(int index, int weekday);
    int GetPlaybillCount() const { return static_cast<int>(playbill_.size()); }
    const uint8_t* GetPlaybillEntry(int i) const;
    // The play state as the media player's event sink hands it on.
    void OnPlayStateChange(int state) override;

    bool ready() const { return player_ != nullptr; }
    const std::vector<RadioChannel>& channels() const { return channels_; }
    int current() const { return current_; }
    const char* stateText() const { return stateText_; }
    platform::MediaPlayer* player() const { return player_.get(); }

    // The equalizer switch the radio panel's bars follow.
    bool equalizer = false;

    // WorldFeatures: the playbill rows (kind 149) and the equalizer switch.
    bool GetListRow(int kind, int index, ListRow& row) override;
    bool IsRadioEqualizerShown() override { return equalizer; }

private:
    std::unique_ptr<CResTable> table_;
    std::vector<const uint8_t*> records_;
    std::vector<RadioChannel> channels_;
    std::vector<const uint8_t*> playbill_;
    std::unique_ptr<platform::MediaPlayer> player_;
    MediaPlayerEventSink sink_;
    std::string base_;
    bool triedPlayer_ = false;
    int current_ = -1;
    int volume_ = 100;
    char stateText_[256] = {};
};
