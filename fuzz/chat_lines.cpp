// Arbitrary bytes as a chat text: the system-line pieces give the text back
// whole, none is longer than its limit or ends inside a double-byte
// character; the colour-code strip stays bounded and is settled.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text_util.h"
#include "fuzz/fuzz_check.h"
#include "gameapi/chat_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string text = raw.substr(0, raw.find('\0'));
    const auto lines = BuildChatLines(kChannelSystem, 16, text.c_str(), nullptr, nullptr, "me");
    FUZZ_CHECK(!lines.empty());
    std::string joined;
    for (const ChatLine& l : lines) {
        FUZZ_CHECK(l.line.compare(0, 4, "/C22") == 0);
        const std::string piece = l.line.substr(4);
        FUZZ_CHECK(piece.size() <= static_cast<size_t>(kSystemPieceBytes));
        if (!piece.empty()) FUZZ_CHECK(!IsDbcsLeadByte(piece.c_str(), static_cast<int>(piece.size()) - 1) ||
                                       &l == &lines.back());
        joined += piece;
    }
    FUZZ_CHECK(text.size() > 4095 || joined == text);
    // Player and private lines: the input split into sender, receiver and text.
    const size_t a = text.size() / 3, b = 2 * text.size() / 3;
    const std::string sender = text.substr(0, a), receiver = text.substr(a, b - a), said = text.substr(b);
    const int channels[] = {8, 64, 128, 1024, 2048, 4096, 69637, 3};
    const int channel = channels[size ? data[0] % 8 : 0];
    for (const char* player : {"me", sender.c_str(), receiver.c_str()}) {
        const auto chat = BuildChatLines(channel, 1, said.c_str(), sender.c_str(), receiver.c_str(), player);
        FUZZ_CHECK(chat.size() <= 1);
        for (const ChatLine& l : chat) FUZZ_CHECK(l.full.size() >= l.line.size() && !l.label.empty());
    }
    const std::string stripped = StripColourCodes(text.c_str());
    FUZZ_CHECK(stripped.size() <= 1023);
    FUZZ_CHECK(StripColourCodes(stripped.c_str()) == stripped);
    return 0;
}
