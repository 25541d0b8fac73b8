#pragma once
// Widget positions and sizes are 32-bit; sums of them are taken in 64 bits
// and brought back saturated, so hostile script values cannot wrap.
#include <algorithm>
#include <cstdint>

inline int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// ceil(a / b), a negative a counting as 0; 0 when b is not positive.
inline int32_t CeilDiv(int64_t a, int64_t b) { return b > 0 ? Clamp32((std::max<int64_t>(a, 0) + b - 1) / b) : 0; }
