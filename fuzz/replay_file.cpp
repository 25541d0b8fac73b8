// Replay files: the reader over any bytes (every size it trusts is checked
// against the file), the account extraction, 100 frames of playback of what
// it read through the client's real receive pump and dispatch, and a written
// recording of the input's bytes read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "fuzz/net_login_common.h"
#include "net/game_recorder.h"
#include "net/proto/net_link.h"

namespace {

class QuietHost : public RecorderHost {
public:
    uint32_t tick = 10000;
    uint32_t GetTick() override { return tick; }
    int GetConfigValue(const char*) override { return 0; }
    std::vector<uint8_t> AccountBytes() override { return account; }
    std::string AccountName() override { return "4001"; }
    bool ServerNames(std::string&, std::string&, std::string&) override { return false; }
    std::string ProgramDir() override { return "./"; }
    void ShowSysMsg(const char*) override {}
    std::vector<uint8_t> account;
};

// Playback as the client runs it, without a window: no input manager, no
// player window, the game left as it is when the recording ends.
class PlaybackHost : public QuietHost {
public:
    void PushInput(int32_t, uint32_t, uint32_t) override {}
    bool ApplyPath(const uint8_t*) override { return false; }
    void BeginSession(const char*) override { SetGameState(kStateLoginWait, 0, 0); }
    void SeedGenerators(uint32_t) override {}
    void EndSession() override {}
};

// The loaded recording played for 100 frames through the real pump: its
// frames are received from a substitute link and dispatched.
void PlayThroughPump(const uint8_t* data, size_t size) {
    static PlaybackHost host;
    LoginFuzzWorld& w = LoginFuzz();
    CGameRecorder& rec = GameRecorder();
    rec.SetHost(&host);
    if (rec.ReadBytes(data, size)) {
        w.client->DropGameLink();
        rec.SetMode(CGameRecorder::kPlayback);
        rec.BeginPlayback();
        // Recorded ticks are anything: a wide step brings every event due.
        const uint32_t step = rec.events().empty() ? 29 : rec.events().back().tick / 90 + 29;
        for (int frame = 0; frame < 100 && rec.IsPlaying(); ++frame) {
            if (GetGameState() == 12) SetGameState(kStateInGame, 0, 0);  // a zone change would connect
            rec.Tick(step);
            w.client->PumpNetMessages();
        }
        w.client->DropGameLink();
    }
    rec.SetMode(CGameRecorder::kOff);
    rec.Clear();
    rec.SetHost(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoginFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietHost host;
    CGameRecorder rec;
    rec.SetHost(&host);
    if (rec.ReadBytes(data, size)) {
        FUZZ_CHECK(std::strlen(rec.GetAccountNumber()) < 16 && std::strlen(rec.GetZoneName()) < 32);
        for (const ReplayEvent e : rec.events()) {
            if (e.type != ReplayEvent::kNetFrame) continue;
            FUZZ_CHECK(e.headerLength >= kMessageHeaderSize);
            FUZZ_CHECK(e.frameBytes.size() == size_t(e.headerLength) + size_t(e.bodyLength));
            FUZZ_CHECK(e.frameBytes.size() <= size);
        }
        const std::vector<uint8_t> account = rec.ExtractAccountBytes();
        FUZZ_CHECK(account.empty() || account.size() == rec.accountSize());
    } else {
        FUZZ_CHECK(rec.events().empty());
    }
    PlayThroughPump(data, size);

    // The input as a session: its bytes become the account copy and frames.
    host.account.assign(data, data + std::min<size_t>(size, 4096));
    rec.SetMode(CGameRecorder::kRecording);
    rec.StartRecording();
    static NetLink link(LinkRole::kClient);  // its areas are large: made once
    for (size_t at = 0; at < size; at += 97) {
        const size_t n = std::min<size_t>(97, size - at);
        link.headerLength = kMessageHeaderSize;
        link.bodyLength = int(n);
        std::memcpy(link.receiveArea.data() + kMessageHeaderSize, data + at, n);
        rec.AddNetEvent(link);
        rec.AddInputEvent(data[at], uint32_t(at), uint32_t(n));
        host.tick += data[at];
    }
    const std::vector<uint8_t> bytes = rec.Serialize();
    CGameRecorder back;
    back.SetHost(&host);
    FUZZ_CHECK(back.ReadBytes(bytes.data(), bytes.size()));
    FUZZ_CHECK(back.Serialize() == bytes);
    FUZZ_CHECK(back.ExtractAccountBytes() == host.account || host.account.empty());
    return 0;
}
