#pragma once
// The character page's derived combat values (the "sec_" keys of the player
// view), computed from the attribute block and the timed state modifiers
// with fixed formulas. Server attributes may be anything: products are taken
// in 64 bits and the results saturated to 32.
#include <cstdint>

class CRPGAttrib;
class CRPGStateTable;

struct SecondValue {
    bool isText = false;
    int32_t value = 0;
    char text[16] = {};
};

// False when the key names none of the derived values.
bool ComputeSecondValue(const CRPGAttrib& attribs, const CRPGStateTable& states, int32_t attackSpeedMs,
                        const char* key, SecondValue& out);
