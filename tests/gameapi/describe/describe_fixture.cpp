/*
 * Builds the world of the tooltip tests and turns descriptions into text that can be compared with
 * stored files. SetUp adds tables to the test directory, lets the slot fixture build its world,
 * then fixes the player's values and skills, so the texts come out the same on each run.
 * GiveRichSword writes item attributes as raw bytes. DescribeAll and DescribeSkillText fill local
 * buffers through a DescribeRequest and flatten them into one string, which ExpectGolden converts
 * to UTF-8 and compares or stores.
 */
#include "tests/gameapi/describe/describe_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gameapi/describe/describe_slot.h"
#include "gameapi/describe/quality.h"
#include "platform/gbk.h"
#include "tests/support/test_support.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"

namespace apitest {

namespace fs = std::filesystem;

namespace {
// Writes the low byte first, one byte at a time, so odd addresses work: 6001 is 0x1771 and becomes
// 71 17.
void PutI16(uint8_t* at, int v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
}  // namespace

void DescribeTest::SetUp() {
    // The copies are made before the slot fixture's SetUp, so the tables are in place when it
    // builds the world.
    for (const char* f : {"resbin/ov_card.bin", "resbin/ov_attrlimit.bin", "resbin/ov_item.bin"}) {
        const fs::path from = yxtest::GameDir() / f;
        ASSERT_TRUE(fs::exists(from)) << "demo content missing: " << from;
        fs::create_directories(dir_.path() / "resbin");
        fs::copy_file(from, dir_.path() / f, fs::copy_options::overwrite_existing);
    }
    // Dates in the tooltips must not depend on the machine's time zone; tzset makes the new TZ
    // take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    SlotsTest::SetUp();
    ASSERT_NE(g_pSkillMgr, nullptr);
    me->SetProfession(1);
    me->SetGender(1);
    g_pSkillMgr->SetProfession(1);
    g_pSkillMgr->skillPoints = 5;
    g_pItemMgr->SetMoney(1234567, 0, -1);
    // Attribute 1 is the strength that the rich sword's requirement of 30 is measured against.
    me->Attrib().SetValue(1, 20);
    me->Attrib().SetValue(7, 3);
    Learn(10002, 1);
    Learn(10003, 2);
}

void DescribeTest::TearDown() { SlotsTest::TearDown(); }

void DescribeTest::Learn(int id, int level) {
    SkillEntry e;
    e.id = static_cast<uint16_t>(id);
    e.level = static_cast<int8_t>(level);
    e.targetLow = 0x1;
    g_pSkillMgr->ApplySkillEntry(e, false);
}

CItem* DescribeTest::GiveRichSword(int container, int slot) {
    CItem* sword = Give(container, slot, 1002);
    if (!sword) return nullptr;
    uint8_t* a = sword->MutableAttribs();
    PutI16(a + itemattr::kStateWord, itemattr::kStateFlownUp);
    a[itemattr::kPlusLevel] = 2;
    PutI16(a + itemattr::kDurability, 37);
    PutI16(a + itemattr::kDurabilityMax, 40);
    a[itemattr::kSocketCount] = 5;
    // Each hole takes three bytes, a 16-bit id and a one-byte value, so the card 6001 at index 3
    // fills bytes 9 to 11. The last hole is counted but empty.
    const int holes[5][2] = {{47, 10}, {19, 5}, {118, 3}, {6001, 1}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        PutI16(a + itemattr::kSocketEntries + 3 * i, holes[i][0]);
        a[itemattr::kSocketEntries + 3 * i + 2] = static_cast<uint8_t>(holes[i][1]);
    }
    // Base attributes take four bytes each, a 16-bit id followed by a 16-bit value.
    const int base[3][2] = {{30, 12}, {32, 18}, {19, 4}};
    for (int i = 0; i < 3; ++i) {
        PutI16(a + itemattr::kBaseAttribs + 4 * i, base[i][0]);
        PutI16(a + itemattr::kBaseAttribs + 4 * i + 2, base[i][1]);
    }
    PutI16(a + itemattr::kRequirements, 5);
    PutI16(a + itemattr::kRequirements + 2, 30);  // strength 30: not met (20)
    PutI16(a + itemattr::kElementValue, 6);
    return sword;
}

void DescribeTest::ExpectGolden(const std::string& name, const std::string& gbk) {
    const fs::path file = yxtest::SourceDir() / "tests/gameapi/golden/tooltips" / (name + ".txt");
    const std::string text = platform::GbkToUtf8(gbk);
    // Setting the variable to anything, even an empty value, rewrites the file and compares
    // nothing.
    if (std::getenv("YX_UPDATE_GOLDEN")) {
        std::ofstream(file, std::ios::binary) << text;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << "golden text missing: " << file;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(text, want.str()) << "tooltip " << name << " differs from " << file;
}

namespace {
std::string Show(DescribeRequest& r, bool found) {
    std::ostringstream out;
    out << "[found] " << found << "\n[holes] " << r.holes << "\n[centre] " << r.centre << "\n[name]\n"
        << r.name << "\n[desc]\n" << r.desc << "\n[body]\n" << r.body << "\n";
    return out.str();
}
// The request points into these arrays, so a Buffers must outlive each use of its request.
struct Buffers {
    char name[256], desc[4096], body[4096];
    DescribeRequest Request(int container, int slot, bool prefix, bool brief) {
        DescribeRequest r;
        r.name = name, r.nameSize = sizeof name;
        r.desc = desc, r.descSize = sizeof desc;
        r.body = body, r.bodySize = sizeof body;
        r.container = container, r.slot = slot, r.prefix = prefix, r.brief = brief;
        return r;
    }
};
}  // namespace

// The buffers start uninitialised, so DescribeSlotThing has to terminate all three texts itself,
// even when it finds nothing.
std::string DescribeAll(int container, int slot, bool prefix, bool brief) {
    Buffers b;
    DescribeRequest r = b.Request(container, slot, prefix, brief);
    const bool found = DescribeSlotThing(r) != nullptr;
    return Show(r, found);
}

// Calls DescribeSkill directly, without a slot lookup, so found is always printed as 1. The
// buffers are zeroed first, so an output left unwritten reads as empty.
std::string DescribeSkillText(const CSkill& skill, int container, bool brief) {
    Buffers b;
    DescribeRequest r = b.Request(container, 0, true, brief);
    std::memset(b.name, 0, sizeof b.name);
    std::memset(b.desc, 0, sizeof b.desc);
    std::memset(b.body, 0, sizeof b.body);
    DescribeSkill(r, skill);
    return Show(r, true);
}

}  // namespace apitest
