/*
 * Answers whether an avatar resource id is listed, reading the list from disk at the first query.
 * Loading parses into a local set and swaps it into the shared one only once it is complete; until
 * a load succeeds the loaded flag stays false and queries answer false.
 */
#include "world/actor/avatar_res_list.h"

#include <set>

#include "core/byte_reader.h"
#include "core/disk_file.h"
#include "core/log.h"

namespace {

const char kListFile[] = "resbin\\ov_avatarres.bin";

struct AvatarResSet {
    std::set<int32_t> ids;
    bool loaded = false;
};

AvatarResSet& Set() {
    static AvatarResSet set;
    return set;
}

}  // namespace

bool LoadAvatarResList() {
    AvatarResSet& set = Set();
    set.loaded = false;
    DiskBuffer buffer;
    int length = 0;
    if (ReadWholeDiskFile(kListFile, &buffer, &length) < 0) {
        LogError("load %s error", kListFile);
        return false;
    }
    ByteReader r(buffer.get(), length > 0 ? static_cast<size_t>(length) : 0);
    int32_t count = 0;
    // The count is checked against the bytes present before anything is kept.
    if (!r.I32(count) || count < 0 || static_cast<size_t>(count) > r.Remaining() / 4) {
        LogError("%s: %d ids declared in %d bytes", kListFile, count, length);
        return false;
    }
    std::set<int32_t> ids;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        // The count check above guarantees these four bytes, so the result needs no test.
        r.I32(id);
        ids.insert(id);
    }
    set.ids.swap(ids);
    set.loaded = true;
    return true;
}

bool IsAvatarResListed(int32_t id) {
    AvatarResSet& set = Set();
    // While the file cannot be read, each query tries the disk and logs again.
    if (!set.loaded && !LoadAvatarResList()) return false;
    return set.ids.count(id) != 0;
}

void ClearAvatarResList() {
    Set().ids.clear();
    Set().loaded = false;
}
