// Bytes as list rows and custom buffers. The first byte picks the part:
// even, a feature layer that answers every list kind with a row cut from the
// input (texts left unterminated, numbers negative or huge, columns and
// flags anywhere) drawn through hook 17 for each list kind at random rows;
// odd, widgets of random kinds whose buffers hold random bytes, through the
// custom drawing hook, the script table and "buffervalue" hooks, and tree
// nodes of the typed trees. Drawing goes to a display that checks each text
// is terminated within its row's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <lauxlib.h>
#include <lua.h>

#include "tests/gfx/fake_display.h"
#include "fuzz/fuzz_check.h"
#include "gameapi/custom_draw_hook.h"
#include "gameapi/rows/custom_buffer.h"
#include "gameapi/rows/list_rows.h"
#include "gameapi/slots/slot_draw.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_hooks.h"
#include "world/world_features.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;

class RowSource : public WorldFeatures {
public:
    bool GetListRow(int kind, int index, ListRow& row) override {
        if (g_size == 0) return false;
        const size_t at = static_cast<size_t>(kind * 7 + index) % g_size;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&row);
        for (size_t i = 0; i < sizeof row; ++i) bytes[i] = g_data[(at + i) % g_size];
        return (g_data[at] & 7) != 0;
    }
    bool GetTreeChildren(int, int64_t, std::vector<int64_t>& children) override {
        for (size_t i = 0; i < g_size && i < 3000; ++i) children.push_back(static_cast<int8_t>(g_data[i]) * 1000003LL);
        return true;
    }
};

// Every text a row draws is terminated and no longer than a row's text.
class CheckingDisplay : public gfxtest::FakeDisplay {
public:
    int DrawText(int, int, const char* text, unsigned, int, unsigned) override { return Check(text); }
    int DrawTextBox(int, int, int, int, const char* text, int, int, unsigned, unsigned) override { return Check(text); }
    int Check(const char* text) {
        FUZZ_CHECK(text != nullptr);
        FUZZ_CHECK(std::strlen(text) < 600);
        return 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RowSource source;
    static CheckingDisplay display;
    static lua_State* L = luaL_newstate();
    static bool ready = false;
    if (!ready) {
        setenv("YX_HEADLESS", "1", 1);
        RegisterListRowRoutines();
        ready = true;
    }
    if (size < 2) return 0;
    g_data = data + 1;
    g_size = size - 1;
    SetWorldFeatures(&source);
    if ((data[0] & 1) == 0) {
        for (size_t at = 1; at + 4 <= size; at += 4) {
            UiItemDrawRecord r;
            // Every list kind from 103, and the wardrobe list (45).
            r.ids.dragtype = data[at] % 93 == 92 ? 45 : 103 + data[at] % 93;
            r.ids.index = static_cast<int8_t>(data[at + 1]) * (data[at + 2] & 1 ? 1 : 40);
            r.w = data[at + 2];
            r.h = data[at + 3] & 63;
            r.state = data[at + 3];
            HookDrawSlot(r, &display);
        }
        // What the rows queued for after the draw (the wardrobe's places) runs.
        DrawUi(nullptr);
    } else {
        for (size_t at = 1; at + 6 <= size; at += 6) {
            WIDGET* w = new WIDGET;
            CustomBuffer& b = w->GetCustomBuffer();
            b.kind = static_cast<int8_t>(data[at]);
            b.data.assign(data + at + 1, data + at + 1 + (data[at + 1] & 31 ? (size - at - 1 < 40 ? size - at - 1 : 40) : 0));
            HookCustomDraw(&b, w, &display);
            lua_settop(L, 0);
            HookGetCustomBuffer(L, w);
            FUZZ_CHECK(lua_istable(L, -1));
            lua_pushstring(L, "race");
            lua_pushnumber(L, static_cast<int8_t>(data[at + 2]) * 1e12);
            lua_settable(L, -3);
            HookSetCustomBuffer(L, w);
            FUZZ_CHECK(static_cast<int>(b.data.size()) >= b.used);
            lua_settop(L, 0);
            ScriptTable node("buffervalue");
            UiBufferValueRecord record;
            record.node = &node;
            HookSetBufferValue(record, w);
            UiTreeChildQuery q;
            q.listType = data[at + 3] & 1 ? 108 : (data[at + 3] & 2 ? 181 : 117);
            q.id = static_cast<int8_t>(data[at + 4]);
            HookFillTreeNode(q);
            FUZZ_CHECK(q.count >= 0 && q.count <= UiTreeChildQuery::kMaxChildren);
            UiTreePath p;
            p.id = static_cast<int8_t>(data[at + 5]);
            HookFindTreePath(p, w);
            FUZZ_CHECK(p.count >= 0 && p.count <= UiTreePath::kMaxIds);
            w->Release();
        }
    }
    SetWorldFeatures(nullptr);
    return 0;
}
