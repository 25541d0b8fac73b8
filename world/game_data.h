#pragma once
// The central game object. It owns the world model's managers in a fixed
// creation order (one log line per step) and tears them down in a fixed
// order; it keeps the screen state, the modal message box and the three
// message queues. Managers that do not exist yet are absent, with their log
// lines. A frame draws the UI: its title page first.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gfx/ref_object.h"
#include "world/box_answers.h"
#include "world/game_event.h"
#include "world/msg_queue.h"
#include "world/npc_interact.h"
#include "world/state_timer.h"
#include "world/world_context.h"

class IDisplay;
class GameServices;
class CActorTemplateTable;
class ActorMgr;
class ItemMgr;
class CSkillMgr;
class AccountData;
class AtpAgent;
class AtpGameHost;
class GameDataAtpGame;
class ScriptHost;
class EffectMgr;
class HudPainter;
class HudTextList;
class HudCountdownList;
class CResTable;
class GameMapMgr;
class PathFinder;
class RegionMap;
class CMainPlayer;
class WorldInput;
class StateActionTable;
struct GameMapState;
struct MapLabel;
struct MapViewRect;

// Screen (connection) states.
enum GameStateId : int32_t {
    kStateReleased = 0,
    kStateLoginPage = 1,
    kStateZoneSelect = 4,
    kStateZoneFailed = 5,
    kStateZoneConnecting = 6,
    kStateZoneConnected = 7,
    kStateLoginWait = 8,
    kStateActorSelect = 9,
    kStateEnteringWorld = 10,
    kStateLoadingMap = 11,
    kStateZoneChangeTimed = 12,
    kStateZoneChange = 13,
    kStateInGame = 14,
    kStateConnectionLost = 15,
    kStateLeaving = 16,
    kStateIdleQuit = 17,  // the idle countdown ran out on a page
};

// LeaveGame kinds.
enum LeaveKind : int32_t { kLeaveQuit = 0, kLeaveToLogin = 1, kLeaveToActorSelect = 3, kLeaveToEntry = 100 };

// Bytes of an ov_action.bin record that the action kinds reach (kinds 26..30
// at offsets 30..34).
inline constexpr int kStateActionBytes = 35;

// A log-out request waits at most this long before the client leaves anyway.
inline constexpr uint32_t kLogoutWaitMs = 5000;
// Argument 1 of state 16 while a log-out request is pending.
inline constexpr int32_t kLogoutPending = 500000;
inline constexpr int32_t kCountdownLimit = 250000;

// The darkness over a screen point: a dark blue, the more opaque the farther
// the point (vx, vy) from the player (px, py); both are fractions of the
// screen's width and height.
uint32_t DarknessColor(float px, float py, float vx, float vy);

class GameData : public WorldNoticeSink {
public:
    explicit GameData(GameServices& services);
    GameData();  // with services that offer nothing (tests and benchmarks)
    ~GameData() override;
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // The display every frame is drawn on (none: frames draw nothing).
    void SetDisplay(IDisplay* display) { display_ = display; }

    // One frame of the game world.
    void Update();
    // Draws one frame and puts it on the screen.
    void Draw();
    int frames() const { return frames_; }

    StateTimer& state() { return state_; }
    void LeaveGame(int32_t kind);
    void StepLeaving(uint32_t ms);
    void BeginServerExit(int32_t countdownMs);
    // A null text is chosen by the code. The context is what the box asked
    // about; the row's owner gets it with the answer.
    void ShowMessageBox(int32_t code, const char* text, int32_t subKind, BoxContext context = {});
    void OnMessageBoxAnswer(int32_t answer);
    // The player closes the window: the quit question (box 107), the world
    // page's recharge dialog hidden first; a second close while the question
    // is open is its yes.
    void OnWindowClose();
    int32_t messageBoxCode() const { return msgBoxCode_; }
    // The script's box was hidden: no box is open any more.
    void ForgetMessageBox() { msgBoxCode_ = -1; }
    int32_t messageBoxSubKind() const { return msgBoxSub_; }
    // The server's countdown (message 90 kind 8): its value and the device
    // tick it arrived at.
    void SetServerCountdown(int32_t value, uint32_t tick) {
        serverCountdown_ = value;
        serverCountdownTick_ = tick;
    }
    int32_t serverCountdown() const { return serverCountdown_; }
    uint32_t serverCountdownTick() const { return serverCountdownTick_; }
    void OnEnterWorld(const char* roleName);
    void OnLeaveWorld();
    bool inWorld() const { return inWorld_; }
    // The server's exit notice (message 1): its reason (1: the healer's
    // question was failed) stays pending until the client has left.
    void SetExitReason(int32_t reason) { exitReason_ = reason; }
    int32_t exitReason() const { return exitReason_; }

    // Outside the world: input events go to the UI; entering and leaving the
    // client area switch the UI's own cursor.
    void HandlePageInput();
    const char* cursorName() const { return cursorName_; }
    // The world cursor's name ("Forbid" where nothing may be put down), cut to its field.
    void SetCursorName(const char* name);

    MsgQueue& GetMsgQueue(uint32_t eventId);
    // Queues a request or notice for the player (block list, flood notice).
    void PostChatMsg(uint32_t eventId, const char* sender, const char* text, intptr_t data, int32_t value,
                     std::unique_ptr<MsgPayload> payload = nullptr);
    AccountData* accountData() { return account_.get(); }

    // WorldNoticeSink: the world model's notices become queued messages.
    void PostChatMsg(int kind, const char* text) override;
    // Once per hint (its game variable remembers it), only with a main
    // player, never over the panels of UI queries 23 and 24 or while
    // watching an arena fight.
    void ShowActionHint(int hint) override;
    void ShowActionHint(int hint, bool force);

    // The UI's and the game API's one script host (null when it could not be made).
    ScriptHost* scriptHost() { return script_.get(); }
    // Re-runs res\scriptenv.txt in the host and says so in the chat output.
    void ReloadScriptEnv();
    // What the program around the game data offers (size, clock, settings, quit ...).
    GameServices& services() { return services_; }
    // The automated-test agent's mode from atptest.cfg (-1 before it is read).
    int32_t GetTestMode() const { return testMode_; }
    bool IsTestMode2() const { return testMode_ == 2; }

    // The NPC panel the player is in (state, NPC, parameter).
    NpcInteract& npcInteract() { return npcInteract_; }
    // Five values the UI script keeps for the head pictures it draws.
    static constexpr int kUiHeadVars = 5;
    int32_t& uiHeadVar(int index) { return uiHeadVars_[index]; }
    // The double-experience countdown in ms (0 or less: not running).
    int32_t doubleExpCountdown() const { return doubleExpMs_; }
    void SetDoubleExpCountdown(int32_t ms) { doubleExpMs_ = ms; }

    // What the actors read of the world (view, picked actor, map word, main
    // player, clock); installed for the game data's lifetime.
    WorldContext& world() { return world_; }
    ActorMgr* actorMgr() { return actors_.get(); }

    // ---- the current map (world/map/) -------------------------------------
    // Enters a map for the map-entry message. mapId is the map's id text
    // ("qw0001"; at most 15 characters are kept), mapName the shown name
    // (null or empty: "No Name"; at most 63 bytes), mapWord the map number in
    // its low 16 bits and the world number in its high 16 bits, mapValue the
    // message's map flag. The map is loaded only when its id differs from
    // the current one; the music, weather and actor list are renewed every
    // time. False when the map cannot be loaded (the old one is gone then);
    // the caller then places the player and centres the view.
    bool EnterMap(const char* mapId, const char* mapName, int32_t mapWord, uint32_t mapValue);
    bool LoadGameMap(const char* mapId);
    // Labels of the small map from "map\<npc>.npc" and "map\<link>.link".
    void LoadMapLabels(const char* npcFile, const char* linkFile);
    void UnloadMap();
    // map\map.def; always true.
    bool LoadMapDefs();
    // Lazily made map objects and the ambient sounds for the view (per frame).
    void UpdateMapObjects(const MapViewRect& view, uint32_t ms);
    void UpdateAmbientSounds(const MapViewRect& view, uint32_t ms);
    // Puts the visible map objects into the frame's draw list.
    void AddMapObjectsToDrawList();
    // Puts the view's corner at the player's position less half the view,
    // clamped into the map.
    void CenterViewOnPlayer();
    const MapViewRect& viewRect() const;
    // The view's offset from the player, clamped to -400..400 and -300..300.
    void SetViewOffset(int32_t dx, int32_t dy);
    // The map's share of a frame: camera, map clock, lazy objects and sounds.
    void UpdateMapFrame(uint32_t ms);
    // Draws the map layers and the scene; false when no map is shown.
    bool DrawMapFrame();

    // Where the player stands, for the map's sounds, the small map and the
    // camera. The main player installs it; without it the player stands at
    // (-1, -1), which is "not placed yet".
    using PlayerPositionFn = std::function<bool(int32_t& x, int32_t& y)>;
    void SetMapPlayerPosition(PlayerPositionFn fn);
    bool GetMapPlayerPosition(int32_t& x, int32_t& y) const;

    // The server's message 110 (a 30-byte body): answers with request 110
    // when the target is on this map and a way toward it is found. A short
    // body is ignored.
    void MapTargetMove(const uint8_t* body, size_t length);

    // Server lists of the current map; a count of 0 or less empties the list.
    void SetBannedItems(int32_t count, const int32_t* ids);
    void SetBannedSkills(int32_t count, const int32_t* ids);
    // The same from a server body {int8 count; count x int32}: a negative
    // count reads as 0 and the count is clamped to the ids present.
    void SetBannedItemsFromBody(const uint8_t* body, size_t length);
    void SetBannedSkillsFromBody(const uint8_t* body, size_t length);
    bool IsItemBannedOnMap(int32_t id) const;
    bool IsSkillBannedOnMap(int32_t id) const;

    // Account safe mode: 1 forbids trades, mail and item operations.
    void SetSafeMode(uint8_t mode);
    uint8_t IsSafeMode() const;
    // True (after telling the player by kind) when safe mode forbids it.
    bool CheckSafeMode(int32_t kind);
    // The server's option byte (message 1124), kept as it came.
    void SetServerOption(int8_t value) { serverOption_ = value; }
    int8_t serverOption() const { return serverOption_; }

    // The server's clock in seconds, advanced by the device tick since set.
    void SetServerSeconds(int32_t seconds);
    // Also what the world notices read for expiry times.
    int32_t GetServerSeconds() override;

    // Small map and map pictures, for the UI's map widgets.
    void DrawSmallMap(int x, int y, int width, int height, int unused, int zoomFlag);
    void SmallMapToWorld(int& x, int& y) const;
    // Null when nothing is under the point.
    const char* GetSmallMapTip(int x, int y) const;
    void DrawNumberedPicture(int x, int y, int width, int height, int number);
    void DrawMapPicture(int x, int y, int width, int height, float alpha, int number);
    // The round map around the main player in a widget's rectangle, the
    // small map's drawing: the map's labels only with the tips flag (the
    // small map always shows them); a scale level above 0 draws at full size,
    // else half.
    void DrawMapView(int x, int y, int width, int height, int tipsFlag, int scaleLevel);
    // The arena's map picture ("pw%.4d" of the id, "qw0118" for 22800), centred.
    void DrawArenaMapPicture(int x, int y, int width, int height, int mapId);

    GameMapState& mapState() { return *map_; }
    const GameMapState& mapState() const { return *map_; }
    GameMapMgr* gameMap();
    PathFinder* mapGrid();
    RegionMap& regionMap();
    bool mapLoaded() const;
    int32_t mapWord() const;
    const char* mapIdText() const;
    const char* mapName() const;
    const std::vector<MapLabel>& mapLabels() const;
    EffectMgr* effectMgr() { return effects_.get(); }
    // ov_action.bin: which action kinds each action state allows (null when
    // the table is missing or its records are short).
    const CResTable* stateActions() const { return stateActions_.get(); }

    // ---- the main player and the world's input (world/player/) -----------
    // Makes the user's character (or keeps it for a negative template id or
    // its own template) and lists it with the actors.
    CMainPlayer* CreateMainPlayer(int32_t templateId);
    CMainPlayer* mainPlayer() const { return mainPlayer_.get(); }
    // The frame's input in the world: picking, the cursor and the events.
    void HandleWorldInput();
    // Tells the actors' context of the map's walk grid, the view and the map word.
    void SyncWorldContext();
    WorldInput& worldInput() { return *worldInput_; }
    // Print Screen: the next frame's draw saves the screen as a JPEG under
    // snapshot\ and says where in the chat.
    void RequestScreenshot() { screenshotRequest_ = ~screenshotRequest_; }
    bool screenshotRequested() const { return screenshotRequest_ < 0; }

    // The number in client.typ (0 without the file): the zone log-in's client type.
    int32_t clientType() const { return clientType_; }
    // res\worldbar.lua into the world-bar point lists; false (lists kept)
    // when the file is missing or has no "worldbar" list.
    bool LoadWorldBar();
    // The screen type and display driver the player chose; box 4/133 (4/154)
    // stores the pending one in the device settings and restarts the client.
    void SetPendingScreenType(int32_t type) { pendingScreenType_ = type; }
    void SetPendingDriver(int32_t driver) { pendingDriver_ = driver; }

    // The map picture's switch: the frame draws the sketch map over the scene
    // while it is on; entering a map clears it.
    bool mapDiagramOn() const;
    void SetMapDiagramOn(bool on);
    // A point of the map view (client pixels from the view's corner) as a
    // map position: the view stands around the main player.
    void ViewToMapPos(int32_t vx, int32_t vy, int32_t& mx, int32_t& my) const;

    // The anti-addiction fatigue level (0 none).
    int32_t fatigueLevel() const { return fatigueLevel_; }
    void SetFatigueLevel(int32_t level) { fatigueLevel_ = level; }
    // The dark maps: 919..923 and 20502.
    static bool IsDarkMap(int32_t mapNumber) { return (mapNumber >= 919 && mapNumber <= 923) || mapNumber == 20502; }

private:
    void BlankFrame();
    // The frame's steps, in their order (see Update and Draw).
    void TickUnits(uint32_t ms);
    void FeedWearWarnings();
    void DrawTickerAndWear();
    // The ground an area skill will strike, while the player aims it.
    void DrawSkillAim(const MapViewRect& view);
    // The dark maps close in on the player (accelerated displays only).
    void DrawDarkness(const MapViewRect& view, int32_t playerX, int32_t playerY);
    void DrawFatigueNotice();
    void DrawExitCountdown();
    void TakeScreenshot();
    // Leaving to a page: nothing of the world stays loaded, drawn or heard.
    void ResetWorld();
    // Every process-wide pointer the game data installed goes back to none
    // (teardown, and a constructor step that threw).
    void UninstallGlobals();
    void ReadClientType();
    void ReRegisterMainPlayer();
    void ReleaseMainPlayer();
    void DrawMapActors();
    void Build();
    void RegisterGameApi();
    void CreateUi();
    void CreateTestAgent();

    GameServices& services_;
    IDisplay* display_ = nullptr;
    int frames_ = 0;
    char cursorName_[16] = "Normal";
    StateTimer state_{0};
    int32_t msgBoxCode_ = -1;
    int8_t serverOption_ = 0;
    int32_t msgBoxSub_ = 0;
    BoxContext msgBoxContext_;
    int32_t exitReason_ = 0;
    int32_t serverCountdown_ = 0;
    uint32_t serverCountdownTick_ = 0;
    bool inWorld_ = false;
    uint32_t heartbeatMs_ = 0;
    std::unique_ptr<EffectMgr> effects_;
    std::unique_ptr<HudPainter> hud_;
    std::unique_ptr<HudTextList> hudTexts_;
    std::unique_ptr<HudCountdownList> hudCountdowns_;
    std::unique_ptr<CActorTemplateTable> templates_;
    std::unique_ptr<ActorMgr> actors_;
    std::unique_ptr<ItemMgr> items_;
    std::unique_ptr<CSkillMgr> skills_;
    std::unique_ptr<MsgQueue> queues_[3];
    std::unique_ptr<AccountData> account_;
    std::unique_ptr<ScriptHost> script_;
    std::unique_ptr<AtpGameHost> agentHost_;
    std::unique_ptr<GameDataAtpGame> agentGame_;
    std::unique_ptr<AtpAgent> agent_;
    int32_t testMode_ = -1;
    FloodCheck flood_;
    std::unique_ptr<GameMapState> map_;
    std::unique_ptr<CResTable> stateActions_;
    PlayerPositionFn playerPos_;
    NpcInteract npcInteract_;
    int32_t uiHeadVars_[kUiHeadVars] = {};
    int32_t doubleExpMs_ = 0;
    WorldContext world_;
    std::unique_ptr<StateActionTable> actionRules_;
    std::unique_ptr<WorldInput> worldInput_;
    // Counted: the actor list holds it too.
    RefPtr<CMainPlayer> mainPlayer_;
    int32_t fatigueLevel_ = 0;
    int32_t screenshotRequest_ = 0;
    int32_t clientType_ = 0;
    int32_t pendingScreenType_ = 0;
    int32_t pendingDriver_ = 0;
};

// The world bar's point lists from res\worldbar.lua, read by the sketch-map
// drawing: one list of map points per bar.
struct WorldBarPoint {
    int32_t x = 0, y = 0;
};
const std::vector<std::vector<WorldBarPoint>>& WorldBarPoints();

// The process-wide game data, set while it exists.
extern GameData* g_pGameData;

// Screen-state operations over the one game data (0 / false without one).
void SetGameState(int32_t state, int32_t arg0 = 0, int32_t arg1 = 0);
int32_t GetGameState();
uint32_t GetStateAge();
bool IsInputAllowed();
// The exit reason of the server's exit notice (0: none pending).
void SetExitReason(int32_t reason);
int32_t GetExitReason();
