// The check every whole-client run makes of its log: a seam, a message box
// row or a server message the client meets with nothing behind it fails the
// run unless the README's "What the client does not do" declares it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/client_support.h"

namespace {

const char* const kSection =
    "- The monsters' block sizes (`MonsterSizes`) and the fight log (`FightLog`).\n"
    "- The web page (`Web page 1 (pay)`) opens in the desktop's browser.\n"
    "- The upgrade shows box 114.\n"
    "- Server messages 66, 70 and 81 have no handler; neither has message 90's sub-type 13.\n";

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
        {"Unknown cmd type_90", true},
        {"Unknown cmd type_75", false},
        {"Unknown cmd type_6", false},
        // Nothing of a seam.
        {"loadmap: 120 ms, mapid: qw0001", true},
        {"GameData Init Succeeded", true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = yxtest::UndeclaredSeams({c.line}, kSection);
        EXPECT_EQ(found.empty(), c.passes) << c.line << ": " << ::testing::PrintToString(found);
    }
}

TEST(SeamCheck, AFailureSaysWhatToName) {
    const std::vector<std::string> found = yxtest::UndeclaredSeams(
        {"AttribPanel not available", "message box 11/0 answer not available", "Unknown cmd type_75"}, kSection);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_NE(found[0].find("name `AttribPanel` in README.md's \"What the client does not do\""), std::string::npos) << found[0];
    EXPECT_NE(found[1].find("name \"box 11\""), std::string::npos) << found[1];
    EXPECT_NE(found[2].find("name \"message 75\""), std::string::npos) << found[2];
}

TEST(SeamCheck, TheReadmeHasTheSection) {
    const std::string section = yxtest::UndeclaredSection();
    EXPECT_NE(section.find("`MonsterSizes`"), std::string::npos) << section;
    // It ends where the next section begins.
    EXPECT_EQ(section.find("\n## "), std::string::npos);
}

}  // namespace
