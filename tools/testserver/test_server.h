#pragma once
// The test server: every server of the log-in road on 127.0.0.1 in one
// process (directory, version server, game zones G1 and G2) plus a control
// socket. Tests start it inside the test; run.sh starts the program. It
// speaks only through the wire layer (netproto), as a real server would.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/proto/net_link.h"
#include "tools/scenario/demo_world.h"
#include "tools/testserver/scenario_script.h"
#include "tools/testserver/voice_peer.h"
#include "voice/relay/relay_server.h"

struct TestServerConfig {
    struct Account {
        std::string key;  // 16 bytes, the test accounts' game key
        std::string nick;
        std::string password;  // empty: any password, but no key the client accepts (it has no D to seal it under)
    };
    struct Zone {
        int id = 1;
        std::string name;
        int status = 2;
        int server = 1;  // 1 = G1, 2 = G2
    };
    struct World {
        int id = 1;
        std::string name;
        int netType = 0;
        // A world made of merged ones keeps the old characters of its parts.
        bool merged = false;
        std::vector<Zone> zones;
    };
    struct Character {
        std::string name;
        int profession = 1;
        int gender = 0;
        int level = 1;
        // The hair colour and style (attributes 57 and 41), 0 when not sent.
        int head = 0, hair = 0;
        // The looks the character shows, by avatar part.
        int32_t looks[12] = {};
        // Seconds until a deletion the character waits for; 0 none.
        int32_t deleting = 0;
    };
    std::map<uint32_t, Account> accounts;
    std::vector<World> worlds;
    std::map<uint32_t, std::vector<Character>> characters;
    // The property lock of an account: its level and password.
    struct Lock {
        int level = 0;
        std::string password;
    };
    std::map<uint32_t, Lock> locks;
    // Accounts the password verifier (command 130) signs on: the password,
    // and a code the verifier asks for first (none: empty).
    struct SignOn {
        std::string password;
        std::string code;
    };
    std::map<uint32_t, SignOn> signOns;
    // Players the voice relay lets in: uin -> key.
    std::map<uint32_t, std::string> voiceAccounts;
    // The map entry of the "demo-world" scenario (scenarios/demo-world.txt
    // beside the settings file), when it is there; else the "map" line.
    bool hasWorld = false;
    scenario::DemoWorld world;
    std::string mapFile = "qw0001";
    std::string mapName;
    int mapId = 1;
    int x = 100, y = 100;
    // The scenario files ("<name>.scn", see scenario_script.h); empty when
    // the settings came from text (then only the built-in "ok" exists).
    std::string scenarioDir;
};

// Lines "account <uin> <key> <nick> [password]", "world <id> <name> [nettype [merged]]",
// "zone <world> <id> <name> <G1|G2> [status]", "char <uin> <name> <profession>
// <gender> <level>", "map <id> <file> <name> <x> <y>", "lock <uin> <level>
// <password>", "signon <uin> <password> [code]", "voice <uin> key=<key>";
// '#' starts a comment.
// Texts are UTF-8 in the file and GBK on the wire. LoadTestServerConfig also
// reads the demo-world scenario from "scenarios/demo-world.txt" beside the
// file (message 2 then enters its map with its character) and takes that
// folder for the scenario files.
bool ParseTestServerConfig(const std::string& text, TestServerConfig* out, std::string* why);
bool LoadTestServerConfig(const std::string& path, TestServerConfig* out, std::string* why);

class TestServer {
public:
    struct Ports {
        // verify2: a second password verifier (for a log-in server address
        // the client is told at run time); its asks echo as "[Verify2]".
        int dir = 0, version = 0, g1 = 0, g2 = 0, control = 0, verify = 0, voice = 0, verify2 = 0;
    };
    // What svaddr.txt names. Plain: one cluster, "本地测试", with the
    // directory. refusing: that cluster's first address refuses connections
    // (the directory is its second), and a second cluster, "停机大区", has
    // only the refusing address.
    enum class DirAddresses { kPlain, kRefusing };

    explicit TestServer(TestServerConfig config);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Listens on the given ports (0: any free one). The message tables must
    // be loaded (CodecLoad) before.
    bool Start(const Ports& requested, std::string* why);
    void Stop();
    Ports ports() const { return ports_; }

    // The client-side files that point at this server: svaddr.txt,
    // update.cfg (addr0 and port) and voice.cfg (the relay) in dir.
    bool WriteClientFiles(const std::string& dir, DirAddresses addresses = DirAddresses::kPlain) const;
    // "ports dir=... version=... g1=... g2=... control=... verify=... voice=... verify2=..."
    std::string PortsLine() const;
    // The soft keyboard's key images sent with a key map (files 00.gif ..
    // 61.gif); false when one is missing.
    bool LoadKeyImages(const std::string& folder);

    // Loads scenarios/<name>.scn (see scenario_script.h for the format; the
    // folder holds "ok", "result1".."result5", "result99", "busy", "silent",
    // "stalled", "upgrade", "nokey", "verify-wrong", "verify-code",
    // "verify-frozen" and others). Bad lines are logged and listed in
    // Failures(); the rest of the file stands. False when there is no such
    // file: the current scenario stays.
    bool SetScenario(const std::string& name, std::string* why = nullptr);
    std::string scenario();
    // Each server message sent, as "<id>" or "<id> sub=<n>" (see
    // ScenarioSentKey); also written to stderr when logSends is on.
    std::vector<std::string> Sent();
    // Marks the scenario's script reached, in order; failed steps and bad lines.
    std::vector<std::string> Marks();
    std::vector<std::string> Failures();
    // Waits up to ms for a mark; true when it was reached.
    bool WaitMark(const std::string& name, int ms);
    // Lets a script's "hold <name>" go on.
    void Release(const std::string& name);
    // "idle" (no script), "running <step>/<steps>" or "done <steps>".
    std::string ScriptState();
    void set_log_sends(bool on) { logSends_ = on; }
    // Sends a server message to the newest zone connection: fields by name
    // ("data.wait.seconds=5"); false when there is none or a field is unknown.
    bool SendToClient(int id, const std::vector<std::string>& fields, std::string* why);
    // Moves the newest zone connection to G2 (messages 33 wait, then move).
    bool ZoneChange(int waitSeconds, int timeoutSeconds);
    // Each client message received, as its cs.log line (without time stamp).
    std::vector<std::string> Echo();
    // Each request of a zone connection as "<id> <header seconds>": the
    // client's server clock when it sent it.
    std::vector<std::string> Stamps();
    // A control command line; the reply line (lists end with a line ".").
    // Commands: scenario <name>, send <id> field=value..., zonechange,
    // echo, stamps, sent, marks, failures, wait <mark> [ms], release <name>, state,
    // voice ... (the scripted voice peers, see voice_peer.h),
    // stopatmarks on|off (every mark then waits for "release <mark>").
    std::string Control(const std::string& line);
    // The voice relay (null before Start).
    relay::RelayServer* VoiceRelay() { return relay_.get(); }

private:
    struct Conn;
    void AcceptLoop(std::stop_token st, platform::SocketHandle listener, int kind);
    void ServeDirectory(std::stop_token st, NetLinkPtr link);
    void ServeVersion(std::stop_token st, platform::SocketHandle s);
    void ServeZone(std::stop_token st, NetLinkPtr link, int server);
    uint32_t LineWord(int server) const;
    void ServeControl(std::stop_token st, platform::SocketHandle s);
    // The password verifier: one name packet (command 130) in, the reply's
    // two blocks out under the packet's key.
    void ServeVerifier(std::stop_token st, platform::SocketHandle s, bool second);
    // The property lock's requests (message 52) of a zone connection.
    // A connection's lock exchange: the session its last key map gave, and
    // whether that key map opened the box whose password comes as 23 (the
    // server named no held request, so the client asks as for its own
    // question).
    struct SecuExchange {
        int32_t session = 0;
        bool ownQuestion = false;
    };
    std::vector<uint8_t> SecuAnswer(uint32_t account, const uint8_t* record, int length, SecuExchange* exchange);
    void WriteLockBytes(uint32_t account, uint8_t* loginResult) const;
    std::vector<uint8_t> WorldList() const;
    // The character list; its closing value is the server's time (the
    // session world's server seconds).
    std::vector<uint8_t> CharList(uint32_t account);
    // Message 2 for the chosen character.
    std::vector<uint8_t> MapEntry(const std::string& roleName, uint32_t account);
    // Message 23 with the full records (attribute blocks) of the world's
    // items that carry attributes in bag 3 or worn (5); empty when none.
    std::vector<uint8_t> ItemAttributeRecords();
    // The world this session enters: a scenario's own world file, else the
    // settings' demo world (null when there is neither).
    std::shared_ptr<const scenario::DemoWorld> SessionWorld();
    // The world's actors as the server shows them on entry (message 4 each).
    bool SendTownspeople(Conn& conn, std::string* why);
    // A scenario with play: an attack (request 15, decoded) on a shown
    // monster is cast, hits and may fell it; fallen ones come back in time; a
    // pick-up (request 23 sub 0) of a free drop puts it in the bags.
    void AnswerAttack(Conn& conn, const std::vector<uint8_t>& rec);
    void ReturnFallen(Conn& conn);
    void AnswerPickUp(Conn& conn, const std::vector<uint8_t>& rec);
    // A townsperson with goods (the scenario's "goods"): his dialog's first
    // option (request 22 "option_0") opens his shop (message 25 kind 2); a
    // purchase (request 25 sub 0) of his goods the purse can pay for takes
    // the money and puts them in bag 1 (item changes 0 and 1); the shop's
    // request for its goods again (sub 2) is answered with the list.
    void AnswerShopDialog(Conn& conn, const std::vector<uint8_t>& rec);
    void AnswerShopBuy(Conn& conn, const std::vector<uint8_t>& rec);
    void SendGoods(Conn& conn, int32_t npc);
    // A player of the scenario's "offer" asked to trade (request 26): he
    // takes it, offers his item and locks; the character's lock is followed
    // by his confirmation and the character's ends the trade with the item
    // in bag 1 (item change 1) and the window closed; a cancel closes it.
    void AnswerDeal(Conn& conn, const std::vector<uint8_t>& rec);
    // Flowers sent (request 90 sub 23 op 2): the amount is taken from the
    // roses (35715), then the blue ones (35716), of bag 1 (item change 1),
    // and the flower shower plays over the character (message 17 code 1028,
    // effect 77); too few flowers send nothing.
    void AnswerFlowers(Conn& conn, const std::vector<uint8_t>& rec);
    // A scenario's "experience" and "hunt" under play: the character's
    // experience as the town is shown, and what a monster he fells gives
    // him: experience (message 19) and a step of the tasks it counts
    // towards (message 29: the progress, then the task finished).
    bool SendExperience(Conn& conn, std::string* why);
    void RewardFelled(Conn& conn, const scenario::ActorValues& monster);
    // The bag and the bar, for a scenario with play: wearing (request 23 sub
    // 3), taking off (4), shortcuts set and cleared (5, 6), moves and splits
    // in a bag (7), an item used (2: one fewer, a potion heals) and attribute
    // points spent (request 19), each answered with the slots and values that
    // changed (messages 23 and 19).
    void AnswerBagAndBar(Conn& conn, int id, const std::vector<uint8_t>& rec);
    void KitReady(Conn& conn);
    std::vector<uint8_t> SlotRecord(Conn& conn, int container, int slot);
    void SendSlots(Conn& conn, const std::vector<std::pair<int, std::vector<int>>>& lists);
    void SendAttribs(Conn& conn, const std::vector<std::pair<int, int32_t>>& values);
    void SwapSlots(Conn& conn, std::pair<int, int> a, std::pair<int, int> b);
    void EchoMessage(int id, const uint8_t* record, int length);
    // A scenario's "on" replies to a request just read (its record decoded
    // to the description's size).
    void AnswerReplies(Conn& conn, int id, const std::vector<uint8_t>& record);
    std::shared_ptr<const Scenario> CurrentScenario();
    // Sends a record to a connection and notes (id, sub or code).
    int SendTo(Conn& conn, int id, const std::vector<uint8_t>& rec);
    bool SendFields(Conn& conn, int id, std::vector<uint8_t> rec, const std::vector<ScenarioField>& fields, std::string* why);
    bool SendZoneChange(Conn& conn, int waitSeconds, int timeoutSeconds, std::string* why);
    // A new session key (message 37) from 16 bytes, or fresh ones when empty.
    bool SendRekey(Conn& conn, const std::vector<uint8_t>& bytes, std::string* why);
    // A scenario's "zonecode": the picture (message 51) and the typed code
    // back; false when the connection ends first.
    bool AskZoneCode(std::stop_token st, Conn& conn, const Scenario& sc, std::vector<uint8_t>& in);
    // The next client request, deciphered under the key the client sent it with.
    int RecvRequest(Conn& conn, std::vector<uint8_t>& in);
    void NoteSent(int id, const uint8_t* rec, int size);
    void NoteFailure(const std::string& text);
    // Drops steps naming unknown messages or fields (listed as bad lines).
    void CheckScenario(Scenario* sc);
    // The script: the zone connection that logs in first takes it; a zone
    // change hands the rest to the next one.
    void ClaimScript(Conn* conn);
    void ReleaseScript(Conn* conn);
    void RunScript(Conn& conn);
    // Runs the scenario's voice statements on voiceScript_ (once the relay
    // is up); a new scenario ends the old one's run first.
    void StartVoiceScript();
    bool RunStep(Conn& conn, const Scenario& sc, const ScenarioStep& step, uint32_t startedMs);

    TestServerConfig config_;
    Ports ports_;
    std::vector<platform::SocketHandle> listeners_;
    // Bound, never listening: a connection to its port is refused, and no
    // other program can take the port while the server runs.
    platform::SocketHandle refusing_ = platform::kInvalidSocket;
    std::vector<std::jthread> acceptThreads_;
    std::vector<std::jthread> connThreads_;  // guarded by mutex_
    std::mutex mutex_;
    std::condition_variable marked_;
    std::shared_ptr<const Scenario> scenario_;
    std::shared_ptr<const scenario::DemoWorld> scenarioWorld_;  // a scenario's "world" file
    std::shared_ptr<const scenario::DemoWorld> settingsWorld_;  // the settings' demo world, if any
    size_t loginAttempts_ = 0;
    struct ScriptRun {
        size_t next = 0;
        Conn* owner = nullptr;
        uint32_t stepStart = 0;
        bool stepBegun = false;
        bool marked = false;  // the current mark step noted its mark
    } run_;
    std::vector<std::string> sent_, marks_, failures_;
    std::map<std::string, int> released_;
    std::atomic<bool> logSends_{false};
    std::atomic<bool> holdAtMarks_{false};
    std::vector<std::string> echo_;
    std::vector<std::string> stamps_;
    std::vector<std::vector<uint8_t>> keyImages_;
    std::shared_ptr<Conn> latest_;
    std::atomic<bool> running_{false};
    std::unique_ptr<relay::RelayServer> relay_;
    std::unique_ptr<VoicePeers> voicePeers_;
    std::jthread voiceScript_;
};
