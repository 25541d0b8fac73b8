#pragma once
// Chooses what the recording input listens to: the microphone, or a playback
// source (stereo mix, wave out, auxiliary). Remembers the source selected
// before and puts it back on close. Nothing in the client calls it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/record_mixer.h"

constexpr uint32_t kNoMixerItem = 0xFFFFFFFFu;

class RecordingLineSelector {
public:
    // How a mixer id becomes a mixer (ALSA by default, card number -> "hw:N").
    using MixerOpener = std::function<std::unique_ptr<platform::RecordMixer>(int mixerId)>;

    RecordingLineSelector();
    explicit RecordingLineSelector(MixerOpener opener);
    virtual ~RecordingLineSelector();

    bool Open(int mixerId);
    void Close();
    bool SelectMicrophone(uint32_t* controlId);
    bool SelectPlayback(uint32_t* controlId);
    bool SetMicrophoneOn(uint32_t controlId, bool on);
    bool GetMicrophoneOn(bool* value);
    bool SetPlaybackOn(bool on);
    bool GetPlaybackOn(bool* value);

    uint32_t controlType() const { return controlType_; }
    uint32_t microphoneItem() const { return micItem_; }
    uint32_t playbackItem() const { return playbackItem_; }

private:
    bool FindControl(uint32_t* controlId);
    bool SwitchItem(uint32_t index, bool on);
    bool ReadItem(uint32_t index, bool* value);
    uint32_t FindSource(uint32_t type, const char* name);

    MixerOpener opener_;
    bool opened_ = false;
    std::unique_ptr<platform::RecordMixer> mixer_;
    uint32_t controlType_ = 0;
    uint32_t itemCount_ = 0;
    uint32_t micItem_ = kNoMixerItem;
    uint32_t playbackItem_ = kNoMixerItem;
    uint32_t otherItem_ = kNoMixerItem;
    uint32_t controlId_ = 0;
    uint32_t previousItem_ = kNoMixerItem;
    bool restore_ = false;
    std::vector<platform::MixerItem> items_;
};
