/*
 * Turns a "sec_" key into one number, or a short text, for the character page. ComputeSecondValue
 * wraps the attribute block and the state table in Inputs, matches the rest of the key against a
 * fixed list and hands the attribute ids to one of the formulas above it. The formulas keep no
 * state; they work in 64 bits or doubles and narrow the result to 32 bits.
 */
#include "gameapi/pages/second_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "world/skill/rpg_attrib.h"
#include "world/skill/rpg_state.h"

namespace {

constexpr int kLevel = 42;
constexpr int64_t kAbsorbCap = 75;

struct Inputs {
    const CRPGAttrib& a;
    const CRPGStateTable& s;
    int64_t Attr(int type) const { return a.GetValue(type); }
    int64_t Amount(int type) const { return s.GetModifiers(type).flat; }
    int64_t Percent(int type) const { return s.GetModifiers(type).percent; }
};

int32_t Saturate(double v) {
    if (!(v > INT32_MIN)) return INT32_MIN;  // NaN too
    if (v >= INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(v);
}
int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Absorption added flat: a share of the resistance that falls with level.
int32_t AbsorbAdd(const Inputs& in, int resist, double base, double perStep, int added, int state) {
    const int64_t a = in.Attr(resist);
    const int64_t c = a + a * in.Percent(resist) / 100 + in.Amount(resist);
    // One step for each six levels from 60, cut towards zero. At level 72 d is 2, so a base of
    // 0.35 with 0.02 a step gives 0.31, and a resistance of 1000 adds 310. At level 54 and below d
    // is negative and the share grows past its base.
    const int64_t d = (in.Attr(kLevel) - 60) / 6;
    const double share = std::trunc((base - perStep * static_cast<double>(d)) * static_cast<double>(c) + 0.5);
    return Saturate(static_cast<double>(Saturate(share)) + static_cast<double>(in.Attr(added) + in.Amount(state)));
}

int32_t AbsorbMul(const Inputs& in, int resist, int added, int state) {
    // Four percent of the resistance, rounded; the cap of 75 is reached at 1863 and holds this
    // share alone, since the added attribute and the state percentage come on top.
    const int64_t share = std::min<int64_t>(static_cast<int64_t>(std::trunc(in.Attr(resist) * 0.04 + 0.5)), kAbsorbCap);
    return Saturate(share + in.Attr(added) + in.Percent(state));
}

int32_t Critical(const Inputs& in, int rate, int level) {
    // With no percentages 100 points of rate or 10 of level add 1: 500 and 3 give 5 + 5 + 0.3,
    // floored to 10.
    const double v = 5.0 + static_cast<double>(in.Attr(rate) + in.Amount(rate)) * static_cast<double>(100 + in.Percent(rate)) * 0.0001 +
                     static_cast<double>(in.Attr(level) + in.Amount(level)) * static_cast<double>(100 + in.Percent(level)) * 0.001;
    return static_cast<int32_t>(std::clamp(std::floor(v), 5.0, 95.0));
}

int32_t Final(const Inputs& in, int type) {
    // Both factors fit 33 bits; their product is taken in doubles to stay clear of overflow.
    const double v = static_cast<double>(in.Attr(type) + in.Amount(type)) * static_cast<double>(100 + in.Percent(type)) / 100.0;
    return Saturate(std::trunc(v));
}

void AttacksPerSecond(int32_t intervalMs, SecondValue& out) {
    const int32_t t = intervalMs <= 0 ? 1000 : intervalMs;
    const double f = std::min(1000.0 / t, 99.0);
    // Only a whole rate passes as a number: 500 ms gives 2, 1500 ms the text "0.7". At 10 ms the
    // cap makes 99 differ from 100, so the text is "99.0".
    if (static_cast<double>(1000 / t) == f) {
        out.value = static_cast<int32_t>(f);
        return;
    }
    out.isText = true;
    std::snprintf(out.text, sizeof out.text, "%.1f", f);
}

}  // namespace

bool ComputeSecondValue(const CRPGAttrib& attribs, const CRPGStateTable& states, int32_t attackSpeedMs,
                        const char* key, SecondValue& out) {
    // Cleared first, so an unknown key leaves a blank value behind, not the last one.
    out = SecondValue();
    if (!key || std::strncmp(key, "sec_", 4) != 0) return false;
    const Inputs in{attribs, states};
    const char* k = key + 4;
    auto is = [k](const char* name) { return std::strcmp(k, name) == 0; };
    if (is("hurtabsorb_add")) out.value = AbsorbAdd(in, 124, 0.35, 0.02, 128, 69);
    else if (is("hurtabsorb_mul")) out.value = AbsorbMul(in, 124, 130, 69);
    else if (is("mhurtabsorb_add")) out.value = AbsorbAdd(in, 125, 1.2, 0.05, 129, 70);
    else if (is("mhurtabsorb_mul")) out.value = AbsorbMul(in, 125, 131, 70);
    else if (is("critical")) out.value = Critical(in, 23, 134);
    else if (is("mcritical")) out.value = Critical(in, 66, 135);
    else if (is("finalhit")) out.value = Final(in, 126);
    else if (is("finalflee")) out.value = Final(in, 127);
    else if (is("aspd")) AttacksPerSecond(attackSpeedMs, out);
    else return false;
    return true;
}
