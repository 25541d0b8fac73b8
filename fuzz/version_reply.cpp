// Version-server replies: the 212-byte head, then an entry list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/version_check.h"

// Runs a reply through the head parser and, if that accepts it, the bytes after the head through
// the entry parser, aborting on overlong texts, an entry count out of range or a refused head that
// was long enough.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    VersionReply r;
    if (ParseVersionReplyHead(bytes.data(), bytes.size(), &r)) {
        if (std::strlen(r.notice) > static_cast<size_t>(kVersionTextMax) || std::strlen(r.second) > static_cast<size_t>(kVersionTextMax))
            std::abort();
        const size_t rest = size - kVersionReplyHead;
        ParseVersionEntries(bytes.data() + kVersionReplyHead, rest, &r);
        if (r.entryCount < 0 || r.entryCount > kVersionEntryArea / 8) std::abort();
    } else if (size >= static_cast<size_t>(kVersionReplyHead)) {
        std::abort();
    }
    // The copy adds the terminating zero that the raw input need not have.
    std::string text(reinterpret_cast<const char*>(data), size);
    ParseDottedVersion(text.c_str());
    return 0;
}
