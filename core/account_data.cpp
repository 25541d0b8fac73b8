/*
 * Keeps the account settings in memory as a tree of records and moves them to and from one
 * versioned binary stream. The constructor publishes the object through a global pointer and loads
 * the file; the destructor saves it. Read branches on the version number that opens the stream,
 * while Write produces just the newest layout, so the two must agree field by field for that
 * version. What loading found stays in fileState_, which decides whether Save may replace the
 * file, must copy it first or must leave it alone.
 */
#include "core/account_data.h"

#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/file_mgr.h"
#include "core/file_path.h"
#include "core/log.h"
#include "platform/fs.h"

namespace {

AccountData* g_accountData = nullptr;

// A damaged file is kept under its name plus this before a save replaces it.
constexpr char kDamagedSuffix[] = ".bad";

// Settings block offsets the loader patches.
constexpr int kOffAec = 96;
constexpr int kOffSzinfo = 104;
constexpr int kOffAutosupply = 332;
// The four percent fields of the settings block; ReadRole turns a 0 in them into 20.
constexpr int kPercentOffsets[] = {340, 348, 356, 364};

// Offsets are bytes into RoleRecord::settings, which is stored raw in the file, so moving an entry
// changes the meaning of files already saved. Offset plus width must stay within 368; the last
// entry ends there exactly (364 + 4).
constexpr RoleSettingKey kSettingKeys[] = {
    {"playername", 12, 4},     {"monstername", 16, 4},   {"shadow", 20, 4},
    {"envsound", 24, 4},       {"rejectmail", 28, 4},    {"keepmail", 32, 4},
    {"fullnote", 36, 4},       {"autopop", 40, 4},       {"volume", 44, 4},
    {"tone", 48, 4},           {"miccount", 52, 4},      {"mictimer", 56, 4},
    {"micmode", 60, 4},        {"matename", 64, 4},      {"notice", 68, 4},
    {"aec", 96, 4},            {"autochgstatus", 100, 4}, {"szinfo", 104, 64},
    {"autosupplyvalue", 332, 4}, {"hpitem1", 336, 4},    {"hppercent1", 340, 4},
    {"hpitem2", 344, 4},       {"hppercent2", 348, 4},   {"spitem1", 352, 4},
    {"sppercent1", 356, 4},    {"spitem2", 360, 4},      {"sppercent2", 364, 4},
};

// How much of the settings block a file of this version holds.
int SettingsBytesForVersion(int v) {
    // The sizes end on field borders of the newest block: 332 stops just before autosupplyvalue,
    // 168 just after szinfo (104 + 64) and 100 just after aec (96 + 4). Versions 115 and 116 fall
    // through to 164, since Read turns down older ones before any role is read.
    if (v >= 258) return 368;
    if (v == 257) return 332;
    if (v == 255 || v == 256) return 328;
    if (v == 254) return 168;
    if (v >= 117) return 100;
    return 164;
}

// A string is a 32-bit byte count followed by that many bytes without a terminator. The count is
// checked before the cast to size_t, where a negative one would become huge.
bool ReadString(ByteReader& in, std::string& out) {
    int32_t n;
    if (!in.I32(n)) return false;
    if (n < 0 || n > kAccountStringMax) return false;
    const uint8_t* at;
    if (!in.View(static_cast<size_t>(n), at)) return false;
    out.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(n));
    return true;
}

// Cuts the text at kAccountStringMax bytes, the longest that ReadString accepts, so an overlong
// name cannot make the whole file unreadable. A 5,000-byte string is stored as the count 4096 and
// its first 4,096 bytes.
void WriteString(ByteWriter& out, const std::string& s) {
    size_t n = s.size() > static_cast<size_t>(kAccountStringMax) ? kAccountStringMax : s.size();
    out.I32(static_cast<int32_t>(n));
    out.Bytes(s.data(), n);
}

// A record count: every record takes at least four bytes, so a count beyond
// what is left can only be damage, and must not drive a long loop.
bool ReadCount(ByteReader& in, int32_t& n) {
    if (!in.I32(n)) return false;
    // With 40 bytes left, for example, a count of 10 passes and 11 fails.
    return n >= 0 && static_cast<size_t>(n) <= in.Remaining() / 4;
}

// Copies all N bytes, zeros included, and adds no terminator; src must have N readable bytes.
template <size_t N>
void CopyText(std::array<char, N>& dst, const uint8_t* src) {
    std::memcpy(dst.data(), src, N);
}

// Returns the record with this name or appends a default one. The list owns the record through a
// unique_ptr, so the returned pointer survives growth of the vector and dies when the record is
// erased.
template <typename T, typename List>
T* FindOrAdd(List& list, const std::string& name) {
    for (auto& r : list) {
        if (r->name == name) return r.get();
    }
    list.push_back(std::make_unique<T>());
    list.back()->name = name;
    return list.back().get();
}

}  // namespace

// Null before the first AccountData is constructed and after the registered one is destroyed, so
// callers have to check.
AccountData* GetAccountData() { return g_accountData; }

const RoleSettingKey* FindRoleSettingKey(const char* key) {
    if (!key) return nullptr;
    for (const RoleSettingKey& k : kSettingKeys) {
        if (std::strcmp(k.key, key) == 0) return &k;
    }
    return nullptr;
}

// ---- RoleRecord ----

RoleRecord::RoleRecord() { ResetSettings(); }

// The constructor runs this too, so a new role holds these values before ReadRole lays a possibly
// shorter stored block over them.
void RoleRecord::ResetSettings() {
    settings.fill(0);
    struct Default {
        int offset;
        int32_t value;
    };
    const Default defaults[] = {{0, 1},    {4, 1},    {20, 1},   {24, 100}, {36, 1},   {68, 1},
                                {332, 1},  {340, 20}, {348, 20}, {356, 20}, {364, 20}};
    for (const Default& d : defaults) SetSetting(d.offset, d.value);
    SetSettingText(kOffSzinfo, 64, "你好, 我现在不在, 一会再联系你.");
}

// The last offset accepted is 364, because four bytes must fit into the 368 of the block.
int32_t RoleRecord::GetSetting(int offset) const {
    if (offset < 0 || offset > kRoleSettingsSize - 4) return 0;
    return bytes::LoadLeI32(settings.data() + offset);
}

void RoleRecord::SetSetting(int offset, int32_t value) {
    if (offset < 0 || offset > kRoleSettingsSize - 4) return;
    bytes::StoreLe32(settings.data() + offset, static_cast<uint32_t>(value));
}

// strnlen stops at width, so a field loaded without a terminator is still read within its own
// bytes.
std::string RoleRecord::GetSettingText(int offset, int width) const {
    if (offset < 0 || width <= 0 || offset + width > kRoleSettingsSize) return {};
    const char* p = reinterpret_cast<const char*>(settings.data() + offset);
    return std::string(p, strnlen(p, static_cast<size_t>(width)));
}

// Keeps at most width - 1 bytes and clears the whole field first, so the text stays terminated and
// no tail of a longer old text remains. In the 64-byte szinfo field a 70-byte text is cut to 63
// bytes.
void RoleRecord::SetSettingText(int offset, int width, const std::string& text) {
    if (offset < 0 || width <= 0 || offset + width > kRoleSettingsSize) return;
    size_t n = text.size() < static_cast<size_t>(width - 1) ? text.size() : static_cast<size_t>(width - 1);
    std::memset(settings.data() + offset, 0, static_cast<size_t>(width));
    std::memcpy(settings.data() + offset, text.data(), n);
}

bool RoleRecord::AddFilteredPlayer(const char* player) {
    // An empty name could be neither written nor read back.
    if (!player || !*player) return false;
    // The cut comes before the duplicate check, so two names that agree in their first 31 bytes
    // count as one entry.
    std::string n(player, strnlen(player, kFilterNameMax));
    for (const std::string& f : filtered) {
        if (f == n) return false;
    }
    filtered.push_back(std::move(n));
    return true;
}

// Removes the first match and returns at once, as the erase invalidates the iterator.
bool RoleRecord::RemoveFilteredPlayer(const char* player) {
    if (!player) return false;
    for (auto it = filtered.begin(); it != filtered.end(); ++it) {
        if (*it == player) {
            filtered.erase(it);
            return true;
        }
    }
    return false;
}

// The pointer belongs to the stored string and holds only until the list changes.
const char* RoleRecord::GetFilteredPlayer(int index) const {
    if (index < 0 || index >= FilteredPlayerCount()) return "";
    return filtered[static_cast<size_t>(index)].c_str();
}

bool RoleRecord::IsPlayerFiltered(const char* player) const {
    if (!player || !*player) return false;
    for (const std::string& f : filtered) {
        if (f == player) return true;
    }
    return false;
}

void RoleRecord::ClearMails() { mails.clear(); }

// Erasing destroys the role with its settings, mails and block list, so a pointer obtained earlier
// from GetRoleRecord for it must not be used afterwards.
bool ZoneRecord::RemoveRole(const char* role) {
    if (!role) return false;
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        if ((*it)->name == role) {
            roles.erase(it);
            return true;
        }
    }
    return false;
}

// ---- AccountData ----

AccountData::AccountData() : AccountData(Options{}) {}

// The object is registered before Load runs, so a setConfigValue callback called from there
// already finds it through GetAccountData. The server list gets its full size here because Read
// and StoreServerList copy into it without resizing.
AccountData::AccountData(Options options) : options_(std::move(options)), serverList_(kServerListSize, 0) {
    g_accountData = this;
    Load();
}

// Save can call Options::perform, so whatever that callback uses must outlive this object. The
// global pointer is cleared only if no later AccountData has taken it over.
AccountData::~AccountData() {
    Save();
    if (g_accountData == this) g_accountData = nullptr;
}

// Playback reads the supplied stream and never looks at the disk. Otherwise a missing file leaves
// the defaults, and a failed load sets fileState_ according to the cause, which Save obeys later.
void AccountData::Load() {
    if (options_.playback) {
        if (options_.playbackStream.empty()) return;
        if (!Read(options_.playbackStream)) LogError("Play Record Mode Load account data error");
        return;
    }
    std::string bytes;
    std::string disk;
    if (!platform::ResolvePath(options_.path, &disk)) return;  // no file yet: defaults
    if (!platform::ReadWholeFile(disk, &bytes)) {
        LogError("Load account data error");
        KeepFile("cannot be read");
        return;
    }
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    if (Read(data)) return;
    LogError("Load account data error");
    // The size test matters because a file under four bytes leaves readVersion at 0, which would
    // pass for an unknown version; such a file counts as damaged instead. Version 108 is tested
    // first, since it is also below 115, and leaves the state at kFresh so that the next save
    // replaces the file.
    if (data.size() >= 4 && readVersion == 108) {
        LogMessage("account data: %s has the old layout; the next save replaces it", disk.c_str());
    } else if (data.size() >= 4 && (readVersion < 115 || readVersion > kAccountDataVersion)) {
        // A newer client's file (or one this client never wrote) must survive
        // this run untouched: writing defaults over it would lose it all.
        KeepFile("has a version this client cannot read");
    } else {
        fileState_ = FileState::kDamaged;
        LogMessage("account data: %s is damaged; it is kept as %s%s before the next save", disk.c_str(),
                   disk.c_str(), kDamagedSuffix);
    }
}

// The state set here lasts as long as the object, as Save returns before the line that would reset
// it. The logged version is 0 when the file could not be read at all.
void AccountData::KeepFile(const char* why) {
    fileState_ = FileState::kKeep;
    LogMessage("account data: %s %s (version %d); it is kept and this run saves nothing over it",
               platform::ResolvePath(options_.path).c_str(), why, readVersion);
}

bool AccountData::Read(const std::vector<uint8_t>& bytes) {
    ByteReader in(bytes.data(), bytes.size());
    return Read(in);
}

bool AccountData::Read(ByteReader& in) {
    // Versions below 256 carry no server list, so clearing it first keeps an earlier one from
    // staying behind.
    std::fill(serverList_.begin(), serverList_.end(), 0);
    int32_t v;
    if (!in.I32(v)) return false;
    readVersion = v;
    if (v == 108) {
        // The old layout: only its cluster choice is worth keeping.
        std::string skipped;
        int32_t cluster;
        if (ReadString(in, skipped) && in.Skip(4) && in.I32(cluster) && options_.setConfigValue)
            options_.setConfigValue("cluster", cluster);
        // False although nothing need be damaged: no records were read, and Load recognises this
        // case by readVersion.
        return false;
    }
    if (v < 115 || v > kAccountDataVersion) return false;
    if (!ReadString(in, loginName)) return false;
    // This is the order in the file, which differs from the order of the members in the class;
    // Write lists them the same way.
    uint8_t* opts[] = {&saveuin, &savexieyi, &savechildren, &saveSDKUrl, &yxhide, &showTitle, &treaty};
    for (uint8_t* o : opts) {
        if (!in.U8(*o)) return false;
    }
    // Older files lack this byte, and homepage then keeps the value it had.
    if (v >= 119 && !in.U8(homepage)) return false;
    int32_t count;
    if (!ReadCount(in, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        logins.push_back(std::make_unique<LoginRecord>());
        if (!ReadLogin(in, *logins.back())) return false;
    }
    // These versions hold a block with its own length at this point; it is skipped to reach the
    // fields behind it. A negative length is refused before the cast would make it huge.
    if (v >= 251 && v <= 255) {
        int32_t n;
        if (!in.I32(n) || n < 0 || !in.Skip(static_cast<size_t>(n))) return false;
    }
    if (v >= 256) {
        int32_t n;
        // The stored size must match exactly, because the buffer is fixed and the next field is
        // found right behind the block.
        if (!in.I32(n) || n != kServerListSize) return false;
        if (!in.Bytes(serverList_.data(), kServerListSize)) return false;
    }
    // This byte stays last even though it is older than the server list: files from 252 have it,
    // the list came with 256. Bytes left over after it are not treated as an error.
    if (v >= 252 && !in.U8(record)) return false;
    return true;
}

bool AccountData::ReadLogin(ByteReader& in, LoginRecord& rec) {
    const int v = readVersion;
    if (!ReadString(in, rec.name)) return false;
    if (v >= 117 && !in.I32(rec.lastAdvertisedVersion)) return false;
    if (v >= 120 && !in.U8(rec.showpet)) return false;
    if (v >= 250 && !in.I32(rec.perform)) return false;
    // Each login overwrites the client-wide value, so the last one read wins. Below version 250
    // the field is not stored and the record's default 0 is taken.
    perform = rec.perform;
    if (!in.I32(rec.lastWorld) || !in.I32(rec.lastZone)) return false;
    int32_t clusters;
    if (!ReadCount(in, clusters)) return false;
    // At each level the new record joins its parent before it is filled, so a stream that breaks
    // off midway leaves the part already read in the tree. The order of names and counts mirrors
    // WriteLogin.
    for (int32_t c = 0; c < clusters; ++c) {
        rec.clusters.push_back(std::make_unique<ClusterRecord>());
        ClusterRecord& cl = *rec.clusters.back();
        int32_t worlds;
        if (!ReadString(in, cl.name) || !ReadCount(in, worlds)) return false;
        for (int32_t w = 0; w < worlds; ++w) {
            cl.worlds.push_back(std::make_unique<WorldRecord>());
            WorldRecord& wr = *cl.worlds.back();
            int32_t zones;
            if (!ReadString(in, wr.name) || !ReadCount(in, zones)) return false;
            for (int32_t z = 0; z < zones; ++z) {
                wr.zones.push_back(std::make_unique<ZoneRecord>());
                ZoneRecord& zr = *wr.zones.back();
                int32_t roles;
                if (!ReadString(in, zr.name) || !ReadString(in, zr.second) || !ReadCount(in, roles)) return false;
                for (int32_t r = 0; r < roles; ++r) {
                    zr.roles.push_back(std::make_unique<RoleRecord>());
                    if (!ReadRole(in, *zr.roles.back())) return false;
                }
            }
        }
    }
    return true;
}

bool AccountData::ReadRole(ByteReader& in, RoleRecord& rec) {
    const int v = readVersion;
    if (!ReadString(in, rec.name)) return false;
    const int part = SettingsBytesForVersion(v);
    // Only the first part bytes are replaced and the rest keeps the constructor's defaults. A
    // version 257 file fills bytes 0 to 331, so its percent fields stay at 20.
    if (!in.Bytes(rec.settings.data(), static_cast<size_t>(part))) return false;
    if (part < kRoleSettingsSize) rec.SetSetting(kOffAutosupply, 1);
    // Versions 115 and 116 fill 164 bytes, which covers offset 96, so what they stored there is
    // discarded.
    if (v < 117) rec.SetSetting(kOffAec, 0);
    for (int off : kPercentOffsets) {
        // This applies to full version 258 blocks as well, so a percent saved as 0 comes back as
        // 20.
        if (rec.GetSetting(off) == 0) rec.SetSetting(off, 20);
    }
    int32_t mails;
    if (!ReadCount(in, mails)) return false;
    for (int32_t m = 0; m < mails; ++m) {
        rec.mails.push_back(std::make_unique<SavedMail>());
        ReadMail(in, *rec.mails.back());  // a failed read fails the reads after it
    }
    int32_t names;
    if (!ReadCount(in, names)) return false;
    for (int32_t i = 0; i < names; ++i) {
        int32_t len;
        if (!in.I32(len)) return false;
        // A slot holds 31 bytes and its terminator; an empty name cannot be written.
        if (len < 1 || len > kFilterNameMax) return false;
        const uint8_t* at;
        if (!in.View(static_cast<size_t>(len), at)) return false;
        // The stored name has no terminator, hence the explicit length.
        rec.filtered.emplace_back(reinterpret_cast<const char*>(at), static_cast<size_t>(len));
    }
    return in.Ok();
}

namespace {

// The head every stored mail version starts with: id, state, time, sender, title.
void ReadMailHead(const uint8_t* p, SavedMailHead& mail) {
    // Offsets are those of the packed record and do not depend on how the compiler lays out the
    // struct. The head takes 172 bytes: 12 for the numbers, 32 for the sender and 128 for the
    // title.
    mail.mailId = bytes::LoadLeI32(p);
    mail.state = p[4];
    mail.second = p[5];
    mail.value = bytes::LoadLe16(p + 6);
    mail.sendTime = bytes::LoadLeI32(p + 8);
    CopyText(mail.sender, p + 12);
    CopyText(mail.title, p + 44);
}

}  // namespace

// From version 118 a mail is one fixed-size record with its text inside. Before that it is a
// 178-byte record, followed by a separate 1,439-byte body only if its last byte is not zero.
bool AccountData::ReadMail(ByteReader& in, SavedMail& mail) {
    const int v = readVersion;
    mail.flag1 = 1;
    mail.flag2 = 0;
    if (v >= 118) {
        const size_t size = v >= 253 ? 696 : 692;
        const uint8_t* p;
        if (!in.View(size, p)) return false;
        ReadMailHead(p, mail);
        mail.wordA = bytes::LoadLeI32(p + 172);
        mail.zero = 0;
        mail.wordB = size == 696 ? bytes::LoadLeI32(p + 692) : 0;
        // The text starts at 177 and takes 512 bytes, so its presence flag sits at 689. Version
        // 253 added the four bytes at 692.
        if (p[689] == 1) {
            auto body = std::make_unique<SavedMailBody>();
            // The file stores the head once, so the body gets its copy from the mail.
            static_cast<SavedMailHead&>(*body) = mail;
            body->wordA = mail.wordA;
            body->wordB = mail.wordB;
            CopyText(body->text, p + 177);
            mail.body = std::move(body);
        }
        return true;
    }
    const uint8_t* p;
    if (!in.View(178, p)) return false;
    ReadMailHead(p, mail);
    mail.zero = 0;
    // In this older record the word lies at 173, one byte further than in the newer one; the body
    // below has it at 172.
    mail.wordA = bytes::LoadLeI32(p + 173);
    if (p[177] == 0) return true;
    if (!in.View(1439, p)) return false;
    auto body = std::make_unique<SavedMailBody>();
    ReadMailHead(p, *body);
    body->wordA = bytes::LoadLeI32(p + 172);
    body->zero = 0;
    // The text is the last 512 bytes of the body: 177 + 750 + 512 = 1439.
    CopyText(body->text, p + 177 + 750);
    mail.body = std::move(body);
    return true;
}

// The order here must match what Read expects for kAccountDataVersion. A changed field needs a
// higher version and a branch in Read, or existing files would be misread.
void AccountData::Write(ByteWriter& out) {
    out.I32(kAccountDataVersion);
    WriteString(out, loginName);
    for (uint8_t o : {saveuin, savexieyi, savechildren, saveSDKUrl, yxhide, showTitle, treaty, homepage}) out.U8(o);
    out.I32(static_cast<int32_t>(logins.size()));
    for (auto& l : logins) WriteLogin(out, *l);
    out.I32(kServerListSize);
    out.Bytes(serverList_.data(), serverList_.size());
    out.U8(record);
}

void AccountData::WriteLogin(ByteWriter& out, LoginRecord& rec) {
    // Writing has a side effect: the mode in use replaces both the client-wide value and the one
    // in this record.
    if (options_.perform) perform = options_.perform();
    rec.perform = perform;
    WriteString(out, rec.name);
    out.I32(rec.lastAdvertisedVersion);
    out.U8(rec.showpet);
    out.I32(rec.perform);
    out.I32(rec.lastWorld);
    out.I32(rec.lastZone);
    out.I32(static_cast<int32_t>(rec.clusters.size()));
    for (auto& c : rec.clusters) {
        WriteString(out, c->name);
        out.I32(static_cast<int32_t>(c->worlds.size()));
        for (auto& w : c->worlds) {
            WriteString(out, w->name);
            out.I32(static_cast<int32_t>(w->zones.size()));
            for (auto& z : w->zones) {
                WriteString(out, z->name);
                WriteString(out, z->second);
                out.I32(static_cast<int32_t>(z->roles.size()));
                for (auto& r : z->roles) WriteRole(out, *r);
            }
        }
    }
}

void AccountData::WriteRole(ByteWriter& out, const RoleRecord& rec) {
    WriteString(out, rec.name);
    out.Bytes(rec.settings.data(), rec.settings.size());
    out.I32(static_cast<int32_t>(rec.mails.size()));
    for (const auto& m : rec.mails) {
        // Zeroed so that the bytes no field covers, and the text area of a mail without a body,
        // are written as zeros.
        uint8_t p[696] = {};
        bytes::StoreLe32(p, static_cast<uint32_t>(m->mailId));
        p[4] = m->state;
        p[5] = m->second;
        bytes::StoreLe16(p + 6, m->value);
        bytes::StoreLe32(p + 8, static_cast<uint32_t>(m->sendTime));
        std::memcpy(p + 12, m->sender.data(), 32);
        std::memcpy(p + 44, m->title.data(), 128);
        bytes::StoreLe32(p + 172, static_cast<uint32_t>(m->wordA));
        if (m->body) {
            std::memcpy(p + 177, m->body->text.data(), 512);
            p[689] = 1;
        }
        bytes::StoreLe32(p + 692, static_cast<uint32_t>(m->wordB));
        out.Bytes(p, sizeof p);
    }
    // Names that could not be read back are left out rather than written.
    int32_t names = 0;
    // The count precedes the names, so this test must match the one in the loop below; a
    // difference would shift everything read after it.
    for (const std::string& f : rec.filtered) names += !f.empty() && f.size() <= kFilterNameMax;
    out.I32(names);
    for (const std::string& f : rec.filtered) {
        if (f.empty() || f.size() > kFilterNameMax) continue;
        out.I32(static_cast<int32_t>(f.size()));
        out.Bytes(f.data(), f.size());
    }
}

std::vector<uint8_t> AccountData::WriteBytes() {
    ByteWriter out(kServerListSize + 1024);
    Write(out);
    return out.Take();
}

// Returns true in playback although nothing is written, since there is nothing to save.
bool AccountData::Save() {
    if (options_.playback) return true;
    if (fileState_ == FileState::kKeep) {
        if (!keepLogged_) LogMessage("account data: not saved, the file found at start is kept");
        keepLogged_ = true;
        return false;
    }
    const std::string disk = platform::ResolvePath(options_.path);
    if (fileState_ == FileState::kDamaged && platform::PathExists(disk)) {
        const std::string bad = disk + kDamagedSuffix;
        // A failed copy leaves the state at kDamaged, so the next save tries the copy again before
        // touching the file.
        if (!platform::CopyFile(disk, bad)) {
            LogError("Save account data error");
            LogMessage("account data: cannot keep the damaged %s as %s; not saved", disk.c_str(), bad.c_str());
            return false;
        }
        LogMessage("account data: the damaged %s is kept as %s", disk.c_str(), bad.c_str());
    }
    // Reset only once the copy exists; otherwise the next save would overwrite the kept damaged
    // file with a good one.
    fileState_ = FileState::kFresh;
    std::vector<uint8_t> bytes = WriteBytes();
    if (!SaveDiskFile(options_.path, bytes.data(), bytes.size())) {
        LogError("Save account data error");
        return false;
    }
    return true;
}

// The block must hold kServerListSize bytes. Each call rewrites the whole account file, and a
// failed save is only logged.
void AccountData::StoreServerList(const uint8_t* block) {
    if (!block) return;
    std::memcpy(serverList_.data(), block, kServerListSize);
    Save();
}

// Only changes which records the getters below look up; nothing is created or saved until one of
// them is called.
void AccountData::SetCurrentServerNames(const std::string& cluster, const std::string& world,
                                        const std::string& zone) {
    clusterName_ = cluster;
    worldName_ = world;
    zoneName_ = zone;
}

LoginRecord* AccountData::GetLoginRecordByName(const std::string& name) {
    return FindOrAdd<LoginRecord>(logins, name);
}
LoginRecord* AccountData::GetLoginRecord() { return GetLoginRecordByName(loginName); }
ClusterRecord* AccountData::GetClusterRecord() {
    return FindOrAdd<ClusterRecord>(GetLoginRecord()->clusters, clusterName_);
}
WorldRecord* AccountData::GetWorldRecord() { return FindOrAdd<WorldRecord>(GetClusterRecord()->worlds, worldName_); }
ZoneRecord* AccountData::GetZoneRecord() { return FindOrAdd<ZoneRecord>(GetWorldRecord()->zones, zoneName_); }
// Walks all five levels from login to role and creates each missing one. Set loginName, the server
// names and roleName first, because a record made under a stale name is saved with the others.
RoleRecord* AccountData::GetRoleRecord() { return FindOrAdd<RoleRecord>(GetZoneRecord()->roles, roleName); }
