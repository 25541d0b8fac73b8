// Replay files: the reader over any bytes (every size it trusts is checked
// against the file), the account extraction, and a written recording of the
// input's bytes read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietHost host;
    CGameRecorder rec;
    rec.SetHost(&host);
    if (rec.ReadBytes(data, size)) {
        FUZZ_CHECK(std::strlen(rec.GetAccountNumber()) < 16 && std::strlen(rec.GetZoneName()) < 32);
        for (const auto& e : rec.events()) {
            if (e->type != ReplayEvent::kNetFrame) continue;
            FUZZ_CHECK(e->headerLength >= kMessageHeaderSize);
            FUZZ_CHECK(e->frameBytes.size() == size_t(e->headerLength) + size_t(e->bodyLength));
            FUZZ_CHECK(e->frameBytes.size() <= size);
        }
        const std::vector<uint8_t> account = rec.ExtractAccountBytes();
        FUZZ_CHECK(account.empty() || account.size() == rec.accountSize());
    } else {
        FUZZ_CHECK(rec.events().empty());
    }

    // The input as a session: its bytes become the account copy and frames.
    host.account.assign(data, data + std::min<size_t>(size, 4096));
    rec.SetMode(CGameRecorder::kRecording);
    rec.StartRecording();
    NetLink link(LinkRole::kClient);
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
