// Every builder row as golden record bytes: what leaves, under which id, and
// that the record encodes and decodes back to itself through the tables.
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "net/net_client.h"
#include "net/requests/chat_requests.h"
#include "net/requests/feature_requests.h"
#include "net/requests/item_requests.h"
#include "net/requests/move_requests.h"
#include "net/requests/npc_requests.h"
#include "net/requests/player_requests.h"
#include "net/requests/social_requests.h"
#include "net/requests/family_requests.h"
#include "net/requests/storage_requests.h"
#include "net/world/world_message_features.h"
#include "world/actor/player_actor.h"
#include "core/md5.h"
#include "net/secu_lock.h"
#include "net/world_requests_net.h"
#include "world/item/item.h"
#include "net/requests/trade_requests.h"
#include "net/world/service_msgs.h"
#include "gfx/path/path_finder.h"
#include "tests/net/requests/requests_fixture.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace reqtest {

// Builds the expected record from a compact layout of "offset:hexbytes" parts separated by spaces.
// The result starts as all zeros, so a layout names just the bytes that matter and an empty layout
// means a record of zeros. For example, "0:03 1:f401" with size 4 gives 03 f4 01 00. Hex digits
// must come in pairs, offsets are decimal, and where two parts overlap the later one wins.
std::vector<uint8_t> Golden(const std::string& layout, int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size), 0);
    size_t i = 0;
    while (i < layout.size()) {
        while (i < layout.size() && layout[i] == ' ') ++i;
        if (i >= layout.size()) break;
        // The offset is the decimal text between the current position and the colon; in "13:2d"
        // that is 13, and reading then resumes at the "2d".
        const size_t colon = layout.find(':', i);
        int at = std::stoi(layout.substr(i, colon - i));
        i = colon + 1;
        // Consumes two hex digits per byte until the space that ends the part. The offset advances
        // with each byte, so "7:6162" fills bytes 7 and 8.
        while (i + 1 < layout.size() && layout[i] != ' ') {
            const int byte = std::stoi(layout.substr(i, 2), nullptr, 16);
            // Bytes past the end of the record are dropped rather than growing it, so the returned
            // vector keeps exactly the size asked for.
            if (at < size) out[static_cast<size_t>(at)] = static_cast<uint8_t>(byte);
            ++at;
            i += 2;
        }
    }
    return out;
}

// Turns bytes into lowercase hex with trailing zeros removed, which lets buffers be compared by
// content without their zero padding. Zeros before the last nonzero byte stay: 00 05 00 00 00
// becomes "0005". An all-zero buffer becomes the empty string, so two such buffers of different
// lengths compare equal here.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    // Two hex digits and the terminating null take three of the four bytes.
    char b[4];
    size_t last = bytes.size();
    while (last > 0 && bytes[last - 1] == 0) --last;
    for (size_t i = 0; i < last; ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        s += b;
    }
    return s;
}

namespace {

// Repeats a hex pair so that long uniform fields can be written in a layout: Rep("22", 40) stands
// for forty bytes of 0x22. A count of zero or less gives an empty string.
std::string Rep(const char* hex, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += hex;
    return s;
}

// Position bytes handed to the id 108 builders. They come out at the head of those records as
// "0:03 1:04 2:10000000", that is, two single bytes and then 16 as a little-endian 32-bit number.
const uint8_t kUsed[6] = {3, 4, 0x10, 0, 0, 0};

// One case of a table: the builder call, the message id it should leave under and the record it
// should produce. Rows run in table order against the same player and world state, so a row may
// depend on what earlier rows set up. Reordering or removing rows can change the result of later
// ones.
struct Row {
    const char* name;
    std::function<void()> call;
    int id;  // -1: nothing leaves
    // In the layout syntax of Golden(). With a valid id, an empty string still expects a message,
    // one whose record is all zeros, as in the "skill start cleared" row; with id -1 it is not
    // looked at.
    std::string golden;
};

// Adds the table check to the shared request fixture. The fixture supplies the list of sent
// messages, the player and the world data that the rows work on.
class RequestGolden : public RequestTest {
protected:
    // Runs one row and compares what it sent. The list of sent messages is emptied first so the
    // count covers this row alone, but player, NPC and panel state are left as they are. The fatal
    // assertion returns from this function only, so a failed row does not stop the caller's loop.
    void Check(const Row& row) {
        SCOPED_TRACE(row.name);
        sent.clear();
        row.call();
        if (row.id < 0) {
            EXPECT_TRUE(sent.empty()) << "sent " << (sent.empty() ? 0 : sent[0].id);
            return;
        }
        // This must be fatal, because the next line reads sent[0], which does not exist when
        // nothing was sent.
        ASSERT_EQ(sent.size(), 1u);
        ExpectRecord(sent[0], row.id, row.golden);
    }
};

// Covers walking, turning, skills and poses. Positions and other numbers are little-endian in the
// records, so the 2c010000 and 90010000 in the stop, turn and pose rows are the player's place at
// 300, 400.
TEST_F(RequestGolden, MovementCombatAndPose) {
    MovePath path;
    path.AddPoint(10, 20);
    path.AddPoint(30, 40);
    path.AddPoint(50, 60);
    MovePath longPath;
    // Forty points, (0,0) to (39,39), are more than one walk record carries; the builder is
    // expected to keep the first 31.
    for (int i = 0; i < 40; ++i) longPath.AddPoint(i, i);
    std::string longPoints;
    // Starts at 1 because point 0 has its own fields at offsets 5 and 9. The remaining 30 points
    // follow from offset 14, eight bytes each, so the last one ends just before offset 254.
    for (int i = 1; i <= 30; ++i) {
        char b[20];
        // One point is sixteen hex digits, which with the terminator fits the 20 bytes.
        // Coordinates stay at 30 or below, so a single byte and three zero bytes spell the whole
        // 32-bit value.
        std::snprintf(b, sizeof b, "%02x000000%02x000000", i, i);
        longPoints += b;
    }
    // The count at offset 13 leaves out the first point: the three-point walk says 2, and the walk
    // cut to 31 points says 0x1e, which is 30. Stop and turn use the same id 5 with 0x63 at offset
    // 4, and there offset 13 holds the halved facing instead of a count. A null path is how a stop
    // is asked for.
    const Row rows[] = {
        {"walk", [&] { CmdMove(5, &path, false); }, 5, "0:05000000 4:00 5:0a000000 9:14000000 13:02 14:1e000000 18:28000000 22:32000000 26:3c000000"},
        {"walk cut to 31 points", [&] { CmdMove(5, &longPath, false); }, 5, "0:05000000 4:00 5:00000000 9:00000000 13:1e 14:" + longPoints},
        {"stop", [] { CmdMove(6, nullptr, false); }, 5, "0:06000000 4:63 5:2c010000 9:90010000 13:2d"},
        {"pet without a pet", [] { CmdMove(6, nullptr, true); }, -1, ""},
        {"turn", [] { CmdTurn(7); }, 5, "0:07000000 4:63 5:2c010000 9:90010000 13:2d"},
        {"skill start", [] { CmdSkillStart(55, 10, 20, 300, 9); }, 39, "0:09000000 4:37000000 8:2c01 12:01 13:0a000000 17:14000000"},
        {"skill start cleared", [] { CmdSkillStartClear(); }, 39, ""},
        {"skill release", [] { CmdSkillRelease(55, 10, 20, 300, 9, 2); }, 15, "0:09000000 4:37000000 8:2c01 10:02 11:01 12:0a000000 16:14000000"},
        {"skill release cleared", [] { CmdSkillReleaseClear(); }, 15, ""},
        {"skill at a point", [] { CmdSkillAtPos(55, 10, 20, 9, 300); }, 16, "0:09000000 4:37000000 8:01 9:0a000000 13:14000000"},
        {"sit", [] { CmdDoAction(2); }, 17, "0:0200 2:2c010000 6:90010000 10:2d"},
        {"stand", [] { CmdDoAction(0); }, 17, "0:0000 2:2c010000 6:90010000 10:2d"},
        {"another pose is not sent", [] { CmdDoAction(7); }, -1, ""},
        {"wing shown", [] { CmdShowFlyWing(1); }, 17, "0:0500 11:01"},
    };
    // Poses 2 and 0 are sent while 7 is refused without a message, and the wing row shares id 17
    // but fills byte 11 instead of the position fields.
    for (const Row& r : rows) Check(r);
}

// Requests are built in one shared buffer, so bytes of a long message could leak into a shorter
// one sent after it. A long chat line followed by a five-byte pick-up shows that nothing is
// carried over.
TEST_F(RequestGolden, TwoRequestsInARowShareNoBytes) {
    CmdChat(nullptr, "a long line that fills the text field", 0, 0);
    CmdItemPickUp(5);
    ASSERT_EQ(sent.size(), 2u);
    // The pick-up record is a zero op byte followed by the number 5 as four little-endian bytes;
    // Hex() drops the last three zeros.
    EXPECT_EQ(Hex(sent[1].record), "0005");
    const uint8_t* buffer = GetRequestBuffer();
    // Starts at 5 because bytes 0 to 4 belong to the pick-up record itself. Anything nonzero
    // beyond that would be left over from the chat text.
    for (int i = 5; i < 64; ++i) EXPECT_EQ(buffer[i], 0) << i;
}

// The facing travels in one byte as half the degrees. 358 would not fit in a byte, but 358 / 2 =
// 179 does. The price is a resolution of two degrees.
TEST_F(RequestGolden, FacingOf358DegreesIs179) {
    me->SetDirection(358.0f);
    CmdTurn(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].record[13], 179);
}

// Covers item requests, which leave under ids 23, 99, 108 and 120. Which id is used can depend on
// an argument, as the two soul part rows show.
TEST_F(RequestGolden, Items) {
    // 400 cells are a full 20 x 20 grid, so the row that asks for size 20 has an array of that
    // size behind it even though the builder cuts it to 14.
    uint8_t grid[400];
    std::fill(std::begin(grid), std::end(grid), 7);
    const uint8_t small[4] = {1, 2, 3, 4};
    // Two eight-byte item positions in the shape FillItemPos() writes: container, slot, 32-bit id,
    // 16-bit amount. They differ in slot and id, so the golden record shows which of the two was
    // sent.
    const uint8_t soulA[8] = {3, 6, 0x34, 0x12, 0, 0, 1, 0}, soulB[8] = {5, 7, 0x99, 0, 0, 0, 1, 0};
    // Each entry takes twelve bytes on the wire, in widths 4, 2, 2 and 4. The first starts at
    // offset 5 and the second at 17.
    const RackEntry rack[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // The grid rows carry the side's square as a 16-bit length at offset 11: size 2 gives 4 cells,
    // size 20 is cut to 14 and gives 196 (0xc4), and a negative size gives length 0 with no cells.
    // For a soul part, the flag picks the second position with the op 0x19 at offset 6 under id
    // 108, or the first position with the op at offset 0 under id 23.
    const Row rows[] = {
        {"pick up", [] { CmdItemPickUp(4242); }, 23, "0:00 1:92100000"},
        {"drop", [] { CmdItemDrop(1, 3, 5, 100, 200); }, 23, "0:01 1:01 2:03 3:05000000 7:64000000 11:c8000000"},
        {"drop of none", [] { CmdItemDrop(1, 3, 0, 100, 200); }, -1, ""},
        {"use", [] { CmdItemUse(0, 4, 7001); }, 23, "0:02 1:05 2:04 3:591b0000"},
        {"wear", [] { CmdItemWear(2, 5, 1); }, 23, "0:03 1:02 2:05 3:01"},
        {"equip", [] { CmdItemEquip(1, 2, 3); }, 23, "0:04 1:01 2:02 3:03"},
        {"shortcut", [] { CmdSetShortcut(3, 1, 500); }, 23, "0:05 1:03 2:01 3:f401"},
        {"shortcut cleared", [] { CmdClearShortcut(3); }, 23, "0:06 1:03"},
        {"move", [] { CmdItemMove(2, 8, 4, 10); }, 23, "0:07 1:02 2:04 3:08 4:0a000000"},
        {"trade money", [] { CmdDealMoney(1000); }, 23, "0:0a 1:e8030000"},
        {"fire type 2 x 2", [&] { CmdFireTypeConfirm(3, 6, 99, small, 2); }, 23, "0:02 1:03 2:06 3:63000000 7:b5010000 11:0400 13:01020304"},
        {"fire type 20 is cut to 14", [&] { CmdFireTypeConfirm(3, 6, 99, grid, 20); }, 23,
         "0:02 1:03 2:06 3:63000000 7:b5010000 11:c400 13:" + Rep("07", 196)},
        {"fire type negative", [&] { CmdFireTypeConfirm(3, 6, 99, grid, -2); }, 23, "0:02 1:03 2:06 3:63000000 7:b5010000"},
        {"use on a target", [] { CmdItemUseOnTarget(1, 2, 7001); }, 120, "0:01 1:02 2:591b0000"},
        {"called NPC closed", [] { CmdCalledNpcClose(88); }, 108, "6:04 7:58000000"},
        {"transport use", [] { CmdTransportItemUse(kUsed, 55); }, 108, "0:03 1:04 2:10000000 6:00 7:37000000"},
        {"transport text", [] { CmdTransportInfo(kUsed, "ab", 1); }, 108, "0:03 1:04 2:10000000 6:01 7:01 8:6162"},
        {"use on an item", [] { CmdItemUseOnItem(kUsed, 1, 2, 9); }, 108, "0:03 1:04 2:10000000 6:02 7:09000000 11:01 12:02"},
        {"call an NPC", [] { CmdCallNpc(kUsed, 1, 2); }, 108, "0:03 1:04 2:10000000 6:03 7:01000000 11:02000000"},
        {"use with a value", [] { CmdItemUseEx(kUsed, 3, 5, 77, 30); }, 108, "0:03 1:04 2:10000000 6:1e 7:03 8:05 9:4d000000"},
        {"use kind 10", [] { CmdItemUseKind10(1, 2, 35680); }, 108, "0:01 1:02 2:608b0000 6:0a"},
        {"use kind 11", [] { CmdItemUseKind11(1, 2, 35681); }, 108, "0:01 1:02 2:618b0000 6:0b"},
        {"soul part on its compose item", [&] { CmdSoulPartItemUse(soulA, soulB, 1, 2, 9, 25, true); }, 108,
         "0:05 1:07 2:99000000 6:19 7:01 8:02 9:09000000"},
        {"soul part otherwise", [&] { CmdSoulPartItemUse(soulA, soulB, 1, 2, 9, 25, false); }, 23, "0:19 1:06 2:34120000 6:01 7:02 8:09000000"},
        {"rack query", [] { CmdRackInfoQuery(3, 1, 77); }, 99, "0:01 1:4d000000 5:01 6:03"},
        {"rack buy", [&] { CmdRackBuy(rack, 2); }, 99, "0:02 1:02000000 5:010000000200030004000000 17:050000000600070008000000"},
        {"rack buy of nothing", [&] { CmdRackBuy(rack, 0); }, -1, ""},
        {"hot goods", [&] { CmdBuyOneHotGoods(&rack[0]); }, 99, "0:02 1:01000000 5:010000000200010004000000 1541:01"},
    };
    // Record order need not follow argument order: CmdItemMove(2, 8, 4, 10) writes 2, 4, 8, 10,
    // and the rack query writes its last argument first. A drop of amount 0 and a rack purchase of
    // 0 entries send nothing. The hot goods row sends 1 in place of the entry's third value 3 and
    // sets the byte at 1541, which is 5 + 128 x 12.
    for (const Row& r : rows) Check(r);
}

// Covers the player's own operations, from skills and revival to titles, tasks and modes. Several
// rows check how an argument is clamped or which fields a kind leaves out.
TEST_F(RequestGolden, PlayerOperations) {
    // Just the nonzero entries are sent. The record starts with a 16-bit count of 2, followed by
    // key and value pairs: index 0 goes out as key 1 with value 2, and index 5 as key 61 (0x3d)
    // with value 5.
    const int32_t pending[6] = {2, 0, 0, 0, 0, 5};
    const uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t set[40], target[41];
    std::fill(std::begin(set), std::end(set), 0x22);
    std::string targetHex;
    // The bytes run from 1 to 41, all different and nonzero, so a shifted or shortened copy would
    // show in the comparison. The record needs the full 41 bytes; the row that passes 40 expects
    // no message.
    for (int i = 0; i < 41; ++i) {
        target[i] = static_cast<uint8_t>(i + 1);
        char b[4];
        std::snprintf(b, sizeof b, "%02x", i + 1);
        targetHex += b;
    }
    // The three task list rows must stay in this order. The first request marks the list as asked
    // for, the second is held back by that mark, and ResetTaskListRequested() clears it so that
    // the third goes out again. The pk mode is clamped to 0 through 5, so 9 becomes 5 and -3
    // becomes 0.
    const Row rows[] = {
        {"forget", [] { CmdSkillForget(300); }, 14, "0:02 1:2c01"},
        {"upgrade", [] { CmdSkillUpgrade(300, 2); }, 14, "0:03 1:2c01 3:0200"},
        {"revive", [] { CmdRevive(); }, 18, "0:00"},
        {"auto revive", [] { CmdAutoRevive(); }, 18, "0:01"},
        {"points", [&] { CmdConfirmUsePoints(pending); }, 19, "0:0200 2:0100 4:0200 6:3d00 8:0500"},
        {"title refresh", [] { CmdTitleRefresh(); }, 28, "0:02"},
        {"record 0", [&] { CmdPlayerRecordReport(0, record); }, 28, "0:03 1:0102030405060708"},
        {"record 1", [&] { CmdPlayerRecordReport(1, record); }, 28, "0:07 1:0102030405060708"},
        {"hair style", [] { CmdChangeFigure(true, 9); }, 28, "0:04 1:02 2:09"},
        {"hair colour", [] { CmdChangeFigure(false, 9); }, 28, "0:04 1:00 2:09"},
        {"learn", [] { CmdSkillLearn(301); }, 28, "0:05 1:2d01"},
        {"title kind 0", [] { CmdPlayerTitle(0, 4, 500); }, 28, "0:06 1:00 2:04 3:f401"},
        {"title kind 1", [] { CmdPlayerTitle(1, 4, 500); }, 28, "0:06 1:01 2:f401"},
        {"title kind 2", [] { CmdPlayerTitle(2, 4, 500); }, 28, "0:06 1:02"},
        {"task list", [] { CmdTaskRequireList(); }, 29, "0:00"},
        {"task list twice on a map", [] { CmdTaskRequireList(); }, -1, ""},
        {"task list on the next map", [] { ResetTaskListRequested(); CmdTaskRequireList(); }, 29, "0:00"},
        {"task cancel", [] { CmdTaskCancel(12); }, 29, "0:01 1:0c00"},
        {"work end", [] { CmdEndWork(); }, 40, "0:00"},
        {"broadcast number", [] { CmdBroadcastNumber(12345); }, 41, "37:39300000"},
        {"pk mode 3", [] { CmdSetPkMode(3); }, 49, "0:00040000 4:03000000"},
        {"pk mode 9 is 5", [] { CmdSetPkMode(9); }, 49, "0:00040000 4:05000000"},
        {"pk mode -3 is 0", [] { CmdSetPkMode(-3); }, 49, "0:00040000 4:00000000"},
        {"view equipment", [] { CmdViewEquip("abc"); }, 50, "0:616263"},
        {"box answer", [] { CmdBoxAnswer(7, true); }, 55, "0:07 1:01"},
        {"summon refused", [] { CmdSummonReply(2, false); }, 58, "0:02 1:00"},
        {"second password", [] { CmdVerifyPwd2nd(123456, 2, 1, "pw"); }, 61, "0:40e20100 4:02000000 8:01 9:7077"},
        {"bargain", [] { CmdEnableBargain(3); }, 94, "0:03"},
        {"bargain status", [] { CmdClearBargainStatus(5); }, 96, "0:05000000"},
        {"stones", [] { CmdBowlderChange(9, 2); }, 104, "0:09000000 4:02"},
        {"map target", [&] { CmdMapTargetMove(target, 41); }, 110, "0:" + targetHex},
        {"map target short", [&] { CmdMapTargetMove(target, 40); }, -1, ""},
        {"wear set", [&] { CmdSetChangeWears(set); }, 115, "0:00 1:" + Rep("22", 40)},
        {"wear change", [] { CmdChangeWears(); }, 115, "0:01"},
        {"jade revive", [] { CmdJadeRevive(); }, 117, "0:00"},
        {"special revive", [] { CmdSpecialRevive(); }, 119, "0:00"},
        {"instance timer", [] { CmdPWorldTimer(2); }, 1111, "0:02"},
        {"master introduction", [] { CmdRegMasterIntroduce(3, "hi"); }, 48, "0:03000000 4:6869"},
    };
    // The title kinds decide what follows the kind byte: kind 0 sends both values, kind 1 moves
    // the second value up to offset 2, and kind 2 sends neither.
    for (const Row& r : rows) Check(r);
}

// The sent copy must hold the password while the shared buffer no longer does. Without the wipe
// the text would stay in memory until another request overwrote it.
TEST_F(RequestGolden, SecondPasswordLeavesNoTraceInTheBuffer) {
    CmdVerifyPwd2nd(1, 2, 1, "secret");
    ASSERT_EQ(sent.size(), 1u);
    // Builds the string from offset 9 up to the first zero byte, so it relies on the zero padding
    // behind the password.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].record.data() + 9)), "secret");
    const uint8_t* buffer = GetRequestBuffer();
    for (int i = 0; i < 137; ++i) EXPECT_EQ(buffer[i], 0) << i;
}

// Covers pets, wings, two-person actions, time-limited wear, fight teams and soul switches. These
// leave under ids 43, 90, 1112 and 1114.
TEST_F(RequestGolden, PetsFeaturesFightTeamsAndSouls) {
    // The second argument of CmdPetSummon is the slot currently selected. Asking for another slot
    // summons it; asking for -1 or for the selected slot itself recalls, and then the record
    // carries the selected slot, 1. Mount 13007 goes out as 7, which is its distance from 13000
    // and not its low byte (0xcf).
    const Row rows[] = {
        {"summon", [] { CmdPetSummon(2, 1); }, 43, "0:00 1:01 2:02"},
        {"recall by -1", [] { CmdPetSummon(-1, 1); }, 43, "0:00 1:00 2:01"},
        {"recall the selected", [] { CmdPetSummon(1, 1); }, 43, "0:00 1:00 2:01"},
        {"ride 13007", [] { CmdRideMount(13007, true); }, 43, "0:01 1:00 2:01 3:07"},
        {"pet value", [] { CmdSetPetValue(9); }, 43, "0:02 1:0100 3:0900 5:0100"},
        {"nick name cut", [] { CmdSetPetNickName("abcdefghijklmno"); }, 43, "0:03 1:6162636465666768696a"},
        {"cannot hide", [] { CmdSetPetCanNotHide(1); }, 43, "0:05 1:01"},
        {"invite to ride", [] { CmdInviteHorse(55); }, 43, "0:07 1:37000000"},
        {"ride answer", [] { CmdHorseInviteReply(true, "ab"); }, 43, "0:08 1:01 2:6162"},
        {"ride end", [] { CmdExitHorseStat(); }, 43, "0:09 1:01"},
        {"wing", [] { CmdShowHideWing(1); }, 43, "0:0a 1:01"},
        {"vote", [] { CmdFamilyVote(1, 10, 0, 5, 6); }, 90, "0:00 1:02 2:0a000000 10:05000000 14:06000000"},
        {"vote closed", [] { CmdCloseVoteDlg(); }, 90, "0:02"},
        {"big avatar", [] { CmdSetShowBigAvatar(1); }, 90, "0:06 1:01"},
        {"two-person invite", [] { CmdInviteAvatarAct(55); }, 90, "0:07 1:01 2:37000000"},
        {"two-person answer", [] { CmdAvatarActReply(true, "ab"); }, 90, "0:07 1:02 2:01 3:6162"},
        {"single action", [] { CmdSingleAvatarAct(); }, 90, "0:07 1:03"},
        {"action end", [] { CmdExitAvatarActState(); }, 90, "0:07 1:04"},
        {"suit", [] { CmdSuitChange(3); }, 90, "0:13 1:01 2:03"},
        {"time-limited wear", [] { CmdConfirmWearTimeLimited(1, 2, 3); }, 90, "0:18 1:01 2:01 3:02 4:03"},
        {"time-limited use", [] { CmdTimeLimitedUse(1, 2, 3); }, 90, "0:18 1:02 2:01 3:02 4:03"},
        {"time-limited expiry", [] { CmdTimeLimitedExpired(1, 2); }, 90, "0:18 1:04 2:01 3:02"},
        {"fashion flag", [] { CmdSetFashionShowFlag(1); }, 90, "0:18 1:05 2:01"},
        {"time-limited of another", [] { CmdShowTimelimitedOther("ab"); }, 90, "0:18 1:06 2:6162"},
        {"fight team", [] { CmdCreateFtTeam("ab"); }, 1112, "0:01 1:6162"},
        {"fight team invite", [] { CmdFtInvitePlayer("ab"); }, 1112, "0:02 1:6162"},
        {"fight team invite answer", [] { CmdFtInviteReply(true, "ab"); }, 1112, "0:03 1:01 2:6162"},
        {"fight team apply", [] { CmdApplyFtTeam("ab", 9); }, 1112, "0:04 1:09000000 5:6162"},
        {"fight team apply answer", [] { CmdFtApplyReply(false, "ab"); }, 1112, "0:05 1:00 2:6162"},
        {"fight team remove", [] { CmdFtDelPlayer("ab"); }, 1112, "0:06 1:6162"},
        {"shoe ring", [] { CmdSetSelfShoeRing(1); }, 1114, "0:07 1:01"},
        {"glove soul", [] { CmdSetSelfGloveSoul(1); }, 1114, "0:0d 1:01"},
        {"wing soul", [] { CmdSetSelfWingSoul(0); }, 1114, "0:13"},
        {"cloth soul", [] { CmdSetSelfClothSoul(1); }, 1114, "0:19 1:01"},
        {"neck ring soul", [] { CmdSetSelfNeckRingSoul(1); }, 1114, "0:1f 1:01"},
        {"face soul", [] { CmdSetSelfFaceSoul(1); }, 1114, "0:25 1:01"},
        {"cap soul", [] { CmdSetSelfCapSoul(1); }, 1114, "0:2b 1:01"},
    };
    // A nickname is cut to ten bytes, so "abcdefghijklmno" ends at "j". The soul switches share
    // one record shape and have op codes six apart, from 0x07 for the shoe ring to 0x2b for the
    // cap; a switch turned off shows just its op, because the value byte is 0.
    for (const Row& r : rows) Check(r);
}

// Covers player trade, stall requests and consignment. The trade rows depend on the NPC
// interaction state, whose first field is the state and whose second is the other side's id.
TEST_F(RequestGolden, TradeStallAndConsignment) {
    NpcInteract& n = data->npcInteract();
    // The check for the manager turns a missing one into a failed assertion below instead of a
    // null dereference.
    CItemContainer* jade = g_pItemMgr ? g_pItemMgr->GetContainer(kConsignJadeContainer) : nullptr;
    CItemContainer* goods = g_pItemMgr ? g_pItemMgr->GetContainer(kConsignGoodsContainer) : nullptr;
    ASSERT_NE(jade, nullptr);
    ASSERT_NE(goods, nullptr);
    // Stages the goods the consignment rows look up: id 5000 in slot 2 of the jade container, and
    // id 5001 in slot 1 of the goods container. Slot 4 stays empty for the row that must send
    // nothing.
    ASSERT_NE(jade->SetAt(2, 5000, kItemBag, 1), nullptr);
    ASSERT_NE(goods->SetAt(1, 5001, kItemBag, 1), nullptr);
    // The "cancel" row sets state 4 with partner 66, and the lock and complete rows after it still
    // rely on that partner, which is the 0x42 in their records. With state 0 a cancel sends
    // nothing. State 6 blocks viewing a stall.
    const Row rows[] = {
        {"trade asked", [] { CmdDealRequest(55); }, 26, "0:00 1:37000000"},
        {"trade agreed", [] { CmdDealReply(55, true); }, 26, "0:01 1:37000000"},
        {"trade refused", [] { CmdDealReply(55, false); }, 26, "0:02 1:37000000"},
        {"cancel outside a trade", [&] { n = NpcInteract{0, 66, 0}; CmdCancelDeal(); }, -1, ""},
        {"cancel", [&] { n = NpcInteract{4, 66, 0}; CmdCancelDeal(); }, 26, "0:03 1:42000000"},
        {"lock", [] { CmdLockDealItem(500); }, 26, "0:04 1:42000000 5:f4010000"},
        {"complete", [] { CmdCompleteDeal(); }, 26, "0:05 1:42000000"},
        {"stall name", [] { CmdSetStallName("ab"); }, 38, "0:08 1:6162"},
        {"stall without a name", [] { CmdSetStallName(nullptr); }, -1, ""},
        {"stall end", [] { CmdEndShop(); }, 38, "0:02"},
        {"stall view", [] { CmdViewStall(55); }, 38, "0:05 1:37000000"},
        {"stall view at a transport", [&] { n = NpcInteract{6, 1, 0}; CmdViewStall(55); }, -1, ""},
        {"consignment price", [] { CmdEndConsignPrice(3, 1000, "ab"); }, 36, "0:06 1:01 38:03000000 42:e8030000 46:6162"},
        {"consignment item", [] { CmdEndConsignItem(3, 1); }, 36, "0:06 1:00 38:03000000 42:01000000"},
        {"consignment empty slot", [] { CmdEndConsignItem(3, 4); }, -1, ""},
        {"jade consignment by id", [] { CmdEndConsignJade(2); }, 36, "0:02 1:88130000 5:02000000 9:01000000"},
        {"jade consignment negative slot", [] { CmdEndConsignJade(-1); }, -1, ""},
    };
    // The two consignments identify their goods differently. The item row sends the slot number,
    // while the jade row turns slot 2 into the id found there (5000, or 0x1388), the slot and the
    // amount 1. A negative slot or an empty one sends nothing.
    for (const Row& r : rows) Check(r);
}

// Covers teams, masters, both kinds of buddies and the arena. Many rows differ just in the op
// byte, which the builder picks from a kind and a yes or no.
TEST_F(RequestGolden, TeamMasterBuddiesAndArena) {
    const int32_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    // An invitation holds five ids at most: seven are cut to five, and a negative count becomes 0.
    // The text stays at offset 22 in both cases, right after room for five 32-bit ids. Leaving a
    // team of one sends 0x09, the same record as dismissing it, while leaving a team of three
    // sends 0x08.
    const Row rows[] = {
        {"team create", [] { CmdTeamCreate("ab", 3, "go", TeamSetting{5, 6}); }, 27, "0:00 1:6162 33:03000000 37:01 38:676f 4134:05000000 4138:0600"},
        {"invite accepted", [] { CmdTeamInviteReply("ab", true); }, 27, "0:02 1:6162"},
        {"invite refused", [] { CmdTeamInviteReply("ab", false); }, 27, "0:03 1:6162"},
        {"join", [] { CmdTeamJoin(55, "hi"); }, 27, "0:04 1:37000000 5:6869"},
        {"join accepted", [] { CmdTeamAcceptJoin("ab", true); }, 27, "0:05 1:6162"},
        {"join refused", [] { CmdTeamAcceptJoin("ab", false); }, 27, "0:06 1:6162"},
        {"kick out", [] { CmdTeamKickout("ab"); }, 27, "0:07 1:6162"},
        {"leave", [] { CmdTeamLeave(3); }, 27, "0:08"},
        {"leave alone", [] { CmdTeamLeave(1); }, 27, "0:09"},
        {"dismiss", [] { CmdTeamDismiss(); }, 27, "0:09"},
        {"follow", [] { CmdTeamFollow(); }, 27, "0:0a"},
        {"invite 7 sends 5", [&] { CmdTeamInvite(seven, 7, "x"); }, 27, "0:0c 1:05 2:0100000002000000030000000400000005000000 22:78"},
        {"invite negative", [&] { CmdTeamInvite(seven, -1, "x"); }, 27, "0:0c 1:00 22:78"},
        {"change position", [] { CmdTeamChangePos(2, "x"); }, 27, "0:0d 1:02000000 5:78"},
        {"answer yes", [] { CmdTeamAnswer("ab", true); }, 27, "0:0e 1:6162"},
        {"answer no", [] { CmdTeamAnswer("ab", false); }, 27, "0:0f 1:6162"},
        {"setting", [] { CmdTeamSetting(TeamSetting{5, 6}); }, 27, "0:10 1:05000000 5:0600"},
        {"master request", [] { CmdMasterRequest("ab", 0, "pls"); }, 31, "0:00 5:6162 37:706c73"},
        {"apprentice request", [] { CmdMasterRequest("ab", 1, nullptr); }, 31, "0:03 5:6162"},
        {"leave request drops the text", [] { CmdMasterRequest("ab", 2, "pls"); }, 31, "0:10 5:6162"},
        {"master agreed", [] { CmdMasterReply("ab", 0, true); }, 31, "0:01 5:6162"},
        {"apprentice refused", [] { CmdMasterReply("ab", 1, false); }, 31, "0:05 5:6162"},
        {"leave agreed", [] { CmdMasterReply("ab", 2, true); }, 31, "0:11 5:6162"},
        {"unknown kind", [] { CmdMasterReply("ab", 3, true); }, -1, ""},
        {"master kick out", [] { CmdMasterKickout("ab"); }, 31, "0:06 5:6162"},
        {"betray", [] { CmdMasterBetray("ab"); }, 31, "0:0b 5:6162"},
        {"owe", [] { CmdOweMaster("ab"); }, 31, "0:09 5:6162"},
        {"buddy add", [] { CmdGmBuddyRequest("ab", 0, "hey"); }, 32, "0:00 1:6162 37:686579"},
        {"buddy remove", [] { CmdGmBuddyRequest("ab", 1, "hey"); }, 32, "0:01 1:6162"},
        {"buddy accepted", [] { CmdGmBuddyRequest("ab", 2, nullptr); }, 32, "0:02 1:6162"},
        {"buddy flags", [] { CmdGmBuddySetFlag(false, true); }, 32, "0:04 1:02"},
        {"messenger buddy", [] { CmdYxBuddyAdd("ab", "hey"); }, 32, "0:05 1:6162 33:686579"},
        {"messenger buddy accepted", [] { CmdYxBuddyReply("ab", "hey", 4, true); }, 32, "0:06 1:6162 33:686579"},
        {"messenger buddy refused", [] { CmdYxBuddyReply("ab", "hey", 5, false); }, 32, "0:07 1:6162"},
        {"arena", [] { CmdCreateArena("ab", 1, 2, 3, 4); }, 63, "0:6162 32:0100 34:0200 36:03000000 40:0400"},
        {"arena enter", [] { CmdArenaEnter(1, 2, 3); }, 65, "0:0300 2:0100 4:02"},
        {"arena exit", [] { CmdArenaExit(1, 2, 3); }, 66, "0:0100 2:0200 4:0300"},
        {"arena member open", [] { CmdOpenArenaMember(1, 2, 3); }, 67, "0:01000000 4:0200 6:0300"},
        {"arena member close", [] { CmdCloseArenaMember(1, 2, 3); }, 68, "0:01000000 4:0200 6:0300"},
        {"arena team", [] { CmdChangeMyArenaTeam(1, 2, 3, 4); }, 69, "0:01000000 4:0200 6:0300 8:0400"},
        {"arena chat", [] { CmdArenaChat(1, 2, 3, "hi"); }, 71, "0:0100 2:0200 4:03 37:6869"},
        {"arena start", [] { CmdStartArena(1, 2); }, 73, "0:0100 2:0200"},
        {"arena sight", [] { CmdArenaChangeSight(55); }, 77, "0:37000000"},
        {"audience kind 0", [] { CmdArenaAudienceChat(0, 9); }, 78, "0:0900 2:05"},
        {"audience kind 4", [] { CmdArenaAudienceChat(4, 9); }, 78, "0:0900 2:04"},
        {"audience kind 6", [] { CmdArenaAudienceChat(6, 9); }, 78, "0:0900 2:06"},
        {"audience kind 2", [] { CmdArenaAudienceChat(2, 9); }, -1, ""},
        {"audience kind 3", [] { CmdArenaAudienceChat(3, 9); }, -1, ""},
        {"arena list left", [] { CmdExitArenaList(7); }, 80, "0:0700"},
        {"arena list refresh", [] { CmdArenaListRefresh(7); }, 81, "0:0700"},
    };
    // A leave request, kind 2, drops its text, and so does a refused messenger buddy. An unknown
    // master kind sends nothing. For the audience, kind 0 goes out as 5 while 4 and 6 keep their
    // value, and kinds 2 and 3 are refused. The buddy flags are packed into one byte, with the
    // second flag worth 2.
    for (const Row& r : rows) Check(r);
}

// Gives the MD5 digest of a text, without its terminating null, as layout hex. Hex() would shorten
// a digest that ends in zero bytes, but Golden() fills the gap with zeros again, so the expected
// record is still right.
std::string DigestHex(const char* text) {
    uint8_t d[16];
    Md5Buffer(d, text, std::strlen(text));
    return Hex(std::vector<uint8_t>(d, d + 16));
}

// Covers the family requests under id 45, whose first byte is the op. Shared storage operations
// are covered with the other storage rows.
TEST_F(RequestGolden, Family) {
    const uint8_t logo[3] = {9, 8, 7};
    uint8_t invitation[70];
    std::fill(std::begin(invitation), std::end(invitation), 0x33);
    // The wage table as the page fills it: a count, then {amount, name} entries.
    std::vector<uint8_t> salary(kFamilySalaryTable, 0);
    // A 16-bit count of 2, then the first entry: the amount 0x01312d00, which is 20000000 in
    // little-endian order, and the name "ab".
    const uint8_t wages[] = {2, 0, 0x00, 0x2d, 0x31, 0x01, 'a', 'b'};
    std::copy(std::begin(wages), std::end(wages), salary.begin());
    const uint8_t second[] = {5, 0, 0, 0, 'c', 'd'};
    // The second entry starts at 38 because the count takes 2 bytes and an entry takes 36, four
    // for the amount and 32 for the name. In the record everything moves up by one byte for the
    // op, so this entry appears at 39 and its name at 43.
    std::copy(std::begin(second), std::end(second), salary.begin() + 38);
    // The expected second digest is taken over 16 characters, while the row passes a password of
    // 19. The match shows that the builder cuts a password to 16 before hashing it.
    const std::string pw = DigestHex("abc"), pw2 = DigestHex("0123456789abcdef");
    // Passwords appear here as 16-byte digests: a change puts the old one at offset 1 and the new
    // one at 17, and granting stash rights puts the digest before the name. The family name rows
    // write their last number first, so (1, 2) becomes 2 at offset 17 and 1 at offset 21.
    const Row rows[] = {
        {"create", [&] { CmdFamilyCreate(77, "fam", "intro", logo, 3); }, 45,
         "0:00 1:4d000000 5:66616d 21:ffffffff 25:ffffffff 29:696e74726f 289:0300 291:090807"},
        {"invite", [] { CmdFamilyInvite("ab", "hi"); }, 45, "0:01 1:6162 37:6869"},
        {"join accepted", [] { CmdFamilyJoinAccept("ab"); }, 45, "0:02 1:6162"},
        {"join refused", [] { CmdFamilyJoinRefuse("ab"); }, 45, "0:03 1:6162"},
        {"upgrade", [] { CmdFamilyUpgrade(); }, 45, "0:04"},
        {"apply", [] { CmdApplyJoinFamily("fam", 1, 2, "hi"); }, 45, "0:05 1:66616d 17:02000000 21:01000000 25:6869"},
        {"quit, shape F", [] { CmdFamilyShapeF(6, "fam", 1, 2); }, 45, "0:06 1:66616d 17:02000000 21:01000000"},
        {"invitation accepted", [&] { CmdFamilyInviteAccept(invitation); }, 45, "0:07 1:" + Rep("33", 70)},
        {"invitation refused", [] { CmdFamilyInviteRefuse("ab"); }, 45, "0:08 1:6162"},
        {"position defined", [] { CmdFamilyPosition(11, "pos", 1, 2); }, 45, "0:0b 1:01 2:706f73 14:02"},
        {"position of another sub", [] { CmdFamilyPosition(12, "pos", 1, 2); }, -1, ""},
        {"position conferred", [] { CmdConferPosFamily("ab", "pos", 1, 2); }, 45, "0:0c 1:6162 37:01 38:706f73 50:02"},
        {"position released", [] { CmdReleasePosFamily("ab"); }, 45, "0:0d 1:6162"},
        {"leader transferred", [] { CmdTransferPosFamily("ab", 5); }, 45, "0:0e 1:6162 33:05000000"},
        {"kicked out", [] { CmdKickOutFamily("ab"); }, 45, "0:11 1:6162"},
        {"relations", [] { CmdFamilyRelationQuery(77); }, 45, "0:1a 1:4d000000"},
        {"panel closed", [] { CmdFamilyPanelClose(); }, 45, "0:1b"},
        {"logo text", [] { CmdUpdateFamilyLogo("L"); }, 45, "0:1d 1:4c"},
        {"garage password", [] { CmdSetGaragePwd(1, "abc"); }, 45, "0:1e 1:01 2:" + pw},
        {"garage password changed", [] { CmdModifyGaragePwd("abc", "0123456789abcdefXYZ"); }, 45, "0:20 1:" + pw + " 17:" + pw2},
        {"stash verify", [] { CmdFamStashVerify("abc"); }, 45, "0:28 1:" + pw},
        {"stash rights asked", [] { CmdFamApplyStashAuth(); }, 45, "0:29"},
        {"stash rights given", [] { CmdFamStashAuth("ab", "abc"); }, 45, "0:2a 1:" + pw + " 17:6162"},
        {"member answer", [] { CmdFamilyMemberAnswer("ab"); }, 45, "0:2b 1:6162"},
        {"donation", [] { CmdFamilyDonateMoney(100); }, 45, "0:2d 1:64000000"},
        {"password input cancelled", [] { CmdCancelInputGaragePwd(); }, 45, "0:2e"},
        {"transfer stopped", [] { CmdFamStopTransfer(); }, 45, "0:30"},
        {"join setting", [] { CmdFamMemJoinSet(1); }, 45, "0:31 1:01"},
        {"house invite", [] { CmdInviteJoinFmHouse("ab"); }, 45, "0:32 1:6162"},
        {"house invite of nobody", [] { CmdInviteJoinFmHouse(nullptr); }, -1, ""},
        {"house accepted", [] { CmdFmHouseInviteReply("ab", true); }, 45, "0:33 1:6162"},
        {"house refused", [] { CmdFmHouseInviteReply("ab", false); }, 45, "0:34 1:6162"},
        {"revive option", [] { CmdFamilyReviveOption(); }, 45, "0:35"},
        {"tax rate", [] { CmdRevenueSetRate(300); }, 45, "0:36 1:2c01"},
        {"tax put", [] { CmdRevenuePutTax(1, 2); }, 45, "0:37 1:01000000 5:02000000"},
        {"tax taken", [] { CmdRevenueGetTax(1); }, 45, "0:38 1:01000000"},
        {"land war", [] { CmdStartLandWar(3); }, 45, "0:39 1:0300"},
        {"land war yes", [] { CmdLandWarAnswer(3, true); }, 45, "0:3a 1:0300"},
        {"land war no", [] { CmdLandWarAnswer(3, false); }, -1, ""},
        {"land join", [] { CmdFamilyLandRecord(59, 3, 1, 2); }, 45, "0:3b 1:0300 3:01000000 7:02000000"},
        {"land notice", [] { CmdFamilyLandNoticeRes(3, 1, 2, 1); }, 45, "0:3c 1:0300 3:01000000 7:02000000 11:01"},
        {"land menu join", [] { CmdFamilyLandValue(61, 4); }, 45, "0:3d 1:0400"},
        {"land history", [] { CmdFamilyLandHistDetailReq(9); }, 45, "0:42 1:09000000"},
        {"land salary", [&] { CmdFamilyLandSalaryReq(salary.data(), 0); }, 45, "0:43 1:0200 3:002d3101 7:6162 39:05000000 43:6364"},
        {"land exemption", [] { CmdFamilyLandExemptPlayer("ab"); }, 45, "0:44 1:6162"},
    };
    // Some answers are silent: refusing a land war, inviting nobody to the house, and a position
    // request with sub 12. That number, 0x0c, is the op of the conferring record, which has a
    // different layout.
    for (const Row& r : rows) Check(r);
}

// Applies the rule checked for the second password to the family's password builders. Even a
// digest must not remain in the shared buffer after the message has left.
TEST_F(RequestGolden, PasswordRecordsAreWipedAfterSending) {
    const std::function<void()> calls[] = {[] { CmdSetGaragePwd(1, "abc"); }, [] { CmdModifyGaragePwd("abc", "def"); },
                                           [] { CmdFamStashVerify("abc"); }, [] { CmdFamStashAuth("ab", "abc"); }};
    for (const auto& call : calls) {
        sent.clear();
        call();
        ASSERT_EQ(sent.size(), 1u);
        const uint8_t* buffer = GetRequestBuffer();
        // 49 bytes reach over the op byte, both digests of a password change (offsets 1 to 32) and
        // the member name that starts at 17.
        for (int i = 0; i < 49; ++i) EXPECT_EQ(buffer[i], 0) << i;
    }
}

// Covers storage, the family stash, transport and mail. Opening one of the panels decides under
// which id and op the same deposit, withdraw and money builders send, so the order of these rows
// matters.
TEST_F(RequestGolden, StorageTransportAndMail) {
    NpcInteract& n = data->npcInteract();
    ServicePanels& panels = GetServicePanels();
    // The transport list as message 34 leaves it: an i16 count, 44-byte entries.
    auto transportList = [&] {
        std::vector<uint8_t> b(ov_cs::SvrTransport::kSize, 0);
        b[ov_cs::SvrTransport::npcId] = 9;
        b[ov_cs::SvrTransport::count] = 2;
        // Sets the first 16-bit field of the second entry to 0x012c, or 300. Choosing index 1 must
        // send that value, 2c01 on the wire; index 2 equals the count and is refused.
        b[ov_cs::SvrTransport::entries + 44] = 0x2c;
        b[ov_cs::SvrTransport::entries + 45] = 0x01;
        // Feeds the list through the normal message handler. Handling it also puts the player into
        // the transport service, which is why the refusal row sets the state to 0 after this call
        // and the next row simply calls it again.
        OnTransportList(b.data(), static_cast<int>(b.size()));
    };
    // More mails than one delete record can hold, with ids 1 to 800.
    std::vector<MailRef> many(800);
    for (int i = 0; i < 800; ++i) many[static_cast<size_t>(i)].id = i + 1;
    // The count 0x030e is 782, the number of mails the builder keeps out of 800. The entries begin
    // at offset 3.
    std::string manyHex = "0:03 1:0e03 3:";
    for (int i = 0; i < kMailDeleteMax; ++i) {
        char b[16];
        // Each entry is five bytes, a flag and a 32-bit id. Ids go beyond 255, so both low bytes
        // are written: id 782 gives 01 0e 03 00 00.
        std::snprintf(b, sizeof b, "01%02x%02x0000", (i + 1) & 0xFF, (i + 1) >> 8);
        manyHex += b;
    }
    // With two pages open, a page holds 25 slots: slot 30 becomes slot 5 with page 2 at offset
    // 802, and slot 26 becomes slot 1 of page 2. With one page, slot 30 stays 30 (0x1e). After
    // OpenStash() the same calls leave under id 45 instead of 24, and a storage of kind 4 sends no
    // money request.
    const Row rows[] = {
        {"no storage open", [&] { n = NpcInteract(); CmdStorageDeposit(3, 1, 2); }, -1, ""},
        {"deposit", [&] { OpenStorage(9, 1, 0); CmdStorageDeposit(3, 1, 2); }, 24, "0:02 1:01 2:01 3:02 4:03 802:01"},
        {"deposit page 2", [&] { OpenStorage(9, 1, 1); CmdStorageDeposit(30, 1, 2); }, 24, "0:02 1:01 2:01 3:02 4:05 802:02"},
        {"deposit one page slot 30", [&] { OpenStorage(9, 1, 0); CmdStorageDeposit(30, 1, 2); }, 24, "0:02 1:01 2:01 3:02 4:1e 802:01"},
        {"withdraw", [] { CmdStorageWithdraw(3, 1, 2); }, 24, "0:03 1:01 2:01 3:02 4:03 802:01"},
        {"save money", [] { CmdSaveMoney(100, 0); }, 24, "0:04 1:64000000 802:01"},
        {"take money", [] { CmdTakeMoney(100, 0); }, 24, "0:05 1:64000000 802:01"},
        {"move one page", [] { CmdStorageItemMove(1, 2, 3); }, 24, "0:06 1:01 2:02 3:03000000"},
        {"move two pages", [&] { OpenStorage(9, 1, 1); CmdStorageItemMove(26, 2, 3); }, 24, "0:08 1:01 2:02 3:02 4:01 5:03000000"},
        {"close", [&] { OpenStorage(9, 2, 0); CmdCloseStorage(false); }, 24, "0:01 1:02"},
        {"close when closed", [] { CmdCloseStorage(false); }, -1, ""},
        {"close flagged", [&] { panels.storageOpen = true; CmdCloseStorage(true); }, 24, "0:01 1:01 802:01"},
        {"stash deposit", [&] { OpenStash(9); CmdStorageDeposit(3, 1, 2); }, 45, "0:26 1:01 2:01 3:02 4:03"},
        {"stash withdraw", [] { CmdStorageWithdraw(3, 1, 2); }, 45, "0:27 1:01 2:01 3:02 4:03"},
        {"stash save", [] { CmdSaveMoney(100, 5); }, 45, "0:24 1:64000000 5:05000000"},
        {"stash take", [] { CmdTakeMoney(100, 5); }, 45, "0:25 1:64000000 5:05000000"},
        {"stash move", [] { CmdStorageItemMove(1, 2, 3); }, 45, "0:2c 1:01 2:02 3:03000000"},
        {"stash close", [] { CmdCloseStorage(false); }, 45, "0:22"},
        {"storage of another kind", [&] { OpenStorage(9, 4, 0); CmdSaveMoney(1, 0); }, -1, ""},
        {"transport outside the service", [&] { transportList(); n.state = 0; CmdTransportTo(1); }, -1, ""},
        {"transport", [&] { transportList(); CmdTransportTo(1); }, 34, "0:09000000 4:00 5:2c01"},
        {"transport outside the list", [&] { transportList(); CmdTransportTo(2); }, -1, ""},
        {"transport closed", [&] { n = NpcInteract{6, 9, 0}; CmdTransportClose(); }, 34, "0:09000000 4:01"},
        {"delete all of three", [] { CmdDeleteAllMail({{5, false, 0, 0}, {6, true, 0, 0}, {7, false, -1, 0}}); }, 35,
         "0:03 1:0300 3:0105000000 8:0006000000 13:0107000000"},
        {"delete all of 800 sends 782", [&] { CmdDeleteAllMail(many); }, 35, manyHex},
        {"delete all of none", [] { CmdDeleteAllMail({}); }, -1, ""},
        {"mail options", [] { CmdConfirmMailReject(5, {"ab", "cd"}, false); }, 35, "0:00 1:0500 3:0200 5:6162 37:6364"},
        {"mail options unchanged", [] { CmdConfirmMailReject(5, {"ab", "cd"}, false); }, -1, ""},
        {"mail reject list changed", [] { CmdConfirmMailReject(5, {"ab"}, true); }, 35, "0:00 1:0500 3:0100 5:6162"},
        {"mail opened", [] { CmdMailAction(12, false, true); }, 35, "0:04 1:0c000000"},
        {"mail deleted", [] { CmdMailAction(12, true, false); }, 35, "0:03 1:0100 3:01 4:0c000000"},
        {"parcel to two refused", [] { CmdSendMail("a;b", "t", "x", 0, 1, {}, 100); }, -1, ""},
        {"lantern to two refused", [] { CmdSendMail("a;b", "t", "x", 0, 6, {}, 100); }, -1, ""},
        {"letter", [] { CmdSendMail("ab;cd", "t", "x", 5, 0, {{1, 2, 3}}, 100); }, 35,
         "0:02 1:00 2:02 3:6162 35:6364 3203:64000000 3207:74 3335:05000000 3400:78"},
        {"parcel", [] { CmdSendMail("ab", "t", "x", 5, 1, {{1, 2, 3}}, 100); }, 35,
         "0:02 1:01 2:01 3:6162 3203:64000000 3207:74 3335:05000000 3339:01 3340:01 3341:02 3342:03000000 3400:78"},
    };
    // Mail options that were already sent are not sent again, so the unchanged row depends on the
    // one before it. Letters may have several receivers, but types 1 and 6 are refused for two. A
    // letter drops its attached item, while a parcel writes it from offset 3339. In the delete
    // list the mail's boolean is inverted, so false goes out as 1.
    for (const Row& r : rows) Check(r);
}

// Covers shop pages and both sides of a stall. Goods to buy wait in the basket container and goods
// to offer in the stall container.
TEST_F(RequestGolden, ShopAndStall) {
    NpcInteract& n = data->npcInteract();
    CItemContainer* basket = g_pItemMgr->GetContainer(kShopBasketContainer);
    CItemContainer* stall = g_pItemMgr->GetContainer(kStallContainer);
    ASSERT_NE(basket, nullptr);
    ASSERT_NE(stall, nullptr);
    // Puts two of item 3001 into slot 0 and notes that they come from container 1, slot 4, at a
    // price of 50. The records carry the source place, 01 and 04, and not the staging slot. The
    // assertion returns from this lambda only, but it does keep the writes below from using a null
    // item.
    auto stage = [&](CItemContainer* c) {
        CItem* item = c->SetAt(0, 3001, kItemBag, 2);
        ASSERT_NE(item, nullptr);
        item->sourceContainer = 1;
        item->sourceSlot = 4;
        item->ownPrice = 50;
    };
    for (CItemContainer* c : {basket, stall}) stage(c);
    // A stall's goods (38 op 4) or wanted list (op 5) arrives with its serial,
    // then the player fills the basket.
    auto stallList = [&](int op, int32_t serial) {
        std::vector<uint8_t> b(ov_cs::SvrStall::kSize, 0);
        b[0] = static_cast<uint8_t>(op);
        b[1] = 9;
        // The serial sits at a different offset in each list, 1856 for goods and 146 for wanted
        // items. It comes back at offset 107 of the purchase, which ties the order to the list the
        // player saw.
        std::memcpy(&b[op == 4 ? 1856 : 146], &serial, 4);
        OnStallMsg(b.data(), static_cast<int>(b.size()));
        stage(basket);
    };
    // The third field of the interaction state holds bits for the shop pages already fetched. With
    // 0 a page is requested, as op 2 for buying or op 3 for selling; with 3 both are present and
    // switching pages sends nothing. Each row sets its own state because the builders read it.
    const Row rows[] = {
        {"shop page outside a shop", [&] { n = NpcInteract{0, 9, 0}; CmdToggleNpcShop(0); }, -1, ""},
        {"shop buy page", [&] { n = NpcInteract{3, 9, 0}; CmdToggleNpcShop(0); }, 25, "0:09000000 4:02"},
        {"shop sell page", [&] { n = NpcInteract{3, 9, 0}; CmdToggleNpcShop(1); }, 25, "0:09000000 4:03"},
        {"shop page already here", [&] { n = NpcInteract{3, 9, 3}; CmdToggleNpcShop(0); }, -1, ""},
        {"shop cancelled", [&] { n = NpcInteract{3, 9, 1}; CmdCancelShopSale(); }, 25, "0:09000000 4:01"},
        {"stall opened", [&] { n = NpcInteract{0, 0, 0}; CmdCreateShop("mystall"); }, 38,
         "0:03 1:6d797374616c6c 33:01 34:01 35:04 36:b90b0000 40:02000000 44:32000000"},
        {"stall changed", [&] { n = NpcInteract{7, 0, 1}; CmdCreateShop("mystall"); }, 38,
         "0:04 1:6d797374616c6c 33:01 34:04 35:b90b0000 39:02000000 43:32000000 47:01"},
        {"stall bought", [&] { stallList(4, 5); CmdBuyFromStall(); }, 38,
         "0:06 1:09000000 5:00 6:01 7:00 8:04 9:b90b0000 13:02000000 107:05000000"},
        {"stall bought by code", [&] { stallList(5, 6); CmdBuyFromStall(); }, 38,
         "0:06 1:09000000 5:01 6:01 7:01 8:04 9:b90b0000 13:02000000 107:06000000"},
    };
    // The same staged goods take two layouts: opening a stall puts the item from offset 34, after
    // a count at 33, and changing one puts it there without a count and ends with a 1 at offset
    // 47. Buying by code differs from a plain purchase in the bytes at 5 and 7, which are 1
    // instead of 0.
    for (const Row& r : rows) Check(r);
}

// A confirmed sale sends two messages: the sale itself, then op 3, the request for the sell page,
// whose earlier list the sale has made stale. It needs its own test because the table check
// accepts exactly one message.
TEST_F(RequestGolden, AShopSaleAsksForTheListAgain) {
    CItem* item = g_pItemMgr->GetContainer(kShopBasketContainer)->SetAt(0, 3001, kItemBag, 2);
    ASSERT_NE(item, nullptr);
    item->sourceContainer = 1;
    item->sourceSlot = 4;
    // State 3 is the shop and 9 the NPC. Bits 1 and 2 mark both pages as fetched and bit 4 is set
    // for the sale, so the builder has to drop and request a page even though it was present.
    data->npcInteract() = NpcInteract{3, 9, 1 | 2 | 4};
    CmdConfirmShopSale();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Hex(sent[0].record), Hex(Golden("0:09000000 4:01 5:01 6:01 7:04 8:b90b0000 12:02000000", 1286)));
    EXPECT_EQ(Hex(sent[1].record), Hex(Golden("0:09000000 4:03", 1286)));
    // Bit 4 is gone afterwards and both page bits are set, so a further page switch would not ask
    // again.
    EXPECT_EQ(data->npcInteract().param, 1 | 2);
}

// Names run from n0 to n100, which is one more than the record has room for. The letter is still
// sent and the last name is dropped, rather than the whole letter being refused.
TEST_F(RequestGolden, LetterToMoreThan100ReceiversGoesToTheFirst100) {
    std::string names;
    for (int i = 0; i < 101; ++i) names += "n" + std::to_string(i) + ";";
    CmdSendMail(names.c_str(), "t", "x", 0, 0, {}, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].record[2], 100);
    // Receivers take 32 bytes each from offset 3, so the hundredth is at 3 + 32 x 99 = 3171 and
    // must be n99. Its field ends at 3203, where the letter's next value begins.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].record.data() + 3 + 32 * 99)), "n99");
}

}  // namespace
}  // namespace reqtest

namespace reqtest {
namespace {

// A second table fixture that takes its rows as tuples of name, call, id and layout instead of
// Row.
class RequestGoldenMore : public RequestTest {
protected:
    // Follows the same rules as Check(): the sent list is cleared for each row, and id -1 means
    // that nothing may leave. Here the loop is inside the function, so a wrong message count ends
    // the whole table and the rows after it do not run.
    void CheckRows(const std::vector<std::tuple<const char*, std::function<void()>, int, std::string>>& rows) {
        for (const auto& [name, call, id, golden] : rows) {
            SCOPED_TRACE(name);
            sent.clear();
            call();
            if (id < 0) {
                EXPECT_TRUE(sent.empty());
                continue;
            }
            ASSERT_EQ(sent.size(), 1u);
            ExpectRecord(sent[0], id, golden);
        }
    }
};

// Covers the jade market and a few single requests. The item details row shows the byte order
// plainly: 0x01020304 leaves as 04 03 02 01.
TEST_F(RequestGoldenMore, JadeMarketLotteryStopAndMapSign) {
    uint8_t sign[kMapSignRecordSize];
    std::string signHex;
    for (int i = 0; i < kMapSignRecordSize; ++i) {
        // Counting up from 0x40 gives neighbouring bytes different values, so a shifted copy of
        // the sign would not match. The record follows the op and the first argument, from offset
        // 2.
        sign[i] = static_cast<uint8_t>(0x40 + i);
        char b[4];
        std::snprintf(b, sizeof b, "%02x", 0x40 + i);
        signHex += b;
    }
    CheckRows({
        {"sell jade", [] { CmdSellBowlder(5, 1000); }, 36, "0:14 1:05000000 5:e8030000"},
        {"cancel a sale", [] { CmdCancelSellBowlder(77); }, 36, "0:15 1:4d000000"},
        {"buy jade", [] { CmdBuyBowlder(77, 1000); }, 36, "0:16 1:4d000000 5:e8030000"},
        {"market list", [] { CmdQueryBowlderInfo(); }, 36, "0:17 1:00"},
        {"own sales", [] { CmdQueryMyBowlderInfo(); }, 36, "0:18 1:00"},
        {"page closed", [] { CmdCloseBowlderDlg(1); }, 36, "0:1a 1:01"},
        {"lottery stop", [] { CmdLotteryStop(); }, 90, "0:15 1:02"},
        {"item details", [] { QueryItemInfo(0x01020304); }, 60, "0:04030201"},
        {"map sign", [&] { CmdUseMapSign(3, sign); }, 28, "0:08 1:03 2:" + signHex},
        {"map sign without a record", [] { CmdUseMapSign(3, nullptr); }, -1, ""},
        {"register introduction", [] { CmdRegMasterIntroduce(0, "hello"); }, 48, "0:00000000 4:68656c6c6f"},
    });
}

// Checks the builders that have a name of their own for one operation. They produce the shared
// family, position, land and soul layouts with a fixed op, so a wrong op is the main thing these
// rows would catch.
TEST_F(RequestGoldenMore, NamedFamilyAndSoulBuilders) {
    // The same two item positions as in the Items test. On the compose item the second one is
    // sent, with slot 7 and id 0x99; otherwise the first one is, with slot 6 and id 0x1234.
    const uint8_t a[8] = {3, 6, 0x34, 0x12, 0, 0, 1, 0}, b[8] = {5, 7, 0x99, 0, 0, 0, 1, 0};
    // A relation answer accepts 22 and 25 and writes them as the op, 0x16 and 0x19. It refuses 26,
    // because 0x1a is the op of the relation query. The position builders for define, update and
    // delete share a layout and differ by op: 0x0b, 0x10 and 0x1c.
    CheckRows({
        {"quit", [] { CmdQuitFamily("fam", 1, 2); }, 45, "0:06 1:66616d 17:02000000 21:01000000"},
        {"dismiss", [] { CmdFamilyDismiss("fam", 1, 2); }, 45, "0:09 1:66616d 17:02000000 21:01000000"},
        {"cancel dismiss", [] { CmdFamilyCancelDismiss("fam", 1, 2); }, 45, "0:0a 1:66616d 17:02000000 21:01000000"},
        {"refresh", [] { CmdFamilyRefresh("fam", 1, 2); }, 45, "0:0f 1:66616d 17:02000000 21:01000000"},
        {"ally added", [] { CmdFamilyAllyAdd("fam", 1, 2); }, 45, "0:12 1:66616d 17:02000000 21:01000000"},
        {"ally removed", [] { CmdFamilyAllyRemove("fam", 1, 2); }, 45, "0:13 1:66616d 17:02000000 21:01000000"},
        {"hostile added", [] { CmdFamilyHostileAdd("fam", 1, 2); }, 45, "0:14 1:66616d 17:02000000 21:01000000"},
        {"hostile removed", [] { CmdFamilyHostileRemove("fam", 1, 2); }, 45, "0:15 1:66616d 17:02000000 21:01000000"},
        {"relation answer 22", [] { CmdFamilyRelationReply(22, "fam", 1, 2); }, 45, "0:16 1:66616d 17:02000000 21:01000000"},
        {"relation answer 25", [] { CmdFamilyRelationReply(25, "fam", 1, 2); }, 45, "0:19 1:66616d 17:02000000 21:01000000"},
        {"relation answer 26 is no answer", [] { CmdFamilyRelationReply(26, "fam", 1, 2); }, -1, ""},
        {"position defined", [] { CmdDefinePosFamily("p", 1, 2); }, 45, "0:0b 1:01 2:70 14:02"},
        {"position updated", [] { CmdUpdatePosFamily("p", 1, 2); }, 45, "0:10 1:01 2:70 14:02"},
        {"position deleted", [] { CmdDelPosFamily("p", 1, 2); }, 45, "0:1c 1:01 2:70 14:02"},
        {"land war join", [] { CmdFamilyJoinLandWarReq(3, 4, 5); }, 45, "0:3b 1:0300 3:04000000 7:05000000"},
        {"land menu", [] { CmdFamilyLandMenuFMReq(3, 4, 5); }, 45, "0:3e 1:0300 3:04000000 7:05000000"},
        {"land kick", [] { CmdFamilyKickFMReq(3, 4, 5); }, 45, "0:3f 1:0300 3:04000000 7:05000000"},
        {"land war menu answer", [] { CmdLandWarMenuJoinRes(7); }, 45, "0:3d 1:0700"},
        {"land war exit", [] { CmdFamilyLandWarExitReq(7); }, 45, "0:40 1:0700"},
        {"land history", [] { CmdFamilyLandHistListReq(7); }, 45, "0:41 1:0700"},
        {"glove soul on its compose item", [&] { CmdGloveSoulItemUse(a, b, 1, 2, 9, 13, true); }, 108,
         "0:05 1:07 2:99000000 6:0d 7:01 8:02 9:09000000"},
        {"cap soul otherwise", [&] { CmdCapSoulItemUse(a, b, 1, 2, 9, 43, false); }, 23, "0:2b 1:06 2:34120000 6:01 7:02 8:09000000"},
    });
}

// The item manager's sweep reaches the server through the world's request
// seam: the ended lock of the pet in slot 2 goes as period 255 (the pet's
// id comes from the lock's world link, not installed here).
TEST_F(RequestGoldenMore, AnEndedTimedLockLeavesAsPeriod255) {
    CItemContainer* pets = g_pItemMgr->GetContainer(24);
    ASSERT_NE(pets, nullptr);
    ASSERT_NE(pets->SetAt(2, kPetItemId, kItemBag, 1), nullptr);
    NetWorldRequests net;
    // The call goes through the WorldRequests base, the way the item manager reaches it, so the
    // override in NetWorldRequests is tested along with the record.
    static_cast<WorldRequests&>(net).CmdLockItemOnTime(24, 2, 255);
    // The lock's requests leave through the lock's own sender: read the buffer.
    const std::vector<uint8_t> record(GetRequestBuffer(), GetRequestBuffer() + 12);
    // The period 255 is the ff at offset 6, and the slot follows as a 32-bit 2 at offset 7. Bytes
    // 2 to 5, the pet's id, are expected to be zero.
    EXPECT_EQ(Hex(record), Hex(Golden("0:04 1:0f 6:ff 7:02000000 11:00", 12)));
}

// The lock's messages do not appear in the sent list, so this test watches the request buffer: a
// refused lock must leave the earlier record there untouched.
TEST_F(RequestTest, ATimedLockOnNeitherPetNorEquipmentSendsNothing) {
    CItemContainer* bag = g_pItemMgr->GetContainer(3);
    CItemContainer* pets = g_pItemMgr->GetContainer(24);
    ASSERT_NE(bag, nullptr);
    ASSERT_NE(pets, nullptr);
    ASSERT_NE(bag->SetAt(2, 1000, kItemBag, 1), nullptr);
    ASSERT_NE(pets->SetAt(0, kPetItemId, kItemBag, 1), nullptr);
    CmdItemPickUp(5);  // leaves {0, 5} in the buffer
    // Called twice on purpose: both calls are refused, but the log must hold the message just
    // once, so a repeated attempt does not fill the log.
    CmdLockItemOnTime(3, 2, 7);
    CmdLockItemOnTime(3, 2, 7);
    EXPECT_EQ(GetRequestBuffer()[0], 0);
    EXPECT_EQ(GetRequestBuffer()[1], 5);
    EXPECT_EQ(CountInLog("neither a pet nor equipment"), 1);
    // The same call on a pet does build a record. This shows that the unchanged buffer above came
    // from the refusal and not from looking in the wrong place.
    CmdLockItemOnTime(24, 0, 7);
    EXPECT_EQ(GetRequestBuffer()[0], 4);
    EXPECT_EQ(GetRequestBuffer()[1], 15);
    EXPECT_EQ(GetRequestBuffer()[6], 7);
}

}  // namespace
}  // namespace reqtest

namespace reqtest {
namespace {

// Game buddies as the buddy module would know them.
class KnownBuddies : public WorldMessageFeatures {
public:
    // Knows one buddy, so "Ann" stands for an existing friend and other names for strangers. The
    // name must not be null, as it is made into a string.
    bool IsGameBuddy(const char* name) override { return std::string(name) == "Ann"; }
};

// A buddy asked for twice, and mail taken while a stall or work runs, are
// refused with their client texts; deleting mail and other buddies go.
TEST_F(RequestGoldenMore, BuddyAndMailRefusals) {
    KnownBuddies buddies;
    // The module is a local object registered by address, so it has to be unregistered before the
    // test returns.
    SetWorldMessageFeatures(&buddies);
    struct Case {
        const char* name;
        // The player's stall state for this case: kStallOpen for a running stall, 3 for work, 0
        // for neither.
        int32_t stall;
        std::function<void()> call;
        int id;  // -1: refused
        // The client text a refusal should add, or null when no new line may appear.
        const char* line;
    };
    const Case cases[] = {
        {"buddy already", 0, [] { CmdGmBuddyRequest("Ann", 0, nullptr); }, -1, "已是好友"},
        {"new buddy", 0, [] { CmdGmBuddyRequest("Bob", 0, nullptr); }, 32, nullptr},
        {"removing a buddy", 0, [] { CmdGmBuddyRequest("Ann", 1, nullptr); }, 32, nullptr},
        {"mail at a stall", kStallOpen, [] { CmdMailAction(9, false, true); }, -1, "摆摊中"},
        {"mail at work", 3, [] { CmdMailAction(9, false, false); }, -1, "打工中"},
        {"mail deleted at work", 3, [] { CmdMailAction(9, true, false); }, 35, nullptr},
        {"mail taken", 0, [] { CmdMailAction(9, false, true); }, 35, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        me->SetStallState(c.stall, "");
        sent.clear();
        // System lines pile up over the cases, so a case is judged by whether the list grew.
        // Without this, the text of an earlier refusal could pass for a new one.
        const size_t linesBefore = SystemLines().size();
        c.call();
        EXPECT_EQ(sent.size(), c.id < 0 ? 0u : 1u);
        if (c.id >= 0 && !sent.empty()) {
            EXPECT_EQ(sent[0].id, c.id);
        }
        if (c.line) {
            ASSERT_GT(SystemLines().size(), linesBefore);
            EXPECT_EQ(SystemLines().back(), c.line);
        } else {
            EXPECT_EQ(SystemLines().size(), linesBefore);
        }
    }
    me->SetStallState(0, "");
    SetWorldMessageFeatures(nullptr);
}

}  // namespace
}  // namespace reqtest

namespace reqtest {
namespace {

// What the builders hand to the absent master and mail modules.
class PendingMarks : public WorldMessageFeatures {
public:
    void SetMasterRequestPending() override { ++masterPending; }
    void MailDropLocalMails() override { ++localDropped; }
    int masterPending = 0, localDropped = 0;
};

// The player's own master request (and the answer to one) is marked pending
// with the master module; deleting all mail first drops the kept mails;
// accepting a messenger buddy keeps its group.
TEST_F(RequestGoldenMore, BuildersTellTheModulesWhatTheySent) {
    PendingMarks modules;
    SetWorldMessageFeatures(&modules);
    struct Case {
        const char* name;
        std::function<void()> call;
        int master, dropped;
    };
    // Kind 0 marks the request as pending, for the request and also for a refusing answer, while
    // kinds 1 and 2 do not. Deleting an empty list sends nothing to the server, as the mail rows
    // show, yet the local mails are still dropped.
    const Case cases[] = {
        {"master request", [] { CmdMasterRequest("ab", 0, nullptr); }, 1, 0},
        {"apprentice request", [] { CmdMasterRequest("ab", 1, nullptr); }, 0, 0},
        {"master answer", [] { CmdMasterReply("ab", 0, false); }, 1, 0},
        {"leave answer", [] { CmdMasterReply("ab", 2, true); }, 0, 0},
        {"delete all", [] { CmdDeleteAllMail({{5, false, 0, 0}}); }, 0, 1},
        {"delete all of none", [] { CmdDeleteAllMail({}); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters belong to one object shared by all cases, so they start from zero each
        // time.
        modules.masterPending = modules.localDropped = 0;
        c.call();
        EXPECT_EQ(modules.masterPending, c.master);
        EXPECT_EQ(modules.localDropped, c.dropped);
    }
    SetWorldMessageFeatures(nullptr);
    // The accepted groups are kept outside the test, so leftovers are cleared before the
    // comparison. Of the two answers that follow, the acceptance adds group 4 and the refusal must
    // not add group 5.
    AcceptedYxGroups().clear();
    CmdYxBuddyReply("ab", "hi", 4, true);
    CmdYxBuddyReply("cd", "hi", 5, false);
    EXPECT_EQ(AcceptedYxGroups(), std::vector<int32_t>{4});
}

// Summoning or recalling the pet stops the walking player first, except at
// its stall.
TEST_F(RequestGoldenMore, APetSummonStopsTheWalkingPlayer) {
    // Runs the same walk twice, without a stall and with one open. At the stall the summon is
    // still sent, but the path goes on.
    for (int32_t stall : {0, kStallOpen}) {
        SCOPED_TRACE(stall);
        me->SetStallState(stall, "");
        me->Path().points.clear();
        // The path starts where the player stands, at 300, 400, and leads 300 units along x, so
        // the player is still under way when the summon comes.
        me->Path().AddPoint(300, 400);
        me->Path().AddPoint(600, 400);
        me->StartPath();
        ASSERT_TRUE(me->IsWalking());
        // Cleared after the walk has started, so messages from starting it cannot be taken for the
        // summon's.
        sent.clear();
        CmdPetSummon(2, 1);
        EXPECT_EQ(me->IsWalking(), stall == kStallOpen);
        ASSERT_FALSE(sent.empty());
        // Looks at the last message, since stopping the walk may send one of its own before the
        // summon.
        EXPECT_EQ(sent.back().id, 43);
    }
    me->SetStallState(0, "");
}

}  // namespace
}  // namespace reqtest

namespace reqtest {
namespace {

// An item's position record from where the item manager holds it: its
// container's code (0 for kind 0), slot, id and amount; an item held nowhere
// gives its id and amount only; no item sets the id to 0 and nothing else.
TEST_F(RequestGoldenMore, FillItemPosFindsTheItemsContainerAndSlot) {
    CItem* sword = g_pItemMgr->GetContainer(3)->SetAt(4, 1002, kItemBag, 2);
    CItem* first = g_pItemMgr->GetContainer(0)->SetAt(1, 1001, kItemBag, 1);
    ASSERT_NE(sword, nullptr);
    ASSERT_NE(first, nullptr);
    // Made outside any container, so a search of the item manager cannot find it. It has its own
    // count of 5 to show that the amount is still written.
    CItem loose(1003, kItemBag);
    loose.count = 5;
    struct Case {
        const char* name;
        const CItem* item;
        std::string golden;
    };
    const Case cases[] = {{"equipment bag", sword, "0:03 1:04 2:ea030000 6:0200"},
                          {"kind 0", first, "0:00 1:01 2:e9030000 6:0100"},
                          {"held nowhere", &loose, "0:ee 1:ee 2:eb030000 6:0500"},
                          {"no item", nullptr, "0:ee 1:ee 2:00000000 6:eeee"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling with 0xEE makes untouched bytes visible. A builder that wrote zeros where it
        // should write nothing would fail: without an item, the container, slot and amount bytes
        // must still read ee while the id becomes 0.
        std::vector<uint8_t> record(8, 0xEE);
        FillItemPos(record.data(), c.item);
        EXPECT_EQ(Hex(record), Hex(Golden(c.golden, 8)));
    }
}

}  // namespace
}  // namespace reqtest
