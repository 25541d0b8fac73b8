// The chat item links: the attachment a sent line carries, the store the
// received items go into, the rewrite of link indexes into link ids, and
// hostile attachments that must leave the text as it came and read nothing
// past their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "tests/world/support/item_fixture.h"
#include "world/chat/chat_link_store.h"
#include "world/item/item.h"
#include "world/item/item_container.h"

namespace {

constexpr int kSword = 1001;  // equipment of the demo tables

class ChatLinks : public worldtest::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        CItem* sword = C(2).SetAt(10, kSword, kItemBag, 1);
        sword->MutableAttribs()[0] = 0x5A;
        sword->MutableAttribs()[179] = 0xA5;
        C(2).SetAt(9, 4003, kItemBag, 3);
    }
    // Bytes of an attachment from a sent line.
    std::vector<uint8_t> Encode(const std::string& text, std::string* out = nullptr) {
        std::string attachment, line;
        EXPECT_TRUE(sender.EncodeLinks(text, attachment, line));
        if (out) *out = line;
        return std::vector<uint8_t>(attachment.begin(), attachment.end());
    }
    std::string Decode(const std::string& text, const std::vector<uint8_t>& bytes) {
        // The bytes in a buffer of their own size: a read past them is caught.
        std::vector<uint8_t> copy(bytes);
        return receiver.DecodeLinks(text, copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()));
    }
    ChatLinkStore sender, receiver;
};

TEST_F(ChatLinks, TheSameTokenTwiceSendsOneEntry) {
    std::string line;
    const auto a = Encode("a/[2,10]b/[2,10]", &line);
    EXPECT_EQ(line, "a/[41,0]b/[41,0]");
    ASSERT_GE(a.size(), 9u);
    EXPECT_EQ(bytes::LoadLe32(a.data()), a.size());
    EXPECT_EQ(bytes::LoadLe32(a.data() + 4), 100132u);
    EXPECT_EQ(a[8], 1);
    EXPECT_EQ(a.size(), 9u + 13 + 180);
    EXPECT_EQ(a[9 + 8], ChatLinkStore::kTypeEquipment);
}

TEST_F(ChatLinks, IndexesFollowTheTokensByteOrder) {
    std::string line;
    const auto a = Encode("/[2,9]/[2,10]/[2,3]", &line);  // slot 3 is empty: its link goes
    EXPECT_EQ(line, "/[41,1]/[41,0]");
    ASSERT_EQ(a[8], 2);
    EXPECT_EQ(bytes::LoadLe32(a.data() + 9), static_cast<uint32_t>(kSword));  // "/[2,10]" sorts first
    EXPECT_EQ(bytes::LoadLe32(a.data() + 9 + 9), 0u);
    EXPECT_EQ(bytes::LoadLe32(a.data() + 9 + 13 + 180), 4003u);
    const std::string shown = Decode(line, a);
    EXPECT_EQ(shown, "/[41,101]/[41,100]");
    ASSERT_NE(receiver.FindItem(100), nullptr);
    EXPECT_EQ(receiver.FindItem(100)->id, kSword);
    EXPECT_EQ(receiver.FindItem(100)->Attribs()[179], 0xA5);
    EXPECT_EQ(receiver.FindItem(101)->id, 4003);
}

TEST_F(ChatLinks, LinesWithoutSurvivingLinksSendNoAttachment) {
    std::string line;
    EXPECT_TRUE(Encode("hi /[2,3] there", &line).empty());
    EXPECT_EQ(line, "hi  there");
    EXPECT_TRUE(Encode("//[2,10] stays", &line).empty());
    EXPECT_EQ(line, "//[2,10] stays");
}

TEST_F(ChatLinks, TheOldestStoredItemIsReusedAfter1001) {
    CItem item(kSword, 1);
    for (int i = 0; i < 1001; ++i) receiver.AddItem(item);
    CItem* first = receiver.FindItem(100);
    item.MutableAttribs()[0] = 7;
    EXPECT_EQ(receiver.AddItem(item), 1101);
    EXPECT_EQ(receiver.FindItem(100), nullptr);
    EXPECT_EQ(receiver.FindItem(1101), first);  // the same object
    EXPECT_EQ(first->Attribs()[0], 7);
    EXPECT_EQ(receiver.size(), 1001);
}

// Hostile attachments: each leaves the index tokens intact when nothing was
// read, and stops at the first entry that cannot be read whole.
TEST_F(ChatLinks, HostileAttachmentsReadNothingPastTheirBytes) {
    const auto good = Encode("/[2,10]/[2,9]");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string shown;
        int stored;
    };
    auto patched = [&](int at, uint32_t v) {
        auto b = good;
        bytes::StoreLe32(b.data() + at, v);
        return b;
    };
    auto cut = [&](size_t n) {
        auto b = std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n));
        bytes::StoreLe32(b.data(), static_cast<uint32_t>(n));
        return b;
    };
    auto type = [&](int entry, uint8_t t) {
        auto b = good;
        b[9 + (entry ? 13 + 180 : 0) + 8] = t;
        return b;
    };
    const int second = 9 + 13 + 180;
    const Case cases[] = {
        {"wrong magic", patched(4, 100131), "/[41,0]/[41,1]", 0},
        {"length mismatch", patched(0, static_cast<uint32_t>(good.size() + 1)), "/[41,0]/[41,1]", 0},
        {"unknown type first", type(0, 9), "/[41,0]/[41,1]", 0},
        {"unknown type second", type(1, 9), "/[41,100]/[41,1]", 1},
        {"truncated entry", cut(good.size() - 1), "/[41,100]/[41,1]", 1},
        {"header only", cut(9), "/[41,0]/[41,1]", 0},
        {"count above the entries", [&] { auto b = good; b[8] = 255; return b; }(), "/[41,100]/[41,101]", 2},
        {"second entry as big as the first", [&] { auto b = good; b[second + 8] = 1; return b; }(),
         "/[41,100]/[41,1]", 1},
    };
    for (const Case& c : cases) {
        ChatLinkStore fresh;
        std::vector<uint8_t> copy(c.bytes);
        EXPECT_EQ(fresh.DecodeLinks("/[41,0]/[41,1]", copy.data(), static_cast<int>(copy.size())), c.shown) << c.what;
        EXPECT_EQ(fresh.size(), c.stored) << c.what;
    }
    EXPECT_EQ(receiver.DecodeLinks("/[41,0]", nullptr, 0), "/[41,0]");
}

// A link id equal to a later entry's index is not rewritten a second time.
TEST_F(ChatLinks, IndexesAreRewrittenInOnePass) {
    for (int i = 0; i < 1; ++i) receiver.AddItem(CItem(kSword, 1));  // the next id is 101
    // Entries with indexes 0 and 101: index 0 becomes 101, and that 101 must
    // not be taken for the second entry's index.
    auto a = Encode("/[2,10]/[2,9]");
    bytes::StoreLe32(a.data() + 9 + 13 + 180 + 9, 101);
    EXPECT_EQ(Decode("/[41,0] /[41,101]", a), "/[41,101] /[41,102]");
}

TEST_F(ChatLinks, RoundTripsUpToTheFieldAndRefusesTheFirstThatDoesNotFit) {
    std::string text;
    int fitted = 0;
    for (int n = 1; n <= 12; ++n) {
        CItem* e = C(3).SetAt(n, kSword, kItemBag, 1);
        e->MutableAttribs()[0] = static_cast<uint8_t>(n);
        text += "/[3," + std::to_string(n) + "]";
        std::string attachment, line;
        if (!sender.EncodeLinks(text, attachment, line)) {
            EXPECT_GT(9 + n * (13 + 180), 1024) << n;
            EXPECT_TRUE(attachment.empty());
            break;
        }
        fitted = n;
        EXPECT_LE(attachment.size(), ChatLinkStore::kMaxAttachment);
        ChatLinkStore store;
        std::vector<uint8_t> bytes(attachment.begin(), attachment.end());
        const std::string shown = store.DecodeLinks(line, bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(store.size(), n);
        EXPECT_EQ(shown.find("/[41,0]"), std::string::npos);
    }
    EXPECT_EQ(fitted, 5);
}

}  // namespace
