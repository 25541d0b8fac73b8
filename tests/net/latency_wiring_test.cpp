// The zone pinger inside the network client: a stored world list starts the
// measurement, the selected world's speed text follows it, the directory
// ranks worlds by it, and entering a map stops the workers.
#include <gtest/gtest.h>

#include <cstring>

#include "net/proto/zone_pinger.h"
#include "tests/net/net_fixture.h"

namespace nettest {
namespace {

class LatencyWiringTest : public NetTest {};

std::vector<uint8_t> ListOf(const std::vector<std::pair<int, const char*>>& worlds) {
    std::vector<uint8_t> l(kWorldListSize, 0);
    l[0] = static_cast<uint8_t>(worlds.size());
    for (size_t i = 0; i < worlds.size(); ++i) {
        uint8_t* w = l.data() + 17 + i * kWorldRecordSize;
        w[0] = static_cast<uint8_t>(worlds[i].first);
        std::memcpy(w + kPingHostOffset, worlds[i].second, std::strlen(worlds[i].second));
    }
    return l;
}

TEST_F(LatencyWiringTest, StoredListIsMeasuredAndMapEntryStopsIt) {
    MakeGame();
    ASSERT_NE(services.net, nullptr);
    CZonePinger* p = services.net->pinger();
    ASSERT_NE(p, nullptr);
    CServerDirectory* d = services.net->directory();
    const std::vector<uint8_t> list = ListOf({{1, "127.0.0.1"}, {2, "127.0.0.1:8611"}, {3, "no.such.host.invalid"}});
    d->StoreWorldList(list.data(), list.size());
    EXPECT_EQ(p->ActiveCount(), 2u);  // the unresolvable host gets no entry
    EXPECT_GT(p->ActiveWorkers(), 0);
    d->SelectWorld(0);
    const std::string first = d->GetLatencyText();
    EXPECT_EQ(first, "网络速度：侦测中");
    EXPECT_EQ(d->latency().worldLatency(3), kUnmeasuredLatency);
    // Entering a map: the workers end without finishing their passes.
    std::vector<uint8_t> enter(300, 0);
    services.net->Dispatch(2, enter.data(), static_cast<int>(enter.size()));
    // Told by what was measured, not by the time it took: a loaded machine
    // may be slow to stop, and the guard only ends a hang.
    const uint32_t start = platform::NowMs();
    while (p->ActiveWorkers() > 0 && platform::NowMs() - start < 60000) platform::SleepMs(10);
    EXPECT_EQ(p->ActiveWorkers(), 0);
    ASSERT_NE(p->FindWorld(1), nullptr);
    EXPECT_LT(p->FindWorld(1)->answers.load(), 3);
    // A frame's tick keeps the watched text in the directory.
    NetClientFrame();
    const std::string now = d->GetLatencyText();
    EXPECT_EQ(now.rfind("网络速度：", 0), 0u) << now;
}

}  // namespace
}  // namespace nettest
