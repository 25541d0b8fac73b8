// Controller messages of any shape through AtpAgent::Poll. The input is a run
// of records {u16 length, bytes}; each record is one received message (a zero
// length is a receive error, which ends the poll).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/atp_agent.h"

namespace {

// Plays the input to the agent through a link that needs no network. The entry point sets the
// data, size and position that FuzzLink reads, then polls; Receive moves the position on, and the
// loop ends once a poll leaves it unchanged. The initialiser must have written the config file by
// then, as an input ends early unless LoadConfig returns 1.
const uint8_t* g_data = nullptr;
size_t g_size = 0;
size_t g_pos = 0;

class FuzzLink final : public AtpLink {
public:
    bool Connect(const char*, int, std::stop_token) override { return true; }
    void SetCodecVersion(int) override {}
    int Receive(uint8_t* buffer, int size) override {
        // A lone last byte is no length: the position stays, which ends the polling loop.
        if (g_pos + 2 > g_size) return 0;
        size_t n = g_data[g_pos] | (g_data[g_pos + 1] << 8);
        g_pos += 2;
        if (n == 0) return -1;
        // A length of 5 with 3 bytes left gives 3. Bytes cut off by the buffer size are not
        // skipped; the next call reads them as a new length.
        if (n > g_size - g_pos) n = g_size - g_pos;
        if (n > static_cast<size_t>(size)) n = static_cast<size_t>(size);
        std::memcpy(buffer, g_data + g_pos, n);
        g_pos += n;
        return static_cast<int>(n);
    }
    bool Send(int, const uint8_t* body, int size, int) override {
        volatile uint8_t sink = 0;
        // Touches each byte of the body, so a size beyond its end becomes a bad read; the volatile
        // sink keeps the loop alive.
        for (int i = 0; i < size; ++i) sink = sink ^ body[i];
        return true;
    }
    void Close() override {}
};

class FuzzHost final : public IAtpHost {
public:
    void PushInputEvent(int, int, int) override {}
    double RunScript(const char* text) override { return static_cast<double>(std::strlen(text)) / 3.0; }
};

std::unique_ptr<AtpLink> MakeLink() { return std::make_unique<FuzzLink>(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FILE* f = std::fopen("atptest_fuzz.cfg", "w");
    if (f) {
        std::fputs("valid=1\nhost=127.0.0.1\nport=1\n", f);
        std::fclose(f);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_data = data;
    g_size = size;
    g_pos = 0;
    SetAtpLinkFactory(MakeLink);
    FuzzHost host;
    AtpAgent agent;
    agent.SetHost(&host);
    if (agent.LoadConfig("atptest_fuzz.cfg") != 1 || !agent.Connect(0)) return 0;
    while (g_pos < g_size) {
        size_t before = g_pos;
        agent.Poll();
        if (g_pos == before) break;
    }
    return 0;
}
