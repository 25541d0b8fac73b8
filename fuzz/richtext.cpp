// Rich text over arbitrary bytes: parse with the tag forms, lay out, draw,
// hit-test, truncate and read back. The first four bytes pick the box, the
// text size and the allowed tags.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/app/display/testdisplay/recording_display.h"
#include "tests/ui/classes/support/test_tags.h"
#include "ui/classes/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RecordingDisplay display;
    static bool ready = false;
    if (!ready) {
        uitest::InstallTestTagHook();
        SetUiHook(kHookItemLinkText, [](void* r, WIDGET*) {
            auto* rec = static_cast<UiItemLinkRecord*>(r);
            strcpy(rec->displayText, "[item]");
            rec->colourIndex = 2;
            return 1;
        });
        RichText::SetDrawDisplay(&display);
        ready = true;
    }
    if (size < 4) return 0;
    const int width = data[0] * 2, height = data[1] * 2, textSize = data[2] % 40, mask = data[3] & 31;
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    RichText rt;
    rt.SetText(text.c_str(), mask, data[3] >> 7);
    int w = width, h = height;
    rt.Layout(&w, &h, textSize, data[0] % 5, true);
    for (int i = -1; i <= static_cast<int>(rt.Lines().size()); ++i) rt.GetLineHeight(i);
    rt.Draw(3, 4, width, height, textSize, data[1] % 5, 0xFFFFFFFF, 0xFF000000, 0xFF0000FF,
            static_cast<uint32_t>(data[2]) << 20 | (data[3] & 0xF), data[0] & 1, 8);
    display.ClearLog();
    TagRecord out;
    for (int py = 0; py < height; py += 7)
        for (int px = 0; px < width; px += 9) rt.HitTest(&out, px, py, 0, 0, width, height, textSize, 0, data[3] & 0xF);
    // A new text before the next layout: the old line table must not be used.
    rt.SetText(text.c_str() + text.size() / 2, mask, 0);
    rt.HitTest(&out, width / 2, height / 2, 0, 0, width, height, textSize, 0, 0);
    rt.MeasureRange(data[0] - 128, data[1], textSize);
    rt.Truncate(data[2]);
    std::string plain;
    rt.GetPlainText(plain);
    rt.ReplaceText(data[0], ".", "x");
    rt.RemoveItems(data[1] % 10);
    return 0;
}
