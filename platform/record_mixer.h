#pragma once
// A recording mixer as the recording line selector sees it: one capture
// source control with one boolean value per item. An exclusive source list
// (only one at a time) is a multiplexer; separate capture switches are a
// mixer. Over ALSA's simple mixer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum : uint32_t {
    kMixerControlMux = 0x70010001,
    kMixerControlMixer = 0x71010001,
    kMixerDstWaveIn = 7,
    kMixerSrcUndefined = 0x1000,
    kMixerSrcDigital = 0x1001,
    kMixerSrcLine = 0x1002,
    kMixerSrcMicrophone = 0x1003,
    kMixerSrcSynthesizer = 0x1004,
    kMixerSrcCompactDisc = 0x1005,
    kMixerSrcTelephone = 0x1006,
    kMixerSrcPcSpeaker = 0x1007,
    kMixerSrcWaveOut = 0x1008,
    kMixerSrcAuxiliary = 0x1009,
    kMixerSrcAnalog = 0x100A,
};

struct MixerItem {
    uint32_t lineId = 0;
    std::string name;  // at most 63 characters
};

class RecordMixer {
public:
    virtual ~RecordMixer() = default;
    // The capture control of the wanted type (kMixerControlMux or kMixerControlMixer).
    virtual bool GetControl(uint32_t type, uint32_t* controlId, uint32_t* itemCount) = 0;
    virtual bool GetItems(std::vector<MixerItem>* items) = 0;
    virtual bool GetLineType(uint32_t lineId, uint32_t* componentType) = 0;
    virtual bool GetValues(std::vector<bool>* values) = 0;
    virtual bool SetValues(const std::vector<bool>& values) = 0;
};

// The source kind an ALSA element name stands for ("Mic" a microphone,
// "Stereo Mix" an analog loopback, "PCM"/"Wave" wave out, "Aux", "Line", "CD").
uint32_t ComponentTypeForName(const std::string& name);

// Opens the simple mixer of an ALSA control device ("default", "hw:0"), or
// of a device defined by configText (an ALSA configuration holding the
// device's definition). Null when it cannot be opened; error says why.
std::unique_ptr<RecordMixer> OpenAlsaRecordMixer(const std::string& device, const std::string& configText = "",
                                                 std::string* error = nullptr);

}  // namespace platform
