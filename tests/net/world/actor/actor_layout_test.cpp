// Every offset the handlers read is the offset the message description gives.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "net/map_enter.h"
#include "net/proto/codec.h"
#include "net/world/actor_msg_layout.h"
#include "tests/support/test_support.h"

namespace {

// The offset of a dotted field path in a message's decoded record (-1: none).
int FieldOffset(int id, const std::string& path) {
    // The descriptions come from the tables that CodecLoad reads, so this function is only useful
    // between CodecLoad and CodecRelease. An id without a description gives -1, the same answer as
    // an unknown field.
    TypeMeta meta = ServerMessageMeta(id);
    if (!meta) return -1;
    int base = 0;
    std::stringstream ss(path);
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(ss, part, '.')) parts.push_back(part);
    // Each part of the path is looked up by name among the entries of the current type, and then
    // the search moves into that entry's own type. For "data.player.name" the result is the offset
    // of data, plus that of player within data, plus that of name within player.
    for (size_t k = 0; k < parts.size(); ++k) {
        bool found = false;
        for (int i = 0; i < meta.EntryCount(); ++i) {
            TypeEntry e = meta.Entry(i);
            if (parts[k] != e.Name()) continue;
            found = true;
            // Only the entries of a struct have a distance of their own. In any other type they
            // start where the type itself starts and add 0. The sum is made before the test for
            // the last part, so the returned offset includes the final field.
            base += meta.IsStruct() ? e.Offset() : 0;
            if (k + 1 == parts.size()) return base;
            // This replaces the type whose entries the inner loop is counting, so the break has to
            // follow at once; another round would compare the same name with the nested type's
            // entries.
            meta = meta.Nested(e);
            break;
        }
        // A misspelt or renamed part ends the search here, so the caller sees -1 instead of the
        // offset reached so far.
        if (!found) return -1;
    }
    // Reached only with an empty path, which splits into no parts; otherwise the last part either
    // returns its offset or fails above.
    return -1;
}

// One row of the comparison: a message id, a dotted path for FieldOffset and the constant that
// must equal its result.
struct Field {
    int id;
    const char* path;
    int offset;
};

TEST(ActorLayout, OffsetsAndSizesAreThoseOfTheDescriptions) {
    // A failed load stops the test here, before any description is asked for.
    ASSERT_EQ(CodecLoad((yxtest::GameDir() / "resbin/ov_cs.bin").string()), 0) << "message tables missing";
    namespace aa = actor_appear;
    namespace me = map_enter;
    // kCamp stands in two rows, for the player and for the monster, so one constant holds for both
    // only while the two fields share an offset.
    const Field fields[] = {
        {2, "mapFile", me::kMapFile}, {2, "mapKind", me::kMapKind}, {2, "mapChangeOnly", me::kMapChangeOnly},
        {2, "channelFilter", me::kChannelFilter}, {2, "gameMaster", me::kGameMaster},
        {2, "items", me::kItems}, {2, "equips", me::kEquips}, {2, "skills", me::kSkills}, {2, "serverSeconds", me::kServerSeconds},
        {2, "moneyLow", me::kMoneyLow}, {2, "equipSet", me::kEquipSet}, {2, "shortcuts", me::kShortcuts},
        {2, "petCount", me::kPetCount}, {2, "summonedPet", me::kSummonedPet}, {2, "pets", me::kPets}, {2, "options", me::kOptions},
        {2, "battleCamp", me::kBattleCamp}, {2, "honourPoints", me::kHonourPoints},
        {2, "fightTeam", me::kFightTeam}, {2, "fightTeamState", me::kFightTeamState},
        {2, "ordinaryTitleCount", me::kOrdinaryTitles}, {2, "ordinaryTitle", me::kOrdinaryTitles + 258},
        {2, "titleLists", me::kTitleLists}, {2, "ancientCards", me::kAncientCards},
        {4, "kind", aa::kKind}, {4, "data.player.name", aa::kName}, {4, "data.player.profession", aa::kProfession},
        {4, "data.player.flags", aa::kFlags}, {4, "data.player.visibility", aa::kVisibility},
        {4, "data.player.teamName", aa::kTeamName}, {4, "data.player.clanName", aa::kClanName},
        {4, "data.player.masterName", aa::kMasterName}, {4, "data.player.shopName", aa::kShopName},
        {4, "data.player.attribCount", aa::kAttribCount}, {4, "data.player.attribs", aa::kAttribs},
        {4, "data.player.equipCount", aa::kEquipCount}, {4, "data.player.equips", aa::kEquips},
        {4, "data.player.dealing", aa::kDealing}, {4, "data.player.level", aa::kLevel},
        {4, "data.player.covenantId", aa::kCovenantId}, {4, "data.player.options", aa::kOptions},
        {4, "data.player.looks", aa::kLooks}, {4, "data.player.camp", aa::kCamp}, {4, "data.player.hpPercent", aa::kHpPercent},
        {4, "data.player.attrib133", aa::kAttrib133}, {4, "data.monster.templateId", aa::kMonsterTemplate},
        {4, "data.monster.lifePercent", aa::kMonsterLife}, {4, "data.monster.attribCount", aa::kMonsterAttribCount},
        {4, "data.monster.text1", aa::kMonsterText1}, {4, "data.monster.value2", aa::kMonsterValue2},
        {4, "data.monster.camp", aa::kCamp}, {4, "data.npc.templateId", aa::kNpcTemplate}, {4, "data.npc.markCount", aa::kMarkCount},
        {4, "data.npc.marks", aa::kMarks}, {4, "data.npc.timer", aa::kNpcTimer}, {4, "data.drop.owner", aa::kDropOwner},
        {4, "data.drop.name", aa::kDropName}, {4, "data.drop.entries", aa::kDropEntries}, {4, "data.drop.stackFlag", aa::kDropStackFlag},
        {4, "data.drop.stackCount", aa::kDropStackCount}, {4, "data.pet.name", aa::kPetName}, {4, "data.pet.elite", aa::kPetElite},
        {4, "data.pet.rideForm", aa::kPetRideForm}, {4, "data.pet.captionFlag", aa::kPetCaptionFlag},
        {5, "path", self_move::kPath}, {5, "petFlag", self_move::kPetFlag}, {6, "speed", actor_move::kSpeed},
        {6, "path", actor_move::kPath}, {7, "vanish", actor_leave::kVanish}, {15, "x", actor_cast::kX},
        {16, "count", skill_result::kCount}, {16, "targets", skill_result::kTargets},
        {16, "targets.hits", skill_result::kTargets + skill_target::kHits}, {17, "code", actor_state::kCode},
        {17, "data", actor_state::kData}, {17, "x", actor_state::kX}, {17, "y", actor_state::kY},
        {22, "count", npc_dialog::kCount}, {22, "entries", npc_dialog::kEntries}, {26, "id", npc_service::kId},
        {39, "x", actor_dash::kX}, {40, "stallText", actor_action::kStallText}, {41, "value", team_member_value::kValue},
        {113, "flag", actor_flag::kFlag}, {114, "value", actor_timer::kValue}, {115, "parts", preview_avatar::kParts},
    };
    // A mismatch is reported and the loop goes on, so one run lists all the wrong rows. An actual
    // value of -1 means the path was not found, not that the field moved.
    for (const Field& f : fields) EXPECT_EQ(FieldOffset(f.id, f.path), f.offset) << f.id << " " << f.path;
    // Each message id used in the table above has its size here too. The tests of the handlers
    // build their bodies with these constants, so a size that differs from the description would
    // give them bodies of the wrong length.
    const struct {
        int id, size;
    } sizes[] = {{2, me::kBodySize},           {4, aa::kBodySize},           {5, self_move::kBodySize},
                 {6, actor_move::kBodySize},   {7, actor_leave::kBodySize},  {15, actor_cast::kBodySize},
                 {16, skill_result::kBodySize}, {17, actor_state::kBodySize}, {22, npc_dialog::kBodySize},
                 {26, npc_service::kBodySize}, {39, actor_dash::kBodySize},  {40, actor_action::kBodySize},
                 {41, team_member_value::kBodySize}, {113, actor_flag::kBodySize}, {114, actor_timer::kBodySize},
                 {115, preview_avatar::kBodySize}};
    for (const auto& s : sizes) EXPECT_EQ(ServerMessageMeta(s.id).RecordSize(), s.size) << s.id;
    // Released last, because both loops above still read the descriptions.
    CodecRelease();
}

}  // namespace
