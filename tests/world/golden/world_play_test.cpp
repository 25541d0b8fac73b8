// The world in one process: a real game data in the built demo folder draws
// through Kestrix.so (the display loader) on a clock that moves 29 ms a
// frame, with the device's image library, colour table and the folder's UI,
// and the feature hub answering the world's questions, as the client has
// them. It enters qw0001 with the demo-world scenario's values, and the
// user's clicks go through the input manager into the main player, whose
// requests are recorded. Screens at fixed ticks are compared with golden
// pictures (YX_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display_loader.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "features/base/feature_modules.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/effect.h"
#include "gfx/frame_clock.h"
#include "gfx/map/map_companion.h"
#include "gfx/path/path_finder.h"
#include "gfx/map/game_map.h"
#include "gfx/scene.h"
#include "platform/clock.h"
#include "platform/winmsg.h"
#include "tests/support/test_support.h"
#include "tests/ui/widget/support/golden_compare.h"
#include "tools/scenario/demo_world.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/client_info.h"
#include "world/effect/broadcast_ticker.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/input_mgr.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/map/map_state.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/text_colors.h"
#include "world/world_context.h"
#include "world/world_requests.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kFrameMs = 29;

void ExpectGolden(const std::string& name, const Image* image) {
    uitest::ExpectGolden(YX_TEST_GOLDEN_DIR, name, image, fs::path(YX_TEST_GAME_DIR).parent_path());
}

class Services : public GameServices {
public:
    explicit Services(IDisplay* display) : display_(display) {}
    IDisplay* Display() override { return display_; }
    // The display library's window size.
    int ClientWidth() override { return 800; }
    int ClientHeight() override { return 600; }
    uint32_t GetTick() override { return platform::NowMs(); }
    uint32_t GetFrameTime() override { return kFrameMs; }
    bool NetClientInit() override { return true; }
    void NetClientRelease() override {}

private:
    IDisplay* display_;
};

// The device's frame clock: the injected platform clock and 29 ms frames.
class FrameClock : public IFrameClock {
public:
    uint32_t GetTick() override { return platform::NowMs(); }
    uint32_t GetFrameTime() override { return kFrameMs; }
};

struct ImageLibDeleter {
    void operator()(AvatarLoader* lib) const { DestroyImageLib(lib); }
};

struct Move {
    int32_t number;
    std::vector<PathPoint> points;
};

class Requests : public WorldRequests {
public:
    void CmdMove(int32_t n, const MovePath* path, bool) override {
        moves.push_back({n, path ? path->points : std::vector<PathPoint>{}});
    }
    void CmdTurn(int32_t) override {}
    void CmdCastBegin(int32_t t, int32_t, int32_t, int32_t skill, int32_t seq) override {
        lines.push_back(Tick() + "CastBegin " + std::to_string(t) + " " + std::to_string(skill) + " " +
                        std::to_string(seq));
    }
    void CmdAttack(int32_t t, int32_t, int32_t, int32_t skill, int32_t seq, int32_t flag) override {
        lines.push_back(Tick() + "Attack " + std::to_string(t) + " " + std::to_string(skill) + " " +
                        std::to_string(seq) + " " + std::to_string(flag));
    }
    void CmdSkillAtPos(int32_t t, int32_t, int32_t, int32_t seq, int32_t skill) override {
        lines.push_back(Tick() + "SkillAtPos " + std::to_string(t) + " " + std::to_string(seq) + " " +
                        std::to_string(skill));
    }
    void CmdDialog(int32_t npc, const char* text) override { lines.push_back("Dialog " + std::to_string(npc) + " " + text); }
    void CmdItemPickUp(int32_t id) override { lines.push_back("PickUp " + std::to_string(id)); }
    static std::string Tick() { return "@" + std::to_string(platform::NowMs()) + " "; }

    std::vector<Move> moves;
    std::vector<std::string> lines;
};

// The system lines the player is shown.
class Events : public GameEventSink {
public:
    void AddChatLine(int, int, const char* text, const char*, const char*) override { chat.push_back(text ? text : ""); }
    bool Said(const char* text) const { return std::find(chat.begin(), chat.end(), text) != chat.end(); }
    std::vector<std::string> chat;
};

class Mouse : public InputHost {
public:
    bool GetCursorClientPos(int& cx, int& cy) override {
        cx = x;
        cy = y;
        return true;
    }
    int x = 500, y = 400;
};

class WorldPlay : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path game = YX_TEST_GAME_DIR;
        ASSERT_TRUE(fs::exists(game / "Kestrix.so")) << "Kestrix.so is not built into " << game;
        ASSERT_TRUE(fs::exists(game / "map/qw0001.gsm")) << "the demo maps are not built into " << game;
        std::string error;
        ASSERT_TRUE(scenario::ReadDemoWorld(scenario::DemoWorldPath(yxtest::SourceDir().string()), world_, &error))
            << error;
        saved_ = fs::current_path();
        fs::current_path(game);
        ClientLog::ResetErrorTexts();
        ASSERT_TRUE(ClientLog::Open((log_.path() / "client.log").string()));
        platform::SetClock(&clock_);
        clock_.AdvanceMs(100000);
        ASSERT_TRUE(loader_.Load(0, game.string())) << loader_.Error();
        ASSERT_EQ(0, loader_.InitWindowed(nullptr, 0));
        ApplyTextPalette(loader_);
        // The device's image library, as the client makes it; its pictures
        // load on the frame's thread so every run draws the same frames.
        images_.reset(CreateImageLib());
        ASSERT_NE(images_, nullptr);
        images_->Shutdown();
        SetAvatarPartContext(images_.get(), &loader_);
        SetEffectContext(images_.get(), &loader_);
        SetFrameClock(&frameClock_);
        // The pictures asked for before the first frame load within a fresh
        // budget, whatever an earlier case left in it.
        GetLoadBudget() = LoadBudget{};
        services_ = std::make_unique<Services>(&loader_);
        input_ = std::make_unique<InputMgr>(&mouse_);
        data_ = std::make_unique<GameData>(*services_);
        data_->SetDisplay(&loader_);
        SetWorldRequests(&requests_);
        SetGameEventSink(&events_);
        hub_.Install();
        Enter();
    }
    void TearDown() override {
        hub_.Uninstall();
        SetWorldRequests(nullptr);
        SetGameEventSink(nullptr);
        data_.reset();
        input_.reset();
        SetFrameClock(nullptr);
        GetLoadBudget() = LoadBudget{};
        SetEffectContext(nullptr, nullptr);
        SetAvatarPartContext(nullptr, nullptr);
        images_.reset();
        platform::SetClock(nullptr);
        ClientLog::Close();
        fs::current_path(saved_);
    }

    // What the map-entry message does with the scenario's values.
    void Enter() {
        const scenario::MapEntryValues& e = world_.entry;
        data_->OnEnterWorld(world_.player.name.c_str());
        data_->SetBannedItems(static_cast<int32_t>(e.bannedItems.size()), e.bannedItems.data());
        data_->SetBannedSkills(static_cast<int32_t>(e.bannedSkills.size()), e.bannedSkills.data());
        me_ = data_->CreateMainPlayer(std::atoi(world_.player.templateId.c_str() + 1));
        ASSERT_NE(me_, nullptr);
        me_->SetId(e.actorId);
        me_->SetName(world_.player.name.c_str());
        me_->SetPosition(e.x, e.y);
        me_->SetDirection(e.facing * 2.0f);
        me_->Attrib().SetValue(28, world_.player.speed);
        me_->Attrib().SetValue(48, world_.player.attackRange);
        me_->Attrib().SetValue(40, world_.player.loadLimit);
        me_->SetInteractRange(world_.player.talkRange);
        // Dressed as the character's data dresses it: the worn items and the
        // parts the avatar shows.
        ASSERT_NE(me_->GetSprite(), nullptr);
        for (const scenario::LookValue& l : world_.player.looks) me_->GetSprite()->SetPart(l.part, l.number);
        // (The equipment sets exist once the character data has made them.)
        if (CItemContainer* worn = g_pItemMgr->GetActiveEquipContainer())
            for (const scenario::EquipValue& q : world_.player.equip) worn->SetAt(q.slot, q.itemId, 1, 1);
        for (const scenario::BagItem& b : world_.player.items)
            if (CItemContainer* c = g_pItemMgr->GetContainer(b.container)) c->SetAt(b.slot, b.itemId, 1, b.count);
        for (const scenario::SkillValues& s : world_.skills) {
            SkillEntry entry;
            const auto bytes = s.Bytes();
            ASSERT_TRUE(entry.Read(bytes.data(), bytes.size()));
            g_pSkillMgr->ApplySkillEntry(entry, false);
        }
        SetGameState(kStateLoadingMap);
        ASSERT_TRUE(data_->EnterMap(e.mapFile.c_str(), e.mapName.c_str(), e.mapId, e.mapFlag));
        data_->CenterViewOnPlayer();
        SetGameState(kStateInGame);
        ShowScreen("gameui");
        ActorMgr& actors = *data_->actorMgr();
        for (const scenario::ActorValues& a : world_.actors) {
            Actor* made = nullptr;
            switch (a.kind) {
            case scenario::ActorKind::kNpc: made = actors.CreateActor(a.id, kActorNpc, std::atoi(a.templateId.c_str() + 1), 0, 0); break;
            case scenario::ActorKind::kMonster: made = actors.CreateActor(a.id, kActorMonster, a.record, 0, 0); break;
            case scenario::ActorKind::kDrop: {
                made = actors.CreateActor(a.id, kActorDrop, a.itemId, 0, 0);
                auto* d = static_cast<DropActor*>(made);
                if (d) {
                    d->SetItemId(a.itemId);
                    if (!a.owner.empty()) d->SetOwner(1, a.owner.c_str(), 600000);
                }
                break;
            }
            }
            ASSERT_NE(made, nullptr) << a.id;
            // A drop is named after its item, as the actor manager made it.
            if (a.kind != scenario::ActorKind::kDrop) made->SetName(a.name.c_str());
            made->SetPosition(a.x, a.y);
            made->SetDirection(a.facing * 2.0f);
            if (a.kind == scenario::ActorKind::kMonster) {
                made->Attrib().SetValue(42, a.level);
                made->Attrib().SetValue(33, a.hp);
                made->Attrib().SetValue(34, a.maxHp);
            }
            // A corpse shows up lying: the last frame of its dying, dead.
            if (a.life == 0) made->HandleEvent(3, a.id, 1);
        }
    }
    void Frame() {
        clock_.AdvanceMs(kFrameMs);
        input_->Update(kFrameMs);
        data_->Update();
        data_->Draw();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Runs frames until every actor's picture is decoded (at most 200).
    bool FramesUntilDecoded() {
        const auto decoded = [this] {
            for (const RefPtr<Actor>& a : data_->actorMgr()->Actors())
                if (AvatarSprite* s = a->GetSprite(); s && !s->LoadParts()) return false;
            return true;
        };
        for (int f = 0; f < 200 && !decoded(); ++f) Frame();
        return decoded();
    }
    // A click at a map point through the window messages.
    void ClickAt(int mapX, int mapY) {
        const MapViewRect& v = data_->viewRect();
        mouse_.x = mapX - v.x;
        mouse_.y = mapY - v.y;
        input_->Update(0);  // the mouse moves there first
        const intptr_t lp = (mouse_.y << 16) | mouse_.x;
        input_->OnWindowMessage(WM_LBUTTONDOWN, 1, lp);
        Frame();
        input_->OnWindowMessage(WM_LBUTTONUP, 0, lp);
    }
    void Compare(const std::string& name) {
        Image* grab = loader_.GrabScreenImage(0, 0, 800, 600);
        ExpectGolden(name, grab);
        DestroyImage(&grab);
    }
    std::string Log() { return yxtest::ReadFile(log_.path() / "client.log"); }

    scenario::DemoWorld world_;
    fs::path saved_;
    yxtest::TempDir log_;
    platform::ManualClock clock_;
    FrameClock frameClock_;
    DisplayLoader loader_;
    std::unique_ptr<AvatarLoader, ImageLibDeleter> images_;
    Mouse mouse_;
    Requests requests_;
    Events events_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<InputMgr> input_;
    std::unique_ptr<GameData> data_;
    FeatureModules hub_;
    CMainPlayer* me_ = nullptr;
};

std::vector<PathPoint> ExpectedPath(PathFinder& pf, PathPoint from, PathPoint to) {
    MovePath p;
    if (!pf.FindPath(p, from, to)) return {};
    if (p.points.size() > 1) {
        p.Smooth();
        if (p.points.size() > 16) p.points.resize(16);
    }
    return p.points;
}

TEST_F(WorldPlay, AGroundClickWalksThePlayerThere) {
    const std::string log = Log();
    EXPECT_NE(log.find("ms, mapid: qw0001"), std::string::npos) << log;
    EXPECT_NE(log.find("loadmap---nobj: "), std::string::npos);
    // The pictures decode over the first frames, within each frame's budget
    // (another case in this process may have left them decoded already):
    // the player, the townspeople, the wolves and the corpse, the drops.
    ASSERT_TRUE(FramesUntilDecoded());
    Frames(3);
    Compare("world_entry");

    const PathPoint from{me_->X(), me_->Y()}, to{1180, 1060};
    const std::vector<PathPoint> expected = ExpectedPath(*data_->mapGrid(), from, to);
    ASSERT_GE(expected.size(), 2u);
    ClickAt(to.x, to.y);
    Frame();  // the walk task asks for the path in the player's update
    ASSERT_EQ(requests_.moves.size(), 1u);
    EXPECT_EQ(requests_.moves[0].number, 1);
    EXPECT_EQ(requests_.moves[0].points, expected);

    int walkMs = 0;
    for (size_t i = 1; i < expected.size(); ++i)
        walkMs += PointXY::Length({expected[i].x - expected[i - 1].x, expected[i].y - expected[i - 1].y}) * 1000 /
                  world_.player.speed;
    const int frames = (walkMs + kFrameMs - 1) / kFrameMs;
    for (int f = 0; f < frames / 2; ++f) Frame();
    EXPECT_TRUE(me_->IsWalking());
    Compare("world_mid_walk");
    for (int f = frames / 2; f < frames; ++f) Frame();
    EXPECT_FALSE(me_->IsWalking());
    EXPECT_EQ(me_->X(), to.x);
    EXPECT_EQ(me_->Y(), to.y);
    Frames(20);  // the camera settles
    Compare("world_arrival");

    ClickAt(1230, 1000);
    Frame();
    ASSERT_EQ(requests_.moves.size(), 2u);
    EXPECT_EQ(requests_.moves[1].number, 2);
}

// What the frame lays over the world, each at its place: the ticker and
// the wear warnings over the scene, the notice over the player, the click
// marks, the fade from black over the UI; then the countdowns to leaving,
// plain and forced.
// The compared frames are drawn on a tick held still.
TEST_F(WorldPlay, TheFrameOverlaysAtTheirPlaces) {
    ASSERT_TRUE(FramesUntilDecoded());
    // Two worn items wearing out: one nearly broken (red), one worn (yellow).
    // (The character's data makes the equipment sets.)
    if (!g_pItemMgr->GetActiveEquipContainer()) g_pItemMgr->CreateContainers();
    CItemContainer* worn = g_pItemMgr->GetActiveEquipContainer();
    ASSERT_NE(worn, nullptr);
    ASSERT_GE(world_.player.equip.size(), 2u);
    const int durability[2][2] = {{10, 100}, {30, 100}};
    for (int i = 0; i < 2; ++i) {
        const scenario::EquipValue& q = world_.player.equip[size_t(i)];
        CItem* item = worn->SetAt(q.slot, q.itemId, 1, 1);
        ASSERT_NE(item, nullptr);
        bytes::StoreLe16(item->MutableAttribs() + itemattr::kDurability, uint16_t(durability[i][0]));
        bytes::StoreLe16(item->MutableAttribs() + itemattr::kDurabilityMax, uint16_t(durability[i][1]));
    }
    BroadcastTicker::Instance().Destroy();
    BroadcastTicker::Instance().Add(0, "服务器将于今晚维护 Server maintenance tonight");
    EffectMgr::Instance()->ShowNotice("小心！前方有狼群出没", 1);
    EffectMgr::Instance()->StartFadeIn(1500);
    Frames(30);
    EffectMgr::Instance()->Ripple().AddPoint(me_->X() + 120, me_->Y() + 40);
    Frames(10);
    data_->Draw();  // the tick held
    Compare("world_overlays");

    // The server's countdown to leaving lies over everything.
    data_->BeginServerExit(30000);
    Frames(5);
    data_->Draw();
    EXPECT_EQ(GetGameState(), kStateLeaving);
    Compare("world_exit_countdown");

    // Sent away for failing the healer's question twice: the countdown says
    // why, and the world takes no more input.
    SetExitReason(1);
    data_->BeginServerExit(20000);
    Frames(5);
    data_->Draw();
    EXPECT_FALSE(IsInputAllowed());
    Compare("world_forced_exit_countdown");
    SetExitReason(0);
    BroadcastTicker::Instance().Destroy();
}

// Print Screen's release asks for a screenshot: the frame drawn next is
// saved as snapshot\<date>\<time>.jpg and the chat says where.
TEST_F(WorldPlay, PrintScreenSavesTheNextFrame) {
    input_->OnWindowMessage(WM_KEYDOWN, VK_SNAPSHOT, 0);
    Frame();
    EXPECT_FALSE(data_->screenshotRequested());
    input_->OnWindowMessage(WM_KEYUP, VK_SNAPSHOT, 0);
    Frame();
    EXPECT_FALSE(data_->screenshotRequested());
    const std::string said = "游戏截图成功，存储为";
    std::string line;
    for (const std::string& c : events_.chat)
        if (c.rfind(said, 0) == 0) line = c;
    ASSERT_FALSE(line.empty());
    const size_t at = line.find("snapshot\\");
    ASSERT_NE(at, std::string::npos) << line;
    std::string file = line.substr(at);
    std::replace(file.begin(), file.end(), '\\', '/');
    EXPECT_EQ(file.substr(file.size() - 4), ".jpg");
    const std::string bytes = yxtest::ReadFile(file);
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.compare(0, 3, "\xFF\xD8\xFF"), 0);
    // Only one picture: the request was answered.
    Frame();
    int shots = 0;
    for (const std::string& c : events_.chat) shots += c.rfind(said, 0) == 0;
    EXPECT_EQ(shots, 1);
    fs::remove_all("snapshot");
}

TEST_F(WorldPlay, ClicksOnActorsTalkAndPickUp) {
    const scenario::ActorValues* npc = world_.Actors(scenario::ActorKind::kNpc)[0];
    ClickAt(npc->x, npc->y - 30);
    for (int f = 0; f < 200 && (requests_.lines.empty() || requests_.lines.back().rfind("Dialog", 0) != 0); ++f) Frame();
    ASSERT_FALSE(requests_.lines.empty());
    EXPECT_EQ(requests_.lines.back(), "Dialog " + std::to_string(npc->id) + " #begin");
    const int talk = std::max(world_.player.talkRange, 50);
    EXPECT_LE(PointXY::Length({me_->X() - npc->x, me_->Y() - npc->y}), talk);

    auto drops = world_.Actors(scenario::ActorKind::kDrop);
    Actor* freeDrop = data_->actorMgr()->FindActor(drops[0]->id);
    Actor* owned = data_->actorMgr()->FindActor(drops[1]->id);
    me_->OnClick(freeDrop, freeDrop->X(), freeDrop->Y());
    for (int f = 0; f < 300 && requests_.lines.back().rfind("PickUp", 0) != 0; ++f) Frame();
    EXPECT_EQ(requests_.lines.back(), "PickUp " + std::to_string(drops[0]->id));
    events_.chat.clear();
    me_->OnClick(owned, owned->X(), owned->Y());
    Frames(100);
    EXPECT_EQ(requests_.lines.back(), "PickUp " + std::to_string(drops[0]->id));
    EXPECT_TRUE(events_.Said(GetCLInfoText("cantpick")));
}

// The drop the player may pick is named in its quality's colour (a ground
// item's: colour number 12 of the device's table) and the other player's
// drop in red, as world_entry shows them.
TEST_F(WorldPlay, DropNamesShowInTheirQualitysColour) {
    auto drops = world_.Actors(scenario::ActorKind::kDrop);
    Actor* freeDrop = data_->actorMgr()->FindActor(drops[0]->id);
    Actor* owned = data_->actorMgr()->FindActor(drops[1]->id);
    ASSERT_NE(freeDrop, nullptr);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(freeDrop->GetNameColor(), GetTextColor(12));
    EXPECT_EQ(owned->GetNameColor(), 0xFFFF0000u);
}

// The open NPC panel the game data keeps reaches the actors: its NPC keeps
// facing the player until it closes, the two feature panels of states 8 and
// 9 hold the player, and the transport panel (6) keeps it from walking.
TEST_F(WorldPlay, AnOpenPanelHoldsThePlayerAndItsNpc) {
    const scenario::ActorValues* values = world_.Actors(scenario::ActorKind::kNpc)[0];
    auto* npc = static_cast<NpcActor*>(data_->actorMgr()->FindActor(values->id));
    ASSERT_NE(npc, nullptr);
    npc->HandleEvent(kEventFaceActor, me_->GetId(), 0);
    data_->npcInteract() = NpcInteract{1, values->id, 0};
    Frames(5);
    EXPECT_TRUE(npc->IsFacingSomeone()) << "its panel is open";
    data_->npcInteract() = NpcInteract{};
    Frame();
    EXPECT_FALSE(npc->IsFacingSomeone());
    EXPECT_TRUE(me_->CanAct());
    for (int state : {8, 9}) {
        data_->npcInteract().state = state;
        EXPECT_FALSE(me_->CanAct()) << state;
    }
    data_->npcInteract().state = 6;
    ClickAt(1180, 1060);  // where the first case walks
    Frames(3);
    EXPECT_TRUE(requests_.moves.empty()) << "no walk from the transport panel";
    data_->npcInteract() = NpcInteract{};
}

const scenario::SkillValues* FindSkill(const scenario::DemoWorld& w, int id) {
    for (const scenario::SkillValues& s : w.skills)
        if (s.id == id) return &s;
    return nullptr;
}

int32_t Distance(const Actor& a, const Actor& b) { return PointXY::Length({a.X() - b.X(), a.Y() - b.Y()}); }

// A skill of range 200 on the wolf 300 px east of the entry point: the player
// walks to 200 x 9/10 - 2 of it, then the cast begins on the next frame, the
// hit leaves once the cast time (+20 ms) has passed and the landing once the
// hit wait has, each on the frame after its wait ends.
TEST_F(WorldPlay, ASkillOnAFarWolfWalksIntoRangeThenCastsOnTime) {
    const scenario::SkillValues* skill = FindSkill(world_, 10004);
    ASSERT_NE(skill, nullptr);
    ASSERT_EQ(skill->range, 200);
    Actor* wolf = data_->actorMgr()->FindActor(40001);
    ASSERT_NE(wolf, nullptr);
    ASSERT_EQ(Distance(*me_, *wolf), 300);
    const int approach = skill->range * 9 / 10 - 2;

    me_->SetTarget(wolf->GetId());
    me_->AttackTarget(wolf, nullptr, skill->id, 0);
    ASSERT_EQ(me_->Tasks().Size(), 2);
    EXPECT_EQ(me_->Tasks().Front()->kind(), kTaskWalk);
    EXPECT_EQ(me_->Tasks().Front()->GetArg(2), approach);
    Frame();
    ASSERT_FALSE(requests_.moves.empty());
    EXPECT_EQ(requests_.moves[0].number, 1);
    const PathPoint end = requests_.moves[0].points.back();
    EXPECT_LE(PointXY::Length({end.x - wolf->X(), end.y - wolf->Y()}), approach);
    for (int f = 0; f < 300 && me_->Tasks().Front() && me_->Tasks().Front()->kind() == kTaskWalk; ++f) Frame();
    ASSERT_NE(me_->Tasks().Front(), nullptr);
    ASSERT_EQ(me_->Tasks().Front()->kind(), kTaskAttack);
    EXPECT_LE(Distance(*me_, *wolf), approach);
    EXPECT_GT(Distance(*me_, *wolf), approach - 30);  // it stopped at the range, not on the wolf

    const int32_t sequence = me_->GetAttackSequence() + 1;
    const uint32_t castAt = platform::NowMs() + kFrameMs;
    const auto frameAfter = [](uint32_t from, int waitMs) {
        return from + kFrameMs * static_cast<uint32_t>((waitMs + int(kFrameMs) - 1) / int(kFrameMs) + 1);
    };
    const uint32_t hitAt = frameAfter(castAt, skill->castTime + 20);
    const uint32_t landAt = frameAfter(hitAt, std::max<int>(me_->GetAttackActionTime(), skill->hitTime));
    requests_.lines.clear();
    Frames(int((landAt - castAt) / kFrameMs) + 10);
    const std::string id = std::to_string(wolf->GetId()), sk = std::to_string(skill->id), seq = std::to_string(sequence);
    const std::vector<std::string> expected = {
        "@" + std::to_string(castAt) + " CastBegin " + id + " " + sk + " " + seq,
        "@" + std::to_string(hitAt) + " Attack " + id + " " + sk + " " + seq + " 0",
        "@" + std::to_string(landAt) + " SkillAtPos " + id + " " + seq + " " + sk,
    };
    EXPECT_EQ(requests_.lines, expected);
    EXPECT_EQ(me_->GetAttackSequence(), sequence);
    EXPECT_TRUE(me_->Tasks().IsEmpty());
    EXPECT_EQ(me_->GetActionState(), 0);
}

// An area skill waits for the ground it will strike: a line skill points an
// arrow from the player to the pointer, a circle skill rings the place a click
// would strike, no farther than the skill reaches. The play-time notice sits
// at the bottom right over the UI.
TEST_F(WorldPlay, TheAimOfAnAreaSkillAndThePlayTimeNoticeShow) {
    ASSERT_TRUE(FramesUntilDecoded());
    const scenario::SkillValues* line = FindSkill(world_, 10003);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->kind, 2);
    ASSERT_EQ(line->areaShape, 1);
    me_->Attrib().SetValue(35, 100);
    // The demo's skill limits let 10003 be used in state 1016 or 1032 only:
    // the player takes it up in 1032, which then ends (its effect would
    // take his shadow from the pictures) while the skill waits for the
    // ground.
    RPGStateSlot* state = me_->States().GetSlot(32);
    ASSERT_NE(state, nullptr);
    state->kind = 1032;
    state->level = 1;
    state->duration = 600000;
    g_pSkillMgr->UpdateAllDisabled();
    ASSERT_EQ(g_pSkillMgr->FindSkill(10003)->s.disabled, 0);
    mouse_.x = 600;
    mouse_.y = 220;
    input_->Update(0);
    me_->UseSkill(10003, 0);
    ASSERT_EQ(me_->GetPendingSkill(), 10003);
    state->duration = 0;
    g_pSkillMgr->UpdateAllDisabled();
    Frames(3);
    data_->Draw();  // the tick held
    Compare("world_skill_aim_arrow");

    // The same skill shaped as a circle of 80: the pointer lies beyond its
    // reach of 300, so the ring stops on the way there.
    CSkill* skill = g_pSkillMgr->FindSkill(10003);
    ASSERT_NE(skill, nullptr);
    skill->s.areaShape = 2;
    skill->s.areaSize1 = 80;
    mouse_.x = 790;
    mouse_.y = 590;
    input_->Update(0);
    Frames(3);
    data_->Draw();
    Compare("world_skill_aim_ring");

    me_->SetPendingSkill(0);
    data_->SetFatigueLevel(3);
    Frames(3);
    data_->Draw();
    Compare("world_fatigue_notice");
    data_->SetFatigueLevel(0);
}

// The second wolf stands just behind the town's east wall, whose cells stop
// attacks as well as walkers: a click on it from within reach on the near
// side starts the automatic attack, which is refused at once.
TEST_F(WorldPlay, ANormalAttackThroughTheWallIsBlocked) {
    Actor* wolf = data_->actorMgr()->FindActor(40002);
    ASSERT_NE(wolf, nullptr);
    const PathPoint stand{1495, wolf->Y()};
    me_->MoveTo(nullptr, stand.x, stand.y, 0);  // off the screen: no click reaches it
    for (int f = 0; f < 400 && (me_->IsWalking() || !me_->Tasks().IsEmpty()); ++f) Frame();
    ASSERT_EQ(me_->X(), stand.x);
    ASSERT_EQ(me_->Y(), stand.y);
    ASSERT_LE(Distance(*me_, *wolf), world_.player.attackRange);
    ASSERT_FALSE(data_->mapGrid()->IsLineWalkable({me_->X(), me_->Y()}, {wolf->X(), wolf->Y()}, kCellAttackBlock));
    events_.chat.clear();
    requests_.lines.clear();

    ClickAt(wolf->X(), wolf->Y() - 30);
    Frames(3);
    EXPECT_TRUE(events_.Said(GetCLInfoText("atkblock")));
    EXPECT_EQ(me_->GetAutoMode(), kAutoNone);
    EXPECT_TRUE(me_->Tasks().IsEmpty());
    EXPECT_EQ(me_->GetActionState(), 0);
    for (const std::string& l : requests_.lines) EXPECT_EQ(l.find("Attack"), std::string::npos) << l;
}

// A click on a wolf selects it: the scene puts the target marker under its
// sprite, of the kind its owner gives (1: nobody's or the player's own, 2:
// another player's). The marker goes with the selection, with the wolf when
// it leaves the view (the remove event of message 7) and with the map.
TEST_F(WorldPlay, TheClickedMonsterCarriesTheTargetMarkerOfItsOwner) {
    ASSERT_TRUE(FramesUntilDecoded());
    auto* wolf = static_cast<MonsterActor*>(data_->actorMgr()->FindActor(40001));
    ASSERT_NE(wolf, nullptr);
    SceneState& scene = GetScene();
    ASSERT_EQ(scene.selection, nullptr);
    ClickAt(wolf->X(), wolf->Y() - 30);
    Frame();
    ASSERT_EQ(me_->GetTargetId(), wolf->GetId());
    EXPECT_EQ(scene.selection, wolf->GetSprite());
    EXPECT_EQ(scene.selectionMarker, 1);
    me_->ClearTarget();
    EXPECT_EQ(scene.selection, nullptr);

    wolf->SetCaption("路人甲");
    ClickAt(wolf->X(), wolf->Y() - 30);
    Frame();
    ASSERT_EQ(me_->GetTargetId(), wolf->GetId());
    EXPECT_EQ(scene.selection, wolf->GetSprite());
    EXPECT_EQ(scene.selectionMarker, 2);
    wolf->HandleEvent(4, 0, 0);
    Frame();
    EXPECT_EQ(data_->actorMgr()->FindActor(40001), nullptr);
    EXPECT_EQ(scene.selection, nullptr);

    // A townsman selected: no marker of a monster's, and none once the map
    // is entered again.
    Actor* npc = data_->actorMgr()->FindActor(world_.Actors(scenario::ActorKind::kNpc)[0]->id);
    ASSERT_NE(npc, nullptr);
    me_->SetTarget(npc->GetId());
    EXPECT_EQ(scene.selection, npc->GetSprite());
    EXPECT_EQ(scene.selectionMarker, 0);
    const scenario::MapEntryValues& e = world_.entry;
    ASSERT_TRUE(data_->EnterMap(e.mapFile.c_str(), e.mapName.c_str(), e.mapId, e.mapFlag));
    EXPECT_EQ(scene.selection, nullptr);
}

// Scenery drawn after the player that covers the point 50 pixels above his
// feet turns see-through and fades to 0.7: qw0001's lantern (anchored at
// 1200, 600) when he stands behind it. In front of it, it is drawn whole
// again.
TEST_F(WorldPlay, TheLanternBeforeThePlayerTurnsSeeThroughAndFades) {
    ASSERT_TRUE(FramesUntilDecoded());
    me_->SetPosition(1200, 585);
    data_->CenterViewOnPlayer();
    Frames(2);
    AvatarSprite* lantern = nullptr;
    for (auto& slot : data_->mapState().objects)
        if (slot.object && slot.object->x == 1168 && slot.object->y == 492) lantern = slot.object.get();
    ASSERT_NE(lantern, nullptr) << "the lantern is in view";
    EXPECT_EQ(GetScene().playerSprite, me_->GetSprite());
    EXPECT_EQ(lantern->drawMode, 2);
    EXPECT_LT(lantern->fade, 1.0f);
    Frames(20);
    EXPECT_FLOAT_EQ(lantern->fade, 0.7f);
    me_->SetPosition(1200, 640);
    Frames(20);
    EXPECT_EQ(lantern->drawMode, 1);
    EXPECT_FLOAT_EQ(lantern->fade, 1.0f);
}

// A press that began outside the window (a drag from its frame) is not the
// world's: once the mouse comes in, the world forgets it.
TEST_F(WorldPlay, EnteringTheWindowForgetsAPressFromOutside) {
    mouse_.x = -20;
    input_->Update(0);
    input_->OnWindowMessage(WM_LBUTTONDOWN, 1, 0);
    ASSERT_EQ(input_->IsLeftButtonHeld(), 1);
    mouse_.x = 400;
    Frame();
    EXPECT_EQ(input_->IsLeftButtonHeld(), 0);
}

}  // namespace

