#pragma once
// The two compressions of package archives, one small function each way.
// Unpacking succeeds only when the stored bytes give exactly outSize bytes.
#include <cstddef>
#include <cstdint>
#include <string>

// Method 100: one zlib stream.
bool ZlibUnpack(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize);
bool ZlibPack(const uint8_t* in, size_t inSize, std::string* stored);
// Method 101: 5 LZMA property bytes, then the raw LZMA stream.
bool LzmaUnpack(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize);
bool LzmaPack(const uint8_t* in, size_t inSize, std::string* stored);
