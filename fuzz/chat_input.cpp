// Bytes as the chat input gives them: byte 0 bit 0 the "forget" flag, then
// the goal and the typed line (NUL between). The link tag of the game ("/L"
// up to ';') is recognised. Whatever leaves must be one chat record that
// encodes through the tables and decodes back to itself, within its link
// block; a line leaves at most once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/net_fuzz_common.h"
#include "gameapi/chat_input.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "platform/clock.h"
#include "tests/support/link_tag_hook.h"
#include "ui/widget/ui_hooks.h"
#include "world/world_context.h"

namespace {

platform::ManualClock g_clock;
std::vector<uint8_t> g_record;
int g_id = -1;
int g_sent = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string image = FuzzGameCodecImage();
    if (CodecLoadBytes(image.data(), image.size()) != 0) std::abort();
    platform::SetClock(&g_clock);
    SetUiHook(kHookTagParse, GameLinkTagHook);
    SetRequestObserver([](int id, const uint8_t* record) {
        const TypeMeta meta = ClientMessageMeta(id);
        g_id = id;
        ++g_sent;
        g_record.assign(record, record + (meta ? meta.RecordSize() : 0));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    World().chat = ChatState();
    g_clock.AdvanceMs(20000);
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nul = rest.find('\0');
    const std::string goal = nul == std::string::npos ? std::string() : rest.substr(0, nul);
    const std::string line = nul == std::string::npos ? rest : rest.substr(nul + 1);
    g_id = -1;
    g_sent = 0;
    ChatInput(goal.c_str(), line.c_str(), (data[0] & 1) != 0);
    FUZZ_CHECK(g_sent <= 1);
    if (g_id < 0) return 0;
    FUZZ_CHECK(g_id == 12);
    FUZZ_CHECK(!g_record.empty());
    const int linkLength = g_record[4130] | g_record[4131] << 8;
    FUZZ_CHECK(linkLength <= kChatLinkBlockMax);
    static std::vector<uint8_t> wire(kClientMessageCapacity), back;
    const int n = EncodeClientMessage(12, wire.data(), static_cast<int>(wire.size()), g_record.data(),
                                      static_cast<int>(g_record.size()), 0);
    FUZZ_CHECK(n > 0);
    back.assign(g_record.size() + 16, 0);
    FUZZ_CHECK(DecodeClientMessage(12, back.data(), static_cast<int>(back.size()), wire.data(), n, 0) > 0);
    FUZZ_CHECK(std::memcmp(back.data(), g_record.data(), g_record.size()) == 0);
    return 0;
}
