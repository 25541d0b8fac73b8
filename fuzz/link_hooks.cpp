// Bytes as a chat line from another player, through the game's own
// rich-text hooks: the text is parsed (tag hook), measured and drawn (item
// link text, inline pictures, link targets), then every link and item link
// in it is clicked with the left and the right button. Item links name
// slots of a bag that holds a few items; a link's display text always fits
// its record and is "[name]" or empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "gameapi/tag_hooks.h"
#include "gameapi/ui_hook_table.h"
#include "ui/classes/rich_text.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ItemMgr* items = nullptr;
    if (!items) {
        // A clicked "http" link must never start a browser here.
        setenv("YX_HEADLESS", "1", 1);
        ClearUiHooks();
        RegisterUiHooks();
        items = new ItemMgr;
        items->CreateContainers();
        items->GetContainer(1)->SetAt(0, 3001, 1, 5);
        items->GetContainer(3)->SetAt(0, 1002, 1, 1);
    }
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    RichText rt;
    rt.SetText(text.c_str(), data[0] & 31, data[0] >> 7);
    int w = 400, h = 300;
    rt.Layout(&w, &h, 12, 2, true);
    for (const RichTextItem& item : rt.Items()) {
        if (item.kind != 8 && item.kind != 9) continue;
        if (item.kind == 9) {
            UiItemLinkRecord r;
            std::strncpy(r.tagText, item.text, sizeof r.tagText - 1);
            HookItemLinkText(r);
            const size_t n = strnlen(r.displayText, sizeof r.displayText);
            FUZZ_CHECK(n < sizeof r.displayText);
            FUZZ_CHECK(n == 0 || (r.displayText[0] == '[' && r.displayText[n - 1] == ']'));
        }
        for (int button = 0; button <= 2; ++button) {
            TagRecord click = RichText::RecordFromItem(item);
            click.mode = button;
            HookLinkClicked(click, nullptr);
        }
    }
    UiInlinePictureRecord picture;
    picture.value = static_cast<int8_t>(data[0]) * 16;
    HookDrawRichTag(picture);
    return 0;
}
