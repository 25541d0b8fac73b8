/*
 * Checks the client's texts, values, action hints and help against a small script and tables
 * written by the fixture, and the profession names against built-in data. LoadCLInfo fills one
 * global store that the getters and ClientInfos read, and FreeCLInfo empties it, so it runs after
 * each fixture test. The script is required, while the hint and help tables may be absent. Help is
 * addressed by position in the loaded list, not by record id.
 */
#include "world/client_info.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/world/support/world_fixture.h"

namespace {

// A row with a topic opens a group, and the rows with an entry after it belong to that group.
// Audience 0 is shown to both kinds of profession, 1 only to base ones and 2 only to advanced
// ones.
struct HelpRow {
    int32_t id;
    const char* topic;
    const char* entry;
    const char* text;
    int16_t audience;
};

std::string HelpTable(std::initializer_list<HelpRow> rows) {
    std::vector<HelpRow> list(rows);
    return worldtest::MakeTable(ClientInfo::kHelpRecordSize, static_cast<int>(list.size()), [&](int i, uint8_t* rec) {
        const HelpRow& r = list[static_cast<size_t>(i)];
        std::memcpy(rec, &r.id, 4);
        // Each limit is one less than a round field size, which leaves the last byte of the field
        // for a terminator.
        std::strncpy(reinterpret_cast<char*>(rec + ClientInfo::kHelpTopicOffset), r.topic, 31);
        std::strncpy(reinterpret_cast<char*>(rec + ClientInfo::kHelpEntryOffset), r.entry, 63);
        std::strncpy(reinterpret_cast<char*>(rec + ClientInfo::kHelpTextOffset), r.text, 1023);
        rec[ClientInfo::kHelpAudienceOffset] = static_cast<uint8_t>(r.audience);
    });
}

class ClientInfoTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Put("res/clientinfo.txt",
            "error = { connectlost = \"连接断开\", quit = \"确定退出吗?\", averyveryverylongname = \"cut\" }\n"
            "value = { maxlevel = 150.7 }\n");
        // Record 4 is empty and gets no position, so the later ones move up: ids 5, 6 and 7 end at
        // positions 3, 4 and 5.
        Put("resbin/ov_help.bin", HelpTable({{1, "新手", "", "topic text", 0},
                                             {2, "", "移动", "how to move", 0},
                                             {3, "", "战斗技巧", "fight", 1},
                                             {4, "", "", "", 0},
                                             {5, "转职", "", "", 2},
                                             {6, "", "转职任务", "adv", 0},
                                             {7, "", "战斗进阶", "adv fight", 0}}));
        Put("resbin/ov_tip.bin", worldtest::MakeTable(68, 3, [](int i, uint8_t* rec) {
                const int32_t id = 10 * (i + 1);
                std::memcpy(rec, &id, 4);
                if (i == 2) std::memset(rec + 4, 'x', 64);  // no terminator in its record
                else std::snprintf(reinterpret_cast<char*>(rec + 4), 64, "hint %d", id);
            }));
    }
    void TearDown() override {
        FreeCLInfo();
        WorldTest::TearDown();
    }
};

TEST_F(ClientInfoTest, LoadsTextsValuesHintsAndHelp) {
    ASSERT_TRUE(LoadCLInfo("res/clientinfo.txt")) << Log();
    EXPECT_STREQ(GetCLInfoText("connectlost"), "连接断开");
    EXPECT_STREQ(GetCLInfoText("nosuchname"), "Unknown Client Info");
    EXPECT_STREQ(GetCLInfoText("averyveryverylo"), "cut");  // names keep 15 bytes
    EXPECT_DOUBLE_EQ(GetCLInfoValue("maxlevel"), 150.7);
    // The integer getter cuts the fraction: 150.7 gives 150, not 151.
    EXPECT_EQ(GetCLInfoInt("maxlevel"), 150);
    EXPECT_EQ(GetCLInfoInt("none"), 0);
    EXPECT_STREQ(GetActionHintText(20), "hint 20");
    // Ids must match exactly; 15 lies between the hints 10 and 20 and finds neither.
    EXPECT_EQ(GetActionHintText(15), nullptr);
    EXPECT_EQ(GetActionHintText(30), nullptr);  // unterminated text is refused
    EXPECT_EQ(CountInLog("Init CLString succeeded"), 1);

    const ClientInfo& info = ClientInfos();
    ASSERT_EQ(info.HelpCount(), 6);  // the empty record is skipped
    EXPECT_STREQ(info.GetHelpTitle(0), "新手");
    EXPECT_STREQ(info.GetHelpText(1), "how to move");
    EXPECT_STREQ(info.GetHelpTitle(6), "None");
    EXPECT_STREQ(info.GetHelpText(-1), "None");
    EXPECT_FALSE(info.IsHelpEntry(0));
    EXPECT_TRUE(info.IsHelpEntry(5));

    int32_t path[3];
    // The path goes from the entry up to its topic and ends with -1, which is included in the
    // count. A smaller buffer limits the count to its size.
    ASSERT_EQ(info.GetHelpPath(2, path, 3), 3);
    EXPECT_EQ(path[0], 2);
    EXPECT_EQ(path[1], 0);
    EXPECT_EQ(path[2], -1);
    EXPECT_EQ(info.GetHelpPath(2, path, 2), 2);
    EXPECT_EQ(info.GetHelpPath(40, path, 3), 1);

    int32_t kids[8];
    // Topic 0 has the entries at positions 1 and 2. Profession 2 is a base one and 7 an advanced
    // one, so the second call loses position 2.
    EXPECT_EQ(info.GetHelpChildren(kids, 8, 0, 2), 2);  // base profession sees both
    EXPECT_EQ(info.GetHelpChildren(kids, 8, 0, 7), 1);  // audience 1 hidden when advanced
    EXPECT_EQ(kids[0], 1);
    // The audience of the topic covers its children: positions 4 and 5 are open to both kinds, yet
    // a base profession gets none of them.
    EXPECT_EQ(info.GetHelpChildren(kids, 8, 3, 2), 0);  // topic for advanced only
    EXPECT_EQ(info.GetHelpChildren(kids, 8, 3, 8), 2);
    EXPECT_EQ(info.GetHelpChildren(kids, 1, 3, 8), 1);
    EXPECT_EQ(info.GetHelpChildren(kids, 8, 0, -1), 0);  // no main player

    EXPECT_EQ(info.FindHelp("战斗", 0), 2);
    EXPECT_EQ(info.FindHelp("战斗", 3), 5);
    // The search from 3 reaches the end without a match and goes on from the start to position 1.
    EXPECT_EQ(info.FindHelp("移动", 3), 1);   // wraps once
    EXPECT_EQ(info.FindHelp("新手", 0), 0);   // topics are not searched
    EXPECT_EQ(info.FindHelp("战斗", 99), 2);  // beyond the list starts at 0
}

TEST_F(ClientInfoTest, MissingOrBrokenScriptFailsAndOtherTablesMayBeMissing) {
    EXPECT_FALSE(LoadCLInfo("res/nothere.txt"));
    // The open brace makes this a syntax error, so a script that exists but does not parse fails
    // like a missing one.
    Put("res/broken.txt", "error = { ");
    EXPECT_FALSE(LoadCLInfo("res/broken.txt"));
    EXPECT_GE(CountInLog("Load CLInfo failed"), 1);

    std::filesystem::remove(dir_.path() / "resbin/ov_help.bin");
    std::filesystem::remove(dir_.path() / "resbin/ov_tip.bin");
    ASSERT_TRUE(LoadCLInfo("res/clientinfo.txt"));
    EXPECT_EQ(ClientInfos().HelpCount(), 0);
    EXPECT_EQ(GetActionHintText(10), nullptr);
    FreeCLInfo();
    // After the release a name that had a text gives the same fallback as an unknown one.
    EXPECT_STREQ(GetCLInfoText("quit"), "Unknown Client Info");
    EXPECT_GE(CountInLog("release CLString"), 1);
}

TEST(ClientInfo, HelpOfAnotherRecordSizeIsRefused) {
    ClientInfo info;
    // 2000 bytes are exactly two records of 1000, so the length is consistent and only the record
    // size can be the reason for refusal.
    std::vector<uint8_t> bytes(2000, 'a');
    info.BuildHelp(bytes.data(), bytes.size(), 1000);
    EXPECT_EQ(info.HelpCount(), 0);
}

TEST(Professions, NamesTitlesAndIndexes) {
    // The name changes above level 100, not at it.
    EXPECT_STREQ(GetProfessionName(7, 101), "轩辕剑神");
    EXPECT_STREQ(GetProfessionName(7, 100), "御剑圣者");
    EXPECT_STREQ(GetProfessionName(13, 1), "");
    EXPECT_STREQ(GetProfessionName(-1, 1), "");
    // Profession 12 exists but has an empty name, so it looks the same as the numbers out of
    // range, -1 and 13.
    EXPECT_STREQ(GetProfessionName(12, 1), "");
    EXPECT_EQ(GetProfessionIndex("剑客"), 2);
    EXPECT_EQ(GetProfessionIndex("诛魔法仙"), 10);
    EXPECT_EQ(GetProfessionIndex("nobody"), -1);
    EXPECT_EQ(GetProfessionIndex(""), -1);  // profession 12's empty name is not looked up
    char buf[256];
    // The title is written into the caller's buffer. At level 1 profession 2 gets a rank word in
    // front of its name 剑客.
    EXPECT_STREQ(GetProfessionTitle(buf, sizeof buf, 0, 2, 1), "初行剑客");
    EXPECT_STREQ(GetProfessionTitle(buf, sizeof buf, 0, 8, 120), "秘影邪神");
    EXPECT_STREQ(GetProfessionTitle(buf, sizeof buf, 4, 1, 50), "药师");
    // Advanced professions begin at 6, with 5 still a base one.
    EXPECT_TRUE(IsAdvancedProfession(6));
    EXPECT_FALSE(IsAdvancedProfession(5));
}

}  // namespace
