#pragma once
// The voice pitch effect: a phase-vocoder pitch shifter over a short-time
// Fourier transform, installed in each talker component's media path. The
// steps and the factor are global; each sink keeps its own shifter state, so
// two voices never mix in one set of queues.
//
// Threads: SetVoicePitch on the game thread (the steps are atomic);
// PitchSink::Process on one component audio thread at a time (a lock per sink).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "voice/voice_components.h"

inline constexpr int kPitchStepsMax = 12;
inline constexpr int kPitchFrame = 1024;
inline constexpr int kPitchOversample = 4;
inline constexpr int kPitchBlock = 256;
inline constexpr int kPitchMaxFrame = 8192;

// Clamps to -12..12, stores the steps and 2^(steps/24); returns 1.
int SetGlobalPitch(int32_t steps);
int32_t GlobalPitchSteps();
float GlobalPitchFactor();

// An in-place radix-2 complex transform of frameSize values stored as
// 2 * frameSize interleaved floats; sign -1 forward, +1 inverse, unnormalised.
void FftInPlace(float* x, int frameSize, int sign);

// One shifter's state (frame sizes up to 8192).
class PitchShifter {
public:
    PitchShifter();
    // Shifts n samples by factor; in and out may be the same array. The
    // output lags the input by frameSize - frameSize / osamp samples.
    void Run(float factor, int n, int frameSize, int osamp, float rate, const float* in, float* out);
    void Reset();

private:
    float inQueue_[kPitchMaxFrame];
    float outQueue_[kPitchMaxFrame];
    float work_[2 * kPitchMaxFrame];
    float lastPhase_[kPitchMaxFrame / 2 + 1];
    float sumPhase_[kPitchMaxFrame / 2 + 1];
    float accum_[2 * kPitchMaxFrame];
    float anaFreq_[kPitchMaxFrame];
    float anaMagn_[kPitchMaxFrame];
    float synFreq_[kPitchMaxFrame];
    float synMagn_[kPitchMaxFrame];
    int pos_ = 0;
};

// The effect a talker hands to its component's media path.
class PitchSink final : public AudioProcessSink {
public:
    PitchSink();
    ~PitchSink() override;
    // 0 with the samples untouched while the steps are 0; otherwise the
    // result of the last trace dump (1 when the voice log is open).
    int Process(int16_t* samples, int32_t count, int32_t rate) override;

private:
    std::mutex lock_;
    std::unique_ptr<PitchShifter> shifter_;  // large: kept off the talker
    float block_[kPitchBlock];
};
