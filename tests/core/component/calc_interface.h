#pragma once
// The interface of the test component library and its ids.
#include "core/component.h"

inline constexpr Clsid kClsidCalc{0x6B1E2C40, 0x93A1, 0x4D0F, {0x8E, 0x11, 0x2A, 0x57, 0xC3, 0x90, 0x04, 0xBD}};
inline constexpr Iid kIidICalc{0x6B1E2C41, 0x93A1, 0x4D0F, {0x8E, 0x11, 0x2A, 0x57, 0xC3, 0x90, 0x04, 0xBD}};

class ICalc : public IUnknown {
public:
    virtual int32_t Add(int32_t a, int32_t b) = 0;
    virtual int32_t Objects() = 0;  // live objects of the library
};
