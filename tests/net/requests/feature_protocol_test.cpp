// The feature modules' messages: each record's size and offsets as the
// modules read and write them, and each id through our test server on
// 127.0.0.1 by field name, both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/login_records.h"
#include "net/net_client.h"
#include "net/proto/codec.h"
#include "ov_cs_layout.h"
#include "tests/net/net_fixture.h"
#include "tools/testserver/request_check.h"
#include "tools/testserver/scenario_fields.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"

namespace nettest {
namespace {

// The offsets the modules read (server) and write (client), body-relative;
// sub-typed records count from the byte after the sub-type.
static_assert(ov_cs::SvrHealerQuestion::limit == 8 && ov_cs::SvrHealerQuestion::kind == 12);
// The picture takes 4096 bytes from 18, which puts the answer count at 18 + 4096 = 4114. A moved
// offset fails the build here, before any test runs.
static_assert(ov_cs::SvrHealerQuestion::pictureLength == 14 && ov_cs::SvrHealerQuestion::picture == 18);
static_assert(ov_cs::SvrHealerQuestion::answerCount == 4114 && ov_cs::SvrHealerQuestion::answers == 4116);
// With text at 2, 4100 bytes remain for it. Six such answers from 4116 end at 4116 + 6 * 4102 =
// 28728, the size of message 42 in RecordSizes.
static_assert(ov_cs::ProbeAnswer::kSize == 4102 && ov_cs::ProbeAnswer::text == 2);
// The verify picture shares the question's offsets for length and data, but its record ends with
// the picture, at 4114.
static_assert(ov_cs::SvrVerifyImage::pictureLength == 14 && ov_cs::SvrVerifyImage::picture == 18);
static_assert(ov_cs::CltHealerAnswer::zero == 8 && ov_cs::CltHealerAnswer::answer == 10);
static_assert(ov_cs::CltVerifyCode::one == 8 && ov_cs::CltVerifyCode::code == 10);
// Twenty activities of 36 bytes fill 4 to 724; the count takes four bytes, and the codes start at
// 728.
static_assert(ov_cs::SvrGiftCodes::activities == 4 && ov_cs::SvrGiftCodes::codeCount == 724 && ov_cs::SvrGiftCodes::codes == 728);
static_assert(ov_cs::GiftActivity::kSize == 36 && ov_cs::GiftCode::kSize == 36 && ov_cs::GiftCode::code == 4);
static_assert(ov_cs::Svr90Boss::data == 1 && ov_cs::BossInvite::diamonds == 32);
// A one-byte first value is followed by four-byte ones without padding, hence the odd offsets 1,
// 5, 9 and 13. A struct with natural alignment would not match them.
static_assert(ov_cs::BossUpdate::value2 == 1 && ov_cs::BossUpdate::value3 == 5 && ov_cs::BossUpdate::value4 == 9 &&
              ov_cs::BossUpdate::value5 == 13);
// The five shown values are one byte each: 4 + 5 = 9, the body size that RecordSizes expects
// behind the action byte.
static_assert(ov_cs::BulbUpdate::value3 == 2 && ov_cs::BulbShow::values == 4);
static_assert(ov_cs::Svr90Lottery::prize == 1);
// The name fills 1 to 33 and the inviter another 32 bytes, which gives the 65 that follow the
// action byte in Clt90Boss.
static_assert(ov_cs::Clt90Boss::data == 1 && ov_cs::BossConfirm::value == 1 && ov_cs::BossAnswer::name == 1 &&
              ov_cs::BossAnswer::inviter == 33);
static_assert(ov_cs::Clt90Bulb::data == 1 && ov_cs::BulbChoices::kSize == 16);
// The chat line's link attachment, the refine result of message 30 sub 4 and
// the battle result of message 1113 sub 11.
static_assert(ov_cs::SvrChat::data + ov_cs::ChatSay::attachLength == 4162 && ov_cs::SvrChat::data + ov_cs::ChatSay::attachment == 4164);
// Say and quote records keep the attachment length at the same offset, so code that reads it there
// works for both.
static_assert(ov_cs::ChatSay::attachment_count == 2048 && ov_cs::ChatQuote::attachLength == ov_cs::ChatSay::attachLength);
static_assert(ov_cs::SvrNpcService::data + ov_cs::NpcRefineDone::itemId == 7 && ov_cs::SvrNpcService::data + ov_cs::NpcRefineDone::result == 9);
static_assert(ov_cs::NpcRefineDone::hasResult == 3 && ov_cs::RefineResult::kSize == 10 && ov_cs::SvrNpcService::taxRate == 186);
// Twenty rows of 48 bytes start at 3: 3 + 20 * 48 = 963, where the winner's score begins, and four
// bytes later the record ends at 967.
static_assert(ov_cs::ShanheResult::kSize == 967 && ov_cs::ShanheResult::rows == 3 && ov_cs::ShanheResult::winnerScore == 963);
static_assert(ov_cs::ShanheRow::kSize == 48 && ov_cs::SvrMatchNotice::data == 1);

// Runs a real client against the test server. ServerSends lets the server encode named fields and
// checks what the client received; ClientSends lets the client send a record and checks what the
// server echoes. EnterWorld must come first, because it makes the connection and installs the hook
// that fills arrived.
class FeatureProtocol : public NetTest {
protected:
    // Logs in, selects the first character and waits for the map entry. A failed ASSERT leaves
    // only this helper, so callers have to test HasFatalFailure before they go on.
    void EnterWorld(bool withBags = false) {
        StartServer();
        std::string why;
        // The scenario is chosen before the client logs in, so that the whole log-in already runs
        // under it.
        ASSERT_TRUE(server->SetScenario("ok", &why)) << why;
        MakeGame();
        // The bags the world's item messages fill (the world page makes them).
        if (withBags && g_pItemMgr) g_pItemMgr->CreateContainers();
        ASSERT_NO_FATAL_FAILURE(LogInToCharacterList());
        CmdSelectChar(0);
        ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); }));
        SetGameState(kStateInGame);
        // Installed only after the map entry, so the log-in's messages are not recorded. The bytes
        // are copied, since the callback gets only a pointer and a length.
        GetNetClientHooks().dispatched = [this](int id, const uint8_t* record, int length) {
            arrived.push_back({id, std::vector<uint8_t>(record, record + length)});
        };
    }

    // Splits at single spaces, so a field's value cannot contain one. Two spaces in a row give an
    // empty word, and an empty line gives no words.
    static std::vector<std::string> Words(const std::string& line) {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < line.size()) {
            const size_t end = line.find(' ', at);
            out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return out;
    }

    // The server sends "id field=value..."; the client decodes the same values.
    void ServerSends(const std::string& line) {
        SCOPED_TRACE(line);
        std::vector<std::string> words = Words(line);
        // The first word is the id and has to be a number, or stoi throws. Once it is erased, the
        // words left are the fields alone.
        const int id = std::stoi(words[0]);
        words.erase(words.begin());
        // Without this, a message with the same id from an earlier call would end the wait at once
        // and be compared with the wrong values.
        arrived.clear();
        std::string why;
        ASSERT_TRUE(server->SendToClient(id, words, &why)) << why;
        ASSERT_TRUE(RunUntil([&] {
            for (const auto& a : arrived)
                if (a.id == id) return true;
            return false;
        })) << Log();
        const TypeMeta meta = ServerMessageMeta(id);
        for (const auto& a : arrived) {
            // Other messages may arrive during the wait and are skipped. If several carry this id,
            // each of them has to match.
            if (a.id != id) continue;
            std::vector<uint8_t> rec = a.record;
            // A record shorter than the full size is filled up with zeros, so that fields near its
            // end are read inside the buffer and compare as 0.
            rec.resize(static_cast<size_t>(meta.RecordSize()), 0);
            for (const std::string& w : words) {
                const size_t eq = w.find('=');
                // Splits at the first '=', so a value may contain that sign itself: "a=b=c" gives
                // the name a and the value b=c.
                ScenarioField f{w.substr(0, eq), w.substr(eq + 1)};
                EXPECT_TRUE(MatchScenarioField(meta, rec.data(), static_cast<int>(rec.size()), f, &why)) << why;
            }
        }
    }

    // A record written by field name leaves through the send routine; the
    // server decodes every field as it was written.
    void ClientSends(const std::string& line) {
        SCOPED_TRACE(line);
        std::vector<std::string> words = Words(line);
        const int id = std::stoi(words[0]);
        words.erase(words.begin());
        const TypeMeta meta = ClientMessageMeta(id);
        ASSERT_TRUE(meta);
        // Fields the line does not name stay zero, and the record has its full size from the
        // start, so a field can be written at any offset in it.
        std::vector<uint8_t> rec(static_cast<size_t>(meta.RecordSize()), 0);
        std::string why;
        for (const std::string& w : words) {
            const size_t eq = w.find('=');
            ASSERT_TRUE(WriteScenarioField(meta, rec, {w.substr(0, eq), w.substr(eq + 1)}, &why)) << why;
        }
        // The number of echo lines so far is also the index of the next one, which is how this
        // request's line is found below.
        const size_t before = Ours().size();
        // The whole record is copied, so the buffer from BeginRequest must hold the full size of
        // this message.
        std::memcpy(BeginRequest(id), rec.data(), rec.size());
        SendRequest(SendRequestArgs{id, 500, false});
        ASSERT_TRUE(RunUntil([&] { return Ours().size() > before; })) << ::testing::PrintToString(server->Echo());
        const std::string theirs = Ours()[before];
        // The expected fields are made from the same bytes with the same line format the echo is
        // parsed from, so the comparison does not depend on how the test wrote a value.
        const RequestFieldList want = ParseRequestLine(RequestLine(id, rec.data(), static_cast<int>(rec.size())));
        const RequestFieldList got = ParseRequestLine(theirs);
        // The message's name counts as a field too, as "meta=CltVerifyCode" below shows, so a line
        // that decoded nothing else is caught here.
        ASSERT_GT(got.size(), 1u) << theirs;
        EXPECT_EQ(CompareRequestFields(want, got), "") << theirs;
    }

    // Drops the keep-alive and time-sync lines, which no test asks for. One of them landing
    // between two calls would otherwise shift the index that ClientSends relies on. rfind from
    // position 0 tests only the beginning of a line.
    std::vector<std::string> Ours() {
        std::vector<std::string> out;
        for (const std::string& e : server->Echo())
            if (e.rfind("[CltKeepAlive]", 0) != 0 && e.rfind("[TimeSync]", 0) != 0) out.push_back(e);
        return out;
    }

    // Owns its bytes, so a record stays readable after the callback that delivered it has
    // returned.
    struct Arrived {
        int id;
        std::vector<uint8_t> record;
    };
    std::vector<Arrived> arrived;
};

// Record sizes, server and client, against the bodies the modules read.
TEST_F(FeatureProtocol, RecordSizes) {
    // Only the codec's definitions are needed, so no server is started. The path is relative, so
    // the test has to run from a directory that contains resbin.
    ASSERT_EQ(CodecLoad("resbin/ov_cs.bin"), 0);
    struct Case {
        bool server;
        int id;
        int size;
    };
    // Sizes are written as head plus body where that shows their make-up: message 57 is 728 + 36 *
    // 1024 = 37592. The flag tells the two directions apart, since one id can have a different
    // record each way; 42 is 28728 bytes from the server and 14 from the client.
    const Case messages[] = {
        {true, 42, 28728}, {true, 51, 4114}, {true, 57, 728 + 36 * 1024}, {false, 42, 14}, {false, 51, 138},
        // The master group, the viewed player, the wake list, an item's details.
        {true, 44, 2456}, {true, 50, 6259 + 2161}, {true, 56, 1 + 10 * 5}, {true, 60, 4 + 180},
        // The arena: a room with ten members and the direct-entry byte at 506,
        // the start with its team and the byte at 786.
        {true, 63, 50}, {true, 65, 507}, {true, 69, 38}, {true, 73, 787}, {true, 74, 4}, {true, 78, 41}, {true, 79, 2},
        {true, 82, 782}, {true, 84, 10},
        // Whole families (the land-war block), 90 (the mountain teams' list),
        // the racks, the family activity and its PK event, the battlefield.
        {true, 45, 1 + 50053}, {true, 90, 1 + 1 + 37605}, {true, 99, 1 + 6 + 98 * 512}, {true, 100, 1 + 9893},
        {true, 106, 22293}, {true, 107, 2 + 45 * 100}, {true, 111, 5 + 73 * 100},
        // The quiz (the second record list), instances, fight teams (the PK
        // list), the rack's place, marriage.
        {true, 1107, 1 + 25204}, {true, 1110, 3 + 2716}, {true, 1112, 1 + 61002}, {true, 1123, 2}, {true, 1125, 4096},
        // Requests: the 66-byte item operation, an item's details, the
        // activity exchanges, the battlefield, the quiz, instances, marriage
        // (the guest list of 200 names).
        {false, 30, 66}, {false, 60, 4}, {false, 100, 1 + 12 + 8 * 128}, {false, 106, 2565}, {false, 107, 6},
        {false, 111, 16}, {false, 1107, 5}, {false, 1110, 7}, {false, 1125, 1 + 10 + 32 * 200}, {false, 1114, 6},
        // The covenant's bargain flag, the battle result, the refine result.
        {true, 94, 1}, {true, 1113, 1 + 967}, {true, 30, 188}, {true, 12, 6213},
    };
    for (const Case& c : messages) {
        const TypeMeta m = c.server ? ServerMessageMeta(c.id) : ClientMessageMeta(c.id);
        // An unknown id ends the test, because there is no size to read, while a wrong size is
        // only noted and the remaining cases still run.
        ASSERT_TRUE(m) << c.id;
        EXPECT_EQ(m.RecordSize(), c.size) << (c.server ? "server " : "client ") << c.id;
    }
    // Sub-typed bodies, after the sub-type byte.
    struct Sub {
        const char* meta;
        int size;
    };
    // These are the parts that the sums above are built from. RackEntry's 98 returns in message 99
    // as 98 * 512, BattleFieldEntry's 45 in message 107 as 45 * 100, and QuizRecordList2's 25204
    // in message 1107 behind one byte. A changed part therefore needs its message's size changed
    // as well.
    const Sub subs[] = {
        {"Svr90Byte", 1},  {"Svr90Value", 4},    {"Svr90Boss", 1 + 36}, {"Svr90Bulb", 1 + 9},
        {"Svr90Lottery", 3}, {"Clt90Boss", 1 + 65}, {"Clt90Bulb", 1 + 16}, {"Sub90Byte", 1},
        {"Svr90VoteList", 704}, {"Svr90Cards", 504}, {"Svr90Flower", 3902}, {"Svr90TimeLimit", 159}, {"PetSprite", 6},
        // Records inside them.
        {"MasterMember", 48}, {"ArenaEntry", 118}, {"ArenaMember", 38}, {"BattleFieldEntry", 45}, {"BattleExchangeOffer", 73},
        {"RackEntry", 98}, {"QuizHeader", 59}, {"QuizQuestion", 814}, {"QuizRecordList1", 2524}, {"QuizRecordList2", 25204},
        {"PkListRow", 61}, {"OwnFightTeam", 264}, {"FtFinal", 1020}, {"FtTeamDetail", 232}, {"PWorldRanking", 2716},
        {"WakeOffer", 5}, {"RegLists", 2564}, {"ItemPosRecord", 8},
    };
    for (const Sub& s : subs) {
        // These records have no message id of their own to look up, so they are found by name.
        const TypeMeta m = FindMessageMeta(s.meta);
        ASSERT_TRUE(m) << s.meta;
        EXPECT_EQ(m.RecordSize(), s.size) << s.meta;
    }
}

// Sends one line after another over a single connection, first from the server, then from the
// client. Negative numbers show that a field is signed, and an index above 0 shows that the
// element size is right, since a wrong one would move the second element.
TEST_F(FeatureProtocol, SmallEventMessagesRoundTripByFieldName) {
    EnterWorld();
    if (HasFatalFailure()) return;
    // The length and the picture agree here, three bytes each. The second answer gets only a text.
    ServerSends("42 first=5 second=6 limit=30 kind=1 pictureLength=3 picture=hex:474946 answerCount=2 answers[0].value=1 "
                "answers[0].text=left answers[1].text=right");
    ServerSends("51 first=11 second=22 pictureLength=2 picture=hex:0102");
    ServerSends("57 count=2 activities[0].id=7 activities[0].title=spring activities[1].id=8 codeCount=3 "
                "codes[0].activity=7 codes[0].code=AB-12 codes[1].activity=7 codes[2].activity=8 codes[2].code=ZZ");
    // The sub-type decides which layout the bytes of data have, so a line must name the member
    // that belongs to its sub-type: 10 goes with divineDialog, 11 with divineResult.
    ServerSends("90 sub=10 data.divineDialog.value=2");
    ServerSends("90 sub=11 data.divineResult.value=-5");
    ServerSends("90 sub=15 data.boss.action=2 data.boss.data.invite.name=bob data.boss.data.invite.diamonds=500");
    // The first value is a single byte, so -1 checks its sign, and the four behind it check the
    // unaligned offsets asserted at the top.
    ServerSends("90 sub=15 data.boss.action=8 data.boss.data.update.value1=-1 data.boss.data.update.value2=2 "
                "data.boss.data.update.value3=3 data.boss.data.update.value4=4 data.boss.data.update.value5=5");
    ServerSends("90 sub=16 data.bulb.action=2 data.bulb.data.update.value1=1 data.bulb.data.update.value2=2 "
                "data.bulb.data.update.value3=77");
    // A comma-separated list fills the elements of an array in order, here the five one-byte
    // values from offset 4.
    ServerSends("90 sub=16 data.bulb.action=3 data.bulb.data.show.value1=9 data.bulb.data.show.values=1,2,3,4,5");
    ServerSends("90 sub=21 data.lottery.kind=2 data.lottery.prize=5");
    ServerSends("44 kind=1 count=2 master.name=old apprentices[1].level=30");
    // Sets fields on both sides of a long block of item records, so a wrong size of that block
    // would show in the later ones.
    ServerSends("50 items.count=1 items.records[0].bytes=hex:0102 level=45 family=north second.count=2");
    ServerSends("56 count=2 offers[1].slot=3 offers[1].price=9000");
    ServerSends("60 itemId=1234 attribs=hex:00000020");
    ServerSends("65 status=0 header.arena=7 header.name=pit count=2 members[1].slot=5 members[1].name=guest directEntry=1");
    ServerSends("73 arena=7 countdown=10 team.count=1 direct=1");
    ServerSends("84 arena=7 home=100 away=-1");
    ServerSends("90 sub=1 data.voteList.count=2 data.voteList.slots[1].family=east data.voteList.mode=1");
    ServerSends("90 sub=14 data.mountain.op=2");
    ServerSends("99 sub=3 data.buyResult.result=-2 data.buyResult.count=1 data.buyResult.entries[0].goodsId=77 data.buyResult.hot=1");
    ServerSends("107 sub=4 data.fields.count=1 data.fields.entries[0].name=ace data.fields.entries[0].level=60");
    ServerSends("111 npcId=5 count=1 offers[0].itemId=3385 offers[0].price=40 offers[0].kind=3");
    ServerSends("1107 sub=3 data.question.question=why data.question.count=2 data.question.options[1].text=no");
    ServerSends("1110 sub=10 data.entry.instance=3 data.entry.elapsed=60 data.entry.count=1 data.entry.members[0].name=me");
    ServerSends("1112 sub=7 data.list.count=2 data.list.rows[1].name=team data.list.rows[1].key3=4");
    ServerSends("1123 row=3 key=-1");
    ServerSends("94 enabled=1");
    ServerSends("63 status=0 name=pit minLevel=10 maxLevel=60 mapId=4 arena=7");
    ServerSends("64 count=2 entries[1].arena=8 entries[1].host=GM entries[1].sortCount=3");
    ServerSends("67 arena=7 slot=2 text=bye");
    ServerSends("68 arena=7 slot=3");
    ServerSends("69 arena=7 from=-1 to=5 name=fan");
    ServerSends("71 arena=7 kind=2 sender=ann second=bob text=go");
    ServerSends("72 count=1 changes[0].op=3 changes[0].entry.arena=7");
    ServerSends("74 arena=7 result=2");
    // No fields follow the id, so only the arrival of the message is checked.
    ServerSends("77");
    ServerSends("78 arena=7 kind=1 member.slot=-1 member.name=fan");
    ServerSends("79 arena=7");
    ServerSends("82 count=1 members[0].bytes=hex:07");
    ServerSends("83");
    ServerSends("45 sub=31 data=hex:0102");
    ServerSends("90 sub=0 data.voteResult.cast=2 data.voteResult.left=1 data.voteResult.second=9");
    ServerSends("90 sub=5 data.ringSoul.kind=2 data.ringSoul.value=-1");
    ServerSends("90 sub=9 data.wardrobe.action=8 data.wardrobe.data=hex:0001");
    ServerSends("90 sub=12 data.foster.op=3");
    ServerSends("90 sub=18 data.taiji.op=2");
    ServerSends("90 sub=22 data.cards.op=1 data.cards.result=0");
    ServerSends("90 sub=23 data.flower.op=6");
    ServerSends("90 sub=24 data.timeLimit.op=6");
    ServerSends("90 sub=26 data.circle.result=0 data.circle.op=12");
    // For bodies given as raw bytes the line checks that they pass through unchanged, but nothing
    // about the fields inside them.
    ServerSends("100 sub=4 data=hex:00000000000000000100000005000000");
    ServerSends("106 sub=6 data=hex:616200");
    ServerSends("1113 sub=11 data=hex:010203");
    ServerSends("1125 sub=101 data=hex:07000000");
    // The tax rate lies at 186, behind the refine result, and so also checks that the result's
    // block keeps its room when just one attribute is set.
    ServerSends("30 operation=4 data.refineDone.hasResult=1 data.refineDone.itemId=501 data.refineDone.result.count=1 "
                "data.refineDone.result.attribs[0].type=9 data.refineDone.result.attribs[0].value=-3 taxRate=5");
    ServerSends("12 channel=1 data.say.sender=ann data.say.text=hi data.say.attachLength=3 data.say.attachment=hex:010203");

    // From here the client sends. The ids repeat those above, but the records are the request
    // layouts, so the field names differ as well.
    ClientSends("42 first=5 second=6 answer=3");
    ClientSends("51 first=11 second=22 one=1 code=AB12");
    ClientSends("90 sub=11 data.divine.value=0");
    ClientSends("90 sub=15 data.boss.action=1 data.boss.data.confirm.kind=2 data.boss.data.confirm.value=500");
    ClientSends("90 sub=15 data.boss.action=3 data.boss.data.answer.answer=1 data.boss.data.answer.name=me "
                "data.boss.data.answer.inviter=bob");
    ClientSends("90 sub=15 data.boss.action=7");
    ClientSends("90 sub=16 data.bulb.action=1 data.bulb.data.confirm.choices=1,2,3,4");
    ClientSends("90 sub=16 data.bulb.action=3");
    ClientSends("90 sub=21 data.lottery.value=2");
    ClientSends("30 sub=13 main.itemId=99 count=1 materials[0].slot=2 second=3 socket=4 tail=5");
    ClientSends("43 sub=4 data.wake.slot=2");
    ClientSends("43 sub=6 data.arousal.slot=1 data.arousal.code=3");
    // Element 39 is written although the count says 1: writing by field name does not depend on
    // the count, and the far element checks the length of the list in front of it.
    ClientSends("45 sub=47 data.activityRegister.leaveCount=1 data.activityRegister.leave[0].name=gone "
                "data.activityRegister.joinCount=1 data.activityRegister.join[39].name=last");
    ClientSends("60 itemId=1234");
    ClientSends("90 sub=17 data.petSprite.action=1 data.petSprite.slot=2");
    ClientSends("100 sub=3 data.confirm.created=1 data.confirm.family=2 data.confirm.count=1 data.confirm.pairs[0].itemId=9");
    ClientSends("106 sub=5 data.register.joinCount=1 data.register.join[0].name=new");
    // Zeros are named here on purpose as far as the comparison goes: the echo has to agree on the
    // battlefield that stands behind them.
    ClientSends("107 sub=0 value=0 battlefield=12");
    ClientSends("111 sub=1 data.buy.npcId=5 data.buy.one=1 data.buy.kind=3 data.buy.itemId=3385 data.buy.count=1");
    ClientSends("1107 sub=6 data.star.value=2");
    ClientSends("1110 sub=5 ranking=8 index=1");
    ClientSends("1125 sub=1 data.propose.first=A data.propose.second=B data.propose.methodId=2 data.propose.words=hi");
    ClientSends("1125 sub=25 data.prepareTwo.weddingId=3 data.prepareTwo.kind=2 data.prepareTwo.placeId=12 data.prepareTwo.cost=400 "
                "data.prepareTwo.common=6");
    // Each name takes 32 bytes, so the second guest begins 32 bytes after the first. The count has
    // to be set separately, as nothing derives it from the names.
    ClientSends("1125 sub=29 data.guestList.weddingId=3 data.guestList.count=2 data.guestList.names[0].name=Lily "
                "data.guestList.names[1].name=Lucy");
    ClientSends("1125 sub=31 data.removeGuest.weddingId=3 data.removeGuest.count=1 data.removeGuest.name=Lily");
    ClientSends("1125 sub=50 data.askInvites.name=Hero");
    ClientSends("1125 sub=52 data.enterMap.weddingId=9");
    ClientSends("1114 sub=3 slot=4 itemId=7001");
}

// The zone code echoes the zone picture's own leading pair; an empty code
// sends nothing and leaves the log-in waiting for one.
TEST_F(FeatureProtocol, ZoneCodeEchoesThePicturesPair) {
    EnterWorld();
    if (HasFatalFailure()) return;
    // The picture has to arrive first, because the client takes the pair 11 and 22 for its answer
    // from this message.
    ServerSends("51 first=11 second=22 pictureLength=2 picture=hex:0102");
    const size_t before = Ours().size();
    // EnterWorld left the client in the game, so the state is set back by hand to the one in which
    // a zone code is expected. It is set after the picture, just before the codes are tried.
    SetGameState(kStateZoneConnected);
    SendZoneVerifyCode("");
    // An empty code must leave the state alone, so that the player can still enter one; the real
    // code then moves it on to the log-in wait.
    EXPECT_EQ(GetGameState(), kStateZoneConnected);
    SendZoneVerifyCode("AB12");
    EXPECT_EQ(GetGameState(), kStateLoginWait);
    ASSERT_TRUE(RunUntil([&] { return Ours().size() > before; }));
    const std::vector<std::string> echo = Ours();
    // Exactly one new line proves that the empty code sent nothing, since its request would have
    // been echoed as well.
    ASSERT_EQ(echo.size(), before + 1) << ::testing::PrintToString(echo);
    EXPECT_EQ(CheckRequestFields(ParseRequestLine(echo[before]), {"meta=CltVerifyCode", "first=11", "second=22", "one=1", "code=AB12"}),
              "")
        << echo[before];
}

// Equipment of the world file with attributes comes as its full record after
// the map entry: the block lands at the layout's offsets.
TEST_F(FeatureProtocol, EquipmentAttributesFollowTheMapEntry) {
    // The bags have to exist before the map entry, because the server's item messages fill them.
    // With the default argument they would not be created here.
    EnterWorld(true);
    if (HasFatalFailure()) return;
    // Looks the item up afresh on each call instead of keeping a pointer, since the slot may still
    // be empty or be filled again while messages arrive.
    auto sword = [] { return g_pItemMgr ? g_pItemMgr->GetItem(3, 0) : nullptr; };
    // Waits for the durability and not just for the item, as the attributes come with the full
    // record that follows the map entry. The null test comes first, so an empty slot is never
    // read.
    ASSERT_TRUE(RunUntil([&] { return sword() && RecU16(sword()->Attribs(), itemattr::kDurability) == 50; }));
    EXPECT_EQ(sword()->id, 1002);
    EXPECT_EQ(RecU16(sword()->Attribs(), itemattr::kDurabilityMax), 50);
    // The mask picks out the bound bit alone, so other bits of the state value do not affect the
    // check.
    EXPECT_EQ(sword()->GetStateValue() & itemattr::kStateBound, 0);
}

}  // namespace
}  // namespace nettest
