/*
 * Prepares a private game folder for each case, enters the demo character through the real
 * map-entry handler and offers ways to inspect what followed. SetUp links the built game files
 * into a temporary directory, makes it the working directory, and installs the manual clock and
 * the recording sinks before the case runs. MapEntry turns the values of the demo world into a
 * message body, which Enter passes to the handler. The sinks, the clock and the working directory
 * are process-wide, so TearDown has to undo them.
 */
#include "tests/net/world/actor/actor_msg_fixture.h"

#include <algorithm>
#include <iterator>

#include "core/log.h"
#include "net/map_enter.h"
#include "net/world/actor_msg_common.h"
#include "net/world/actor_msg_layout.h"
#include "world/game_event.h"

namespace actortest {

namespace fs = std::filesystem;
namespace me = map_enter;

int Events::CountUi(int index, const std::string& text) const {
    int n = 0;
    for (const auto& e : uiEvents) n += e.index == index && e.text == text;
    return n;
}

int Events::CountDispatched(uint32_t id, intptr_t a) const {
    int n = 0;
    for (const auto& d : dispatched) n += d.id == id && d.a == a;
    return n;
}

bool MirrorGameFolder(const fs::path& dir) {
    const fs::path game = yxtest::GameDir();
    // One map and one message table stand for the whole build; without them the mirror reports
    // false before creating a link.
    if (!fs::exists(game / "map/qw0001.gsm") || !fs::exists(game / "resbin/ov_cs.bin")) return false;
    static const char* const kWritten[] = {"accounts", "svaddr.txt", "update.cfg", "cs.log", "client.log"};
    // Just the top level is walked, and a directory becomes one link. A new top-level file or
    // folder that the client writes has to join kWritten, or its writes would go through the link
    // into the shared folder.
    for (const auto& e : fs::directory_iterator(game)) {
        const std::string name = e.path().filename().string();
        if (std::find(std::begin(kWritten), std::end(kWritten), name) != std::end(kWritten)) continue;
        fs::create_symlink(e.path(), dir / name);
    }
    return true;
}

void ActorMsgTest::SetUp() {
    ASSERT_TRUE(MirrorGameFolder(log_.path())) << "the demo maps or message tables are not built into " << yxtest::GameDir();
    std::string error;
    ASSERT_TRUE(scenario::ReadDemoWorld(scenario::DemoWorldPath(yxtest::SourceDir().string()), world_, &error)) << error;
    // Saved after the first two assertions, so a SetUp that fails there leaves saved_ empty and
    // TearDown does not change the directory.
    saved_ = fs::current_path();
    fs::current_path(log_.path());
    ClientLog::ResetErrorTexts();
    ASSERT_TRUE(ClientLog::Open((log_.path() / "client.log").string()));
    platform::SetClock(&clock_);
    clock_.AdvanceMs(100000);
    SetGameEventSink(&events_);
    SetWorldRequests(&requests_);
    data_ = std::make_unique<GameData>(services_);
    // The game data makes itself the notice sink; the cases record instead.
    SetWorldNoticeSink(&notices_);
    ResetHint102();
    SeedActorMsgRandom(7);
}

void ActorMsgTest::TearDown() {
    // The game data goes first, while the sinks and the clock it may still use are installed.
    data_.reset();
    SetWorldRequests(nullptr);
    SetGameEventSink(nullptr);
    SetWorldNoticeSink(nullptr);
    platform::SetClock(nullptr);
    ClientLog::Close();
    if (!saved_.empty()) fs::current_path(saved_);
}

Rec ActorMsgTest::MapEntry(bool changeOnly) const {
    const scenario::MapEntryValues& e = world_.entry;
    const scenario::PlayerValues& p = world_.player;
    Rec r(me::kBodySize);
    r.I32(me::kActorId, e.actorId).I32(me::kMapId, e.mapId).Text(me::kMapName, e.mapName).Text(me::kMapFile, e.mapFile);
    r.I32(me::kX, e.x).I32(me::kY, e.y).U8(me::kFacing, e.facing).U8(me::kMapFlag, e.mapFlag).U8(me::kMapKind, e.mapKind);
    r.U8(me::kMapChangeOnly, changeOnly ? 1 : 0);
    // The profession fills both halves of the byte: 3 is stored as 0x33.
    r.Text(me::kName, p.name).U8(me::kProfession, p.profession << 4 | p.profession).U8(me::kGender, p.gender);
    r.Text(me::kTemplate, p.templateId);
    int n = 0;
    for (const auto& i : p.items) {
        // Entries are packed without gaps, so the third one starts at kItems + 2 * kItemSize. The
        // final n is then written as the entry count.
        const int at = me::kItems + n++ * me::kItemSize;
        r.U8(at, i.container).U8(at + 1, i.slot).I32(at + 2, i.itemId).I32(at + 6, i.count);
    }
    r.U8(me::kItemCount, n);
    n = 0;
    for (const auto& q : p.equip) {
        const int at = me::kEquips + n++ * me::kEquipSize;
        r.U8(at, q.slot).I32(at + 1, q.itemId);
    }
    r.U8(me::kEquipCount, n);
    return r;
}

void ActorMsgTest::Enter(const Rec& body) { OnMapEnter(body.data(), body.size()); }

std::string ActorMsgTest::Log() const { return yxtest::ReadFile(log_.path() / "client.log"); }

int ActorMsgTest::CountInLog(const std::string& text) const {
    const std::string log = Log();
    int n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// Fields not set here stay zero; a case adds what it needs, such as a name, before sending the
// body.
Rec Appear(int32_t id, int kind, int32_t x, int32_t y) {
    namespace aa = actor_appear;
    Rec r(aa::kBodySize);
    r.I32(aa::kActorId, id).I32(aa::kX, x).I32(aa::kY, y).I16(aa::kKind, kind);
    return r;
}

Rec StateChange(int32_t id, int code) {
    Rec r(actor_state::kBodySize);
    r.I32(actor_state::kActorId, id).I16(actor_state::kCode, code);
    return r;
}

}  // namespace actortest
