/*
 * Builds account.dat images byte by byte for many versions and checks what AccountData loads from
 * them, what it saves, and which files it must leave alone. MakeFile assembles an image; tests
 * pass it straight to Read on a detached object, or put it on disk and let the constructor load
 * it. An object with default options also saves when it is destroyed, so the inner scopes decide
 * when the file may be inspected or loaded by a second object.
 */
#include "core/account_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "platform/safe_file.h"
#include "tests/core/core_test_util.h"

namespace {

// Writes account files the way each older client version laid them out.
struct FileShape {
    int version = 258;
    // Only the length written in front of the list. MakeFile writes kServerListSize bytes whatever
    // it says, so another value makes the two disagree.
    int serverListLength = kServerListSize;
    std::vector<uint8_t> skipped = {9, 9, 9};  // 251..255
    uint8_t record = 1;
};

void Str(ByteWriter& w, const std::string& s) {
    w.I32(static_cast<int32_t>(s.size()));
    w.Bytes(s.data(), s.size());
}

// Size of the settings block in a file of version v. It does not simply grow: 116 has 164 bytes,
// 117 drops to 100 and 254 rises to 168. The version test reuses it to tell which slots came from
// the file and which must show their defaults.
int SettingsBytes(int v) {
    if (v >= 258) return 368;
    if (v == 257) return 332;
    if (v == 255 || v == 256) return 328;
    if (v == 254) return 168;
    if (v >= 117) return 100;
    return 164;
}

// Every int slot outside the texts holds offset + 1; szinfo holds "away".
std::vector<uint8_t> SettingsPattern() {
    std::vector<uint8_t> s(kRoleSettingsSize, 0);
    for (int o = 0; o < kRoleSettingsSize; o += 4) {
        // Offsets 104 to 327 are text and stay zero, which also ends the four bytes of "away"
        // copied in without a terminator.
        if (o >= 104 && o < 328) continue;
        bytes::StoreLe32(s.data() + o, static_cast<uint32_t>(o + 1));
    }
    std::memcpy(s.data() + 104, "away", 4);
    return s;
}

// From version 118 a mail is one fixed record with the body inside. Before that it is a 178-byte
// header, followed by a 1439-byte block only when the header's last byte is 1. A reader that
// ignored that byte would misread everything after the mail.
void Mail(ByteWriter& w, int v, int id, bool body) {
    if (v >= 118) {
        uint8_t p[696] = {};
        bytes::StoreLe32(p, static_cast<uint32_t>(id));
        p[4] = 2;
        p[5] = 3;
        bytes::StoreLe16(p + 6, 0x4455);
        bytes::StoreLe32(p + 8, 1234567);
        std::strcpy(reinterpret_cast<char*>(p + 12), "sender");
        std::strcpy(reinterpret_cast<char*>(p + 44), "title");
        bytes::StoreLe32(p + 172, 77);
        if (body) {
            std::strcpy(reinterpret_cast<char*>(p + 177), "body text");
            p[689] = 1;
        }
        bytes::StoreLe32(p + 692, 88);
        // Files before 253 end the record at 692, so wordB, stored there, is cut off and must load
        // as 0.
        w.Bytes(p, v >= 253 ? 696 : 692);
        return;
    }
    uint8_t h[178] = {};
    bytes::StoreLe32(h, static_cast<uint32_t>(id));
    h[4] = 2;
    h[5] = 3;
    bytes::StoreLe16(h + 6, 0x4455);
    bytes::StoreLe32(h + 8, 1234567);
    std::strcpy(reinterpret_cast<char*>(h + 12), "sender");
    std::strcpy(reinterpret_cast<char*>(h + 44), "title");
    h[172] = 0x5A;  // replaced by 0
    bytes::StoreLe32(h + 173, 77);
    h[177] = body ? 1 : 0;
    w.Bytes(h, sizeof h);
    if (!body) return;
    std::vector<uint8_t> b(1439, 0);
    bytes::StoreLe32(b.data(), static_cast<uint32_t>(id));
    std::strcpy(reinterpret_cast<char*>(b.data() + 12), "sender");
    // In the old block the text starts at 177 + 750 = 927; a reader that looked at 177 would find
    // an empty text.
    std::strcpy(reinterpret_cast<char*>(b.data() + 177 + 750), "old body");
    w.Bytes(b.data(), b.size());
}

// Writes one login, cluster, world, zone and role, with two mails and two blocked names. The
// format has no field tags, so the order and version conditions must match the reader: one field
// too many or too few shifts everything behind it.
std::vector<uint8_t> MakeFile(const FileShape& f) {
    const int v = f.version;
    ByteWriter w;
    w.I32(v);
    Str(w, "10001");
    for (uint8_t b : {1, 2, 3, 4, 5, 0, 2}) w.U8(b);  // saveuin .. treaty
    // This and showpet further down are written as 0 because files without them load as 1, which
    // tells a read value from a default.
    if (v >= 119) w.U8(0);                               // homepage
    w.I32(1);
    Str(w, "10001");
    if (v >= 117) w.I32(7);
    if (v >= 120) w.U8(0);
    if (v >= 250) w.I32(3);
    w.I32(2);
    w.I32(5);
    w.I32(1);
    Str(w, "cluster");
    w.I32(1);
    Str(w, "world");
    w.I32(1);
    Str(w, "zone");
    Str(w, "second");
    w.I32(1);
    Str(w, "hero");
    std::vector<uint8_t> s = SettingsPattern();
    w.Bytes(s.data(), static_cast<size_t>(SettingsBytes(v)));
    w.I32(2);
    Mail(w, v, 501, true);
    Mail(w, v, 502, false);
    w.I32(2);
    Str(w, "foe");
    Str(w, std::string(31, 'x'));
    if (v >= 251 && v <= 255) {
        w.I32(static_cast<int32_t>(f.skipped.size()));
        w.Bytes(f.skipped.data(), f.skipped.size());
    }
    if (v >= 256) {
        w.I32(f.serverListLength);
        std::vector<uint8_t> list(kServerListSize, 0);
        // A list with a negative first byte does not count as one, so HasServerList needs a value
        // such as 5 here.
        list[0] = 5;
        list[kServerListSize - 1] = 6;
        w.Bytes(list.data(), list.size());
    }
    if (v >= 252) w.U8(f.record);
    return w.Take();
}

class AccountDataTest : public ::testing::Test {
protected:
    AccountDataTest() : in_(dir_.path()) {}
    void WriteAccountFile(const std::vector<uint8_t>& b) {
        std::filesystem::create_directories(dir_ / "accounts");
        yxtest::WriteFile(dir_ / "accounts" / "account.dat", std::string(b.begin(), b.end()));
    }
    std::string AccountFile() { return yxtest::ReadFile(dir_ / "accounts" / "account.dat"); }
    // Must stay declared before in_, whose constructor uses its path. Members are destroyed in
    // reverse order, so the folder object also outlives in_.
    yxtest::TempDir dir_;
    coretest::InFolder in_;
};

// An object that neither reads nor writes account.dat (the replay player's kind).
AccountData::Options Detached() {
    AccountData::Options o;
    o.playback = true;
    return o;
}

// Gives null if any level is empty. The checks run from the outside in, so each [0] is used only
// after its container was found filled. The record still belongs to the object passed in.
RoleRecord* FirstRole(AccountData& a) {
    if (a.logins.empty() || a.logins[0]->clusters.empty() || a.logins[0]->clusters[0]->worlds.empty() ||
        a.logins[0]->clusters[0]->worlds[0]->zones.empty() ||
        a.logins[0]->clusters[0]->worlds[0]->zones[0]->roles.empty())
        return nullptr;
    return a.logins[0]->clusters[0]->worlds[0]->zones[0]->roles[0].get();
}

}  // namespace

TEST_F(AccountDataTest, EveryVersionLoadsItsFields) {
    // The versions lie on both sides of each layout change in MakeFile, Mail and SettingsBytes; a
    // new layout needs its version added here.
    for (int v : {115, 116, 117, 118, 119, 120, 200, 250, 251, 252, 253, 254, 255, 256, 257, 258}) {
        SCOPED_TRACE(v);
        FileShape shape;
        shape.version = v;
        AccountData a(Detached());
        ASSERT_TRUE(a.Read(MakeFile(shape)));
        EXPECT_EQ(a.readVersion, v);
        EXPECT_EQ(a.loginName, "10001");
        EXPECT_EQ(a.saveuin, 1);
        EXPECT_EQ(a.savexieyi, 2);
        EXPECT_EQ(a.savechildren, 3);
        EXPECT_EQ(a.saveSDKUrl, 4);
        EXPECT_EQ(a.yxhide, 5);
        EXPECT_EQ(a.showTitle, 0);
        EXPECT_EQ(a.treaty, 2);
        EXPECT_EQ(a.homepage, v >= 119 ? 0 : 1);
        EXPECT_EQ(a.record, v >= 252 ? 1 : 0);
        EXPECT_EQ(a.HasServerList(), v >= 256);
        ASSERT_EQ(a.logins.size(), 1u);
        const LoginRecord& l = *a.logins[0];
        EXPECT_EQ(l.lastAdvertisedVersion, v >= 117 ? 7 : 0);
        EXPECT_EQ(l.showpet, v >= 120 ? 0 : 1);
        EXPECT_EQ(l.perform, v >= 250 ? 3 : 0);
        EXPECT_EQ(a.perform, v >= 250 ? 3 : 0);
        EXPECT_EQ(l.lastWorld, 2);
        EXPECT_EQ(l.lastZone, 5);
        EXPECT_EQ(l.clusters[0]->worlds[0]->zones[0]->second, "second");
        RoleRecord* r = FirstRole(a);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->name, "hero");
        const int part = SettingsBytes(v);
        EXPECT_EQ(r->GetSetting(24), 25);  // envsound, in every layout
        // Versions below 117 do store bytes here, since their block is 164 long, yet the slot must
        // come back as 0 and not as the pattern's 97.
        EXPECT_EQ(r->GetSetting(96), v < 117 ? 0 : 97);
        EXPECT_EQ(r->GetSetting(100), part > 100 ? 101 : 0);
        // Versions 117 to 253 store 100 bytes and do not reach the text, so the default away
        // message has to appear.
        EXPECT_EQ(r->GetSettingText(104, 64), part > 104 ? "away" : "你好, 我现在不在, 一会再联系你.");
        // The 332 bytes of version 257 end just before this slot, so only 258 supplies it.
        EXPECT_EQ(r->GetSetting(332), part == 368 ? 333 : 1);  // autosupplyvalue
        EXPECT_EQ(r->GetSetting(336), part == 368 ? 337 : 0);
        for (int off : {340, 348, 356, 364}) EXPECT_EQ(r->GetSetting(off), part == 368 ? off + 1 : 20);
        ASSERT_EQ(r->mails.size(), 2u);
        const SavedMail& m = *r->mails[0];
        EXPECT_EQ(m.mailId, 501);
        EXPECT_EQ(m.state, 2);
        EXPECT_EQ(m.second, 3);
        EXPECT_EQ(m.value, 0x4455);
        EXPECT_EQ(m.sendTime, 1234567);
        EXPECT_STREQ(m.sender.data(), "sender");
        EXPECT_STREQ(m.title.data(), "title");
        EXPECT_EQ(m.zero, 0);
        EXPECT_EQ(m.wordA, 77);
        EXPECT_EQ(m.wordB, v >= 253 ? 88 : 0);
        EXPECT_EQ(m.flag1, 1);
        ASSERT_NE(m.body, nullptr);
        EXPECT_STREQ(m.body->text.data(), v >= 118 ? "body text" : "old body");
        EXPECT_EQ(r->mails[1]->body, nullptr);
        ASSERT_EQ(r->FilteredPlayerCount(), 2);
        EXPECT_STREQ(r->GetFilteredPlayer(1), std::string(31, 'x').c_str());

        // What loads saves as 258 and reads back the same.
        std::vector<uint8_t> saved = a.WriteBytes();
        AccountData b(Detached());
        ASSERT_TRUE(b.Read(saved));
        EXPECT_EQ(b.readVersion, 258);
        EXPECT_EQ(b.WriteBytes(), saved);
    }
}

TEST_F(AccountDataTest, DamagedFilesFail) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    FileShape bad256;
    bad256.version = 256;
    bad256.serverListLength = 37276;
    std::vector<uint8_t> longName = MakeFile({});
    {
        // Turn the 31-byte block-list name into a 32-byte one.
        std::string s(longName.begin(), longName.end());
        // The count is part of the search text so that count and name change together, from 0x1f
        // (31) to 0x20 (32). The explicit length 4 is needed because the literal's zero bytes
        // would otherwise end it.
        std::string from = std::string("\x1f\0\0\0", 4) + std::string(31, 'x');
        size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos);
        s.replace(at, from.size(), std::string("\x20\0\0\0", 4) + std::string(32, 'x'));
        longName.assign(s.begin(), s.end());
    }
    std::vector<uint8_t> hugeCount = MakeFile({});
    // Offset 21: 4 for the version, 4 for the name's length, 5 for "10001" and 8 single-byte
    // fields, homepage included since this is a 258 file. A change in these leading fields must
    // move it.
    bytes::StoreLe32(hugeCount.data() + 4 + 4 + 5 + 8, 0x7FFFFFFF);  // login record count
    const Case cases[] = {
        {"server list length", MakeFile(bad256)},
        {"name over 31 bytes", longName},
        {"count beyond the file", hugeCount},
        {"version 114", MakeFile({114})},
        {"version 259", MakeFile({259})},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccountData a(Detached());
        EXPECT_FALSE(a.Read(c.bytes));
    }
    // Every truncation fails cleanly.
    std::vector<uint8_t> full = MakeFile({});
    // Lengths below 2000 are tried one by one, later ones in steps of 97. The full length is left
    // out, as it reads successfully.
    for (size_t n = 0; n < full.size(); n += (n < 2000 ? 1 : 97)) {
        AccountData a(Detached());
        std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(n));
        ASSERT_FALSE(a.Read(part)) << n;
    }
}

TEST_F(AccountDataTest, SkippedBlockAndRecordByte) {
    FileShape s251;
    s251.version = 251;
    s251.skipped = std::vector<uint8_t>(40, 0xEE);
    AccountData a(Detached());
    std::vector<uint8_t> b = MakeFile(s251);
    ASSERT_TRUE(a.Read(b));
    EXPECT_EQ(a.record, 0);
    // One more byte after a 251 file is simply not read; a 252 file needs it.
    FileShape s252 = s251;
    s252.version = 252;
    s252.record = 9;
    std::vector<uint8_t> b2 = MakeFile(s252);
    AccountData c(Detached());
    ASSERT_TRUE(c.Read(b2));
    EXPECT_EQ(c.record, 9);
    b2.pop_back();
    AccountData d(Detached());
    EXPECT_FALSE(d.Read(b2));
}

TEST_F(AccountDataTest, LoadFailuresLogAndKeepDefaults) {
    std::vector<uint8_t> f = MakeFile({});
    // The cut removes the record byte at the end, so record stays 0, while the login name near the
    // front has already been read.
    f.resize(f.size() - 100);
    WriteAccountFile(f);
    {
        AccountData a;
        EXPECT_EQ(a.loginName, "10001");  // what was read stays
        EXPECT_EQ(a.record, 0);
    }
    EXPECT_NE(in_.Log().find("Load account data error"), std::string::npos);
    // The damaged file was kept aside, then a complete current file written.
    EXPECT_EQ(yxtest::ReadFile(dir_ / "accounts" / "account.dat.bad"), std::string(f.begin(), f.end()));
    EXPECT_NE(in_.Log().find("is kept as"), std::string::npos);
    AccountData b;
    EXPECT_EQ(b.readVersion, 258);
    EXPECT_EQ(b.showTitle, 0);
}

// Files this client cannot read are never replaced by its defaults; a damaged
// one of a known version survives as account.dat.bad.
TEST_F(AccountDataTest, UnreadableFilesAreNeverSavedOver) {
    std::vector<uint8_t> newer = MakeFile({259});
    // Still long enough for the version number, which has to decide first: an unknown version is
    // left in place and not treated as damage.
    newer.resize(104);
    std::vector<uint8_t> truncated = MakeFile({});
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool asBad;        // kept as account.dat.bad, a new file written
        const char* line;  // the log says so
    };
    // The first four bytes are the version, low byte first, so "junk" is 0x6B6E756A, or
    // 1802401130. Three bytes hold no whole version, and that case counts as damage.
    const Case cases[] = {
        {"version 259", newer, false, "cannot read (version 259)"},
        {"version 114", MakeFile({114}), false, "cannot read (version 114)"},
        {"junk", {'j', 'u', 'n', 'k', 1, 2}, false, "cannot read (version 1802401130)"},
        {"truncated 258", truncated, true, "is damaged"},
        {"three bytes", {1, 2, 3}, true, "is damaged"},
    };
    const auto file = dir_ / "accounts" / "account.dat";
    const auto bad = dir_ / "accounts" / "account.dat.bad";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(bad);
        WriteAccountFile(c.bytes);
        const std::string before(c.bytes.begin(), c.bytes.end());
        {
            // Saving is tried three ways: by StoreServerList, by Save and by destruction. None may
            // replace a file of unknown version.
            AccountData a;
            a.loginName = "changed";
            std::vector<uint8_t> list(kServerListSize, 1);
            a.StoreServerList(list.data());  // saves at once
            EXPECT_EQ(a.Save(), c.asBad);
        }
        EXPECT_NE(in_.Log().find(c.line), std::string::npos);
        if (c.asBad) {
            EXPECT_EQ(yxtest::ReadFile(bad), before);
            AccountData b;
            EXPECT_EQ(b.loginName, "changed");
        } else {
            EXPECT_EQ(yxtest::ReadFile(file), before);
            EXPECT_FALSE(std::filesystem::exists(bad));
            EXPECT_NE(in_.Log().find("not saved, the file found at start is kept"), std::string::npos);
        }
    }
    // A file that cannot be read at all (here a folder in its place) stays.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "inside");
    {
        AccountData a;
        a.loginName = "changed";
    }
    EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
    EXPECT_NE(in_.Log().find("cannot be read"), std::string::npos);
    // Nothing but the kept files is left in the folder (no working files).
    std::filesystem::remove_all(file);
    std::filesystem::remove(bad);
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "accounts"));
}

TEST_F(AccountDataTest, Version108HandsOverItsCluster) {
    ByteWriter w;
    w.I32(108);
    Str(w, "old");
    w.I32(0);
    w.I32(4);
    WriteAccountFile(w.Take());
    std::string name;
    int value = -1;
    AccountData::Options o;
    // Runs inside the constructor while the old file is read, so name and value must exist before
    // a is built. The load still counts as failed.
    o.setConfigValue = [&](const char* n, int v) {
        name = n;
        value = v;
    };
    AccountData a(o);
    EXPECT_EQ(name, "cluster");
    EXPECT_EQ(value, 4);
    EXPECT_NE(in_.Log().find("Load account data error"), std::string::npos);
}

TEST_F(AccountDataTest, MissingFileIsQuietAndChainIsCreatedOnce) {
    {
        AccountData a;
        EXPECT_EQ(GetAccountData(), &a);
        a.loginName = "20001";
        a.roleName = "mage";
        // Login, role and server names together select the record, so all are set before
        // GetRoleRecord, which creates the missing levels on the first call and finds the same
        // record on the second.
        a.SetCurrentServerNames("c", "w", "z");
        RoleRecord* r = a.GetRoleRecord();
        EXPECT_EQ(a.GetRoleRecord(), r);
        EXPECT_EQ(a.logins.size(), 1u);
        EXPECT_EQ(a.GetZoneRecord()->roles.size(), 1u);
        // This key sits at offset 20, the slot read from b below. No Save call follows; the value
        // reaches the file when a is destroyed.
        r->SetSetting(FindRoleSettingKey("shadow")->offset, 0);
    }
    EXPECT_EQ(GetAccountData(), nullptr);
    EXPECT_EQ(in_.Log().find("error"), std::string::npos);
    AccountData b;
    b.loginName = "20001";
    b.roleName = "mage";
    b.SetCurrentServerNames("c", "w", "z");
    // Checked before b asks for a record, so this login came from the file. The role count
    // afterwards shows that GetRoleRecord found the saved role and added no second one.
    EXPECT_EQ(b.logins.size(), 1u);
    EXPECT_EQ(b.GetRoleRecord()->GetSetting(20), 0);
    EXPECT_EQ(b.GetZoneRecord()->roles.size(), 1u);
}

TEST_F(AccountDataTest, InterruptedSaveKeepsOldFile) {
    WriteAccountFile(MakeFile({}));
    const std::string before = AccountFile();
    {
        AccountData a;
        a.loginName = "changed";
        platform::SafeFileWriter::SetFaultsForTests(1000, false);  // the disk fills mid-write
        EXPECT_FALSE(a.Save());
        EXPECT_EQ(AccountFile(), before);
        EXPECT_NE(in_.Log().find("Save account data error"), std::string::npos);
    }
    // The fault stays on until a is gone, because its destructor saves too; cleared earlier, that
    // save would succeed and b would load "changed". It has to be off before b saves.
    platform::SafeFileWriter::SetFaultsForTests(-1, false);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "accounts"),
                            std::filesystem::directory_iterator()),
              1);  // no working file left behind
    AccountData b;
    EXPECT_EQ(b.loginName, "10001");
    b.loginName = "changed";
    EXPECT_TRUE(b.Save());
    EXPECT_NE(AccountFile(), before);
}

TEST_F(AccountDataTest, BlockListAndServerList) {
    RoleRecord r;
    EXPECT_TRUE(r.AddFilteredPlayer(std::string(31, 'a').c_str()));
    EXPECT_TRUE(r.AddFilteredPlayer(std::string(32, 'b').c_str()));
    EXPECT_STREQ(r.GetFilteredPlayer(0), std::string(31, 'a').c_str());
    EXPECT_STREQ(r.GetFilteredPlayer(1), std::string(31, 'b').c_str());
    EXPECT_TRUE(r.AddFilteredPlayer("x"));
    // Duplicate, empty and null names are refused, so the count stays at 3.
    EXPECT_FALSE(r.AddFilteredPlayer("x"));
    EXPECT_FALSE(r.AddFilteredPlayer(""));
    EXPECT_FALSE(r.AddFilteredPlayer(nullptr));
    EXPECT_EQ(r.FilteredPlayerCount(), 3);
    EXPECT_TRUE(r.IsPlayerFiltered("x"));
    EXPECT_FALSE(r.IsPlayerFiltered(""));
    EXPECT_FALSE(r.IsPlayerFiltered(nullptr));
    EXPECT_TRUE(r.RemoveFilteredPlayer(std::string(31, 'a').c_str()));
    EXPECT_FALSE(r.RemoveFilteredPlayer("nobody"));
    // Removal closes the gap: the name at index 1 has moved to 0.
    EXPECT_STREQ(r.GetFilteredPlayer(0), std::string(31, 'b').c_str());

    AccountData a;
    EXPECT_FALSE(a.HasServerList());
    std::vector<uint8_t> list(kServerListSize, 0);
    list[0] = 0x80;  // a negative first byte is no list
    a.StoreServerList(list.data());
    EXPECT_FALSE(a.HasServerList());
    list[0] = 1;
    a.StoreServerList(list.data());
    EXPECT_TRUE(a.HasServerList());
    AccountData b;  // StoreServerList saved the file
    EXPECT_TRUE(b.HasServerList());
    EXPECT_EQ(std::memcmp(b.GetServerList(), list.data(), kServerListSize), 0);
}

TEST_F(AccountDataTest, PlaybackReadsStreamAndNeverSaves) {
    AccountData::Options o;
    o.playback = true;
    // Too short for the four-byte version, so the load fails, with a log line of its own for
    // playback.
    o.playbackStream = {1, 2, 3};
    {
        AccountData a(o);
        a.loginName = "x";
    }
    EXPECT_NE(in_.Log().find("Play Record Mode Load account data error"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "accounts" / "account.dat"));
    // The stream has the layout of account.dat. No such file exists here, so the name can only
    // come from the stream.
    o.playbackStream = MakeFile({});
    AccountData b(o);
    EXPECT_EQ(b.loginName, "10001");
}
