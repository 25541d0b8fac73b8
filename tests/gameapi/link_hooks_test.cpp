// The rich-text hooks that draw and act: the inline picture (emotes and
// numbered pictures from the demo folder on a recording display), the item
// link's text and colour from the bag, and a clicked link by kind, button
// and name, each seen in what the game does (its UI events, block list,
// report text, opened page).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/account_data.h"
#include "gameapi/tag_hooks.h"
#include "gameapi/ui_hook_table.h"
#include "gfx/frame_clock.h"
#include "gfx/ref_object.h"
#include "net/requests/request_writer.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/gfx/fake_display.h"
#include "tests/support/logged_test.h"
#include "ui/classes/rich_text.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_hooks.h"
#include "ui/widget/widget.h"
#include "world/chat/chat_link_store.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace apitest {
namespace {

namespace fs = std::filesystem;

void CopyGameFile(const char* rel) {
    const fs::path from = yxtest::GameDir() / rel;
    ASSERT_TRUE(fs::exists(from)) << "demo content missing: " << from;
    fs::create_directories(fs::path(rel).parent_path());
    fs::copy_file(from, rel, fs::copy_options::overwrite_existing);
}

class LinkHooksFixedClock : public IFrameClock {
public:
    uint32_t GetTick() override { return tick; }
    uint32_t GetFrameTime() override { return 16; }
    uint32_t tick = 0;
};

// ---- hook 7: inline pictures ------------------------------------------------

class InlinePictureTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        old_ = fs::current_path();
        fs::current_path(dir_.path());
        for (const char* f : {"resbin/ov_symbol.bin", "res/biaoqing/01.gsa", "res/biaoqing/02.gsa", "res/texticon/200.gsa",
                              "res/texticon/201.gsa"})
            CopyGameFile(f);
        SetFrameClock(&clock);
        ClearUiHooks();
        RegisterUiHooks();
    }
    void TearDown() override {
        ClearUiHooks();
        SetFrameClock(nullptr);
        fs::current_path(old_);
        LoggedTest::TearDown();
    }
    // The surfaces one hook call draws.
    std::vector<gfxtest::FakeDisplay::DrawCall> Draw(EffectMgr&, int value, int x, int y, int size, int argument,
                                                     int kind = 4) {
        display.draws.clear();
        UiInlinePictureRecord r;
        r.x = x;
        r.y = y;
        r.width = r.height = size;
        r.kind = kind;
        r.value = value;
        r.argument = argument;
        EXPECT_EQ(CallUiHook(kHookInlinePicture, &r, nullptr), 0);
        return display.draws;
    }

    gfxtest::FakeDisplay display;
    LinkHooksFixedClock clock;
    fs::path old_;
};

TEST_F(InlinePictureTest, EmotesAndNumberedPicturesAreDrawnCentredInTheirBox) {
    EffectMgr fx(&display);
    struct Case {
        const char* what;
        int value, kind;
        bool drawn;
    };
    const Case cases[] = {
        {"emote 0", 0, 4, true},           {"emote 1", 1, 4, true},
        {"emote without a picture", 7, 4, true},  // shows emote 0
        {"emote 99", 99, 4, true},         {"between the sets", 100, 4, false},
        {"just below the pictures", 999, 4, false}, {"picture 1000", 1000, 4, true},
        {"picture 1025 is 1000's", 1025, 4, true},  {"beyond the pictures", 2000, 4, false},
        {"negative", -1, 4, false},       {"not a picture item", 0, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Draw(fx, c.value, 10, 10, 20, 0, c.kind).size(), c.drawn ? 1u : 0u);
    }
    // Centred: a box 20 pixels larger moves the picture by 10.
    const auto small = Draw(fx, 0, 100, 50, 20, 0);
    const auto large = Draw(fx, 0, 100, 50, 40, 0);
    ASSERT_EQ(small.size(), 1u);
    ASSERT_EQ(large.size(), 1u);
    EXPECT_EQ(large[0].x - small[0].x, 10);
    EXPECT_EQ(large[0].y - small[0].y, 10);
    // A missing emote shows emote 0; picture 1025 is picture 1000.
    EXPECT_EQ(Draw(fx, 7, 100, 50, 20, 0)[0].surface, small[0].surface);
    EXPECT_EQ(Draw(fx, 1025, 0, 0, 24, 0)[0].surface, Draw(fx, 1000, 0, 0, 24, 0)[0].surface);
    EXPECT_NE(Draw(fx, 1001, 0, 0, 24, 0)[0].surface, Draw(fx, 1000, 0, 0, 24, 0)[0].surface);
}

TEST_F(InlinePictureTest, BitThreeOfTheArgumentAnimatesByTheGameTick) {
    EffectMgr fx(&display);
    clock.tick = 0;
    const int first = Draw(fx, 1, 0, 0, 20, 8)[0].surface;
    clock.tick = 300;  // the next of the emote's two frames
    EXPECT_NE(Draw(fx, 1, 0, 0, 20, 8)[0].surface, first);
    EXPECT_EQ(Draw(fx, 1, 0, 0, 20, 0)[0].surface, first);  // still: frame 0
    EXPECT_EQ(Draw(fx, 1, 0, 0, 20, 0x10)[0].surface, first);
    clock.tick = 600;
    EXPECT_EQ(Draw(fx, 1, 0, 0, 20, 8)[0].surface, first);
}

TEST(InlinePictureNoEffects, WithoutTheEffectManagerNothingIsDrawn) {
    ASSERT_EQ(EffectMgr::Instance(), nullptr);
    UiInlinePictureRecord r;
    r.value = 0;
    EXPECT_EQ(HookDrawRichTag(r), 0);
}

// ---- hooks 8 and 32: item links and clicked links ------------------------------

// A widget whose line under the mouse reads as a text list's does.
class LinkHooksLineWidget : public WIDGET {
public:
    int GetLinkText(std::string& out) override {
        out = line;
        return 1;
    }
    std::string line;
};

class LinkHooksTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        // The demo item tables, so linked items have names and kinds.
        CopyGameFile("resbin/ov_desc.bin");
        CopyGameFile("resbin/ov_itemrange.bin");
        Make();
        ShowScreen("entry");
        ASSERT_NE(g_pItemMgr, nullptr);
        g_pItemMgr->CreateContainers();
        g_pItemMgr->GetContainer(3)->SetAt(0, 1002, 1, 1);  // 青铜剑, equipment
        g_pItemMgr->GetContainer(1)->SetAt(0, 3001, 1, 5);  // 小还丹, a consumable
        LinkReportText() = "stale";
        Run("fired = ''");
    }
    void TearDown() override {
        LinkReportText().clear();
        GameApiTest::TearDown();
    }
    UiItemLinkRecord LinkText(const char* tag) {
        UiItemLinkRecord r;
        std::strncpy(r.tagText, tag, sizeof r.tagText - 1);
        EXPECT_EQ(CallUiHook(kHookItemLinkText, &r, nullptr), 0);
        return r;
    }
    // The UI events one click fires.
    std::string Click(int kind, const char* text, int button, WIDGET* widget = nullptr) {
        Run("fired = ''");
        TagRecord r;
        r.kind = kind;
        r.value = 1;
        r.mode = button;
        std::strncpy(r.text, text, sizeof r.text - 1);
        EXPECT_EQ(CallUiHook(kHookLinkClicked, &r, widget), 0);
        return Global("fired");
    }
};

TEST_F(LinkHooksTest, AnItemLinkShowsTheItemsNameInItsQualityColour) {
    struct Case {
        const char* tag;
        int colour;
        const char* shown;
    };
    const Case cases[] = {
        {"/[3,0]", 12, "[青铜剑]"},       // equipment without holes: quality 0
        {"/[1,0]", 0, "[小还丹]"},        // not equipment: the caller's colour
        {"/[3,0]tail", 12, "[青铜剑]"},   // what follows the numbers is not read
        {"/[3,1]", 0, ""},                // an empty slot leaves the record
        {"/[99999,0]", 0, ""},            // no such container
        {"/[3,99999999999]", 0, ""},      // a number beyond an int
        {"/[-1,0]", 0, ""},
        {"/[3]", 0, ""},
        {"[3,0]", 0, ""},
        {"/<3,0>", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const UiItemLinkRecord r = LinkText(c.tag);
        EXPECT_EQ(r.colourIndex, c.colour);
        EXPECT_STREQ(r.displayText, c.shown);
    }
    // The rich text measures and draws the item's name in its place.
    RichText rich;
    rich.SetText("a/[3,0]b", 31, 0);
    ASSERT_EQ(rich.GetItemCount(), 3);
    EXPECT_EQ(RichText::MeasureItem(rich.Items()[1], 12).width, static_cast<int>(std::strlen("[青铜剑]")) * 6);
}

TEST_F(LinkHooksTest, QualityIsTheFilledHolesAndPicksItsPaletteNumber) {
    const int colours[] = {12, 13, 14, 15, 16, 17, 28, 12, 12};
    for (int q = 0; q < 9; ++q) EXPECT_EQ(GetQualityColorCode(q), colours[q]) << q;
    EXPECT_EQ(GetQualityColorCode(-1), 12);
    CItem* sword = g_pItemMgr->GetItem(3, 0);
    ASSERT_NE(sword, nullptr);
    struct Case {
        int holes, state, quality;
    };
    // With state bit 0x20 the first three holes hold identified attributes.
    const Case cases[] = {{0, 0, 0}, {2, 0, 2}, {5, 0, 5}, {2, 0x20, 0}, {5, 0x20, 2}, {-3, 0, 0}};
    for (const Case& c : cases) {
        sword->MutableAttribs()[14] = static_cast<uint8_t>(c.holes);
        sword->MutableAttribs()[3] = static_cast<uint8_t>(c.state);
        EXPECT_EQ(GetItemQuality(*sword), c.quality) << c.holes << " " << c.state;
    }
    sword->MutableAttribs()[14] = 4;
    sword->MutableAttribs()[3] = 0;
    EXPECT_EQ(LinkText("/[3,0]").colourIndex, 16);
}

TEST_F(LinkHooksTest, ItemLinksGoToTheChatInputOrShowTheirTooltip) {
    // Left (the root asks for Ctrl): the chat input takes the link.
    EXPECT_EQ(Click(9, "/[3,0]", 1), "244(/[3,0])");
    // Right: the tooltip of what the slot holds, at the pointer.
    EXPECT_EQ(Click(9, "/[3,0]", 2).rfind("245(3,0,-1,-1,", 0), 0u);
    EXPECT_EQ(Click(9, "/[1,0]", 2).rfind("245(1,0,-1,-1,", 0), 0u);
    // An empty slot, a broken link or no button: nothing.
    EXPECT_EQ(Click(9, "/[3,1]", 2), "");
    EXPECT_EQ(Click(9, "/[x]", 2), "");
    EXPECT_EQ(Click(9, "/[3,0]", 0), "");
    EXPECT_EQ(Click(9, "/[3,0]", 3), "");
}

// An item that came in a chat line lives in the link store (container 41,
// its link id): hook 32 names it in the line, and hovering it with the right
// button shows its tooltip; a link id the store does not hold shows nothing.
TEST_F(LinkHooksTest, AReceivedLinkIsNamedAndShowsItsTooltipFromTheLinkStore) {
    ChatLinkStore& store = ChatLinkStore::Instance();
    store.Clear();
    const int32_t id = store.AddItem(*g_pItemMgr->GetItem(3, 0));
    const std::string tag = "/[41," + std::to_string(id) + "]";
    const UiItemLinkRecord r = LinkText(tag.c_str());
    EXPECT_EQ(r.colourIndex, 12);
    EXPECT_STREQ(r.displayText, "[青铜剑]");
    EXPECT_EQ(Click(9, tag.c_str(), 2).rfind("245(41," + std::to_string(id) + ",-1,-1,", 0), 0u);
    const std::string missing = "/[41," + std::to_string(id + 1) + "]";
    EXPECT_STREQ(LinkText(missing.c_str()).displayText, "");
    EXPECT_EQ(Click(9, missing.c_str(), 2), "");
    store.Clear();
}

TEST_F(LinkHooksTest, NamedLinksActByNameAndButton) {
    // talkto: left starts a private talk (event 69), right the player menu (52).
    EXPECT_EQ(Click(8, "/<talkto=路人甲>", 1), "69(路人甲)");
    EXPECT_EQ(Click(8, "/<talkto=路人甲>", 2), "52(路人甲)");
    // voicetalk, unknown names, no button: nothing.
    EXPECT_EQ(Click(8, "/<voicetalk=路人甲>", 1), "");
    EXPECT_EQ(Click(8, "/<voicetalk=路人甲>", 2), "");
    EXPECT_EQ(Click(8, "/<other=x>", 1), "");
    EXPECT_EQ(Click(8, "/<talkto=路人甲>", 0), "");
    // filter: the left button blocks the player, the right does nothing.
    RoleRecord* role = data->accountData()->GetRoleRecord();
    ASSERT_NE(role, nullptr);
    Click(8, "/<filter=坏人>", 2);
    EXPECT_FALSE(role->IsPlayerFiltered("坏人"));
    Click(8, "/<filter=坏人>", 1);
    EXPECT_TRUE(role->IsPlayerFiltered("坏人"));
    // http: a web page is opened with either button (headless: reported,
    // never started); a bare address is taken as a web page.
    ::testing::internal::CaptureStderr();
    Click(8, "/<http=www.example.com/a>", 1);
    Click(8, "/<http=https://example.com/b>", 2);
    const std::string opened = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(opened.find("OpenUrl (headless, not opened): http://www.example.com/a"), std::string::npos);
    EXPECT_NE(opened.find("OpenUrl (headless, not opened): https://example.com/b"), std::string::npos);
}

TEST_F(LinkHooksTest, ANamedLinkKeepsTheClickedLineForAReport) {
    auto line = RefPtr<LinkHooksLineWidget>::Adopt(new LinkHooksLineWidget);
    line->line = "【附近】路人甲:你好";
    Click(8, "/<voicetalk=路人甲>", 1, line.get());
    EXPECT_EQ(LinkReportText(), "【附近】路人甲:你好");
    // Another widget has no line: the report text is emptied.
    auto plain = RefPtr<WIDGET>::Adopt(new WIDGET);
    Click(8, "/<talkto=路人甲>", 1, plain.get());
    EXPECT_EQ(LinkReportText(), "");
    // Item links leave it.
    LinkReportText() = "kept";
    Click(9, "/[3,0]", 2, line.get());
    EXPECT_EQ(LinkReportText(), "kept");
}

TEST_F(LinkHooksTest, TheClickedLineIsWhatAReportSends) {
    std::vector<std::string> reports;
    SetRequestObserver([&reports](int id, const uint8_t* r) {
        if (id == 12 && r[0] == 15)
            reports.push_back(std::string(reinterpret_cast<const char*>(r + 1)) + "|" +
                              std::string(reinterpret_cast<const char*>(r + 33)));
    });
    LinkReportText().clear();
    Run("a = CanReport() ReportPlayer('路人甲')");
    EXPECT_EQ(Global("a"), "false");
    EXPECT_TRUE(reports.empty());  // nothing to report
    auto line = RefPtr<LinkHooksLineWidget>::Adopt(new LinkHooksLineWidget);
    line->line = "路人甲:坏话";
    Click(8, "/<talkto=路人甲>", 2, line.get());
    clock.AdvanceMs(10001);
    // A menu opened on another player offers no report of 路人甲's line.
    Run("a = CanReport() other = CanReport('路人乙') his = CanReport('路人甲') ReportPlayer('路人甲') b = CanReport()");
    SetRequestObserver(nullptr);
    EXPECT_EQ(Global("a"), "true");
    EXPECT_EQ(Global("other"), "false");
    EXPECT_EQ(Global("his"), "true");
    EXPECT_EQ(Global("b"), "false");  // a report is sent once
    EXPECT_EQ(reports, std::vector<std::string>{"路人甲|路人甲:坏话"});
}

}  // namespace
}  // namespace apitest
