/*
 * Codes voice with Opus, frames it for the media link and smooths its arrival. A sender encodes a
 * frame and wraps it with a sequence number; the receiver parses it, pushes the packet into the
 * jitter buffer and pops one device frame per tick, decoded or concealed. Both codec classes need
 * a successful Open first. The jitter buffer takes no lock itself: Talker calls it from two
 * threads with its own lock held.
 */
#include "voice/components/vidmora/voice_codec.h"

#include <opus/opus.h>

#include <cstring>

#include "core/byte_reader.h"

namespace vidmora {

int CodecRate(int32_t codec) { return codec == 100 ? 24000 : kDeviceRate; }

std::vector<uint8_t> EncodeMediaControl(MediaKind kind) { return {static_cast<uint8_t>(kind)}; }

// Layout: kind byte, sequence number low byte first, then the packet; sequence 0x0102 travels as
// 02 01.
std::vector<uint8_t> EncodeMediaAudio(uint16_t seq, const uint8_t* packet, size_t length) {
    std::vector<uint8_t> b(3 + length);
    b[0] = kMediaAudio;
    bytes::StoreLe16(b.data() + 1, seq);
    if (length) std::memcpy(b.data() + 3, packet, length);
    return b;
}

// On success an audio view points into the caller's buffer, so it is valid only as long as that
// buffer. On failure *out is untouched.
bool ParseMedia(const uint8_t* data, size_t length, MediaView* out) {
    if (!data || length == 0) return false;
    MediaView v;
    v.kind = data[0];
    if (v.kind == kMediaAudio) {
        // Three header bytes plus at least one of payload.
        if (length < 4 || length - 3 > static_cast<size_t>(kMaxPacket)) return false;
        v.seq = bytes::LoadLe16(data + 1);
        v.data = data + 3;
        v.length = length - 3;
    } else if (v.kind < kMediaCall || v.kind > kMediaLeave || length != 1) {
        return false;
    }
    *out = v;
    return true;
}

void Resample(const int16_t* in, int inCount, int16_t* out, int outCount) {
    if (inCount <= 0 || outCount <= 0) return;
    for (int i = 0; i < outCount; ++i) {
        // 16.16 fixed point, mapping the first and last samples onto each other. With 4 in and 3
        // out, i = 1 gives 98304: index 1, fraction 32768, halfway between in[1] and in[2].
        const int64_t pos = static_cast<int64_t>(i) * (inCount - 1) * 65536 / (outCount > 1 ? outCount - 1 : 1);
        const int at = static_cast<int>(pos >> 16);
        const int frac = static_cast<int>(pos & 0xFFFF);
        const int a = in[at], b = in[at + 1 < inCount ? at + 1 : at];
        out[i] = static_cast<int16_t>(a + ((b - a) * frac >> 16));
    }
}

VoiceEncoder::~VoiceEncoder() {
    if (enc_) opus_encoder_destroy(enc_);
}

bool VoiceEncoder::Open(int rate) {
    if (enc_) opus_encoder_destroy(enc_);
    int error = 0;
    rate_ = rate;
    enc_ = opus_encoder_create(rate, 1, OPUS_APPLICATION_VOIP, &error);
    if (!enc_ || error != OPUS_OK) {
        enc_ = nullptr;
        return false;
    }
    opus_encoder_ctl(enc_, OPUS_SET_BITRATE(kBitrate));
    opus_encoder_ctl(enc_, OPUS_SET_COMPLEXITY(9));
    opus_encoder_ctl(enc_, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    return true;
}

int VoiceEncoder::Encode(const int16_t* pcm, uint8_t* out, int room) {
    if (!enc_) return -1;
    const int n = opus_encode(enc_, pcm, FrameSamples(), out, room);
    return n < 0 ? -1 : n;
}

VoiceDecoder::~VoiceDecoder() {
    if (dec_) opus_decoder_destroy(dec_);
}

bool VoiceDecoder::Open() {
    if (dec_) opus_decoder_destroy(dec_);
    int error = 0;
    dec_ = opus_decoder_create(kDeviceRate, 1, &error);
    if (!dec_ || error != OPUS_OK) dec_ = nullptr;
    return dec_ != nullptr;
}

// A packet must decode to exactly one device frame; otherwise out is silenced.
bool VoiceDecoder::Decode(const uint8_t* packet, size_t length, int16_t* out) {
    if (!dec_) return false;
    const int n = opus_decode(dec_, packet, static_cast<opus_int32>(length), out, kDeviceFrame, 0);
    if (n == kDeviceFrame) return true;
    std::memset(out, 0, sizeof(int16_t) * kDeviceFrame);
    return false;
}

bool VoiceDecoder::Conceal(int16_t* out) {
    // A null packet asks Opus to extrapolate from what it decoded before.
    if (dec_ && opus_decode(dec_, nullptr, 0, out, kDeviceFrame, 0) == kDeviceFrame) return true;
    std::memset(out, 0, sizeof(int16_t) * kDeviceFrame);
    return false;
}

void JitterBuffer::Push(uint16_t seq, const uint8_t* packet, size_t length) {
    // The signed 16-bit difference survives wrap-around: with next_ 65535, sequence 1 counts as 2
    // ahead and is kept.
    if (playing_ && static_cast<int16_t>(seq - next_) < 0) return;  // too late, already concealed
    if (packets_.size() >= kHoldMax) Reset();
    packets_[seq].assign(packet, packet + length);
}

void JitterBuffer::Reset() {
    packets_.clear();
    playing_ = false;
    misses_ = 0;
}

bool JitterBuffer::Pop(VoiceDecoder& decoder, int16_t* out) {
    if (!playing_) {
        if (packets_.size() < static_cast<size_t>(kJitterDepth)) {
            std::memset(out, 0, sizeof(int16_t) * kDeviceFrame);
            return false;
        }
        // The oldest held packet by sequence distance from the newest.
        uint16_t oldest = packets_.begin()->first;
        // Held 0, 1 and 65535 start at 65535, since 65535 - 0 is -1 as int16_t.
        for (const auto& [seq, p] : packets_)
            if (static_cast<int16_t>(seq - oldest) < 0) oldest = seq;
        next_ = oldest;
        playing_ = true;
        misses_ = 0;
    }
    auto it = packets_.find(next_);
    // Advances even on a gap, so Push then refuses the missing packet if it turns up late.
    ++next_;
    if (it != packets_.end()) {
        decoder.Decode(it->second.data(), it->second.size(), out);
        packets_.erase(it);
        misses_ = 0;
        return true;
    }
    ++concealed_;
    decoder.Conceal(out);
    // A gap with later packets still held does not count as a miss; playback goes on through it.
    if (packets_.empty() && ++misses_ >= kJitterDepth) {
        // The sender went quiet: fill again before playing on.
        playing_ = false;
        misses_ = 0;
    }
    return true;
}

}  // namespace vidmora
