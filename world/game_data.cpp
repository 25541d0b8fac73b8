#include "world/game_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/account_data.h"
#include "core/atp_agent.h"
#include "core/file_mgr.h"
#include "core/gm_tool_bridge.h"
#include "core/log.h"
#include "core/profiler.h"
#include "core/web_pages.h"
#include "platform/clock.h"
#include "platform/quit_signals.h"
#include "platform/thread.h"
#include "display/include/display.h"
#include "gfx/scene.h"
#include "ui/classes/ui_classes.h"
#include "ui/script/script_host.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "gfx/avatar_loader.h"
#include "gfx/grey_image.h"
#include "ui/widget/ui_loader.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/actor/avatar_res_list.h"
#include "world/actor/player_team.h"
#include "world/atp_functions.h"
#include "world/atp_game.h"
#include "world/client_info.h"
#include "world/effect/broadcast_ticker.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/hud.h"
#include "world/game_services.h"
#include "world/input_mgr.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/player/state_actions.h"
#include "world/player/world_input.h"
#include "world/map/map_state.h"
#include "world/res_tables.h"
#include "world/skill/skill_mgr.h"
#include "world/world_modules.h"
#include "world/world_requests.h"
#include "gfx/avatar_part_set.h"
#include "gfx/frame_clock.h"
#include "world/actor/avatar_res_list.h"
#include "world/actor/player_team.h"
#include "gfx/map/game_map.h"
#include "voice/voice_talk.h"
#include "gfx/map/map_object_images.h"
#include "gfx/screenshot.h"
#include "core/text_util.h"
#include "ui/script/script_value.h"
#include "world/item/item_container.h"
#include "world/item/item_attr_layout.h"
#include "world/queue_popup.h"
#include "world/world_features.h"

GameData* g_pGameData = nullptr;

namespace {


GameServices& NoServices() {
    static GameServices services;
    return services;
}

// A code (or sub-kind) no row of the message box answers says so once,
// rather than pretending to have acted.
void AnswerNotAvailable(int32_t code, int32_t sub) {
    LogError("message box %d/%d answer not available", code, sub);
}

constexpr uint32_t kHeartbeatMs = 5000;
// The role setting that pops queued requests up at once.
int32_t AutoPopSetting(const RoleRecord& role) {
    static const RoleSettingKey* key = FindRoleSettingKey("autopop");
    return key ? role.GetSetting(key->offset) : 0;
}

// The UI's idle countdown runs outside the world only; when it runs out the
// client leaves the way box 107's yes does.
bool IdleInWorld() { return g_pGameData && g_pGameData->inWorld(); }
void IdleExpired() {
    // The countdown stays run out until the client has left.
    if (!g_pGameData || GetGameState() == kStateLeaving) return;
    LogMessage("idle time-out: leaving the game");
    SetGameState(kStateIdleQuit);
    g_pGameData->LeaveGame(kLeaveQuit);
}

constexpr const char* kUiScript = "res/uires/uires.lua";
constexpr const char* kScriptEnv = "res\\scriptenv.txt";
constexpr const char* kTestAgentConfig = "atptest.cfg";
constexpr int kBlackFrames = 10;

// What the GM tool asks of the world: GM commands go out as chat lines, the
// lists come from the actors around the main player.
class GameDataGmWorld final : public IGmWorld {
public:
    bool InWorld() override { return GetGameState() == kStateInGame; }
    void SendGmChat(const char* text) override { Requests().CmdGmChat(text); }
    std::vector<std::string> CollectNearbyPlayers(int range) override {
        std::vector<std::string> names;
        const ActorMgr* actors = g_pGameData ? g_pGameData->actorMgr() : nullptr;
        const CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
        if (!actors || !me) return names;
        std::vector<Actor*> near;
        actors->CollectNearbyPlayers(near, me->GetPosition(), range, true);
        for (const Actor* a : near) names.emplace_back(a->GetName());
        return names;
    }
    bool FindPlayer(const char* name, std::string* foundName, int* level) override {
        const ActorMgr* actors = g_pGameData ? g_pGameData->actorMgr() : nullptr;
        const Actor* a = actors ? actors->FindActorByName(name, kActorPlayer) : nullptr;
        if (!a) return false;
        *foundName = a->GetName();
        *level = a->Attrib().GetValue(42);
        return true;
    }
};
GameDataGmWorld g_gmWorld;

// The profiler's object counts: players, pets, monsters with NPCs, and the
// live effects with those attached to actors.
class GameDataProfilerWorld final : public IProfilerWorld {
public:
    ProfileCounts GetCounts() override {
        ProfileCounts c;
        if (!g_pGameData) return c;
        if (const ActorMgr* actors = g_pGameData->actorMgr()) {
            c.players = actors->CountPlayers();
            c.pets = actors->CountPets();
            c.monstersNpcs = actors->CountMonsters() + actors->CountNpcs();
            c.effects = actors->CountAttachedEffects();
        }
        if (const EffectMgr* effects = g_pGameData->effectMgr()) c.effects += effects->CountObjects();
        return c;
    }
};
GameDataProfilerWorld g_profilerWorld;

// The test agent's input goes into the input manager as recorded input.
void PushAgentInput(int kind, int code, int flags) {
    if (g_pInputMgr) g_pInputMgr->PushEvent({kind, code, flags});
}

}  // namespace

GameData::GameData(GameServices& services) : services_(services) { Build(); }

GameData::GameData() : services_(NoServices()) { Build(); }

void GameData::Build() {
    g_pGameData = this;
    world_.clock = [this] { return services_.GetTick(); };
    SetWorldContext(&world_);
    try {
        state_.SetState(0);
        map_ = std::make_unique<GameMapState>();
        map_->view = {0, 0, services_.ClientWidth(), services_.ClientHeight()};
        effects_ = std::make_unique<EffectMgr>(services_.Display());
        LogMessage("EffectMgr Init succeeded");
        // The ticker lays its band out from the screen type at its first draw.
        BroadcastTicker::Instance().SetDisplay(services_.Display(), services_.GetConfigValue("screentype"));
        RegisterGameApi();
        CreateUi();
        hud_ = std::make_unique<HudPainter>(services_.Display());
        LogMessage("FontMgr Init succeeded");
        hudTexts_ = std::make_unique<HudTextList>(services_.Display());
        LogMessage("FontEffectMgr Init succeeded");
        hudCountdowns_ = std::make_unique<HudCountdownList>(services_.Display());
        LogMessage("FontTimeMgr Init succeeded");
        services_.StepLoadingScreen();
        templates_ = std::make_unique<CActorTemplateTable>();
        LogMessage("ResTemplateMgr Init succeeded");
        actors_ = std::make_unique<ActorMgr>(templates_.get());
        // A saved pets setting acts from the start, not only after its next change.
        actors_->SetPetMaxNumInView(services_.PetsInView());
        // Body companions exist only where the resource list names them.
        SetAvatarResListedCheck(&IsAvatarResListed);
        LogMessage("ActorMgr Init succeeded");
        items_ = std::make_unique<ItemMgr>();
        LogMessage("ItemMgr Init succeeded");
        skills_ = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
        LoadTeamCovenantTable();
        LogMessage("SkillMgr Init succeeded");
        services_.StepLoadingScreen();
        for (auto& q : queues_) q = std::make_unique<MsgQueue>();
        AccountData::Options accountOptions;
        // An old file's cluster choice moves into the device settings.
        accountOptions.setConfigValue = [this](const char* name, int value) { services_.SetConfigValue(name, value); };
        // A replay carries its own copy of the account data; nothing is saved then.
        accountOptions.playback = services_.RecorderMode() == 2;
        std::string cluster, world, zone;
        if (accountOptions.playback) accountOptions.playbackStream = services_.ReplayAccount(cluster, world, zone);
        // The effect manager holds the one effect mode: the saved one from now on, stored back by each write.
        accountOptions.perform = [this] { return effects_->GetPerform(); };
        account_ = std::make_unique<AccountData>(std::move(accountOptions));
        if (services_.RecorderMode() == 2) account_->SetCurrentServerNames(cluster, world, zone);
        effects_->SetPerform(account_->perform);
        LogMessage("All Other Mgr Init succeeded");
        map_->map.reset(CreateGameMapMgr(GetAvatarPartLoader(), services_.GetConfigValue("driver")));
        if (!map_->map) throw std::runtime_error("GameMapMgr Init failed");
        map_->objectImages = std::make_unique<MapObjectImages>(*map_->map);
        LogMessage("GameMapMgr Init succeeded");
        // The action kinds run to byte 34 of a record.
        stateActions_ = LoadCheckedTable("ov_action.bin", kStateActionBytes);
        LogMessage("StateActions Init succeeded");
        actionRules_ = std::make_unique<StateActionTable>(stateActions_.get());
        CMainPlayer::SetStateActions(actionRules_.get());
        worldInput_ = std::make_unique<WorldInput>();
        const bool net = services_.NetClientInit();
        LogMessage(net ? "NetClient Init succeeded" : "NetClient Init failed");
        // The original repeats this line whatever the start gave; only a
        // success is reported as one.
        if (net) LogMessage("NetClient Init succeeded");
        SetEnableTalk(0, 0);  // voice: both talks off (the client starts no session)
        ProfilerInit();
        GetProfiler().SetWorld(&g_profilerWorld);
        SetWorldNoticeSink(this);
        SetGmWorld(&g_gmWorld);
        UiIdleCallbacks idle;
        idle.inWorld = IdleInWorld;
        idle.expired = IdleExpired;
        SetUiIdleCallbacks(idle);
        if (!LoadWorldBar()) LogError("ERROR: Can't find world bar config file");
        ReadClientType();
        services_.StepLoadingScreen();
        LoadMapDefs();
        CreateTestAgent();
        // A log-in the launcher handed over goes straight to its zone.
        if (services_.LauncherLogin()) services_.StartLauncherZoneConnect();
    } catch (...) {
        // The members built so far unwind with the object; nothing outside
        // may keep pointing into it.
        UninstallGlobals();
        DestroyUi();
        throw;
    }
}

void GameData::UninstallGlobals() {
    SetAtpGame(nullptr);
    // A sampling run ends with its file; no count reads a world that is gone.
    ProfilerShutdown();
    GetProfiler().SetWorld(nullptr);
    SetGmWorld(nullptr);
    if (&WorldNotices() == this) SetWorldNoticeSink(nullptr);
    SetUiIdleCallbacks(UiIdleCallbacks());
    CMainPlayer::SetStateActions(nullptr);
    SetAvatarResListedCheck(nullptr);
    if (&World() == &world_) SetWorldContext(nullptr);
    if (g_pGameData == this) g_pGameData = nullptr;
}

void GameData::ReadClientType() {
    // A plain file beside the program, read as the C library reads it.
    clientType_ = 0;
    if (std::FILE* f = std::fopen("client.typ", "rb")) {
        int value = 0;
        if (std::fscanf(f, "%d", &value) == 1) clientType_ = value;
        std::fclose(f);
    }
}

namespace {
std::vector<std::vector<WorldBarPoint>>& WorldBarLists() {
    static std::vector<std::vector<WorldBarPoint>> lists;
    return lists;
}
}  // namespace

const std::vector<std::vector<WorldBarPoint>>& WorldBarPoints() { return WorldBarLists(); }

bool GameData::LoadWorldBar() {
    constexpr const char* kPath = "res\\worldbar.lua";
    ScriptList bars("worldbar");
    // The host runs a missing file as an empty chunk: that is no world bar.
    if (!GameFileExists(kPath) || !LoadScriptGlobal(kPath, &bars) || bars.Failed()) return false;
    auto& lists = WorldBarLists();
    lists.clear();
    for (int i = 0; i < bars.GetCount(); ++i) {
        std::vector<WorldBarPoint> points;
        const ScriptValue* bar = bars.GetAt(i);
        if (bar && bar->GetType() == ScriptHost::kTypeList) {
            const auto& list = static_cast<const ScriptList&>(*bar);
            for (int j = 0; j < list.GetCount(); ++j) {
                const ScriptValue* point = list.GetAt(j);
                if (!point || point->GetType() != ScriptHost::kTypeList) continue;
                WorldBarPoint p;
                static_cast<const ScriptList&>(*point).GetIntPair(p.x, p.y);
                points.push_back(p);
            }
        }
        lists.push_back(std::move(points));
    }
    return true;
}

void GameData::RegisterGameApi() {
    script_ = std::make_unique<ScriptHost>();
    RegisterAtpFunctions(*script_);
    services_.RegisterGameApi(*script_);
    ReloadScriptEnv();
}

void GameData::ReloadScriptEnv() {
    // A missing or broken file is logged by the host; the bound names stay.
    if (script_) script_->DoFile(kScriptEnv);
    ShowSysMsg("Reload Script");
}

void GameData::CreateUi() {
    RegisterUiClasses();
    // The host runs a missing file as an empty chunk; a UI that is not there
    // is a failure, not an empty interface.
    const bool loaded = GameFileExists(kUiScript) && LoadUi(kUiScript, services_.ClientWidth(),
                                                            services_.ClientHeight(), script_.get(),
                                                            services_.Display());
    if (!loaded) DestroyUi();
    services_.RegisterUiHooks();
    if (loaded)
        LogMessage("Script Init succeeded");
    else
        LogError("Script Init failed: the UI could not be loaded from %s", kUiScript);
    std::strcpy(cursorName_, "Normal");
    if (!services_.LauncherLogin()) ShowScreen("titleui");
    ShowUiCursor(true);
    services_.StepLoadingScreen();
}

void GameData::SetCursorName(const char* name) {
    std::snprintf(cursorName_, sizeof cursorName_, "%s", name ? name : "");
}

void GameData::CreateTestAgent() {
    agent_ = std::make_unique<AtpAgent>();
    agentGame_ = std::make_unique<GameDataAtpGame>(*this);
    SetAtpGame(agentGame_.get());
    testMode_ = agent_->LoadConfig(kTestAgentConfig);
    if (script_) {
        agentHost_ = std::make_unique<AtpGameHost>(*script_, PushAgentInput);
        agent_->SetHost(agentHost_.get());
    }
    if (testMode_ != 1 && testMode_ != 3) return;
    // Up to 10 s on the main thread before its pump runs: a quit signal must
    // still end the wait at once.
    bool connected = false;
    const bool ran = platform::RunUnlessStopped([&](std::stop_token st) { connected = agent_->Connect(kAtpConnectTimeoutMs, st); },
                                                [] { return platform::QuitSignal() != 0; });
    if (!ran)
        LogMessage("Test agent: the connect to %s gave way to a quit signal", agent_->Address());
    else if (!connected)
        LogError("Test agent: cannot connect to %s", agent_->Address());
}

GameData::~GameData() {
    LogMessage("begin gamedata destruction");
    // The ticker outlives the game data; not the display it draws on.
    BroadcastTicker::Instance().Destroy();
    BroadcastTicker::Instance().SetDisplay(nullptr, 0);
    // The managers the agent asks go first.
    SetAtpGame(nullptr);
    ProfilerShutdown();
    GetProfiler().SetWorld(nullptr);
    SetGmWorld(nullptr);
    if (&WorldNotices() == this) SetWorldNoticeSink(nullptr);
    SetUiIdleCallbacks(UiIdleCallbacks());
    LogMessage("release voice");
    DestroyVoiceTalk();
    services_.NetClientRelease();
    state_.SetState(0);
    LogMessage("release netclient");
    ReleaseMainPlayer();
    CMainPlayer::SetStateActions(nullptr);
    actionRules_.reset();
    stateActions_.reset();
    UnloadMap();
    ClearGreyImages(services_.Display());
    map_->objectImages.reset();
    map_->map.reset();
    LogMessage("destroy gamemap");
    account_.reset();
    LogMessage("delete account");
    for (auto& q : queues_) q.reset();
    LogMessage("delete msgque");
    skills_.reset();
    LogMessage("delete skillmgr");
    items_.reset();
    LogMessage("delete itemmgr");
    templates_.reset();
    LogMessage("delete ResTemplateMgr");
    effects_.reset();
    LogMessage("delete EffectMgr");
    actors_.reset();
    SetAvatarResListedCheck(nullptr);
    LogMessage("delete ActorMgr");
    hud_.reset();
    LogMessage("delete FontMgr");
    hudTexts_.reset();
    hudCountdowns_.reset();
    DestroyUi();
    LogMessage("Destroy GameUI");
    if (agent_) agent_->SetHost(nullptr);
    agentHost_.reset();
    script_.reset();
    LogMessage("delete Script");
    agent_.reset();
    LogMessage("delete atptest");
    LogMessage("GameData destroyed");
    UninstallGlobals();
}

// One frame of the world, in a fixed order of steps; each numbered block
// below is one step, so that units added later find their place.
void GameData::Update() {
    ++frames_;
    // 2. The frame's milliseconds. Each frame the sprites may decode as much
    // as the frame rate allows; without the reset the first few pictures
    // would use up every frame's share.
    const uint32_t ms = services_.GetFrameTime();
    GetLoadBudget().Reset(ms > 0 ? static_cast<int>(1000 / ms) : 60);
    // Pictures and grey copies unused for ten seconds go (each at most every 2 s).
    if (AvatarLoader* loader = GetAvatarPartLoader()) loader->Sweep();
    SweepGreyImages(services_.Display());
    // The actors' in-view test follows the scene's view.
    world_.view = GetScene().view;
    // 3-4. The test agent, the log-in events and the network messages.
    if ((testMode_ == 1 || testMode_ == 3) && agent_) agent_->Poll();
    if (state_.GetState() <= 0) return;
    // The profiler measures this frame's instant rate, whose effect budget
    // the effect manager's throttle reads.
    ProfilerTick(static_cast<int>(ms));
    services_.NetFrame();
    // 5. Nothing more before the network client runs or after it stopped.
    if (state_.GetState() <= 0) return;

    // 6. The units that run in every state.
    TickUnits(ms);
    // The feature modules' timers run on every frame of the game.
    Modules().Tick(ms);

    // 7. Leaving: the log-out wait or the server's countdown; the world still
    // takes input while it runs.
    if (state_.GetState() == kStateLeaving) {
        StepLeaving(ms);
        SyncWorldContext();
        if (state_.GetState() == kStateLeaving && mapLoaded()) HandleWorldInput();
    }

    // 8. A timed zone change that was never answered.
    if (state_.GetState() == kStateZoneChangeTimed &&
        state_.SinceSet(services_.GetTick()) >= static_cast<uint32_t>(state_.GetArg(0))) {
        state_.SetState(kStateConnectionLost);
        ShowMessageBox(102, nullptr, 0);
        LogMessage("connectlost: TickFromSetState>data(0)");
    }

    // 9. Scripts waiting on time.
    if (script_) script_->ResumeCoroutines();

    // 10. Input: the world's own comes with the map; outside it only the pages take input.
    SyncWorldContext();
    if (mapLoaded() && state_.GetState() == kStateInGame) {
        HandleWorldInput();
        Modules().TickWorld(ms);
    } else {
        HandlePageInput();
    }

    // 11. The map's share: hints, the voice module, the wear feed, the map
    // clock, the effects, the camera, the lazy objects and sounds, the bags.
    if (mapLoaded()) UpdateVoiceTalk();  // voice: the module's frame step
    if (mapLoaded()) FeedWearWarnings();
    // Effects advance in every state (a page's flying numbers age too).
    if (effects_) effects_->Update(static_cast<int>(ms));
    UpdateMapFrame(ms);
    if (mapLoaded() && items_) items_->RefreshBags();
    SyncWorldContext();

    // 12. The UI and the actors.
    UiTick(ms * 0.001, 2, 0.2);
    if (actors_) actors_->Update(static_cast<int>(ms));

    // 13. The double-experience countdown.
    if (doubleExpMs_ > 0) doubleExpMs_ -= platform::StepMs(ms);

    // 14. The heartbeat the UI counts the session by.
    heartbeatMs_ += ms;
    if (heartbeatMs_ > kHeartbeatMs) {
        DispatchGameEvent(1124, 0, 0);
        heartbeatMs_ = 0;
    }

    // 15. Effects hung on UI widgets (their delays run here).
    if (effects_) effects_->UpdateUiEffects(static_cast<int>(ms));
}

void GameData::TickUnits(uint32_t ms) {
    const int step = platform::StepMs(ms);
    if (hudTexts_) hudTexts_->Tick(step);
    if (hudCountdowns_) hudCountdowns_->Tick(step);
    // Thirty seconds before a bag item runs out, and timed locks that ended.
    if (items_) items_->TickExpiry(step);
}

void GameData::FeedWearWarnings() {
    if (!effects_ || !items_) return;
    const CItemContainer* worn = items_->GetActiveEquipContainer();
    if (!worn) return;
    for (int slot = 0; slot < worn->GetCapacity(); ++slot) {
        const CItem* item = worn->GetAt(slot);
        if (!item) {
            effects_->SetWearWarning(slot, 0, false);
            continue;
        }
        const int cur = RecU16(item->Attribs(), itemattr::kDurability);
        const int max = RecU16(item->Attribs(), itemattr::kDurabilityMax);
        // An item without durability never wears out: no warning for it.
        if (max == 0)
            effects_->SetWearWarning(slot, 0, false);
        else if (cur <= static_cast<int>(max * 0.2))
            effects_->SetWearWarning(slot, 1, true);
        else if (cur <= static_cast<int>(max * 0.33))
            effects_->SetWearWarning(slot, 0, true);
        else
            effects_->SetWearWarning(slot, 0, false);
    }
}

void GameData::HandlePageInput() {
    std::strcpy(cursorName_, "Normal");
    if (!g_pInputMgr) return;
    InputEvent e;
    while (g_pInputMgr->PopEvent(e)) {
        if (InputEventToUiEvent(e)) continue;
        // The UI draws its own cursor inside the client area, the system one outside.
        if (e.kind == kInMouseEnter) ShowUiCursor(true);
        else if (e.kind == kInMouseLeave) ShowUiCursor(false);
    }
}

// One frame of drawing, in a fixed order of layers (numbered as the steps
// of the frame); the frame is presented before the screenshot is taken.
void GameData::Draw() {
    if (!display_) return;
    // 2. The first frames start from black, and so does every frame without a
    // UI (its script is missing or broken; the log says why).
    if (frames_ <= kBlackFrames || !GetUiRoot()) display_->Clear(0);
    // 3-4. The map layers, the scene in depth order, the weather and head
    // icons, then the ticker and the wear warnings over them, then the HUD
    // texts and countdowns.
    DrawMapFrame();
    // 5. The names, titles and bars the actors queued, over the scene and under the UI.
    if (hud_) hud_->DrawQueuedTexts(GetScene().view.x, GetScene().view.y);
    // 6. The timed notice over the player and the click marks.
    if (mapLoaded() && effects_) {
        int32_t px = -1, py = -1;
        GetMapPlayerPosition(px, py);
        if (px >= 0) effects_->DrawNotice();
        effects_->Ripple().Draw(GetScene().view.x, GetScene().view.y);
    }
    // 7. The map picture the player opened lies over the scene.
    if (mapDiagramOn() && mapLoaded())
        DrawMapPicture(0, 0, display_->GetWidth(), display_->GetHeight(), 0.6f, 0);
    // 8. The feature modules' banners and countdowns over everything but the UI.
    Modules().Draw(WorldDrawStage::BeforeUi);
    // 9. The UI.
    DrawUi(display_);
    // 10. The play-time notice, then what sits over the UI (the live-video window).
    DrawFatigueNotice();
    Modules().Draw(WorldDrawStage::AfterUi);
    // 11. A fade from black, while one runs.
    if (effects_) effects_->DrawFadeIn();
    // 12. The countdown to leaving.
    DrawExitCountdown();
    // 14. Present.
    display_->Present();
    // 15. A screenshot of the frame just shown.
    if (screenshotRequest_ < 0) TakeScreenshot();
}

void GameData::DrawTickerAndWear() {
    // 4.5. Server announcements scroll over the scene.
    BroadcastTicker::Instance().Draw();
    Modules().Draw(WorldDrawStage::AfterTicker);
    // 4.6. The wear warnings sit by the equipment button of each screen type.
    if (effects_) {
        int x = 700, y = 420;
        switch (services_.GetConfigValue("screentype")) {
        case 1: x = 718, y = 580; break;
        case 2: x = 900, y = 580; break;
        case 3: x = 1100, y = 580; break;
        default: break;
        }
        effects_->DrawWearWarnings(x, y);
    }
    Modules().Draw(WorldDrawStage::AfterWearWarnings);
}

void GameData::DrawFatigueNotice() {
    if (state_.GetState() != kStateInGame || fatigueLevel_ < 1) return;
    static const char* const kNotices[4] = {
        "您累计在线时间已满1小时，2小时后您的游戏收益将减半。\n请尽快到官方网站完成身份登记。",
        "您累计在线时间已满2小时，1小时后您的游戏收益将减半。\n请尽快到官方网站完成身份登记。",
        "您已进入疲劳游戏时间，您的游戏收益将降为正常值的50%。\n请尽快到官方网站完成身份登记。",
        "您已进入不健康游戏时间，您的游戏收益降为零，累计下线时间满5小时后才能恢复。\n请尽快到官方网站完成身份登记。",
    };
    const char* text = kNotices[fatigueLevel_ == 1 ? 0 : fatigueLevel_ == 2 ? 1 : fatigueLevel_ <= 4 ? 2 : 3];
    const int x = display_->GetWidth() - 220, y = display_->GetHeight() - 285;
    display_->FillRect(x, y, 200, 85, 0x80101010u);
    display_->DrawRect(x, y, 200, 85, 0xFFFF0000u);
    display_->DrawTextBox(x + 4, y + 4, 192, 77, text, 12, 0, 0xFF000000u, 0);
    display_->DrawTextBox(x + 3, y + 3, 192, 77, text, 12, 0, 0xFFFFFF00u, 0);
}

void GameData::DrawExitCountdown() {
    if (state_.GetState() != kStateLeaving) return;
    const int32_t left = state_.GetArg(1);
    if (left <= 0 || left >= kCountdownLimit) return;
    const int w = display_->GetWidth();
    display_->FillRect(0, 0, w, display_->GetHeight(), 0x40800000u);
    char text[160];
    // A failed healer question says why the client is leaving.
    if (exitReason_ == 1)
        SafeSprintf(text, sizeof text, "您所做的两次验证选择均出现错误，有使用外挂的嫌疑！将在%d秒后退出", left / 1000 + 1);
    else
        SafeSprintf(text, sizeof text, "将在%d秒后退出", left / 1000 + 1);
    const int x = (w - 8 * static_cast<int>(std::strlen(text))) / 2;
    display_->DrawText(x, 300, text, 0xFFFFFFFFu, 16, 0);
}

void GameData::TakeScreenshot() {
    screenshotRequest_ = ~screenshotRequest_;
    const platform::LocalTime t = platform::GetLocalTime();
    char path[128];
    SafeSprintf(path, sizeof path, "snapshot\\%d_%.2d_%.2d\\%.2d_%.2d_%.2d.jpg", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
    std::string file = path;
    std::replace(file.begin(), file.end(), '\\', '/');
    // A failed grab or write is logged by the writer and shows nothing.
    if (SaveDisplayScreenshot(display_, file) != 0) return;
    LogMessage("screenshot: %s", path);
    char folder[260];
    if (!GetModuleDir(folder, sizeof folder)) folder[0] = '\0';
    ShowSysMsg("游戏截图成功，存储为%s%s", folder, path);
}

void GameData::LeaveGame(int32_t kind) {
    if (kind == kLeaveQuit && services_.RecorderMode() == 2) {
        services_.Quit(0);
        return;
    }
    if (state_.GetState() == kStateLeaving) return;
    if (kind == kLeaveQuit || kind == kLeaveToLogin) DestroyVoiceTalk();  // voice: leaving the game
    if (inWorld_) OnLeaveWorld();
    if (state_.GetState() == kStateInGame) {
        // The server answers the log-out request by closing; the wait below
        // ends the leaving after 5000 ms when it does not.
        services_.SendLogout(kind == kLeaveToActorSelect ? 1 : 0);
        SetGameState(kStateLeaving, kind, kLogoutPending);
    } else {
        SetGameState(kStateLeaving, kind, 0);
        ShowUiCursor(false);
    }
}

void GameData::StepLeaving(uint32_t ms) {
    int32_t remaining = state_.GetArg(1) - static_cast<int32_t>(ms);
    if (remaining > kCountdownLimit && static_cast<uint32_t>(kLogoutPending - remaining) > kLogoutWaitMs) remaining = 0;
    if (remaining > 0) {
        state_.SetArg(1, remaining);
        return;
    }
    DestroyVoiceTalk();  // voice: the leaving ends
    const int32_t destination = state_.GetArg(0);
    if (destination == kLeaveQuit) {
        services_.Quit(0);
        return;
    }
    ResetWorld();
    LogMessage("leaving the world: %s", destination == kLeaveToActorSelect ? "actorsel"
                                        : destination == kLeaveToEntry     ? "entry"
                                                                           : "zone");
    // The exit notice has been carried out.
    exitReason_ = 0;
    Modules().OnReturnToLogin();
    if (destination == kLeaveToActorSelect) {
        ShowScreen("actorsel");
        SetGameState(kStateActorSelect);
    } else if (destination == kLeaveToEntry) {
        services_.DropGameLink();
        // A new log-in starts from fresh log-in objects and no page of the old one.
        services_.RestartSignOn();
        ShowScreen("entry");
        SetGameState(kStateLoginPage);
        GetWebPages().CloseWebPage();
        GetWebPages().CloseWebPage2();
    } else {
        // Disconnecting leaves the log-in page idle.
        services_.DropGameLink();
        SetGameState(kStateLoginPage);
        const char* screen = GetCurScreenName();
        if (destination == kLeaveToLogin && screen && std::strcmp(screen, "entry") == 0) {
            ShowScreen("entry");
        } else {
            ShowScreen("zonesel");
            services_.StartDirServerThread(4);
            if (destination != kLeaveToLogin) GetWebPages().CloseWebPage2();
        }
    }
}

void GameData::ResetWorld() {
    UnloadMap();
    ReleaseMainPlayer();
    if (actors_) actors_->RemoveAll(true);
    if (effects_) effects_->ClearObjects();
    if (hudTexts_) hudTexts_->Clear();
    if (hudCountdowns_) hudCountdowns_->Clear();
    for (auto& q : queues_) q->Clear();
    ShowUiCursor(true);
    services_.StopAllSounds();
    services_.PlayMusic(0, -1, 0);
}

void GameData::BeginServerExit(int32_t countdownMs) {
    if (state_.GetState() != kStateLeaving) SetGameState(kStateLeaving, kLeaveToLogin, 0);
    state_.SetArg(1, countdownMs);
    if (exitReason_ != 0) ShowUiCursor(false);
}

void GameData::ShowMessageBox(int32_t code, const char* text, int32_t subKind, BoxContext context) {
    if (!text) {
        switch (code) {
        case 101: text = "Login Error"; break;
        case 102: text = GetCLInfoText("connectlost"); break;
        case 104:
            text = "角色死亡,要使用替身娃娃原地复活吗?\n    10级以上使用替身娃娃复活,可以回复生命值的最大值,并且不损失经验与金钱.";
            break;
        case 105: text = "角色死亡,要复活回到最近的城市吗?"; break;
        case 106: text = GetCLInfoText("endwork"); break;
        case 107: text = GetCLInfoText("quit"); break;
        default: text = "Unknow Error"; break;
        }
    }
    DispatchGameEvent(1125, GameEventArgs::IntText(0, text, code));
    msgBoxCode_ = code;
    msgBoxSub_ = subKind;
    msgBoxContext_ = std::move(context);
    ShowUiCursor(true);
    if (code == 102) state_.SetState(kStateConnectionLost);
}

void GameData::OnMessageBoxAnswer(int32_t answer) {
    const int32_t code = msgBoxCode_, sub = msgBoxSub_;
    const BoxContext context = std::move(msgBoxContext_);
    msgBoxCode_ = -1;
    msgBoxContext_ = BoxContext();
    const bool yes = answer != 0;
    if (code == -1) return;
    if (BoxAnswerHandler owner = FindBoxAnswer(code, sub)) {
        // The item the box asked about must still stand where it stood.
        if (context.place.container >= 0) {
            CItem* item = items_ ? items_->GetItem(context.place.container, context.place.slot) : nullptr;
            if (!item || item->id != context.itemId) {
                // The owner hears a "no": whatever it began for the box
                // (a cursor, a pending use) ends.
                LogMessage("message box %d/%d: the item at %d/%d changed; answered as no", code, sub,
                           context.place.container, context.place.slot);
                owner(false, context);
                return;
            }
        }
        owner(yes, context);
        return;
    }
    switch (code) {
    case -1: break;
    case 0:
        if (sub == 11) {
            if (WIDGET* w = FindUiWidget("UI.entry.btnpanel.pwdedit")) w->SetProperty(PropValue(400, 0, 0, ""));
        }
        break;
    case 3: {
        // The general queue's request: its owner answers the current record;
        // an emptied queue stops blinking.
        MsgQueue& requests = *queues_[2];
        if (const QueuedMsg* current = requests.Current()) Modules().AnswerQuestion(*current, yes);
        if (requests.Size() == 0) DispatchGameEvent(1308, 0, 0);
        break;
    }
    case 4:
        // A new screen type or driver takes a restart: it is stored whatever
        // the answer, and the client ends.
        if (sub == 133) services_.SetConfigValue("screentype", pendingScreenType_);
        if (sub == 154) services_.SetConfigValue("driver", pendingDriver_);
        if (sub == 155) OpenWebPage(WebPage::kDownload);  // this client is too old: the new one is there
        if (sub == 133 || sub == 154 || sub == 155) LeaveGame(kLeaveQuit);
        break;
    case 5:    // a notice (a failed connection, an empty list ...)
    case 101:  // a log-in error: acknowledging it is all
        break;
    case 102:
        if (sub == 20) ShowScreen("entry");
        LeaveGame(kLeaveToLogin);
        break;
    case 106:
        if (yes) Requests().CmdEndWork();  // "endwork": the player stops working
        break;
    case 107:
        if (yes) LeaveGame(kLeaveQuit);
        break;
    case 115:
        // The player's current action ends.
        if (yes)
            if (CMainPlayer* me = mainPlayer()) me->SetAction(0);
        break;
    case 123: GameEvents().RaiseUiEvent(kUiOnOldCharRenameAsk, ""); break;
    default: AnswerNotAvailable(code, sub); break;
    }
}

void GameData::OnWindowClose() {
    if (msgBoxCode_ == 107) {
        OnMessageBoxAnswer(1);
        return;
    }
    if (const char* screen = GetCurScreenName(); screen && std::strcmp(screen, "gameui") == 0)
        EvalUiScript("Win_ShowWidget('UI.gameui.chongzhidlg',false)");
    ShowMessageBox(107, nullptr, 0);
}

void GameData::OnEnterWorld(const char* roleName) {
    if (account_) account_->roleName = roleName ? roleName : "";
    world_.role = account_ ? account_->GetRoleRecord() : nullptr;
    for (auto& q : queues_) q->Clear();
    inWorld_ = true;
    GameEvents().RoleRecordArrived();
    Modules().OnEnterWorld();
}

void GameData::OnLeaveWorld() {
    inWorld_ = false;
    fatigueLevel_ = 0;
    Modules().OnLeaveWorld();
    world_.role = nullptr;
    // The screen texts and countdowns belong to the map being left.
    if (hudTexts_) hudTexts_->Clear();
    if (hudCountdowns_) hudCountdowns_->Clear();
}

MsgQueue& GameData::GetMsgQueue(uint32_t eventId) {
    switch (FoldEventId(eventId)) {
    case 1307: return *queues_[0];
    case 1274: return *queues_[1];
    default: return *queues_[2];
    }
}

void GameData::PostChatMsg(uint32_t id, const char* sender, const char* text, intptr_t data, int32_t value,
                           std::unique_ptr<MsgPayload> payload) {
    if (IsChatEvent(id)) {
        const RoleRecord* role = account_ ? account_->GetRoleRecord() : nullptr;
        if (role && sender && role->IsPlayerFiltered(sender)) return;
        if (flood_.Check(sender, platform::NowMs())) {
            // The line's link lets the player block the sender.
            ShowSysMsg("你可能正受到/C17%s/C22的骚扰。点击/<filter=%s>屏蔽/<>，可拒绝来自/C17%s/C22的任何消息！", sender,
                       sender, sender);
        }
    }
    MsgQueue& q = GetMsgQueue(id);
    if (q.Post(id, sender, text, data, value, std::move(payload)) != MsgQueue::kAppended) return;
    DispatchGameEvent(FoldEventId(id), q.Size(), 0);
    // The player's pop-up setting shows a request at once, unless the UI
    // already shows one (query 6).
    const RoleRecord* role = account_ ? account_->GetRoleRecord() : nullptr;
    if (role && AutoPopSetting(*role) != 0 && GameEvents().GetGlobalQuery(6) == 0)
        GetQueuePopup().ShowNextRequest();
}

void GameData::PostChatMsg(int kind, const char* text) { PostChatMsg(static_cast<uint32_t>(kind), "", text, 0, 0); }

void GameData::ShowActionHint(int hint) { ShowActionHint(hint, false); }

void GameData::ShowActionHint(int hint, bool force) {
    CMainPlayer* me = mainPlayer();
    if (!me) return;
    // Not over the panels of queries 23 and 24, nor over an arena fight.
    if (GameEvents().GetGlobalQuery(24) != 0 || GameEvents().GetGlobalQuery(23) != 0) return;
    if (Features().IsArenaWatching()) return;
    // Each hint shows once: its game variable remembers that it was shown.
    if (!force && me->GetGameVarBit(hint)) return;
    me->SetGameVarBit(hint, true);
    const char* text = GetActionHintText(hint);
    if (text && *text) PostChatMsg(1307, "", text, 0, 0);
}

void SetGameState(int32_t state, int32_t arg0, int32_t arg1) {
    if (!g_pGameData) return;
    StateTimer& t = g_pGameData->state();
    t.SetState(state);
    t.SetArg(0, arg0);
    t.SetArg(1, arg1);
}

int32_t GetGameState() { return g_pGameData ? g_pGameData->state().GetState() : 0; }

uint32_t GetStateAge() { return g_pGameData ? g_pGameData->state().SinceSet() : 0; }

bool IsInputAllowed() {
    if (!g_pGameData) return false;
    const StateTimer& t = g_pGameData->state();
    if (t.GetState() == kStateInGame) return true;
    // A pending log-out (argument 1 above 250000) still takes input; a
    // server countdown does only while no forced exit is pending.
    if (static_cast<uint32_t>(t.GetArg(1)) > static_cast<uint32_t>(kCountdownLimit)) return true;
    return g_pGameData->exitReason() == 0;
}

void SetExitReason(int32_t reason) {
    if (g_pGameData) g_pGameData->SetExitReason(reason);
}

int32_t GetExitReason() { return g_pGameData ? g_pGameData->exitReason() : 0; }
