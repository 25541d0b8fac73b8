/*
 * Checks the picture side of the effect manager: chat codes and emotes, money and digit sprites,
 * head bubbles and name plates. A test first writes the tables and sprites it needs into its test
 * folder, then builds the manager on the recording display and compares the recorded calls with
 * worked-out positions. Pictures that a test doesn't write are missing, and several cases rely on
 * that. Draw lists are cleared between steps because the display keeps adding to them.
 */
#include <climits>
#include <cstring>

#include "gfx/sprite_image.h"
#include "tests/world/effect/effect_fixture.h"
#include "world/effect/effect_mgr.h"

namespace effecttest {
namespace {

class EffectImagesTest : public EffectTest {
protected:
    // Emote 11 ("/12") named only when a name is given: numeric codes need flag bit 0.
    void SymbolTable(int recordSize) {
        // Three records with the keys 0, 11 and 20, so the ids have gaps that lookups must treat
        // as unnamed.
        Put("resbin/ov_symbol.bin", worldtest::MakeTable(recordSize, 3, [&](int i, uint8_t* r) {
                const int keys[3] = {0, 11, 20};
                std::memcpy(r, &keys[i], 4);
                const char* names[3] = {"/smile", "/wave", "/12345678901234567890"};
                // The name takes bytes 4 to 19, which is why a record needs 20 bytes. The third
                // name has 21 characters, so strncpy fills all 16 bytes and writes no terminator;
                // the reader has to end the string itself.
                if (recordSize >= 20) std::strncpy(reinterpret_cast<char*>(r + 4), names[i], 16);
            }));
    }
};

// One chat text with the token fields expected after parsing it; length is the number of
// characters the code takes up.
struct CodeCase {
    const char* text;
    int flags;
    bool ok;
    int kind, value, sub, length, width;
};

TEST_F(EffectImagesTest, SlashCodes) {
    SymbolTable(20);
    EffectMgr mgr(&display);
    // The values are derived from the text: /12 gives emote 11, one less than the number; /S+05
    // gives 32, bit 5, with sub 1 for plus, and /S-00 gives bit 0 with sub 2; /P224 gives 1024,
    // which is 1000 plus 24, while 199 and 225 are refused.
    const CodeCase cases[] = {
        {"/12abc", 1, true, 4, 11, 0, 3, 20},
        {"/12abc", 0, false, 0, 0, 0, 0, 0},
        {"/wave hello", 0, true, 4, 11, 0, 5, 20},
        {"/smile", 0, true, 4, 0, 0, 6, 20},
        {"/C07", 0, true, 5, 7, 0, 4, 0},
        {"/C7x", 0, false, 0, 0, 0, 0, 0},
        {"/F01", 0, true, 6, 1, 0, 4, 0},
        {"/F02", 0, false, 0, 0, 0, 0, 0},
        {"/S+05", 0, true, 7, 32, 1, 5, 0},
        {"/S-00", 0, true, 7, 1, 2, 5, 0},
        {"/S+32", 0, false, 0, 0, 0, 0, 0},
        {"/P224", 0, true, 4, 1024, 0, 5, 24},
        {"/P225", 0, false, 0, 0, 0, 0, 0},
        {"/P199", 0, false, 0, 0, 0, 0, 0},
        {"/<>", 0, true, 8, 0, 3, 3, 0},
        {"/<abc>", 0, true, 8, 1, 3, 6, 0},
        {"/<abc", 0, false, 0, 0, 0, 0, 0},
        {"/[item]", 0, false, 9, 1, 3, 7, 0},
        {"/", 0, false, 0, 0, 0, 0, 0},
        {"x/C07", 0, false, 0, 0, 0, 0, 0},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.text);
        ChatCodeToken t;
        t.text = c.text;
        t.flags = c.flags;
        EXPECT_EQ(mgr.ParseChatCode(t), c.ok);
        // A refused text with kind 0 has no fields worth comparing. "/[item]" is refused too but
        // still fills in kind 9 and its length, so its fields are checked.
        if (!c.ok && c.kind == 0) continue;
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.value, c.value);
        EXPECT_EQ(t.sub, c.sub);
        EXPECT_EQ(t.length, c.length);
        EXPECT_EQ(t.width, c.width);
    }
}

TEST_F(EffectImagesTest, SlashCodesReadOnlyWithinTheToken) {
    SymbolTable(20);
    EffectMgr mgr(&display);
    // The token ends before what follows in memory.
    const char text[] = "/C0799";
    ChatCodeToken t;
    t.text = text;
    // Three characters show only "/C0", one digit short. With four the code is complete, and the
    // 99 behind it must not matter.
    t.textLength = 3;
    EXPECT_FALSE(mgr.ParseChatCode(t));
    t.textLength = 4;
    EXPECT_TRUE(mgr.ParseChatCode(t));
    // A long name never claims more than the token holds.
    const char name[] = "/1234567890123";
    // A fresh token, so that nothing left by the last parse affects this one.
    t = ChatCodeToken{};
    t.text = name;
    t.textLength = 9;
    EXPECT_FALSE(mgr.ParseChatCode(t));
    const char close[] = "/<ab>";
    t = ChatCodeToken{};
    t.text = close;
    t.textLength = 4;  // the '>' lies past the token
    EXPECT_FALSE(mgr.ParseChatCode(t));
}

TEST_F(EffectImagesTest, EmoteNamesComeFromTheSymbolTable) {
    SymbolTable(20);
    EffectMgr mgr(&display);
    EXPECT_STREQ(mgr.GetEmoteName(0), "/smile");
    EXPECT_STREQ(mgr.GetEmoteName(11), "/wave");
    // The numeric code is the id plus one, so id 11 answers to /12.
    EXPECT_STREQ(mgr.GetEmote(11).code, "/12");
    EXPECT_STREQ(mgr.GetEmoteName(20), "/12345678901234");  // cut to 15 characters
    EXPECT_STREQ(mgr.GetEmoteName(1), "");
    EXPECT_STREQ(mgr.GetEmote(1).code, "");
    // Ids outside the range, 100 and -1, fall back to emote 0, unlike id 1, which is in range but
    // has no record and gives an empty name.
    EXPECT_STREQ(mgr.GetEmoteName(100), "/smile");
    EXPECT_STREQ(mgr.GetEmoteName(-1), "/smile");
}

TEST_F(EffectImagesTest, ShortSymbolRecordsAreRefused) {
    // After the 4-byte key a 12-byte record has only 8 bytes left, too few for the 16-byte name.
    SymbolTable(12);
    EffectMgr mgr(&display);
    EXPECT_STREQ(mgr.GetEmoteName(0), "");
    EXPECT_GE(CountInLog("ov_symbol.bin"), 1);
}

TEST_F(EffectImagesTest, DemoEmotesHaveNamesAndPictures) {
    UseGameFiles({"resbin/ov_symbol.bin", "res/biaoqing/01.gsa", "res/biaoqing/02.gsa"});
    EffectMgr mgr(&display);
    EXPECT_STREQ(mgr.GetEmoteName(0), "/微笑");
    ASSERT_NE(mgr.GetEmote(0).sprite, nullptr);
    EXPECT_EQ(mgr.GetEmote(0).sprite->GetFrameCount(), 2);
    EXPECT_EQ(mgr.GetEmote(5).sprite, nullptr);  // not in this folder: tested first, left null
    display.draws.clear();
    mgr.DrawEmote(5, 10, 10, 20, 20, false);  // falls back to emote 0's picture
    EXPECT_EQ(display.draws.size(), 1u);
    // An id this far out draws nothing, not even the fallback picture, so the count stays at 1.
    mgr.DrawEmote(2000, 10, 10, 20, 20, false);
    EXPECT_EQ(display.draws.size(), 1u);
}

TEST_F(EffectImagesTest, MoneySplitsIntoGoldSilverAndCopper) {
    WriteSprite("res/effect/gold.gsa", 14, 14, 1, 0xFFFFD030u);
    EffectMgr mgr(&display);
    mgr.DrawMoney(12345678, Rect{0, 0, 300, 20}, 0xFFFFFFFFu, true);
    ASSERT_EQ(display.texts.size(), 3u);
    // One gold is 1000 silver or 1000000 copper, so 12345678 splits into 12, 345 and 678.
    EXPECT_EQ(display.texts[0].text, "12");
    EXPECT_EQ(display.texts[1].text, "345");
    EXPECT_EQ(display.texts[2].text, "678");
    EXPECT_EQ(display.texts[1].x, 32 + 14);  // u = (3c + 54) / 3 with c = 14
    display.texts.clear();
    mgr.DrawMoney(int64_t(5000000000000), Rect{0, 0, 300, 20}, 0xFFFFFFFFu, false);
    EXPECT_EQ(display.texts[0].text, "5000000");  // gold beyond an int's range is not cut
}

TEST_F(EffectImagesTest, DigitSpriteNumbersWithSignAndWidthTable) {
    WriteSprite("num/digits.gsa", 10, 12, 10, 0xFFFFFFFFu);
    WriteSprite("num/sign.gsa", 8, 12, 2, 0xFFFFFFFFu);
    EffectMgr mgr(&display);
    mgr.SetNumberSprites("num/digits.gsa", "num/sign.gsa", nullptr);
    int w = 0, h = 0;
    EXPECT_EQ(mgr.MeasureNumber(-305, w, h, 1), 12);
    // Three digits of 10, two gaps of 1 between them, then the sign's 8 and its gap of 1: 41. The
    // call itself returns the height, 12.
    EXPECT_EQ(w, 3 * 10 + 2 + 8 + 1);
    display.draws.clear();
    // The result counts digits only, while the sign is a draw of its own: 3 against 4 draws.
    EXPECT_EQ(mgr.DrawNumber(-305, 100, 50, 0xFFFFFFFFu, 1), 3);
    ASSERT_EQ(display.draws.size(), 4u);
    EXPECT_EQ(display.draws[0].x, 100);
    // The first digit follows the sign at 100 + 8 + 1; the digits then step by 10 + 1, to 120 and
    // 131.
    EXPECT_EQ(display.draws[1].x, 109);
    EXPECT_EQ(display.draws[3].x, 131);
    display.draws.clear();
    EXPECT_EQ(mgr.DrawNumber(INT_MIN, 0, 0, 0xFFFFFFFFu, 0), 10);  // 2147483648: ten digits, no overflow
    EXPECT_EQ(display.draws.size(), 11u);
    const int widths[12] = {6, 4, 6, 6, 6, 6, 6, 6, 6, 6, 9, 7};
    mgr.SetNumberSprites("num/digits.gsa", "num/sign.gsa", widths);
    EXPECT_EQ(mgr.MeasureNumber(10, w, h, 0), 12);
    // With a width table the sprite's cell width no longer counts: digit 1 takes 4, digit 0 takes
    // 6, and the sign of a positive number takes entry 10, which is 9.
    EXPECT_EQ(w, 4 + 6 + 9);
    // Unused for 10001 ms, the timed sprites are dropped.
    clock.Advance(10001);
    mgr.Update(16);
    EXPECT_EQ(mgr.DrawNumber(7, 0, 0, 0, 0), 0);
}

TEST_F(EffectImagesTest, FaceBubbleShowsInsideItsTimeOnly) {
    WriteSprite("res/npcicon/face01.gsa", 16, 16, 1, 0xFF00FF00u);
    EffectMgr mgr(&display);
    actors.Add(4, 400, 300).view.topOffset = 60;
    EXPECT_EQ(mgr.SetNpcHeadIcon(4, 1000, 1, nullptr, false, 0), 0);
    // The anchor starts from the actor's y of 300 and goes up by 12 and by the top offset of 60,
    // to 228.
    EXPECT_EQ(mgr.GetBubble(0).anchorY, 300 - 12 - 60);
    // The argument is a step, not a point in time: the calls add up to 399, 400, 600 and 601 ms.
    auto drawsAt = [&](int ms) {
        mgr.Update(ms);
        display.draws.clear();
        mgr.DrawNpcHeadIcons(0, 0);
        return display.draws.size();
    };
    EXPECT_EQ(drawsAt(399), 0u);
    EXPECT_EQ(drawsAt(1), 1u);    // 400
    EXPECT_EQ(drawsAt(200), 1u);  // 600
    EXPECT_EQ(drawsAt(1), 0u);    // 601
    EXPECT_EQ(display.draws.size(), 0u);
    // 601 + 399 makes the full 1000 ms. An actor id of 0 marks a free entry.
    mgr.Update(399);
    EXPECT_EQ(mgr.GetBubble(0).actorId, 0);  // freed at its duration
}

TEST_F(EffectImagesTest, BubblesForGoneActorsAreFreedAndTheTableHasThirtyTwo) {
    EffectMgr mgr(&display);
    // The call still reports entry 0 for an actor that can't be found, but the entry is free again
    // at once. That is why actor 1 gets entry 0 in the loop below.
    EXPECT_EQ(mgr.SetNpcHeadIcon(50, 1000, 0, "gone", false, 0), 0);
    EXPECT_EQ(mgr.GetBubble(0).actorId, 0);
    for (int i = 1; i <= 32; ++i) {
        actors.Add(i, 10 * i, 100);
        EXPECT_EQ(mgr.SetNpcHeadIcon(i, 5000, 0, "name", false, 0), i - 1);
    }
    actors.Add(33, 0, 0);
    // Entries 0 to 31 are taken, so a new actor gets -1. Actor 7 still succeeds because it already
    // holds entry 6, and a second call reuses it.
    EXPECT_EQ(mgr.SetNpcHeadIcon(33, 5000, 0, "late", false, 0), -1);
    EXPECT_EQ(mgr.SetNpcHeadIcon(7, 5000, 0, "again", false, 0), 6);  // the actor's own entry
}

TEST_F(EffectImagesTest, NamePlatesTileTheMiddlePieceAndNeedItsWidth) {
    WriteSprite("res/npcicon/red_left.gsa", 8, 20, 1, 0xFFFF0000u);
    WriteSprite("res/npcicon/red_middle.gsa", 16, 20, 1, 0xFFFF0000u);
    WriteSprite("res/npcicon/red_right.gsa", 8, 20, 1, 0xFFFF0000u);
    WriteSprite("res/npcicon/red_zhiyin.gsa", 12, 8, 1, 0xFFFF0000u);
    EffectMgr mgr(&display);
    Rect plate;
    display.draws.clear();
    // A text 40 wide needs 40 / 16 = 2.5 middle pieces, rounded up to 3. The plate is centred on
    // x: 200 - 48 / 2 = 176.
    ASSERT_TRUE(mgr.DrawNamePlate(0, 40, 200, 100, plate));
    EXPECT_EQ(plate.w, 48);  // three middle pieces
    EXPECT_EQ(plate.x, 176);
    EXPECT_EQ(plate.y, 100 - 20 - 20);
    // The left end, three middle pieces, the right end and the zhiyin piece.
    EXPECT_EQ(display.draws.size(), 6u);
    display.draws.clear();
    // Style 2 has no pictures here: its middle piece is 0 wide, so no plate.
    EXPECT_FALSE(mgr.DrawNamePlate(2, 40, 200, 100, plate));
    EXPECT_TRUE(display.draws.empty());
}

}  // namespace
}  // namespace effecttest

namespace effecttest {
namespace {

TEST_F(EffectImagesTest, DigitRunsLongerThanAnIntSaturate) {
    // The count goes in as the number of characters allowed and comes back as the digits read.
    // With the last argument true a character that isn't a digit makes the result -1; with false
    // it just ends the number, so "12x" gives 12 and a count of 2.
    int count = 15;
    EXPECT_EQ(ParseDigits("555555555555555", count, true), INT_MAX);
    EXPECT_EQ(count, 15);
    count = 4;
    EXPECT_EQ(ParseDigits("12x", count, false), 12);
    EXPECT_EQ(count, 2);
    count = 4;
    EXPECT_EQ(ParseDigits("12x", count, true), -1);
    // No characters allowed means no digits, which gives -1 rather than 0.
    count = 0;
    EXPECT_EQ(ParseDigits("12", count, false), -1);
}

}  // namespace
}  // namespace effecttest
