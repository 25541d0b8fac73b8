/*
 * Tests the shared memory block through which the program and its launcher exchange state, a time
 * stamp, text and a record. The fixture maps one block twice, once through LauncherChannel and
 * once as raw bytes, so each test can write on one side and read on the other. The byte offsets
 * used here pin the block's layout, and a manual clock makes the age of a stamp exact.
 */
#include "app/launcher_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/shared_memory.h"

namespace {

// Each test uses a block name of its own so parallel runs never meet.
std::string BlockName(const char* test) { return std::string("yxtest_launcher_") + test + "_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()); }

class LauncherChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&clock_);
        // Moves time well past zero so that a stamp of now - 50000 does not wrap.
        clock_.AdvanceMs(100000);
        name_ = BlockName(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(channel_.Open(150, name_.c_str()));
        // The second view needs the size the channel reports, so the channel has to be opened
        // first.
        ASSERT_TRUE(side_.Open(name_, channel_.BlockSize()));
    }
    void TearDown() override {
        channel_.Close();
        side_.Close();
        platform::SharedMemory::Remove(name_);
        platform::SetClock(nullptr);
    }
    uint8_t* Launcher() { return static_cast<uint8_t*>(side_.data()); }
    // The stamp sits at byte 426, which is not a multiple of four, hence memcpy and not a pointer
    // cast.
    void Stamp(uint32_t tick) { std::memcpy(Launcher() + 426, &tick, 4); }

    platform::ManualClock clock_;
    std::string name_;
    LauncherChannel channel_;
    platform::SharedMemory side_;  // the launcher's view of the same block
};

TEST_F(LauncherChannelTest, FreshnessWindow) {
    const uint32_t now = platform::NowMs();
    struct Case { uint32_t stamp; bool fresh; };
    // Ages from 0 to 9999 ms are fresh and 10000 is the first stale one; a stamp 1 ms ahead of the
    // clock is refused as well.
    const Case cases[] = {
        {now, true}, {now - 9999, true}, {now - 10000, false}, {now + 1, false}, {now - 50000, false},
    };
    for (const Case& c : cases) {
        Stamp(c.stamp);
        EXPECT_EQ(channel_.IsFresh(), c.fresh) << now - c.stamp;
    }
}

TEST_F(LauncherChannelTest, AnyProductIdFailsTheCheck) {
    // With a current stamp, the id alone can make IsFresh fail below.
    Stamp(platform::NowMs());
    EXPECT_TRUE(channel_.CheckId());
    std::memcpy(Launcher() + 4, "other", 6);
    EXPECT_FALSE(channel_.CheckId());
    EXPECT_FALSE(channel_.IsFresh());
}

TEST_F(LauncherChannelTest, StateAndHandOffAreSeenByTheOtherSide) {
    EXPECT_TRUE(channel_.SetState(1));
    uint32_t state = 0;
    std::memcpy(&state, Launcher(), 4);
    EXPECT_EQ(state, 1u);
    state = 2;
    std::memcpy(Launcher(), &state, 4);
    EXPECT_EQ(channel_.GetState(), 2u);

    std::memcpy(Launcher() + 4, "junk", 5);
    // The text is longer than the field on purpose: 600 characters come back as 511.
    std::string text(600, 'h');
    EXPECT_TRUE(channel_.WriteHandOff(text.c_str()));
    EXPECT_EQ(Launcher()[4], 0);  // the product id (empty) is written with the text
    EXPECT_EQ(std::string(channel_.GetText()), std::string(511, 'h'));

    uint8_t record[LauncherChannel::kRecordSize];
    for (size_t i = 0; i < sizeof record; ++i) record[i] = static_cast<uint8_t>(i);
    EXPECT_TRUE(channel_.WriteRecord(record));
    EXPECT_EQ(std::memcmp(Launcher() + 958, record, sizeof record), 0);
    EXPECT_FALSE(channel_.WriteRecord(nullptr));
}

// A channel that was never opened must answer every call without touching a block: false, zero, an
// empty text or a null record.
TEST(LauncherChannelUnmapped, NeutralAnswers) {
    LauncherChannel channel;
    EXPECT_FALSE(channel.CheckId());
    EXPECT_FALSE(channel.IsFresh());
    EXPECT_EQ(channel.GetState(), 0u);
    EXPECT_FALSE(channel.SetState(1));
    EXPECT_STREQ(channel.GetText(), "");
    EXPECT_EQ(channel.GetRecord(), nullptr);
    EXPECT_FALSE(channel.WriteHandOff("x"));
}

}  // namespace
