/*
 * Plays the game's servers on loopback sockets so a client can be run against scripted behaviour.
 * Start binds one listener per server kind and runs an accept thread for it; an accepted
 * connection gets a thread that runs the Serve function of its kind. A zone connection checks the
 * log-in, then loops: claim the script, run steps until one waits, read one request for a short
 * slice, give the built-in answer and then the scenario's replies. The scenario, script position,
 * marks and logs are shared between threads under mutex_, and sends on a zone connection are
 * serialised by its sendMutex. Code that works with the scenario takes its own shared_ptr, because
 * SetScenario may swap it at any time.
 */
#include "tools/testserver/test_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

#include "core/byte_reader.h"
#include "core/cipher.h"
#include "core/md5.h"
#include "core/random.h"
#include "net/proto/sso_component.h"
#include "net/proto/codec.h"
#include "net/proto/socket_url.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "tools/testserver/request_check.h"
#include "tools/testserver/scenario_fields.h"

namespace {

// The order is an index as well: Start fills its port arrays and listeners_ in this order, and
// AcceptLoop picks the Serve function from the same number. A new kind goes before kKinds, with
// its place in both arrays of Start.
enum Kind { kDir, kVersion, kG1, kG2, kControl, kVerify, kVerify2, kKinds };
// Milliseconds one accept or receive waits before its loop looks at the stop token again. It also
// paces the script: on a quiet zone connection a waiting step is tried again about ten times a
// second.
constexpr int kSlice = 100;
// The codec version put on a link once the log-in is answered, and the version the world list
// names for its zones. An "upgrade" scenario names one higher there, 615.
constexpr int kProtocolVersion = 614;
// How long another player's drop stays theirs when the town shows it.
constexpr int kOwnedDropSeconds = 600;
// A blow in a town fight, and how long a fallen monster stays away.
constexpr int32_t kTownBlow = 40;
constexpr uint32_t kTownReturnMs = 10000;
// Bag 1 (consumables): where a picked item with no stack to join goes; its
// slots, and how many of one item a stack holds.
constexpr int kPickBag = 1, kPickBagSlots = 25, kStackSize = 299;

// Puts `count` of an item on a stack of it with room in bag 1, else in its
// first empty slot; the slot it went to, {-1, -1} (and nothing put) when
// there is no room.
template <typename Bags>
std::pair<int, int> PutInBag(Bags& bags, int32_t itemId, int32_t count) {
    std::pair<int, int> at{-1, -1};
    // The whole count has to fit on one stack: with 299 as the limit, 9 more join a stack of 290,
    // but 10 more do not and go to an empty slot instead of being split.
    for (const auto& [where, held] : bags)
        if (where.first == kPickBag && held.itemId == itemId && held.count + count <= kStackSize) {
            at = where;
            break;
        }
    // The loop runs only while no place has been found, so a joined stack skips it. A slot is
    // empty when the map has no entry for it, which is why emptied stacks must be erased and not
    // left at a count of 0.
    for (int slot = 0; at.first < 0 && slot < kPickBagSlots; ++slot)
        if (!bags.count({kPickBag, slot})) at = {kPickBag, slot};
    if (at.first < 0) return at;
    auto& held = bags[at];
    // For an empty slot the lookup above has just created a zeroed entry, whose item id 0 differs
    // from the new one, so the id is set here. A joined stack has the same id and keeps its count.
    if (held.itemId != itemId) held = {itemId, 0};
    held.count += count;
    return at;
}

// Copies the value in the host's byte order, so the little-endian record layouts hold on
// little-endian hosts. memcpy lets p be unaligned, as many offsets in the packed records are.
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
// Most significant byte first, as the version server's reply is laid out: 100 becomes 00 00 00 64.
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
// Clears the field and copies at most width - 1 bytes, so the text ends in a zero byte: a 16-byte
// name field takes 15. The width must be at least 1, since width - 1 would wrap round at 0.
void PutText(uint8_t* p, size_t width, const std::string& text) {
    std::memset(p, 0, width);
    std::memcpy(p, text.data(), std::min(text.size(), width - 1));
}

// Gives 0 for a message without a description. Builders size their buffers with it, so WorldList
// and CharList compare the size with their fixed layout before they write by offset.
int RecordSize(int id) {
    TypeMeta m = ServerMessageMeta(id);
    return m ? m.RecordSize() : 0;
}

// A field of a decoded record by dotted name: offset, size and class.
bool FindField(TypeMeta meta, const std::string& path, int* offset, int* size, int* cls) {
    // Sums the offsets of the enclosing fields while the path is walked down. For "data.flower.op"
    // that is the place of data, then of flower inside it, then of op; the three outputs are
    // written only when the last name is found.
    int base = 0;
    std::stringstream ss(path);
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(ss, part, '.')) parts.push_back(part);
    for (size_t k = 0; k < parts.size(); ++k) {
        bool found = false;
        for (int i = 0; i < meta.EntryCount(); ++i) {
            TypeEntry e = meta.Entry(i);
            if (parts[k] != e.Name()) continue;
            found = true;
            // Only a struct lays its members one after another. The members of a union share its
            // start, so they add nothing to the offset.
            const int off = meta.IsStruct() ? e.Offset() : 0;
            if (k + 1 == parts.size()) {
                *offset = base + off;
                *size = e.Size();
                *cls = e.Class();
                return true;
            }
            base += off;
            meta = meta.Nested(e);
            break;
        }
        if (!found) return false;
    }
    // Reached when the path has no parts at all, as an empty string gives none.
    return false;
}

}  // namespace

// State of one zone connection. It is held through a shared_ptr by its ServeZone thread and, as
// latest_, by whoever sends from the control side, so it outlives a client that leaves in the
// middle of such a send.
struct TestServer::Conn {
    // Guards a whole message on the link. The zone thread and a control command may send at the
    // same time, and a key change must fall between two messages and not inside one.
    std::mutex sendMutex;
    NetLinkPtr own;
    // The same link as own, which keeps the ownership. It stays null until the log-in has been
    // read, and is set before the connection becomes latest_, so other threads see it filled in.
    NetLink* link = nullptr;
    int server = 1;
    uint32_t account = 0;
    std::string roleName;
    SecuExchange secu;
    // The script's state on this connection (its zone thread only).
    bool stalled = false, closed = false;
    bool entered = false;  // the character's map entry (message 2) has gone out
    // What a "townspeople" step showed, for a scenario with play: the
    // monsters by id with their health and when a fallen one comes back (0:
    // standing), the free drops still lying, and the character's bags
    // (container and slot to item and count).
    struct Fighter {
        const scenario::ActorValues* actor;
        // 0 means fallen: attacks on it get no answer until ReturnFallen sets it up again.
        int32_t hp;
        uint32_t backAtMs = 0;
    };
    struct Held {
        int32_t itemId, count;
    };
    std::shared_ptr<const scenario::DemoWorld> world;  // keeps the values pointed at
    std::map<int32_t, Fighter> fighters;
    std::map<int32_t, const scenario::ActorValues*> freeDrops;
    // A slot without an entry is empty. Whoever brings a count down to 0 must erase the entry,
    // because the search for a free slot looks for absent keys and SlotRecord sends an absent one
    // as emptied.
    std::map<std::pair<int, int>, Held> bags;
    int64_t money = 0;  // the character's purse, spent at the town's shops
    int32_t dealPartner = 0;  // the "offer" player trading with the character (0: none)
    int64_t experience = 0;               // attribute 43 as last sent
    std::map<int32_t, int32_t> hunted;    // task id to the monsters felled for it
    // The bag and the bar (play): the attribute blocks of the pieces in bag
    // 3 and worn (container 5, whose pieces join `bags` once this is
    // ready), the character's life and the attributes points go to.
    struct Kit {
        bool ready = false;
        // Keyed by container and slot just as bags is. SwapSlots moves both maps together, so a
        // piece keeps its block wherever it goes.
        std::map<std::pair<int, int>, std::vector<uint8_t>> blocks;
        int32_t hp = 0, maxHp = 0;
        std::map<int, int32_t> attribs;  // by attribute type; 45 the free points
    };
    Kit kit;
    // The record is padded with zeros to the description's size before it is queued. The clock
    // step is signed; the first request queued by the main loop is measured from 0, so its step is
    // its whole header time.
    struct Request {
        int id;
        std::vector<uint8_t> record;
        int64_t clockStep;  // header seconds past the previous request's
    };
    uint32_t lastSeconds = 0;  // the header time of the last request read
    uint32_t lastRequestMs = 0;  // when it was read (this server's clock)
    std::deque<Request> inbox;  // requests not yet taken by an "expect"
    // After a rekey: the key before it, which requests the client sent
    // before it read the new one still use (zone thread; key bytes under
    // sendMutex).
    bool keyChanging = false;
    uint8_t oldKey[16] = {};
    int rekeys = 0;
};

// "head=<n>", "hair=<n>", "looks=<n>,<n>,..." (at most 12, by avatar part)
// or "deleting=<seconds>" after a character's level.
static bool ParseCharacterOption(const std::string& option, TestServerConfig::Character* c) {
    const size_t eq = option.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = option.substr(0, eq);
    std::istringstream values(option.substr(eq + 1));
    if (key == "looks") {
        int n = 0;
        // "looks=5,0,7" sets parts 0 to 2 and leaves the others as they were. The count is tested
        // before the write, so a thirteenth value is refused and not stored past the array; an
        // empty item, as in "1,,2", is refused too. The limit of 32767 fits the 16-bit places the
        // looks have in the character list.
        for (std::string v; std::getline(values, v, ',');) {
            char* end = nullptr;
            const long look = std::strtol(v.c_str(), &end, 10);
            if (n == 12 || v.empty() || *end != '\0' || look < 0 || look > 32767) return false;
            c->looks[n++] = static_cast<int32_t>(look);
        }
        return n > 0;
    }
    int value = 0;
    // Reading a number up to the end of the text sets eof, so "12" passes while "12x" stops at the
    // x and is refused.
    if (!(values >> value) || !values.eof() || value < 0) return false;
    if (key == "head") c->head = value;
    else if (key == "hair") c->hair = value;
    else if (key == "deleting") c->deleting = value;
    else return false;
    return true;
}

// Reads the settings line by line and gives up at the first bad one, with its number in why; what
// came before it stays in out. A world must stand above its zones, since a zone line looks its
// world up among those already read.
bool ParseTestServerConfig(const std::string& text, TestServerConfig* out, std::string* why) {
    *out = TestServerConfig();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The cut is made before the words are split and knows no quotes, so no name, key or
        // password may contain a '#'.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream f(line);
        std::string kind;
        if (!(f >> kind)) continue;
        bool ok = true;
        if (kind == "account") {
            uint32_t uin = 0;
            TestServerConfig::Account a;
            ok = static_cast<bool>(f >> uin >> a.key >> a.nick) && a.key.size() <= 16;
            // The password may be left out. Whether the line is good was settled by the words
            // before it, so a failed read here only leaves the password empty, and the verifier
            // then checks none for this account.
            f >> a.password;
            // The settings file is UTF-8, but names go into the records as GBK bytes, so they are
            // converted once here.
            a.nick = platform::Utf8ToGbk(a.nick);
            if (ok) out->accounts[uin] = a;
        } else if (kind == "world") {
            TestServerConfig::World w;
            ok = static_cast<bool>(f >> w.id >> w.name);
            f >> w.netType;
            std::string merged;
            // The word "merged" can only follow a net type: when that is left out, the stream has
            // already failed and this read gives nothing.
            w.merged = (f >> merged) && merged == "merged";
            w.name = platform::Utf8ToGbk(w.name);
            if (ok) out->worlds.push_back(w);
        } else if (kind == "zone") {
            int world = 0;
            std::string server;
            TestServerConfig::Zone z;
            ok = static_cast<bool>(f >> world >> z.id >> z.name >> server);
            f >> z.status;
            z.name = platform::Utf8ToGbk(z.name);
            // Any word other than "G2" places the zone on the first zone server.
            z.server = server == "G2" ? 2 : 1;
            auto w = std::find_if(out->worlds.begin(), out->worlds.end(), [&](auto& x) { return x.id == world; });
            // A world entry in WorldList has room for six zones: they start at byte 18 and take 56
            // bytes each, and 18 + 6 * 56 = 354 is where the entry's next field begins. A seventh
            // would run into it.
            ok = ok && w != out->worlds.end() && w->zones.size() < 6;
            if (ok) w->zones.push_back(z);
        } else if (kind == "char") {
            uint32_t uin = 0;
            TestServerConfig::Character c;
            ok = static_cast<bool>(f >> uin >> c.name >> c.profession >> c.gender >> c.level);
            c.name = platform::Utf8ToGbk(c.name);
            // Options are read as long as there are words; the first one not understood fails the
            // whole line.
            for (std::string option; ok && f >> option;) ok = ParseCharacterOption(option, &c);
            if (ok) out->characters[uin].push_back(c);
        } else if (kind == "lock") {
            uint32_t uin = 0;
            TestServerConfig::Lock l;
            ok = static_cast<bool>(f >> uin >> l.level >> l.password);
            if (ok) out->locks[uin] = l;
        } else if (kind == "signon") {
            uint32_t uin = 0;
            TestServerConfig::SignOn so;
            ok = static_cast<bool>(f >> uin >> so.password);
            f >> so.code;
            if (ok) out->signOns[uin] = so;
        } else if (kind == "voice") {
            uint32_t uin = 0;
            std::string key;
            // The text after "key=" must have 1 to 128 characters; the 4 in both limits is the
            // length of that prefix.
            ok = static_cast<bool>(f >> uin >> key) && key.rfind("key=", 0) == 0 && key.size() > 4 && key.size() <= 4 + 128;
            if (ok) out->voiceAccounts[uin] = key.substr(4);
        } else if (kind == "map") {
            // Five values are needed here, and each is one word, so the map name cannot contain
            // blanks.
            ok = static_cast<bool>(f >> out->mapId >> out->mapFile >> out->mapName >> out->x >> out->y);
            out->mapName = platform::Utf8ToGbk(out->mapName);
        } else {
            ok = false;
        }
        if (!ok) {
            if (why) *why = "line " + std::to_string(number) + ": " + line;
            return false;
        }
    }
    return true;
}

bool LoadTestServerConfig(const std::string& path, TestServerConfig* out, std::string* why) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (why) *why = "cannot open " + path;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    if (!ParseTestServerConfig(ss.str(), out, why)) return false;
    // The scenarios lie beside the settings file: "a/b.cfg" gives "a/scenarios", and a path
    // without a slash gives "scenarios" under the working directory.
    const size_t slash = path.find_last_of('/');
    out->scenarioDir = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "scenarios";
    const std::string world = out->scenarioDir + "/demo-world.txt";
    // The world file may be absent, which leaves hasWorld false and the map entry to the settings'
    // "map" line. One that is there but cannot be read fails the load.
    if (std::ifstream(world).good()) {
        std::string error;
        if (!scenario::ReadDemoWorld(world, out->world, &error)) {
            if (why) *why = world + ": " + error;
            return false;
        }
        out->hasWorld = true;
    }
    return true;
}

TestServer::TestServer(TestServerConfig config) : config_(std::move(config)) {
    if (config_.hasWorld) settingsWorld_ = std::make_shared<const scenario::DemoWorld>(config_.world);
    // An empty scenario named "ok" is put in first, because users of scenario_ read through the
    // pointer without testing it. It stays in place when there is no ok.scn.
    auto ok = std::make_shared<Scenario>();
    ok->name = "ok";
    scenario_ = ok;
    // The relay does not exist yet, so the voice statements of this scenario are not started here;
    // Start runs them once the relay is up.
    if (!config_.scenarioDir.empty() && std::ifstream(config_.scenarioDir + "/ok.scn").good()) SetScenario("ok");
}

TestServer::~TestServer() { Stop(); }

// Opens every port or none: on a failure Stop closes what was opened so far. Threads start only at
// the end, when the ports and the relay are complete.
bool TestServer::Start(const Ports& requested, std::string* why) {
    if (!CodecLoaded()) {
        if (why) *why = "message tables not loaded";
        return false;
    }
    // Must follow the order of Kind, since the loop below uses one number for the wanted port, the
    // port obtained and the listener.
    const int want[kKinds] = {requested.dir,     requested.version, requested.g1,     requested.g2,
                              requested.control, requested.verify,  requested.verify2};
    int got[kKinds] = {};
    for (int k = 0; k < kKinds; ++k) {
        platform::SocketHandle s = platform::OpenTcpSocket();
        platform::SetReuseAddress(s, true);
        if (s < 0 || !platform::BindListen(s, platform::LoopbackAddress(), static_cast<uint16_t>(want[k]), 16)) {
            if (s >= 0) platform::CloseSocket(s);
            if (why) *why = "cannot listen on port " + std::to_string(want[k]);
            Stop();
            return false;
        }
        // A wanted port of 0 lets the system choose, so the port in use is read back from the
        // socket.
        got[k] = platform::LocalPort(s);
        listeners_.push_back(s);
    }
    // Ports has its voice member before verify2, so voice is passed as 0 here and filled in once
    // the relay has its port.
    ports_ = Ports{got[0], got[1], got[2], got[3], got[4], got[5], 0, got[6]};
    // Bound but never put to listening: the system refuses connections to it, and while the socket
    // is held no other program can take the port and start answering there.
    refusing_ = platform::OpenTcpSocket();
    if (refusing_ < 0 || !platform::Bind(refusing_, platform::LoopbackAddress(), 0)) {
        if (why) *why = "cannot reserve the refusing port";
        Stop();
        return false;
    }
    relay_ = std::make_unique<relay::RelayServer>(config_.voiceAccounts, [](const std::string& line) {
        std::fprintf(stderr, "testserver: %s\n", line.c_str());
    });
    if (!relay_->Start(static_cast<uint16_t>(requested.voice), why)) {
        Stop();
        return false;
    }
    ports_.voice = relay_->Port();
    voicePeers_ = std::make_unique<VoicePeers>(relay_.get());
    running_ = true;
    // Connection threads read ports_ without a lock, so it has to be complete before the first
    // accept thread exists.
    for (int k = 0; k < kKinds; ++k)
        acceptThreads_.emplace_back([this, k](std::stop_token st) { AcceptLoop(st, listeners_[k], k); });
    StartVoiceScript();
    return true;
}

// Ends the voice script that is running and starts the current scenario's. Call it without mutex_
// held: the old thread is joined here and may be waiting for that mutex in NoteFailure. Before
// Start there are no voice peers and nothing is started.
void TestServer::StartVoiceScript() {
    if (voiceScript_.joinable()) {
        voiceScript_.request_stop();
        voiceScript_.join();
    }
    std::shared_ptr<const Scenario> sc;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sc = scenario_;
    }
    if (!voicePeers_ || sc->voice.empty()) return;
    // The thread holds the scenario itself, so its statements stay valid when another scenario is
    // set while one of them runs.
    voiceScript_ = std::jthread([this, sc](std::stop_token st) {
        for (const ScenarioVoice& v : sc->voice) {
            if (st.stop_requested()) return;
            std::string line = "voice";
            for (const std::string& word : v.words) line += " " + word;
            // The stop token goes along with the statement. A reply that comes after a stop is
            // dropped below, so a script cut short by a new scenario does not add a failure to the
            // list.
            const std::string reply = voicePeers_->Control(v.words, st);
            if (st.stop_requested()) return;  // another scenario took over
            std::fprintf(stderr, "testserver: scenario %s line %d: %s: %s\n", sc->name.c_str(), v.line, line.c_str(),
                         reply.c_str());
            if (reply.rfind("error", 0) == 0)
                NoteFailure(sc->name + " line " + std::to_string(v.line) + ": " + line + ": " + reply);
        }
    });
}

// Takes things down in the order of their use: accept threads first, so no connection thread can
// be added any more, then the connections, then the sockets and the voice side. Start calls it too
// when it fails half way, so it must cope with parts that were never set up.
void TestServer::Stop() {
    running_ = false;
    for (auto& t : acceptThreads_) t.request_stop();
    acceptThreads_.clear();  // joins
    std::vector<std::jthread> conns;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The threads are moved out under the lock and joined without it, because a zone thread
        // takes mutex_ on its way out and would otherwise wait for ever.
        conns.swap(connThreads_);
        latest_.reset();
    }
    // Stop is asked of all of them before any is joined, so they wind down side by side; clearing
    // the vector then joins them.
    for (auto& t : conns) t.request_stop();
    conns.clear();
    for (auto s : listeners_) platform::CloseSocket(s);
    listeners_.clear();
    platform::CloseSocket(refusing_);
    refusing_ = platform::kInvalidSocket;
    // The script uses the peers and the peers use the relay, so the thread is joined first, then
    // the peers go, and the relay stops last.
    if (voiceScript_.joinable()) {
        voiceScript_.request_stop();
        voiceScript_.join();
    }
    voicePeers_.reset();
    if (relay_) relay_->Stop();
}

std::string TestServer::PortsLine() const {
    return "ports dir=" + std::to_string(ports_.dir) + " version=" + std::to_string(ports_.version) + " g1=" +
           std::to_string(ports_.g1) + " g2=" + std::to_string(ports_.g2) + " control=" + std::to_string(ports_.control) +
           " verify=" + std::to_string(ports_.verify) + " voice=" + std::to_string(ports_.voice) +
           " verify2=" + std::to_string(ports_.verify2);
}

// Writes the three settings files the client reads its addresses from. It must come after Start,
// since the ports are taken from ports_ as they are now.
bool TestServer::WriteClientFiles(const std::string& dir, DirAddresses addresses) const {
    std::ofstream sv(dir + "/svaddr.txt", std::ios::binary);
    const std::string directory = "\"tcp://127.0.0.1:" + std::to_string(ports_.dir) + "\"";
    // The port that refuses connections. In the refusing form it stands before the working address
    // of the first region, so a client has to go on to the second address to get in, and it is the
    // only address of the second region.
    const std::string refusing = "\"tcp://127.0.0.1:" + std::to_string(refusing_ >= 0 ? platform::LocalPort(refusing_) : 0) + "\"";
    // Literals are GBK already (the sources are compiled to GBK).
    if (addresses == DirAddresses::kRefusing)
        sv << "diraddr = {\n  { name = \"" << "本地测试" << "\", addr = { " << refusing << ", " << directory
           << " } },\n  { name = \"" << "停机大区" << "\", addr = { " << refusing << " } },\n}\n";
    else
        sv << "diraddr = {\n  { name = \"" << "本地测试" << "\", addr = { " << directory << " } },\n}\n";
    std::ofstream up(dir + "/update.cfg", std::ios::binary);
    up << "ver=1.0.0.1\naddr=127.0.0.1\naddr0=127.0.0.1:" << ports_.version << "\nport=" << ports_.verify
       << "\nweb=http://127.0.0.1/\nexe=yxwq\napp=YxStarwick\nrealver=1.0.0.1\nserverversion=1\nzoneip=127.0.0.1\n";
    std::ofstream voice(dir + "/voice.cfg", std::ios::binary);
    voice << "relay=127.0.0.1\nrelay_port=" << ports_.voice << "\ntalker=127.0.0.1\n";
    return sv.good() && up.good() && voice.good();
}

// True means the scenario is in force, even when some of its lines were left out: why then holds
// the first complaint, which Control turns into a "warning". False leaves the old scenario running
// untouched.
bool TestServer::SetScenario(const std::string& name, std::string* why) {
    // A bare name: the file lies in the scenario folder.
    const bool bare = !name.empty() && name.size() <= 64 && name.find("..") == std::string::npos &&
                      name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") == std::string::npos;
    const std::string path = config_.scenarioDir + "/" + name + ".scn";
    std::ifstream f(path, std::ios::binary);
    if (!bare || config_.scenarioDir.empty() || !f) {
        const std::string text = "no scenario " + name;
        std::fprintf(stderr, "testserver: %s\n", text.c_str());
        if (why) *why = text;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    auto sc = std::make_shared<Scenario>(ParseScenario(name, ss.str()));
    // Done while the scenario is still private to this thread. Once stored it is shared as const,
    // and the zone threads read its steps without a lock.
    CheckScenario(sc.get());
    std::shared_ptr<scenario::DemoWorld> world;
    if (!sc->worldFile.empty()) {
        world = std::make_shared<scenario::DemoWorld>();
        std::string error;
        if (!scenario::ReadDemoWorld(config_.scenarioDir + "/" + sc->worldFile, *world, &error)) {
            // An unreadable world file is only reported. With no world of its own, the scenario
            // falls back to the settings' world in SessionWorld.
            sc->errors.push_back("world " + sc->worldFile + ": " + error);
            world.reset();
        }
    }
    for (const std::string& e : sc->errors) std::fprintf(stderr, "testserver: scenario %s: %s\n", name.c_str(), e.c_str());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& e : sc->errors) failures_.push_back(name + " " + e);
        if (why) *why = sc->errors.empty() ? std::string() : sc->errors.front();
        // Everything that belongs to the old script is replaced under one lock, so no zone thread
        // can pair the new steps with the old position, marks or releases. The lists of sent
        // messages, echoes and failures run on across scenarios.
        scenario_ = sc;
        scenarioWorld_ = world;
        loginAttempts_ = 0;
        // With no owner and the position at 0, the newest zone connection claims the script on its
        // next turn, even if its client is already in the world.
        run_ = ScriptRun();
        marks_.clear();
        released_.clear();
    }
    // Outside the lock, since joining the old voice thread may need mutex_ to be free.
    StartVoiceScript();
    return true;
}

std::string TestServer::scenario() {
    std::lock_guard<std::mutex> lock(mutex_);
    return scenario_->name;
}

// The returned copy keeps the scenario alive for the caller even if SetScenario replaces it
// meanwhile. Take it once per piece of work, so that the parts read belong together.
std::shared_ptr<const Scenario> TestServer::CurrentScenario() {
    std::lock_guard<std::mutex> lock(mutex_);
    return scenario_;
}

// Checks names against the message descriptions and leaves out the steps and replies that cannot
// work, each with an entry in errors; the others stay in their order.
void TestServer::CheckScenario(Scenario* sc) {
    // Without the tables there is nothing to check against, so the scenario stays as parsed.
    if (!CodecLoaded()) return;
    std::vector<ScenarioStep> kept;
    for (ScenarioStep& step : sc->steps) {
        std::string why;
        const std::string at = "line " + std::to_string(step.line) + ": ";
        if (step.kind == ScenarioStep::Kind::kSend || step.kind == ScenarioStep::Kind::kEntry) {
            const int id = step.kind == ScenarioStep::Kind::kEntry ? 2 : ScenarioMessageId(step.message, true);
            TypeMeta meta = id >= 0 ? ServerMessageMeta(id) : TypeMeta{};
            if (!meta) {
                sc->errors.push_back(at + "no server message " + step.message);
                continue;
            }
            // A scratch record: writing the fields into it tests their names and values in the
            // same way as the later send does, and the result is thrown away.
            std::vector<uint8_t> rec(static_cast<size_t>(meta.RecordSize()), 0);
            bool ok = true;
            // Files are read when the message goes out (the server's folder).
            for (const auto& f : step.fields) ok = ok && WriteScenarioField(meta, rec, f, &why, false);
            if (!ok) {
                sc->errors.push_back(at + why);
                continue;
            }
        } else if (step.kind == ScenarioStep::Kind::kExpect) {
            // For a request only the field names are checked here. The values are compared when a
            // request arrives.
            const int id = ScenarioMessageId(step.message, false);
            TypeMeta meta = id >= 0 ? ClientMessageMeta(id) : TypeMeta{};
            FieldSpot spot;
            bool ok = static_cast<bool>(meta);
            for (const auto& f : step.fields)
                if (ok && !FindFieldSpot(meta, f.name, &spot)) {
                    ok = false;
                    why = "unknown field " + f.name;
                }
            if (!meta) why = "no client request " + step.message;
            if (!ok) {
                sc->errors.push_back(at + why);
                continue;
            }
        } else if (step.kind == ScenarioStep::Kind::kForget && ScenarioMessageId(step.message, false) < 0) {
            sc->errors.push_back(at + "no client request " + step.message);
            continue;
        } else if (step.kind == ScenarioStep::Kind::kRaw) {
            char* end = nullptr;
            const long id = std::strtol(step.message.c_str(), &end, 10);
            // A raw step may name any number from 0 to 65535, described or not, since its bytes go
            // out unencoded and the header's id has 16 bits. A name has to be in the message list.
            if ((*end != '\0' || id < 0 || id > 65535) && ScenarioMessageId(step.message, true) < 0) {
                sc->errors.push_back(at + "no server message " + step.message);
                continue;
            }
        }
        kept.push_back(std::move(step));
    }
    sc->steps = std::move(kept);
    // An unknown name is reported but stays in the list. It resolves to -1 later, which equals no
    // request's unsigned 16-bit id and so silences nothing.
    for (const std::string& q : sc->quietRequests)
        if (ScenarioMessageId(q, false) < 0) sc->errors.push_back("answer: no client request " + q);
    // A reply naming an unknown request, message or field is left out; a
    // "{path}" value is checked when a request fills it.
    std::erase_if(sc->replies, [&](const ScenarioReply& r) {
        const std::string at = "line " + std::to_string(r.line) + ": ";
        const int requestId = ScenarioMessageId(r.request, false), messageId = ScenarioMessageId(r.message, true);
        const TypeMeta request = requestId >= 0 ? ClientMessageMeta(requestId) : TypeMeta{};
        const TypeMeta message = messageId >= 0 ? ServerMessageMeta(messageId) : TypeMeta{};
        // Unknown ids are settled first. The field checks below run only while why is empty, so
        // they never look into a description that was not found.
        std::string why = !request ? "no client request " + r.request : !message ? "no server message " + r.message : "";
        FieldSpot spot;
        for (const ScenarioField& f : r.match)
            if (why.empty() && !FindFieldSpot(request, f.name, &spot)) why = "unknown field " + f.name;
        std::vector<uint8_t> rec(message ? static_cast<size_t>(message.RecordSize()) : 0, 0);
        for (const ScenarioField& f : r.fields) {
            if (!why.empty()) break;
            // A request's field fills a text or, as "hex:{path}", bytes (a
            // hex value with only "{clock+N}" is written and checked here).
            if (f.value.find('{') != std::string::npos &&
                (f.value.rfind("hex:", 0) != 0 || f.value.find("{clock") == std::string::npos)) {
                if (!FindFieldSpot(message, f.name, &spot)) why = "unknown field " + f.name;
            } else if (!WriteScenarioField(message, rec, f, &why, false)) {
                break;
            }
        }
        if (!why.empty()) sc->errors.push_back(at + why);
        // True tells erase_if to drop the reply, so the reason recorded and the removal always go
        // together.
        return !why.empty();
    });
}

namespace {

// A reply's value with each "{path}" naming a field of the request replaced
// by that field's value and "{player}" by the character's name (texts back
// to the scenario's UTF-8); other braces ("{clock+N}") stay. False with why
// for a path the request lacks.
bool FillRequestValues(const std::string& value, const RequestFieldList& request, const std::string& player,
                       std::string* out, std::string* why) {
    // Copies the value from left to right: plain text up to a brace, then what the brace stands
    // for. With a character named Ann, "hi {player}!" gives "hi ", "Ann" and "!". Text put in is
    // not searched for braces again.
    out->clear();
    size_t at = 0;
    while (at < value.size()) {
        // Without an opening brace, or with one that is never closed, the loop ends and the rest
        // is copied as it stands.
        const size_t open = value.find('{', at), close = open == std::string::npos ? open : value.find('}', open);
        if (close == std::string::npos) break;
        const std::string path = value.substr(open + 1, close - open - 1);
        *out += value.substr(at, open - at);
        at = close + 1;
        // A clock value is passed on with its braces, because it is worked out only when the field
        // is written into the message.
        if (path.rfind("clock", 0) == 0) {
            *out += value.substr(open, close - open + 1);
            continue;
        }
        if (path == "player") {
            *out += platform::GbkToUtf8(player);
            continue;
        }
        const auto field = std::find_if(request.begin(), request.end(), [&](const auto& f) { return f.first == path; });
        if (field == request.end()) {
            *why = "the request has no field " + path;
            return false;
        }
        *out += platform::GbkToUtf8(field->second);
    }
    *out += value.substr(at);
    return true;
}

}  // namespace

// Sends the scenario's "on" replies for one request, in file order. The record lies in the
// connection's inbox, so its entry must not be taken out while this runs.
void TestServer::AnswerReplies(Conn& conn, int id, const std::vector<uint8_t>& record) {
    const std::shared_ptr<const Scenario> sc = CurrentScenario();
    if (!sc || sc->replies.empty()) return;
    const TypeMeta meta = ClientMessageMeta(id);
    const int size = static_cast<int>(record.size());
    RequestFieldList fields;  // decoded when a reply first needs them
    for (const ScenarioReply& r : sc->replies) {
        if (ScenarioMessageId(r.request, false) != id) continue;
        std::string why;
        bool match = true;
        // All the named fields must hold. A reply without any matches every request of its id.
        for (const ScenarioField& f : r.match) match = match && MatchScenarioField(meta, record.data(), size, f, &why);
        if (!match) continue;
        if (fields.empty()) fields = RequestRecordFields(id, record.data(), size);
        std::vector<ScenarioField> out = r.fields;
        bool ok = true;
        for (ScenarioField& f : out) {
            std::string filled;
            // After the first value that cannot be filled the others are skipped, and the message
            // is not sent: the test below reports the reason instead.
            ok = ok && FillRequestValues(f.value, fields, conn.roleName, &filled, &why);
            f.value = filled;
        }
        // The request has only just been read, so its own header time is the client's clock and no
        // waiting time has to be added, unlike in RunStep.
        SetScenarioClockSeconds(int64_t{conn.lastSeconds});
        if (!ok || !SendFields(conn, ScenarioMessageId(r.message, true), {}, out, &why))
            NoteFailure(sc->name + " line " + std::to_string(r.line) + ": on " + r.request + ": " + why);
    }
}

// Returns a copy made under the lock, so the caller can go through it while other threads add to
// the list. The other list getters do the same.
std::vector<std::string> TestServer::Sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

std::vector<std::string> TestServer::Marks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return marks_;
}

std::vector<std::string> TestServer::Failures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

// Marks are kept until the next scenario is set, so a mark the script has already passed returns
// at once. False means it did not come in time; a negative wait counts as 0.
bool TestServer::WaitMark(const std::string& name, int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return marked_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                            [&] { return std::find(marks_.begin(), marks_.end(), name) != marks_.end(); });
}

// Releases are counted. One that comes before the script reaches its hold is kept for it, and two
// of them let two holds of that name pass. No wake-up is needed, because the script looks again on
// its next turn.
void TestServer::Release(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++released_[name];
}

// The position counts finished steps: at 2 of 5 the text is "running 3/5". It says so too while no
// client is connected to play the script.
std::string TestServer::ScriptState() {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t steps = scenario_->steps.size();
    if (steps == 0) return "idle";
    if (run_.next >= steps) return "done " + std::to_string(steps);
    return "running " + std::to_string(run_.next + 1) + "/" + std::to_string(steps);
}

// Keeps a comparable key for each message that went out. The list stops growing at 100000 entries,
// so a long run cannot fill the memory.
void TestServer::NoteSent(int id, const uint8_t* rec, int size) {
    const std::string key = ScenarioSentKey(id, rec, size);
    if (logSends_) std::fprintf(stderr, "testserver: sent %s\n", key.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    if (sent_.size() < 100000) sent_.push_back(key);
}

// The one way for threads to report a failure while the server runs. It takes mutex_, so it must
// not be called with that lock held.
void TestServer::NoteFailure(const std::string& text) {
    std::fprintf(stderr, "testserver: %s\n", text.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back(text);
}

// Sends one record enciphered through its description, with up to 5 seconds for it to go out. It
// is noted only when the send worked, and after sendMutex is free again, so the two locks are not
// nested here. A negative result means it failed.
int TestServer::SendTo(Conn& conn, int id, const std::vector<uint8_t>& rec) {
    int r;
    {
        std::lock_guard<std::mutex> lock(conn.sendMutex);
        r = SendServerMessage(conn.link, id, rec.data(), static_cast<int>(rec.size()), 5000, 0, 0);
    }
    if (r >= 0) NoteSent(id, rec.data(), static_cast<int>(rec.size()));
    return r;
}

// Starts from rec, or from zeros when it is empty, and writes the fields over it in order, so a
// later field wins over an earlier one. The first field that cannot be written stops it before
// anything is sent.
bool TestServer::SendFields(Conn& conn, int id, std::vector<uint8_t> rec, const std::vector<ScenarioField>& fields, std::string* why) {
    TypeMeta meta = ServerMessageMeta(id);
    if (!meta) {
        *why = "no server message " + std::to_string(id);
        return false;
    }
    // Brings the record to exactly the size the description names, so fields can be written
    // anywhere in it and those not given are zero.
    rec.resize(static_cast<size_t>(meta.RecordSize()), 0);
    for (const auto& f : fields)
        if (!WriteScenarioField(meta, rec, f, why)) return false;
    if (SendTo(conn, id, rec) < 0) {
        *why = "send failed";
        return false;
    }
    return true;
}

// Two messages 33: operation 0 with the seconds to wait, then operation 1 with the time-out and
// the address of G2. The client's log-in there is a request 33, which ServeZone answers in its own
// branch, and the rest of the script follows it.
bool TestServer::SendZoneChange(Conn& conn, int waitSeconds, int timeoutSeconds, std::string* why) {
    std::vector<ScenarioField> wait, move;
    wait.push_back(ScenarioField{"operation", "0"});
    wait.push_back(ScenarioField{"data.wait.seconds", std::to_string(waitSeconds)});
    move.push_back(ScenarioField{"operation", "1"});
    move.push_back(ScenarioField{"data.move.timeout", std::to_string(timeoutSeconds)});
    move.push_back(ScenarioField{"data.move.address", "127.0.0.1:" + std::to_string(ports_.g2)});
    return SendFields(conn, 33, {}, wait, why) && SendFields(conn, 33, {}, move, why);
}

// Sends message 37 and changes the link's key behind it. Only the zone thread may call it, since
// it sets the state RecvRequest works with.
bool TestServer::SendRekey(Conn& conn, const std::vector<uint8_t>& bytes, std::string* why) {
    std::vector<uint8_t> k(static_cast<size_t>(RecordSize(37)), 0);
    ++conn.rekeys;
    // The 16 key bytes lie at 8 to 23 of the record. Without given ones they are built from the
    // number of rekeys: the first set begins 5B 5E 61, the second 66, so each change in a test run
    // gives a known key that differs from the one before.
    for (size_t i = 0; i < 16; ++i)
        k[8 + i] = bytes.size() == 16 ? bytes[i] : static_cast<uint8_t>(0x50 + conn.rekeys * 11 + int(i) * 3);
    uint8_t derived[16];
    DeriveSessionKey(k.data() + 8, derived);
    int r;
    {
        // The client reads message 37 under the key it has, and deciphers
        // every later message under the new one: switch right after it.
        std::lock_guard<std::mutex> lock(conn.sendMutex);
        r = SendServerMessage(conn.link, 37, k.data(), static_cast<int>(k.size()), 5000, 0, 0);
        if (r >= 0) {
            // The old key is saved before it is replaced, for requests that are still on their way
            // under it. A failed send leaves both keys as they were.
            std::memcpy(conn.oldKey, conn.link->sessionKey, 16);
            vnet_set_key(conn.link, derived);
        }
    }
    if (r < 0) {
        *why = "rekey: send failed";
        return false;
    }
    // From here RecvRequest tries two keys, until the first request under the new one arrives.
    conn.keyChanging = true;
    NoteSent(37, k.data(), static_cast<int>(k.size()));
    return true;
}

// Waits at most one slice. A positive result is the length of the request in the buffer, 0 means
// nothing came, and a negative one that the connection is finished.
int TestServer::RecvRequest(Conn& conn, std::vector<uint8_t>& in) {
    NetLink* link = conn.link;
    const int size = static_cast<int>(in.size());
    if (!conn.keyChanging) return RecvClientMessage(link, in.data(), size, kSlice, false);
    // The client changes its key when it reads message 37, so requests it
    // sent before still come under the old key: each frame is tried under
    // the new key first, and the first that deciphers ends the old one.
    const int r = RecvClientFramePlain(link, in.data(), size, kSlice, false);
    if (r <= 0) return r;
    bool fresh = true;
    if (link->bodyLength > 0) {
        std::vector<uint8_t> plain(static_cast<size_t>(link->bodyLength));
        int room = static_cast<int>(plain.size());
        // A trial only: the cipher's own check tells whether the key fits, and the plain bytes are
        // thrown away. The frame stays in the link's receive area, from which the call below
        // decodes it properly.
        fresh = TeaDecrypt(link->receiveArea.data() + link->headerLength, link->bodyLength, link->sessionKey, plain.data(), &room) != 0;
    }
    if (fresh) {
        conn.keyChanging = false;
        return RecvClientMessage(link, in.data(), size, 0, true);
    }
    // The link has one key for both directions, so the old one is put back just for this decode.
    // The lock keeps another thread from sending in between, which would encipher its message
    // under the old key.
    std::lock_guard<std::mutex> lock(conn.sendMutex);
    uint8_t current[16];
    std::memcpy(current, link->sessionKey, 16);
    vnet_set_key(link, conn.oldKey);
    const int old = RecvClientMessage(link, in.data(), size, 0, true);
    vnet_set_key(link, current);
    return old;
}

// Asked on every turn of the zone loop. Only the newest connection may take a script without an
// owner, so after a zone change the old connection cannot take it back from the one on G2.
void TestServer::ClaimScript(Conn* conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A scenario chosen while a client is in the world plays on its connection.
    if (!run_.owner && run_.next < scenario_->steps.size() && latest_.get() == conn) run_.owner = conn;
}

// The position is kept, so the rest of the steps carries over to the next connection. The
// unfinished step begins afresh there: an "expect" gets its full time again.
void TestServer::ReleaseScript(Conn* conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (run_.owner == conn) {
        run_.owner = nullptr;
        run_.stepBegun = false;
    }
}

// Runs steps until one has to wait, the script ends, or the connection no longer owns it. The
// mutex is free while a step runs, because steps take it themselves for marks and failures.
void TestServer::RunScript(Conn& conn) {
    while (!conn.closed) {
        std::shared_ptr<const Scenario> sc;
        size_t index = 0;
        uint32_t started = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sc = scenario_;
            if (run_.owner != &conn || run_.next >= sc->steps.size()) return;
            // The start is recorded once for a step and not on each try, so the time of a sleep or
            // an "expect" adds up over the turns of the zone loop.
            if (!run_.stepBegun) {
                run_.stepBegun = true;
                run_.stepStart = platform::NowMs();
            }
            index = run_.next;
            started = run_.stepStart;
        }
        if (!RunStep(conn, *sc, sc->steps[index], started)) return;
        std::lock_guard<std::mutex> lock(mutex_);
        // If another scenario was set during the step, the position already belongs to its script,
        // and counting on would skip the first step of that.
        if (scenario_ != sc || run_.next != index) return;  // a new scenario came meanwhile
        ++run_.next;
        run_.stepBegun = false;
        // Cleared for the next step, so that a mark there is entered in the list again.
        run_.marked = false;
    }
}

// One step; false while it waits (it runs again on the next turn).
bool TestServer::RunStep(Conn& conn, const Scenario& sc, const ScenarioStep& step, uint32_t startedMs) {
    using Kind = ScenarioStep::Kind;
    const std::string at = sc.name + " line " + std::to_string(step.line) + ": ";
    // Unsigned subtraction gives the right span even when the millisecond counter has wrapped
    // round in between.
    const uint32_t elapsed = platform::NowMs() - startedMs;
    std::string why;
    // "{clock+N}" counts from the client's clock: its last request's header
    // time and the time since that request came.
    SetScenarioClockSeconds(int64_t{conn.lastSeconds} + (platform::NowMs() - conn.lastRequestMs) / 1000);
    switch (step.kind) {
    case Kind::kSend:
        // A step that fails is listed and counts as done, so the script goes on with the next one.
        if (!SendFields(conn, ScenarioMessageId(step.message, true), {}, step.fields, &why)) NoteFailure(at + why);
        return true;
    case Kind::kEntry:
        if (!SendFields(conn, 2, MapEntry(conn.roleName, conn.account), step.fields, &why)) NoteFailure(at + why);
        return true;
    case Kind::kRaw: {
        char* end = nullptr;
        long id = std::strtol(step.message.c_str(), &end, 10);
        if (*end != '\0') id = ScenarioMessageId(step.message, true);
        // The frame is put together by hand, header and then the given bytes, since nothing here
        // is encoded from a description. The same lock as in SendTo guards it when it goes out.
        std::vector<uint8_t> frame(kMessageHeaderSize + step.bytes.size());
        MessageHeader h;
        h.id = static_cast<uint16_t>(id);
        h.bodyLength = static_cast<uint16_t>(step.bytes.size());
        h.WriteHost(frame.data());
        if (!step.bytes.empty()) std::memcpy(frame.data() + kMessageHeaderSize, step.bytes.data(), step.bytes.size());
        int r;
        {
            std::lock_guard<std::mutex> lock(conn.sendMutex);
            r = SendServerFrame(conn.link, frame.data(), 5000);
        }
        if (r < 0) NoteFailure(at + "send failed");
        else NoteSent(static_cast<int>(id), step.bytes.data(), static_cast<int>(step.bytes.size()));
        return true;
    }
    case Kind::kExpect: {
        const int id = ScenarioMessageId(step.message, false);
        TypeMeta meta = ClientMessageMeta(id);
        // A request named with its sub-code waits for that one: requests of
        // the same id with another sub-code are passed over.
        const std::string keyName = ScenarioKeyField(meta);
        const ScenarioField* key = nullptr;
        for (const auto& f : step.fields)
            if (!keyName.empty() && f.name == keyName) key = &f;
        // Takes the oldest request that fits, including one that came before this step was
        // reached.
        auto it = std::find_if(conn.inbox.begin(), conn.inbox.end(), [&](const Conn::Request& r) {
            std::string ignored;
            return r.id == id && (step.clockStep < 0 || r.clockStep >= step.clockStep) &&
                   (!key || MatchScenarioField(meta, r.record.data(), static_cast<int>(r.record.size()), *key, &ignored));
        });
        if (it == conn.inbox.end()) {
            // Waiting means returning: the zone loop then reads more requests and comes back to
            // this step with the same start time.
            if (elapsed < static_cast<uint32_t>(step.ms)) return false;
            // What came of that id instead, so a failure in a long run says
            // whether the request went out at all.
            std::string came;
            for (const Conn::Request& r : conn.inbox) {
                if (r.id != id) continue;
                std::string other;
                if (key && !MatchScenarioField(meta, r.record.data(), static_cast<int>(r.record.size()), *key, &other))
                    came += " (" + other + ")";
                else
                    came += " (clock step " + std::to_string(r.clockStep) + ")";
            }
            NoteFailure(at + "expect " + step.message + ": nothing within " + std::to_string(step.ms) + " ms" +
                        (came.empty() ? std::string() : "; waiting:" + came));
            return true;
        }
        // The request is taken out before its other fields are compared. A wrong value in a field
        // that is not the sub-code is therefore a failure at once, and not a reason to wait for
        // another request.
        const Conn::Request request = std::move(*it);
        conn.inbox.erase(it);
        for (const auto& f : step.fields)
            if (!MatchScenarioField(meta, request.record.data(), static_cast<int>(request.record.size()), f, &why))
                NoteFailure(at + "expect " + step.message + ": " + why);
        return true;
    }
    case Kind::kMark: {
        std::lock_guard<std::mutex> lock(mutex_);
        // While the server stops at marks, this step is tried over and over; the flag keeps the
        // mark from being listed on each try.
        if (!run_.marked) {
            marks_.push_back(step.name);
            marked_.notify_all();
            run_.marked = true;
        }
        // Stopping at marks: the mark waits as "hold <name>" would.
        if (!holdAtMarks_) return true;
        // One release is used up per pass, and the entry goes when none is left, so an entry in
        // the map means that at least one is waiting.
        auto it = released_.find(step.name);
        if (it == released_.end()) return false;
        if (--it->second == 0) released_.erase(it);
        return true;
    }
    case Kind::kHold: {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = released_.find(step.name);
        if (it == released_.end()) return false;
        if (--it->second == 0) released_.erase(it);
        return true;
    }
    case Kind::kSleep:
        // The thread does not sleep: the step just stays unfinished, and requests are read and
        // answered meanwhile.
        return elapsed >= static_cast<uint32_t>(step.ms);
    case Kind::kStall:
        // Only the reading stops, in ServeZone's loop; the steps after this one still run and may
        // send.
        conn.stalled = true;
        return true;
    case Kind::kClose:
        // Ends both RunScript's loop and the zone loop. The step counts as done, so the steps
        // after it go to the client's next connection.
        conn.closed = true;
        return true;
    case Kind::kZoneChange:
        if (!SendZoneChange(conn, step.wait, step.timeout, &why)) NoteFailure(at + why);
        return true;
    case Kind::kCheck:
        return true;  // the client's side: the whole-client run asserts it
    case Kind::kRekey:
        if (!SendRekey(conn, step.bytes, &why)) NoteFailure(at + why);
        return true;
    case Kind::kForget: {
        const int id = ScenarioMessageId(step.message, false);
        std::erase_if(conn.inbox, [id](const Conn::Request& r) { return r.id == id; });
        return true;
    }
    case Kind::kTownspeople:
        // Waits, without a limit of its own, until the character's map entry has been sent in
        // answer to request 10.
        if (!conn.entered) return false;
        if (!SendTownspeople(conn, &why)) NoteFailure(at + why);
        return true;
    }
    return true;
}

std::vector<std::string> TestServer::Echo() {
    std::lock_guard<std::mutex> lock(mutex_);
    return echo_;
}

std::vector<std::string> TestServer::Stamps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stamps_;
}

// Adds one readable line for a request to the echo list, without anything that differs from run to
// run. The negative ids are the server's own, for the packets of its two verifiers.
void TestServer::EchoMessage(int id, const uint8_t* record, int length) {
    std::string line;
    if (id == -130 || id == -131) {
        // The verifier's name packet: the account and the name, never the proof.
        const size_t l1 = static_cast<size_t>(record[17] << 8 | record[18]);
        line = std::string(id == -130 ? "[Verify]" : "[Verify2]") + ": account=" + std::to_string(uint32_t(record[9]) << 24 | uint32_t(record[10]) << 16 |
                                                       uint32_t(record[11]) << 8 | record[12]) +
               " name=" + std::string(reinterpret_cast<const char*>(record + 19), std::min<size_t>(l1, 64)) +
               " code=" + std::to_string(record[19 + l1] << 8 | record[20 + l1]) + " bytes";
    } else if (id == 0 || id == 33) {
        // The log-in packets carry no description of their own: their block's.
        TypeMeta m = FindMessageMetaById(id == 0 ? kLoginBlockMetaId : kZoneChangeBlockMetaId);
        line = id == 0 ? "[CltZoneLogin]: " : "[CltZoneChangeLogin]: ";
        std::string fields;
        if (m) TypeMetaDumpString(m, &fields, TypeConstSpan{record, length}, kProtocolVersion, false);
        line += fields;
    } else {
        std::vector<char> text(65536);
        int size = static_cast<int>(text.size());
        // A request that cannot be described still gives a line, an empty one, so the list has one
        // entry for every request.
        if (DumpClientMessageText(id, record, length, text.data(), &size, kProtocolVersion) < 0) size = 0;
        line.assign(text.data(), static_cast<size_t>(std::max(size, 0)));
        // Without the time stamp, so runs compare equal.
        if (line.size() > 1 && line[0] == '[')
            if (const size_t close = line.find(']'); close != std::string::npos) line.erase(0, close + 1);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\0')) line.pop_back();
    std::lock_guard<std::mutex> lock(mutex_);
    echo_.push_back(line);
}

// Runs on its own thread for one listener until it is asked to stop. It hands each connection to a
// new thread, which stays in connThreads_ until Stop joins it.
void TestServer::AcceptLoop(std::stop_token st, platform::SocketHandle listener, int kind) {
    while (!st.stop_requested()) {
        uint32_t addr = 0;
        uint16_t port = 0;
        platform::SocketHandle s = platform::AcceptWithTimeout(listener, &addr, &port, kSlice);
        if (s < 0) continue;
        // All the accept threads add to the one vector, and Stop swaps it out, so it is changed
        // only under the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        if (kind == kVersion) {
            connThreads_.emplace_back([this, s](std::stop_token t) { ServeVersion(t, s); });
        } else if (kind == kControl) {
            connThreads_.emplace_back([this, s](std::stop_token t) { ServeControl(t, s); });
        } else if (kind == kVerify || kind == kVerify2) {
            connThreads_.emplace_back([this, s, kind](std::stop_token t) { ServeVerifier(t, s, kind == kVerify2); });
        } else {
            NetLinkPtr link = NetLinkAdopt(s, LinkRole::kListening);
            // A captured unique_ptr could not be moved out of the lambda below, which is called as
            // const. The bare pointer carries the link across, and the new thread wraps it again
            // as its owner.
            auto* raw = link.release();
            if (kind == kDir)
                connThreads_.emplace_back([this, raw](std::stop_token t) { ServeDirectory(t, NetLinkPtr(raw)); });
            else
                connThreads_.emplace_back([this, raw, kind](std::stop_token t) { ServeZone(t, NetLinkPtr(raw), kind == kG1 ? 1 : 2); });
        }
    }
}

// Builds message 240 by offsets: a result byte, a head of 17 bytes that starts with the count,
// then 388 bytes for a world. It follows the scenario in force at the moment of the request.
std::vector<uint8_t> TestServer::WorldList() const {
    std::vector<uint8_t> rec(static_cast<size_t>(RecordSize(240)), 0);
    // A record too small to hold even one world goes back as zeros, before any offset is written.
    if (rec.size() < 1 + 17 + 388) return rec;
    rec[0] = 0;
    uint8_t* list = rec.data() + 1;
    const int count = std::min<int>(static_cast<int>(config_.worlds.size()), 96);
    list[0] = static_cast<uint8_t>(count);
    const auto sc = const_cast<TestServer*>(this)->CurrentScenario();
    const bool upgrade = sc->upgrade;
    // 0 means that the zones are reachable. Otherwise this port replaces the real one of every
    // zone below.
    const int refused = sc->zonesRefuse && refusing_ >= 0 ? platform::LocalPort(refusing_) : 0;
    for (int i = 0; i < count; ++i) {
        const auto& w = config_.worlds[i];
        // Within a world entry the id is at 0, the name at 1 and the zone count at 17, with the
        // zones from 18 on. World 1 begins 388 bytes after world 0.
        uint8_t* r = list + 17 + i * 388;
        r[0] = static_cast<uint8_t>(w.id);
        PutText(r + 1, 16, w.name);
        r[17] = static_cast<uint8_t>(w.zones.size());
        for (size_t z = 0; z < w.zones.size(); ++z) {
            // Zone 1 begins 56 bytes after zone 0. The address block at 20 holds the IP address
            // first, then the port at 4 and the protocol version at 6.
            uint8_t* zr = r + 18 + z * 56;
            zr[0] = static_cast<uint8_t>(w.zones[z].id);
            PutText(zr + 1, 16, w.zones[z].name);
            zr[17] = static_cast<uint8_t>(w.zones[z].status);
            zr[19] = 1;
            uint8_t* a = zr + 20;
            Put32(a, 0x7F000001);
            Put16(a + 4, static_cast<uint16_t>(refused ? refused : w.zones[z].server == 2 ? ports_.g2 : ports_.g1));
            // With "upgrade" the zones claim version 615 while the server speaks 614, so the
            // client finds the worlds newer than itself.
            Put16(a + 6, static_cast<uint16_t>(upgrade ? kProtocolVersion + 1 : kProtocolVersion));
            a[9] = 1;
        }
        PutText(r + 354, 32, "127.0.0.1");
        r[386] = static_cast<uint8_t>(w.netType);
        r[387] = w.merged ? 1 : 0;
    }
    return rec;
}

namespace {

// Writes fields of a decoded record by their names in the description.
class RecordWriter {
public:
    // Keeps a reference to the record, which must outlive the writer. A field the description
    // lacks, or one that would not fit, is passed over without a report.
    RecordWriter(TypeMeta meta, std::vector<uint8_t>& rec) : meta_(meta), rec_(rec) {}
    // The field's offset (-1 when the description has no such field), plus
    // index elements of elementSize bytes.
    int At(const char* path, int index = 0, int elementSize = 0) const {
        int offset = 0, size = 0, cls = 0;
        if (!meta_ || !FindField(meta_, path, &offset, &size, &cls)) return -1;
        offset += index * elementSize;
        // With an element size, the whole element must lie in the record. Element 3 of "looks" at
        // 5 bytes each is 15 bytes past the field's start.
        return offset + std::max(elementSize, 1) <= static_cast<int>(rec_.size()) ? offset : -1;
    }
    // The value goes to byte "within" of the element, which must be less than the element's size:
    // only the bounds of the element are checked.
    void U8(const char* path, int value, int index = 0, int elementSize = 0, int within = 0) {
        const int at = At(path, index, elementSize);
        if (at >= 0) rec_[static_cast<size_t>(at + within)] = static_cast<uint8_t>(value);
    }
    void I32(const char* path, int32_t value, int index = 0, int elementSize = 0, int within = 0) {
        const int at = At(path, index, elementSize);
        if (at >= 0 && at + within + 4 <= static_cast<int>(rec_.size())) Put32(rec_.data() + at + within, static_cast<uint32_t>(value));
    }
    void I16(const char* path, int value, int index = 0, int elementSize = 0) {
        const int at = At(path, index, elementSize);
        if (at >= 0 && at + 2 <= static_cast<int>(rec_.size())) Put16(rec_.data() + at, static_cast<uint16_t>(value));
    }
    void Text(const char* path, const std::string& text, size_t width) {
        const int at = At(path);
        if (at >= 0 && at + width <= rec_.size()) PutText(rec_.data() + at, width, text);
    }
    // Writes the block whole or not at all. The number of bytes is checked on its own, since it
    // may be larger than the element size, which is 0 for single blocks.
    void Bytes(const char* path, const uint8_t* bytes, int n, int index, int elementSize) {
        const int at = At(path, index, elementSize);
        if (at >= 0 && at + n <= static_cast<int>(rec_.size())) std::memcpy(rec_.data() + at, bytes, static_cast<size_t>(n));
    }

private:
    TypeMeta meta_;
    std::vector<uint8_t>& rec_;
};

}  // namespace

// The scenario's own world file comes before the one of the settings. The result is null when
// there is neither, which callers have to test.
std::shared_ptr<const scenario::DemoWorld> TestServer::SessionWorld() {
    std::lock_guard<std::mutex> lock(mutex_);
    return scenarioWorld_ ? scenarioWorld_ : settingsWorld_;
}

namespace {

// Message 4 for one actor of the world file; a monster at hp of its health.
std::vector<ScenarioField> AppearFields(const scenario::ActorValues& a, int32_t hp) {
    using scenario::ActorKind;
    // Values are given as text because everything goes out through SendFields, by the same path as
    // the fields of a scenario step.
    std::vector<ScenarioField> f = {{"actorId", std::to_string(a.id)}, {"x", std::to_string(a.x)},
                                    {"y", std::to_string(a.y)}, {"facing", std::to_string(a.facing)}};
    switch (a.kind) {
    case ActorKind::kNpc:
        // Body templates are named by a letter and their number ("N12").
        f.push_back({"kind", "3"});
        // "N12" gives 12; a name without a number after its letter gives 0.
        f.push_back({"data.npc.templateId", a.templateId.size() > 1 ? a.templateId.substr(1) : "0"});
        f.push_back({"data.npc.name", platform::GbkToUtf8(a.name)});  // fields are written as UTF-8
        break;
    case ActorKind::kMonster:
        f.push_back({"kind", "2"});
        f.push_back({"data.monster.templateId", std::to_string(a.record)});
        f.push_back({"data.monster.level", std::to_string(a.level)});
        // The 64-bit product keeps large health values from overflowing. 60 of 200 gives 30, and
        // the division rounds down. A monster without a maximum shows as full.
        f.push_back({"data.monster.lifePercent", std::to_string(a.maxHp > 0 ? int64_t{hp} * 100 / a.maxHp : 100)});
        break;
    case ActorKind::kDrop:
        f.push_back({"kind", "4"});
        f.push_back({"data.drop.templateId", std::to_string(a.itemId)});
        f.push_back({"data.drop.count", std::to_string(a.count)});
        // Only an owned drop carries the owner's name and the time it stays his. One without an
        // owner is free, and SendTownspeople lets the character pick it up.
        if (!a.owner.empty()) {
            f.push_back({"data.drop.owner", "1"});
            f.push_back({"data.drop.name", platform::GbkToUtf8(a.owner)});
            f.push_back({"data.drop.protect", std::to_string(kOwnedDropSeconds)});
        }
        break;
    }
    return f;
}

// Whole-number fields of a decoded client request by their dotted names;
// false when one is missing or lies past the record.
bool ReadRequestFields(int id, const std::vector<uint8_t>& rec, std::initializer_list<const char*> names, int32_t* out) {
    // Writes one value for each name, in their order, so out needs that many places. On false some
    // may already have been written; callers use them only on true.
    const TypeMeta meta = ClientMessageMeta(id);
    for (const char* name : names) {
        int offset = 0, size = 0, cls = 0;
        if (!FindField(meta, name, &offset, &size, &cls) || (size != 1 && size != 2 && size != 4) ||
            offset + size > static_cast<int>(rec.size()))
            return false;
        const uint8_t* p = rec.data() + offset;
        *out++ = size == 1 ? *p : size == 2 ? bytes::LoadLe16(p) : static_cast<int32_t>(bytes::LoadLe32(p));
    }
    return true;
}

// Four bytes little-endian as hex text, for a "hex:" field value.
std::string HexLe32(uint32_t v) {
    // Eight digits and the closing zero. 77 becomes "4d000000".
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF);
    return text;
}

// Message 17 code 1000: the actor dies, killed by killer.
std::vector<ScenarioField> DeathFields(int32_t id, int32_t killer) {
    return {{"actorId", std::to_string(id)}, {"code", "1000"}, {"data", "hex:" + HexLe32(static_cast<uint32_t>(killer))}};
}

}  // namespace

// Shows the world's actors to the client and starts the play state again from the world file:
// fighters, free drops, bags and purse. It stops at the first message that cannot be sent.
bool TestServer::SendTownspeople(Conn& conn, std::string* why) {
    const std::shared_ptr<const scenario::DemoWorld> world = SessionWorld();
    if (!world) {
        *why = "townspeople: no world file";
        return false;
    }
    // Fighters and free drops hold pointers into this world, so the connection keeps it alive
    // itself: a new scenario may replace the server's pointer at any time.
    conn.world = world;
    conn.fighters.clear();
    conn.freeDrops.clear();
    conn.bags.clear();
    for (const scenario::BagItem& b : world->player.items) conn.bags[{b.container, b.slot}] = Conn::Held{b.itemId, b.count};
    conn.money = world->player.money;
    for (const scenario::ActorValues& a : world->actors) {
        if (a.kind == scenario::ActorKind::kNpc && a.refreshType != 0) continue;  // an event's NPC
        if (!SendFields(conn, 4, {}, AppearFields(a, a.hp), why)) return false;
        // Only drops without an owner are remembered, so a pick-up of somebody's drop gets no
        // answer.
        if (a.kind == scenario::ActorKind::kDrop && a.owner.empty()) conn.freeDrops[a.id] = &a;
        if (a.kind != scenario::ActorKind::kMonster) continue;
        // A corpse first appears and then dies at once, with 0 as its killer. It is not entered
        // among the fighters, so it is not attacked and does not come back.
        if (a.life == 0 && !SendFields(conn, 17, {}, DeathFields(a.id, 0), why)) return false;
        if (a.life != 0 && a.hp > 0) conn.fighters[a.id] = Conn::Fighter{&a, a.hp};
    }
    // Sent after the actors; it also starts the counts of the hunted monsters again.
    if (!SendExperience(conn, why)) return false;
    // The purse the character carries into the town (item change 0).
    if (conn.money > 0)
        return SendFields(conn, 23, {}, {{"kind", "0"}, {"count", "1"}, {"records", "hex:00" + HexLe32(static_cast<uint32_t>(conn.money))}},
                          why);
    return true;
}

namespace {

// The goods a townsperson sells in this scenario, in his shop's order.
std::vector<ScenarioGoods> GoodsOf(const Scenario& sc, int32_t npc) {
    std::vector<ScenarioGoods> out;
    for (const ScenarioGoods& g : sc.goods)
        if (g.npc == npc) out.push_back(g);
    return out;
}

}  // namespace

void TestServer::AnswerShopDialog(Conn& conn, const std::vector<uint8_t>& rec) {
    int32_t npc = 0;
    FieldSpot text;
    // The text field's end is checked against the record before it is read, since the pointer
    // below goes straight into those bytes.
    if (!ReadRequestFields(22, rec, {"npc"}, &npc) || !FindFieldSpot(ClientMessageMeta(22), "text", &text) ||
        text.offset + text.Width() > static_cast<int>(rec.size()))
        return;
    const char* said = reinterpret_cast<const char*>(rec.data() + text.offset);
    // The text may fill its field without a closing zero, so the length is limited to the field's
    // width. Other options of the dialog get no built-in answer.
    if (std::string(said, strnlen(said, static_cast<size_t>(text.Width()))) != "option_0") return;
    SendGoods(conn, npc);
}

void TestServer::SendGoods(Conn& conn, int32_t npc) {
    const std::vector<ScenarioGoods> goods = GoodsOf(*CurrentScenario(), npc);
    // A townsperson without "goods" lines gets no shop, and his dialog stays without a built-in
    // answer.
    if (goods.empty()) return;
    // The goods list (message 25 kind 2), each at its price.
    std::vector<ScenarioField> f = {{"npcId", std::to_string(npc)}, {"kind", "2"},
                                    {"count", std::to_string(goods.size())}, {"taxRate", "0"}};
    for (size_t i = 0; i < goods.size(); ++i) {
        const std::string at = "entries.goods.entries[" + std::to_string(i) + "].";
        f.push_back({at + "itemId", std::to_string(goods[i].itemId)});
        f.push_back({at + "firstValue", std::to_string(goods[i].price)});
    }
    std::string why;
    if (!SendFields(conn, 25, {}, f, &why)) NoteFailure("play: " + why);
}

// Handles the shop's request: sub 2 sends the goods again, sub 0 buys. A purchase goes through
// whole or leaves purse and bags as they were, mostly without an answer.
void TestServer::AnswerShopBuy(Conn& conn, const std::vector<uint8_t>& rec) {
    int32_t head[3] = {};
    if (!ReadRequestFields(25, rec, {"npc", "sub", "count"}, head)) return;
    const std::vector<ScenarioGoods> goods = GoodsOf(*CurrentScenario(), head[0]);
    if (goods.empty()) return;
    // After a deal the shop asks for its goods again (sub 2).
    if (head[1] == 2) return SendGoods(conn, head[0]);
    if (head[1] != 0) return;
    // What the basket holds, at the seller's prices; a good he does not sell,
    // a bad count or more than the purse holds is no deal.
    struct Line {
        int32_t itemId, count;
    };
    std::vector<Line> lines;
    int64_t total = 0;
    const TypeMeta meta = ClientMessageMeta(25);
    // The count comes from the request, so the place of each entry is checked before it is read;
    // the first one outside the record ends the purchase with a failure.
    for (int i = 0; i < head[2]; ++i) {
        FieldSpot id, count;
        const std::string at = "entries[" + std::to_string(i) + "].";
        if (!FindFieldSpot(meta, at + "itemId", &id) || !FindFieldSpot(meta, at + "count", &count) ||
            count.offset + 4 > static_cast<int>(rec.size()))
            return NoteFailure("play: a shop request's entry " + std::to_string(i) + " lies past the request");
        const Line l{static_cast<int32_t>(bytes::LoadLe32(rec.data() + id.offset)),
                     static_cast<int32_t>(bytes::LoadLe32(rec.data() + count.offset))};
        const auto g = std::find_if(goods.begin(), goods.end(), [&](const ScenarioGoods& x) { return x.itemId == l.itemId; });
        // Each line may ask for 1 to 299 of a good he sells. The price used is the scenario's, not
        // a value from the request.
        if (g == goods.end() || l.count <= 0 || l.count > kStackSize) return;
        // Summed in 64 bits, since a price times 299 may not fit in 32.
        total += int64_t{g->price} * l.count;
        lines.push_back(l);
    }
    if (lines.empty() || total > conn.money) return;
    // Each line on a stack of it with room, else in the first empty slot of
    // bag 1; the bags change only when every line has its place.
    std::map<std::pair<int, int>, Conn::Held> bags = conn.bags;
    std::vector<std::string> records;
    for (const Line& l : lines) {
        // Works on the copy of the bags, so two lines of one item see each other's counts, and a
        // line without room leaves the real bags unchanged.
        const std::pair<int, int> at = PutInBag(bags, l.itemId, l.count);
        if (at.first < 0) return;  // no room: no deal
        const Conn::Held& held = bags[at];
        char rec1[24];
        // Change type 1 with one record: slot, item id low byte first, four zero bytes, then the
        // count. Item 3001 in slot 2 with 5 held gives 01 01 02 b9 0b 00 00 00 00 05 00 00 00. The
        // count is what the stack now holds, not what was bought.
        std::snprintf(rec1, sizeof rec1, "0101%02x%02x%02x00000000", at.second, l.itemId & 0xFF, (l.itemId >> 8) & 0xFF);
        records.push_back(std::string(rec1) + HexLe32(static_cast<uint32_t>(held.count)));
    }
    // From here the purchase stands. Bags and purse change together, after each line has found its
    // place.
    conn.bags = std::move(bags);
    conn.money -= total;
    // Record 0 carries the new purse, so the count is one more than the number of lines and the
    // goods start at record 1.
    std::vector<ScenarioField> f = {{"kind", "0"}, {"count", std::to_string(records.size() + 1)},
                                    {"records[0].bytes", "hex:00" + HexLe32(static_cast<uint32_t>(conn.money))}};
    for (size_t i = 0; i < records.size(); ++i) f.push_back({"records[" + std::to_string(i + 1) + "].bytes", "hex:" + records[i]});
    std::string why;
    if (!SendFields(conn, 23, {}, f, &why)) NoteFailure("play: " + why);
}

void TestServer::AnswerPickUp(Conn& conn, const std::vector<uint8_t>& rec) {
    int32_t v[2] = {};
    if (!ReadRequestFields(23, rec, {"sub", "data.pickUp.itemId"}, v) || v[0] != 0) return;
    // Despite its name the field is looked up as an actor id: the free drops are kept by the id
    // under which they were shown. A drop already taken is no longer there and gets no answer.
    const auto it = conn.freeDrops.find(v[1]);
    if (it == conn.freeDrops.end()) return;
    const scenario::ActorValues& drop = *it->second;
    // A drop whose count is 0 in the world file still gives one item.
    const int32_t count = std::max(drop.count, 1);
    // A stack of the item with room, else the first empty slot of bag 1.
    std::pair<int, int> at{-1, -1};
    for (const auto& [where, held] : conn.bags)
        if (held.itemId == drop.itemId && held.count + count <= kStackSize) {
            at = where;
            break;
        }
    for (int slot = 0; at.first < 0 && slot < kPickBagSlots; ++slot)
        if (!conn.bags.count({kPickBag, slot})) at = {kPickBag, slot};
    // No room, or a bag whose records this server does not write: the drop stays.
    if ((at.first != 1 && at.first != 2) || at.second < 0 || at.second > 255) return;
    Conn::Held& held = conn.bags[at];
    if (held.itemId != drop.itemId) held = Conn::Held{drop.itemId, 0};
    held.count += count;
    // The reference drop points to the actor in the world file and not into this map, so it can
    // still be read after the entry is gone.
    conn.freeDrops.erase(it);
    // An item-change record: change kind (bags 1 and 2 are kinds 1 and 2),
    // one short record {slot, item id, four bytes, count}.
    char head[24];
    std::snprintf(head, sizeof head, "%02x01%02x%02x%02x00000000", at.first, at.second, drop.itemId & 0xFF,
                  (drop.itemId >> 8) & 0xFF);
    const std::vector<ScenarioField> leave = {{"actorId", std::to_string(drop.id)}, {"vanish", "1"}};
    const std::vector<ScenarioField> bag = {
        {"kind", "0"}, {"count", "1"}, {"records", "hex:" + std::string(head) + HexLe32(static_cast<uint32_t>(held.count))}};
    std::string why;
    // First the drop leaves the ground, then the bag changes; if the first send fails, the second
    // is not tried.
    if (!SendFields(conn, 7, {}, leave, &why) || !SendFields(conn, 23, {}, bag, &why)) NoteFailure("play: " + why);
}

// The trade is an exchange of codes. The client sends 0 to ask, 3 to cancel, 4 to lock and 5 to
// confirm; the notices back are 1 for taken, 3 for a lock, 4 for a confirmation and 2 for the end,
// each with the id of the player it concerns.
void TestServer::AnswerDeal(Conn& conn, const std::vector<uint8_t>& rec) {
    int32_t v[2] = {};
    if (!ReadRequestFields(26, rec, {"sub", "data.actor.actor"}, v) || !conn.world) return;
    const int32_t sub = v[0], partner = v[1], me = conn.world->entry.actorId;
    const std::shared_ptr<const Scenario> sc = CurrentScenario();
    const auto offer = std::find_if(sc->offers.begin(), sc->offers.end(), [&](const ScenarioOffer& o) { return o.actor == partner; });
    if (offer == sc->offers.end()) return;
    auto notice = [&](int code, int32_t id) {
        std::string why;
        if (!SendFields(conn, 26, {}, {{"sub", std::to_string(code)}, {"id", std::to_string(id)}}, &why)) NoteFailure("play: " + why);
    };
    // A short record {slot, item id (16 bits), four bytes, count}.
    auto shortRecord = [](int slot, int32_t itemId, int32_t count) {
        char head[16];
        // Fourteen digits and a closing zero, which fit the 16 bytes.
        std::snprintf(head, sizeof head, "%02x%02x%02x00000000", slot, itemId & 0xFF, (itemId >> 8) & 0xFF);
        return std::string(head) + HexLe32(static_cast<uint32_t>(count));
    };
    if (sub == 0) {
        // He takes the trade, puts his item in (the partner's offer, item
        // change 12: list 0, one short entry) and locks it.
        conn.dealPartner = partner;
        notice(1, partner);
        std::string why;
        if (!SendFields(conn, 23, {}, {{"kind", "0"}, {"count", "1"},
                                        {"records", "hex:0c" + HexLe32(0) + "0001" + "00" + shortRecord(0, offer->itemId, offer->count)}},
                        &why))
            NoteFailure("play: " + why);
        notice(3, partner);
        return;
    }
    // Only the player whose trade is open is listened to, so a lock or confirmation without a
    // request before it has no effect.
    if (partner != conn.dealPartner) return;
    if (sub == 3) {
        conn.dealPartner = 0;
        notice(2, partner);
    } else if (sub == 4) {
        // The character's lock, then his confirmation.
        notice(3, me);
        notice(4, partner);
    } else if (sub == 5) {
        // The character's confirmation ends the trade: his item joins a stack
        // of it with room in bag 1, else its first empty slot; a full bag
        // keeps the trade open.
        const std::pair<int, int> at = PutInBag(conn.bags, offer->itemId, offer->count);
        if (at.first < 0) return;
        // The record sends the new total of the stack. The offer itself is not used up, so the
        // same player gives the item again in the next trade.
        const Conn::Held& held = conn.bags[at];
        conn.dealPartner = 0;
        notice(4, me);
        std::string why;
        if (!SendFields(conn, 23, {}, {{"kind", "0"}, {"count", "1"}, {"records", "hex:0101" + shortRecord(at.second, offer->itemId, held.count)}},
                        &why))
            NoteFailure("play: " + why);
        notice(2, partner);
    }
}

// Answers request 90 with sub 23 and op 2: takes the asked number of flowers out of bag 1 and
// shows the shower. It takes all of them or none.
void TestServer::AnswerFlowers(Conn& conn, const std::vector<uint8_t>& rec) {
    int32_t v[3] = {};
    if (!ReadRequestFields(90, rec, {"sub", "data.flower.op", "data.flower.data.send.amount"}, v) || v[0] != 23 || v[1] != 2 ||
        !conn.world)
        return;
    const int32_t amount = v[2];
    if (amount <= 0) return;
    std::vector<std::pair<int, int>> from;
    int32_t held = 0;
    // The slots are collected first, those of 35715 before those of 35716, and only then changed,
    // because taking from a stack may erase its entry from the map being walked.
    for (const int32_t flower : {35715, 35716})
        for (const auto& [where, h] : conn.bags)
            if (where.first == kPickBag && h.itemId == flower) {
                from.push_back(where);
                held += h.count;
            }
    if (held < amount) return;
    std::vector<ScenarioField> f = {{"kind", "0"}};
    int32_t left = amount, records = 0;
    for (const auto& where : from) {
        if (left == 0) break;
        Conn::Held& h = conn.bags[where];
        // With 5 asked from stacks of 3 and 4, the first gives 3 and is emptied, the second gives
        // 2 and keeps 2.
        const int32_t take = std::min(left, h.count);
        left -= take;
        h.count -= take;
        // The stack's new count, or an item id of 0 for an emptied slot.
        const int32_t id = h.count > 0 ? h.itemId : 0;
        char head[16];
        std::snprintf(head, sizeof head, "0101%02x%02x%02x", where.second, id & 0xFF, (id >> 8) & 0xFF);
        f.push_back({"records[" + std::to_string(records++) + "].bytes", "hex:" + std::string(head) + "00000000" + HexLe32(static_cast<uint32_t>(h.count))});
        // Erased last, because h refers to this entry and its count has just gone into the record.
        if (h.count == 0) conn.bags.erase(where);
    }
    // The number of records is known only now, after the loop; the field is put in right after
    // "kind".
    f.insert(f.begin() + 1, {"count", std::to_string(records)});
    // Effect 77 (the small flower shower) for 3 s, over the character.
    const std::vector<ScenarioField> shower = {
        {"actorId", std::to_string(conn.world->entry.actorId)}, {"code", "1028"}, {"data", "hex:" + HexLe32(77) + HexLe32(3)}};
    std::string why;
    if (!SendFields(conn, 23, {}, f, &why) || !SendFields(conn, 17, {}, shower, &why)) NoteFailure("play: " + why);
}

// Answers an attack in the order cast (15), hit (16) and, at 0 health, death (17). The health is
// lowered before anything is sent, so a failed send does not give the blow back.
void TestServer::AnswerAttack(Conn& conn, const std::vector<uint8_t>& rec) {
    int32_t values[3] = {};
    if (!ReadRequestFields(15, rec, {"sequence", "target", "skill"}, values)) return;
    const int32_t sequence = values[0], target = values[1], skill = values[2];
    const auto it = conn.fighters.find(target);
    // Unknown targets, townspeople and monsters already down get no answer.
    if (it == conn.fighters.end() || it->second.hp <= 0 || !conn.world) return;
    Conn::Fighter& f = it->second;
    const scenario::ActorValues& a = *f.actor;
    // The last blow takes only what is left: a monster with 50 health loses 40 and then 10, and
    // the hit shows that number.
    const int32_t blow = std::min(f.hp, kTownBlow);
    f.hp -= blow;
    const int32_t me = conn.world->entry.actorId;
    const std::vector<ScenarioField> cast = {{"sequence", std::to_string(sequence)}, {"casterId", std::to_string(me)},
                                             {"targetId", std::to_string(target)}, {"skillId", std::to_string(skill)},
                                             {"x", std::to_string(a.x)},           {"y", std::to_string(a.y)}};
    const int64_t percent = a.maxHp > 0 ? int64_t{f.hp} * 100 / a.maxHp : 0;
    const std::vector<ScenarioField> hit = {{"sequence", std::to_string(sequence)}, {"skillId", std::to_string(skill)},
                                            {"count", "1"},                         {"targets.targetId", std::to_string(target)},
                                            {"targets.result", "0"},                {"targets.hpPercent", std::to_string(percent)},
                                            {"targets.hitCount", "1"},              {"targets.hits.kind", "0"},
                                            {"targets.hits.value", std::to_string(blow)}};
    std::string why;
    if (!SendFields(conn, 15, {}, cast, &why) || !SendFields(conn, 16, {}, hit, &why) ||
        (f.hp == 0 && !SendFields(conn, 17, {}, DeathFields(target, me), &why)))
        NoteFailure("play: " + why);
    // ReturnFallen brings it back from this moment on, on one of the turns of the zone loop.
    if (f.hp == 0) f.backAtMs = platform::NowMs() + kTownReturnMs;
    if (f.hp == 0) RewardFelled(conn, a);
}

bool TestServer::SendExperience(Conn& conn, std::string* why) {
    const ScenarioExperience& e = CurrentScenario()->experience;
    // Done before the test below, so the hunts start from 0 whenever the town is shown, also in a
    // scenario without experience.
    conn.hunted.clear();
    if (!e.set) return true;
    conn.experience = e.now;
    return SendFields(conn, 19, {},
                      {{"count", "2"}, {"entries[0].type", "43"}, {"entries[0].value", std::to_string(e.now)},
                       {"entries[1].type", "44"}, {"entries[1].value", std::to_string(e.need)}},
                      why);
}

namespace {

// A task's 134-byte list record with its one kill goal: accepted at 1, on
// its first hint step, taken once.
std::string HuntTaskRecord(const ScenarioHunt& h, int32_t felled) {
    // The task id is at 0 and the kill goal is three 16-bit values: the monster at 40, the number
    // felled at 42 and the number wanted at 44. The text returned has two digits a byte, 268 in
    // all.
    std::vector<uint8_t> r(134, 0);
    bytes::StoreLe16(r.data(), static_cast<uint16_t>(h.task));
    bytes::StoreLe32(r.data() + 2, 1);
    r[6] = 1;
    r[7] = 1;
    r[39] = 1;
    bytes::StoreLe16(r.data() + 40, static_cast<uint16_t>(h.monster));
    bytes::StoreLe16(r.data() + 42, static_cast<uint16_t>(felled));
    bytes::StoreLe16(r.data() + 44, static_cast<uint16_t>(h.count));
    r[101] = 1;
    std::string hex;
    char b[3];
    for (uint8_t v : r) {
        std::snprintf(b, sizeof b, "%02x", v);
        hex += b;
    }
    return hex;
}

}  // namespace

void TestServer::RewardFelled(Conn& conn, const scenario::ActorValues& monster) {
    const std::shared_ptr<const Scenario> sc = CurrentScenario();
    std::string why;
    if (sc->experience.set) {
        // The client is sent the new total and not the gain. The total stops at the largest 32-bit
        // value, since the attribute's value has that size.
        conn.experience = std::min<int64_t>(conn.experience + sc->experience.gain, INT32_MAX);
        if (!SendFields(conn, 19, {}, {{"count", "1"}, {"entries[0].type", "43"}, {"entries[0].value", std::to_string(conn.experience)}},
                        &why))
            NoteFailure("play: " + why);
    }
    for (const ScenarioHunt& h : sc->hunts) {
        // Compared by the monster's row and not by its actor id, so all monsters of that row in
        // the town count.
        if (h.monster != monster.record) continue;
        int32_t& felled = conn.hunted[h.task];
        // Once the count is reached the task is finished, and further kills send nothing.
        if (felled >= h.count) continue;
        ++felled;
        // The kill goal's progress (operation 4); the last one also takes the
        // task off the accepted list (3) and onto the finished one (1), the
        // finished entry {task, finish stamp, times}.
        const std::string record = HuntTaskRecord(h, felled);
        std::vector<ScenarioField> progress = {{"operation", "4"}, {"count", "1"}, {"tasks", "hex:" + record}, {"finOperation", "4"}};
        bool ok = SendFields(conn, 29, {}, progress, &why);
        // With a count of 3, the first two kills send one message each and the third sends two,
        // its progress and then the finish.
        if (ok && felled == h.count) {
            char finished[20];
            std::snprintf(finished, sizeof finished, "%02x%02x020000000100", h.task & 0xFF, (h.task >> 8) & 0xFF);
            ok = SendFields(conn, 29, {},
                            {{"operation", "3"}, {"count", "1"}, {"tasks", "hex:" + record}, {"finOperation", "1"}, {"finCount", "1"},
                             {"finished", std::string("hex:") + finished}},
                            &why);
        }
        if (!ok) NoteFailure("play: " + why);
    }
}

// Called on each turn of the zone loop while the town has monsters, so one comes back up to about
// a slice after its time.
void TestServer::ReturnFallen(Conn& conn) {
    const uint32_t now = platform::NowMs();
    for (auto& [id, f] : conn.fighters) {
        // The signed difference stays right when the millisecond counter wraps: at 5, a time of
        // FFFFFFF0 lies 21 ms back and is due. A time of 0 marks a monster that is standing.
        if (f.hp > 0 || f.backAtMs == 0 || static_cast<int32_t>(now - f.backAtMs) < 0) continue;
        // It comes back with full health, or with the health of the world file when that gives no
        // maximum.
        f.hp = f.actor->maxHp > 0 ? f.actor->maxHp : f.actor->hp;
        f.backAtMs = 0;
        std::string why;
        if (!SendFields(conn, 4, {}, AppearFields(*f.actor, f.hp), &why)) NoteFailure("play: " + why);
    }
}

// ---- the bag and the bar ----
// What a live server answers when the player wears, takes off, moves or
// splits his items, sets his shortcut bar, uses a potion and spends his
// attribute points: the item changes (message 23) and attribute changes
// (message 19) of the slots and values that changed, kept per connection.

namespace {

constexpr int kWornSet = 5;       // the worn set's container (its change type 4)
constexpr int kFullBag = 3;       // bag 3 holds equipment, sent as full records
// A change list is a type byte, a count byte and 6800 bytes of records: room for 200 short ones of
// 34 bytes or 37 full ones of 180.
constexpr int kFullSize = 180, kShortSize = 34, kChangeSize = 6802;
constexpr int kAttribHp = 33, kAttribFreePoints = 45;
constexpr int32_t kPotionHeal = 10;  // 小还丹 heals a little, 大还丹 ten times as much
// The attributes free points may go to.
constexpr int kPointAttribs[] = {1, 3, 5, 7, 9, 61};

// The item-change type of a container's list (bags 1..3, the worn set).
int ChangeType(int container) { return container == kWornSet ? 4 : container; }

// Decides the record size of a container. Pieces in these two carry their own attribute block, so
// they are not stacked and their block moves with them.
bool IsFullContainer(int container) { return container == kFullBag || container == kWornSet; }

}  // namespace

// Fills the kit at the first request that needs it. Before a "townspeople" step the connection has
// no world, the kit stays unready and such requests are not answered.
void TestServer::KitReady(Conn& conn) {
    Conn::Kit& k = conn.kit;
    if (k.ready || !conn.world) return;
    const scenario::PlayerValues& p = conn.world->player;
    for (const scenario::BagItem& i : p.items)
        if (i.container == kFullBag && i.attribs.size() == kFullSize) k.blocks[{kFullBag, i.slot}] = i.attribs;
    for (const scenario::EquipValue& e : p.equip) {
        // Worn pieces are entered in bags as container 5 with a count of 1, so wearing and taking
        // off are plain swaps between two slots.
        conn.bags[{kWornSet, e.slot}] = Conn::Held{e.itemId, 1};
        // A block of another size is ignored; SlotRecord then sends the piece with zeros for its
        // attributes.
        if (e.attribs.size() == kFullSize) k.blocks[{kWornSet, e.slot}] = e.attribs;
    }
    k.hp = p.hp;
    k.maxHp = p.maxHp;
    k.attribs[kAttribFreePoints] = p.freePoints;
    // The world file's attributes are in the order of kPointAttribs, so one index serves both.
    for (size_t i = 0; p.hasAttributes && i < std::size(kPointAttribs); ++i) k.attribs[kPointAttribs[i]] = p.attributes[i];
    k.ready = true;
}

// The record of a slot as its change list carries it: full (the attribute
// block) for bag 3 and the worn set, short otherwise; item id 0 empties it.
std::vector<uint8_t> TestServer::SlotRecord(Conn& conn, int container, int slot) {
    // Reads the state as it is now, so it must be called after the change it reports. A slot
    // without an entry gives a record of zeros with its number, which the client takes as emptied.
    const bool full = IsFullContainer(container);
    std::vector<uint8_t> r(full ? kFullSize : kShortSize, 0);
    const auto it = conn.bags.find({container, slot});
    if (it != conn.bags.end()) {
        const auto block = conn.kit.blocks.find({container, slot});
        if (full && block != conn.kit.blocks.end()) r = block->second;
        bytes::StoreLe16(r.data() + 1, static_cast<uint16_t>(it->second.itemId));
        if (!full) bytes::StoreLe32(r.data() + 7, static_cast<uint32_t>(it->second.count));
    }
    // Written last, because a block copied from the kit may still hold the number of the slot the
    // piece came from.
    r[0] = static_cast<uint8_t>(slot);
    return r;
}

// One message 23 with a change list for each container named, each list
// holding the records of its slots.
void TestServer::SendSlots(Conn& conn, const std::vector<std::pair<int, std::vector<int>>>& lists) {
    std::vector<uint8_t> rec(static_cast<size_t>(RecordSize(23)), 0);
    int n = 0;
    for (const auto& [container, slots] : lists) {
        // The lists lie at fixed distances, whatever they hold: the first at 2, the second at
        // 6804.
        const size_t at = 2 + static_cast<size_t>(kChangeSize) * static_cast<size_t>(n);
        if (at + kChangeSize > rec.size()) break;
        rec[at] = static_cast<uint8_t>(ChangeType(container));
        rec[at + 1] = static_cast<uint8_t>(slots.size());
        size_t r = at + 2;
        for (int slot : slots) {
            const std::vector<uint8_t> one = SlotRecord(conn, container, slot);
            if (r + one.size() > at + kChangeSize) break;
            std::copy(one.begin(), one.end(), rec.begin() + static_cast<std::ptrdiff_t>(r));
            r += one.size();
        }
        ++n;
    }
    // The number of lists written goes to byte 1; byte 0, the kind, stays 0.
    rec[1] = static_cast<uint8_t>(n);
    SendTo(conn, 23, rec);
}

// Message 19: each attribute with its value (the first of an entry's values).
void TestServer::SendAttribs(Conn& conn, const std::vector<std::pair<int, int32_t>>& values) {
    std::vector<uint8_t> rec(static_cast<size_t>(RecordSize(19)), 0);
    int n = 0;
    for (const auto& [type, value] : values) {
        // An entry takes 26 bytes after the 16-bit count, so the second starts at 28. Its type is
        // in the first two bytes and its first value in the next four; the rest stays zero.
        const size_t at = 2 + 26 * static_cast<size_t>(n);
        if (at + 26 > rec.size()) break;
        Put16(rec.data() + at, static_cast<uint16_t>(type));
        Put32(rec.data() + at + 2, static_cast<uint32_t>(value));
        ++n;
    }
    Put16(rec.data(), static_cast<uint16_t>(n));
    SendTo(conn, 19, rec);
}

// Moves what one slot holds to another (either may be empty), blocks and all.
void TestServer::SwapSlots(Conn& conn, std::pair<int, int> a, std::pair<int, int> b) {
    // The two slots must differ: with the same one, the second iterator would point to the entry
    // the first has erased. The move case tests for that, and wearing and taking off use two
    // containers.
    auto& bags = conn.bags;
    auto ha = bags.find(a), hb = bags.find(b);
    std::optional<Conn::Held> held[2];
    // Both are taken out before either is put back, so neither overwrites the other. When one side
    // is empty this becomes a plain move.
    if (ha != bags.end()) held[0] = ha->second, bags.erase(ha);
    if (hb != bags.end()) held[1] = hb->second, bags.erase(hb);
    if (held[0]) bags[b] = *held[0];
    if (held[1]) bags[a] = *held[1];
    auto& blocks = conn.kit.blocks;
    auto ia = blocks.find(a), ib = blocks.find(b);
    std::optional<std::vector<uint8_t>> va, vb;
    if (ia != blocks.end()) va = std::move(ia->second), blocks.erase(ia);
    if (ib != blocks.end()) vb = std::move(ib->second), blocks.erase(ib);
    if (va) blocks[b] = std::move(*va);
    if (vb) blocks[a] = std::move(*vb);
}

// Answers the spending of points (19) and the bag and shortcut requests (23). Each case checks the
// whole request first, then changes the state and sends the slots or values as they now are.
void TestServer::AnswerBagAndBar(Conn& conn, int id, const std::vector<uint8_t>& rec) {
    KitReady(conn);
    if (!conn.kit.ready) return;
    if (id == 19) {
        // The points the request puts on each attribute, all or none: more
        // than the free points, or an attribute points do not go to, is no deal.
        int32_t count = 0;
        if (!ReadRequestFields(19, rec, {"count"}, &count) || count <= 0 || count > 6) return;
        std::vector<std::pair<int, int32_t>> put;
        int64_t total = 0;
        int pairsAt = 0, size = 0, cls = 0;
        if (!FindField(ClientMessageMeta(19), "pairs", &pairsAt, &size, &cls)) return;
        for (int i = 0; i < count; ++i) {
            // Each pair {u16 attribute type, u16 points}.
            const size_t at = static_cast<size_t>(pairsAt) + 4 * static_cast<size_t>(i);
            if (at + 4 > rec.size()) return NoteFailure("play: a points request's pair " + std::to_string(i) + " lies past it");
            const int32_t pair[2] = {bytes::LoadLe16(rec.data() + at), bytes::LoadLe16(rec.data() + at + 2)};
            if (std::find(std::begin(kPointAttribs), std::end(kPointAttribs), pair[0]) == std::end(kPointAttribs) ||
                pair[1] <= 0)
                return NoteFailure("play: points " + std::to_string(pair[1]) + " on attribute " + std::to_string(pair[0]));
            total += pair[1];
            put.push_back({pair[0], pair[1]});
        }
        // The reference stays valid while attributes are added below, since a map does not move
        // its entries.
        int32_t& free = conn.kit.attribs[kAttribFreePoints];
        // Nothing has been changed up to here, so a request for too many points leaves the
        // attributes as they were.
        if (total > free) return NoteFailure("play: " + std::to_string(total) + " points asked, " + std::to_string(free) + " free");
        std::vector<std::pair<int, int32_t>> values;
        // With 5 points free, 2 on attribute 1 and 3 on attribute 5 raise both, and the message
        // carries three entries: the two new values and 0 for the free points.
        for (const auto& [type, points] : put) values.push_back({type, conn.kit.attribs[type] += points});
        free -= static_cast<int32_t>(total);
        values.push_back({kAttribFreePoints, free});
        return SendAttribs(conn, values);
    }
    int32_t v[4] = {};
    // First only the sub-code is read; each case then reads its own fields, as the data part
    // differs between them.
    if (!ReadRequestFields(23, rec, {"sub"}, v)) return;
    switch (v[0]) {
    case 2: {  // an item used: one of the stack goes, a potion heals
        if (!ReadRequestFields(23, rec, {"sub", "data.use.code", "data.use.slot"}, v)) return;
        const std::pair<int, int> at{v[1], v[2]};
        const auto it = conn.bags.find(at);
        if (v[1] < 1 || v[1] > 2 || it == conn.bags.end()) return;
        // Remembered before the entry may be erased, because the healing below depends on it.
        const int32_t item = it->second.itemId;
        // An emptied stack must leave the map, so that SendSlots reports the slot as empty and it
        // can be filled again.
        if (--it->second.count <= 0) conn.bags.erase(it);
        SendSlots(conn, {{at.first, {at.second}}});
        if (item == 3001 || item == 3002) {
            // Item 3001 gives 10 life and 3002 gives 100, up to the maximum: with 95 of 100,
            // either ends at 100.
            conn.kit.hp = std::min(conn.kit.maxHp, conn.kit.hp + (item == 3001 ? kPotionHeal : 10 * kPotionHeal));
            SendAttribs(conn, {{kAttribHp, conn.kit.hp}});
        }
        return;
    }
    case 3: {  // a piece of bag 3 put on: what was worn there goes to its slot
        if (!ReadRequestFields(23, rec, {"sub", "data.wear.a", "data.wear.b", "data.wear.c"}, v)) return;
        // The request's a is the slot in bag 3 and b the place in the worn set; c is read but not
        // used.
        const std::pair<int, int> from{kFullBag, v[1]}, to{kWornSet, v[2]};
        if (!conn.bags.count(from) || v[2] < 0 || v[2] >= 24) return;
        // If nothing was worn there, the piece just moves and its slot in bag 3 is reported as
        // empty.
        SwapSlots(conn, from, to);
        return SendSlots(conn, {{kFullBag, {from.second}}, {kWornSet, {to.second}}});
    }
    case 4: {  // a worn piece taken off into an empty slot of bag 3
        if (!ReadRequestFields(23, rec, {"sub", "data.equip.a", "data.equip.b", "data.equip.c"}, v)) return;
        const std::pair<int, int> to{kFullBag, v[1]}, from{kWornSet, v[2]};
        // The worn place must hold something, and the target must be a free slot from 0 to 24.
        // Unlike putting on, this never swaps two pieces.
        if (!conn.bags.count(from) || conn.bags.count(to) || v[1] < 0 || v[1] >= kPickBagSlots) return;
        SwapSlots(conn, from, to);
        return SendSlots(conn, {{kFullBag, {to.second}}, {kWornSet, {from.second}}});
    }
    case 5: case 6: {  // a shortcut set or cleared: the bar's entry as it now is
        if (!ReadRequestFields(23, rec, {"sub", "data.shortcut.slot", "data.shortcut.code", "data.shortcut.value"}, v))
            return;
        if (v[1] < 0 || v[1] >= 64) return;
        // The entry starts out as a cleared shortcut: its slot, FF and a value of 0. Sub 6 sends
        // it like that, and so does sub 5 with a value of 0.
        uint8_t entry[4] = {static_cast<uint8_t>(v[1]), 0xFF, 0, 0};
        if (v[0] == 5 && v[3] != 0) {
            entry[1] = static_cast<uint8_t>(v[2]);
            bytes::StoreLe16(entry + 2, static_cast<uint16_t>(v[3]));
        }
        std::vector<uint8_t> out(static_cast<size_t>(RecordSize(23)), 0);
        out[1] = 1;
        // A change of type 5 with one entry, the four bytes from offset 4 on.
        out[2] = 5;
        out[3] = 1;
        std::copy(std::begin(entry), std::end(entry), out.begin() + 4);
        SendTo(conn, 23, out);
        return;
    }
    case 7: {  // a move in one bag: onto an empty slot (all or part of a stack), a stack of the same, or a swap
        if (!ReadRequestFields(23, rec, {"sub", "data.move.code", "data.move.source", "data.move.target"}, v)) return;
        int32_t amount = 0;
        // Read in a call of its own, since v has four places and the call above filled them.
        if (!ReadRequestFields(23, rec, {"data.move.amount"}, &amount)) return;
        const int bag = v[1];
        const std::pair<int, int> from{bag, v[2]}, to{bag, v[3]};
        const auto src = conn.bags.find(from);
        if (bag < 1 || bag > 3 || from == to || v[3] < 0 || v[3] >= kPickBagSlots || src == conn.bags.end() ||
            amount <= 0 || amount > src->second.count)
            return;
        const auto dst = conn.bags.find(to);
        // Part of a stack to an empty slot splits it. A whole stack to an empty slot is left to
        // the swap below.
        if (dst == conn.bags.end() && amount < src->second.count) {
            conn.bags[to] = Conn::Held{src->second.itemId, amount};
            src->second.count -= amount;
        } else if (dst != conn.bags.end() && dst->second.itemId == src->second.itemId && bag != kFullBag) {
            // Moves only what the target still has room for: 10 put on a stack of 295 moves 4 and
            // leaves 6. Bag 3 is kept out of this case, as two pieces with the same id each have
            // their own block.
            const int32_t moved = std::min(amount, kStackSize - dst->second.count);
            if (moved <= 0) return;
            dst->second.count += moved;
            if ((src->second.count -= moved) <= 0) conn.bags.erase(src);
        } else if (amount == src->second.count) {
            SwapSlots(conn, from, to);
        } else {
            return;  // part of a stack onto another item: no room for it
        }
        // Both slots are sent, whichever case applied, because each of the cases above may have
        // changed both.
        return SendSlots(conn, {{bag, {from.second, to.second}}});
    }
    default: return;
    }
}

// The item entries of the map entry hold just place, id and count. This message 23 follows it with
// the full attribute blocks of bag 3 and the worn set; it is empty when the world has none.
std::vector<uint8_t> TestServer::ItemAttributeRecords() {
    const std::shared_ptr<const scenario::DemoWorld> world = SessionWorld();
    if (!world) return {};
    // Change records: {type, list count, 180-byte records}; type 3 is bag 3,
    // type 4 the worn set. Each record is the item's attribute block with its
    // slot at 0 and its id at 1.
    constexpr size_t kChangeRecord = 6802, kFull = 180;
    std::vector<uint8_t> rec(static_cast<size_t>(RecordSize(23)), 0);
    int records = 0;
    for (const auto& [container, type] : {std::pair{3, 3}, std::pair{5, 4}}) {
        // A container without any block does not count up records, so the next one takes its place
        // and the lists stay without a gap.
        const size_t at = 2 + kChangeRecord * static_cast<size_t>(records);
        int n = 0;
        // The bag's items with attributes, and for the worn set its pieces
        // (their durability and the like).
        std::vector<scenario::BagItem> held;
        for (const scenario::BagItem& i : world->player.items)
            if (i.container == container) held.push_back(i);
        if (type == 4)
            for (const scenario::EquipValue& e : world->player.equip) held.push_back({container, e.slot, e.itemId, 1, e.attribs});
        for (const scenario::BagItem& i : held) {
            const size_t r = at + 2 + kFull * static_cast<size_t>(n);
            // Items without a full block, or beyond the room of the list, are passed over. n
            // counts only those written, so the records stay packed.
            if (i.attribs.size() != kFull || r + kFull > at + kChangeRecord || r + kFull > rec.size()) continue;
            std::copy(i.attribs.begin(), i.attribs.end(), rec.begin() + static_cast<std::ptrdiff_t>(r));
            rec[r] = static_cast<uint8_t>(i.slot);
            bytes::StoreLe16(rec.data() + r + 1, static_cast<uint16_t>(i.itemId));
            ++n;
        }
        if (n == 0) continue;
        rec[at] = static_cast<uint8_t>(type);
        rec[at + 1] = static_cast<uint8_t>(n);
        ++records;
    }
    if (records == 0) return {};
    rec[1] = static_cast<uint8_t>(records);
    return rec;
}

// Builds message 2 for the character choice and for an "entry" step. The place, the body and the
// belongings come from the world file, while the name and the profession come from the character
// chosen.
std::vector<uint8_t> TestServer::MapEntry(const std::string& roleName, uint32_t account) {
    std::vector<uint8_t> rec(static_cast<size_t>(RecordSize(2)), 0);
    RecordWriter w(ServerMessageMeta(2), rec);
    w.Text("name", roleName, 32);
    const std::shared_ptr<const scenario::DemoWorld> world = SessionWorld();
    // Without a world file the character enters the settings' map with just a name, a place and
    // the actor id 1.
    if (!world) {
        w.I32("actorId", 1);
        w.I32("mapId", config_.mapId);
        w.Text("mapName", config_.mapName, 64);
        w.Text("mapFile", config_.mapFile, 32);
        w.I32("x", config_.x);
        w.I32("y", config_.y);
        w.U8("mapFlag", 1);
        return rec;
    }
    const scenario::MapEntryValues& e = world->entry;
    const scenario::PlayerValues& p = world->player;
    w.I32("actorId", e.actorId);
    w.I32("mapId", e.mapId);
    w.Text("mapName", e.mapName, 64);
    w.Text("mapFile", e.mapFile, 32);
    w.I32("x", e.x);
    w.I32("y", e.y);
    w.U8("facing", e.facing);
    w.U8("mapFlag", e.mapFlag);
    w.U8("mapKind", e.mapKind);
    w.U8("mapOption", e.mapOption);
    w.I32("instance", e.instance);
    w.U8("hasTime", e.hasTime ? 1 : 0);
    w.I32("seconds", e.seconds);
    w.I32("microseconds", e.microseconds);
    w.U8("mapChangeOnly", e.mapChangeOnly ? 1 : 0);
    // The chosen character keeps its profession; the scenario dresses it.
    int profession = p.profession;
    if (auto it = config_.characters.find(account); it != config_.characters.end())
        for (const auto& c : it->second)
            if (c.name == roleName) profession = c.profession;
    // The profession stands in both halves of the byte: 3 becomes 0x33.
    w.U8("profession", profession << 4 | (profession & 15));
    w.U8("gender", p.gender);
    w.Text("bodyTemplate", p.templateId, 16);
    const struct {
        int type;
        int32_t value;
    } attribs[] = {{42, p.level}, {33, p.hp},          {34, p.maxHp},       {35, p.mp},
                   {36, p.maxMp}, {28, p.speed},       {48, p.attackRange}, {40, p.loadLimit},
                   {45, p.freePoints}};
    // Runs on through both loops, so the attributes points go to follow these nine without a gap,
    // and attribCount covers them all.
    int n = 0;
    for (const auto& a : attribs) {
        uint8_t entry[26] = {};
        Put16(entry, static_cast<uint16_t>(a.type));
        // The load limit travels in the entry's second value, the others in the first.
        Put32(entry + (a.type == 40 ? 6 : 2), static_cast<uint32_t>(a.value));
        w.Bytes("attribs", entry, sizeof entry, n++, 26);
    }
    // The attributes points go to, when the world gives them: what the
    // character page shows and spent points add to.
    for (size_t i = 0; p.hasAttributes && i < std::size(kPointAttribs); ++i) {
        uint8_t entry[26] = {};
        Put16(entry, static_cast<uint16_t>(kPointAttribs[i]));
        Put32(entry + 2, static_cast<uint32_t>(p.attributes[i]));
        w.Bytes("attribs", entry, sizeof entry, n++, 26);
    }
    w.U8("attribCount", n);
    n = 0;
    for (const auto& l : p.looks) {
        if (n == 16) break;
        w.U8("looks", l.part, n, 5);
        // The index goes up in the last write of an entry, so the part and its number land in the
        // same one. The equipment and item loops below work the same way.
        w.I32("looks", l.number, n++, 5, 1);
    }
    w.U8("lookCount", n);
    n = 0;
    for (const auto& q : p.equip) {
        if (n == 16) break;
        w.U8("equips", q.slot, n, 5);
        w.I32("equips", q.itemId, n++, 5, 1);
    }
    w.U8("equipCount", n);
    n = 0;
    for (const auto& i : p.items) {
        // The entry has room for 64 items of 10 bytes: container, slot, id at 2 and count at 6.
        // Further items are left out, and itemCount gives the number written.
        if (n == 64) break;
        w.U8("items", i.container, n, 10);
        w.U8("items", i.slot, n, 10, 1);
        w.I32("items", i.itemId, n, 10, 2);
        w.I32("items", i.count, n++, 10, 6);
    }
    w.U8("itemCount", n);
    n = 0;
    for (const auto& k : world->skills) {
        if (n == 64) break;
        const auto bytes = k.Bytes();
        w.Bytes("skills", bytes.data(), 32, n++, 32);
    }
    w.U8("skillCount", n);
    uint8_t halves[2][8] = {};
    // Variable 1 is the lowest bit of the first byte. Variable 70 falls in the second half, as 69
    // / 64 is 1, in byte 0 and bit 5, so it sets 0x20. Numbers outside 1 to 128 are ignored.
    for (int32_t bit : p.gameVars)
        if (bit >= 1 && bit <= 128) halves[(bit - 1) / 64][(bit - 1) % 64 / 8] |= uint8_t(1u << ((bit - 1) % 8));
    w.Bytes("gameVars0", halves[0], 8, 0, 8);
    w.Bytes("gameVars1", halves[1], 8, 0, 8);
    n = 0;
    for (const auto& pet : p.pets) {
        if (n == 8) break;
        const auto record = pet.Record();
        // The pet's record gives its own size, which serves as the distance between entries too.
        w.Bytes("pets", record.data(), static_cast<int>(record.size()), n++, static_cast<int>(record.size()));
    }
    w.U8("petCount", n);
    w.U8("summonedPet", p.summonedPet);
    // Low byte first: 300 points become 2C 01.
    const uint8_t points[2] = {uint8_t(p.skillPoints & 0xFF), uint8_t(p.skillPoints >> 8 & 0xFF)};
    w.Bytes("skillPoints", points, 2, 0, 0);
    for (int i = 0; i < 5; ++i) w.I32("expBonus", p.expBonus[i], i, 4);
    w.U8("canForget", p.canForget);
    n = 0;
    for (int32_t id : e.bannedItems)
        if (n < 32) w.I32("bannedItems", id, n++, 4);
    w.U8("bannedItemCount", n);
    n = 0;
    for (int32_t id : e.bannedSkills)
        if (n < 32) w.I32("bannedSkills", id, n++, 4);
    w.U8("bannedSkillCount", n);
    w.U8("safeMode", e.safeMode);
    w.I32("serverSeconds", e.serverSeconds);
    const auto team = p.fightTeam.Record(roleName);
    w.Bytes("fightTeam", team.data(), static_cast<int>(team.size()), 0, 0);
    w.I32("fightTeamState", p.fightTeamState);
    n = 0;
    for (int32_t id : p.ordinaryTitles)
        if (n < 128) w.I16("ordinaryTitles", id, n++, 2);
    w.I16("ordinaryTitleCount", n);
    w.I16("ordinaryTitle", p.ordinaryTitle);
    const std::vector<uint8_t> cards = p.AncientCardBlock();
    w.Bytes("ancientCards", cards.data(), static_cast<int>(cards.size()), 0, 0);
    return rec;
}

// Builds message 8: a count, nine places of 951 bytes and five closing bytes. An account without
// characters gets the list with a count of 0, but still with the server's time.
std::vector<uint8_t> TestServer::CharList(uint32_t account) {
    std::vector<uint8_t> rec(static_cast<size_t>(RecordSize(8)), 0);
    // The fixed layout needs 8565 bytes. With a smaller record nothing is written, as the offsets
    // below would lie outside it.
    if (rec.size() < 1 + 9 * 951 + 5) return rec;
    // The list closes with the server's time, from which the client's clock
    // of expiries runs until the map entry sets it again.
    if (const auto world = SessionWorld()) {
        const scenario::MapEntryValues& e = world->entry;
        // The time is at 8561, one byte into the closing five. When the world file gives no server
        // time, the time of the map entry stands in.
        Put32(rec.data() + 1 + 9 * 951 + 1, static_cast<uint32_t>(e.serverSeconds != 0 ? e.serverSeconds : e.seconds));
    }
    auto it = config_.characters.find(account);
    if (it == config_.characters.end()) return rec;
    const int count = std::min<int>(static_cast<int>(it->second.size()), 9);
    rec[0] = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        const auto& c = it->second[i];
        uint8_t* e = rec.data() + 1 + i * 951;
        PutText(e, 32, c.name);
        // Attribute changes: the level, then the hair colour and style when set.
        int attribs = 0;
        for (const auto& [type, value] : {std::pair{42, c.level}, std::pair{57, c.head}, std::pair{41, c.hair}}) {
            // The level is always sent, the other two only when set. They are packed: with a hair
            // value but no head, the hair becomes the second entry and the count is 2.
            if (type != 42 && value == 0) continue;
            Put16(e + 34 + attribs * 26, static_cast<uint16_t>(type));
            Put32(e + 36 + attribs * 26, static_cast<uint32_t>(value));
            ++attribs;
        }
        e[33] = static_cast<uint8_t>(attribs);
        for (int k = 0; k < 12; ++k) Put16(e + 866 + 2 * k, static_cast<uint16_t>(c.looks[k]));
        // The profession is in the upper half of the byte and the gender in the lower: 3 and 1
        // give 0x31.
        e[890] = static_cast<uint8_t>(c.profession << 4 | (c.gender & 15));
        // Last played at a fixed moment, so pages showing it look the same on every run.
        constexpr uint32_t kLastPlayed = 1796990400u;
        Put32(e + 899, kLastPlayed);
        // A deletion under way: when it happens and the server's time now.
        if (c.deleting > 0) {
            // Both times are fixed values, so the time left is exactly the settings' seconds on
            // every run.
            Put32(e + 919, kLastPlayed + static_cast<uint32_t>(c.deleting));
            Put32(e + 923, kLastPlayed);
        }
    }
    return rec;
}

// The directory's messages are not enciphered. The connection stays open and answers each request
// 240 with the world list as the scenario has it then; other requests are only echoed.
void TestServer::ServeDirectory(std::stop_token st, NetLinkPtr link) {
    std::vector<uint8_t> in(kReceiveAreaSize);
    while (!st.stop_requested()) {
        const int r = RecvClientMessagePlain(link.get(), in.data(), static_cast<int>(in.size()), kSlice, false);
        if (r < 0) return;
        if (r == 0) continue;
        const MessageHeader h = MessageHeader::ReadHost(in.data());
        EchoMessage(h.id, FrameBody(in.data()), r - h.headerLength);
        if (h.id != 240) continue;
        // Set before the list is sent, because the record is encoded for the link's codec version.
        link->codecVersion = kProtocolVersion;
        const std::vector<uint8_t> list = WorldList();
        if (SendServerMessagePlain(link.get(), 240, list.data(), static_cast<int>(list.size()), 5000, 0, 0) >= 0)
            NoteSent(240, list.data(), static_cast<int>(list.size()));
    }
}

// Waits for the 20 bytes of the request, which may come in pieces, and answers once. Their content
// is not looked at. A client that closes early gets no reply.
void TestServer::ServeVersion(std::stop_token st, platform::SocketHandle s) {
    uint8_t request[20];
    size_t got = 0;
    while (got < sizeof request && !st.stop_requested()) {
        const int n = ::RecvOnce(s, request + got, sizeof request - got, kSlice);
        if (n < 0) break;
        got += static_cast<size_t>(n);
    }
    if (got == sizeof request) {
        uint8_t reply[212] = {};
        const bool upgrade = CurrentScenario()->upgrade;
        // The reply is big-endian with a fixed length of 212 bytes; what is not set stays zero.
        // Only the upgrade answer fills in the fields from 12 on.
        PutBE32(reply, 100);
        if (upgrade) {
            PutBE32(reply + 12, 0x7F000000);
            PutBE32(reply + 20, 6);
            std::memcpy(reply + 24, "update", 6);
        }
        ::SendAll(s, reply, sizeof reply, 5000);
    }
    platform::CloseSocket(s);
}

// True lets the log-in go on, also after a wrong code, a missing picture or the time limit, which
// are just listed as failures. False means the connection is gone or the server is stopping.
bool TestServer::AskZoneCode(std::stop_token st, Conn& conn, const Scenario& sc, std::vector<uint8_t>& in) {
    const std::string at = sc.name + " zonecode: ";
    // The picture's own pair, which the code must carry back.
    constexpr int32_t kFirst = 510, kSecond = 511;
    std::vector<uint8_t> picture;
    if (!ReadScenarioFile(sc.zonePicture, &picture) || picture.empty() || picture.size() > 4096) {
        NoteFailure(at + "no picture of 1..4096 bytes in " + sc.zonePicture);
        return true;
    }
    // Before the log-in answer the client's link already speaks the zone's version.
    NetLink* link = conn.link;
    // The version is set for this exchange alone and put back at the end, as the log-in answer
    // that follows is still encoded under the earlier one.
    const auto version = link->codecVersion;
    link->codecVersion = kProtocolVersion;
    std::vector<uint8_t> rec(static_cast<size_t>(RecordSize(51)), 0);
    Put32(rec.data(), kFirst);
    Put32(rec.data() + 4, kSecond);
    // The length goes to 14 and the picture's bytes from 18 on, after the pair at 0 and 4. The
    // picture was limited to 4096 bytes above.
    Put32(rec.data() + 14, static_cast<uint32_t>(picture.size()));
    std::memcpy(rec.data() + 18, picture.data(), picture.size());
    bool answered = SendTo(conn, 51, rec) >= 0;
    const uint32_t start = platform::NowMs();
    while (answered && !st.stop_requested()) {
        if (platform::NowMs() - start > 120000) {
            NoteFailure(at + "no code within 120 s");
            break;
        }
        const int r = RecvRequest(conn, in);
        if (r < 0) answered = false;
        if (r <= 0) continue;
        const MessageHeader m = MessageHeader::ReadHost(in.data());
        const uint8_t* body = FrameBody(in.data());
        std::vector<uint8_t> record(body, body + (r - m.headerLength));
        EchoMessage(m.id, record.data(), static_cast<int>(record.size()));
        // Another request that arrives during the wait is echoed but not queued, so no later
        // "expect" finds it.
        if (m.id != 51) continue;
        // The code is text of up to 128 bytes at offset 10, so the record is brought to 138 bytes
        // before it is read.
        record.resize(std::max<size_t>(record.size(), 138), 0);
        const std::string code(reinterpret_cast<const char*>(record.data() + 10), strnlen(reinterpret_cast<const char*>(record.data() + 10), 128));
        if (code != sc.zoneCode) NoteFailure(at + "the code came as \"" + code + "\"");
        if (bytes::LoadLeI32(record.data()) != kFirst || bytes::LoadLeI32(record.data() + 4) != kSecond)
            NoteFailure(at + "the code does not carry the picture's pair");
        conn.inbox.push_back(Conn::Request{m.id, std::move(record), 0});
        break;
    }
    link->codecVersion = version;
    return answered && !st.stop_requested();
}

// The line the log-in reply names (low byte the world id, bits 12-15 the
// line): the first zone of the settings served on this port, its id the line.
uint32_t TestServer::LineWord(int server) const {
    // World 3 with zone 2 on this server gives 0x2003. Without a zone on this server the word is
    // 0.
    for (const auto& w : config_.worlds)
        for (const auto& z : w.zones)
            if (z.server == server) return static_cast<uint32_t>(w.id & 0xFF) | static_cast<uint32_t>(z.id & 15) << 12;
    return 0;
}

// Serves one zone connection from its log-in to its end. The first part checks the log-in and
// answers it as the scenario says; the loop after it plays the script and answers requests. A
// return before the loop closes the connection, as the link is owned here.
void TestServer::ServeZone(std::stop_token st, NetLinkPtr owned, int server) {
    auto conn = std::make_shared<Conn>();
    conn->own = std::move(owned);
    NetLink* link = conn->own.get();
    std::vector<uint8_t> in(kReceiveAreaSize);
    int r = 0;
    // The first frame is read undeciphered, because the key depends on the account, which stands
    // in the clear in the header.
    while (!st.stop_requested() && (r = RecvClientFramePlain(link, in.data(), static_cast<int>(in.size()), kSlice, false)) == 0) {
    }
    if (r <= 0) return;
    const MessageHeader h = MessageHeader::ReadHost(in.data());
    // In a log-in frame the header's seconds field carries the account number.
    auto account = config_.accounts.find(h.seconds);
    if ((h.id != 0 && h.id != 33) || account == config_.accounts.end()) return;
    uint8_t key[16] = {};
    // A key shorter than 16 bytes is filled up with zeros. The verifier pads the key it hands out
    // in the same way, so the two agree.
    std::memcpy(key, account->second.key.data(), std::min<size_t>(account->second.key.size(), 16));
    ZoneLoginBody body;
    if (ReadZoneLoginBody(h.id, FrameBody(in.data()), r - h.headerLength, key, &body) != 0) return;  // bad bytes: this connection only
    vnet_set_key(link, key);
    conn->link = link;
    conn->server = server;
    conn->account = h.seconds;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Published only now, with link and account filled in. From here on control commands may
        // send on this connection, and it may claim the script.
        latest_ = conn;
    }
    EchoMessage(h.id, body.block, body.blockLength);
    // Reads and drops what still comes until the client closes, so that it is the client and not
    // the server that ends a refused or unanswered log-in.
    auto waitForClose = [&] {
        while (!st.stop_requested() && RecvClientFramePlain(link, in.data(), static_cast<int>(in.size()), kSlice, false) >= 0) {
        }
    };
    // An account outside the test range has signed on: its zone log-in
    // carries the sign-on's ticket, the key the verifier gave it. Without it
    // the log-in is refused as the zone refuses a bad ticket.
    if (h.id == 0 && (h.seconds < 4000 || h.seconds > 8000)) {
        if (body.ticketLength != 16 || std::memcmp(body.ticket, key, 16) != 0) {
            NoteFailure("zone log-in of account " + std::to_string(h.seconds) + " without its sign-on ticket (" +
                        std::to_string(body.ticketLength) + " bytes)");
            std::vector<uint8_t> res(static_cast<size_t>(RecordSize(0)), 0);
            res[0] = 2;
            SendTo(*conn, 0, res);
            waitForClose();
            return;
        }
    }
    // Kept for the whole connection: the log-in answers and the silenced requests stay those of
    // this scenario, while the play answers below ask for the current one each time.
    const std::shared_ptr<const Scenario> sc = CurrentScenario();
    if (sc->silent) {
        waitForClose();
        return;
    }
    if (sc->sessionKey) {
        std::vector<uint8_t> k(static_cast<size_t>(RecordSize(37)), 0);
        for (int i = 0; i < 16; ++i) k[8 + i] = static_cast<uint8_t>(0x30 + i * 7);
        SendTo(*conn, 37, k);
        uint8_t derived[16];
        DeriveSessionKey(k.data() + 8, derived);
        // Changed after the send, because the client reads message 37 under the account's key and
        // everything after it under the one derived from these bytes.
        vnet_set_key(link, derived);
    }
    if (h.id == 0 && !sc->zoneCode.empty() && !AskZoneCode(st, *conn, *sc, in)) return;
    if (h.id == 33) {
        std::vector<uint8_t> done(static_cast<size_t>(RecordSize(33)), 0);
        done[0] = 2;
        // A log-in after a zone change ends with operation 2 and gets neither a log-in answer nor
        // a character list.
        link->codecVersion = kProtocolVersion;
        SendTo(*conn, 33, done);
    } else {
        size_t attempt;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted over all connections since the scenario was set, so a client that is refused
            // and connects again gets the next "login" line.
            attempt = loginAttempts_++;
        }
        const ScenarioLogin answer = sc->Login(attempt);
        const int result = answer.result;
        std::vector<uint8_t> res(static_cast<size_t>(RecordSize(0)), 0);
        res[0] = static_cast<uint8_t>(result);
        // Only an accepted log-in carries the name at 8, the line word at 4104 and the lock bytes.
        // A refusal is the result byte and zeros, unless the scenario's fields, written last,
        // change it.
        if (result == 0) {
            res[2] = 6;
            res[3] = 14;
            PutText(res.data() + 8, 4096, account->second.nick);
            Put32(res.data() + 4104, LineWord(server));
            WriteLockBytes(h.seconds, res.data());
        }
        std::string why;
        if (!SendFields(*conn, 0, res, answer.fields, &why)) NoteFailure(sc->name + " login: " + why);
        if (result != 0) {
            // Refused: the client closes; wait for it.
            waitForClose();
            return;
        }
        // Only after the log-in answer does the link speak the zone's version; the character list
        // is the first message under it.
        link->codecVersion = kProtocolVersion;
        SendTo(*conn, 8, CharList(h.seconds));
    }
    std::vector<int> quiet;
    for (const std::string& q : sc->quietRequests) quiet.push_back(ScenarioMessageId(q, false));
    while (!st.stop_requested()) {
        // The script gets its turn before each read, so a step that became ready while a request
        // was handled runs before the next one is taken.
        ClaimScript(conn.get());
        RunScript(*conn);
        if (conn->closed) break;
        if (!conn->fighters.empty()) ReturnFallen(*conn);
        if (conn->stalled) {
            // Nothing is read while stalled, so this sleep takes the place of the read's wait and
            // keeps the loop from spinning. The script still goes on.
            platform::SleepMs(kSlice);
            continue;
        }
        r = RecvRequest(*conn, in);
        if (r < 0) break;
        if (r == 0) continue;
        const MessageHeader m = MessageHeader::ReadHost(in.data());
        const uint8_t* rec = FrameBody(in.data());
        const int length = r - m.headerLength;
        EchoMessage(m.id, rec, length);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stamps_.push_back(std::to_string(m.id) + " " + std::to_string(m.seconds));
        }
        // Decoded to the description's size, so "expect" reads every field.
        TypeMeta meta = ClientMessageMeta(m.id);
        // A copy, since the receive buffer is used again by the next read. It is only ever made
        // longer, so bytes beyond the description stay.
        std::vector<uint8_t> record(rec, rec + length);
        if (meta && static_cast<int>(record.size()) < meta.RecordSize()) record.resize(static_cast<size_t>(meta.RecordSize()), 0);
        // Worked out in 64 bits with a sign, so a client clock that goes back gives a negative
        // step and not a huge one.
        const int64_t clockStep = static_cast<int64_t>(m.seconds) - conn->lastSeconds;
        conn->lastSeconds = m.seconds;
        conn->lastRequestMs = platform::NowMs();
        conn->inbox.push_back(Conn::Request{m.id, std::move(record), clockStep});
        // Requests no "expect" takes would pile up in a long run, so the oldest go once there are
        // more than 256. The newest, which the answers below use, always stays.
        if (conn->inbox.size() > 256) conn->inbox.pop_front();
        // A scenario's own replies come after the built-in answer (the map
        // entry names the character they may name).
        if (std::find(quiet.begin(), quiet.end(), static_cast<int>(m.id)) != quiet.end()) {
            // A request switched off with "answer ... off" skips the switch below, but it is still
            // queued and can have the scenario's own replies.
            AnswerReplies(*conn, m.id, conn->inbox.back().record);
            continue;
        }
        switch (m.id) {
        case 52: {
            const std::vector<uint8_t> answer = SecuAnswer(h.seconds, rec, length, &conn->secu);
            if (!answer.empty()) SendTo(*conn, 53, answer);
            break;
        }
        case 9: {
            SendTo(*conn, 9, std::vector<uint8_t>(static_cast<size_t>(RecordSize(9)), 0));
            break;
        }
        case 20: case 59: {
            std::vector<uint8_t> out(static_cast<size_t>(RecordSize(m.id)), 0);
            // The answer repeats the request's first 32 bytes behind a result byte of 0.
            if (m.id == 20) std::memcpy(out.data() + 1, rec, 32);
            SendTo(*conn, m.id, out);
            break;
        }
        case 15:
            if (CurrentScenario()->play) AnswerAttack(*conn, conn->inbox.back().record);
            break;
        case 23:
            if (CurrentScenario()->play) AnswerPickUp(*conn, conn->inbox.back().record);
            // Both functions see request 23, but the pick-up takes sub 0 and the other subs 2 to
            // 7, so at most one of them answers.
            if (CurrentScenario()->play) AnswerBagAndBar(*conn, 23, conn->inbox.back().record);
            break;
        case 22:
            if (CurrentScenario()->play) AnswerShopDialog(*conn, conn->inbox.back().record);
            break;
        case 25:
            if (CurrentScenario()->play) AnswerShopBuy(*conn, conn->inbox.back().record);
            break;
        case 26:
            if (CurrentScenario()->play) AnswerDeal(*conn, conn->inbox.back().record);
            break;
        case 90:
            if (CurrentScenario()->play) AnswerFlowers(*conn, conn->inbox.back().record);
            break;
        case 19:
            if (CurrentScenario()->play) AnswerBagAndBar(*conn, 19, conn->inbox.back().record);
            break;
        case 10: {
            // The name is kept for the connection: an "entry" step and "{player}" in a reply use
            // it later. It may fill its 32 bytes without a closing zero.
            conn->roleName.assign(reinterpret_cast<const char*>(rec), strnlen(reinterpret_cast<const char*>(rec), 32));
            SendTo(*conn, 2, MapEntry(conn->roleName, h.seconds));
            if (const std::vector<uint8_t> items = ItemAttributeRecords(); !items.empty()) SendTo(*conn, 23, items);
            SendTo(*conn, 3, std::vector<uint8_t>(1, 0));
            SendTo(*conn, 11, std::vector<uint8_t>(static_cast<size_t>(RecordSize(11)), 0));
            // Set after the whole entry has been sent, so a waiting "townspeople" step cannot put
            // its actors before the map entry.
            conn->entered = true;
            break;
        }
        default: break;
        }
        AnswerReplies(*conn, m.id, conn->inbox.back().record);
    }
    // The script is given up before the connection goes, so the next one can claim it; otherwise
    // the owner would point to a connection that no longer exists.
    ReleaseScript(conn.get());
    std::lock_guard<std::mutex> lock(mutex_);
    // A newer connection may have taken the place already, for instance after a zone change, and
    // must then stay.
    if (latest_ == conn) latest_.reset();
}

bool TestServer::SendToClient(int id, const std::vector<std::string>& fields, std::string* why) {
    std::shared_ptr<Conn> conn;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The copy keeps the connection's memory alive during the send, even if its thread ends
        // meanwhile.
        conn = latest_;
    }
    if (!conn) {
        if (why) *why = "no client";
        return false;
    }
    std::vector<ScenarioField> parsed;
    for (const std::string& f : fields) {
        ScenarioField field;
        if (!ParseScenarioField(f, &field)) {
            if (why) *why = "unknown field " + f;
            return false;
        }
        parsed.push_back(field);
    }
    const int known = ScenarioMessageId(std::to_string(id), true);
    if (known < 0 && parsed.empty()) {
        // An undescribed id goes out as a bare frame, as a raw step would.
        ScenarioStep raw;
        // A raw step touches neither the script's position nor its marks, so it can be run from
        // this thread. Its outcome goes to the failure list, and the call itself reports success.
        raw.kind = ScenarioStep::Kind::kRaw;
        raw.message = std::to_string(id);
        RunStep(*conn, Scenario{}, raw, 0);
        if (why) why->clear();
        return true;
    }
    std::string error;
    const bool ok = known >= 0 ? SendFields(*conn, id, {}, parsed, &error) : (error = "no server message " + std::to_string(id), false);
    if (why) *why = error;
    return ok;
}

bool TestServer::ZoneChange(int waitSeconds, int timeoutSeconds) {
    std::shared_ptr<Conn> conn;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        conn = latest_;
    }
    std::string why;
    return conn && SendZoneChange(*conn, waitSeconds, timeoutSeconds, &why);
}

// Carries out one command line and gives back the reply without its line feed. Commands from
// several control connections may run at the same time, each on its own thread.
std::string TestServer::Control(const std::string& line) {
    std::vector<std::string> w;
    std::string why;
    if (!SplitScenarioWords(line, &w, &why)) return "error " + why;
    if (w.empty()) return "error unknown command";
    const std::string& cmd = w[0];
    // A list is sent one entry a line and closed by a line with a single dot, so the reader knows
    // where it ends: two marks a and b give "a", "b" and ".".
    auto list = [](const std::vector<std::string>& lines) {
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return all + ".";
    };
    if (cmd == "scenario" && w.size() == 2) {
        if (!SetScenario(w[1], &why)) return "error " + why;
        // "warning" means that the scenario is set but some of its lines were left out; only an
        // "error" leaves the old one in force.
        return why.empty() ? "ok" : "warning " + why;
    }
    if (cmd == "send" && w.size() >= 2) {
        const int id = ScenarioMessageId(w[1], true);
        if (id < 0) return "error no server message " + w[1];
        return SendToClient(id, std::vector<std::string>(w.begin() + 2, w.end()), &why) ? "ok" : "error " + why;
    }
    if (cmd == "voice") {
        if (!voicePeers_) return "error not started";
        return voicePeers_->Control(std::vector<std::string>(w.begin() + 1, w.end()));
    }
    if (cmd == "zonechange") return ZoneChange(1, 10) ? "ok" : "error";
    if (cmd == "echo") return list(Echo());
    if (cmd == "stamps") return list(Stamps());
    if (cmd == "sent") return list(Sent());
    if (cmd == "marks") return list(Marks());
    if (cmd == "failures") return list(Failures());
    if (cmd == "state") return ScriptState();
    if (cmd == "wait" && (w.size() == 2 || w.size() == 3)) {
        // 10 seconds unless given, and at most 10 minutes. The wait holds up only this control
        // connection.
        const int ms = w.size() == 3 ? std::atoi(w[2].c_str()) : 10000;
        return WaitMark(w[1], std::min(ms, 600000)) ? "ok" : "error no mark " + w[1];
    }
    if (cmd == "stopatmarks" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        // Has an effect from the next try of a mark on. Switched off, a script held at a mark goes
        // on without a release.
        holdAtMarks_ = w[1] == "on";
        return "ok";
    }
    if (cmd == "release" && w.size() == 2) {
        Release(w[1]);
        return "ok";
    }
    return "error unknown command";
}

void TestServer::ServeControl(std::stop_token st, platform::SocketHandle s) {
    std::string pending;
    char buf[512];
    while (!st.stop_requested()) {
        const int n = ::RecvOnce(s, buf, sizeof buf, kSlice);
        if (n < 0) break;
        // A command may arrive in pieces or several at once, so bytes are collected and cut at
        // line feeds. A wait without data adds nothing.
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string reply = Control(pending.substr(0, nl)) + "\n";
            pending.erase(0, nl + 1);
            ::SendAll(s, reply.data(), reply.size(), 5000);
        }
        // Closes a connection that sends more than 4096 bytes without a line feed, so the text
        // kept cannot grow without end.
        if (pending.size() > 4096) break;
    }
    platform::CloseSocket(s);
}

namespace {

uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Reads exactly n bytes within the stop token's patience; false on a closed
// or silent peer.
bool ReadExact(const std::stop_token& st, platform::SocketHandle s, uint8_t* out, size_t n) {
    size_t got = 0;
    // Silent slices are added up and not reset when data comes, so the peer may be silent for
    // about 10 seconds in total.
    for (int idle = 0; got < n && !st.stop_requested() && idle < 100;) {
        const int r = ::RecvOnce(s, out + got, n - got, kSlice);
        if (r < 0) return false;
        if (r == 0) ++idle;
        got += static_cast<size_t>(r);
    }
    return got == n;
}

// The picture a "verify-code" account must read: an 80 x 28 BMP of 16
// colours drawn here (the verifier's reply holds at most 2 KB), four dark
// glyph-like blocks on a pale ground with a slanted line across.
std::vector<uint8_t> CodePicture() {
    // Two pixels share a byte, so a row is 40 bytes, already the multiple of 4 a BMP asks for. The
    // pixels begin at 54 + 64 = 118, and the file has 118 + 40 * 28 = 1238 bytes, within the
    // reply's limit.
    const int w = 80, h = 28, row = w / 2, colours = 16, offset = 54 + colours * 4, size = offset + row * h;
    std::vector<uint8_t> b(static_cast<size_t>(size), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b.data() + 2, static_cast<uint32_t>(size));
    Put32(b.data() + 10, static_cast<uint32_t>(offset));
    Put32(b.data() + 14, 40);
    Put32(b.data() + 18, w);
    // A positive height means that rows are stored from the bottom up, so y 0 below is the lowest
    // line of the picture.
    Put32(b.data() + 22, h);
    Put16(b.data() + 26, 1);
    Put16(b.data() + 28, 4);
    Put32(b.data() + 46, colours);
    // Blue, green, red: the ground, the line, then one ink per block.
    const uint8_t palette[6][3] = {{220, 230, 235}, {30, 40, 200}, {90, 30, 40}, {40, 90, 30}, {110, 40, 120}, {30, 60, 130}};
    for (int i = 0; i < 6; ++i) std::memcpy(b.data() + 54 + i * 4, palette[i], 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four cells of 20 pixels, one block in each. The ink colours are 2 to 5 by cell.
            const int cell = x / 20, cx = x % 20;
            // Each block's own holes, so no two blocks look alike.
            const bool ink = cx >= 4 && cx < 16 && y >= 5 && y < 23 && ((cx + y * (cell + 1)) % 7) > 1;
            const bool line = y == 3 + x / 4;
            // Ink goes over the line, which therefore shows only between the strokes and the
            // blocks.
            const int colour = ink ? 2 + cell : line ? 1 : 0;
            uint8_t& px = b[static_cast<size_t>(offset + y * row + x / 2)];
            // The left pixel of a pair is the upper half of the byte. The other half is kept, as
            // both pixels are written one after the other.
            px = static_cast<uint8_t>(x % 2 == 0 ? (px & 0x0F) | (colour << 4) : (px & 0xF0) | colour);
        }
    return b;
}

}  // namespace

// Reads one name packet, decides its status and sends back two sealed blocks. A packet that does
// not have the expected form closes the connection without a reply.
void TestServer::ServeVerifier(std::stop_token st, platform::SocketHandle s, bool second) {
    uint8_t head[2];
    std::vector<uint8_t> packet;
    bool ok = ReadExact(st, s, head, 2);
    const int total = ok ? BE16(head) : 0;
    // A name packet is at least 71 bytes; anything else closes this connection only.
    ok = ok && total >= 71 && total <= 4096;
    if (ok) {
        packet.resize(static_cast<size_t>(total));
        std::memcpy(packet.data(), head, 2);
        ok = ReadExact(st, s, packet.data() + 2, packet.size() - 2);
    }
    ok = ok && packet[2] == 2 && packet[3] == 11 && BE16(packet.data() + 5) == 130 && BE16(packet.data() + 13) == 2 &&
         packet.back() == 3;
    const size_t l1 = ok ? BE16(packet.data() + 17) : 0;
    // The place of the second length depends on the first, so it is checked against the packet
    // before it is read.
    ok = ok && 19 + l1 + 2 <= packet.size();
    const size_t l2 = ok ? BE16(packet.data() + 19 + l1) : 0;
    // The fixed parts take 71 bytes, so a name of 4 letters without a code must give exactly 75.
    // After this test the key and the proof are known to lie inside the packet.
    ok = ok && 71 + l1 + l2 == packet.size();
    uint8_t key[16] = {}, proof[32] = {};
    int proofLength = sizeof proof;
    if (ok) {
        const uint8_t* q = packet.data() + 21 + l1 + l2;
        std::memcpy(key, q, 16);
        // The packet brings the key for its own outer layer. Under it the 32 bytes must open to
        // 17: a leading 18 and the 16 bytes of the inner part.
        ok = TeaDecrypt(q + 16, 32, key, proof, &proofLength) == 1 && proofLength == 17 && proof[0] == 18;
    }
    if (!ok) {
        platform::CloseSocket(s);
        return;
    }
    const uint32_t account = BE32(packet.data() + 9);
    const std::string code(reinterpret_cast<const char*>(packet.data() + 21 + l1), l2);
    const std::shared_ptr<const Scenario> sc = CurrentScenario();
    SsoBlock block;
    auto known = config_.accounts.find(account);
    // A sign-on line ("signon <uin> <password> [code]") names the password
    // and the picture code; otherwise the account line's password counts.
    auto signOn = config_.signOns.find(account);
    const std::string password = signOn != config_.signOns.end() ? signOn->second.password
                                 : known != config_.accounts.end() ? known->second.password
                                                                   : std::string();
    const std::string wantCode = signOn != config_.signOns.end() ? signOn->second.code : std::string();
    block.status = kSsoVerified;
    // D = MD5(MD5(password)): the proof's inner part deciphers under it, and
    // the key of a verified account is sealed under it, so that only the
    // password's holder reads the session key. An account without a password
    // has no D: its key goes under the packet key, which the client refuses.
    uint8_t d[16] = {};
    if (!password.empty()) {
        uint8_t digest[16];
        Md5Buffer(digest, password.data(), password.size());
        Md5Buffer(d, digest, 16);
    }
    if (known == config_.accounts.end() || sc->verifyStatus == kSsoWrongPassword) {
        block.status = kSsoWrongPassword;
    } else if (!password.empty()) {
        uint8_t nothing[16];
        int n = sizeof nothing;
        // The inner part is an empty text sealed under D. That it opens, to 0 bytes, shows that
        // the client knows the password.
        if (TeaDecrypt(proof + 1, 16, d, nothing, &n) != 1 || n != 0) block.status = kSsoWrongPassword;
    }
    // The code is looked at only after the password holds. Without a code the picture is sent; a
    // wrong one counts as a wrong password. When the scenario asks for a code but the account
    // names none, any text is accepted.
    if (block.status == kSsoVerified && code.empty() && (sc->verifyCode || !wantCode.empty())) {
        block.status = kSsoNeedsCode;
        block.image = CodePicture();
    } else if (block.status == kSsoVerified && !wantCode.empty() && code != wantCode) {
        block.status = kSsoWrongPassword;
    }
    // A status forced by the scenario replaces only a good result, so a wrong password or a
    // missing code is still reported as such.
    if (block.status == kSsoVerified && sc->verifyStatus > 0) block.status = sc->verifyStatus;
    if (block.status == kSsoVerified) {
        // A verified account is known to be in the settings, since an unknown one was refused
        // above.
        block.key.assign(known->second.key.begin(), known->second.key.end());
        block.key.resize(16);
    }
    EchoMessage(second ? -131 : -130, packet.data(), static_cast<int>(packet.size()));
    // Block 2: the servers to go on with (the directory), as a list-server reply would name them.
    uint8_t list[8];
    Put16(list, 0);
    list[0] = 0;
    list[1] = 1;
    list[2] = 127;
    list[3] = 0;
    list[4] = 0;
    list[5] = 1;
    list[6] = static_cast<uint8_t>(ports_.dir >> 8);
    list[7] = static_cast<uint8_t>(ports_.dir);
    RandomGenerator rng(platform::NowMs());
    const std::vector<uint8_t> plain = WriteSsoBlock(block);
    std::vector<uint8_t> reply;
    const uint8_t* firstKey = block.status == kSsoVerified && !password.empty() ? d : key;
    for (const auto& [data, size, under] : {std::tuple<const uint8_t*, int, const uint8_t*>{plain.data(), static_cast<int>(plain.size()), firstKey},
                                            std::tuple<const uint8_t*, int, const uint8_t*>{list, static_cast<int>(sizeof list), key}}) {
        // Sealing lengthens the data by its padding, so 17 more bytes are reserved, and n gives
        // the length really used. Each block goes out behind that length in two big-endian bytes.
        std::vector<uint8_t> sealed(static_cast<size_t>(size + 17));
        int n = 0;
        TeaEncrypt(data, size, under, sealed.data(), &n, rng);
        reply.push_back(static_cast<uint8_t>(n >> 8));
        reply.push_back(static_cast<uint8_t>(n));
        reply.insert(reply.end(), sealed.begin(), sealed.begin() + n);
    }
    ::SendAll(s, reply.data(), reply.size(), 5000);
    platform::CloseSocket(s);
}
