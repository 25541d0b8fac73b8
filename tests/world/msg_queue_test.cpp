/*
 * Exercises the bounded message queue with its id folding and flood check, two text helpers, and
 * the timers behind states and queued tasks. Queue tests post entries, then read them from the
 * front, because order and payload ownership show only there. The timer test drives a manual
 * clock, so its ages are exact numbers, not ranges.
 */
#include "world/msg_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "world/state_timer.h"
#include "platform/clock.h"

namespace {

TEST(MsgQueue, RepeatedRequestsReplaceAndPrivateLinesGather) {
    MsgQueue q;
    // Same id and sender overwrites the waiting entry in place, so amy keeps her spot at the front
    // with the newer text. Another sender gets an entry of his own.
    EXPECT_EQ(q.Post(1228, "amy", "trade 1", 0, 0), MsgQueue::kAppended);
    EXPECT_EQ(q.Post(1228, "amy", "trade 2", 0, 0), MsgQueue::kReplaced);
    EXPECT_EQ(q.Post(1228, "bob", "trade 3", 0, 0), MsgQueue::kAppended);
    ASSERT_EQ(q.Size(), 2);
    EXPECT_STREQ(q.Front()->text, "trade 2");

    EXPECT_EQ(q.Post(1276, "cat", "line 1", 0, 0), MsgQueue::kAppended);
    EXPECT_EQ(q.Post(1276, "cat", "line 2", 0, 0), MsgQueue::kMerged);
    EXPECT_EQ(q.Post(1276, "cat", "line 3", 0, 0), MsgQueue::kMerged);
    // Three lines are already gathered and this adds fourteen, 17 in all, one more than an entry
    // holds.
    for (int i = 4; i <= 17; ++i) q.Post(1276, "cat", std::to_string(i).c_str(), 0, 0);
    ASSERT_EQ(q.Size(), 3);
    // The two trade entries were queued first and must go before the chat entry is reached.
    q.PopFront();
    q.PopFront();
    QueuedMsg* chat = q.PopFront();
    ASSERT_NE(chat, nullptr);
    auto* lines = dynamic_cast<PrivateChatPayload*>(chat->payload.get());
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->LineCount(), 16);  // the 17th line is dropped
    EXPECT_STREQ(lines->Line(2), "line 3");
    // Line numbers start at 0, so 16 is one past the last kept line and reads as an empty string,
    // not null.
    EXPECT_STREQ(lines->Line(16), "");
    EXPECT_EQ(q.Size(), 0);
    EXPECT_EQ(q.PopFront(), nullptr);
    EXPECT_EQ(q.Current(), nullptr);
}

TEST(MsgQueue, NeverMergedIdsCapacityAndPayloadOwnership) {
    MsgQueue q;
    EXPECT_EQ(q.Post(1282, "a", "x", 0, 0), MsgQueue::kAppended);
    EXPECT_EQ(q.Post(1282, "a", "x", 0, 0), MsgQueue::kAppended);
    EXPECT_EQ(q.Post(1440, "a", "x", 0, 0), MsgQueue::kAppended);
    EXPECT_EQ(q.Post(1440, "a", "x", 0, 0), MsgQueue::kAppended);
    // Four entries are already waiting, so twelve more fill the queue to exactly 16.
    for (int i = 0; i < 12; ++i) q.Push(1300, "s", "t", i, i);
    EXPECT_EQ(q.Size(), 16);
    // Post reports the refusal through its result. Push on a full queue shows it only by the
    // unchanged size and the missing id.
    EXPECT_EQ(q.Post(1301, "z", "t", 0, 0), MsgQueue::kRefused);
    q.Push(1301, "z", "t", 0, 0);
    EXPECT_EQ(q.Size(), 16);
    EXPECT_TRUE(q.Contains(1440));
    EXPECT_FALSE(q.Contains(1301));

    // A block offered with an id that owns none is not kept; a plain data
    // word is kept whole, even above 32 bits.
    MsgQueue p;
    // This value needs 33 bits, so a pass through a 32-bit integer would lose its top bit.
    const intptr_t big = static_cast<intptr_t>(0x123456789LL);
    p.Post(1300, "s", "t", big, 0, std::make_unique<MsgPayload>());
    p.Post(1234, "s", "t", 0, 0, std::make_unique<MsgPayload>());
    EXPECT_EQ(p.Front()->data, big);
    EXPECT_EQ(p.Front()->payload, nullptr);
    p.PopFront();
    EXPECT_NE(p.Front()->payload, nullptr);
    p.Clear();
    EXPECT_EQ(p.Size(), 0);
    EXPECT_EQ(p.Current(), nullptr);
}

TEST(MsgQueue, LongSenderAndTextAreCutAndTerminated) {
    MsgQueue q;
    const std::string longText(400, 'x');
    q.Post(1300, longText.c_str(), longText.c_str(), 0, 0);
    q.Post(1300, nullptr, nullptr, 0, 0);
    // Both limits leave one byte for the terminator: 31 of 32 and 255 of 256.
    EXPECT_EQ(std::strlen(q.Front()->sender), 31u);
    EXPECT_EQ(std::strlen(q.Front()->text), 255u);
    q.PopFront();
    EXPECT_STREQ(q.Front()->sender, "");
}

TEST(MsgQueue, FoldsEventIdsIntoThreeQueues) {
    EXPECT_EQ(FoldEventId(1307), 1307u);
    EXPECT_EQ(FoldEventId(1274), 1274u);
    EXPECT_EQ(FoldEventId(1228), 1308u);
    EXPECT_TRUE(IsChatEvent(1441));
    EXPECT_FALSE(IsChatEvent(1307));
}

TEST(FloodCheck, FiresOnTheFifthQuickLine) {
    FloodCheck f;
    // Lines come 300 ms apart, so the fifth falls at 2200 ms. The sixth gives false again: firing
    // does not repeat for the next quick line.
    const bool expected[] = {false, false, false, false, true, false};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.Check("amy", 1000u + 300u * i), expected[i]) << i;
    // A pause of a second starts the count again; another sender too.
    FloodCheck g;
    for (int i = 0; i < 4; ++i) g.Check("amy", 300u * i);
    // Lines at 0, 300, 600 and 900 ms make this the fifth, but it comes at 1900, a gap of exactly
    // 1000, which is enough to restart the count.
    EXPECT_FALSE(g.Check("amy", 300u * 3 + 1000));
    EXPECT_FALSE(g.Check("", 0));
    EXPECT_FALSE(g.Check("bob", 5000));
}

TEST(TruncateText, Cases) {
    struct Case {
        const char* src;
        int size;
        bool ellipsis;
        const char* want;
    };
    // The size counts the terminator: with 8 and dots, four bytes of text, three dots and the zero
    // byte fill it.
    const Case cases[] = {
        {"0123456789", 8, false, "0123456"},
        {"0123456789", 8, true, "0123..."},
        {"0123456789", 3, true, "01"},  // too small for the dots: cut without
        {"0123456789", 1, true, ""},
        {"abc", 8, true, "abc"},
        {"abcdefgh", 8, false, "abcdefg"},  // exactly size bytes loses its last byte
        {"ab中文", 4, false, "ab"},          // the cut would split 中: its lead byte goes too
        {"abc中文字", 8, true, "abc..."},
    };
    for (const Case& c : cases) {
        char out[16];
        // The filler keeps zero bytes already in the buffer from hiding a terminator that was not
        // written.
        std::memset(out, 'Z', sizeof out);
        TruncateText(out, c.size, c.src, c.ellipsis);
        EXPECT_STREQ(out, c.want) << c.src << " " << c.size;
        EXPECT_LE(std::strlen(out), static_cast<size_t>(c.size > 0 ? c.size - 1 : 0));
    }
    char keep[4] = "xy";
    // Size 0 leaves no room even for a terminator, and a null source gives nothing to copy; both
    // leave the buffer as it was.
    TruncateText(keep, 0, "abc", false);
    TruncateText(keep, 4, nullptr, false);
    EXPECT_STREQ(keep, "xy");
}

TEST(SplitBySemicolon, SkipsEmptyPiecesAndCuts) {
    std::vector<std::string> out;
    SplitBySemicolon(out, "a;;bc;");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "a");
    EXPECT_EQ(out[1], "bc");
    out.clear();
    // The 45 bytes beyond the cut are dropped, not turned into a piece of their own, so z is still
    // the second piece.
    SplitBySemicolon(out, (std::string(300, 'q') + ";z").c_str());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), 255u);
}

TEST(StateTimer, StampsAndMeasuresAcrossTheWrap) {
    platform::ManualClock clock;
    // The installed clock is a local object, so it must be removed before the test returns. Keep
    // to EXPECT in between: a failing ASSERT would return early and skip that.
    platform::SetClock(&clock);
    StateTimer t(3);
    clock.AdvanceMs(120);
    EXPECT_EQ(t.SinceSet(), 120u);
    // Touch restarts only its own measure; the age since the state was set runs on to 120 + 30 =
    // 150.
    t.Touch();
    clock.AdvanceMs(30);
    EXPECT_EQ(t.SinceTouch(), 30u);
    EXPECT_EQ(t.SinceSet(), 150u);
    t.SetArg(1, 500000);
    t.SetArg(2, 7);
    EXPECT_EQ(t.GetArg(1), 500000);
    // Index 2 is outside what a StateTimer keeps: the write is ignored and the read gives 0. A
    // QueuedTask below still accepts index 3.
    EXPECT_EQ(t.GetArg(2), 0);
    // Set at tick 0: an earlier 'now' wraps to a large unsigned age.
    EXPECT_EQ(t.SinceSet(160u), 160u);
    // This timer is created at 150 ms, so asking at 149 gives -1, which wraps to 0xFFFFFFFF.
    EXPECT_EQ(StateTimer(0).SinceSet(149u), 0xFFFFFFFFu);
    QueuedTask task;
    task.Start(9);
    clock.AdvanceMs(40);
    // The step clock restarts here, 40 ms after the start, so 10 ms later the two ages are 50 and
    // 10.
    task.NextStep();
    clock.AdvanceMs(10);
    EXPECT_EQ(task.step(), 1);
    EXPECT_EQ(task.SinceStart(), 50u);
    EXPECT_EQ(task.SinceStep(), 10u);
    task.SetArg(3, -4);
    EXPECT_EQ(task.GetArg(3), -4);
    EXPECT_EQ(task.GetArg(4), 0);
    platform::SetClock(nullptr);
}

}  // namespace
