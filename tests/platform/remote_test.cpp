#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/named_semaphore.h"
#include "platform/process.h"
#include "platform/remote_messages.h"
#include "platform/window.h"

namespace {

uint32_t UniqueId(uint32_t salt) { return uint32_t(platform::ProcessId()) * 16u + salt; }

TEST(RemoteMessages, SendWaitsUntilTheWindowDispatched) {
    platform::Window window;  // no SDL window needed for the queue
    const uint32_t id = UniqueId(1);
    ASSERT_TRUE(window.AcceptRemoteMessages(id)) << window.Error();
    window.PostMessage(WM_USER, 0, 0);

    std::atomic<int> result{-1};
    std::thread tool([&] { result = platform::SendRemoteMessage(id, 0x7400, 2, -5, 5000) ? 1 : 0; });
    platform::Msg m;
    bool got = false;
    std::vector<uint32_t> order;
    for (int i = 0; i < 500 && !got; ++i) {
        while (window.PeekMessage(m)) {
            order.push_back(m.message);
            if (m.message == 0x7400) {
                got = true;
                EXPECT_EQ(m.wParam, 2u);
                EXPECT_EQ(m.lParam, -5);
                EXPECT_EQ(result.load(), -1);  // the sender still waits while we handle it
                break;
            }
        }
        if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(got);
    while (window.PeekMessage(m)) order.push_back(m.message);  // asking again releases the sender
    tool.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(std::count(order.begin(), order.end(), WM_USER), 1);  // posted messages still arrive
}

TEST(RemoteMessages, NoWindowOrNoDispatchFails) {
    EXPECT_FALSE(platform::SendRemoteMessage(UniqueId(2), 0x7400, 0, 0, 200));
    platform::Window window;
    const uint32_t id = UniqueId(3);
    ASSERT_TRUE(window.AcceptRemoteMessages(id));
    platform::Window twin;
    EXPECT_FALSE(twin.AcceptRemoteMessages(id));  // one window per number
    // Nobody pumps the window: the sender gives up after its time-out.
    EXPECT_FALSE(platform::SendRemoteMessage(id, 0x7400, 0, 0, 100));
}

TEST(NamedSemaphore, CountsAcrossOpensAndHonoursItsMaximum) {
    const std::string name = "YxTest_Sem_" + std::to_string(platform::ProcessId());
    platform::NamedSemaphore a, b;
    ASSERT_TRUE(a.Open(name, 1, 1)) << a.Error();
    ASSERT_TRUE(b.Open(name, 1, 1));
    EXPECT_EQ(a.Value(), 1);
    EXPECT_TRUE(a.Wait());
    EXPECT_FALSE(b.Wait(0));    // taken
    EXPECT_FALSE(b.Wait(50));   // still taken after a short wait
    EXPECT_TRUE(a.Release());
    EXPECT_FALSE(a.Release());  // would pass the maximum of 1
    EXPECT_TRUE(b.Wait(1000));
    EXPECT_TRUE(b.Release());
    EXPECT_TRUE(platform::NamedSemaphore::Remove(name));
    platform::NamedSemaphore bad;
    EXPECT_FALSE(bad.Open("", 1, 1));
    EXPECT_FALSE(bad.Open("x", 2, 1));
    EXPECT_FALSE(bad.Wait());
    EXPECT_EQ(bad.Value(), -1);
}

}  // namespace
