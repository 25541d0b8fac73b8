#pragma once
// Tones and what a speaker file heard: the voice suites write a microphone
// file, read 16 kHz mono 16-bit samples back and find their loudest second
// and its strongest frequency.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/test_support.h"

namespace voicetest {

inline constexpr int kToneRate = 16000;

inline void WriteTone(const std::filesystem::path& file, double hz, double seconds, int amplitude) {
    std::vector<int16_t> s(static_cast<size_t>(seconds * kToneRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(hz > 0 ? amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / kToneRate) : 0);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
}

inline std::vector<int16_t> ReadSamples(const std::filesystem::path& file) {
    const std::string bytes = yxtest::ReadFile(file);
    std::vector<int16_t> s(bytes.size() / 2);
    if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// The loudest second of a recording: its RMS and where it starts.
inline double LoudestSecond(const std::vector<int16_t>& s, size_t* start) {
    double best = 0;
    *start = 0;
    for (size_t at = 0; at + kToneRate <= s.size(); at += kToneRate / 4) {
        double sum = 0;
        for (size_t i = at; i < at + kToneRate; ++i) sum += double(s[i]) * s[i];
        const double rms = std::sqrt(sum / kToneRate);
        if (rms > best) {
            best = rms;
            *start = at;
        }
    }
    return best;
}

// The power of one frequency in the second from start.
inline double PowerAt(const std::vector<int16_t>& s, size_t start, double hz) {
    double re = 0, im = 0;
    for (size_t i = 0; i < kToneRate && start + i < s.size(); ++i) {
        const double w = 2 * M_PI * hz * double(i) / kToneRate;
        re += s[start + i] * std::cos(w);
        im += s[start + i] * std::sin(w);
    }
    return re * re + im * im;
}

// How clearly every one of some tones stands out in a recording: over each
// second (quarter-second steps), the weakest tone's power over the power at
// an off frequency; the best second's figure. A loaded machine may break a
// second or two of a stream, so no one second is taken on trust.
inline double ClearestSecond(const std::vector<int16_t>& s, const std::vector<double>& hzs, double offHz) {
    double best = 0;
    for (size_t at = 0; at + kToneRate <= s.size(); at += kToneRate / 4) {
        const double off = std::max(PowerAt(s, at, offHz), 1.0);
        double weakest = -1;
        for (double hz : hzs) {
            const double ratio = PowerAt(s, at, hz) / off;
            if (weakest < 0 || ratio < weakest) weakest = ratio;
        }
        best = std::max(best, weakest);
    }
    return best;
}

// The strongest frequency of one second between 200 and 1500 Hz, to 0.25 Hz.
inline double PeakHz(const std::vector<int16_t>& s, size_t start) {
    auto power = [&](double hz) { return PowerAt(s, start, hz); };
    double best = 200, bestPower = 0;
    for (double hz = 200; hz <= 1500; hz += 1) {
        const double p = power(hz);
        if (p > bestPower) bestPower = p, best = hz;
    }
    for (double hz = best - 1; hz <= best + 1; hz += 0.25) {
        const double p = power(hz);
        if (p > bestPower) bestPower = p, best = hz;
    }
    return best;
}

}  // namespace voicetest
