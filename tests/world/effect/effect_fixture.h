/*
 * Stands in for the screen, the time and the actors so that effect code can be run step by step
 * and its output compared with exact numbers. A test sets the view, adds actors, moves the clock
 * and calls the effect code; that code reads time and actors through the installed interfaces and
 * draws into the recording display. The display only appends, so a test clears its lists before
 * the call it wants to measure. Time stands still unless a test moves it.
 */
#pragma once
// Cases of the world effects: a recording display, a frame clock moved by
// hand, actors from a table and sprite sets written by the sprite writer.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gfx/frame_clock.h"
#include "gfx/scene.h"
#include "tests/gfx/fake_display.h"
#include "tests/world/support/world_fixture.h"
#include "world/effect/effect_seams.h"

namespace effecttest {

// Keeps the arguments of drawing calls in call order, so tests can check positions, colours and
// counts by index.
class RecordingDisplay : public gfxtest::FakeDisplay {
public:
    struct Text {
        int x, y, w, h;
        std::string text;
        int size;
        unsigned colour, flags;
    };
    struct Fill {
        int x, y, w, h;
        unsigned colour;
    };
    struct Formatted {
        int x, y, size;
        unsigned colour;
        std::string format, text;
    };
    std::vector<Text> texts;
    std::vector<Fill> fills;
    std::vector<Formatted> formatted;
    // One entry per push, holding x, y, w and h in that order.
    std::vector<std::vector<int>> clips;
    int pops = 0;
    int presents = 0;
    int font = 0;
    std::vector<int> fonts;

    int DrawTextBox(int x, int y, int w, int h, const char* text, int size, int, unsigned colour,
                    unsigned flags) override {
        // A null text is stored as an empty string, because building a std::string from null is
        // undefined. The unnamed int argument is not recorded.
        texts.push_back({x, y, w, h, text ? text : "", size, colour, flags});
        return 0;
    }
    void FillRect(int x, int y, int w, int h, unsigned colour) override { fills.push_back({x, y, w, h, colour}); }
    void DrawTextFormat(int x, int y, int size, unsigned colour, const char* format, ...) override {
        char out[1024];
        va_list args;
        va_start(args, format);
        // Output longer than 1023 characters is cut here; the format itself is kept whole beside
        // it.
        std::vsnprintf(out, sizeof out, format, args);
        va_end(args);
        formatted.push_back({x, y, size, colour, format, out});
    }
    void PushClipRect(int x, int y, int w, int h) override { clips.push_back({x, y, w, h}); }
    void PopClipState() override { ++pops; }
    int Present() override { return ++presents; }
    int SetFont(int f) override {
        fonts.push_back(f);
        // Returns the font that was set before, so a caller can put it back afterwards.
        return std::exchange(font, f);
    }
};

class ManualFrameClock : public IFrameClock {
public:
    uint32_t GetTick() override { return tick; }
    uint32_t GetFrameTime() override { return frameTime; }
    // The step becomes the frame time as well and replaces the last one: two calls with 50 move
    // the tick by 100 but leave a frame time of 50.
    void Advance(uint32_t ms) {
        tick += ms;
        frameTime = ms;
    }
    uint32_t tick = 100000;
    uint32_t frameTime = 0;
};

class TableActors : public IEffectActors {
public:
    struct Actor {
        EffectActorView view;
        int attached = 0;
        std::vector<std::string> files;
    };
    std::map<int, Actor> actors;
    int player = 0, target = 0, pet = 0;
    int others = 0;  // attached effects of actors not in the table

    // Adding an id again updates its view but keeps its attached count and files. The reference
    // stays valid while more actors are added, since a std::map doesn't move its entries.
    Actor& Add(int id, int x, int y, int kind = 1) {
        Actor& a = actors[id];
        a.view.id = id;
        a.view.kind = kind;
        a.view.lifeState = 1;
        a.view.x = x;
        a.view.y = y;
        return a;
    }
    int CountAttachedEffects() override {
        // With others at 8 and two table actors holding 2 and 1 effects, the total is 11.
        int n = others;
        for (auto& [id, a] : actors) n += a.attached;
        return n;
    }
    // The id is looked up first because operator[] would insert an unknown actor, and FindActor
    // would then report it as present.
    int GetAttachedEffectCount(int id) override { return actors.count(id) ? actors[id].attached : 0; }
    bool HasAttachedEffect(int id, const char* file) override {
        if (!actors.count(id)) return false;
        for (const auto& f : actors[id].files)
            if (f == file) return true;
        return false;
    }
    int GetMainPlayerId() override { return player; }
    int GetMainPlayerTargetId() override { return target; }
    int GetMainPlayerPetId() override { return pet; }
    bool FindActor(int id, EffectActorView& out) override {
        auto it = actors.find(id);
        if (it == actors.end()) return false;
        // The view is copied, so later changes to the table show only after another lookup. For an
        // unknown id, out is left as it was.
        out = it->second.view;
        return true;
    }
};

// A sprite set file of frames cellW x cellH in one colour (frame f's first
// column a little brighter, so frames differ).
void WriteSprite(const std::string& path, int w, int h, int frames, uint32_t argb);

class EffectTest : public worldtest::WorldTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void View(int x, int y, int w, int h) { GetScene().view = Rect{x, y, w, h}; }

    RecordingDisplay display;
    // SetUp hands out the addresses of the clock and the actor table, so both must live until
    // TearDown has run.
    ManualFrameClock clock;
    TableActors actors;
};

}  // namespace effecttest
