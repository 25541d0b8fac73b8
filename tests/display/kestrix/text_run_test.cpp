// Lines kept as glyph runs: drawn from a run they give exactly the pixels of
// their glyphs drawn one by one, on both text roads, clipped or not; one run
// serves every colour; the cache forgets runs whose glyphs may have changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/kestrix/blend.h"
#include "display/kestrix/text_layout.h"
#include "display/kestrix/text_run_cache.h"
#include "tests/display/kestrix/kestrix_test_util.h"

namespace kestrix {
namespace {

using test::TestDisplay;

// A background every blend changes in its own way.
void Pattern(TestDisplay& d) {
    PixelBuffer& b = *d->BackBuffer()->Record();
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) b.Row(y)[x] = static_cast<uint16_t>((x * 2654435761u >> 7) ^ (y * 40503u));
}

std::vector<uint16_t> Pixels(TestDisplay& d) {
    const PixelBuffer& b = *d->BackBuffer()->Record();
    std::vector<uint16_t> out;
    for (int y = 0; y < b.height; ++y) out.insert(out.end(), b.Row(y), b.Row(y) + b.width);
    return out;
}

struct Line {
    const char* text;
    int x, y, size;
    unsigned colour;
};

// Names, digits, odd bytes, three sizes, and places cut by every edge.
const Line kLines[] = {
    {"\xCD\xE6\xBC\xD2" "123", 40, 30, 12, 0xFFFFFFFF},  // 玩家123
    {"\xC9\xBD\xD4\xF4" "7|Lotus", 40, 60, 12, 0xFFFD5B14},
    {"A\xB0\xA1" "b c", -9, 90, 12, 0xFF000000},
    {"Wide \xB0\xA1\xB0\xA2", 770, 120, 16, 0x80FF00FF},
    {"\xB0\xA1" "Z", 100, -5, 20, 0xFF00FF00},
    {"edge", 100, 593, 12, 0xFF4DC50B},
    {"\x01\xFF" "x", 200, 200, 12, 0xFFFFFFFF},
};

class TextRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::UseBuiltFontSheets()) << "the content build makes the font sheets"; }
    void TearDown() override { ResetPixelGlyphs("."); }
};

// Each line drawn against its glyph surfaces blitted one by one, tinted, at
// the pen positions of the pixel-font walk.
TEST_F(TextRunTest, PixelFontRunsMatchTheirGlyphs) {
    TestDisplay whole, single;
    Pattern(whole);
    Pattern(single);
    RenderTarget& target = *single->BackBuffer();
    for (const Line& l : kLines) {
        whole->DrawText(l.x, l.y, l.text, l.colour, l.size, 0);
        const int size = l.size < 16 ? 12 : l.size;
        int x = l.x;
        for (const char* p = l.text; *p;) {
            const int len = GbkCharLength(p);
            const unsigned b = static_cast<unsigned char>(p[0]);
            const unsigned code = len == 2 ? b << 8 | static_cast<unsigned char>(p[1]) : b < 32 || b > 128 ? 1 : b;
            if (RenderTarget* glyph = GetPixelGlyphSurface(code, size, 0)) {
                glyph->SetValue(l.colour);
                target.SetDrawPosition(x, l.y);
                target.Blit(*glyph, BlitMode::kTint);
            }
            x += len == 2 ? size : size / 2;
            p += len;
        }
    }
    EXPECT_EQ(Pixels(whole), Pixels(single));
    // A second frame draws from the kept runs: the same pixels again.
    const size_t kept = whole->TextRunCount();
    Pattern(whole);
    for (const Line& l : kLines) whole->DrawText(l.x, l.y, l.text, l.colour, l.size, 0);
    EXPECT_EQ(Pixels(whole), Pixels(single));
    EXPECT_EQ(whole->TextRunCount(), kept);
}

TEST_F(TextRunTest, OneRunServesEveryColourAndBox) {
    TestDisplay d;
    d->DrawTextBox(0, 0, 300, 12, "\xCD\xE6\xBC\xD2" "9", 12, 0, 0xFF000000, 5);
    d->DrawTextBox(1, 1, 300, 12, "\xCD\xE6\xBC\xD2" "9", 12, 0, 0xFFFFFFFF, 5);
    d->DrawText(10, 10, "\xCD\xE6\xBC\xD2" "9", 0xFFEA35FF, 12, 0);
    EXPECT_EQ(d->TextRunCount(), 1u);
    d->DrawText(10, 10, "\xCD\xE6\xBC\xD2" "9", 0xFFEA35FF, 16, 0);
    EXPECT_EQ(d->TextRunCount(), 2u) << "another size is another run";
    // The outlined small style draws two colours per glyph and keeps no run.
    d->SetFont(2);
    d->DrawText(10, 30, "\xCD\xE6\xBC\xD2", 0xFFEA35FF, 12, 0);
    d->SetFont(0);
    EXPECT_EQ(d->TextRunCount(), 2u);
    // Other sheets: the runs made of the old glyphs go.
    ASSERT_TRUE(test::UseBuiltFontSheets());
    d->DrawText(10, 10, "\xCD\xE6\xBC\xD2" "9", 0xFFEA35FF, 12, 0);
    EXPECT_EQ(d->TextRunCount(), 1u);
}

// The TrueType road: a line drawn glyph by glyph the first time and from its
// run after that gives the same pixels.
TEST(TrueTypeTextRunTest, KeptRunsMatchTheFirstDrawing) {
    auto game = displaytest::GameDir();
    ASSERT_TRUE(std::filesystem::exists(game / "resbin/wqy-microhei-mono.ttf")) << "the content build puts the font there";
    yxtest::TempDir dir;
    std::filesystem::create_directories(dir / "resbin");
    std::string font = (game / "resbin/").string();
    std::string entry = "{ font_path = \"" + font + "\", font_name = \"wqy-microhei-mono.ttf\", font_size_w = 12 },";
    std::string big = "{ font_path = \"" + font + "\", font_name = \"wqy-microhei-mono.ttf\", font_size_w = 16 },";
    yxtest::WriteFile(dir / "resbin/fontlist.cfg", "fontlist = {" + entry + entry + entry + entry + big + "}");
    yxtest::WriteFile(dir / "devconfig.txt", "device = { fonttype = 0 }");
    auto draw = [](CDisplayDDraw& d) {
        PixelBuffer& b = *d.BackBuffer()->Record();
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) b.Row(y)[x] = static_cast<uint16_t>(x * 31 + y * 977);
        for (const Line& l : kLines) d.DrawText(l.x, l.y, l.text, l.colour, l.size, 0);
        std::vector<uint16_t> out;
        for (int y = 0; y < b.height; ++y) out.insert(out.end(), b.Row(y), b.Row(y) + b.width);
        return out;
    };
    CDisplayDDraw d(dir.str());
    ASSERT_TRUE(d.UsesTrueType());
    ASSERT_EQ(d.InitWindowed(nullptr, 0), 0);
    const std::vector<uint16_t> first = draw(d);
    EXPECT_GT(d.TextRunCount(), 0u);
    EXPECT_EQ(draw(d), first);
    // The glyph pictures go with the resources: no run outlives them.
    EXPECT_EQ(d.ReleaseResources(), 0);
    EXPECT_EQ(d.TextRunCount(), 0u);
}

TEST(TextRunCacheTest, OverlapsLimitsAndOrder) {
    auto glyph = [](int w, int h) {
        auto p = std::make_unique<SurfacePlane>();
        EXPECT_EQ(p->Allocate(w, h), 0);
        PixelBuffer& r = *p->Record();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                r.Row(y)[x] = 0xFFFF;
                r.AlphaRow(y)[x] = x == 0 ? 0 : 32;  // a clear first column
            }
        return p;
    };
    auto a = glyph(4, 3), b = glyph(4, 3);
    TextRunCache cache;
    // Side by side, or touching only where one of them is clear: usable.
    const TextRun* run = cache.Add("ab", {{a->Record(), 0, 0}, {b->Record(), 3, 1}});
    ASSERT_TRUE(run->usable);
    ASSERT_NE(run->plane, nullptr);
    EXPECT_EQ(run->plane->GetWidth(), 8) << "7 columns of glyphs, rounded up to a group of eight";
    EXPECT_EQ(run->plane->GetHeight(), 4);
    // Two covered pixels on one spot would blend in order: never a run.
    run = cache.Add("ba", {{a->Record(), 0, 0}, {b->Record(), 2, 0}});
    EXPECT_FALSE(run->usable);
    RenderTarget target;
    target.Allocate(8, 8);
    EXPECT_FALSE(DrawTextRun(target, *run, 0, 0, 0xFFFFFFFF));
    // Nothing to draw is a run that draws nothing.
    run = cache.Add("", {});
    EXPECT_TRUE(run->usable);
    EXPECT_TRUE(DrawTextRun(target, *run, 0, 0, 0xFFFFFFFF));
    // The least recently used runs go first when the cache is full.
    cache.Clear();
    for (size_t i = 0; i < TextRunCache::kMaxRuns; ++i) cache.Add(std::to_string(i), {{a->Record(), 0, 0}});
    ASSERT_NE(cache.Find("0"), nullptr);  // now the most recently used
    cache.Add("new", {{a->Record(), 0, 0}});
    EXPECT_EQ(cache.Count(), TextRunCache::kMaxRuns);
    EXPECT_NE(cache.Find("0"), nullptr);
    EXPECT_EQ(cache.Find("1"), nullptr);
    EXPECT_NE(cache.Find("new"), nullptr);
}

// The cache against a plain list kept in order of use: random finds, adds
// (new keys, kept keys again, keys too long to sit inside an entry) and
// clears, many more keys than fit, so runs go from every place of the table.
// Each find answers as the list does and gives the run added last under that
// key; the count is the list's.
TEST(TextRunCacheTest, KeepsAndDropsLikeAListInOrderOfUse) {
    auto glyph = std::make_unique<SurfacePlane>();
    ASSERT_EQ(glyph->Allocate(1, 1), 0);
    glyph->Record()->Row(0)[0] = 0xFFFF;
    glyph->Record()->AlphaRow(0)[0] = 32;
    auto keyOf = [](int k) {
        return k % 3 == 0 ? "a line too long to be kept inside its entry, number " + std::to_string(k)
                          : "k" + std::to_string(k);
    };
    TextRunCache cache;
    size_t evicted = 0;
    std::list<std::pair<std::string, int>> model;  // most recently used first; the run's place
    std::mt19937 rng(4242);
    const int kKeys = int(TextRunCache::kMaxRuns) + 1500;
    for (int op = 0; op < 60000; ++op) {
        const int k = int(rng() % uint32_t(kKeys));
        const std::string key = keyOf(k);
        auto it = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == key; });
        const uint32_t what = rng() % 100;
        evicted += what >= 55 && it == model.end() && model.size() == TextRunCache::kMaxRuns;
        if (op == 45000) {
            cache.Clear();
            model.clear();
        } else if (what < 55) {
            const TextRun* run = cache.Find(key);
            ASSERT_EQ(run != nullptr, it != model.end()) << "op " << op << " key " << key;
            if (run) {
                EXPECT_EQ(run->x, it->second) << "op " << op << " key " << key;
                model.splice(model.begin(), model, it);
            }
        } else {
            const int place = int(rng() % 1000);
            const TextRun* run = cache.Add(key, {{glyph->Record(), place, 0}});
            ASSERT_NE(run, nullptr);
            EXPECT_EQ(run->x, place);
            if (it != model.end()) model.erase(it);
            model.emplace_front(key, place);
            while (model.size() > TextRunCache::kMaxRuns) model.pop_back();
        }
        ASSERT_EQ(cache.Count(), model.size()) << "op " << op;
    }
    EXPECT_GT(evicted, 1000u) << "the cache was full often enough";
    for (const auto& [key, place] : model) {
        const TextRun* run = cache.Find(key);
        ASSERT_NE(run, nullptr) << key;
        EXPECT_EQ(run->x, place);
    }
}

// Lines found in the same order frame after frame (names over heads), with
// lines replaced, dropped to make room and cleared between frames: each find
// gives the run last added under its key, or none once it is gone.
TEST(TextRunCacheTest, FramesInTheSameOrderFindTheirOwnRuns) {
    auto glyph = std::make_unique<SurfacePlane>();
    ASSERT_EQ(glyph->Allocate(1, 1), 0);
    glyph->Record()->Row(0)[0] = 0xFFFF;
    glyph->Record()->AlphaRow(0)[0] = 32;
    TextRunCache cache;
    std::map<std::string, int> kept;  // key -> the place of its run
    int place = 0;
    auto add = [&](const std::string& key) {
        cache.Add(key, {{glyph->Record(), ++place, 0}});
        kept[key] = place;
    };
    std::vector<std::string> frame;
    for (int i = 0; i < 300; ++i) frame.push_back("name " + std::to_string(i));
    std::mt19937 rng(99);
    for (int f = 0; f < 40; ++f) {
        for (const std::string& key : frame) {
            const TextRun* run = cache.Find(key);
            const auto it = kept.find(key);
            if (it == kept.end()) {
                ASSERT_EQ(run, nullptr) << "frame " << f << " " << key;
                add(key);
            } else {
                ASSERT_NE(run, nullptr) << "frame " << f << " " << key;
                ASSERT_EQ(run->x, it->second) << "frame " << f << " " << key;
            }
        }
        // Between frames: some lines get new runs, the order shifts, and
        // now and then other lines push the frame's runs out, or all go.
        for (int i = 0; i < 20; ++i) add(frame[rng() % frame.size()]);
        std::rotate(frame.begin(), frame.begin() + int(rng() % 7), frame.end());
        if (f % 10 == 4) {
            for (int i = 0; i < int(TextRunCache::kMaxRuns); ++i) add("other " + std::to_string(f) + " " + std::to_string(i));
            std::erase_if(kept, [&](const auto& e) { return cache.Find(e.first) == nullptr; });
        }
        if (f == 25) {
            cache.Clear();
            kept.clear();
        }
    }
}

// A run blends only its covered spans, cut to the target, with the tint of a
// one-colour run worked out once per draw. It must give the pixels of the
// plain tinted blit of its plane with the scalar kernels: runs of one colour
// and of many, every alpha, places inside, across every edge and outside.
TEST(TextRunCacheTest, SpanDrawingMatchesThePlainScalarBlit) {
    struct Piece {
        int w, h, x, y;
        bool oneColour;
        int alphaKind;  // 0: 0 or 32, 1: every alpha, 2: covered only at the ends of rows
    };
    const std::vector<std::vector<Piece>> kRuns = {
        {{12, 12, 0, 0, true, 0}, {12, 12, 12, 0, true, 0}, {6, 12, 24, 0, true, 0}},  // a name
        {{5, 7, 0, 0, false, 1}, {9, 4, 5, 3, false, 1}},
        {{17, 3, 0, 0, true, 1}},
        {{30, 2, -3, -2, true, 2}},
        {{1, 1, 0, 0, true, 0}},
    };
    const unsigned kColours[] = {0xFFFFFFFF, 0xFF000000, 0xFFFD5B14, 0x80FF00FF, 0x01FFFFFF, 0x00123456};
    // Where the run's first pixel lands on the 64 x 40 target.
    const int kPlaces[][2] = {{10, 10}, {0, 0}, {-3, 5}, {50, 5}, {56, 5}, {10, -1}, {10, 30}, {10, 38}, {-40, 0}, {70, 70}};
    std::mt19937 rng(77);
    for (size_t n = 0; n < kRuns.size(); ++n) {
        std::vector<std::unique_ptr<SurfacePlane>> planes;
        std::vector<GlyphPiece> pieces;
        for (const Piece& p : kRuns[n]) {
            auto plane = std::make_unique<SurfacePlane>();
            ASSERT_EQ(plane->Allocate(p.w, p.h), 0);
            PixelBuffer& r = *plane->Record();
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x) {
                    r.Row(y)[x] = p.oneColour ? 0xFFFF : static_cast<uint16_t>(rng());
                    const bool end = x == 0 || x == p.w - 1;
                    r.AlphaRow(y)[x] = static_cast<uint8_t>(p.alphaKind == 0   ? (rng() % 3 ? 0 : 32)
                                                            : p.alphaKind == 1 ? rng() % 33
                                                                               : (end ? 32 : 0));
                }
            pieces.push_back({plane->Record(), p.x, p.y});
            planes.push_back(std::move(plane));
        }
        TextRunCache cache;
        const TextRun* run = cache.Add("line", pieces);
        ASSERT_TRUE(run->usable);
        ASSERT_NE(run->plane, nullptr);
        EXPECT_EQ(run->plane->GetWidth() % 8, 0);
        EXPECT_EQ(run->oneColour, kRuns[n][0].oneColour) << "run " << n;
        if (run->oneColour) {
            // Solid only when every alpha is 0 or 32.
            const bool solid =
                std::none_of(kRuns[n].begin(), kRuns[n].end(), [](const Piece& p) { return p.alphaKind == 1; });
            ASSERT_NE(ShadowedFormOf(*run), nullptr);
            EXPECT_EQ(ShadowedFormOf(*run)->solid, solid) << "run " << n;
        }
        for (unsigned colour : kColours)
            for (const auto& place : kPlaces) {
                RenderTarget fast, plain;
                fast.Allocate(64, 40);
                plain.Allocate(64, 40);
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 64; ++x)
                        fast.Record()->Row(y)[x] = plain.Record()->Row(y)[x] = static_cast<uint16_t>(rng());
                UseKernels(nullptr);
                ASSERT_TRUE(DrawTextRun(fast, *run, place[0] - run->x, place[1] - run->y, colour));
                UseKernels(&kScalarKernels);
                run->plane->SetValue(colour);
                plain.SetDrawPosition(place[0], place[1]);
                plain.Blit(*run->plane, BlitMode::kTint);
                UseKernels(nullptr);
                for (int y = 0; y < 40; ++y)
                    ASSERT_TRUE(std::equal(fast.Record()->Row(y), fast.Record()->Row(y) + 64, plain.Record()->Row(y)))
                        << "run " << n << " colour " << std::hex << colour << std::dec << " at " << place[0] << ","
                        << place[1] << " row " << y;
            }
    }
}

// A line and its shadow in one call against the two boxes drawn one after
// the other: names of the goldens, boxes cut by every edge of the screen and
// of a clip rectangle, centred, right and bottom alignment, lines too long
// for one-line drawing, two lines, the outlined style, every kernel set, the
// first frame (runs made) and the next (runs kept).
struct ShadowedBox {
    const char* text;
    int x, y, w, h, size;
    unsigned flags, colour, shadow;
};

const ShadowedBox kShadowedBoxes[] = {
    {"\xCD\xE6\xBC\xD2" "123", 250, 100, 300, 12, 12, 9, 0xFFFFFFFF, 0xFF000000},  // 玩家123, centred, bottom
    {"\xC9\xBD\xD4\xF4" "7|Lotus", 250, 130, 300, 12, 12, 9, 0xFFFD5B14, 0xFF000000},
    {"Wolf(\xB0\xA1)", 100, 160, 300, 12, 12, 9, 0xFF4DC50B, 0xFF000000},
    {"Boss", 520, 190, 300, 12, 12, 9, 0xFFF612C8, 0xFF000000},
    {"\xB0\xA1" "dark", 300, 220, 300, 12, 12, 9, 0xFF000000, 0xFFFFFFFF},  // white shadow
    {"Store", 300, 250, 112, 70, 12, 5, 0xFFF9CB2B, 0xFF000000},                   // middle of a tall box
    {"left", 40, 280, 300, 24, 12, 0, 0xFFFFFFFF, 0xFF000000},
    {"right", 40, 300, 300, 24, 16, 2, 0x80FF00FF, 0xFF000000},
    {"cut left", -160, 330, 300, 12, 12, 9, 0xFFFFFFFF, 0xFF000000},
    {"cut right", 640, 360, 300, 12, 12, 9, 0xFFFFFFFF, 0xFF000000},
    {"cut top", 250, -6, 300, 12, 12, 9, 0xFFFFFFFF, 0xFF000000},
    {"shadow only", 250, -12, 300, 12, 12, 9, 0xFFFFFFFF, 0xFF000000},
    {"cut bottom", 250, 592, 300, 12, 12, 9, 0xFFFFFFFF, 0xFF000000},
    {"last row", 250, 587, 300, 12, 12, 9, 0xFFFFFFFF, 0xFF000000},
    {"far away", 2000, 2000, 300, 12, 12, 9, 0xFFFFFFFF, 0xFF000000},
    {"a line much too long for its little box", 300, 400, 60, 48, 12, 1, 0xFFFFFFFF, 0xFF000000},
    {"two\nlines", 300, 460, 100, 24, 12, 1, 0xFFEA35FF, 0xFF000000},
    {"", 300, 500, 300, 12, 12, 9, 0xFFFFFFFF, 0xFF000000},
    {"low", 300, 520, 300, 8, 12, 9, 0xFFFFFFFF, 0xFF000000},  // a box lower than the line
};

void DrawShadowedBoxes(CDisplayDDraw& d, bool oneCall) {
    for (const ShadowedBox& b : kShadowedBoxes) {
        if (oneCall) {
            d.DrawShadowedTextBox(b.x, b.y, b.w, b.h, b.text, b.size, 0, b.colour, b.shadow, b.flags);
        } else {
            d.DrawTextBox(b.x + 1, b.y + 1, b.w, b.h, b.text, b.size, 0, b.shadow, b.flags);
            d.DrawTextBox(b.x, b.y, b.w, b.h, b.text, b.size, 0, b.colour, b.flags);
        }
    }
}

// Draws the boxes on a patterned screen: plainly, inside a clip rectangle
// (whose view starts at its corner), and in the outlined style.
std::vector<uint16_t> ShadowedFrame(CDisplayDDraw& d, bool oneCall) {
    PixelBuffer& b = *d.BackBuffer()->Record();
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) b.Row(y)[x] = static_cast<uint16_t>((x * 2654435761u >> 7) ^ (y * 40503u));
    DrawShadowedBoxes(d, oneCall);
    d.SetClipRect(230, 95, 210, 150);
    d.EnableClip(true);
    DrawShadowedBoxes(d, oneCall);
    d.EnableClip(false);
    d.SetFont(2);
    d.DrawShadowedTextBox(10, 560, 300, 12, "\xCD\xE6\xBC\xD2" "5", 12, 0, 0xFFFFFFFF, 0xFF000000, 9);
    d.SetFont(0);
    std::vector<uint16_t> out;
    for (int y = 0; y < b.height; ++y) out.insert(out.end(), b.Row(y), b.Row(y) + b.width);
    return out;
}

TEST_F(TextRunTest, ShadowedLineInOneCallMatchesTheTwoBoxes) {
    std::vector<const BlendKernels*> sets{&kScalarKernels};
    for (const BlendKernels* k : {Sse2Kernels(), Avx2Kernels()})
        if (k) sets.push_back(k);
    for (const BlendKernels* k : sets) {
        SCOPED_TRACE(k == &kScalarKernels ? "scalar" : k == Avx2Kernels() ? "AVX2" : "SSE2");
        UseKernels(k);
        TestDisplay twice, once;
        const std::vector<uint16_t> want = ShadowedFrame(*twice.display, false);
        EXPECT_EQ(ShadowedFrame(*once.display, true), want);
        EXPECT_EQ(ShadowedFrame(*once.display, true), want) << "from the kept runs";
        EXPECT_EQ(ShadowedFrame(*twice.display, false), want);
    }
    UseKernels(nullptr);
}

TEST(TrueTypeTextRunTest, ShadowedLineInOneCallMatchesTheTwoBoxes) {
    auto game = displaytest::GameDir();
    ASSERT_TRUE(std::filesystem::exists(game / "resbin/wqy-microhei-mono.ttf")) << "the content build puts the font there";
    yxtest::TempDir dir;
    std::filesystem::create_directories(dir / "resbin");
    std::string font = (game / "resbin/").string();
    std::string entry = "{ font_path = \"" + font + "\", font_name = \"wqy-microhei-mono.ttf\", font_size_w = 12 },";
    std::string big = "{ font_path = \"" + font + "\", font_name = \"wqy-microhei-mono.ttf\", font_size_w = 16 },";
    yxtest::WriteFile(dir / "resbin/fontlist.cfg", "fontlist = {" + entry + entry + entry + entry + big + "}");
    yxtest::WriteFile(dir / "devconfig.txt", "device = { fonttype = 0 }");
    CDisplayDDraw twice(dir.str()), once(dir.str());
    ASSERT_TRUE(once.UsesTrueType());
    ASSERT_EQ(twice.InitWindowed(nullptr, 0), 0);
    ASSERT_EQ(once.InitWindowed(nullptr, 0), 0);
    const std::vector<uint16_t> want = ShadowedFrame(twice, false);
    // The first frame draws the lines not yet kept glyph by glyph, the next
    // one from their runs.
    EXPECT_EQ(ShadowedFrame(once, true), want);
    EXPECT_GT(once.TextRunCount(), 0u);
    EXPECT_EQ(ShadowedFrame(once, true), want);
    EXPECT_EQ(ShadowedFrame(twice, false), want);
}

}  // namespace
}  // namespace kestrix
