// Byte 0 even: the rest is a line typed by a game master; whatever the
// console does, a line it passes on is a chat record the tables carry, and
// at most one request leaves. Byte 0 odd: the rest drives a generated
// gmcommand.lua (classes with names, counts and command lists of any size
// and kind); the loaded list keeps every class within its limits.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

#include "fuzz/chat_fuzz_common.h"
#include "gameapi/console/gm_command_list.h"
#include "gameapi/console/gm_console.h"

namespace {

struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t Next() { return n ? (--n, *p++) : 0; }
    // A Lua string literal of up to `max` bytes, every byte escaped.
    std::string Literal(size_t max) {
        size_t len = Next() * 4 % (max + 1);
        std::string out = "\"";
        while (len-- && n) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%u", Next());
            out += esc;
        }
        return out + "\"";
    }
};

std::string Value(Bytes& b) {
    switch (b.Next() % 4) {
    case 0: return b.Literal(800);
    case 1: return std::to_string(static_cast<int>(b.Next()) * 997 - 60000);
    case 2: return "{}";
    default: return "nil";
    }
}

std::string GeneratedFile(Bytes& b) {
    std::string names[6];
    std::string file = "gmcommand = {";
    const int classes = b.Next() % 6;
    for (int i = 0; i < classes; ++i) {
        names[i] = b.Next() % 3 ? "c" + std::to_string(i) : b.Literal(200);
        if (b.Next() % 5 == 0) {
            file += Value(b) + ",";
            continue;
        }
        file += "{classname = " + (names[i][0] == '"' ? names[i] : "\"" + names[i] + "\"") + ", num = " + Value(b) + "},";
    }
    file += "}\n";
    for (int i = 0; i < classes; ++i) {
        const std::string key = names[i][0] == '"' ? names[i] : "\"" + names[i] + "\"";
        file += "_G[" + key + "] = {";
        const int commands = b.Next() % 70;
        for (int k = 0; k < commands && b.n; ++k)
            file += b.Next() % 6 ? "{cmd = " + Value(b) + ", desc = " + Value(b) + "}," : Value(b) + ",";
        file += "}\n";
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ChatFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if ((data[0] & 1) == 0) {
        ChatFuzzNextInput();
        const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
        bool handled = true;
        RunGmCommand(line.c_str(), &handled);
        const ChatFuzzSent& sent = ChatFuzzRequests();
        FUZZ_CHECK(sent.count <= 1);
        if (line.compare(0, 2, "//") != 0) FUZZ_CHECK(!handled);
        if (sent.id >= 0) {
            FUZZ_CHECK(sent.id == 12);
            CheckSentChatRecord(sent.record);
        }
        return 0;
    }
    Bytes b{data + 1, size - 1};
    GmCommandList list;
    list.LoadText(GeneratedFile(b).c_str());
    for (const GmCommandClass& c : list.classes()) {
        FUZZ_CHECK(c.name.size() <= GmCommandClass::kNameBytes);
        FUZZ_CHECK(c.commands.size() <= static_cast<size_t>(GmCommandClass::kMaxCommands));
        FUZZ_CHECK(c.ShownCount() >= 0 && c.ShownCount() <= static_cast<int>(c.commands.size()));
        for (const GmCommandEntry& e : c.commands)
            FUZZ_CHECK(e.command.size() <= GmCommandEntry::kCommandBytes && e.desc.size() <= GmCommandEntry::kDescBytes);
    }
    return 0;
}
