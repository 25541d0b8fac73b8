// Bytes as a chat line typed by the player: byte 0 the kind, byte 1 the
// auto-reply value (shifted right once), then the target name and the text
// (NUL between). There is no main player, so no line is a game master's. The
// link tag of the game ("/L" up to ';') is recognised. Whatever leaves must
// encode through the tables and decode back to the same record, its text
// fields terminated and its link block within its length.
#include <cstddef>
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

namespace {

platform::ManualClock g_clock;
std::vector<uint8_t> g_record;
int g_id = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string image = FuzzGameCodecImage();
    if (CodecLoadBytes(image.data(), image.size()) != 0) std::abort();
    platform::SetClock(&g_clock);
    SetUiHook(kHookTagParse, GameLinkTagHook);
    SetRequestObserver([](int id, const uint8_t* record) {
        const TypeMeta meta = ClientMessageMeta(id);
        g_id = id;
        g_record.assign(record, record + (meta ? meta.RecordSize() : 0));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int kind = data[0] % 24;
    World().chat = ChatState();
    g_clock.AdvanceMs(20000);
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t nul = rest.find('\0');
    const std::string name = nul == std::string::npos ? std::string() : rest.substr(0, nul);
    const std::string text = nul == std::string::npos ? rest : rest.substr(nul + 1);
    g_id = -1;
    CmdChat(name.c_str(), text.c_str(), kind, data[1] >> 1);
    if (g_id < 0) return 0;
    FUZZ_CHECK(g_id == 12);
    FUZZ_CHECK(!g_record.empty());
    const int linkLength = g_record[4130] | g_record[4131] << 8;
    FUZZ_CHECK(linkLength <= kChatLinkBlockMax);
    static std::vector<uint8_t> wire(kClientMessageCapacity), back;
    const int n = EncodeClientMessage(12, wire.data(), static_cast<int>(wire.size()), g_record.data(), static_cast<int>(g_record.size()), 0);
    FUZZ_CHECK(n > 0);
    back.assign(g_record.size() + 16, 0);
    FUZZ_CHECK(DecodeClientMessage(12, back.data(), static_cast<int>(back.size()), wire.data(), n, 0) > 0);
    FUZZ_CHECK(std::memcmp(back.data(), g_record.data(), g_record.size()) == 0);
    return 0;
}
