/*
 * Checks the type library from XML schema to wire bytes: a schema is built into a binary image,
 * the loader verifies that image, and the codec packs and unpacks plain records by the metas found
 * in it. The fixture does the first two steps anew for each of its tests, so a failed build or
 * load stops them before their bodies run. Tables then walk the edges of the codec, further tests
 * cover lookups, dumps, copies and files, and one spoils the image byte by byte. The last two
 * tests build schemas of their own.
 */
#include "net/proto/typelib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "tests/net/proto/proto_test_util.h"

using prototest::Hex;

namespace {

// The layout of this text matters down to tabs, attribute order and the space before ">", because
// one test expects the library to write it back byte for byte. Types with an id are reached by
// that number in the tables; Pt, U, UNoDef and Pre have none and are reached by nesting or by
// name. The damaged-image test also counts on the order of items within Sel, Arr, Pref and U, so a
// new item belongs in a new type rather than in the middle of these.
const char* kSchema =
    "<typelib name=\"edge\" version=\"614\" >\n"
    "\t<macros>\n"
    "\t\t<macro name=\"A_ONE\" id=\"1\" />\n"
    "\t\t<macro name=\"B_TWO\" id=\"2\" />\n"
    "\t</macros>\n"
    "\t<type name=\"Old\" id=\"10\" class=\"struct\" version=\"700\" >\n"
    "\t\t<item name=\"x\" id=\"0\" type=\"int\" />\n"
    "\t</type>\n"
    "\t<type name=\"Ver\" id=\"11\" class=\"struct\" >\n"
    "\t\t<item name=\"a\" id=\"0\" type=\"int\" />\n"
    "\t\t<item name=\"b\" id=\"0\" version=\"700\" type=\"int\" />\n"
    "\t\t<item name=\"c\" id=\"0\" type=\"short\" />\n"
    "\t</type>\n"
    "\t<type name=\"Str\" id=\"12\" class=\"struct\" >\n"
    "\t\t<item name=\"s\" id=\"0\" count=\"16\" type=\"string\" />\n"
    "\t</type>\n"
    "\t<type name=\"Pt\" class=\"struct\" >\n"
    "\t\t<item name=\"x\" id=\"0\" type=\"short\" />\n"
    "\t\t<item name=\"y\" id=\"0\" type=\"short\" />\n"
    "\t</type>\n"
    "\t<type name=\"Arr\" id=\"13\" class=\"struct\" >\n"
    "\t\t<item name=\"n\" id=\"0\" type=\"ushort\" />\n"
    "\t\t<item name=\"pts\" id=\"0\" count=\"4\" type=\"Pt\" refer=\"n\" />\n"
    "\t</type>\n"
    "\t<type name=\"U\" class=\"union\" >\n"
    "\t\t<item name=\"def\" id=\"-1\" type=\"int\" />\n"
    "\t\t<item name=\"one\" id=\"1\" type=\"short\" />\n"
    "\t\t<item name=\"two\" id=\"2\" type=\"Pt\" />\n"
    "\t</type>\n"
    "\t<type name=\"UNoDef\" class=\"union\" >\n"
    "\t\t<item name=\"one\" id=\"1\" type=\"int\" />\n"
    "\t\t<item name=\"two\" id=\"2\" type=\"short\" />\n"
    "\t</type>\n"
    "\t<type name=\"Sel\" id=\"14\" class=\"struct\" >\n"
    "\t\t<item name=\"k\" id=\"0\" type=\"uchar\" />\n"
    "\t\t<item name=\"u\" id=\"0\" type=\"U\" select=\"k\" />\n"
    "\t\t<item name=\"v\" id=\"0\" type=\"UNoDef\" select=\"k\" />\n"
    "\t\t<item name=\"tail\" id=\"0\" type=\"uchar\" />\n"
    "\t</type>\n"
    "\t<type name=\"Pre\" sizetype=\"ushort\" class=\"struct\" >\n"
    "\t\t<item name=\"a\" id=\"0\" type=\"int\" />\n"
    "\t</type>\n"
    "\t<type name=\"Pref\" id=\"15\" class=\"struct\" >\n"
    "\t\t<item name=\"p\" id=\"0\" type=\"Pre\" />\n"
    "\t\t<item name=\"z\" id=\"0\" type=\"uchar\" />\n"
    "\t</type>\n"
    "\t<type name=\"Wide\" id=\"16\" class=\"struct\" >\n"
    "\t\t<item name=\"ll\" id=\"0\" type=\"longlong\" />\n"
    "\t\t<item name=\"d\" id=\"0\" type=\"double\" />\n"
    "\t</type>\n"
    "\t<type name=\"Wsel\" id=\"17\" class=\"struct\" >\n"
    "\t\t<item name=\"k\" id=\"0\" type=\"int\" />\n"
    "\t\t<item name=\"u\" id=\"0\" type=\"U\" select=\"k\" />\n"
    "\t</type>\n"
    "\t<type name=\"Tail\" id=\"18\" class=\"struct\" >\n"
    "\t\t<item name=\"n\" id=\"0\" count=\"A_ONE\" type=\"uchar\" />\n"
    "\t\t<item name=\"rest\" id=\"0\" count=\"0\" type=\"string\" desc=\"to the end\" />\n"
    "\t</type>\n"
    "\t<type name=\"Ints\" id=\"19\" class=\"struct\" >\n"
    "\t\t<item name=\"n\" id=\"0\" type=\"uchar\" />\n"
    "\t\t<item name=\"v\" id=\"0\" count=\"3\" type=\"int\" refer=\"n\" />\n"
    "\t\t<item name=\"t\" id=\"0\" type=\"uchar\" />\n"
    "\t</type>\n"
    "\t<type name=\"Two\" id=\"20\" class=\"struct\" >\n"
    "\t\t<item name=\"n\" id=\"0\" type=\"uchar\" />\n"
    "\t\t<item name=\"a\" id=\"0\" count=\"2\" type=\"short\" refer=\"n\" />\n"
    "\t\t<item name=\"b\" id=\"0\" count=\"2\" type=\"short\" refer=\"n\" />\n"
    "\t</type>\n"
    "</typelib>\n";

// Gives each test a freshly built image and the library loaded from it, along with shorthands that
// run the codec on byte vectors. The raw image is kept beside the library, so that tests can
// compare with it or damage a copy.
class TypeLibTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests may use lib_
    // without checking it again.
    void SetUp() override {
        image_ = prototest::BuildImage(dir_, kSchema);
        ASSERT_FALSE(image_.empty());
        lib_ = prototest::Load(image_);
        ASSERT_TRUE(lib_);
    }
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
    // that returns one. An unknown id is therefore reported, and the empty meta still goes to the
    // caller.
    TypeMeta Meta(int id) {
        TypeMeta m = TypeLibFindMetaById(*lib_, id);
        EXPECT_TRUE(m) << id;
        return m;
    }
    // Encodes a record; returns the result and the wire bytes in *wire.
    int Pack(int id, const std::vector<uint8_t>& rec, int version, std::vector<uint8_t>* wire, int cap = 256) {
        // The 0xEE filling makes a byte that the codec counts but does not write stand out in the
        // hex comparison.
        wire->assign(static_cast<size_t>(cap), 0xEE);
        TypeSpan out{wire->data(), cap};
        TypeConstSpan src{rec.data(), static_cast<int>(rec.size())};
        int r = TypeMetaPack(Meta(id), &out, &src, version);
        // out.size goes in as the room and comes back as the bytes written. It is used after a
        // failure too, which lets a row check how far the encoder got before it gave up.
        wire->resize(static_cast<size_t>(out.size));
        return r;
    }
    int Unpack(int id, const std::vector<uint8_t>& wire, int version, std::vector<uint8_t>* rec, int cap) {
        // Records are not trimmed afterwards, and the 0xEE filling proves that the zeros expected
        // in absent fields, unused array places and string tails were put there by the decoder.
        rec->assign(static_cast<size_t>(cap), 0xEE);
        TypeSpan out{rec->data(), cap};
        TypeConstSpan in{wire.data(), static_cast<int>(wire.size())};
        return TypeMetaUnpack(Meta(id), &out, &in, version);
    }

    yxtest::TempDir dir_;
    std::string image_;
    std::unique_ptr<TypeLib> lib_;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> r;
    for (int b : v) r.push_back(static_cast<uint8_t>(b));
    return r;
}

// The encodings of the small schema: one row per edge of the codec.
TEST_F(TypeLibTest, EncodeTable) {
    // One array keeps a zero after its 15 letters, the other is full with no terminator: the
    // longest text a field of 16 can hold, and the first that is refused.
    std::vector<uint8_t> str15(16, 0), str16(16, 'q');
    std::memcpy(str15.data(), "abcdefghijklmno", 15);
    // Wide values keep their host order on the wire, whereas 16-bit and 32-bit ones go high byte
    // first. So the stored bytes 08 07 .. 01 come out unchanged, while an int of 1 becomes
    // 00000001.
    std::vector<uint8_t> wide(16);
    bytes::StoreLe64(wide.data(), 0x0102030405060708ull);
    double one = 1.0;
    std::memcpy(wide.data() + 8, &one, 8);
    // The selector is 0x7FFFFFFF, low byte first, followed by the int 9. No member of U has that
    // id, so the default member is written.
    std::vector<uint8_t> huge = Bytes({0xFF, 0xFF, 0xFF, 0x7F, 9, 0, 0, 0});
    struct Case {
        const char* name;
        int id;
        std::vector<uint8_t> record;
        // Version 0 means no limit; with any other, a meta of a higher version is refused and a
        // field of a higher version is left out.
        int version;
        int result;
        std::string wire;
    };
    // Records are packed without padding: Sel is 1 + 4 + 4 + 1 = 10 bytes, each union as wide as
    // its widest member. With selector 5, U falls back on its default and sends 00000007, while
    // UNoDef has no default and sends nothing, so its four record bytes are passed over and the
    // tail 09 follows at once. A string's length counts the NUL, so 15 letters give 00000010, and
    // the prefix of Pre does not count itself, so an int gives 0004.
    const Case cases[] = {
        {"meta above the codec version", 10, Bytes({1, 0, 0, 0}), 614, -1, ""},
        {"meta at codec version 0 (no limit)", 10, Bytes({1, 0, 0, 0}), 0, 0, "00000001"},
        {"versioned field absent at 614", 11, Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0}), 614, 0, "000000010003"},
        {"versioned field present at 700", 11, Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0}), 700, 0, "00000001000000020003"},
        {"string of 15 in 16", 12, str15, 0, 0, "00000010" + Hex("abcdefghijklmno", 16)},
        {"string of 16 without NUL", 12, str16, 0, -1, ""},
        {"refer 3 of 4", 13, Bytes({3, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}), 0, 0, "0003000100020003000400050006"},
        {"refer 0", 13, Bytes({0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}), 0, 0, "0000"},
        {"refer above the count", 13, Bytes({5, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}), 0, -1, "0005"},
        {"union default and union left out", 14, Bytes({5, 7, 0, 0, 0, 8, 0, 0, 0, 9}), 0, 0, "050000000709"},
        {"union members by selector", 14, Bytes({1, 7, 0, 0, 0, 8, 0, 0, 0, 9}), 0, 0, "010007" "00000008" "09"},
        {"union member 2 nested struct", 14, Bytes({2, 1, 0, 2, 0, 8, 0, 0, 0, 9}), 0, 0, "02" "00010002" "0008" "09"},
        {"length prefix of a nested record", 15, Bytes({1, 2, 3, 4, 5}), 0, 0, "0004" "04030201" "05"},
        {"64-bit values in host order", 16, wide, 0, 0, "0807060504030201" "000000000000f03f"},
        {"selector far outside the direct range", 17, huge, 0, 0, "7fffffff00000009"},
        {"string to the end of the record", 18, Bytes({7, 'h', 'i', 0, 0}), 0, 0, "07" "00000003" "686900"},
        {"source shorter than the record", 11, Bytes({1, 0, 0}), 614, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> wire;
        EXPECT_EQ(Pack(c.id, c.record, c.version, &wire), c.result);
        // A failing row with wire text is compared as well: a count of 5 for 4 places gives -1,
        // but only after the count itself, 0005, was written. A failing row with empty text leaves
        // the bytes unchecked.
        if (c.result == 0 || !c.wire.empty()) {
            EXPECT_EQ(Hex(wire.data(), wire.size()), c.wire);
        }
    }
}

// Both spans carry sizes in and out. Here 16 and 4 go in and both come back 0, which shows that
// the version check comes before any field is touched.
TEST_F(TypeLibTest, MetaAboveVersionReportsNothingDone) {
    std::vector<uint8_t> rec = Bytes({1, 0, 0, 0}), wire(16);
    TypeSpan out{wire.data(), 16};
    TypeConstSpan src{rec.data(), 4};
    EXPECT_EQ(TypeMetaPack(Meta(10), &out, &src, 614), -1);
    EXPECT_EQ(out.size, 0);
    EXPECT_EQ(src.size, 0);
}

TEST_F(TypeLibTest, DecodeTable) {
    struct Case {
        const char* name;
        int id;
        std::vector<uint8_t> wire;
        int version;
        // The room offered for the record, mostly its exact size: Ver takes 4 + 4 + 2 = 10, and a
        // row with 5 shows that a field that no longer fits is refused.
        int cap;
        int result;
        std::string record;  // hex of the first bytes of the record
    };
    // Decoding has to rebuild the fixed layout whatever the wire leaves out. Ver at 614 carries
    // only a and c, yet b still takes its four bytes, zeroed. Arr with a count of 2 fills two
    // points and zeroes the other two. In Sel, selector 1 reads a short into the four bytes of U
    // and clears the two behind it. For Pre the stored length decides where the next field begins:
    // 6 over a body of 4 skips AA BB, so that z is 5, while 2 is less than the body needs and
    // fails.
    const Case cases[] = {
        {"versioned field zeroed at 614", 11, Bytes({0, 0, 0, 1, 0, 3}), 614, 10, 0, "01000000" "00000000" "0300"},
        {"string", 12, Bytes({0, 0, 0, 3, 'h', 'i', 0}), 0, 16, 0, "68690000000000000000000000000000"},
        {"text ends at its first NUL", 12, Bytes({0, 0, 0, 5, 'h', 0, 'x', 'y', 0}), 0, 16, 0, "68000000000000000000000000000000"},
        {"empty string refused", 12, Bytes({0, 0, 0, 0}), 0, 16, -1, ""},
        {"string without NUL refused", 12, Bytes({0, 0, 0, 2, 'h', 'i'}), 0, 16, -1, ""},
        {"string longer than its field", 12, [] {
             // The input is complete, 16 letters and a NUL for a length of 17, so the 16-byte
             // field is the only reason to refuse it.
             std::vector<uint8_t> w = {0, 0, 0, 17};
             w.insert(w.end(), 16, 'a');
             w.push_back(0);
             return w;
         }(), 0, 16, -1, ""},
        {"string length past the input", 12, Bytes({0, 0, 0, 9, 'h', 'i', 0}), 0, 16, -1, ""},
        {"refer read from the decoded count", 13, Bytes({0, 2, 0, 1, 0, 2, 0, 3, 0, 4}), 0, 18, 0, "0200" "01000200" "03000400" "0000000000000000"},
        // A list longer than its array keeps the first ones, its count then
        // says how many; the others are read away.
        {"decoded count above the array: four of six kept", 13,
         Bytes({0, 6, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12}), 0, 18, 0,
         "0400" "01000200" "03000400" "05000600" "07000800"},
        {"decoded count above the array, the rest not sent", 13, Bytes({0, 9, 0, 1}), 0, 18, -1, ""},
        {"scalar list above its array", 19, Bytes({5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0x77}), 0, 14, 0,
         "03" "01000000" "02000000" "03000000" "77"},
        {"a count two lists share is not cut", 20, Bytes({3, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}), 0, 9, -1, ""},
        {"a count two lists share, within both", 20, Bytes({2, 0, 1, 0, 2, 0, 3, 0, 4}), 0, 9, 0, "02" "01000200" "03000400"},
        {"longer stored length skips the extra bytes", 15, Bytes({0, 6, 4, 3, 2, 1, 0xAA, 0xBB, 5}), 0, 5, 0, "0102030405"},
        {"stored length shorter than the fields", 15, Bytes({0, 2, 4, 3, 2, 1, 5}), 0, 5, -1, ""},
        {"stored length past the input", 15, Bytes({0, 9, 4, 3, 2, 1, 5}), 0, 5, -1, ""},
        {"input cut inside a scalar", 11, Bytes({0, 0, 0}), 614, 10, -1, ""},
        {"record room too small", 11, Bytes({0, 0, 0, 1, 0, 3}), 614, 5, -1, ""},
        {"union picked by the decoded selector", 14, Bytes({1, 0, 7, 0, 0, 0, 8, 9}), 0, 10, 0, "01" "0700" "0000" "08000000" "09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rec;
        EXPECT_EQ(Unpack(c.id, c.wire, c.version, &rec, c.cap), c.result);
        if (c.result == 0) {
            // Two hex digits stand for one byte, so half the text's length is the number of record
            // bytes compared.
            EXPECT_EQ(Hex(rec.data(), c.record.size() / 2), c.record);
        }
    }
}

TEST_F(TypeLibTest, LookupsAndFindEntry) {
    EXPECT_STREQ(TypeLibFindMetaByName(*lib_, "Sel").Name(), "Sel");
    EXPECT_FALSE(TypeLibFindMetaByName(*lib_, "Nope"));
    EXPECT_FALSE(TypeLibFindMetaById(*lib_, 99));
    int32_t v;
    // The output is written on failure too: the unknown macro turns the 2 left by the first lookup
    // into -1, so a caller must not count on its old value.
    EXPECT_EQ(TypeLibMacroValue(*lib_, "B_TWO", &v), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(TypeLibMacroValue(*lib_, "C", &v), -1);
    EXPECT_EQ(v, -1);
    int index;
    // Finding an entry goes by the exact id. Id 2 stands third in U, hence index 2, and id 3 gives
    // -1 even though U has a default member; falling back on that is left to the codec.
    EXPECT_EQ(TypeMetaFindEntry(TypeLibFindMetaByName(*lib_, "U"), 2, &index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(TypeMetaFindEntry(TypeLibFindMetaByName(*lib_, "U"), 3, &index), -1);
    EXPECT_EQ(index, -1);
}

TEST_F(TypeLibTest, TextDumps) {
    // Selector 1 picks the member "one" in both unions, a short of 65 ('A') in U and an int of 200
    // in UNoDef. The dumps print the member's name and not the union's, which is why "one" appears
    // twice.
    std::vector<uint8_t> rec = Bytes({1, 'A', 0, 0, 0, 200, 0, 0, 0, 'z'});
    std::string line;
    EXPECT_EQ(TypeMetaDumpString(Meta(14), &line, {rec.data(), 10}, 0, false), 0);
    EXPECT_EQ(line, "[Sel]: k=1  one=65  one=200  tail=7a[z] \n");
    char buf[64];
    TypeSpan text{buf, sizeof buf};
    EXPECT_EQ(TypeMetaDumpTextBuf(Meta(14), &text, {rec.data(), 10}, 0), 0);
    EXPECT_STREQ(buf, "[Sel]: k=0x1  one=65  one=200  tail=0x7a[z] \n");
    // Room for 8 holds the seven characters of "[Sel]: " and the NUL. The call fails, but what
    // fitted stays behind as a terminated string.
    TypeSpan small{buf, 8};
    EXPECT_EQ(TypeMetaDumpTextBuf(Meta(14), &small, {rec.data(), 10}, 0), -1);
    EXPECT_STREQ(buf, "[Sel]: ");
    std::string xml;
    // A count of 1 limits the output to the first point; the three unused places of the array do
    // not appear.
    std::vector<uint8_t> arr = Bytes({1, 0, 5, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(TypeMetaToXml(Meta(13), &xml, {arr.data(), 18}, 0), 0);
    EXPECT_EQ(xml, "<Arr>\n<n> 1 </n>\n\n<pts>\n<x> 5 </x>\n<y> 6 </y>\n</pts>\n</Arr>\n");
    std::string wideXml;
    std::vector<uint8_t> wide(16);
    // A record with a longlong and a double cannot be written as XML; the call says so with -1.
    EXPECT_EQ(TypeMetaToXml(Meta(16), &wideXml, {wide.data(), 16}, 0), -1);
}

TEST_F(TypeLibTest, XmlOfTheImageIsTheSource) {
    EXPECT_EQ(TypeLibXmlText(*lib_, false), kSchema);
    // A buffer that is too small gives -1, and size changes from 10 to the length of the text, not
    // counting a NUL.
    int size = 10;
    char small[10];
    EXPECT_EQ(TypeLibWriteXml(*lib_, small, &size), -1);
    EXPECT_EQ(size, static_cast<int>(std::strlen(kSchema)));
}

TEST_F(TypeLibTest, CreateSaveAndCopy) {
    TypeLibCreateParams p;
    // The header takes 112 bytes, each macro 36 and each meta 52, so 112 + 72 + 156 = 340 holds
    // the tables and nothing else. One byte more is the smallest size accepted.
    p.totalSize = 112 + 36 * 2 + 52 * 3;
    p.macroCapacity = 2;
    p.metaCapacity = 3;
    std::vector<uint8_t> buf(static_cast<size_t>(p.totalSize));
    EXPECT_EQ(TypeLibCreate(buf.data(), p), -1);  // no room for a meta area
    p.totalSize += 1;
    // The buffer grows along with totalSize, as creation is told only that number and not the
    // length of the vector.
    buf.resize(static_cast<size_t>(p.totalSize));
    std::strcpy(p.name, "fresh");
    ASSERT_EQ(TypeLibCreate(buf.data(), p), 0);
    auto fresh = TypeLibLoadBytes(buf.data(), buf.size());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->MetaCount(), 0);
    EXPECT_STREQ(fresh->Name(), "fresh");
    // Offsets in the header count from its end: 72 + 24 + 108 + 24 = 228, and 112 + 228 = 340 is
    // the one spare byte added above. The 52 bytes for a meta are thus 8 + 36 + 8, spread over
    // three tables.
    EXPECT_EQ(fresh->Header(76), 36 * 2 + 8 * 3 + 36 * 3 + 8 * 3);
    p.metaCapacity = 0;
    EXPECT_EQ(TypeLibCreate(buf.data(), p), -1);

    const std::string path = (dir_ / "copy.bin").string();
    // Saving must give back the very bytes that were loaded, so loading may not alter the image it
    // keeps.
    ASSERT_EQ(TypeLibSaveFile(*lib_, path), 0);
    EXPECT_EQ(yxtest::ReadFile(path), image_);
    std::vector<uint8_t> copy(image_.size());
    // One byte short is refused with null; with exact room the destination itself is returned.
    EXPECT_EQ(TypeLibCopy(*lib_, copy.data(), static_cast<int>(copy.size()) - 1), nullptr);
    EXPECT_EQ(TypeLibCopy(*lib_, copy.data(), static_cast<int>(copy.size())), copy.data());
    EXPECT_EQ(TypeLibSize(*lib_), static_cast<int>(image_.size()));
}

TEST_F(TypeLibTest, FileLoads) {
    const std::string good = (dir_ / "good.bin").string(), cut = (dir_ / "cut.bin").string(), empty = (dir_ / "empty.bin").string();
    yxtest::WriteFile(good, image_);
    yxtest::WriteFile(cut, image_.substr(0, image_.size() - 1));
    yxtest::WriteFile(empty, "");
    std::string why;
    EXPECT_TRUE(TypeLibLoadFile(good, &why));
    EXPECT_FALSE(TypeLibLoadFile(cut, &why));
    // The image records its own length, so a single missing byte is noticed, and the message names
    // that rule rather than some later one.
    EXPECT_NE(why.find("total size"), std::string::npos) << why;
    EXPECT_FALSE(TypeLibLoadFile(empty, &why));
    EXPECT_FALSE(TypeLibLoadFile((dir_ / "missing.bin").string(), &why));
}

// One damaged image per rule of the load check.
TEST_F(TypeLibTest, DamagedImagesAreRefused) {
    TypeMeta sel = Meta(14), arr = Meta(13), u = TypeLibFindMetaByName(*lib_, "U"), pref = Meta(15);
    // Meta offsets count from the end of the header, and the entries follow the meta's head as
    // rows of fixed size. All damage below is placed through these two, so a change of layout has
    // to be carried into the numbers added to them.
    auto metaAt = [&](TypeMeta m) { return static_cast<size_t>(kTypeLibHeaderSize + m.offset); };
    auto entryAt = [&](TypeMeta m, int i) { return metaAt(m) + kTypeMetaHeadSize + static_cast<size_t>(kTypeEntrySize * i); };
    // The header words at 60, 64, 68 and 72 hold the offsets of the macro table, the id index, the
    // name index and the meta table, again counted from the end of the header.
    const size_t macros = kTypeLibHeaderSize + static_cast<size_t>(lib_->Header(60));
    const size_t ids = kTypeLibHeaderSize + static_cast<size_t>(lib_->Header(64));
    const size_t names = kTypeLibHeaderSize + static_cast<size_t>(lib_->Header(68));
    const size_t table = kTypeLibHeaderSize + static_cast<size_t>(lib_->Header(72));
    using Edit = std::function<void(std::string&)>;
    // The returned lambda is kept in a table and runs long after this call, so it holds its own
    // copies of position and value.
    auto put = [](size_t at, int32_t v) { return [at, v](std::string& s) { bytes::StoreLe32(s.data() + at, static_cast<uint32_t>(v)); }; };
    struct Case {
        const char* name;
        Edit edit;
        const char* why;
    };
    // Each edit has to pass the checks that come before the one it aims at, so the values are
    // chosen close to valid ones. The tail of Sel moved from 9 to 10 leaves the 10-byte record by
    // one byte. A two-byte refer at 17 ends at 19 in the 18 bytes of Arr. 'Z' turns A_ONE into
    // Z_ONE, which sorts after B_TWO, and id 5 for the second member of U stands before id 2.
    const Case cases[] = {
        {"cut by one byte", [](std::string& s) { s.pop_back(); }, "total size"},
        {"magic", [](std::string& s) { s[0] = 0; }, "magic"},
        {"build", [](std::string& s) { s[2] = 1; }, "build"},
        {"count above capacity", put(44, 99), "capacities"},
        {"table outside", put(72, 0x7FFFFF00), "outside the image"},
        {"library name", [](std::string& s) { std::memset(s.data() + 80, 'x', 32); }, "library name"},
        {"macro name", [&](std::string& s) { std::memset(s.data() + macros, 'x', 32); }, "macro 0 name"},
        {"macros unsorted", [&](std::string& s) { s[macros] = 'Z'; }, "macros not sorted"},
        {"meta outside", put(table, 0x7FFFFFF0), "outside the image"},
        {"meta entries outside", [&](std::string& s) { bytes::StoreLe32(s.data() + metaAt(sel) + 36, 100000); }, "entries outside"},
        {"meta self offset", [&](std::string& s) { bytes::StoreLe32(s.data() + metaAt(sel) + 28, 4); }, "own offset"},
        {"length type size", [&](std::string& s) { bytes::StoreLe32(s.data() + metaAt(sel) + 8, 3); }, "length type size"},
        {"length type row", [&](std::string& s) { bytes::StoreLe32(s.data() + metaAt(sel) + 12, 19); }, "length type row"},
        {"meta name", [&](std::string& s) { std::memset(s.data() + metaAt(sel) + 56, 'x', 32); }, "name not terminated"},
        {"type row 19", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(sel, 0) + 48, 19); }, "type row"},
        {"class against row", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(sel, 0) + 52, 6); }, "type class"},
        {"nested not at a meta head", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(arr, 1) + 4, arr.offset + 4); }, "not a meta"},
        {"nested of the other class", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(arr, 1) + 4, u.offset); }, "other class"},
        {"field outside its record", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(sel, 3) + 28, 10); }, "field outside"},
        {"unit against the type", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(sel, 3) + 36, 3); }, "unit"},
        {"refer outside", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(arr, 1) + 72, 17); }, "refer outside"},
        {"refer size 3", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(arr, 1) + 76, 3); }, "not 0, 1, 2 or 4"},
        {"select outside", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(sel, 1) + 80, 10); }, "select outside"},
        {"union without select", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(sel, 1) + 84, 0); }, "without a select"},
        {"target outside", [&](std::string& s) {
             // Start and size are set together: 9 + 4 = 13 runs past the 10 bytes of Sel.
             bytes::StoreLe32(s.data() + entryAt(sel, 0) + 56, 9);
             bytes::StoreLe32(s.data() + entryAt(sel, 0) + 60, 4);
         }, "target outside"},
        {"prefix smaller than length", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(pref, 0) + 64, -1); }, "length prefix"},
        {"entry name", [&](std::string& s) { std::memset(s.data() + entryAt(sel, 0) + 88, 'x', 32); }, "not terminated"},
        {"union unsorted", [&](std::string& s) { bytes::StoreLe32(s.data() + entryAt(u, 1), 5); }, "union members not sorted"},
        {"id index unsorted", [&](std::string& s) { bytes::StoreLe32(s.data() + ids, 1000); }, "id index"},
        {"id index number", [&](std::string& s) { bytes::StoreLe32(s.data() + ids + 4, 99); }, "id index names"},
        {"name index unsorted", [&](std::string& s) { s[names] = 'z'; }, "name index"},
        {"name index number", [&](std::string& s) { bytes::StoreLe32(s.data() + names + 32, -1); }, "name index names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Edits work on a fresh copy, so damage from one row cannot set off the check expected in
        // the next.
        std::string bad = image_;
        c.edit(bad);
        std::string why;
        EXPECT_FALSE(TypeLibLoadBytes(bad.data(), bad.size(), &why));
        // Refusal alone would not show which rule fired; the text in the message ties the row to
        // its own check.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// 33 nested levels fail; 32 work.
TEST(TypeLibDepth, ThirtyTwoLevels) {
    yxtest::TempDir dir;
    std::string xml = "<typelib name=\"deep\" >\n";
    // Counting down writes the innermost type, L33 with its single uchar, first, and each later
    // type nests the one written just before it. The id equals the number in the name, so tests
    // can pick how deep to start.
    for (int i = 33; i >= 0; --i) {
        xml += "\t<type name=\"L" + std::to_string(i) + "\" id=\"" + std::to_string(i) + "\" class=\"struct\" >\n";
        if (i == 33) xml += "\t\t<item name=\"v\" id=\"0\" type=\"uchar\" />\n";
        else xml += "\t\t<item name=\"n\" id=\"0\" type=\"L" + std::to_string(i + 1) + "\" />\n";
        xml += "\t</type>\n";
    }
    xml += "</typelib>\n";
    std::string image = prototest::BuildImage(dir, xml);
    ASSERT_FALSE(image.empty());
    auto lib = prototest::Load(image);
    ASSERT_TRUE(lib);
    // Nesting adds no bytes without a length prefix, so the record is one byte whatever the depth,
    // and that same byte serves as wire input for the decoder below.
    uint8_t rec[1] = {7}, out[4];
    for (int top : {0, 1, 2}) {
        SCOPED_TRACE(top);
        // The spans are made anew in each round because the codec writes its results into their
        // sizes.
        TypeSpan o{out, 4};
        TypeConstSpan s{rec, 1};
        // L0 is 34 levels deep, L1 33, L2 32.
        EXPECT_EQ(TypeMetaPack(TypeLibFindMetaById(*lib, top), &o, &s, 0), top < 2 ? -1 : 0);
        uint8_t back[1];
        TypeSpan r{back, 1};
        TypeConstSpan in{rec, 1};
        EXPECT_EQ(TypeMetaUnpack(TypeLibFindMetaById(*lib, top), &r, &in, 0), top < 2 ? -1 : 0);
    }
}

TEST(TypeLibTool, BadSourcesStopWithFileAndLine) {
    yxtest::TempDir dir;
    struct Case {
        const char* name;
        std::string xml;
        // Part of the tool's message. Where it begins with ":3:" that is the line of the source at
        // fault, so the line breaks in the XML above it count.
        const char* message;
    };
    const Case cases[] = {
        {"unknown type", "<typelib>\n<type name=\"A\" class=\"struct\" >\n<item name=\"x\" type=\"nope\" />\n</type>\n</typelib>\n", ":3: unknown type"},
        {"long", "<typelib>\n<type name=\"A\" class=\"struct\" >\n<item name=\"x\" type=\"long\" />\n</type>\n</typelib>\n", ":3: long and ulong"},
        {"long in other letters", "<typelib>\n<type name=\"A\" class=\"struct\" >\n<item name=\"x\" type=\"ULong\" />\n</type>\n</typelib>\n", ":3: long and ulong"},
        {"bad refer", "<typelib>\n<type name=\"A\" class=\"struct\" >\n<item name=\"x\" type=\"int\" refer=\"q\" />\n</type>\n</typelib>\n", ":3: no field"},
        {"unsorted union", "<typelib>\n<type name=\"U\" class=\"union\" >\n<item name=\"a\" id=\"2\" type=\"int\" />\n<item name=\"b\" id=\"1\" type=\"int\" />\n</type>\n</typelib>\n", ":4: union members"},
        {"version below 1", "<typelib version=\"614\" >\n<type name=\"A\" class=\"struct\" version=\"-700\" >\n</type>\n</typelib>\n", ":2: version must be above 0"},
        {"name needing an escape", "<typelib>\n<type name=\"A&quot;\" class=\"struct\" >\n</type>\n</typelib>\n", ":2: type name"},
        {"refer naming a struct", "<typelib>\n<type name=\"P\" class=\"struct\" >\n<item name=\"v\" type=\"int\" />\n</type>\n"
                                  "<type name=\"A\" class=\"struct\" >\n<item name=\"p\" type=\"P\" />\n<item name=\"x\" count=\"4\" type=\"int\" refer=\"p\" />\n</type>\n</typelib>\n",
         ":7: \"p\" names a struct"},
        {"misplaced element", "<typelib>\n<macros>\n<type name=\"A\" class=\"struct\" >\n<item name=\"x\" type=\"int\" />\n</type>\n</macros>\n</typelib>\n", ":3: unexpected element <type>"},
        {"broken xml", "<typelib>\n<type name=\"A\" class=\"struct\" >\n</typelib>\n", ":3: mismatched tag"},
        {"self containing", "<typelib>\n<type name=\"A\" class=\"struct\" >\n<item name=\"x\" type=\"A\" />\n</type>\n</typelib>\n", "contains itself"},
        {"unknown macro", "<typelib>\n<type name=\"A\" class=\"struct\" >\n<item name=\"x\" count=\"N\" type=\"int\" />\n</type>\n</typelib>\n", ":3: count \"N\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = (dir / "bad.xml").string(), bin = (dir / "bad.bin").string(), err = (dir / "err.txt").string();
        yxtest::WriteFile(src, c.xml);
        EXPECT_EQ(prototest::RunTool("build \"" + src + "\" \"" + bin + "\"", err), 1);
        // On a mismatch the whole error text is printed, as the expected part alone would not tell
        // which other check stopped the build.
        EXPECT_NE(yxtest::ReadFile(err).find(c.message), std::string::npos) << yxtest::ReadFile(err);
        // A failed build must leave no image behind. The rows share one directory and one file
        // name, so a leftover would also be found by the rows after it.
        EXPECT_FALSE(std::filesystem::exists(bin));
    }
}

}  // namespace
