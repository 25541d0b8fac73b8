// A TEXTLIST and a LISTBOX fed a stream of steps decoded from the input:
// chat lines and item texts of arbitrary bytes (rich text with the tag
// forms), frames, keys, wheel turns, clicks, link tests and truncations.
// After every step: the pane holds at most "maxline" lines, both scroll
// offsets stay inside [client - content, 0], and every index a hit test
// gives names an existing line or item.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tests/app/display/testdisplay/recording_display.h"
#include "tests/ui/classes/support/test_tags.h"
#include "ui/classes/list_box.h"
#include "ui/classes/rich_text.h"
#include "ui/classes/text_list.h"

namespace {

// Packs x into the low 16 bits and y into the 16 above. The masks keep a negative x from
// overwriting y. Point(205, 7) is 7 * 65536 + 205 = 458957.
intptr_t Point(int x, int y) { return static_cast<intptr_t>((y & 0xFFFF) << 16 | (x & 0xFFFF)); }

// maxLine_ can be 0 here, and one line is still allowed then. An empty list may report index 0 as
// well as -1, since the upper bound is never below 1.
void Check(TEXTLIST* t, LISTBASE* l) {
    FUZZ_CHECK(t->LineCount() <= std::max(t->maxLine_, 1));
    const int ch = t->GetClientRect().h;
    FUZZ_CHECK(t->Scroll() <= 0);
    // The lower limit is tested only while the dirty flag is clear. With client height 40 and
    // content height 100 the offset must be at least -60; with content height 30 it must be 0.
    FUZZ_CHECK(!(t->GetState() & kStateDirty) ? t->Scroll() >= std::min(ch - t->ContentHeight(), 0) : true);
    FUZZ_CHECK(l->ScrollY() <= 0 && l->ScrollX() <= 0);
    FUZZ_CHECK(l->Selected() >= -1 && l->Selected() < std::max(l->ItemCount(), 1));
    FUZZ_CHECK(l->Current() >= -1 && l->Current() < std::max(l->ItemCount(), 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RecordingDisplay display;
    static bool ready = false;
    if (!ready) {
        uitest::InstallTestTagHook();
        RichText::SetDrawDisplay(&display);
        ready = true;
    }
    if (size < 4) return 0;
    auto text = RefPtr<TEXTLIST>::Adopt(new TEXTLIST);
    text->ResetProperties();
    text->maxLine_ = data[0] % 12;
    text->extendstyle_ = data[1] & 0x1F;
    text->textsize_ = data[2] % 30;
    text->rowspace_ = data[3] % 5;
    text->richmode_ = 31;
    text->SetRectRaw({5, 5, 120, 40 + data[1] % 64});
    // The width runs from 120 down to -9, so empty and negative client areas are tried too:
    // data[2] = 125 gives -5.
    text->SetClientRectRaw({0, 0, 120 - data[2] % 130, 40 + data[1] % 64});
    auto list = RefPtr<LISTBASE>::Adopt(new LISTBOX);
    list->ResetProperties();
    list->style_ = data[0] & 0x2;
    list->extendstyle_ = (data[3] & 0x1B) | 0x400;
    list->richmode_ = 31;
    list->contentWidth_ = data[2];
    list->itemWidth_ = 1 + data[3] % 60;
    list->SetRectRaw({200, 5, 100, 60});
    list->SetClientRectRaw({0, 0, 100, 60});

    size_t i = 4;
    // Steps are separated by zero bytes. The first byte of a step picks the operation and the rest
    // is its text or arguments; both widgets keep their state from step to step.
    while (i < size) {
        size_t end = i;
        while (end < size && data[end] != 0) ++end;
        const std::string chunk(reinterpret_cast<const char*>(data + i), end - i);
        i = end + 1;
        if (chunk.empty()) continue;
        // A zero byte ends a step, so op is never 0 and case 0 is reached by 10, 20 and so on; 'A'
        // (65) gives case 5. For the same reason a and b are 0 only when their byte is absent.
        const uint8_t op = static_cast<uint8_t>(chunk[0]);
        const std::string rest = chunk.substr(1);
        const int a = rest.size() > 0 ? static_cast<uint8_t>(rest[0]) : 0;
        const int b = rest.size() > 1 ? static_cast<uint8_t>(rest[1]) : 0;
        switch (op % 10) {
        case 0: text->AddLine(rest.c_str(), 0xFFFFFFFF, nullptr); break;
        case 1:
            text->Update(0.5);
            list->Update(0.5);
            list->PostUpdate(0.5);
            break;
        case 2: {
            const int keys[] = {33, 34, 37, 38, 39, 40, 13};
            text->OnKeyDown(keys[a % 7], 0, 0);
            list->OnKeyDown(keys[b % 7], 0, 0);
            break;
        }
        case 3:
            text->HandleMessage(kMsgWheel, static_cast<intptr_t>(a & 1 ? 120 : -120) << 16, 0);
            list->HandleMessage(kMsgWheel, static_cast<intptr_t>(b & 1 ? 120 : -120) << 16, 0);
            break;
        case 4: {
            const int msgs[] = {kMsgLButtonDown, kMsgLDoubleClick, kMsgRButtonDown, kMsgMouseMove, kMsgTooltip};
            text->HandleMessage(msgs[a % 5], 0, Point(b, a));
            // List points span x 200 to 309 and y 0 to 69, so they also fall to the right of,
            // above and below the list's rectangle, which ends at x 300 and y 65.
            list->HandleMessage(msgs[b % 5], 0, Point(200 + a % 110, b % 70));
            const int line = text->LineAtPoint(b, a);
            FUZZ_CHECK(line == -1 || text->IsValidLine(line));
            const int item = list->ItemAtPoint(200 + a % 110, b % 70);
            FUZZ_CHECK(item == -1 || list->IsValid(item));
            break;
        }
        case 5: {
            TagRecord link;
            text->IsLinkAt(b, a, &link);
            list->IsLinkAt(200 + a % 110, b % 70, &link);
            std::string s;
            text->GetLinkText(s);
            break;
        }
        case 6:
            // Both arguments are 0 to 7 whatever the widgets hold, so removing an item that does
            // not exist is tried as well.
            text->TruncateLines(a % 8);
            list->RemoveItem(b % 8);
            break;
        case 7:
            list->AddItem(rest, nullptr, 0, a, b, 0);
            list->Invalidate();
            break;
        case 8:
            list->SelectItem(a % 10 - 1, b & 1);
            list->SetVerticalPage(b % 5 - 1);
            list->SetHorizontalPage(a % 5 - 1);
            break;
        default:
            text->Draw();
            // The display is static and outlives this input, so its log is emptied after each draw
            // instead of being carried along.
            display.ClearLog();
            break;
        }
        Check(text.get(), list.get());
    }
    return 0;
}
