// Buddies, mail and masters behind the real dispatcher, script host and game
// data: messages 32, 35, 44 and 47 in, the lists as the scripts read them,
// and the requests that leave.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_reader.h"
#include "features/social/pending_requests.h"
#include "features/social/social_list_rows.h"
#include "gameapi/api_functions.h"
#include "gameapi/tag_hooks.h"
#include "gameapi/ui_hook_table.h"
#include "net/map_enter.h"
#include "net/world/messenger_bridge.h"
#include "world/client_info.h"
#include "tests/features/social/social_lists_fixture.h"

namespace buddylists {

using worldmsg::Body;


// A 37-byte game-buddy record.
void PutBuddy(Body& b, int at, const std::string& name, int level, bool online, int sex = 1) {
    // The name has the first 32 bytes of the record to itself, then sex, level and online take one
    // byte each at 32, 33 and 34. Bytes 35 and 36 are not written here.
    b.Text(at, name).U8(at + 32, sex).U8(at + 33, level).U8(at + 34, online ? 1 : 0);
}

// Message 32 is three single bytes (op, list value, count) and then the records. For two buddies
// that is 3 + 74 = 77 bytes, with the second record at 40. The count is one byte, so a list of
// more than 255 would not be announced correctly. The tests use op 0 for a whole list, 1 to resend
// records and 2 to remove them. Each buddy gets level 20, which the row test relies on.
Body BuddyList(int op, int listValue, const std::vector<std::pair<std::string, bool>>& buddies) {
    Body b(3 + 37 * static_cast<int>(buddies.size()));
    b.U8(0, op).U8(1, listValue).U8(2, static_cast<int>(buddies.size()));
    for (size_t i = 0; i < buddies.size(); ++i) PutBuddy(b, 3 + 37 * static_cast<int>(i), buddies[i].first, 20, buddies[i].second);
    return b;
}

// What MailList needs for one header. Only the id has no default, so {{1}, {2}} is enough where
// order and ids matter; the members are filled in declaration order, so {22, 0, 900, "goods", 2}
// means two items and no amount.
struct MailRec {
    int32_t id;
    int flags = 0;
    int32_t time = 1000;
    std::string title = "t";
    int items = 0;
    int32_t amount = 0;
};

// Message 35 with a list (op 1 whole, 2 new): settings, limits, headers.
Body MailList(int op, const std::vector<MailRec>& mails, int full = 0, int alert = 0, int rejectCount = 0) {
    // The op byte and the 330 bytes of settings and limits come before the headers, so the first
    // one starts at 331. The writes below spell offsets as 1 + n, where n counts from behind the
    // op byte.
    constexpr int kHeaders = 1 + 330;
    Body b(kHeaders + 181 * static_cast<int>(mails.size()));
    // The number of mails goes last in the front part, at 1 + 328, and is derived from the vector,
    // so it matches the headers that follow. An empty vector gives a message that carries only
    // settings and limits.
    b.U8(0, op).U16(1 + 2, rejectCount).U16(1 + 324, full).U16(1 + 326, alert).U16(1 + 328, static_cast<int>(mails.size()));
    for (size_t i = 0; i < mails.size(); ++i) {
        const int at = kHeaders + 181 * static_cast<int>(i);
        // Headers are 181 bytes apart: the second starts at 331 + 181 = 512. The sender is "Ann"
        // for each mail, which the row test reads back.
        b.I32(at, mails[i].id).U8(at + 4, mails[i].flags).U8(at + 5, mails[i].items).I32(at + 8, mails[i].time);
        b.Text(at + 12, "Ann").Text(at + 44, mails[i].title).I32(at + 173, mails[i].amount);
    }
    return b;
}

// A 48-byte master member inside message 44's body.
void PutMember(Body& b, int at, const std::string& name, int level, int online, int sex = 1, int prof = 1) {
    // The first 8 bytes of the record are left unwritten. The name runs from 8 up to 40, and the
    // 32-bit online value at 44 ends exactly at 48, where the next member begins.
    b.Text(at + 8, name).U8(at + 40, sex).U8(at + 41, prof).U16(at + 42, level).I32(at + 44, online);
}

// The count is passed separately from the names, so a test can announce more members, or fewer,
// than it writes. The default size is 8 + 48 * 51 = 2456: the master and 50 apprentices.
Body MasterInfo(const std::string& master, const std::vector<std::string>& apprentices, int count, int size = 2456) {
    Body b(size);
    b.I32(0, 7).I32(4, count);
    PutMember(b, 8, master, 60, 0);
    // Stops before a record that would run past the body. With size 104 the first apprentice ends
    // at 8 + 96 = 104 and is written; the second would end at 152 and is not.
    for (size_t i = 0; i < apprentices.size() && 8 + 48 * static_cast<int>(i + 2) <= size; ++i)
        PutMember(b, 8 + 48 * static_cast<int>(i + 1), apprentices[i], 20 + static_cast<int>(i), 1);
    return b;
}

// The order here is profession, level, apprentices, time, while the record holds apprentices at 33
// before the level at 34. {"A", 1, 45, 2, 300} is therefore level 45 with two apprentices.
struct Reg {
    std::string name;
    int prof, level, apprentices;
    int32_t time;
    std::string title = "名师";
};

// Message 47: result 0, then the page (last flag, start, count, records).
Body RegPage(bool last, int start, const std::vector<Reg>& regs, int announced = -1) {
    // The result takes bytes 0 to 3 and stays as the body was made; the page follows from 4 and
    // the records from 16. A negative announced value means the true count, and any other is sent
    // as given, to test a count that disagrees with the records.
    Body b(4 + 12 + 204 * static_cast<int>(regs.size()));
    b.I32(4, last ? 1 : 0).I32(8, start).I32(12, announced < 0 ? static_cast<int>(regs.size()) : announced);
    for (size_t i = 0; i < regs.size(); ++i) {
        const int at = 16 + 204 * static_cast<int>(i);
        b.Text(at, regs[i].name).U8(at + 32, regs[i].prof).U8(at + 33, regs[i].apprentices).U16(at + 34, regs[i].level);
        b.I32(at + 36, regs[i].time).Text(at + 44, regs[i].title).Text(at + 76, "intro " + regs[i].name);
    }
    return b;
}

// A header without a body gives "(none)" and not an empty string, so a lost body cannot compare
// equal to an empty text. The text is read up to its terminating zero.
std::string BodyText(const MailHeader* m) {
    return m->body ? std::string(reinterpret_cast<const char*>(m->body->data() + MailHeader::kTextAt)) : "(none)";
}

// ---- buddies ------------------------------------------------------------------------

// A change of the block list tells the page the buddy list as it stands.
TEST_F(SocialLists, BlockListChangesTellTheBuddyCount) {
    // Neither Zed nor Cid is in this list, so the expected count of 2 can only be that of the
    // buddies; the length of the block list would change between the steps.
    Send(32, BuddyList(0, 1, {{"Ann", true}, {"Bob", false}}));
    data_->scriptHost()->RegisterGlobal("FilterAddPlayer", LuaFilterAddPlayer);
    data_->scriptHost()->RegisterGlobal("FilterDelPlayer", LuaFilterDelPlayer);
    // The third way to block a name is a click on a link and does not pass through the script
    // functions registered above, yet it has to end in the same notice.
    TagRecord link;
    link.kind = 8;
    link.mode = 1;
    std::strcpy(link.text, "/<filter=Cid>");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"add", [&] { Run("FilterAddPlayer('Zed')"); }},
        {"remove", [&] { Run("FilterDelPlayer('Zed')"); }},
        {"filter link", [&] { HookLinkClicked(link, nullptr); }},
    };
    // The record of events is emptied before each change, so an event left from the previous one
    // cannot satisfy the check, and a second notice from the same change would fail it.
    for (const auto& [what, change] : changes) {
        events.dispatched.clear();
        change();
        EXPECT_EQ(events.CountEvent(1277), 1) << what;
        EXPECT_TRUE(events.HasEvent(1277, 2, 1)) << what;
    }
}

// Ann, Bob, the master, Cid and Dan go in; the master comes out first though offline, then Bob and
// Cid, then Ann and Dan. Within the online and the offline part the order of arrival is kept. The
// master's name is set before the list arrives, so it is known when the list is ordered.
TEST_F(SocialLists, MasterFirstEvenOfflineThenOnlineBeforeOffline) {
    me->SetMasterName("师父");
    Send(32, BuddyList(0, 1, {{"Ann", false}, {"Bob", true}, {"师父", false}, {"Cid", true}, {"Dan", false}}));
    EXPECT_EQ(BuddyNames(), (std::vector<std::string>{"师父", "Bob", "Cid", "Ann", "Dan"}));
    EXPECT_TRUE(events.HasEvent(1277, 5, 1));
    EXPECT_EQ(Num("GetNumGameBuddy()"), 5);
    EXPECT_EQ(Str("tostring(GetGameBuddy(1).bmaster)"), "true");
    EXPECT_EQ(Str("tostring(GetGameBuddy(1).bonline)"), "false");
    EXPECT_EQ(Str("GetGameBuddy(2).name"), "Bob");
    // An unknown name gives the first buddy; a number outside gives nil.
    EXPECT_EQ(Str("GetGameBuddy('nobody').name"), "师父");
    EXPECT_EQ(Str("tostring(GetGameBuddy(6))"), "nil");
    EXPECT_EQ(Str("tostring(GetGameBuddy(0))"), "nil");
    EXPECT_EQ(Str("tostring(IsGMBuddy('Cid'))"), "true");
    // The third result marks the names that were asked for and is not the online state. Bob (2)
    // and Dan (5) are marked and the master (1) is not, which adds up to 2; online states would
    // give 1, as Dan is offline.
    Run("n, names, on = GmBuddyGetAll('Bob;Dan')");
    EXPECT_EQ(Num("n"), 5);
    EXPECT_EQ(Str("names[2]"), "Bob");
    EXPECT_EQ(Num("on[2] + on[5] + on[1]"), 2);
    // Removal by record.
    Send(32, BuddyList(2, 1, {{"Bob", true}}));
    // Four buddies are left at indexes 0 to 3, so 4 is just past the end. The -1 that stands for
    // an unknown name is itself answered with null, so a failed search can be passed straight on.
    EXPECT_EQ(buddies->IndexOfGameBuddy("Bob"), -1);
    EXPECT_EQ(buddies->GetGameBuddyAt(4), nullptr);
    EXPECT_EQ(buddies->GetGameBuddyAt(-1), nullptr);
}

// There are two ways to mark a buddy: MailReject puts the name on the mail reject list, while
// ToggleMailReject changes the buddy's mark alone. When the server sends the record again the mark
// is worked out anew from the reject list, so Ann keeps hers and Bob loses his.
TEST_F(SocialLists, AResentBuddyKeepsTheRejectMarkOfTheMailRejectList) {
    Send(32, BuddyList(0, 0, {{"Ann", true}, {"Bob", true}}));
    Run("MailReject('Ann', true)");
    EXPECT_TRUE(buddies->IsGameBuddyRejected(buddies->IndexOfGameBuddy("Ann")));
    // The script counts buddies from 1 and IndexOfGameBuddy from 0, hence the + 1.
    Run("ToggleMailReject(" + std::to_string(buddies->IndexOfGameBuddy("Bob") + 1) + ")");
    EXPECT_TRUE(buddies->IsGameBuddyRejected(buddies->IndexOfGameBuddy("Bob")));
    Send(32, BuddyList(1, 0, {{"Ann", false}, {"Bob", false}}));
    EXPECT_TRUE(buddies->IsGameBuddyRejected(buddies->IndexOfGameBuddy("Ann"))) << "on the reject list";
    EXPECT_FALSE(buddies->IsGameBuddyRejected(buddies->IndexOfGameBuddy("Bob"))) << "a local toggle is the server's";
    // Removing the only rejected name leaves a zeroed first place and no mark.
    Run("MailReject('Ann', false)");
    EXPECT_EQ(mail->RejectCount(), 0);
    EXPECT_EQ(mail->RejectName(0), "");
    EXPECT_FALSE(buddies->IsGameBuddyRejected(buddies->IndexOfGameBuddy("Ann")));
}

// The buddy lists and the master flag go when the world is left; the flags value 3, which came as
// the list value of message 32, and the messenger status 10 stay.
TEST_F(SocialLists, ResetEmptiesTheListsAndKeepsFlagsAndStatus) {
    Send(32, BuddyList(0, 3, {{"Ann", true}}));
    buddies->EnsureBuddy(77);
    buddies->SetYxStatus(10);
    buddies->SetMasterFlag(true);
    Run("a, b, c = GmBuddyGetFlag()");
    EXPECT_EQ(Str("tostring(a) .. tostring(b) .. tostring(c)"), "truetruetrue");
    // Leaving the world (the game data's teardown of the world) resets the lists.
    data_->OnLeaveWorld();
    EXPECT_EQ(buddies->GetGameBuddyCount(), 0);
    EXPECT_EQ(buddies->GetYxBuddyCount(), 0);
    EXPECT_FALSE(buddies->masterFlag());
    EXPECT_EQ(buddies->flags(), 3);
    EXPECT_EQ(buddies->yxStatus(), 10);
    // Enters again, so the game data is not left outside a world when the test ends.
    data_->OnEnterWorld("Hero");
}

// A key is the word directly before a colon, and the single space or line feed before that word
// ends the previous value. So "a b" keeps its inner space, "abc" keeps the carriage return, and
// the last value keeps its line feed as no key follows. Words before the first key are dropped. In
// "a:b:c" the b is already the next key, which leaves a with an empty value.
TEST_F(SocialLists, ProfilePairs) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> pairs;
    } const cases[] = {
        {"昵称:abc 年龄:20", {{"昵称", "abc"}, {"年龄", "20"}}},
        {"昵称:abc\r\n城市:北京\n", {{"昵称", "abc\r"}, {"城市", "北京\n"}}},
        {"x 昵称:a b 性别:男", {{"昵称", "a b"}, {"性别", "男"}}},
        {"no pairs here", {}},
        {":lead", {{"", "lead"}}},
        {"a:b:c", {{"a", ""}, {"b", "c"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseProfilePairs(c.text), c.pairs) << c.text;
    // At most 16 pairs.
    std::string many;
    for (int i = 0; i < 20; ++i) many += "k" + std::to_string(i) + ":v ";
    EXPECT_EQ(ParseProfilePairs(many.c_str()).size(), 16u);
    // Keys and values are cut to 255 bytes.
    const auto longPair = ParseProfilePairs(("k:" + std::string(400, 'v')).c_str());
    ASSERT_EQ(longPair.size(), 1u);
    EXPECT_EQ(longPair[0].second.size(), 255u);
}

TEST_F(SocialLists, ProfileFillsTheBuddyAndUnknownKeysChangeNothing) {
    // SetProfile fills a contact that exists and does not create one, so 42 is made first. The
    // call for 99 below leaves the count at 1.
    buddies->EnsureBuddy(42);
    // The unknown key in the middle is passed over without ending the work: the city behind it is
    // still stored. The city is longer than its field, and 31 bytes would end inside a character,
    // so the cut moves back to 30.
    buddies->SetProfile(42, "昵称:abc 年龄:20 爱好:chess 城市:" "北京北京北京北京北京北京北京北京北京北京");
    const YxBuddy* y = buddies->FindYxBuddy(42);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->nickname, "abc");
    EXPECT_EQ(y->age, "20");
    EXPECT_EQ(y->city.size(), 30u) << "a 32-byte field keeps 31 bytes, never half a character";
    EXPECT_EQ(Str("GetYxBuddy(42).name"), "abc");
    EXPECT_EQ(Str("tostring(GetYxBuddy(42).bonline)"), "true");
    EXPECT_EQ(Str("tostring(GetYxBuddy(43))"), "nil");
    buddies->SetProfile(99, "昵称:nobody");  // no target: nothing
    EXPECT_EQ(buddies->GetYxBuddyCount(), 1);
}

TEST_F(SocialLists, MessengerBlocksGroupTheContacts) {
    std::vector<uint8_t> block(BuddyMgr::kBlockCountAt + 4, 0);
    // Writes one contact into the zeroed block: name at 0 behind a line break, number at 512,
    // group name at 531. The strings are copied without a terminator and rely on the zeros already
    // there.
    auto entry = [&](int i, const std::string& name, int32_t number, const std::string& group) {
        uint8_t* e = block.data() + i * BuddyMgr::kEntrySize;
        std::memcpy(e, ("\r\n" + name).data(), name.size() + 2);
        bytes::StoreLe32(e + 512, static_cast<uint32_t>(number));
        bytes::StoreLe32(e + 524, 10);
        std::memcpy(e + 531, group.data(), group.size());
    };
    entry(0, "甲", 1, "");
    entry(1, "乙", 2, "同学");
    entry(2, "丙", 3, "我的好友");
    entry(3, "丁", 4, "");
    bytes::StoreLe32(block.data() + BuddyMgr::kBlockCountAt, 4);
    buddies->SetGroups(block.data(), static_cast<int>(block.size()), false);
    EXPECT_EQ(buddies->GetYxBuddyCount(), 4);
    EXPECT_EQ(buddies->FindYxBuddyByName("甲")->number, 1) << "leading breaks dropped";
    // Contacts 1 and 4 name no group and share the default one, which comes first. Contact 3
    // spells out the default group's name and still gets a separate group, so the name alone does
    // not identify a group; the index does.
    ASSERT_EQ(buddies->GetYxGroupCount(false), 3);
    EXPECT_STREQ(buddies->GetYxGroupName(0, false), "我的好友");
    EXPECT_STREQ(buddies->GetYxGroupName(1, false), "同学");
    EXPECT_STREQ(buddies->GetYxGroupName(2, false), "我的好友") << "a group of its own";
    // An index outside the list, above or below, gives an empty string and not null, so callers
    // can use the result as text.
    EXPECT_STREQ(buddies->GetYxGroupName(3, false), "");
    EXPECT_STREQ(buddies->GetYxGroupName(-1, true), "");
    // A count beyond the block's 520 entries reads 520; a block cut short
    // has no count at all.
    bytes::StoreLe32(block.data() + BuddyMgr::kBlockCountAt, 100000);
    buddies->SetGroups(block.data(), static_cast<int>(block.size()), false);
    // Only four entries were filled, so the other 516 are zeroed and still count as contacts. The
    // total is 520 and not 524, as a new block replaces the previous contacts.
    EXPECT_EQ(buddies->GetYxBuddyCount(), 520);
    // Three entries long, the block ends before the place of its count. That reads as zero
    // contacts, and the 520 from before are still dropped.
    buddies->SetGroups(block.data(), 3 * BuddyMgr::kEntrySize, false);
    EXPECT_EQ(buddies->GetYxBuddyCount(), 0);
    // Groups of list 1 own their members.
    std::vector<uint8_t> groups(BuddyMgr::kBlockCountAt + 4, 0);
    // Groups of list 1 use the same block layout as contacts: the name at 0 and the id, here 9,
    // where a contact has its number.
    std::memcpy(groups.data(), "work", 4);
    bytes::StoreLe32(groups.data() + 512, 9);
    bytes::StoreLe32(groups.data() + BuddyMgr::kBlockCountAt, 1);
    buddies->SetGroups(groups.data(), static_cast<int>(groups.size()), true);
    // A member block is a smaller one, with its own place for the count and, behind it, the id of
    // the group it belongs to. Group 9 has to exist already, which is why the group block goes in
    // first.
    std::vector<uint8_t> members(BuddyMgr::kMemberGroupAt + 4, 0);
    std::memcpy(members.data(), "M", 1);
    bytes::StoreLe32(members.data() + 512, 55);
    bytes::StoreLe32(members.data() + BuddyMgr::kMemberCountAt, 1000);
    bytes::StoreLe32(members.data() + BuddyMgr::kMemberGroupAt, 9);
    buddies->AddGroupMembers(members.data(), static_cast<int>(members.size()));
    ASSERT_NE(buddies->FindYxGroup(9), nullptr);
    EXPECT_EQ(buddies->FindYxGroup(9)->members.size(), 200u) << "a member block holds 200";
    EXPECT_NE(buddies->FindYxGroupMember(55), nullptr);
    // The other 199 members are zeroed entries with number 0, so removing number 55 must take
    // exactly one.
    buddies->RemoveFromGroup(*buddies->FindYxGroup(9), 55);
    EXPECT_EQ(buddies->FindYxGroup(9)->members.size(), 199u);
    // Going offline empties every messenger list.
    Run("YxChangeStatus(2)");
    EXPECT_EQ(buddies->GetYxBuddyCount(), 0);
    EXPECT_EQ(buddies->GetYxGroupCount(false), 0);
    EXPECT_EQ(buddies->GetYxGroupCount(true), 0);
    EXPECT_EQ(buddies->yxStatus(), 20);
    EXPECT_NE(Log().find("messenger: VazaDaChangeStatus(20,"), std::string::npos);
    // Other choices only tell the messenger; 0 and 5 have no code.
    Run("YxChangeStatus(3) YxChangeStatus(0) YxChangeStatus(5) YxBuddyRequireInfo(9)");
    EXPECT_EQ(buddies->yxStatus(), 20);
    EXPECT_EQ(Log().find("messenger: VazaDaChangeStatus(40"), std::string::npos);
    EXPECT_NE(Log().find("messenger: VazaDaGetProfile(9)"), std::string::npos);
    EXPECT_EQ(buddies->requestedProfile(), 9);
}

// A messenger block: entries {name, number at 512, group at 531} of 564
// bytes, their count at countAt.
std::vector<uint8_t> MessengerBlock(int size, int countAt, const std::vector<std::pair<int32_t, std::string>>& entries) {
    // Names are single letters from 'a' on, enough to tell entries apart. Nothing checks the room
    // here: size must cover countAt + 4, and the entries must end before countAt.
    std::vector<uint8_t> block(static_cast<size_t>(size), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = block.data() + i * BuddyMgr::kEntrySize;
        e[0] = static_cast<uint8_t>('a' + i);
        bytes::StoreLe32(e + 512, static_cast<uint32_t>(entries[i].first));
        std::memcpy(e + 531, entries[i].second.data(), entries[i].second.size());
    }
    bytes::StoreLe32(block.data() + countAt, static_cast<uint32_t>(entries.size()));
    return block;
}

// The messenger trees as the tree widget asks for them (hook 26): list 0's
// groups by index with their contacts' numbers, list 1's groups by id with
// their members'; opening a tree asks the messenger for its groups.
TEST_F(SocialLists, TheMessengerTreesAreFilledByTheBuddyModule) {
    constexpr int kBlock = BuddyMgr::kBlockCountAt + 4;
    // Contacts 1 and 3 name no group and land in group 0; 2 and 4 share the named group 1. The
    // tree checks below follow from this split.
    const auto contacts = MessengerBlock(kBlock, BuddyMgr::kBlockCountAt, {{1, ""}, {2, "同学"}, {3, ""}, {4, "同学"}});
    buddies->SetGroups(contacts.data(), kBlock, false);
    const auto groups = MessengerBlock(kBlock, BuddyMgr::kBlockCountAt, {{70, ""}, {71, ""}});
    buddies->SetGroups(groups.data(), kBlock, true);
    auto members = MessengerBlock(BuddyMgr::kMemberGroupAt + 4, BuddyMgr::kMemberCountAt, {{55, ""}, {56, ""}});
    // The members go to group 71 and not to 70, so the checks can tell an existing but empty group
    // from one that got the members.
    bytes::StoreLe32(members.data() + BuddyMgr::kMemberGroupAt, 71);
    buddies->AddGroupMembers(members.data(), static_cast<int>(members.size()));
    RegisterUiHooks();
    // A new query for each call, so ids from an earlier answer cannot show up in a later one. Only
    // the first ValidCount() ids are read. Node -1 stands for the tree's root.
    auto children = [](int tree, int32_t node) {
        auto q = std::make_unique<UiTreeChildQuery>();
        q->listType = tree;
        q->id = node;
        CallUiHook(kHookTreeChildren, q.get(), nullptr);
        return std::vector<int32_t>(q->ids, q->ids + q->ValidCount());
    };
    using Ids = std::vector<int32_t>;
    // Comes before the first root query of tree 108, since that is the opening which must ask the
    // messenger for the friend groups.
    ArmMessengerFriendGroups();
    EXPECT_EQ(children(108, -1), (Ids{0, 1})) << "the default group and the classmates";
    EXPECT_NE(Log().find("messenger: VazaDaGetFriendGroup"), std::string::npos);
    EXPECT_EQ(children(108, 0), (Ids{1, 3}));
    EXPECT_EQ(children(108, 1), (Ids{2, 4}));
    EXPECT_EQ(children(108, 2), Ids{}) << "no third group";
    // Tree 126 names its nodes by group id, unlike tree 108 with its indexes. An existing group
    // without members and an unknown id both give an empty answer.
    EXPECT_EQ(children(126, -1), (Ids{70, 71}));
    EXPECT_EQ(children(126, 71), (Ids{55, 56}));
    EXPECT_EQ(children(126, 70), Ids{});
    EXPECT_EQ(children(126, 72), Ids{});
    // This test registered the hooks itself, so it takes them out again before the next one runs.
    ClearUiHooks();
}

// ---- mail ------------------------------------------------------------------------------

TEST_F(SocialLists, AResentMailReplacesItsHeaderAndKeepsItsBody) {
    Send(35, MailList(1, {{11, 0, 1000, "first"}, {12, 1, 2000}}));
    EXPECT_EQ(Num("GetNumMail()"), 2);
    Run("a, b, c, d = GetNumMail()");
    EXPECT_EQ(Str("a .. ',' .. b .. ',' .. c .. ',' .. d"), "2,1,2,1");
    // Op 4 brings one whole mail: 2503 bytes behind the op byte, with id, sender and title at the
    // same places as in a list header and the text at 1987.
    Body body(1 + 2503);
    body.U8(0, 4).I32(1, 11).Text(1 + 12, "Ann").Text(1 + 44, "first").Text(1 + 1987, "hello");
    Send(35, body);
    // Id 11 is known already, so op 2 must update that mail in place: the count stays 2, the title
    // changes and the body fetched above survives.
    Send(35, MailList(2, {{11, 0, 1000, "again"}}));
    EXPECT_EQ(mail->GetMailCount(), 2);
    const MailHeader* m = mail->MailAt(mail->FindMail(11));
    EXPECT_EQ(m->title(), "again");
    ASSERT_NE(m->body, nullptr);
    // select(3, ...) skips the first two results, which makes the text the first one that is read.
    EXPECT_EQ(Str("select(3, GetMailDetail(GetMailUIIndex(11)))"), "hello");
    // Script numbers start at 1, so 0 can mean that no mail has this id. Id 0 is a special case
    // that gives the first mail's number.
    EXPECT_EQ(Num("GetMailUIIndex(999)"), 0);
    EXPECT_EQ(Num("GetMailUIIndex(0)"), 1);
    EXPECT_EQ(Num("GetMailStubIndex(99)"), mail->MailAt(0)->id()) << "out of range: the first mail";
}

// A notice starts at count + 100 and moves up past ids in use. With 3 mails the first gets 103.
// After one deletion the count is 3 again, 103 is taken, and the second gets 104. Server mail 105
// then makes five mails, so 105 is taken and the third gets 106.
TEST_F(SocialLists, NoticeIdsNeverRepeat) {
    Send(35, MailList(1, {{1}, {2}, {3}}));
    mail->AddSystemMail("n1");
    mail->Sort();
    EXPECT_EQ(mail->MailAt(0)->id(), 103) << "pinned first";
    EXPECT_EQ(mail->MailAt(0)->sender(), "系统");
    EXPECT_EQ(mail->MailAt(0)->title(), "系统通知");
    // Delete a server mail: count + 100 is 103 again, which the notice holds.
    mail->DeleteMail(2, false);
    mail->AddSystemMail("n2");
    // A new notice stands at the end until the next Sort, which is why the last place is read here
    // while the first notice was looked for at the front after sorting.
    EXPECT_EQ(mail->MailAt(mail->GetMailCount() - 1)->id(), 104);
    // A server id equal to count + 100 is skipped too.
    Send(35, MailList(2, {{105}}));
    mail->AddSystemMail("n3");
    EXPECT_EQ(mail->MailAt(mail->GetMailCount() - 1)->id(), 106);
}

TEST_F(SocialLists, MailOrderAndOldMailReminder) {
    // Server mails sort newest first: id 2 is ten seconds younger than id 1 and comes before it,
    // though it arrived later. The local mail with time 100 ends up last.
    Send(35, MailList(1, {{1, 0, 4000000}, {2, 0, 4000010}}));
    role->SetSetting(MailMgr::kRoleKeepMail, 1);
    Send(35, MailList(2, {{3, 0, 100}}));
    mail->DeleteMail(3, true);  // kept: a local, unpinned mail
    mail->Sort();
    ASSERT_EQ(mail->GetMailCount(), 3);
    EXPECT_EQ(mail->MailAt(0)->id(), 2);
    EXPECT_EQ(mail->MailAt(1)->id(), 1);
    EXPECT_EQ(mail->MailAt(2)->id(), 3);
    EXPECT_EQ(mail->MailAt(2)->local, 1);
    // Local mails are never old; a server mail exactly 25 days old is.
    now = 4000000 + MailMgr::kOldMailSeconds - 1;
    mail->CheckOldMails();
    EXPECT_EQ(data_->GetMsgQueue(1307).Size(), 0);
    now = 4000000 + MailMgr::kOldMailSeconds;
    mail->CheckOldMails();
    EXPECT_EQ(data_->GetMsgQueue(1307).Size(), 1);
    // Limits 0 and 0 keep the previous ones; the list bit 1 deletes.
    Send(35, MailList(2, {}, 40, 33));
    // Flags 2 is bit 1 set, which tells the client to drop mail 1. With the keep option on, the
    // mail stays and turns local instead.
    Send(35, MailList(2, {{1, 2}}, 0, 0));
    EXPECT_EQ(mail->fullLimit(), 40);
    EXPECT_EQ(mail->alertLimit(), 33);
    EXPECT_EQ(mail->MailAt(mail->FindMail(1))->local, 1) << "kept with the keep option";
    // The same bit with the keep option off removes mail 2 for good, so the search gives -1.
    role->SetSetting(MailMgr::kRoleKeepMail, 0);
    Send(35, MailList(2, {{2, 2}}));
    EXPECT_EQ(mail->FindMail(2), -1);
}

TEST_F(SocialLists, RejectListHoldsTenNamesAndTheCountIsClamped) {
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(mail->SetRejectName(("n" + std::to_string(i)).c_str(), true));
    EXPECT_FALSE(mail->SetRejectName("eleventh", true));
    EXPECT_FALSE(mail->SetRejectName("n3", true)) << "already there";
    EXPECT_EQ(mail->RejectCount(), 10);
    // Removing from the middle closes the gap: n4 moves from place 4 to 3, and the last place, 9,
    // becomes empty.
    EXPECT_TRUE(mail->SetRejectName("n3", false));
    EXPECT_EQ(mail->RejectName(3), "n4");
    EXPECT_EQ(mail->RejectName(9), "");
    EXPECT_FALSE(mail->SetRejectName("absent", false));
    // Hostile settings: counts -1 and 300 read as 0 and 10.
    for (int count : {-1, 300}) {
        // Filling the block with 'x' leaves the names without a terminator, so a name must be cut
        // to 31 characters and not run on into the next place.
        std::vector<uint8_t> s(MailMgr::kSettingsSize, 'x');
        bytes::StoreLe16(s.data() + 2, static_cast<uint16_t>(count));
        // 5 has bits 0 and 2 set and bit 1 clear, which matches the three role settings expected
        // below: 1, 0 and 1.
        s[0] = 5;
        mail->SetMailOptions(s.data(), static_cast<int>(s.size()));
        EXPECT_EQ(mail->RejectCount(), count < 0 ? 0 : 10);
        EXPECT_EQ(mail->RejectName(0).size(), count < 0 ? 0u : 31u);
        EXPECT_EQ(role->GetSetting(MailMgr::kRoleFullNote), 1);
        EXPECT_EQ(role->GetSetting(MailMgr::kRoleRejectMail), 0);
        EXPECT_EQ(role->GetSetting(MailMgr::kRoleKeepMail), 1);
    }
}

TEST_F(SocialLists, DeletingAServerMailAsksFirstAndSendsOnYes) {
    // One plain mail, one with two items and one with an amount of 50, for the two ways a deletion
    // can go.
    Send(35, MailList(1, {{21, 0, 1000}, {22, 0, 900, "goods", 2}, {23, 0, 800, "money", 0, 50}}));
    sent.clear();
    Run("DeleteMail(GetMailUIIndex(21))");
    EXPECT_TRUE(sent.empty()) << "nothing before the answer";
    EXPECT_EQ(data_->messageBoxCode(), MailMgr::kBoxDeleteCode);
    // The list changes while the box is up: the id is found again.
    Send(35, MailList(2, {{30, 0, 5000}}));
    data_->OnMessageBoxAnswer(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 35);
    // The record holds op 3, a 16-bit count of 1 at offset 1 and the mail's id at 4. Mail 30 is
    // newer than 21 and came in while the box was up, so the id shows that the answer did not rely
    // on an old position.
    EXPECT_EQ(sent[0].rec[0], 3);
    EXPECT_EQ(bytes::LoadLe16(sent[0].rec.data() + 1), 1);
    EXPECT_EQ(sent[0].rec[3], 1);
    EXPECT_EQ(sent[0].I32(4), 21);
    // Goods or an amount: take them first.
    for (int32_t id : {22, 23}) {
        sent.clear();
        Run("DeleteMail(GetMailUIIndex(" + std::to_string(id) + "))");
        // The box shown now does not carry the delete code, so a yes to it must not be taken as
        // agreement to delete. It is answered before the next pass, and sent is emptied there.
        EXPECT_EQ(data_->messageBoxCode(), 0);
        EXPECT_TRUE(sent.empty());
        data_->OnMessageBoxAnswer(1);
    }
    // A local mail goes at once.
    mail->AddSystemMail("local");
    // The local mail was just added and nothing has been sorted since, so it is the last one. No
    // question is asked: the count drops at once and event 1285 tells the page.
    const int before = mail->GetMailCount();
    Run("DeleteMail(GetMailUIIndex(" + std::to_string(mail->MailAt(before - 1)->id()) + "))");
    EXPECT_EQ(mail->GetMailCount(), before - 1);
    EXPECT_TRUE(events.HasEvent(1285, 0, 0));
}

// A stall or a work state keeps every mail shut, a local one too; without
// one the local mail opens at once.
TEST_F(SocialLists, AStallOrWorkKeepsLocalMailsShutToo) {
    mail->AddSystemMail("local");
    // The event carries the index from 0 and the script takes the number from 1, so both forms of
    // the same mail are needed.
    const int index = mail->GetMailCount() - 1;
    const std::string open = "ReceiveMail(" + std::to_string(index + 1) + ")";
    struct Case {
        int32_t state;
        const char* key;
    } const cases[] = {{kStallOpen, "mailrecvshop"}, {5, "mailrecvwork"}};
    for (const Case& c : cases) {
        me->SetStallState(c.state, "");
        // Emptied for each state, so that the line and the missing event belong to this attempt
        // alone.
        events.lines.clear();
        events.dispatched.clear();
        Run(open);
        EXPECT_TRUE(events.HasLine(GetCLInfoText(c.key))) << c.key;
        EXPECT_FALSE(events.HasEvent(1286, index, 0)) << c.key;
    }
    // The same call succeeds once the state is 0, which shows that the refusals above came from
    // the state and not from the mail.
    me->SetStallState(0, "");
    Run(open);
    EXPECT_TRUE(events.HasEvent(1286, index, 0));
}

// The messenger additions waiting for the messenger are dropped at every map
// entry, a map change as well as the first entry.
TEST_F(SocialLists, EveryMapEntryEmptiesTheMessengerAddQueue) {
    // The queue is reached through BuddyMgr itself and not through the fixture's object, so the
    // size check after adding also shows that nothing was left in it.
    YxAddQueue& queue = BuddyMgr::AddQueue();
    queue.Add("甲", 1000);
    ASSERT_EQ(queue.size(), 1);
    std::vector<uint8_t> body(map_enter::kBodySize);
    body[map_enter::kMapChangeOnly] = 1;
    OnMapEnter(body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(queue.size(), 0);
    EXPECT_FALSE(queue.pending());
}

TEST_F(SocialLists, KeptMailsComeBackByteEqualThroughTheAccountFile) {
    Send(35, MailList(1, {{31, 0, 1234, "kept", 0, 7}}));
    Body body(1 + 2503);
    // Amount, text and a value near the end at 2499 are set besides the names, so the byte
    // comparison covers places far apart in the mail.
    body.U8(0, 4).I32(1, 31).Text(1 + 12, "Ann").Text(1 + 44, "kept").I32(1 + 172, 7).Text(1 + 1987, "text").I32(1 + 2499, 9);
    Send(35, body);
    // The keep option has to be on before the deletion: that is what turns mail 31 into a local
    // one. With the notice, two mails are local and get saved.
    role->SetSetting(MailMgr::kRoleKeepMail, 1);
    mail->DeleteMail(31, true);
    mail->AddSystemMail("notice");
    mail->SaveLocalMails();
    ASSERT_EQ(role->mails.size(), 2u);
    // Through the file's bytes into a fresh account.
    const std::vector<uint8_t> file = GetAccountData()->WriteBytes();
    AccountData fresh;
    ASSERT_TRUE(fresh.Read(file));
    // The role sits five levels down, under login, cluster, world and zone, and is found by its
    // name. The pointer refers into fresh, which must therefore outlive its use.
    RoleRecord* back = nullptr;
    for (auto& l : fresh.logins)
        for (auto& c : l->clusters)
            for (auto& w : c->worlds)
                for (auto& z : w->zones)
                    for (auto& r : z->roles)
                        if (r->name == role->name) back = r.get();
    ASSERT_NE(back, nullptr);
    // Heads and texts are copied before loading, because LoadSavedMails replaces the mails they
    // are taken from.
    std::vector<std::array<uint8_t, MailHeader::kSize>> heads;
    std::vector<std::string> texts;
    for (int i = 0; i < mail->GetMailCount(); ++i) {
        heads.push_back(mail->MailAt(i)->head);
        texts.push_back(BodyText(mail->MailAt(i)));
    }
    // Puts the records that went through the file's bytes into the live role, so the load cannot
    // succeed on those SaveLocalMails left there. The count of 2 afterwards, and not 4, shows that
    // loading replaces the list.
    role->mails.swap(back->mails);
    mail->LoadSavedMails();
    ASSERT_EQ(mail->GetMailCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mail->MailAt(i)->head, heads[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(BodyText(mail->MailAt(i)), texts[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(mail->MailAt(i)->local, 1);
    }
    EXPECT_EQ(mail->fullLimit(), MailMgr::kFullLimit);
}

TEST_F(SocialLists, AShortBodyIsPaddedAndAnUnknownIdIgnored) {
    Send(35, MailList(1, {{41}}));
    // SetMailBody takes the mail without the op byte, so the id 41 comes first, in little-endian
    // order. Two more bytes follow and the rest is missing; the text's place lies far beyond them
    // and reads as empty.
    const uint8_t shortBody[] = {41, 0, 0, 0, 1, 2};
    EXPECT_EQ(mail->SetMailBody(shortBody, sizeof shortBody), 0);
    EXPECT_EQ(Str("select(3, GetMailDetail(1))"), "");
    // Four bytes are enough to read an id, but no mail has 42. Here the refusal is about the id,
    // and in the next call about the lack of data; both give -1.
    const uint8_t unknown[] = {42, 0, 0, 0};
    EXPECT_EQ(mail->SetMailBody(unknown, sizeof unknown), -1);
    EXPECT_EQ(mail->SetMailBody(nullptr, 0), -1);
}

// ---- masters ---------------------------------------------------------------------------

TEST_F(SocialLists, MyMastersGroupHoldsTheMasterAndTheFellows) {
    // Hero is the player, so that record is left out: the group is the master at 0, then the two
    // fellows at 1 and 2. Types tell them apart for the script: 2 is the master, 1 a fellow and,
    // in the group checked below, 0 an apprentice.
    Send(44, MasterInfo("师父", {"甲", "Hero", "乙"}, 3));
    EXPECT_EQ(master->GetMasterGroupCount(), 3);
    EXPECT_EQ(master->GetMember(0, 0)->name, "师父");
    EXPECT_EQ(master->GetMember(0, 1)->name, "甲");
    EXPECT_EQ(master->GetMember(0, 2)->name, "乙");
    EXPECT_EQ(master->GetMember(0, 3), nullptr);
    EXPECT_EQ(Num("GetMPItemCount(0)"), 3);
    EXPECT_EQ(Str("GetMPItem(0, 1).name"), "甲");
    EXPECT_EQ(Num("GetMPItem(0, 0).type"), 2);
    EXPECT_EQ(Num("GetMPItem(0, 2).type"), 1);
    EXPECT_EQ(Str("tostring(GetMPItem(0, 5))"), "nil");
    EXPECT_TRUE(events.HasEvent(1332, 2, 0));
    EXPECT_TRUE(hub.HasMasterOrApprentices());
    // The player as master ("HERO" folds to "Hero"): my apprentices.
    Send(44, MasterInfo("HERO", {"丙", "丁"}, 2));
    // When the master's name is the player's own, the same message fills group 1 and leaves group
    // 0 alone. That is why an apprentice (3), a fellow (-1) and the master (4) can be asked for
    // together.
    EXPECT_EQ(master->GetPrenticeCount(), 2);
    EXPECT_EQ(Num("GetMPItem(1, 1).type"), 0);
    EXPECT_EQ(Num("GetMasterMenuType('丙')"), 3);
    EXPECT_EQ(Num("GetMasterMenuType('甲')"), -1);
    EXPECT_EQ(Num("GetMasterMenuType('师父')"), 4);
    std::string text;
    EXPECT_TRUE(hub.GetTypeText(129, 0, text));
    EXPECT_EQ(text.rfind("名称：师父\n性别：男\n", 0), 0u) << text;
}

TEST_F(SocialLists, MasterCountsAreClampedToThePlacesAndTheBytes) {
    struct Case {
        int count, size;
        int expected;
    } const cases[] = {
        {200, 2456, 51},             // 50 records at most, plus the player counted by the server
        {3, 8 + 48 + 48, 2},         // one fellow record arrived
        {-5, 2456, 0},
    };
    for (const Case& c : cases) {
        // 60 names are more than the 50 places, so the message can be filled to its end;
        // MasterInfo itself stops writing where the body ends.
        std::vector<std::string> names;
        for (int i = 0; i < 60; ++i) names.push_back("p" + std::to_string(i));
        Send(44, MasterInfo("师父", names, c.count, c.size));
        EXPECT_EQ(master->GetMasterGroupCount(), c.expected) << c.count << "/" << c.size;
        // Reads two places past the end on purpose. The results are dropped, as the point is that
        // such an index can be asked for at all.
        for (int i = 0; i < master->GetMasterGroupCount() + 2; ++i) (void)master->GetMember(0, i);
    }
    EXPECT_NE(Log().find("MasterMgr: a master group of 200 sent; the first 50 kept"), std::string::npos) << Log();
    // The name compare folds ASCII only: a two-byte name differing in its
    // trail byte's letter case is someone else.
    me->SetName("\xB0\x41");
    Send(44, MasterInfo("\xB0\x61", {"x"}, 1));
    EXPECT_EQ(master->GetMasterGroupCount(), 1) << "not the player's own group";
    me->SetName("Hero");
}

TEST_F(SocialLists, RegisteredMastersArriveInPagesSortAndSearch) {
    // The second page starts at 3, right behind the three records of the first, and carries the
    // last flag. By time the order is D 50, B 100, C 200, A 300, E 400.
    Send(47, RegPage(false, 0, {{"A", 1, 45, 2, 300}, {"B", 2, 30, 1, 100}, {"C", 3, 45, 0, 200}}));
    Send(47, RegPage(true, 3, {{"D", 1, 50, 3, 50}, {"E", 2, 10, 1, 400}}));
    EXPECT_EQ(Num("GetRegMItemCount()"), 5);
    EXPECT_EQ(Str("GetRegMItem(0).name"), "D") << "sorted by registration time";
    EXPECT_EQ(Str("GetRegMItem(0).introduce"), "intro D");
    EXPECT_EQ(Str("tostring(GetRegMItem(5))"), "nil");
    // The toggle starts descending, then flips.
    Run("SortRegMList(3)");
    EXPECT_EQ(Str("GetRegMItem(0).name"), "D");
    Run("SortRegMList(3)");
    EXPECT_EQ(Str("GetRegMItem(0).name"), "E");
    EXPECT_TRUE(events.HasEvent(1332, 1, 0));
    // Searching the same column for 45 keeps A and C. A search without a hit empties the view and
    // shows a box, while the masters themselves stay: column -1 with an empty text brings back the
    // five.
    Run("SearchRegMList(3, '45')");
    EXPECT_EQ(Num("GetRegMItemCount()"), 2);
    events.boxes.clear();
    Run("SearchRegMList(3, '46')");
    EXPECT_EQ(Num("GetRegMItemCount()"), 0);
    ASSERT_EQ(events.boxes.size(), 1u);
    EXPECT_EQ(events.boxes[0], "1|Message|按【师父等级】为 46级 搜索的结果为空！");
    Run("SearchRegMList(-1, '')");
    EXPECT_EQ(Num("GetRegMItemCount()"), 5);
    // A page beyond the 251 places is refused; a hostile count reads the records present.
    Send(47, RegPage(false, 300, {{"X", 1, 1, 1, 1}}));
    // Place 250 is the last of the 251, so Y fits and Z does not. The total of 1 also shows that
    // the five masters from the earlier pages are gone.
    Send(47, RegPage(true, 250, {{"Y", 1, 1, 1, 1}, {"Z", 1, 1, 1, 1}}, 100000));
    EXPECT_EQ(master->registeredTotal(), 1);
    EXPECT_EQ(Num("GetRegMItemCount()"), 1);
    EXPECT_GE(CountInLog("refused"), 2);
}

TEST_F(SocialLists, MenuTypeByLevelAroundThirty) {
    // Two players nearby, one without a master and one who has "someone". The name "Nobody" in the
    // cases belongs to no player added here.
    AddPlayer(501, "Other", "");
    AddPlayer(502, "Taught", "someone");
    struct Case {
        int level;
        const char* myMaster;
        const char* name;
        int expected;
    } const cases[] = {
        {29, "", "Other", 0},     {30, "", "Other", 1}, {35, "", "Other", 1},
        {29, "M", "Other", -1},   {30, "", "Taught", -1}, {30, "", "Nobody", -1},
    };
    for (const Case& c : cases) {
        // Attribute 42 is where the level is set. The answer for a free player changes from 0 at
        // 29 to 1 at 30; a player below 30 who has a master, a target who has one, and an unknown
        // name each give -1.
        me->Attrib().SetValue(42, c.level);
        me->SetMasterName(c.myMaster);
        EXPECT_EQ(Num(std::string("GetMasterMenuType('") + c.name + "')"), c.expected) << c.level << " " << c.name;
    }
    EXPECT_EQ(Str("GetMasterName('Taught')"), "someone");
    EXPECT_EQ(Str("GetMasterName('Nobody')"), "");
}

TEST_F(SocialLists, MasterAnswersReplyOnlyToAWaitingMasterRequest) {
    // A family invitation waits: no master function answers it.
    data_->PostChatMsg(1325, "Fam", "", 0, 0);
    // The request is posted first and then taken off the front of queue 1308, and the answers run
    // after that. The same two steps are repeated for the master request below.
    data_->GetMsgQueue(1308).PopFront();
    sent.clear();
    // All three calls agree, so a reply would show up in sent if the kind of the waiting request
    // were not checked.
    Run("OnReqMaster(1) OnReqPrentice(1) AgreeMasterRequest(1)");
    EXPECT_TRUE(sent.empty());
    data_->PostChatMsg(1244, "Teacher", "", 0, 0);
    data_->GetMsgQueue(1308).PopFront();
    Run("AgreeMasterRequest(1)");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 31);
    // The first byte is the answer, 1 for yes and 5 for no, and the name of the player who asked
    // stands at offset 5.
    EXPECT_EQ(sent[0].rec[0], 1);
    EXPECT_EQ(sent[0].Text(5), "Teacher");
    sent.clear();
    // No new request is posted here, yet both calls send: answering does not use the request up.
    // The arguments 2 and 0 both lead to the refusal 5.
    Run("AgreeApprRequest(2) OnReqPrentice(0)");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].rec[0], 5) << "only 1 agrees";
    EXPECT_EQ(sent[1].rec[0], 5);
}

// The console's "//getmyfriends" and "//getmyoverman" lines, through the hub.
TEST_F(SocialLists, TheConsoleListsBuddiesAndMasters) {
    std::string text;
    // With nothing to list, both calls return false, so the console can tell an empty list from a
    // text.
    EXPECT_FALSE(hub.DescribeGameBuddies(text));
    EXPECT_FALSE(hub.DescribeMasters(text));
    Send(32, BuddyList(0, 1, {{"Ann", false}, {"Bob", true}}));
    ASSERT_TRUE(hub.DescribeGameBuddies(text));
    EXPECT_NE(text.find("Bob     "), std::string::npos) << text;
    EXPECT_NE(text.find("     在线"), std::string::npos) << text;
    EXPECT_NE(text.find("Ann     "), std::string::npos) << text;
    EXPECT_NE(text.find("     离线"), std::string::npos) << text;
    // One line break for two buddies: breaks stand between the lines and not after the last one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    Send(44, MasterInfo("师父", {"甲", "Hero"}, 2));
    ASSERT_TRUE(hub.DescribeMasters(text));
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // master's line comes first. The fellow's line starts after a break.
    EXPECT_EQ(text.rfind("师     师父     男     ", 0), 0u) << text;
    EXPECT_NE(text.find("\n同     甲     "), std::string::npos) << text;
}

// ---- the rows the owner-drawn lists draw ---------------------------------------------

TEST_F(SocialLists, ListRowsCarryTheBuddyMailAndMasterFields) {
    SocialListRows rows;
    me->SetMasterName("师父");
    // Ann is sent first, but the rows follow the sorted list: the master is row 0 and Ann row 1.
    Send(32, BuddyList(0, 1, {{"Ann", false}, {"师父", true}}));
    Run("MailReject('Ann', true)");
    ListRow row;
    ASSERT_TRUE(rows.GetListRow(107, 0, row));
    EXPECT_STREQ(row.text[0], "师父");
    EXPECT_EQ(row.number[0], 20);
    // The mask limits the check to these three bits, so other flags in the row do not disturb it.
    EXPECT_EQ(row.flags & (SocialListRows::kOnline | SocialListRows::kMaster | SocialListRows::kSecond),
              SocialListRows::kOnline | SocialListRows::kMaster | SocialListRows::kSecond);
    ListRow ann;
    // List 115 shows the same buddies in the same order as 107, so Ann is row 1 here too, with the
    // mark that came from the reject list.
    ASSERT_TRUE(rows.GetListRow(115, 1, ann));
    EXPECT_STREQ(ann.text[0], "Ann");
    EXPECT_TRUE(ann.flags & SocialListRows::kRejected);
    EXPECT_FALSE(ann.flags & SocialListRows::kOnline);
    ListRow none;
    EXPECT_FALSE(rows.GetListRow(107, 2, none));
    EXPECT_FALSE(rows.GetListRow(107, -1, none));

    // One item and an amount of 500, so that both the attachment and the money flag have a reason
    // to be set.
    Send(35, MailList(1, {{7, 0, 1000, "标题", 1, 500}}));
    ListRow mailRow;
    ASSERT_TRUE(rows.GetListRow(110, 0, mailRow));
    EXPECT_STREQ(mailRow.text[0], "Ann");
    EXPECT_STREQ(mailRow.text[1], "标题");
    EXPECT_EQ(mailRow.flags & (SocialListRows::kAttachment | SocialListRows::kMoney),
              SocialListRows::kAttachment | SocialListRows::kMoney);
    EXPECT_FALSE(rows.GetListRow(110, 1, none));

    // MasterInfo writes the master as offline and the apprentices as online, which is what the two
    // rows must show. List 130 has no row, as this message does not name the player as master.
    Send(44, MasterInfo("师父", {"甲"}, 2));
    ListRow m0, m1;
    ASSERT_TRUE(rows.GetListRow(129, 0, m0));
    ASSERT_TRUE(rows.GetListRow(129, 1, m1));
    EXPECT_STREQ(m0.text[0], "师父");
    EXPECT_FALSE(m0.flags & SocialListRows::kOnline);
    EXPECT_STREQ(m1.text[0], "甲");
    EXPECT_TRUE(m1.flags & SocialListRows::kOnline);
    EXPECT_FALSE(rows.GetListRow(130, 0, none));

    // The registration time is 0, which the row shows as "0/0/0" and not as a calendar date from
    // the start of the epoch. Level 55 and the 3 apprentices come back as numbers 1 and 2.
    Send(47, RegPage(true, 0, {{"名师甲", 2, 55, 3, 0}}));
    ListRow reg;
    ASSERT_TRUE(rows.GetListRow(128, 0, reg));
    EXPECT_STREQ(reg.text[0], "名师甲");
    EXPECT_STREQ(reg.text[2], "0/0/0");
    EXPECT_EQ(reg.number[1], 55);
    EXPECT_EQ(reg.number[2], 3);
}

}  // namespace buddylists
