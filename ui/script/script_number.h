#pragma once
// Script numbers are doubles; the client stores them in 32-bit integers.
// The conversion truncates toward zero and keeps the low 32 bits, as the
// original's 64-bit float-to-integer step did (4294967295 gives -1, so colours
// written as plain numbers survive). NaN, infinities and values beyond the
// 64-bit range give 0. Never undefined behaviour.
#include <cstdint>
#include <string>

int32_t TruncToInt32(double value);
uint32_t TruncToUint32(double value);
// A double as float without overflow: values beyond the float range become
// the infinity of their sign.
float ToFloatSaturated(double value);
// Lua's reading of a text as a number: decimal or 0x hexadecimal, blanks
// around it allowed, nothing else. False when the text is no number.
bool ScriptTextToNumber(const std::string& text, double& out);
// Lua's text of a number ("%.14g").
std::string ScriptNumberText(double value);
