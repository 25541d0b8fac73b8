#pragma once
// What the chat request targets share: the game's descriptions and link tag,
// a clock the input moves, the request that left, and the check that a chat
// record is sound and goes through the codec unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/net_fuzz_common.h"
#include "net/proto/codec.h"
#include "net/requests/chat_requests.h"
#include "net/requests/request_writer.h"
#include "platform/clock.h"
#include "tests/support/link_tag_hook.h"
#include "ui/widget/ui_hooks.h"
#include "world/world_context.h"

struct ChatFuzzSent {
    int id = -1;      // the last request's id, -1 for none
    int count = 0;    // requests since the last Reset
    std::vector<uint8_t> record;
    void Reset() {
        id = -1;
        count = 0;
    }
};

inline platform::ManualClock& ChatFuzzClock() {
    static platform::ManualClock clock;
    return clock;
}

inline ChatFuzzSent& ChatFuzzRequests() {
    static ChatFuzzSent sent;
    return sent;
}

inline void ChatFuzzInitialize() {
    std::string image = FuzzGameCodecImage();
    if (CodecLoadBytes(image.data(), image.size()) != 0) std::abort();
    platform::SetClock(&ChatFuzzClock());
    SetUiHook(kHookTagParse, GameLinkTagHook);
    SetRequestObserver([](int id, const uint8_t* record) {
        const TypeMeta meta = ClientMessageMeta(id);
        ChatFuzzSent& sent = ChatFuzzRequests();
        sent.id = id;
        ++sent.count;
        sent.record.assign(record, record + (meta ? meta.RecordSize() : 0));
    });
}

// A fresh chat state, past every rate limit, and no request seen yet.
inline void ChatFuzzNextInput() {
    World().chat = ChatState();
    ChatFuzzClock().AdvanceMs(20000);
    ChatFuzzRequests().Reset();
}

// The chat record that left keeps its link block within its length and
// encodes through the tables and decodes back to itself.
inline void CheckSentChatRecord(const std::vector<uint8_t>& record) {
    FUZZ_CHECK(!record.empty());
    const int linkLength = record[4130] | record[4131] << 8;
    FUZZ_CHECK(linkLength <= kChatLinkBlockMax);
    static std::vector<uint8_t> wire(kClientMessageCapacity), back;
    const int n = EncodeClientMessage(12, wire.data(), static_cast<int>(wire.size()), record.data(),
                                      static_cast<int>(record.size()), 0);
    FUZZ_CHECK(n > 0);
    back.assign(record.size() + 16, 0);
    FUZZ_CHECK(DecodeClientMessage(12, back.data(), static_cast<int>(back.size()), wire.data(), n, 0) > 0);
    FUZZ_CHECK(std::memcmp(back.data(), record.data(), record.size()) == 0);
}
