#pragma once
// The cost conditions of a hair option (a hair style or a hair colour
// record): four of {uint8 kind, -, int16 count, int32 value}. Kind 1 costs
// `value` money, kind 2 `count` of the consumable `value`; other kinds cost
// nothing. The hair list and the hair dialog's rows read them alike.
#include <array>
#include <cstdint>

#include "core/byte_reader.h"

inline constexpr int kHairCostCount = 4;
inline constexpr int kHairCostMoney = 1, kHairCostItem = 2;

struct HairCost {
    int kind = 0;
    int16_t count = 0;
    int32_t value = 0;
};

// The conditions that start at `conditions` (a record plus its price offset).
inline std::array<HairCost, kHairCostCount> ReadHairCosts(const uint8_t* conditions) {
    std::array<HairCost, kHairCostCount> out{};
    for (int i = 0; i < kHairCostCount; ++i) {
        const uint8_t* c = conditions + 8 * i;
        out[static_cast<size_t>(i)] = {c[0], bytes::LoadLeI16(c + 2), bytes::LoadLeI32(c + 4)};
    }
    return out;
}
