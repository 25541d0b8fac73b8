// Arbitrary bytes as the text of a chat token, read by the slash-code
// recogniser with the token's exact length (nothing terminates it).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/world_fuzz.h"
#include "world/effect/effect_mgr.h"

namespace {
EffectMgr* g_mgr = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("chat_code");
    worldfuzz::InWork in;
    // Emote names of every length up to the field, so names and codes compete.
    worldfuzz::WriteTable("resbin/ov_symbol.bin", 20, 12, [](int i, uint8_t* r) {
        const int key = i * 9;
        std::memcpy(r, &key, 4);
        static const char* const names[12] = {"/a", "/ab", "/abc", "/12", "/smile", "/<x>", "/C0", "/P2",
                                              "/123456789012345", "/S+0", "/[", "/\xD6\xD0\xCE\xC4"};
        std::strncpy(reinterpret_cast<char*>(r + 4), names[i], 16);
    });
    static EffectMgr mgr(nullptr);
    g_mgr = &mgr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // An exact-size copy: reading one byte past the token is caught.
    const size_t n = size - 1;
    std::unique_ptr<char[]> text(new char[n ? n : 1]);
    if (n) std::memcpy(text.get(), data + 1, n);
    ChatCodeToken t;
    t.text = text.get();
    t.textLength = int(n);
    t.flags = data[0] & 1;
    const bool ok = g_mgr->ParseChatCode(t);
    if (ok && (t.length < 0 || size_t(t.length) > n)) __builtin_trap();  // a code never claims more than it has
    int count = int(data[0] >> 4);
    std::string terminated(text.get(), n);
    ParseDigits(terminated.c_str(), count, data[0] & 2);
    return 0;
}
