// Arbitrary suit-look and two-person action tables, of any record size, and
// arbitrary worn items through the costume rules' readers: names stay within
// their fields and the caller's buffer, and matches obey the table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/byte_reader.h"
#include "core/res_table.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_fuzz.h"
#include "world/actor/costume_rules.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("costume_rules");
    return 0;
}

namespace {

// Bytes of the input from `at` on, wrapping; zeros once it is empty.
struct Source {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return size ? data[at++ % size] : 0; }
    int32_t Int() {
        // Small values often, so records match items now and then.
        const uint8_t mode = Byte();
        if (mode < 160) return mode & 3;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return static_cast<int32_t>(v);
    }
};

void WriteRecords(const char* path, int size, int count, Source& in) {
    worldfuzz::WriteTable(path, size, count, [&](int, uint8_t* r) {
        for (int k = 0; k + 4 <= size; k += 4) bytes::StoreLe32(r + k, static_cast<uint32_t>(in.Int()));
        // Text fields without a terminator now and then.
        for (int k = 48; k < size && k < 112; ++k)
            if (in.Byte() & 1) r[k] = static_cast<uint8_t>('A' + k % 26);
    });
}

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::InWork work;
    Source in{data, size};
    const int lookSize = 4 + in.Byte() % 120;
    const int actionSize = 4 + in.Byte() % 140;
    const int count = in.Byte() % 9;
    WriteRecords("resbin/ov_avatarspec.bin", lookSize, count, in);
    WriteRecords("resbin/ov_avtaction.bin", actionSize, count, in);
    CResTable suitLooks("ov_avatarspec.bin");
    CResTable actions("ov_avtaction.bin");

    int32_t worn[4];
    for (int32_t& w : worn) w = in.Int();
    SuitLookRecord look;
    if (FindSuitLookRecord(&suitLooks, worn, look)) {
        FUZZ_CHECK(suitLooks.recordSize >= kSuitLookReadSize);
        FUZZ_CHECK(look.Matches(worn));
        FUZZ_CHECK(Terminated(look.effect, sizeof look.effect));
        FUZZ_CHECK(look.EffectMs() / 1000 == look.effectSeconds || look.EffectMs() == INT32_MAX ||
                   look.EffectMs() == INT32_MIN);
    }

    int32_t own[kAvatarActionParts], partner[kAvatarActionParts];
    for (int32_t& v : own) v = in.Int();
    for (int32_t& v : partner) v = in.Int();
    char name[40];
    for (int mode = -1; mode <= 2; ++mode) {
        const int bufferSize = in.Byte() % 40;
        std::memset(name, 'z', sizeof name);
        const int r = MatchAvatarActionRecords(&actions, mode, own, partner, name, bufferSize);
        FUZZ_CHECK(r == 0 || (r == 1 && mode == 0) || (r == 2 && mode == 1));
        if (r) FUZZ_CHECK(actions.recordSize >= kAvatarActionReadSize);
        if (bufferSize > 0 && r) FUZZ_CHECK(Terminated(name, static_cast<size_t>(bufferSize)));
        // Nothing is written past the caller's size.
        for (int k = bufferSize; k < static_cast<int>(sizeof name); ++k) FUZZ_CHECK(name[k] == 'z');
    }
    char actionName[kCostumeTextSize + 1];
    if (FindAvatarActionName(&actions, in.Int(), actionName, sizeof actionName))
        FUZZ_CHECK(Terminated(actionName, sizeof actionName));

    const BigAvatarSet* set = FindBigAvatarSet(in.Int() ? 21858 : in.Int(), in.Int() ? 29599 : in.Int(), 28564);
    if (set) FUZZ_CHECK(set->bigWing == kBigAvatarWing);
    return 0;
}
