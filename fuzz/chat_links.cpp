// Byte 0 is the text's length (at most the input); the text follows, then
// the attachment. The attachment is decoded into the store and the text's
// index links rewritten; what reads no entry leaves the text as it came.
// The shown line then goes out again: its links to stored items encode into
// an attachment within the request's field or the line is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "world/chat/chat_link_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static ChatLinkStore& store = *new ChatLinkStore;
    const size_t textLength = std::min<size_t>(data[0], size - 1);
    const std::string text(reinterpret_cast<const char*>(data + 1), textLength);
    // The attachment in a buffer of its own size, so a read past it is caught.
    const std::vector<uint8_t> attachment(data + 1 + textLength, data + size);
    const int before = store.size();
    const int32_t nextBefore = store.nextLinkId();
    const std::string shown = store.DecodeLinks(text, attachment.empty() ? nullptr : attachment.data(),
                                                static_cast<int>(attachment.size()));
    FUZZ_CHECK(store.size() <= ChatLinkStore::kMaxItems);
    FUZZ_CHECK(store.nextLinkId() >= nextBefore);
    if (store.nextLinkId() == nextBefore) FUZZ_CHECK(shown == text && store.size() == before);
    std::string sent, line;
    if (store.EncodeLinks(shown, sent, line))
        FUZZ_CHECK(sent.size() <= ChatLinkStore::kMaxAttachment);
    else
        FUZZ_CHECK(sent.empty());
    return 0;
}
