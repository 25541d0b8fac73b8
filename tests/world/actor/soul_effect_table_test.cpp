// The soul-effect table and the fixed effect files of the actor's looks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/byte_reader.h"
#include "tests/world/support/world_fixture.h"
#include "world/actor/soul_effect_table.h"

namespace {

using worldtest::MakeTable;
using worldtest::WorldTest;

// Each test writes its own table into the temporary game directory, so the size of the records can
// be varied.
class SoulTable : public WorldTest {
protected:
    // Soul items and their effect numbers, in records of `size` bytes.
    void PutTable(int size) {
        // One id for each predicate, then 12345, which is listed but belongs to no slot, and
        // 29836, which is listed with the number 0.
        const int rows[][2] = {{29835, 9700}, {29850, 9701}, {24622, 9702}, {47505, 9703},
                               {24631, 9704}, {29890, 9705}, {12345, 9706}, {29836, 0}};
        Put("resbin/ov_souleffect.bin", MakeTable(size, 8, [&](int i, uint8_t* r) {
                bytes::StoreLe32(r, rows[i][0]);
                // The effect number takes the bytes 36 to 39, so a record shorter than 40 has no
                // room for it and the write would run past its end.
                if (size >= 40) bytes::StoreLe32(r + 36, rows[i][1]);
            }));
    }
};

TEST_F(SoulTable, PredicatesAndNumbersFromTheTable) {
    PutTable(40);
    struct Case {
        int id;
        bool glove, wing, cap, neck, shoe, cloth, look;
        int number;
    };
    // The ranges decide the kind and the table decides whether the id counts at all. 29836 and
    // 29837 are neighbours in the glove range, but only the listed one is a glove.
    const Case cases[] = {
        {29835, true, false, false, false, false, false, true, 9700},
        {29850, false, false, true, false, false, false, true, 9701},
        {24622, false, false, false, true, false, false, true, 9702},
        {47505, false, true, false, false, false, false, true, 9703},
        {24631, false, false, false, false, true, false, true, 9704},
        {29890, false, false, false, false, false, true, true, 9705},
        {12345, false, false, false, false, false, false, true, 9706},
        {29836, true, false, false, false, false, false, true, 0},   // listed, no effect
        {29837, false, false, false, false, false, false, false, 0},  // in range, not listed
    };
    // Every predicate is asked about every id, so an id that slips into a second kind shows up as
    // well.
    for (const Case& c : cases) {
        EXPECT_EQ(IsGloveSoulEffect(c.id), c.glove) << c.id;
        EXPECT_EQ(IsWingSoulEffect(c.id), c.wing) << c.id;
        EXPECT_EQ(IsCapSoulEffect(c.id), c.cap) << c.id;
        EXPECT_EQ(IsNeckRingEffect(c.id), c.neck) << c.id;
        EXPECT_EQ(IsShoeRingEffect(c.id), c.shoe) << c.id;
        EXPECT_EQ(IsClothSoulEffect(c.id), c.cloth) << c.id;
        EXPECT_EQ(IsLookSoulEffect(c.id), c.look) << c.id;
        EXPECT_EQ(GetSoulEffectNumber(c.id), c.number) << c.id;
    }
}

TEST_F(SoulTable, IsReadOnceAndKept) {
    PutTable(40);
    // This first question is what loads the table, so it has to come before the file is removed.
    EXPECT_EQ(GetSoulEffectNumber(29835), 9700);
    std::filesystem::remove(dir_.path() / "resbin/ov_souleffect.bin");
    // The table stays cached: asking again does not reopen the file.
    EXPECT_EQ(GetSoulEffectNumber(29850), 9701);
    // The predicates answer from the same cached table as the numbers.
    EXPECT_TRUE(IsGloveSoulEffect(29835));
}

TEST_F(SoulTable, ShortRecordsOrNoFileShowNothing) {
    PutTable(36);  // the effect number at +36 would be past the record
    // The id at the start of the record would still fit into 36 bytes, but a table with short
    // records is refused as a whole.
    EXPECT_FALSE(IsGloveSoulEffect(29835));
    EXPECT_EQ(GetSoulEffectNumber(29835), 0);
    EXPECT_NE(Log().find("ov_souleffect.bin: record size 36, 40 needed"), std::string::npos) << Log();
    // Without clearing the cache, the answers below could still come from the short table instead
    // of from the missing file.
    CResTableCache::Instance().Clear();
    std::filesystem::remove(dir_.path() / "resbin/ov_souleffect.bin");
    EXPECT_FALSE(IsLookSoulEffect(29835));
    EXPECT_EQ(GetSoulEffectNumber(29850), 0);
}

TEST_F(SoulTable, DemoTableShowsTheGloveSoul) {
    UseGameFiles({"resbin/ov_souleffect.bin"});
    EXPECT_TRUE(IsGloveSoulEffect(29835));
    EXPECT_EQ(GetSoulEffectNumber(29835), 9700);
    // The number is part of the file name: 9700 belongs to TFX9700.eff.
    EXPECT_TRUE(std::filesystem::exists(yxtest::GameDir() / "effect/TFX9700.eff")) << "demo effect missing";
}

// Needs no fixture, because these ranges and names are fixed in the code and read no table.
TEST(SoulEffectFiles, FixedRangesAndFiles) {
    // Both ranges include their ends, 47491 to 47500 and 40005 to 40007; the next line asks for
    // the ids just outside.
    for (int id : {47491, 47500, 40005, 40007}) EXPECT_TRUE(IsFaceSoulEffect(id)) << id;
    for (int id : {47490, 47501, 40004, 40008}) EXPECT_FALSE(IsFaceSoulEffect(id)) << id;
    EXPECT_TRUE(IsEffectSuitA(28997));
    EXPECT_FALSE(IsEffectSuitA(28998));
    EXPECT_TRUE(IsEffectSuitB(28998));

    // The lookups share one signature, so a function pointer lets a single loop check them all.
    struct FileCase {
        const char* (*fn)(int);
        int id;
        const char* file;  // null: none
    };
    // Cap numbers run along with the ids, 29849 to 8055 and 29857 to 8063, but 29858 repeats 8063
    // instead of going on to 8064, and 29859 has no file. In other places too, several ids share
    // one file, such as 40006 and 47536.
    const FileCase files[] = {
        {CapSoulEffectFile, 29849, "TFX8055_20.eff"}, {CapSoulEffectFile, 29856, "TFX8062_20.eff"},
        {CapSoulEffectFile, 29857, "TFX8063_20.eff"}, {CapSoulEffectFile, 29858, "TFX8063_20.eff"},
        {CapSoulEffectFile, 29859, nullptr},          {FaceSoulEffectFile, 40006, "TFX8096.eff"},
        {FaceSoulEffectFile, 47536, "TFX8096.eff"},   {FaceSoulEffectFile, 47491, "TFX8089.eff"},
        {FaceSoulEffectFile, 47492, "TFX8090.eff"},   {FaceSoulEffectFile, 47520, "TFX8091.eff"},
        {FaceSoulEffectFile, 47529, "TFX8092.eff"},   {FaceSoulEffectFile, 47531, "TFX8093.eff"},
        {FaceSoulEffectFile, 47532, "TFX8094.eff"},   {FaceSoulEffectFile, 47534, "TFX8095.eff"},
        {FaceSoulEffectFile, 47501, nullptr},         {SuitGlowEffectFile, 28708, "TFX9439.eff"},
        {SuitGlowEffectFile, 28716, "TFX9450.eff"},   {SuitGlowEffectFile, 28799, "TFX9561.eff"},
        {SuitGlowEffectFile, 28872, "TFX9593.eff"},   {SuitGlowEffectFile, 28706, nullptr},
        {SuitEffectFile, 21384, "TFX9163.eff"},       {SuitEffectFile, 28514, "TFX9163.eff"},
        {SuitEffectFile, 21442, "TFX9165.eff"},       {SuitEffectFile, 21388, nullptr},
        {NpcSuitEffectFile, 2774, "TFX9449.eff"},     {NpcSuitEffectFile, 2810, "TFX9515.eff"},
        {NpcSuitEffectFile, 2775, nullptr},
    };
    for (const FileCase& c : files) {
        const char* got = c.fn(c.id);
        if (!c.file)
            EXPECT_EQ(got, nullptr) << c.id;
        else
            EXPECT_STREQ(got, c.file) << c.id;
    }

    const char* standing = nullptr;
    const char* walking = nullptr;
    // Stops the test on failure, since the comparisons below read pointers that only a successful
    // call fills.
    ASSERT_TRUE(NeckRingEffectFiles(24622, standing, walking));
    EXPECT_STREQ(standing, "TFX9839.eff");
    EXPECT_STREQ(walking, "TFX9877.eff");
    // This ring uses the same file for standing and walking, unlike the one before it.
    ASSERT_TRUE(NeckRingEffectFiles(24620, standing, walking));
    EXPECT_STREQ(standing, "TFX9875.eff");
    EXPECT_STREQ(walking, "TFX9875.eff");
    ASSERT_TRUE(NeckRingEffectFiles(24627, standing, walking));
    EXPECT_STREQ(walking, "TFX9880.eff");
    EXPECT_FALSE(NeckRingEffectFiles(24628, standing, walking));
}

TEST(SoulEffectFiles, SpecialLookIdsAreNinetyNine) {
    int n = 0;
    // Each true adds 1. The total catches an id that was added or lost anywhere in the range,
    // which the samples below could miss.
    for (int id = 10000; id < 43000; ++id) n += IsSpecialLookId(id);
    EXPECT_EQ(n, 99);
    for (int id : {10124, 10691, 11765, 13488, 14679, 14698, 25614, 42449}) EXPECT_TRUE(IsSpecialLookId(id)) << id;
    // Several of these sit right next to a listed id: 10123 before 10124, 14680 after 14679 and
    // 42450 after 42449.
    for (int id : {10123, 10639, 13516, 14680, 42450}) EXPECT_FALSE(IsSpecialLookId(id)) << id;
    EXPECT_FALSE(IsSpecialEquipLook(10124));  // no item manager: no arm record
}

}  // namespace
