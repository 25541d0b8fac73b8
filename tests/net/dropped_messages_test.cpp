// The drop lines of undecodable server messages: every copy of a message has
// its line up to the per-id limit, and the whole session stops at its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "net/dropped_messages.h"
#include "tests/support/logged_test.h"

namespace {

class DroppedMessagesTest : public yxtest::LoggedTest {
protected:
    // The log's lines without their time stamps.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        std::istringstream in(Log());
        for (std::string line; std::getline(in, line);)
            if (const size_t at = line.find(']'); at != std::string::npos) out.push_back(line.substr(at + 1));
        return out;
    }
    DroppedMessages dropped_;
};

TEST_F(DroppedMessagesTest, EachCopyHasItsLineUpToTheLimitOfItsId) {
    dropped_.Note(44);
    dropped_.Note(44);
    dropped_.Note(35);
    for (int i = 0; i < 20; ++i) dropped_.Note(12);
    const std::vector<std::string> want = {
        "message 44 did not decode; dropped",
        "message 44 did not decode; dropped (2 times)",
        "message 35 did not decode; dropped",
        "message 12 did not decode; dropped",
        "message 12 did not decode; dropped (2 times)",
        "message 12 did not decode; dropped (3 times)",
        "message 12 did not decode; dropped (4 times)",
        "message 12 did not decode; dropped (5 times)",
        "message 12 did not decode; dropped (6 times)",
        "message 12 did not decode; dropped (7 times)",
        "message 12 did not decode; dropped (8 times; later ones are not logged)",
    };
    EXPECT_EQ(Lines(), want);
    EXPECT_EQ(dropped_.lines(), 11);
    // Another id is not held back by one that reached its limit.
    dropped_.Note(44);
    EXPECT_EQ(Lines().back(), "message 44 did not decode; dropped (3 times)");
}

TEST_F(DroppedMessagesTest, ASessionOfManyIdsStopsAtItsLimitWithOneLastLine) {
    // A server sending every id there is: the lines, and the ids kept, stop.
    for (int id = -32768; id < 32768; ++id) dropped_.Note(id);
    for (int i = 0; i < 10; ++i) dropped_.Note(7);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(DroppedMessages::kLinesInAll + 1));
    EXPECT_EQ(lines.front(), "message -32768 did not decode; dropped");
    EXPECT_EQ(lines[DroppedMessages::kLinesInAll - 1], "message -32513 did not decode; dropped");
    EXPECT_EQ(lines.back(), "undecodable messages: later ones are not logged this session");
    EXPECT_EQ(dropped_.lines(), DroppedMessages::kLinesInAll);
}

}  // namespace
