/*
 * Checks the message codec against the game's built table file and against small tables built on
 * the spot. With the real file it compares record sizes, names, the XML written back and random
 * records sent through pack and unpack. The small tables show which types a load insists on and
 * that a refused load leaves nothing behind. The last fixture also captures the log, to see how
 * lists longer than their arrays are cut. The loaded tables are global state, so both fixtures
 * load them in SetUp and release them in TearDown.
 */
#include "net/proto/codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "ov_cs_layout.h"
#include "tests/net/proto/proto_test_util.h"
#include "tests/support/logged_test.h"

namespace {

// The handlers' offsets, tied to the generated layout at compile time.
static_assert(ov_cs::SvrLoginResult::kSize == 4117);
static_assert(ov_cs::SvrLoginResult::result == 0 && ov_cs::SvrLoginResult::logSwitch == 1 && ov_cs::SvrLoginResult::data == 2);
// LoginReply's offsets count from the message's data at 2, hence the added 2: its text at 6 is
// byte 8 of the message.
static_assert(2 + ov_cs::LoginReply::verMajor == 2 && 2 + ov_cs::LoginReply::verMinor == 3);
static_assert(2 + ov_cs::LoginReply::text == 8 && 2 + ov_cs::LoginReply::pingValue == 4104);
static_assert(2 + ov_cs::LoginReply::lockOn == 4108 && 2 + ov_cs::LoginReply::lockClearTime == 4110 && 2 + ov_cs::LoginReply::lockFlag == 4116);
static_assert(2 + ov_cs::LoginRedirect::address == 2 && 2 + ov_cs::LoginRedirect::port == 6);
// The 32 bytes from mapFile at 74 up to x at 106 are the ones the network fixture's map hook reads
// by number.
static_assert(ov_cs::SvrMapEnter::mapId == 4 && ov_cs::SvrMapEnter::mapName == 10 && ov_cs::SvrMapEnter::mapFile == 74);
static_assert(ov_cs::SvrMapEnter::x == 106 && ov_cs::SvrMapEnter::y == 110 && ov_cs::SvrMapEnter::facing == 114);
static_assert(ov_cs::SvrMapEnter::mapFlag == 117 && ov_cs::SvrMapEnter::mapKind == 118 && ov_cs::SvrMapEnter::mapOption == 119);
static_assert(ov_cs::SvrMapEnter::instance == 134 && ov_cs::SvrMapEnter::hasTime == 138 && ov_cs::SvrMapEnter::seconds == 139);
static_assert(ov_cs::SvrMapEnter::microseconds == 143 && ov_cs::SvrMapEnter::mapChangeOnly == 148 && ov_cs::SvrMapEnter::name == 149);
// ZoneMove starts behind one leading byte, so its address at 34 is byte 35 of the body. The
// network fixture writes 35, 67 and 68 by hand and depends on these values.
static_assert(ov_cs::SvrZoneChange::data == 1 && 1 + ov_cs::ZoneMove::name == 3 && 1 + ov_cs::ZoneMove::address == 35);
static_assert(1 + ov_cs::ZoneMove::extraCount == 67 && 1 + ov_cs::ZoneMove::extraAddress == 68);
static_assert(ov_cs::LoginBlock::kSize == 62 && ov_cs::LoginBlock::flag == 41 && ov_cs::LoginBlock::key == 42 && ov_cs::LoginBlock::value == 58);
static_assert(ov_cs::ZoneChangeBlock::kSize == 127 && ov_cs::ZoneChangeBlock::name == 1 && ov_cs::ZoneChangeBlock::address == 33);
// From login at 65 to the end at 127 there are 62 bytes, exactly the size of a LoginBlock.
static_assert(ov_cs::ZoneChangeBlock::login == 65);
static_assert(ov_cs::SvrSessionKey::key == 8);
static_assert(ov_cs::CharEntry::kSize == 951 && ov_cs::CharEntry::looks == 866 && ov_cs::CharEntry::professionGender == 890);
static_assert(ov_cs::CharEntry::flag == 895 && ov_cs::CharEntry::value1 == 899 && ov_cs::CharEntry::text == 903);
static_assert(ov_cs::CharEntry::value2 == 919 && ov_cs::CharEntry::value3 == 923 && ov_cs::CharEntry::colours == 927);
static_assert(ov_cs::TimeSync::kSize == 13 && ov_cs::TimeSync::adjust == 5 && ov_cs::TimeSync::roundTrip == 9);

std::string GameCodec() { return (yxtest::GameDir() / "resbin" / "ov_cs.bin").string(); }

class GameCodecTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, but TearDown is still called, so
    // releasing has to work after a load that failed.
    void SetUp() override { ASSERT_EQ(CodecLoad(GameCodec()), 0) << "missing or refused " << GameCodec(); }
    void TearDown() override { CodecRelease(); }
};

// The comparison is byte for byte, so spacing and order in the source XML must stay exactly as the
// tool writes them.
TEST_F(GameCodecTest, XmlOfTheBuiltFileIsTheSource) {
    yxtest::TempDir dir;
    const std::string out = (dir / "back.xml").string();
    ASSERT_EQ(prototest::RunTool("xml \"" + GameCodec() + "\" \"" + out + "\""), 0);
    const std::string source = yxtest::ReadFile(yxtest::SourceDir() / "content" / "protocol" / "ov_cs.xml");
    // Without this check two empty reads would pass as equal.
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(yxtest::ReadFile(out), source);
}

TEST_F(GameCodecTest, RecordSizes) {
    struct Case { bool server; int id; int size; };
    // Sizes belong to a direction as well as an id: 116 is 65 bytes from the client and 318 from
    // the server. A size of 0 is still a described message, so its meta must be found.
    const Case cases[] = {{false, 10, 32},   {false, 20, 32},  {true, 0, 4117},  {true, 8, 8565},   {true, 240, 37278},
                          {false, 3, 0},     {true, 3, 0},     {true, 2, 14858},  {true, 116, 318},  {true, 1115, 1026},
                          {false, 116, 65},  {false, 54, 2},   {false, 52, 258}, {false, 90, 132}, {true, 53, 18742}};
    for (const Case& c : cases) {
        TypeMeta m = c.server ? ServerMessageMeta(c.id) : ClientMessageMeta(c.id);
        ASSERT_TRUE(m) << c.id;
        EXPECT_EQ(m.RecordSize(), c.size) << (c.server ? "server " : "client ") << c.id;
    }
    EXPECT_EQ(FindMessageMetaById(kLoginBlockMetaId).RecordSize(), 62);
    EXPECT_EQ(FindMessageMetaById(kZoneChangeBlockMetaId).RecordSize(), 127);
    // The table is indexed by message id and consists mostly of holes: 1126 places for ids 0 to
    // 1125, of which 108 have a meta. A lookup inside the range can therefore still come back
    // empty.
    EXPECT_EQ(ServerMessageTableSize(), 1126);
    int filled = 0;
    for (int i = 0; i < ServerMessageTableSize(); ++i) filled += ServerMessageMeta(i) ? 1 : 0;
    EXPECT_EQ(filled, 108);
    EXPECT_STREQ(ServerMessageName(240), "SvrWorldList");
    // 1116 lies inside the table but has no description, -1 lies outside it; both give a null
    // name.
    EXPECT_EQ(ServerMessageName(1116), nullptr);
    EXPECT_EQ(ServerMessageName(-1), nullptr);
}

// Fills a record that encodes: strings terminated, counts within their
// arrays, selectors naming a member.
void Fill(TypeMeta m, uint8_t* rec, std::mt19937& rng);

// Fills one entry of the record that starts at elem. The record's start is passed, not the
// field's, because a union's selector lies outside the union and is found from there. Structs go
// back through Fill once per array element.
void FillEntry(TypeMeta m, const TypeEntry& e, uint8_t* elem, std::mt19937& rng) {
    uint8_t* f = elem + e.Offset();
    switch (e.Class()) {
    case kTypeClassString: {
        const int cap = e.Count();
        std::memset(f, 0, static_cast<size_t>(cap));
        // The remainder is always below the capacity, which leaves room for the terminator: a
        // 32-byte string gets at most 31 letters, a 100-byte one at most 39.
        const int len = static_cast<int>(rng() % static_cast<unsigned>(std::min(cap, 40)));
        for (int i = 0; i < len; ++i) f[i] = static_cast<uint8_t>('a' + rng() % 26);
        break;
    }
    case kTypeClassStruct:
        for (int k = 0; k < e.Count(); ++k) Fill(m.Nested(e), f + static_cast<size_t>(k) * static_cast<size_t>(e.Unit()), rng);
        break;
    case kTypeClassUnion: {
        TypeMeta u = m.Nested(e);
        const int pick = static_cast<int>(rng() % static_cast<unsigned>(u.EntryCount()));
        TypeEntry member = u.Entry(pick);
        const int32_t sel = member.Id();
        // The id is cut to the selector's width, so -1 in a two-byte selector is stored as 0xFFFF.
        if (e.SelectSize() == 4) bytes::StoreLe32(elem + e.Select(), static_cast<uint32_t>(sel));
        else if (e.SelectSize() == 2) bytes::StoreLe16(elem + e.Select(), static_cast<uint16_t>(sel));
        else elem[e.Select()] = static_cast<uint8_t>(sel);
        // A member's offset counts from the start of the union, so the union's own address takes
        // the record's place here.
        FillEntry(u, member, f, rng);
        break;
    }
    default:
        for (int i = 0; i < e.Size(); ++i) f[i] = static_cast<uint8_t>(rng());
    }
}

void Fill(TypeMeta m, uint8_t* rec, std::mt19937& rng) {
    // A union met on its own has no enclosing record to hold its selector, so its bytes are left
    // as the caller set them.
    if (!m.IsStruct()) return;
    for (int i = 0; i < m.EntryCount(); ++i) FillEntry(m, m.Entry(i), rec, rng);
    // Counts last: a count field may be filled as a plain value first.
    for (int i = 0; i < m.EntryCount(); ++i) {
        TypeEntry e = m.Entry(i);
        if (e.ReferSize() == 0) continue;
        // The remainder by Count + 1 lets both ends occur: for 200 places the count is anything
        // from 0 to 200.
        const uint32_t n = rng() % static_cast<unsigned>(e.Count() + 1);
        if (e.ReferSize() == 4) bytes::StoreLe32(rec + e.Refer(), n);
        else if (e.ReferSize() == 2) bytes::StoreLe16(rec + e.Refer(), static_cast<uint16_t>(n));
        else rec[e.Refer()] = static_cast<uint8_t>(n);
    }
}

// Packs a random record, unpacks it and packs the result again; both packed forms and both text
// dumps must agree. The records are not compared directly, because Fill also writes list elements
// beyond the count, which the packed form need not carry.
TEST_F(GameCodecTest, EveryMetaSurvivesEncodeAndDecode) {
    const TypeLib& lib = *FindMessageMetaById(1).lib;
    // The fixed seed gives the same records on each run, so a failure can be repeated.
    std::mt19937 rng(614);
    for (int k = 0; k < lib.MetaCount(); ++k) {
        TypeMeta m = TypeLibMetaAt(lib, k);
        SCOPED_TRACE(m.Name());
        for (int round = 0; round < 4; ++round) {
            const size_t size = static_cast<size_t>(m.RecordSize());
            // The extra byte keeps data() usable for a meta of size 0. The 0xCC filling differs
            // from the zeros in rec, so a field that unpacking forgets shows up in the second pack
            // or the dump.
            std::vector<uint8_t> rec(size + 1), back(size + 1, 0xCC);
            Fill(m, rec.data(), rng);
            std::vector<uint8_t> wire(200000), again(200000);
            TypeSpan out{wire.data(), static_cast<int>(wire.size())};
            TypeConstSpan src{rec.data(), static_cast<int>(size)};
            ASSERT_EQ(TypeMetaPack(m, &out, &src, 614), 0);
            TypeSpan dec{back.data(), static_cast<int>(size)};
            // By now out.size is the packed length, so the unpacker is given what was written and
            // not the whole 200000-byte buffer.
            TypeConstSpan in{wire.data(), out.size};
            ASSERT_EQ(TypeMetaUnpack(m, &dec, &in, 614), 0);
            EXPECT_EQ(in.size, out.size);
            TypeSpan out2{again.data(), static_cast<int>(again.size())};
            TypeConstSpan src2{back.data(), static_cast<int>(size)};
            ASSERT_EQ(TypeMetaPack(m, &out2, &src2, 614), 0);
            ASSERT_EQ(out2.size, out.size);
            EXPECT_EQ(0, std::memcmp(wire.data(), again.data(), static_cast<size_t>(out.size)));
            std::string a, b;
            TypeMetaDumpString(m, &a, {rec.data(), static_cast<int>(size)}, 614, true);
            TypeMetaDumpString(m, &b, {back.data(), static_cast<int>(size)}, 614, true);
            EXPECT_EQ(a, b);
        }
    }
}

TEST_F(GameCodecTest, UndescribedIdsAndDumps) {
    uint8_t rec[64] = {}, out[64];
    // 0 is the answer for a hole in the table (21), for an id far beyond it (70000) and for a
    // described message without fields (3), so the result alone does not tell these apart.
    EXPECT_EQ(EncodeClientMessage(21, out, 64, rec, 64, 614), 0);
    EXPECT_EQ(EncodeClientMessage(70000, out, 64, rec, 64, 614), 0);
    EXPECT_EQ(DecodeServerMessage(21, out, 64, rec, 4, 614), 0);
    EXPECT_EQ(EncodeClientMessage(3, out, 64, rec, 64, 614), 0);  // the keep-alive carries nothing

    char text[128];
    int size = sizeof text;
    EXPECT_EQ(DumpClientMessageText(21, rec, 64, text, &size, 614), 0);
    std::string line(text);
    ASSERT_GE(line.size(), 28u);
    EXPECT_EQ(line[0], '[');
    // Of the 27 characters before this point just the opening bracket is checked. The client's
    // line ends in "No Data." with a full stop and the server's without one; the two checks hold
    // that difference.
    EXPECT_EQ(line.substr(27), "][CLTMSG 21]: No Data.\n") << line;
    size = sizeof text;
    EXPECT_EQ(DumpServerMessageText(21, rec, 64, text, &size, 614), 0);
    EXPECT_EQ(std::string(text).substr(27), "][SVRMSG 21]: No Data\n");
    // With room for 20 the text is cut to 19 characters and its terminator, and -1 reports the
    // cut.
    size = 20;
    EXPECT_EQ(DumpServerMessageText(21, rec, 64, text, &size, 614), -1);
    EXPECT_EQ(std::strlen(text), 19u);

    uint8_t name[32] = "Hero";
    size = sizeof text;
    EXPECT_EQ(DumpClientMessageText(10, name, 32, text, &size, 614), 0);
    EXPECT_EQ(std::string(text).substr(27), "][CltCharName]: name=\"Hero\"\n");
}

// A load needs four types, found by id: the unions 1 and 2 and the structs 3 and 4. Each bad
// library leaves out one of the last three and is otherwise complete, so a refusal can be put down
// to that type.
TEST(CodecLoad, RefusalsReleaseEverything) {
    yxtest::TempDir dir;
    struct Case { const char* name; std::string xml; };
    auto lib = [](const std::string& types) { return "<typelib name=\"t\" >\n" + types + "</typelib>\n"; };
    const std::string s3 = "<type name=\"B3\" id=\"3\" class=\"struct\" >\n<item name=\"a\" type=\"int\" />\n</type>\n";
    const std::string s4 = "<type name=\"B4\" id=\"4\" class=\"struct\" >\n<item name=\"a\" type=\"int\" />\n</type>\n";
    const std::string m = "<type name=\"M\" class=\"struct\" >\n<item name=\"a\" type=\"int\" />\n</type>\n";
    const std::string u1 = "<type name=\"S\" id=\"1\" class=\"union\" >\n<item name=\"d\" id=\"-1\" type=\"M\" />\n<item name=\"a\" id=\"0\" type=\"M\" />\n"
                           "<item name=\"b\" id=\"1\" type=\"M\" />\n<item name=\"c\" id=\"240\" type=\"M\" />\n</type>\n";
    const std::string u2 = "<type name=\"C\" id=\"2\" class=\"union\" >\n<item name=\"a\" id=\"7\" type=\"M\" />\n</type>\n";
    const Case bad[] = {
        {"no client union", lib(m + u1 + s3 + s4)},
        {"no log-in block", lib(m + u1 + u2 + s4)},
        {"no zone-change block", lib(m + u1 + u2 + s3)},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        std::string image = prototest::BuildImage(dir, c.xml);
        // An empty image means that the build step failed, which must not count as a refusal by
        // the loader.
        ASSERT_FALSE(image.empty());
        EXPECT_EQ(CodecLoadBytes(image.data(), image.size()), -1);
        EXPECT_FALSE(CodecLoaded());
    }
    std::string good = prototest::BuildImage(dir, lib(m + u1 + u2 + s3 + s4));
    ASSERT_EQ(CodecLoadBytes(good.data(), good.size()), 0);
    // Members 0, 1 and 240 (the default takes no slot): 241 slots, 238 empty.
    EXPECT_EQ(ServerMessageTableSize(), 241);
    int empty = 0;
    for (int i = 0; i < 241; ++i) empty += ServerMessageMeta(i) ? 0 : 1;
    EXPECT_EQ(empty, 238);
    // The client union's one member has id 7, and the size is the highest id plus one, so there
    // are slots 0 to 7.
    EXPECT_EQ(ClientMessageTableSize(), 8);
    // The good tables are still loaded here. A failed load drops them as well, so a caller cannot
    // go on with the old ones after a -1.
    EXPECT_EQ(CodecLoad((dir / "missing.bin").string()), -1);
    EXPECT_FALSE(CodecLoaded());
    EXPECT_EQ(ServerMessageTableSize(), 0);
    // With no tables loaded the encoder answers 0, even with null buffers.
    EXPECT_EQ(EncodeServerMessage(0, nullptr, 0, nullptr, 0, 0), 0);
    CodecRelease();
}

}  // namespace

namespace {

// Loads the same tables on top of LoggedTest, whose Log() the case reads. The base is set up first
// and torn down last, so that loading and releasing both happen inside its span.
class GameCodecLogTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        ASSERT_EQ(CodecLoad(GameCodec()), 0);
    }
    void TearDown() override {
        CodecRelease();
        LoggedTest::TearDown();
    }
};

// A list sent longer than its array keeps what fits, as the master list does
// (its 50 places are fixed on the wire, what follows is not read): the
// wedding's guest list (counted, 200 places) and the master group alike,
// the cut logged for the counted one.
TEST_F(GameCodecLogTest, ListsLongerThanTheirArraysKeepWhatFits) {
    namespace g = ov_cs::MrgGuestList;
    // The added 1 is the leading byte that names the group member; the list's own offsets count
    // from behind it. back gets 16 bytes more than needed, so the decoder must return the record's
    // size and not the room it was given.
    std::vector<uint8_t> rec(1 + g::kSize, 0), wire(20000), back(1 + g::kSize + 16);
    rec[0] = 29;  // the guest list
    bytes::StoreLe16(rec.data() + 1 + g::count, 200);
    for (int i = 0; i < 200; ++i)
        std::snprintf(reinterpret_cast<char*>(rec.data() + 1 + g::names + i * ov_cs::MrgGuestName::kSize), 32, "g%d", i);
    const int e = EncodeClientMessage(1125, wire.data(), 20000, rec.data(), static_cast<int>(rec.size()), 614);
    ASSERT_GT(e, 0);
    std::vector<uint8_t> body(wire.begin(), wire.begin() + e);
    // Ten guests more than the array holds, and the count that says so.
    bytes::StoreBe16(body.data() + 9, 210);
    // On the wire a name is a four-byte big-endian length that includes the terminator, then the
    // characters: "x" is 0, 0, 0, 2, 'x', 0. The ten extra guests add 60 bytes.
    for (int i = 0; i < 10; ++i) body.insert(body.end(), {0, 0, 0, 2, 'x', 0});
    ASSERT_EQ(DecodeClientMessage(1125, back.data(), static_cast<int>(back.size()), body.data(), static_cast<int>(body.size()), 614),
              static_cast<int>(rec.size()));
    // The stored count is lowered from 210 to 200, so code that loops up to it stays inside the
    // array.
    EXPECT_EQ(bytes::LoadLe16(back.data() + 1 + g::count), 200);
    EXPECT_EQ(0, std::memcmp(back.data(), rec.data(), rec.size())) << "the first 200 guests, whole";
    EXPECT_NE(Log().find("client message 1125: list names sent with 210 entries; the first 200 kept"), std::string::npos) << Log();
    // Cut short inside the extra ones: the body is broken, and refused.
    body.resize(body.size() - 3);
    // The last guest now has 3 of its 6 bytes, not even a whole length. Entries that are dropped
    // are still parsed, so a broken one fails the whole message.
    EXPECT_LT(DecodeClientMessage(1125, back.data(), static_cast<int>(back.size()), body.data(), static_cast<int>(body.size()), 614), 0);

    // The master group's 50 places: 60 sent, 50 kept.
    namespace m = ov_cs::SvrMasterGroup;
    std::vector<uint8_t> group(m::kSize, 0), groupBack(m::kSize);
    bytes::StoreLe32(group.data() + m::count, 60);
    for (int i = 0; i < 50; ++i)
        std::snprintf(reinterpret_cast<char*>(group.data() + m::apprentices + i * ov_cs::MasterMember::kSize + ov_cs::MasterMember::name),
                      32, "p%d", i);
    // The count of 60 does not steer the encoder: it writes the 50 places the record has.
    const int ge = EncodeServerMessage(44, wire.data(), 20000, group.data(), m::kSize, 614);
    ASSERT_GT(ge, 0);
    std::vector<uint8_t> sent(wire.begin(), wire.begin() + ge);
    const std::vector<uint8_t> last(wire.begin() + ge - 22, wire.begin() + ge);  // "p49"'s record
    for (int i = 0; i < 10; ++i) sent.insert(sent.end(), last.begin(), last.end());
    // The bytes left over behind the fixed places do not make the decoder fail.
    ASSERT_EQ(DecodeServerMessage(44, groupBack.data(), m::kSize, sent.data(), static_cast<int>(sent.size()), 614), m::kSize);
    // The count is part of this comparison, so it comes back as 60 although 50 members are stored.
    // Unlike the guest list's count it is not lowered, and a reader must limit it to 50 itself.
    EXPECT_EQ(0, std::memcmp(groupBack.data(), group.data(), group.size()));
}

}  // namespace
