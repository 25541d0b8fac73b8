// Bytes as a chat line typed by the player: byte 0 the kind, byte 1 the
// auto-reply value (shifted right once), then the target name and the text
// (NUL between). There is no main player, so no line is a game master's. The
// link tag of the game ("/L" up to ';') is recognised. Whatever leaves must
// encode through the tables and decode back to the same record, its text
// fields terminated and its link block within its length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/chat_fuzz_common.h"
#include "net/requests/chat_requests.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ChatFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int kind = data[0] % 24;
    ChatFuzzNextInput();
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t nul = rest.find('\0');
    const std::string name = nul == std::string::npos ? std::string() : rest.substr(0, nul);
    const std::string text = nul == std::string::npos ? rest : rest.substr(nul + 1);
    CmdChat(name.c_str(), text.c_str(), kind, data[1] >> 1);
    const ChatFuzzSent& sent = ChatFuzzRequests();
    if (sent.id < 0) return 0;
    FUZZ_CHECK(sent.id == 12);
    CheckSentChatRecord(sent.record);
    return 0;
}
