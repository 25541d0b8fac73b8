// The check every whole-client run makes of its log: a seam, a message box
// row or a server message the client meets with nothing behind it fails the
// run unless the README's "What the client does not do" declares it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/e2e/client_support.h"

namespace {

const char* const kSection =
    "- The monsters' block sizes (`MonsterSizes`) and the fight log (`FightLog`).\n"
    "- The web page (`Web page 1 (pay)`) opens in the desktop's browser.\n"
    "- The upgrade shows box 114.\n"
    "- Server messages 66, 70 and 81, and message 90's sub-types 13,\n"
    "  17 and 25, have no handling.\n";

TEST(SeamCheck, OnlyWhatTheSectionDeclaresPasses) {
    struct Case {
        const char* line;
        bool passes;
    };
    const Case cases[] = {
        {"MonsterSizes not available", true},
        {"MonsterSizes.GetMonsterBlockSize skipped: module not available", true},
        {"FightLog.AddFightLog skipped: module not available\r", true},
        {"Web page 1 (pay): not available, its address would carry the session ticket", true},
        {"AttribPanel not available", false},
        {"AttribPanel.Show skipped: module not available", false},
        {"sound player not available", false},
        // A name inside another one is not it.
        {"Monster not available", false},
        {"message box 114/0 answer not available", true},
        {"message box 11/0 answer not available", false},
        {"message box 1140/2 answer not available", false},
        {"Unknown cmd type_66", true},
        {"Unknown cmd type_81", true},
        {"Unknown cmd type_75", false},
        {"Unknown cmd type_6", false},
        // An id passes only from its own list: 90's sub-types are no ids.
        {"Unknown cmd type_90", false},
        {"Unknown cmd type_13", false},
        {"Unknown cmd type_17", false},
        {"Unknown cmd type_25", false},
        {"Unknown cmd type_90/13", true},
        {"Unknown cmd type_90/17", true},
        {"Unknown cmd type_90/25", true},
        {"Unknown cmd type_90/30", false},
        {"Unknown cmd type_66/13", false},
        // Nothing of a seam.
        {"loadmap: 120 ms, mapid: qw0001", true},
        {"GameData Init Succeeded", true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = yxtest::UndeclaredSeams({c.line}, kSection);
        EXPECT_EQ(found.empty(), c.passes) << c.line << ": " << ::testing::PrintToString(found);
    }
}

// The real section: its unhandled ids and 90's sub-types pass; the sub-types
// are not taken for ids, and a sub-type it does not name fails.
TEST(SeamCheck, TheReadmeDeclaresEachIdAndSubTypeInItsOwnList) {
    const std::string section = yxtest::UndeclaredSection();
    struct Case {
        const char* line;
        bool passes;
    };
    const Case cases[] = {
        {"Unknown cmd type_66", true},    {"Unknown cmd type_81", true},    {"Unknown cmd type_13", false},
        {"Unknown cmd type_17", false},   {"Unknown cmd type_25", false},   {"Unknown cmd type_90", false},
        {"Unknown cmd type_90/13", true}, {"Unknown cmd type_90/17", true}, {"Unknown cmd type_90/25", true},
        {"Unknown cmd type_90/30", false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = yxtest::UndeclaredSeams({c.line}, section);
        EXPECT_EQ(found.empty(), c.passes) << c.line << ": " << ::testing::PrintToString(found);
    }
    const yxtest::DeclaredMessages d = yxtest::DeclaredMessagesOf(section);
    EXPECT_EQ(d.ids, (std::set<int>{66, 70, 75, 76, 80, 81}));
    ASSERT_EQ(d.subTypes.size(), 1u);
    EXPECT_EQ(d.subTypes.at(90), (std::set<int>{13, 17, 25}));
}

TEST(SeamCheck, AFailureSaysWhatToName) {
    const std::vector<std::string> found = yxtest::UndeclaredSeams(
        {"AttribPanel not available", "message box 11/0 answer not available", "Unknown cmd type_75", "Unknown cmd type_90/30"},
        kSection);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_NE(found[0].find("name `AttribPanel` in README.md's \"What the client does not do\""), std::string::npos) << found[0];
    EXPECT_NE(found[1].find("name \"box 11\""), std::string::npos) << found[1];
    EXPECT_NE(found[2].find("name \"message 75\""), std::string::npos) << found[2];
    EXPECT_NE(found[3].find("name \"message 90's sub-type 30\""), std::string::npos) << found[3];
}

TEST(SeamCheck, TheReadmeHasTheSection) {
    const std::string section = yxtest::UndeclaredSection();
    EXPECT_NE(section.find("`MonsterSizes`"), std::string::npos) << section;
    // It ends where the next section begins.
    EXPECT_EQ(section.find("\n## "), std::string::npos);
}

}  // namespace
