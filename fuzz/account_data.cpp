// Account files of every version: the input is read as it stands and, with its
// first byte choosing a known version, as the body of that version. Whatever
// loads must save as the current version and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/account_data.h"
#include "core/byte_reader.h"

namespace {

void Check(const std::vector<uint8_t>& bytes) {
    AccountData::Options o;
    o.playback = true;  // never touch account.dat
    AccountData a(o);
    if (!a.Read(bytes)) return;
    std::vector<uint8_t> saved = a.WriteBytes();
    AccountData b(o);
    if (!b.Read(saved)) std::abort();
    if (b.WriteBytes() != saved) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> raw(data, data + size);
    Check(raw);
    if (size == 0) return 0;
    int pick = data[0] % 145;
    int version = pick == 144 ? 108 : 115 + pick;
    std::vector<uint8_t> body(4);
    bytes::StoreLe32(body.data(), static_cast<uint32_t>(version));
    body.insert(body.end(), data + 1, data + size);
    Check(body);
    return 0;
}
