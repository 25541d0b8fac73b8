#pragma once
// The talker component's media path pieces: the frames two talkers exchange
// over the network component's media link (call control and coded audio),
// the Opus encoder and decoder at 16 kHz mono in 20 ms frames, and the
// jitter buffer with loss concealment. The test server's scripted voice peer
// speaks the same frames.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

namespace vidmora {

inline constexpr int kDeviceRate = 16000;  // the capture and playback devices
inline constexpr int kFrameMs = 20;
inline constexpr int kDeviceFrame = kDeviceRate * kFrameMs / 1000;  // 320 samples
inline constexpr int kMaxFrame = 48000 * kFrameMs / 1000;
inline constexpr int kBitrate = 16000;
inline constexpr int kMaxPacket = 400;
inline constexpr int kJitterDepth = 3;  // frames held before playing starts

// The codec value of TalkerParams: 99 is 16 kHz, 100 is 24 kHz.
int CodecRate(int32_t codec);

// The first byte of every media frame.
enum MediaKind : uint8_t {
    kMediaAudio = 1,       // u16 sequence, then one Opus packet
    kMediaCall = 2,        // the caller asks for the call (repeated until answered)
    kMediaAlert = 3,       // the callee has the call
    kMediaAnswer = 4,      // the callee took it: both ends are connected
    kMediaConference = 5,  // the caller made the call part of its conference
    kMediaHangup = 6,
    kMediaLeave = 7,  // the caller left its conference
};

std::vector<uint8_t> EncodeMediaControl(MediaKind kind);
std::vector<uint8_t> EncodeMediaAudio(uint16_t seq, const uint8_t* packet, size_t length);
struct MediaView {
    uint8_t kind = 0;
    uint16_t seq = 0;
    const uint8_t* data = nullptr;  // the Opus packet of an audio frame
    size_t length = 0;
};
// False for an empty frame, an unknown kind, an audio frame without a
// packet or with one over kMaxPacket, or control bytes after the kind.
bool ParseMedia(const uint8_t* data, size_t length, MediaView* out);

// Linear interpolation between two frame lengths (16 <-> 24 kHz).
void Resample(const int16_t* in, int inCount, int16_t* out, int outCount);

class VoiceEncoder {
public:
    VoiceEncoder() = default;
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder&) = delete;
    VoiceEncoder& operator=(const VoiceEncoder&) = delete;
    // OPUS_APPLICATION_VOIP at rate (16000 or 24000), 16 kbit/s.
    bool Open(int rate);
    int Rate() const { return rate_; }
    int FrameSamples() const { return rate_ * kFrameMs / 1000; }
    // One frame of FrameSamples(); the packet's length, or -1.
    int Encode(const int16_t* pcm, uint8_t* out, int room);

private:
    OpusEncoder* enc_ = nullptr;
    int rate_ = kDeviceRate;
};

class VoiceDecoder {
public:
    VoiceDecoder() = default;
    ~VoiceDecoder();
    VoiceDecoder(const VoiceDecoder&) = delete;
    VoiceDecoder& operator=(const VoiceDecoder&) = delete;
    // Decodes at the devices' 16 kHz whatever rate the other end coded at.
    bool Open();
    // kDeviceFrame samples into out; false for a packet Opus refuses.
    bool Decode(const uint8_t* packet, size_t length, int16_t* out);
    // A guessed frame for one that never came.
    bool Conceal(int16_t* out);

private:
    OpusDecoder* dec_ = nullptr;
};

// Holds arriving packets by sequence number and plays them in order once
// kJitterDepth are in: a missing one is concealed while later ones wait; when
// nothing more comes it plays out and waits for kJitterDepth again.
class JitterBuffer {
public:
    void Push(uint16_t seq, const uint8_t* packet, size_t length);
    // The next kDeviceFrame samples; false (and silence) while not playing.
    bool Pop(VoiceDecoder& decoder, int16_t* out);
    void Reset();

private:
    static constexpr size_t kHoldMax = 50;  // a second: more is a stall, start over
    std::map<uint16_t, std::vector<uint8_t>> packets_;
    bool playing_ = false;
    uint16_t next_ = 0;
    int misses_ = 0;
    int concealed_ = 0;
};

}  // namespace vidmora
