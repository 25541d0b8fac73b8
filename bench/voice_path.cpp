// One talker's whole 20 ms frame as the talker component runs it: the pitch
// effect at +12 on a captured frame, Opus encoding, the media frame inside a
// relay MEDIA frame and its parsing at the other end, the jitter buffer,
// decoding and mixing into the speaker frame. The budget is 600 us a frame
// (3% of one core per talker).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "voice/components/vidmora/voice_codec.h"
#include "voice/pitch_effect.h"
#include "voice/relay/relay_frame.h"

namespace {

using namespace vidmora;

void BM_VoiceFrame(benchmark::State& state) {
    SetGlobalPitch(static_cast<int32_t>(state.range(0)));
    PitchSink pitch;
    VoiceEncoder encoder;
    VoiceDecoder decoder;
    encoder.Open(kDeviceRate);
    decoder.Open();
    JitterBuffer jitter;
    int16_t mic[kDeviceFrame], frame[kDeviceFrame], voice[kDeviceFrame], mix[kDeviceFrame];
    uint16_t seq = 0;
    size_t t = 0, bytes = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kDeviceFrame; ++i, ++t)
            mic[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(t) / kDeviceRate));
        std::copy(mic, mic + kDeviceFrame, frame);
        pitch.Process(frame, kDeviceFrame, kDeviceRate);
        uint8_t packet[kMaxPacket];
        const int n = encoder.Encode(frame, packet, kMaxPacket);
        bytes += static_cast<size_t>(n);
        const std::vector<uint8_t> media = EncodeMediaAudio(seq++, packet, static_cast<size_t>(n));
        const std::vector<uint8_t> wire = relay::EncodePayload(relay::kMedia, 1, media.data(), media.size());
        relay::FrameReader reader;
        reader.Feed(wire.data(), wire.size());
        relay::Frame f;
        relay::Payload p;
        MediaView m;
        if (reader.Next(&f) != relay::FrameReader::kFrame || !relay::ParsePayload(f, &p) ||
            !ParseMedia(p.data, p.length, &m)) {
            state.SkipWithError("framing");
            break;
        }
        jitter.Push(m.seq, m.data, m.length);
        std::fill(mix, mix + kDeviceFrame, int16_t{0});
        if (jitter.Pop(decoder, voice))
            for (int i = 0; i < kDeviceFrame; ++i) mix[i] = static_cast<int16_t>(std::clamp(mix[i] + voice[i], -32768, 32767));
        benchmark::DoNotOptimize(mix);
        ++frames;
    }
    state.counters["bytes_per_frame"] = frames ? static_cast<double>(bytes) / static_cast<double>(frames) : 0;
    SetGlobalPitch(0);
}
BENCHMARK(BM_VoiceFrame)->Arg(12)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
