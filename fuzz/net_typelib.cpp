// Description images: either raw bytes, or the game's image with the input's
// (offset, byte) patches applied; a loaded image is then walked by every
// operation with the input as record and as wire bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/net_fuzz_common.h"
#include "net/proto/typelib.h"

static std::string g_base;
static volatile size_t g_sink;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_base = FuzzGameCodecImage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string image;
    if (size >= 2 && data[0] == 0x55 && data[1] == 0x44) {
        image.assign(reinterpret_cast<const char*>(data), size);
    } else {
        image = g_base;
        for (size_t i = 0; i + 3 <= size && i < 192; i += 3) {
            size_t at = ((size_t{data[i]} << 8 | data[i + 1]) * 7919u) % image.size();
            image[at] = static_cast<char>(data[i + 2]);
        }
    }
    std::string why;
    auto lib = TypeLibLoadBytes(image.data(), image.size(), &why);
    if (!lib) return 0;
    static std::vector<uint8_t> rec(200000), wire(200000);
    const size_t n = size < rec.size() ? size : rec.size();
    if (n) std::memcpy(rec.data(), data, n);
    // A few metas per input, picked by its bytes: walking all of them for every
    // input would leave the fuzzer a handful of runs per second.
    const int count = lib->MetaCount();
    for (int pick = 0; pick < 4 && count > 0; ++pick) {
        const int k = static_cast<int>((size > static_cast<size_t>(pick) ? data[size - 1 - pick] : pick) % count);
        TypeMeta m = TypeLibMetaAt(*lib, k);
        const int recSize = m.RecordSize() < 150000 ? m.RecordSize() : 150000;
        for (int version : {0, 614}) {
            TypeSpan out{wire.data(), static_cast<int>(wire.size())};
            TypeConstSpan src{rec.data(), recSize};
            TypeMetaPack(m, &out, &src, version);
            TypeSpan back{rec.data(), static_cast<int>(rec.size())};
            TypeConstSpan in{data, static_cast<int>(size)};
            TypeMetaUnpack(m, &back, &in, version);
            std::string text;
            TypeMetaDumpString(m, &text, {rec.data(), recSize}, version, version != 0);
            TypeMetaToXml(m, &text, {rec.data(), recSize}, version);
            g_sink = g_sink + text.size() + static_cast<size_t>(out.size);
        }
    }
    if (size > 0 && data[0] % 16 == 0)
        g_sink = g_sink + TypeLibXmlText(*lib, false).size() + TypeLibDescribeText(*lib).size() + TypeLibHeaderText(*lib, "x.h", "m").size();
    return 0;
}
