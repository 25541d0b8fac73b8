/*
 * Raises or lowers the pitch of 16-bit audio in place, keeping its length. PitchSink::Process
 * turns samples into floats in blocks of up to 256 and runs them through its PitchShifter, which
 * gathers overlapping frames, moves their spectrum with FftInPlace and adds the results back
 * together. The steps and the factor are process-wide atomics, while queues and phases belong to
 * one shifter and carry over between calls, so a shifter must get a single stream in order.
 */
#include "voice/pitch_effect.h"

#include <cmath>
#include <cstring>

#include "voice/voice_log.h"

namespace {

std::atomic<int32_t> g_steps{0};
std::atomic<float> g_factor{1.0f};

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Steps out of range are clamped, not refused. 12 gives a factor of 2^0.5, about 1.414, and -12
// about 0.707.
int SetGlobalPitch(int32_t steps) {
    if (steps < -kPitchStepsMax) steps = -kPitchStepsMax;
    if (steps > kPitchStepsMax) steps = kPitchStepsMax;
    g_factor = static_cast<float>(std::pow(2.0, steps / 24.0));
    g_steps = steps;
    return 1;
}

int32_t GlobalPitchSteps() { return g_steps; }
float GlobalPitchFactor() { return g_factor; }

// frameSize must be a power of two: the bit reversal and the stage count both rely on it.
void FftInPlace(float* x, int frameSize, int sign) {
    const int n2 = 2 * frameSize;
    for (int i = 2; i < n2 - 2; i += 2) {
        // j becomes i with its bits mirrored: with frameSize 8, i = 2 (value 1) gives j = 8 (value
        // 4).
        int j = 0;
        for (int m = 2; m < n2; m <<= 1) {
            if (i & m) ++j;
            j <<= 1;
        }
        // Swapping only when i < j moves each pair once; a second swap would undo the first.
        if (i < j) {
            std::swap(x[i], x[j]);
            std::swap(x[i + 1], x[j + 1]);
        }
    }
    // The stage count by halving, exact for every power of two (the float
    // logarithm ratio rounds 8192 down to 12 stages).
    int stages = 0;
    for (int f = frameSize; f > 1; f >>= 1) ++stages;
    for (int k = 0, le = 2; k < stages; ++k) {
        // le is the span of a butterfly group in floats and le2 half of it: 4 and 2 in the first
        // stage, 8 and 4 in the next.
        le <<= 1;
        const int le2 = le >> 1;
        float ur = 1.0f, ui = 0.0f;
        const float arg = static_cast<float>(kPi / (le2 >> 1));
        const float wr = std::cos(arg);
        const float wi = static_cast<float>(sign) * std::sin(arg);
        for (int j = 0; j < le2; j += 2) {
            for (int i = j; i < n2; i += le) {
                float* p1r = x + i;
                float* p2r = x + i + le2;
                const float tr = p2r[0] * ur - p2r[1] * ui;
                const float ti = p2r[0] * ui + p2r[1] * ur;
                p2r[0] = p1r[0] - tr;
                p2r[1] = p1r[1] - ti;
                p1r[0] += tr;
                p1r[1] += ti;
            }
            const float t = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = t;
        }
    }
}

PitchShifter::PitchShifter() { Reset(); }

void PitchShifter::Reset() {
    std::memset(inQueue_, 0, sizeof inQueue_);
    std::memset(outQueue_, 0, sizeof outQueue_);
    std::memset(work_, 0, sizeof work_);
    std::memset(lastPhase_, 0, sizeof lastPhase_);
    std::memset(sumPhase_, 0, sizeof sumPhase_);
    std::memset(accum_, 0, sizeof accum_);
    std::memset(anaFreq_, 0, sizeof anaFreq_);
    std::memset(anaMagn_, 0, sizeof anaMagn_);
    std::memset(synFreq_, 0, sizeof synFreq_);
    std::memset(synMagn_, 0, sizeof synMagn_);
    pos_ = 0;
}

void PitchShifter::Run(float factor, int n, int frameSize, int osamp, float rate, const float* in, float* out) {
    if (frameSize <= 0 || frameSize > kPitchMaxFrame || osamp <= 0) return;
    const int half = frameSize / 2;
    const int stepSize = frameSize / osamp;
    const double freqPerBin = rate / frameSize;
    const double expct = 2.0 * kPi * stepSize / frameSize;
    const int latency = frameSize - stepSize;
    // After Reset the queue starts behind latency zeros: with a frame of 1024 and osamp 4, the
    // first frame is 768 zeros and 256 samples.
    if (pos_ == 0) pos_ = latency;

    for (int i = 0; i < n; ++i) {
        inQueue_[pos_] = in[i];
        // in[i] is read before out[i] is written, which is what lets both be the same array.
        out[i] = outQueue_[pos_ - latency];
        ++pos_;
        if (pos_ < frameSize) continue;
        pos_ = latency;

        for (int k = 0; k < frameSize; ++k) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * k / frameSize);
            work_[2 * k] = static_cast<float>(inQueue_[k] * w);
            work_[2 * k + 1] = 0.0f;
        }
        FftInPlace(work_, frameSize, -1);

        for (int k = 0; k <= half; ++k) {
            const double re = work_[2 * k], im = work_[2 * k + 1];
            const double magn = 2.0 * std::sqrt(re * re + im * im);
            const double phase = std::atan2(im, re);
            double d = phase - lastPhase_[k];
            lastPhase_[k] = static_cast<float>(phase);
            // Takes off the phase a tone at the centre of bin k gains in one step; the rest tells
            // how far the real tone lies from that centre.
            d -= k * expct;
            // Wraps d into -pi..pi by taking off an even multiple of pi: for d = 3.5 pi, q goes
            // from 3 to 4 and d becomes -0.5 pi.
            long q = static_cast<long>(d / kPi);
            if (q >= 0) q += q & 1;
            else q -= q & 1;
            d -= kPi * static_cast<double>(q);
            d = osamp * d / (2.0 * kPi);
            anaFreq_[k] = static_cast<float>((k + d) * freqPerBin);
            anaMagn_[k] = static_cast<float>(magn);
        }

        std::memset(synMagn_, 0, sizeof(float) * static_cast<size_t>(frameSize));
        std::memset(synFreq_, 0, sizeof(float) * static_cast<size_t>(frameSize));
        for (int k = 0; k <= half; ++k) {
            // Going by target bin leaves no gaps when the pitch rises: at factor 1.414 bin 10
            // takes from bin 7. When it falls, bins whose source lies past half stay silent.
            const int idx = static_cast<int>(k / factor);
            if (idx <= half) {
                synMagn_[k] += anaMagn_[idx];
                synFreq_[k] = anaFreq_[idx] * factor;
            }
        }

        for (int k = 0; k <= half; ++k) {
            const double magn = synMagn_[k];
            double d = (synFreq_[k] - k * freqPerBin) / freqPerBin;
            d = 2.0 * kPi * d / osamp;
            d += k * expct;
            // The sum runs on across frames so that each bin's phase continues where the last
            // frame left it.
            sumPhase_[k] += static_cast<float>(d);
            const double phase = sumPhase_[k];
            work_[2 * k] = static_cast<float>(magn * std::cos(phase));
            work_[2 * k + 1] = static_cast<float>(magn * std::sin(phase));
        }
        // Bin half ends at float frameSize + 1; the mirrored upper bins are cleared, and the
        // doubled magnitudes make up for them.
        for (int k = frameSize + 2; k < 2 * frameSize; ++k) work_[k] = 0.0f;
        FftInPlace(work_, frameSize, 1);

        for (int k = 0; k < frameSize; ++k) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * k / frameSize);
            accum_[k] += static_cast<float>(2.0 * w * work_[2 * k] / (half * osamp));
        }
        std::memcpy(outQueue_, accum_, sizeof(float) * static_cast<size_t>(stepSize));
        // Also pulls in stepSize zeros from beyond the frame, so the next frame adds onto an empty
        // tail.
        std::memmove(accum_, accum_ + stepSize, sizeof(float) * static_cast<size_t>(frameSize));
        std::memmove(inQueue_, inQueue_ + stepSize, sizeof(float) * static_cast<size_t>(latency));
    }
}

PitchSink::PitchSink() : shifter_(std::make_unique<PitchShifter>()) {}
PitchSink::~PitchSink() = default;

int PitchSink::Process(int16_t* samples, int32_t count, int32_t rate) {
    const float factor = GlobalPitchFactor();
    if (GlobalPitchSteps() == 0 || !samples || count <= 0 || rate <= 0) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    int dumped = 0;
    for (int32_t at = 0; at < count; at += kPitchBlock) {
        const int n = count - at < kPitchBlock ? count - at : kPitchBlock;
        int16_t* s = samples + at;
        for (int i = 0; i < n; ++i) block_[i] = s[i] * 0.000030517578125f;
        TheVoiceLog().DumpShorts("audio_src:", s, n);
        shifter_->Run(factor, n, kPitchFrame, kPitchOversample, static_cast<float>(rate), block_, block_);
        for (int i = 0; i < n; ++i) {
            // Truncated toward zero and held inside 16 bits (a shifted peak
            // can pass full scale).
            float v = block_[i] * 32768.0f;
            // Tested first because a NaN passes both range checks, and converting it to an integer
            // is undefined.
            if (!std::isfinite(v)) v = 0.0f;
            if (v > 32767.0f) v = 32767.0f;
            if (v < -32768.0f) v = -32768.0f;
            s[i] = static_cast<int16_t>(v);
        }
        dumped = TheVoiceLog().DumpShorts("audio_trg:", s, n);
    }
    return dumped;
}
