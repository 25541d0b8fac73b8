#pragma once
// The client's frame in the demo town for the frame benchmarks: the game
// data with the folder's UI on the world page at 1024 x 768, the main player
// dressed as the demo-world scenario dresses it and 200 actors walking in
// view with their names and bars; one frame is the game data's update
// (input, camera, actors, effects, UI) and its draw (map layers, scene, UI,
// present), on whatever display the caller opened.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/display_loader.h"
#include "bench/bench_services.h"
#include "bench/game_folder.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/effect.h"
#include "gfx/frame_clock.h"
#include "gfx/path/path_finder.h"
#include "platform/clock.h"
#include "tools/scenario/demo_world.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/input_mgr.h"
#include "world/map/map_state.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_context.h"

namespace bench {

namespace fs = std::filesystem;

constexpr uint32_t kFrameMs = 29;
constexpr int kActors = 200;



class FrameClock : public IFrameClock {
public:
    uint32_t GetTick() override { return platform::NowMs(); }
    uint32_t GetFrameTime() override { return kFrameMs; }
};

// The cursor rests on the ground beside the player.
class Mouse : public InputHost {
public:
    bool GetCursorClientPos(int& x, int& y) override {
        x = 700;
        y = 300;
        return true;
    }
};

struct ImageLibDeleter {
    void operator()(AvatarLoader* lib) const { DestroyImageLib(lib); }
};

struct Town {
    IDisplay* display = nullptr;
    DisplayLoader screen;
    platform::ManualClock clock;
    FrameClock frameClock;
    std::unique_ptr<AvatarLoader, ImageLibDeleter> images;
    Mouse mouse;
    std::unique_ptr<Services> services;
    std::unique_ptr<InputMgr> input;
    std::unique_ptr<GameData> data;
    CMainPlayer* me = nullptr;
    std::string error;

    // display: a display library's object, set up at 1024 x 768, with the
    // game folder as the working folder; it stays the caller's.
    explicit Town(IDisplay* shown) : display(shown) {
        scenario::DemoWorld world;
        if (!scenario::ReadDemoWorld(scenario::DemoWorldPath(YX_BENCH_SOURCE_DIR), world, &error)) return;
        if (!display || display->GetWidth() != 1024) {
            error = "no 1024 x 768 display";
            return;
        }
        if (!fs::exists("map/qw0001.gsm")) {
            error = "the demo town is not built";
            return;
        }
        platform::SetClock(&clock);
        clock.AdvanceMs(100000);
        screen.Attach(display);
        images.reset(CreateImageLib());
        if (!images) {
            error = "no image library";
            return;
        }
        images->Shutdown();  // pictures load at once, before the timing
        SetAvatarPartContext(images.get(), &screen);
        SetEffectContext(images.get(), &screen);
        SetFrameClock(&frameClock);
        services = std::make_unique<Services>(&screen, kFrameMs);
        input = std::make_unique<InputMgr>(&mouse);
        data = std::make_unique<GameData>(*services);
        data->SetDisplay(&screen);

        const scenario::MapEntryValues& e = world.entry;
        data->OnEnterWorld(world.player.name.c_str());
        me = data->CreateMainPlayer(std::atoi(world.player.templateId.c_str() + 1));
        if (!me || !me->GetSprite()) {
            error = "the main player cannot be made";
            return;
        }
        me->SetId(e.actorId);
        me->SetName(world.player.name.c_str());
        me->Attrib().SetValue(28, world.player.speed);
        me->Attrib().SetValue(40, 1000000);
        for (const scenario::LookValue& l : world.player.looks) me->GetSprite()->SetPart(l.part, l.number);
        if (CItemContainer* worn = g_pItemMgr->GetActiveEquipContainer())
            for (const scenario::EquipValue& q : world.player.equip) worn->SetAt(q.slot, q.itemId, 1, 1);
        SetGameState(kStateLoadingMap);
        if (!data->EnterMap(e.mapFile.c_str(), e.mapName.c_str(), e.mapId, e.mapFlag)) {
            error = "qw0001 does not load";
            return;
        }
        me->SetPosition(e.x, e.y);
        data->CenterViewOnPlayer();
        SetGameState(kStateInGame);
        ShowScreen("gameui");
        if (std::string(GetCurScreenName()) != "gameui") {
            error = "the UI's world page is not there";
            return;
        }

        // 200 actors in the view around the player, players dressed as the
        // main player and bandits, each walking to and fro over 120 px.
        PathFinder& grid = *data->mapGrid();
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> px(e.x - 480, e.x + 480), py(e.y - 300, e.y + 360), dir(0, 7);
        ActorMgr& actors = *data->actorMgr();
        for (int made = 0, tries = 0; made < kActors && tries < 100000; ++tries) {
            const int x = px(rng), y = py(rng);
            if (!grid.IsCellFree(x, y, 0xA0)) continue;
            const bool player = made % 2 == 0;
            Actor* a = actors.CreateActor(100000 + made, player ? kActorPlayer : kActorMonster, player ? 141 : 2002, 0, 0);
            if (!a) {
                error = "an actor cannot be made";
                return;
            }
            char name[32];
            std::snprintf(name, sizeof name, player ? "玩家%d" : "山贼%d", made);
            a->SetName(name);
            a->SetPosition(x, y);
            a->Attrib().SetValue(28, 80);
            a->Attrib().SetValue(33, 10 + made % 90);
            a->Attrib().SetValue(34, 100);
            if (player)
                for (const scenario::LookValue& l : world.player.looks) a->GetSprite()->SetPart(l.part, l.number);
            static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
            const int d = dir(rng);
            auto& points = a->Path().points;
            for (int k = 0; k < 2000; ++k) points.push_back({x + (k % 2) * dx[d] * 120, y + (k % 2) * dy[d] * 120});
            a->StartPath();
            ++made;
        }
        // The pictures load within each frame's budget before the timing.
        for (int i = 0; i < 200; ++i) Frame();
        if (!me->GetSprite()->IsReady()) error = "the main player's pictures do not load";
    }
    ~Town() {
        data.reset();
        input.reset();
        SetFrameClock(nullptr);
        SetEffectContext(nullptr, nullptr);
        SetAvatarPartContext(nullptr, nullptr);
        images.reset();
        screen.Attach(nullptr);
        platform::SetClock(nullptr);
    }

    void Frame() {
        clock.AdvanceMs(kFrameMs);
        input->Update(kFrameMs);
        data->Update();
        data->Draw();
    }
    int InView() const {
        const MapViewRect& v = data->viewRect();
        int n = 0;
        for (const RefPtr<Actor>& a : data->actorMgr()->Actors())
            n += a->X() >= v.x && a->X() < v.x + v.width && a->Y() >= v.y && a->Y() < v.y + v.height;
        return n;
    }
};

}  // namespace bench
