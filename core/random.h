#pragma once
// The client's random numbers: 0..32767 as the C library's rand() gives them
// on the original platform, so formulas that assume that range stay in bounds
// and a seeded run repeats exactly. Subsystems that reseed keep their own.
#include <cstdint>

class RandomGenerator {
public:
    static constexpr int kMax = 0x7FFF;
    explicit RandomGenerator(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; }
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & kMax);
    }

private:
    uint32_t state_;
};

// The process-wide generator (seeded by the client run).
RandomGenerator& GlobalRandom();
inline int YxRand() { return GlobalRandom().Next(); }
inline void YxSrand(uint32_t seed) { GlobalRandom().Seed(seed); }
