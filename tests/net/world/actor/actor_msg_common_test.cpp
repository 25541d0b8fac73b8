// The shared rules of the actor handlers, as tables.
#include <gtest/gtest.h>

#include <climits>

#include "net/world/actor_msg_common.h"
#include "net/world/msg_body.h"

namespace {

// One body reader serves the actor handlers and the others alike.
TEST(ActorMsgCommon, OneBodyReaderForEveryHandler) {
    // Nine bytes that serve several checks: the zero at index 2 ends the text "ab", and bytes 4 to
    // 7 are INT32_MAX with the low byte first.
    const uint8_t bytes[] = {'a', 'b', 0, 'c', 0xFF, 0xFF, 0xFF, 0x7F, 9};
    const MsgBody b(bytes, sizeof bytes);
    EXPECT_EQ(b.size(), 9);
    EXPECT_EQ(b.length(), 9);
    EXPECT_EQ(b.Text(0, 8), "ab");
    EXPECT_EQ(b.Text(0, 1), "a");
    EXPECT_EQ(b.Text(3, 1), "c");
    EXPECT_EQ(b.I32(4), INT32_MAX);
    EXPECT_EQ(b.I32(6), 0);  // past the end
    EXPECT_EQ(b.I16(4), -1);
    EXPECT_EQ(b.At(8), bytes + 8);
    EXPECT_EQ(b.At(8, 2), nullptr);
    EXPECT_EQ(b.At(-1), nullptr);
    // Eight bytes remain after offset 1, so two whole four-byte entries fit. The Entries call two
    // lines down asks for 5 and still gets 2.
    EXPECT_EQ(b.EntriesFrom(1, 4), 2);
    EXPECT_EQ(b.EntriesFrom(9, 1), 0);
    EXPECT_EQ(b.Entries(5, 1, 4, 10), 2);
    EXPECT_EQ(MsgBody(nullptr, 4).size(), 0);
}

TEST(ActorMsgCommon, TheTransformationLookFollowsLevelAndMount) {
    const struct {
        int level;
        bool mounted;
        int look;
    } cases[] = {{11, true, 9650}, {11, false, 9652}, {5, true, 9451}, {5, false, 9453},
                 {0, true, 9401},  {12, true, 2149}, {20, false, 2183}};
    for (const auto& c : cases) EXPECT_EQ(TransformLook(c.level, c.mounted), c.look) << c.level << " " << c.mounted;
}

TEST(ActorMsgCommon, MonsterLooksFollowTheirLife) {
    // A value on a limit belongs to the lower band: for 5200, 50 of 100 gives 597, while 60 gives
    // 596. A maximum of zero must not be divided by and gives the look of the lowest life. 2001
    // has no such looks and gives 0.
    const struct {
        int templateId;
        int64_t hp, maxHp;
        int look;
    } cases[] = {{5200, 60, 100, 596}, {5200, 76, 100, 595}, {5200, 50, 100, 597}, {5200, 25, 100, 598}, {5200, 5, 0, 598},
                 {3083, 10, 100, 413},  {3083, 30, 100, 412},  {3083, 60, 100, 411},  {3083, 80, 100, 410},
                 {10744, 10, 100, 5132}, {10744, 30, 100, 413}, {10744, 60, 100, 412}, {10744, 90, 100, 411},
                 {32407, 67, 100, 4334}, {32407, 34, 100, 4335}, {32407, 33, 100, 4336}, {32407, 1, 0, 4336},
                 {2001, 50, 100, 0}};
    for (const auto& c : cases) EXPECT_EQ(MonsterLookForLife(c.templateId, c.hp, c.maxHp), c.look) << c.templateId << " " << c.hp;
}

TEST(ActorMsgCommon, CountsAreClampedToCapacityAndEntriesAndNegativeIsZero) {
    // The smallest of the three numbers wins: 200 announced, room for 32 and 3 present give 3. A
    // negative count or a negative number present gives 0, so the result can bound a loop.
    const struct {
        int32_t count;
        int capacity, present, result;
    } cases[] = {{5, 32, 32, 5}, {200, 32, 32, 32}, {200, 32, 3, 3}, {-1, 32, 32, 0}, {INT32_MIN, 7, 7, 0}, {7, 7, -2, 0}};
    for (const auto& c : cases) EXPECT_EQ(ClampCount(c.count, c.capacity, c.present), c.result) << c.count;
}

TEST(ActorMsgCommon, ServerSecondsBecomeMillisecondsWithoutOverflow) {
    EXPECT_EQ(SecondsToMs(5), 5000);
    EXPECT_EQ(SecondsToMs(0), 0);
    EXPECT_EQ(SecondsToMs(-3), 0);
    // 1869478142 seconds are about 1.87 trillion milliseconds, far over INT32_MAX, so the result
    // stops there instead of wrapping to a wrong time.
    EXPECT_EQ(SecondsToMs(1869478142), INT32_MAX);
    EXPECT_EQ(SecondsToMs(INT32_MAX), INT32_MAX);
}

TEST(ActorMsgCommon, OnlyBareFileNamesPass) {
    // A single dot is accepted as in "TFX303.eff", but two dots in a row are refused even inside a
    // name, as are both slashes, a colon and the empty name.
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"qw0001", true},        {"TFX303.eff", true}, {"", false},        {"../qw0001", false},
                 {"..", false},           {"map/qw0001", false}, {"map\\qw0001", false}, {"c:qw", false},
                 {"a..b", false}};
    for (const auto& c : cases) EXPECT_EQ(IsBareFileName(c.name), c.ok) << c.name;
}

TEST(ActorMsgCommon, Hint102IsTakenOnce) {
    // The taken mark outlives a test case, so it is cleared before and after to keep the cases
    // independent of their order.
    ResetHint102();
    EXPECT_TRUE(TakeHint102Once());
    EXPECT_FALSE(TakeHint102Once());
    ResetHint102();
}

TEST(ActorMsgCommon, TheRandomNumbersFollowTheirSeed) {
    SeedActorMsgRandom(42);
    const int a = ActorMsgRandom().Next();
    SeedActorMsgRandom(42);
    EXPECT_EQ(ActorMsgRandom().Next(), a);
}

}  // namespace
