// Custom buffers and the custom-drawn kinds' rules: the buffer records the
// script fills and reads, growth zeroing the whole block, the "buffervalue"
// tree leaving out fields, the countdown's text and its 64-bit time, the
// race picture's slide and the soft keyboard's key codes.
#include <gtest/gtest.h>

#include <lua.h>
#include <lauxlib.h>
#include <lualib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gameapi/rows/custom_buffer.h"
#include "gameapi/rows/custom_draw.h"
#include "gfx/snapshots.h"
#include "net/login_flow.h"
#include "net/login_records.h"
#include "net/secu_lock.h"
#include "tests/gfx/fake_display.h"
#include "ui/script/script_host.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_hooks.h"

namespace {

class BufferTest : public ::testing::Test {
protected:
    void SetUp() override { widget_ = new WIDGET; }
    void TearDown() override { widget_->Release(); }
    CustomBuffer& Buffer() { return widget_->GetCustomBuffer(); }
    // Runs `table` (a Lua table constructor) and hands it to hook 23.
    void SetFromScript(const char* table) {
        ScriptHost host;
        lua_State* L = host.GetLuaState();
        ASSERT_EQ(host.DoString((std::string("t = ") + table).c_str()), 0);
        lua_getglobal(L, "t");
        HookSetCustomBuffer(L, widget_);
        lua_pop(L, 1);
    }
    // Hook 24's table as "name=value;" in field order.
    std::string Read() {
        ScriptHost host;
        lua_State* L = host.GetLuaState();
        HookGetCustomBuffer(L, widget_);
        std::string out;
        const CustomBufferLayout* l = FindCustomBufferLayout(Buffer().kind);
        for (int i = 0; l && i < l->fieldCount; ++i) {
            lua_getfield(L, -1, l->fields[i]);
            out += std::string(l->fields[i]) + "=" + std::to_string(static_cast<long long>(lua_tonumber(L, -1))) + ";";
            lua_pop(L, 1);
        }
        int n = 0;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            ++n;
            lua_pop(L, 1);
        }
        return out + "#" + std::to_string(n);
    }
    WIDGET* widget_ = nullptr;
};

TEST_F(BufferTest, FiguresRoundTripThroughTheScriptTable) {
    Buffer().kind = 1;
    SetFromScript("{style = 0, race = 3, gender = 1, hair = 4, head = 5, suitid = 1, state = 2, direct = 6, extra = 9}");
    EXPECT_EQ(Read(), "style=0;race=3;gender=1;hair=4;head=5;suitid=1;state=2;direct=6;#8");
    EXPECT_EQ(Buffer().used, 32);
    // A missing or non-number field reads as 0.
    SetFromScript("{race = 'x', gender = 1}");
    EXPECT_EQ(Read(), "style=0;race=0;gender=1;hair=0;head=0;suitid=0;state=0;direct=0;#8");
}

TEST_F(BufferTest, MapViewKeepsItsTipsFlagAByte) {
    Buffer().kind = 0;
    SetFromScript("{scalelevel = 2, bdrawtips = 7}");
    EXPECT_EQ(Read(), "scalelevel=2;bdrawtips=1;#2");
    EXPECT_EQ(Buffer().data.size(), 24u);
}

TEST_F(BufferTest, AKindOneAfterKindZeroZeroesTheBlockOnce) {
    Buffer().kind = 0;
    SetFromScript("{scalelevel = 5, bdrawtips = 1}");
    for (int i = 0; i < 4; ++i) SetCustomBufferField(Buffer(), i, 77);  // the numbers the hooks leave alone
    Buffer().kind = 1;
    SetFromScript("{}");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(CustomBufferField(Buffer(), i), 0) << i;
    // Shrinking keeps the data.
    SetCustomBufferField(Buffer(), 7, 3);
    GrowCustomBuffer(Buffer(), 4);
    EXPECT_EQ(Buffer().used, 4);
    EXPECT_EQ(CustomBufferField(Buffer(), 7), 3);
}

TEST_F(BufferTest, ABufferValueTreeWithoutDirectLeavesItAsItWas) {
    Buffer().kind = 1;
    SetFromScript("{direct = 6, race = 2}");
    ScriptHost host;
    ASSERT_EQ(host.DoString("buffervalue = {race = 4, head = 9, style = 'text'}"), 0);
    ScriptTable node("buffervalue");
    node.ReadGlobal(host);
    UiBufferValueRecord record;
    record.node = &node;
    HookSetBufferValue(record, widget_);
    EXPECT_EQ(Read(), "style=0;race=4;gender=0;hair=0;head=9;suitid=0;state=0;direct=6;#8");
}

TEST_F(BufferTest, AKindWithoutARecordGivesAnEmptyTableAndKeepsItsBuffer) {
    Buffer().kind = 2;
    Buffer().data.assign(5, 0xAB);
    SetFromScript("{index = 3}");
    EXPECT_EQ(Read(), "#0");
    EXPECT_EQ(Buffer().data.size(), 5u);
    EXPECT_EQ(Buffer().data[4], 0xAB);
}

TEST(CustomDrawRules, CountdownTexts) {
    struct Case {
        int64_t left;
        const char* text;
    } cases[] = {{0, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {3600, "01:00:00"}, {86399, "23:59:59"},
                 {360000, "100:00:00"}, {-1, ""}};
    for (const Case& c : cases) {
        char out[32];
        FormatServerCountdown(c.left, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.left;
    }
}

TEST(CustomDrawRules, CountdownTimeIsSixtyFourBit) {
    EXPECT_EQ(ServerCountdownLeft(100, 0, 5000), -1);           // not started
    EXPECT_EQ(ServerCountdownLeft(100, 1000, 11000), 90);
    EXPECT_EQ(ServerCountdownLeft(100, 1000, 102000), -1);      // over
    EXPECT_EQ(ServerCountdownLeft(100, 9000, 1000), 100);       // a start after now is no time gone
    EXPECT_EQ(ServerCountdownLeft(100, 0xFFFFF000u, 1000), 100);
}

TEST(CustomDrawRules, RaceSlide) {
    const int w = 200;
    struct Case {
        int previous, current;
        int64_t t;
        int race, x, alpha;
    } cases[] = {{2, 5, 150, 2, -100, -1}, {2, 5, 450, 5, -100, -1}, {2, 5, 0, 2, 0, -1},
                 {2, 5, 600, 5, 0, 0},      {2, 5, 1100, 5, 0, 255},  {2, 5, 850, 5, 0, 127},
                 {-1, 3, 0, 3, 0, -1},      {-1, 3, 700, 3, 0, 255},  {4, -1, 400, 0, -133, -1}};
    for (const Case& c : cases) {
        const RaceSlide s = RaceSlideAt(c.previous, c.current, c.t, w);
        EXPECT_EQ(s.race, c.race) << c.t;
        EXPECT_EQ(s.x, c.x) << c.t;
        EXPECT_EQ(s.nameAlpha, c.alpha) << c.t;
    }
}

// The style list (mode 1) tries its option as the hair style, the colour
// list (mode 0) as the colour: never a style id in the colour's place.
TEST(CustomDrawRules, AHairOptionTakesThePlaceOfWhatItsListOffers) {
    const struct {
        int mode;
        int32_t colour, style;
    } cases[] = {{1, 3, 7}, {0, 7, 5}};
    for (const auto& c : cases) {
        const HairLook look = TryHairOption({3, 5}, c.mode, 7);
        EXPECT_EQ(look.colour, c.colour) << c.mode;
        EXPECT_EQ(look.style, c.style) << c.mode;
    }
}

TEST(CustomDrawRules, SoftKeyboardCodes) {
    struct Case {
        int index;
        bool shift;
        int code;
    } cases[] = {{12, false, 2}, {12, true, 28}, {5, false, 57}, {5, true, 57}, {40, false, -1},
                 {10, false, 0}, {35, true, 51}, {-1, false, -1}};
    for (const Case& c : cases) EXPECT_EQ(SecuKeyCode(c.index, c.shift), c.code) << c.index;
}

TEST(CustomDrawRules, DrawnKindsReadZerosWithoutABuffer) {
    struct Case {
        int kind, size;
    } cases[] = {{0, 24}, {1, 32}, {51, 32}, {8, 12}, {9, 8}, {3, 4}, {40, 4}, {2, 0}, {55, 0}};
    for (const Case& c : cases) EXPECT_EQ(CustomDrawSize(c.kind), c.size) << c.kind;
}

TEST(CustomDrawRules, HeadValueKinds) {
    struct Case {
        int kind, value, slot;
        bool shown;
    } cases[] = {{42, 3, 0, true},  {43, 0, 0, true},  {47, 7, 0, true}, {48, -1, 0, false}, {44, 2, 1, true},
                 {45, 2, 2, true},  {46, 2, 3, true},  {49, 1, 4, true}, {49, 2, 4, false},  {50, 0, 4, true},
                 {50, -1, 4, false}, {41, 0, -1, false}, {51, 0, -1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(HeadValueSlot(c.kind), c.slot) << c.kind;
        EXPECT_EQ(HeadValueShown(c.kind, c.value), c.shown) << c.kind << " " << c.value;
    }
}

TEST(CustomDrawRules, EqualizerRerollsOnDrawsOneFiveNine) {
    EqualizerState e;
    const Rect r{100, 50, 40, 60};  // frames 8 wide: bars 0..3 fit (4 * 8 + 3 + 2 = 37 < 40)
    int rolls = 0;
    auto rand = [&rolls] { return 150 + 7 * rolls++; };
    std::vector<int> rolled;
    for (int draw = 1; draw <= 12; ++draw)
        if (StepEqualizer(e, r, 8, 10, rand)) rolled.push_back(draw);
    EXPECT_EQ(rolled, (std::vector<int>{1, 5, 9}));
    ASSERT_EQ(e.bars.size(), 4u);
    // Bar 0 of the last roll: roll (150 + 7 * 8) % 100 = 6 of the height.
    EXPECT_EQ(e.bars[0], (std::pair<int, int>{102, 50 + 60 - 10 + 6 * 60 / 100}));
    EXPECT_EQ(e.bars[3].first, 102 + 9 * 3);
}

TEST(CustomDrawRules, ANarrowEqualizerHasNoBars) {
    for (int w : {0, 9, 10}) {
        EqualizerState e;
        EXPECT_TRUE(StepEqualizer(e, Rect{0, 0, w, 20}, 8, 10, [] { return 1; }));
        EXPECT_TRUE(e.bars.empty()) << w;
    }
    EqualizerState e;
    StepEqualizer(e, Rect{0, 0, 11, 20}, 8, 10, [] { return 1; });
    EXPECT_EQ(e.bars.size(), 1u);
    // A zero-wide frame never fits, however wide the widget.
    StepEqualizer(e, Rect{0, 0, 500, 20}, 0, 10, [] { return 1; });
    EXPECT_EQ(e.counter, 0);
    e.counter = 2;
    StepEqualizer(e, Rect{0, 0, 500, 20}, 0, 10, [] { return 1; });
    EXPECT_TRUE(e.bars.empty());
}

// The log-in page's verification picture (52) is drawn centred in its
// widget, untinted; without a picture nothing is drawn.
TEST_F(BufferTest, TheVerifyImageIsCentredInItsWidget) {
    widget_->SetRectRaw({100, 50, 200, 80});
    Buffer().kind = 52;
    gfxtest::FakeDisplay d;
    VerifyImageRecord& image = GetVerifyImage();
    image = {};
    EXPECT_TRUE(DrawCustomKind(Buffer(), widget_, d));
    EXPECT_TRUE(d.draws.empty());
    image.width = 120;
    image.height = 30;
    image.surface = 7;
    DrawCustomKind(Buffer(), widget_, d);
    ASSERT_EQ(d.draws.size(), 1u);
    EXPECT_EQ(d.draws[0].x, 140);
    EXPECT_EQ(d.draws[0].y, 75);
    EXPECT_EQ(d.draws[0].surface, 7);
    image = {};
}

// The soft keyboard's keys (53): a key whose picture the server sent shows
// it at (x + 5, y + 5) and nothing else; a key without one shows its
// character, the letters' case by the shift state.
class KeyTextDisplay : public gfxtest::FakeDisplay {
public:
    int DrawTextBox(int, int, int, int, const char* text, int, int, unsigned, unsigned) override {
        texts.push_back(text ? text : "");
        return 0;
    }
    std::vector<std::string> texts;
};

TEST_F(BufferTest, SoftKeysShowTheServersPictureOrTheirCharacter) {
    widget_->SetRectRaw({100, 50, 26, 26});
    Buffer().kind = 53;
    SecuLockState& lock = SecuLock();
    const SecuLockState kept = lock;
    struct Case {
        int index;
        bool shift;
        int surface;  // the picture of the key's code, 0 for none
        const char* text;
    } cases[] = {{12, false, 0, "c"}, {12, true, 0, "C"}, {5, true, 0, "5"}, {12, false, 9, nullptr},
                 {12, true, 9, nullptr}, {40, false, 0, nullptr}};
    for (const Case& c : cases) {
        widget_->dragindex_ = c.index;
        lock.shift = c.shift;
        std::fill(std::begin(lock.keyImages), std::end(lock.keyImages), 0);
        const int code = SecuKeyCode(c.index, c.shift);
        if (c.surface && code >= 0) lock.keyImages[code] = c.surface;
        KeyTextDisplay d;
        EXPECT_TRUE(DrawCustomKind(Buffer(), widget_, d));
        if (c.text) {
            EXPECT_EQ(d.texts, std::vector<std::string>{c.text}) << c.index;
        } else {
            EXPECT_TRUE(d.texts.empty()) << c.index;
        }
        if (c.surface) {
            ASSERT_EQ(d.draws.size(), 1u) << c.index;
            EXPECT_EQ(d.draws[0].x, 105);
            EXPECT_EQ(d.draws[0].y, 55);
            EXPECT_EQ(d.draws[0].surface, c.surface);
        } else {
            EXPECT_TRUE(d.draws.empty()) << c.index;
        }
    }
    lock = kept;
}

// A display whose screen grabs give new surfaces (101, 102, ...) and whose
// fills are counted.
class GrabDisplay : public gfxtest::FakeDisplay {
public:
    int GrabScreenSurface(int x, int y, int w, int h) override {
        grabs.push_back({x, y, w, h});
        return 100 + static_cast<int>(grabs.size());
    }
    void FillRect(int, int, int, int, unsigned) override { ++fills; }
    std::vector<std::vector<int>> grabs;
    int fills = 0;
};

// The character page's list: "qing", then "zi", who waits for its deletion
// (value 2 above 0).
void ListTwoCharactersOneDeleting() {
    std::vector<uint8_t> body(1 + kMaxCharacters * kCharEntrySize + 5, 0);
    body[0] = 2;
    std::memcpy(body.data() + 1, "qing", 4);
    uint8_t* zi = body.data() + 1 + kCharEntrySize;
    std::memcpy(zi, "zi", 2);
    zi[919] = 0xE8;  // 1000, little-endian
    zi[920] = 0x03;
    OnCharList(body.data(), static_cast<int>(body.size()));
}

// Kind 1, style 0, outside the world: the character waiting for its
// deletion is shown from the snapshot kept under its name, at the widget's
// corner, with nothing filled or grabbed again; "state" 4 draws nothing even
// then; another character's figure never takes a snapshot kept under its
// name.
TEST_F(BufferTest, ACharacterWaitingForItsDeletionIsShownFromItsSnapshot) {
    ListTwoCharactersOneDeleting();
    ASSERT_EQ(GetCharCount(), 2);
    widget_->SetRectRaw({40, 60, 96, 96});
    GrabDisplay d;
    ASSERT_EQ(TakeSnapshot(d, "zi", 40, 60, 96, 126, 0), 101);
    ASSERT_EQ(TakeSnapshot(d, "qing", 40, 60, 96, 126, 0), 102);
    Buffer().kind = 1;
    SetFromScript("{style = 0, suitid = 1}");
    EXPECT_TRUE(DrawCustomKind(Buffer(), widget_, d));
    ASSERT_EQ(d.draws.size(), 1u);
    EXPECT_EQ(d.draws[0].surface, 101);
    EXPECT_EQ(d.draws[0].x, 40);
    EXPECT_EQ(d.draws[0].y, 60);
    EXPECT_EQ(d.fills, 0);
    EXPECT_EQ(d.grabs.size(), 2u);

    d.draws.clear();
    SetFromScript("{style = 0, suitid = 1, state = 4}");
    DrawCustomKind(Buffer(), widget_, d);
    EXPECT_TRUE(d.draws.empty());

    SetFromScript("{style = 0, suitid = 0}");
    DrawCustomKind(Buffer(), widget_, d);
    for (const auto& draw : d.draws) EXPECT_NE(draw.surface, 102);
    ClearSnapshots();
    std::vector<uint8_t> none(1 + kMaxCharacters * kCharEntrySize + 5, 0);
    OnCharList(none.data(), static_cast<int>(none.size()));
}

// Kinds the hook leaves to the feature layer or to nobody answer false;
// the arena map id starts at 118 and follows the arena page.
TEST(CustomDrawRules, ArenaMapIdAndUnknownKinds) {
    EXPECT_EQ(GetCurArenaMapId(), 118);
    SetCurArenaMapId(121);
    EXPECT_EQ(GetCurArenaMapId(), 121);
    SetCurArenaMapId(118);
    gfxtest::FakeDisplay d;
    for (int kind : {4, 5, 6, 10, 16, 38, 67, -1}) {
        CustomBuffer b;
        b.kind = kind;
        EXPECT_FALSE(DrawCustomKind(b, nullptr, d)) << kind;
    }
}

}  // namespace
