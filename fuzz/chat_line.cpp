// Bytes as a chat line: channel, flags and three texts through AddChatLine
// and AddArenaChatLine. Every fired line evaluates back to exactly its
// values without setting a global; the said text (cut only where the chat
// buffer cuts) ends each player line, stripped of its colour codes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "gameapi/chat_lines.h"
#include "gameapi/ui_event_fire.h"
#include "ui/classes/rich_text.h"
#include "tests/gameapi/support/script_sandbox.h"

namespace {

const int kChannels[] = {1,    2,    8,     16,    32,    64,    128,   256,   512,   1024, 2048,
                         4096, 8192, 16384, 32768, 69633, 69637, 69640, 5,     3};
std::vector<std::pair<int, UiEventArgs>> g_fired;

std::string Field(const std::string& s, size_t& at) {
    const size_t end = s.find('\0', at);
    std::string out = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? s.size() : end + 1;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static bool once = [] {
        SetChatPlayerNameSource([]() -> const char* { return "me"; });
        SetGameUiEventTap([](int index, const UiEventArgs& args) { g_fired.emplace_back(index, args); });
        return true;
    }();
    (void)once;
    const int channel = kChannels[data[0] % (sizeof kChannels / sizeof kChannels[0])];
    const int flags = data[1];
    const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
    size_t at = 0;
    const std::string text = Field(rest, at);
    std::string sender = Field(rest, at);
    const std::string receiver = Field(rest, at);
    if (data[2] & 1) sender = "me";

    g_fired.clear();
    AddChatLine(channel, flags, text.c_str(), sender.c_str(), receiver.c_str());
    AddArenaChatLine(data[2] % 4, text.c_str(), sender.c_str());
    const std::string said = StripColourCodes(CutAsEscaped(text.c_str(), 4096).c_str());
    // A shown name is the name's rich-text parse.
    {
        const std::string link = CutAsEscaped(sender.c_str(), 256);
        RichText parsed;
        parsed.SetText(link.c_str(), 0, 0);
        parsed.RemoveItems(static_cast<int>(RichTextKind::LeadByte));
        std::string expected, shown;
        parsed.GetPlainText(expected);
        ShownNameForm(link, shown);
        FUZZ_CHECK(shown == expected);
    }
    for (const auto& [index, fired] : g_fired) {
        std::string why;
        FUZZ_CHECK(ArgsRoundTrip(fired, why));
        const std::vector<SandboxValue> v = PushedValues(fired);
        FUZZ_CHECK(v.size() == (index == 47 ? 5u : 4u));
        if (index != 47 || channel == 1 || channel == 2) continue;
        const std::string& line = v[2].text;
        FUZZ_CHECK(line.size() >= said.size() && line.compare(line.size() - said.size(), said.size(), said) == 0);
    }
    return 0;
}
