// A mixed stream of world messages as the pump hands them to the
// dispatcher: chat on several channels, system notices, attribute and item
// changes, mall goods states and channel texts, recorded once through the
// codec (encoded, then decoded as the receive path does) and dispatched to
// the real handlers on a demo-world game data. Bytes are decoded body bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "core/byte_reader.h"
#include "net/net_client.h"
#include "net/proto/codec.h"
#include "ov_cs_layout.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/game_event.h"
#include "world/player/main_player.h"

namespace {

// Stands in for the UI at the end of the handlers' path: events are counted and chat text is
// measured, with nothing shown. bytes here adds up chat text over the whole run and is separate
// from Stream::bytes.
class CountingEvents : public GameEventSink {
public:
    intptr_t DispatchGameEvent(uint32_t, intptr_t, intptr_t) override { return ++events; }
    intptr_t DispatchGameEvent(uint32_t, const GameEventArgs&) override { return ++events; }
    void AddChatLine(int, int, const char* text, const char*, const char*) override { bytes += std::strlen(text); }
    int GetGlobalQuery(int) override { return 1; }
    int64_t events = 0;
    size_t bytes = 0;
};
// Drops the notices, so showing them is not part of the measured time.
class QuietNotices : public WorldNoticeSink {
public:
    void PostChatMsg(int, const char*) override {}
    void ShowActionHint(int) override {}
};

struct Message {
    int id;
    std::vector<uint8_t> body;  // decoded
};

// The sinks are registered by address, so this object must stay where it is for as long as
// messages are dispatched. bytes is the decoded size of one pass over messages.
struct Stream {
    std::unique_ptr<GameData> data;
    NetClient client;
    CountingEvents events;
    QuietNotices notices;
    std::vector<Message> messages;
    int64_t bytes = 0;
};

// Starts from zeros, so a field the caller does not set is zero.
std::vector<uint8_t> Record(int size) { return std::vector<uint8_t>(static_cast<size_t>(size), 0); }
// Copies no terminator; the zeros from Record end the string. The text must therefore be shorter
// than its field.
void Text(std::vector<uint8_t>& r, int at, const char* s) { std::memcpy(r.data() + at, s, std::strlen(s)); }

// Encodes the record and decodes it again: what a recording of the wire
// gives the dispatcher.
void Add(Stream& s, int id, const std::vector<uint8_t>& record) {
    // The wire buffer has 4096 bytes to spare for an encoding longer than the record.
    std::vector<uint8_t> wire(record.size() + 4096), decoded(kReceiveAreaSize);
    const int e = EncodeServerMessage(id, wire.data(), static_cast<int>(wire.size()), record.data(), static_cast<int>(record.size()), 0);
    // Decoding is tried only after a successful encoding. In the message below, a first number of
    // zero or less therefore means that encoding failed, and the -1 after it that decoding was not
    // tried.
    const int d = e > 0 ? DecodeServerMessage(id, decoded.data(), static_cast<int>(decoded.size()), wire.data(), e, 0) : -1;
    if (d <= 0) {
        std::fprintf(stderr, "cannot record message %d (%d, %d)\n", id, e, d);
        std::abort();
    }
    // Cut to the decoded length, because Dispatch is given body.size() as the message length.
    decoded.resize(static_cast<size_t>(d));
    s.bytes += d;
    s.messages.push_back({id, std::move(decoded)});
}

Stream& TheStream() {
    static Stream& s = *new Stream;
    // Later calls return the finished stream. data is set before the messages are recorded, but
    // each failure after that aborts, so a non-null data means a complete stream.
    if (s.data) return s;
    if (!EnterBenchGameFolder({"resbin/ov_cs.bin"}) || CodecLoad("resbin/ov_cs.bin") != 0) {
        std::fprintf(stderr, "the built game folder is missing\n");
        std::abort();
    }
    s.data = std::make_unique<GameData>();
    SetGameEventSink(&s.events);
    SetWorldNoticeSink(&s.notices);
    // GameData is built before this test of the global item manager. The containers are created
    // only if bag 1 is not there yet, so an existing set is kept.
    if (g_pItemMgr && !g_pItemMgr->GetContainer(1)) g_pItemMgr->CreateContainers();
    CMainPlayer* me = s.data->CreateMainPlayer(141);
    if (!me) std::abort();
    me->SetName("Hero");
    const int channels[] = {0, 3, 7, 18, 19};
    for (int c : channels) {
        auto r = Record(ov_cs::SvrChat::kSize);
        r[0] = static_cast<uint8_t>(c);
        // The offset has two parts: where the data area starts in the message, and where the field
        // lies inside it.
        Text(r, ov_cs::SvrChat::data + ov_cs::ChatSay::sender, "Someone");
        Text(r, ov_cs::SvrChat::data + ov_cs::ChatSay::text, "/C05a line with a colour and an item /[1,2] in it");
        Add(s, 12, r);
    }
    for (int i = 0; i < 2; ++i) {
        auto r = Record(ov_cs::SvrSystemNotice::kSize);
        r[0] = 'e';
        Text(r, ov_cs::SvrSystemNotice::text, "The castle gates open at eight.");
        Add(s, 13, r);
    }
    {
        auto r = Record(ov_cs::SvrAttribList::kSize);
        // A 16-bit count, then entries of 26 bytes from offset 2, each with a 16-bit number and a
        // 32-bit value. The last, i = 3, puts number 36 at offset 80 and its value at 82.
        bytes::StoreLe16(r.data(), 4);
        for (int i = 0; i < 4; ++i) {
            bytes::StoreLe16(r.data() + 2 + i * 26, static_cast<uint16_t>(33 + i));
            bytes::StoreLe32(r.data() + 4 + i * 26, 100);
        }
        Add(s, 19, r);
    }
    {
        auto r = Record(ov_cs::SvrItemChanges::kSize);
        // Two records follow, 6802 bytes apart, which is 2 + 200 * 34. The first carries the value
        // 5000. The second has a type byte of 1, a count of 2 and then entries of 34 bytes, so its
        // entry 1 starts 36 bytes into the record.
        r[1] = 2;
        const int at = ov_cs::SvrItemChanges::records;
        r[at] = 0;
        bytes::StoreLe32(r.data() + at + 1, 5000);
        r[at + 6802] = 1;
        r[at + 6802 + 1] = 2;
        for (int i = 0; i < 2; ++i) {
            uint8_t* rec = r.data() + at + 6802 + 2 + i * 34;
            rec[0] = static_cast<uint8_t>(i);
            bytes::StoreLe16(rec + 1, 1001);
            bytes::StoreLe32(rec + 7, 3);
        }
        Add(s, 23, r);
    }
    {
        auto r = Record(ov_cs::SvrRackGoods::kSize);
        // A count of 8, then entries of 24 bytes from offset 4 that begin with the numbers 0 to 7;
        // the last starts at 4 + 7 * 24 = 172.
        bytes::StoreLe32(r.data(), 8);
        for (int i = 0; i < 8; ++i) bytes::StoreLe32(r.data() + 4 + i * 24, i);
        Add(s, 112, r);
    }
    {
        auto r = Record(ov_cs::SvrChannelText::kSize);
        r[0] = 1;
        Text(r, ov_cs::SvrChannelText::name, "Radio");
        Text(r, ov_cs::SvrChannelText::text, "Now playing");
        Add(s, 108, r);
    }
    return s;
}

// One iteration is a full pass over the 11 recorded messages in their recorded order, so the time
// shown is for the mix and not for a single message.
void BM_WorldMessageStream(benchmark::State& state) {
    Stream& s = TheStream();
    for (auto _ : state) {
        for (const Message& m : s.messages) s.client.Dispatch(m.id, m.body.data(), static_cast<int>(m.body.size()));
        // The channel-text queue would fill: the player reads it.
        s.data->GetMsgQueue(1440).Clear();
    }
    benchmark::DoNotOptimize(s.events.events);
    // s.bytes and the message count cover one pass, hence the factor of the iterations run.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.bytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.messages.size()));
}

}  // namespace

BENCHMARK(BM_WorldMessageStream);
