/*
 * Feeds generated tones through PitchSink, which changes the samples in place, and checks the
 * result by its frequency, its silence or its peaks. The number of steps is global, so the fixture
 * sets it to 0 around each of its tests, while each sink carries its own signal history.
 * Frequencies are measured only after a stretch at the start, because a fresh sink first puts out
 * silence. One test reads the block sizes back from the voice log, and the last checks the Fourier
 * transform alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <regex>
#include <sstream>

#include "tests/support/test_support.h"
#include "voice/pitch_effect.h"
#include "voice/voice_log.h"

namespace {

constexpr int kRate = 16000;

// The phase starts at 0 on each call, so a longer tone begins with the same samples as a shorter
// one of the same pitch.
std::vector<int16_t> Tone(double hz, int count, double amplitude = 8000.0) {
    std::vector<int16_t> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * i / kRate));
    return s;
}

// Runs samples through a sink in blocks as a component would.
void Feed(PitchSink& sink, std::vector<int16_t>& s, int block = 320) {
    for (size_t at = 0; at < s.size(); at += static_cast<size_t>(block)) {
        // The last block is shorter when the count is no multiple of block.
        const int n = static_cast<int>(std::min(s.size() - at, static_cast<size_t>(block)));
        sink.Process(s.data() + at, n, kRate);
    }
}

// The frequency from the rising zero crossings of a stretch (interpolated).
double Frequency(const std::vector<int16_t>& s, size_t from, size_t to) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from; i + 1 < to; ++i) {
        if (s[i] < 0 && s[i + 1] >= 0) {
            // A straight line between the two samples places the crossing: -100 followed by 300
            // crosses a quarter of the way. The divisor is at least 1, as the first is below zero
            // and the second is not.
            const double t = static_cast<double>(i) + static_cast<double>(-s[i]) / (s[i + 1] - s[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    // Crossings enclose one period fewer than their number: 3 crossings over 100 samples give 2 *
    // 16000 / 100 = 320 Hz. With fewer than two there is no period to measure, so the answer is 0.
    return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0.0;
}

class PitchTest : public ::testing::Test {
protected:
    void SetUp() override { SetGlobalPitch(0); }
    void TearDown() override { SetGlobalPitch(0); }
};

TEST_F(PitchTest, StepsAreClampedAndTheFactorIsAQuarterTonePerStep) {
    EXPECT_EQ(SetGlobalPitch(20), 1);
    EXPECT_EQ(GlobalPitchSteps(), 12);
    // With 24 steps to the octave, 12 steps give 2^(12/24), the square root of 2.
    EXPECT_FLOAT_EQ(GlobalPitchFactor(), static_cast<float>(std::sqrt(2.0)));
    SetGlobalPitch(-20);
    EXPECT_EQ(GlobalPitchSteps(), -12);
    EXPECT_FLOAT_EQ(GlobalPitchFactor(), static_cast<float>(std::sqrt(0.5)));
    SetGlobalPitch(1);
    EXPECT_FLOAT_EQ(GlobalPitchFactor(), static_cast<float>(std::pow(2.0, 1.0 / 24)));
}

TEST_F(PitchTest, ZeroStepsLeaveTheSamplesAlone) {
    PitchSink sink;
    std::vector<int16_t> s = Tone(440, 1000);
    const std::vector<int16_t> before = s;
    EXPECT_EQ(sink.Process(s.data(), 1000, kRate), 0);
    EXPECT_EQ(s, before);
    // With a shift set, an empty block must still return 0 and change nothing.
    SetGlobalPitch(12);
    EXPECT_EQ(sink.Process(s.data(), 0, kRate), 0);
    EXPECT_EQ(s, before);
}

TEST_F(PitchTest, AFreshShifterLagsByAStepAndBlocksAre256) {
    yxtest::TempDir dir;
    // The log must be open before Process runs, since its source dumps are what show the block
    // sizes.
    ASSERT_TRUE(TheVoiceLog().Open((dir / "v.log").c_str(), false));
    SetGlobalPitch(12);
    PitchSink sink;
    std::vector<int16_t> s = Tone(440, 600);
    EXPECT_EQ(sink.Process(s.data(), 600, kRate), 1);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s[static_cast<size_t>(i)], 0) << i;
    // Output starts after the first 256 samples, well before 768.
    std::vector<int16_t> rest = Tone(440, 768);
    // Dropping the first 600 samples leaves 168 that continue the earlier tone without a break in
    // phase, for 768 in all.
    rest.erase(rest.begin(), rest.begin() + 600);
    sink.Process(rest.data(), 168, kRate);
    int loud = 0;
    for (int16_t v : rest) loud += std::abs(v) > 1000;
    EXPECT_GT(loud, 0);
    TheVoiceLog().Close();
    // One source dump per block: 256, 256, 88 values.
    const std::string text = yxtest::ReadFile(dir / "v.log");
    std::vector<int> counts;
    for (size_t at = text.find("audio_src:\n"); at != std::string::npos; at = text.find("audio_src:\n", at + 1)) {
        // 11 is the length of the marker with its line break.
        const size_t from = at + 11;
        size_t end = text.find("  |  ", from);
        end = end == std::string::npos ? text.size() : text.rfind('\n', end);  // before the next line's time
        std::istringstream values(text.substr(from, end - from));
        int n = 0;
        // Reading stops at the first thing that is not a number, so only the samples are counted.
        for (int v; values >> v;) ++n;
        counts.push_back(n);
    }
    // 600 samples then 168: blocks of at most 256.
    EXPECT_EQ(counts, (std::vector<int>{256, 256, 88, 168}));
}

TEST_F(PitchTest, ATritoneUpAndDown) {
    struct Case {
        int steps;
        double expect, tolerance;
    };
    // 440 Hz times 1.4142 is about 622, and times 0.7071 about 311.
    const Case cases[] = {{12, 622.0, 3.0}, {-12, 311.0, 2.0}};
    for (const Case& c : cases) {
        SetGlobalPitch(c.steps);
        PitchSink sink;
        std::vector<int16_t> s = Tone(440, 2 * kRate);
        Feed(sink, s);
        // Only the second of the two seconds is measured, which keeps the silent start out.
        EXPECT_NEAR(Frequency(s, kRate, s.size()), c.expect, c.tolerance) << c.steps;
    }
}

TEST_F(PitchTest, EachSinkKeepsItsOwnVoice) {
    SetGlobalPitch(12);
    PitchSink loud, quiet;
    std::vector<int16_t> tone = Tone(440, kRate), silence(kRate, 0);
    // The sinks take turns block by block, so shared history would put some of the tone into the
    // silence.
    for (size_t at = 0; at < tone.size(); at += 320) {
        loud.Process(tone.data() + at, 320, kRate);
        quiet.Process(silence.data() + at, 320, kRate);
    }
    EXPECT_EQ(silence, std::vector<int16_t>(kRate, 0));
    EXPECT_NEAR(Frequency(tone, kRate / 2, tone.size()), 622.0, 3.0);
}

TEST_F(PitchTest, FullScaleIsClampedNotWrapped) {
    SetGlobalPitch(-12);
    PitchSink sink;
    std::vector<int16_t> s(kRate);
    // Each level lasts 40 samples, so a period is 80 and 16000 / 80 = 200.
    for (int i = 0; i < kRate; ++i) s[static_cast<size_t>(i)] = (i / 40) % 2 ? -32768 : 32767;  // a 200 Hz square
    Feed(sink, s);
    int clamped = 0, jumps = 0;
    for (size_t i = kRate / 4; i + 1 < s.size(); ++i) {
        clamped += s[i] == 32767 || s[i] == -32768;
        // A wrapped overshoot would turn 33000 into -32536, a jump of about 65000 from its
        // neighbour and well over the limit.
        jumps += std::abs(s[i + 1] - s[i]) > 40000;
    }
    // Shows that the limit was really reached; without it, the absence of jumps would prove
    // nothing.
    EXPECT_GT(clamped, 0);
    EXPECT_EQ(jumps, 0);
}

TEST(FftInPlaceTest, ATransformAndItsInverse) {
    for (int n : {8, 1024, 8192}) {
        SCOPED_TRACE(n);
        // Real and imaginary parts alternate, hence 2 * n floats.
        std::vector<float> x(static_cast<size_t>(2 * n));
        for (int k = 0; k < n; ++k) {
            x[static_cast<size_t>(2 * k)] = static_cast<float>(std::cos(2 * M_PI * 3 * k / n));
            x[static_cast<size_t>(2 * k + 1)] = static_cast<float>(std::sin(2 * M_PI * 3 * k / n));
        }
        const std::vector<float> original = x;
        FftInPlace(x.data(), n, -1);
        // All energy in bin 3.
        for (int k = 0; k < n; ++k) {
            const float re = x[static_cast<size_t>(2 * k)], im = x[static_cast<size_t>(2 * k + 1)];
            const float magnitude = std::sqrt(re * re + im * im);
            // The forward transform is not scaled: n values of magnitude 1 add up to n in their
            // own bin and cancel in the others. The tolerance grows with n for the same reason.
            if (k == 3) EXPECT_NEAR(magnitude, n, n * 1e-3);
            else ASSERT_LT(magnitude, n * 1e-3) << k;
        }
        FftInPlace(x.data(), n, 1);
        // Forward and back multiply each value by n, so it is divided out before comparing.
        for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i] / n, original[i], 1e-3) << i;
    }
}

}  // namespace
