// Bytes as the chat input gives them: byte 0 bit 0 the "forget" flag, then
// the goal and the typed line (NUL between). The link tag of the game ("/L"
// up to ';') is recognised. Whatever leaves must be one chat record that
// encodes through the tables and decodes back to itself, within its link
// block; a line leaves at most once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/chat_fuzz_common.h"
#include "gameapi/chat_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ChatFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ChatFuzzNextInput();
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nul = rest.find('\0');
    const std::string goal = nul == std::string::npos ? std::string() : rest.substr(0, nul);
    const std::string line = nul == std::string::npos ? rest : rest.substr(nul + 1);
    ChatInput(goal.c_str(), line.c_str(), (data[0] & 1) != 0);
    const ChatFuzzSent& sent = ChatFuzzRequests();
    FUZZ_CHECK(sent.count <= 1);
    if (sent.id < 0) return 0;
    FUZZ_CHECK(sent.id == 12);
    CheckSentChatRecord(sent.record);
    return 0;
}
