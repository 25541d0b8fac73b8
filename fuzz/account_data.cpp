// Account files of every version: the input is read as it stands and, with its
// first byte choosing a known version, as the body of that version. Whatever
// loads must save as the current version and read back to the same bytes.
// As account.dat on disk, a file that fails to load is never saved over: it is
// still there after the object is gone, or kept aside as account.dat.bad.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "platform/fs.h"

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

std::string ReadAll(const std::string& path) {
    std::string bytes;
    platform::ReadWholeFile(path, &bytes);
    return bytes;
}

void CheckOnDisk(const std::vector<uint8_t>& bytes) {
    // One scratch folder for the run, removed at exit.
    static const struct Folder {
        Folder() : path(platform::MakeTempPath("yx_account_fuzz")) { platform::MakeDirs(path); }
        ~Folder() { platform::RemoveTree(path); }
        std::string path;
    } folder;
    AccountData::Options detached;
    detached.playback = true;
    AccountData probe(detached);
    if (probe.Read(bytes) || (bytes.size() >= 4 && probe.readVersion == 108)) return;  // may be replaced
    const std::string file = folder.path + "/account.dat";
    const std::string bad = file + ".bad";
    const std::string before(bytes.begin(), bytes.end());
    platform::DeleteFile(bad);
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(before.data(), 1, before.size(), f);
        std::fclose(f);
    }
    if (ReadAll(file) != before) std::abort();
    AccountData::Options o;
    o.path = file;
    {
        AccountData a(o);
        a.loginName = "changed";
    }
    if (ReadAll(file) != before && ReadAll(bad) != before) std::abort();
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
    // Saving goes to the disk and syncs: one input in eight takes that road.
    if (size % 8 == 0) CheckOnDisk(body);
    return 0;
}
