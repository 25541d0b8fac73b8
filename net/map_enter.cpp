#include "net/map_enter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <cstring>
#include <string>
#include <vector>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "ui/widget/ui_glue.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/skill/skill_mgr.h"
#include "world/player/main_player.h"
#include "world/actor/player_team.h"
#include "world/game_util.h"
#include "world/effect/broadcast_ticker.h"
#include "world/effect/effect_mgr.h"
#include "world/npc_interact.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "core/file_mgr.h"
#include "net/world/actor_msg_common.h"
#include "net/world/map_entry_player.h"
#include "net/world/session_resets.h"
#include "net/world/messenger_bridge.h"
#include "net/world/world_message_features.h"
#include "net/login_records.h"
#include "net/net_client.h"
#include "net/server_directory.h"
#include "net/requests/player_requests.h"
#include "gfx/avatar_sprite.h"
#include "uires/ui_event_ids.h"
#include "voice/voice_talk.h"

namespace me = map_enter;

namespace {

// A counted list's count, never more than its capacity.
int Count(const uint8_t* body, int at, int capacity) { return std::min<int>(body[at], capacity); }

// The PK mode a battle map (kind 98) put aside, restored on the next other map.
int g_rememberedPkMode = -1;
constexpr int kBattleMapKind = 98;
constexpr int kBattlePkMode = 3;
constexpr int kEnterFadeMs = 2000;  // the fade from black on entering a map

void ApplyMapKind(int kind) {
    WorldFeatures& f = Features();
    if (kind == kBattleMapKind) {
        GameEvents().RaiseUiEvent(kUiOnBattleMapEnter, "");
        const int mode = f.GetPkMode();
        if (mode != kBattlePkMode) {
            g_rememberedPkMode = mode;
            f.ChangePkMode(kBattlePkMode, true);
        }
        // The battle map shows the camp titles: the server sends them anew.
        CmdPlayerTitle(0, 1, 0);
    } else if (g_rememberedPkMode >= 0) {
        f.ChangePkMode(g_rememberedPkMode, true);
        g_rememberedPkMode = -1;
    }
}

}  // namespace

int BattleMapPkMode() { return g_rememberedPkMode; }
void ForgetBattleMapPkMode() { g_rememberedPkMode = -1; }

namespace {

// Whether the game folder holds the map's file ("map\\<name>.gsm").
bool MapFilePresent(const std::string& file) { return GameFileExists("map\\" + file + ".gsm"); }

struct MapPlayerValues {
    // An attribute-change entry of the record, as the actor state changes
    // carry them.
    struct Attrib {
        uint8_t entry[kAttribChangeSize];
    };
    struct Look {
        int part;
        int32_t number;
    };
    int32_t actorId = 0;
    std::string name, templateId;
    int profession = 0, baseProfession = 0, gender = 0;
    std::vector<Attrib> attribs;
    std::vector<Look> looks;
    // The server's halves of the game variables.
    uint8_t gameVars[2][8] = {};
};

static_assert(me::kAttribSize == kAttribChangeSize, "the record's attribute entries are attribute changes");

bool HasMapPlayer() { return g_pGameData && g_pGameData->mainPlayer(); }

// The main player of a first entry: its body template ("A141": template
// 141), id, name, profession, gender, attributes and the parts it shows.
bool CreateMapPlayer(const MapPlayerValues& v) {
    const int templateId = v.templateId.size() > 1 ? std::atoi(v.templateId.c_str() + 1) : -1;
    CMainPlayer* p = g_pGameData->CreateMainPlayer(templateId);
    if (!p) return false;
    // The server's flags come first: an action hint shown before them would
    // set a bit in a half the next upload would then wipe at the server.
    p->Vars().Clear();
    for (int half = 0; half < 2; ++half) p->SetGameVarHalf(half, v.gameVars[half], sizeof v.gameVars[half]);
    p->SetId(v.actorId);
    p->HandleEvent(3, v.actorId, 0);
    p->SetName(v.name.c_str());
    p->SetProfession(v.profession);
    p->SetBaseProfession(v.baseProfession);
    p->SetGender(v.gender);
    for (const auto& a : v.attribs) ApplyAttribChange(*p, a.entry, false);
    if (AvatarSprite* s = p->GetSprite())
        for (const auto& l : v.looks) s->SetPart(l.part, l.number);
    return true;
}

void PlaceMapPlayer(int32_t instance, int32_t x, int32_t y, int facingDegrees) {
    CMainPlayer* p = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!p) return;
    p->Entry().mapInstance = instance;
    if (x >= 0 && y >= 0) p->SetPosition(ServerCoord(x), ServerCoord(y));
    p->SetDirection(static_cast<float>(facingDegrees));
}

// What a first entry makes of the character: the main player with its look,
// name, profession, gender and attributes.
MapPlayerValues PlayerValues(const uint8_t* body) {
    MapPlayerValues v;
    v.actorId = bytes::LoadLeI32(body + me::kActorId);
    v.name = MsgBody::FieldText(body + me::kName, 32);
    v.templateId = MsgBody::FieldText(body + me::kTemplate, 16);
    v.profession = body[me::kProfession] >> 4;
    v.baseProfession = body[me::kProfession] & 15;
    v.gender = body[me::kGender];
    std::memcpy(v.gameVars[0], body + me::kGameVars0, 8);
    std::memcpy(v.gameVars[1], body + me::kGameVars1, 8);
    const int attribs = Count(body, me::kAttribCount, me::kMaxAttribs);
    for (int i = 0; i < attribs; ++i) {
        MapPlayerValues::Attrib a;
        std::memcpy(a.entry, body + me::kAttribs + i * me::kAttribSize, sizeof a.entry);
        v.attribs.push_back(a);
    }
    const int looks = Count(body, me::kLookCount, me::kMaxLooks);
    for (int i = 0; i < looks; ++i) {
        const uint8_t* l = body + me::kLooks + i * me::kLookSize;
        v.looks.push_back({l[0], bytes::LoadLeI32(l + 1)});
    }
    return v;
}

// The chat filter word the server keeps for the player: it is both the
// filter the chat output and the script's switches read and the player's
// enabled channels (the word the client last sent). An arena watcher keeps
// the one it had.
void StoreChatFilter(const uint8_t* body) {
    if (Features().IsArenaWatching()) return;
    const auto word = static_cast<uint16_t>(body[me::kChannelFilter] | body[me::kChannelFilter + 1] << 8);
    ChatState& chat = World().chat;
    chat.channelFilter = static_cast<int16_t>(word);
    chat.enabledChannels = word;
}

// Accounts above 10000 are messenger accounts: the messenger shows the
// player's buddies where the player is.
constexpr uint32_t kFirstMessengerAccount = 10000;

constexpr int kEntryMountPart = 7;

uint32_t LoggedInAccount() {
    std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
    return GetLoginAccountInfo().account();
}

void ReportLoginToMessenger() {
    const uint32_t account = LoggedInAccount();
    if (account <= kFirstMessengerAccount) return;
    CServerDirectory* dir = GetServerDirectory();
    const std::string world = dir ? dir->GetWorldName() : "", zone = dir ? dir->GetZoneName() : "";
    char text[256];
    std::snprintf(text, sizeof text, "YxStarwick %s%s 游戏中", world.c_str(), zone.c_str());
    YxRSReportLogin(text, GetYxWebAddress(), 0, 0, 0, 0, dir ? dir->GetZoneId() : 0);
}

void ShowWorldPage() {
    ShowScreen("gameui");
    // The world page's panels start from nothing.
    static const struct {
        uint32_t id;
        intptr_t value;
    } kEvents[] = {{1124, 0},  {1124, 1},  {1236, 0},  {1238, 0},  {1274, 0},  {1307, 0},  {1308, 0},
                   {1239, -1}, {1240, -1}, {1226, -1}, {1227, -1}, {1231, -1}};
    for (const auto& e : kEvents) DispatchGameEvent(e.id, e.value, 0);
    DispatchGameEvent(1229, GameEventArgs::IntText(-1, ""));
}

}  // namespace

void OnMapEnter(const uint8_t* body, int) {
    GameData* data = g_pGameData;
    if (!data) return;
    // The server's time first: every later request is stamped with it.
    if (body[me::kHasTime]) GetServerClock().SetServerTime(bytes::LoadLeI32(body + me::kSeconds), bytes::LoadLeI32(body + me::kMicroseconds));
    ResetSessionStateOnMapEnter();
    MessageFeatures().YxAddQueueReset();
    ApplyMapKind(body[me::kMapKind]);
    if (body[me::kHasTime]) data->SetServerSeconds(bytes::LoadLeI32(body + me::kServerSeconds) ? bytes::LoadLeI32(body + me::kServerSeconds) : bytes::LoadLeI32(body + me::kSeconds));
    data->SetBannedItemsFromBody(body + me::kBannedItemCount, 1 + me::kMaxBanned * 4);
    data->SetBannedSkillsFromBody(body + me::kBannedSkillCount, 1 + me::kMaxBanned * 4);
    data->SetSafeMode(body[me::kSafeMode]);

    const bool changeOnly = body[me::kMapChangeOnly] != 0;
    if (changeOnly) {
        if (!HasMapPlayer()) {
            LogError("map change without a main player");
            return;
        }
        data->mainPlayer()->HandleEvent(11, bytes::LoadLeI32(body + me::kActorId), 0);
        UiMessageBox(0, "", "Message", 0);
        data->ForgetMessageBox();
        MessageFeatures().OnPkMapEnter(body[me::kMapKind], body[me::kMapOption], nullptr, 0);
    } else {
        const MapPlayerValues player = PlayerValues(body);
        // The character enters the game before the record is applied: the
        // modules start afresh here (the cooldowns among them), so what the
        // record then gives them (running cooldowns, titles ...) stays.
        data->OnEnterWorld(player.name.c_str());
        if (!CreateMapPlayer(player)) LogError("map entry: the main player could not be made (%s)", player.templateId.c_str());
        LoadPlayerData(body);
        ReportLoginToMessenger();
        if (CMainPlayer* p = data->mainPlayer()) {
            const uint8_t options = body[me::kOptions];
            p->SetTransformed(options & 1);
            // The souls the player hid stay hidden: the entry's soul pass
            // below finds the switches already set.
            p->ApplySoulHideBits(options);
            SetEntryNames(*p, body);
            // The covenant the character belongs to, named by its id.
            std::unique_ptr<TeamCovenant> covenant;
            if (const int32_t id = bytes::LoadLeI32(body + me::kCovenantId)) {
                covenant = std::make_unique<TeamCovenant>();
                covenant->InitById(id);
            }
            p->SetCovenant(std::move(covenant));
            SetPlayerFootmark(*p, body[me::kFootmark], bytes::LoadLeI32(body + me::kFootmarkOwner));
        }
        if (CMainPlayer* p = data->mainPlayer()) p->SetGameMaster(body[me::kGameMaster] != 0);
        StoreChatFilter(body);
        MessageFeatures().SetPkRecordValues(bytes::LoadLeI32(body + me::kPkValues), bytes::LoadLeI32(body + me::kPkValues + 4));
        MessageFeatures().OnPkMapEnter(body[me::kMapKind], body[me::kMapOption], body + me::kPkBlock, me::kPkBlockSize);
        CmdTaskRequireList();
        if (CMainPlayer* p = data->mainPlayer()) {
            ApplyEntryDyeLook(*p, body);
            LoadEntryCoolDowns(body);
            RefreshPlayerLook();
        }
        // A new character starts outside any NPC's panel.
        data->npcInteract() = NpcInteract();
        // Error reports name who played; the ticker's level notices were the
        // last character's.
        char reportName[128];
        std::snprintf(reportName, sizeof reportName, "%u:%s", LoggedInAccount(), player.name.c_str());
        SetErrorReportName(reportName);
        BroadcastTicker::Instance().ClearKind1Messages();
        if (CMainPlayer* p = data->mainPlayer()) {
            SetEntryTitle(*p, body);
            LoadEntryModules(*p, body);
        }
    }

    // The battlefield renews the camp and the honour points on every map;
    // the player carries the camp for the name colours and targeting.
    MessageFeatures().OnBattleMapEnter(static_cast<int8_t>(body[me::kBattleCamp]), bytes::LoadLeI32(body + me::kHonourPoints));
    if (CMainPlayer* p = data->mainPlayer()) p->SetBattleSide(static_cast<int16_t>(Features().GetBattleCamp()));

    const std::string file = MsgBody::FieldText(body + me::kMapFile, 32);
    if (file.empty()) return;
    const std::string name = MsgBody::FieldText(body + me::kMapName, 64);
    // The server names a map of the game folder; nothing else may be opened.
    if (!IsBareFileName(file)) {
        LogError("map entry: map file '%s' is not a bare name; not loaded", file.c_str());
        return;
    }
    if (!MapFilePresent(file)) {
        // The client is older than the map: the server resets the titles.
        CmdTitleRefresh();
        ShowSysMsg("无法进入地图[%s]中，该地图只对最新客户端开放！", name.c_str());
        return;
    }
    if (!data->EnterMap(file.c_str(), name.c_str(), bytes::LoadLeI32(body + me::kMapId), body[me::kMapFlag])) {
        LogError("failed to load map %s", file.c_str());
        return;
    }
    const int32_t x = bytes::LoadLeI32(body + me::kX), y = bytes::LoadLeI32(body + me::kY);
    PlaceMapPlayer(bytes::LoadLeI32(body + me::kInstance), x, y, body[me::kFacing] * 2);
    data->CenterViewOnPlayer();
    data->ForgetMessageBox();
    DispatchGameEvent(1284, -1, 0);
    if (x >= 0 && y >= 0) {
        // The world comes up out of black.
        if (EffectMgr* fx = data->effectMgr()) fx->StartFadeIn(kEnterFadeMs);
        SetGameState(kStateInGame);
        if (body[me::kMapFlag] == 0) data->ShowActionHint(6);
        if (std::strcmp(GetCurScreenName(), "gameui") != 0) {
            ShowWorldPage();
            SetVoiceTextHold(0);  // voice notices held until now show in the world
            const int number = bytes::LoadLeI32(body + me::kMapId) & 0xFFFF;
            if (number != 21000 && number != 22000 && number != 23000) data->ShowActionHint(30);
        }
        DispatchGameEvent(1124, 5, 0);
        ShowUiCursor(true);
    } else {
        SetGameState(kStateLoadingMap);
    }
    DispatchGameEvent(1424, changeOnly ? 1 : 0, 0);
    if (g_bDisplayFallback) {
        ShowSysMsgText("未能启动硬件加速,系统已自动启动软件模式");
        g_bDisplayFallback = false;
    }
    // The page forgets what the last map showed of the player's ride and
    // look; a skill waiting for its target stays behind.
    if (CMainPlayer* p = data->mainPlayer()) {
        if (!p->HasAvatarPart(kEntryMountPart)) {
            GameEvents().RaiseUiEvent(kUiOnRideDriver, "0");
            GameEvents().RaiseUiEvent(kUiOnRidePassenger, "0");
        }
        GameEvents().RaiseUiEvent(kUiOnBigAvatar, p->IsShown() ? "0" : "1");
        p->SetPendingSkill(0, false);
    }
    GameEvents().RaiseUiEvent(kUiOnSharedRide, "0");
}
