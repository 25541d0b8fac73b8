#pragma once
// What the text benchmarks share: the GBK chat line they lay out and draw, the
// display they draw it on, and the plain text a drawn line shows.

#include <filesystem>
#include <string>

#include "app/display_loader.h"
#include "bench/kestrix_open.h"
#include "platform/dynlib.h"
#include "tests/ui/classes/support/test_tags.h"
#include "ui/classes/rich_text.h"

namespace bench {

// "[world] name: text" in GBK with a colour code and, every third line, a link.
inline std::string ChatLine(int i) {
    std::string s = "/C0" + std::to_string(1 + i % 9) + "[\xCA\xC0\xBD\xE7]/C00 ";
    s += "\xCD\xE6\xBC\xD2" + std::to_string(i) + ": ";
    if (i % 3 == 0) s += "/<go>\xC0\xB4\xD5\xE2\xC0\xEF/<> ";
    s += "\xBD\xF1\xCC\xEC\xB5\xC4\xCC\xEC\xC6\xF8\xD5\xE6\xBA\xC3 hello " + std::to_string(i * 7);
    return s;
}

// Kestrix.so behind the program's display loader, with rich text drawing
// through the loader and the test tags recognised, as the chat pane draws.
struct ChatDisplay {
    platform::DynamicLibrary library;
    IDisplay* raw = nullptr;
    DisplayLoader loader;

    // False (with the reason on stderr) when the display cannot start.
    bool Open(const std::filesystem::path& game) {
        raw = OpenKestrix(library, game);
        if (!raw) return false;
        loader.Attach(raw);
        RichText::SetDrawDisplay(&loader);
        uitest::InstallTestTagHook();
        return true;
    }
};

// The characters a laid-out line shows (its text and link items), to draw as plain text.
inline std::string ShownText(const RichText& line) {
    std::string p;
    for (const RichTextItem& item : line.Items())
        if (item.kind <= 1) p += item.text;
    return p;
}

}  // namespace bench
