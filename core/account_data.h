#pragma once
// The per-computer account settings of accounts\account.dat: log-in options,
// the last world and zone per login, and per character the game settings,
// kept mails and block list. Records nest as the servers do: login, cluster,
// world, zone, role.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;

constexpr int kAccountDataVersion = 258;
constexpr int kServerListSize = 37277;
constexpr int kRoleSettingsSize = 368;
constexpr int kFilterNameMax = 31;  // a block-list slot is 32 bytes with its terminator
constexpr int kAccountStringMax = 4096;
constexpr const char* kAccountDataPath = "accounts\\account.dat";

// What a kept mail and its body both begin with: id, state, time, sender, title.
struct SavedMailHead {
    int32_t mailId = 0;
    uint8_t state = 0;
    uint8_t second = 0;
    uint16_t value = 0;
    int32_t sendTime = 0;
    std::array<char, 32> sender{};
    std::array<char, 128> title{};
};

// The mail body as the mail protocol carries it (2,503 bytes packed).
struct SavedMailBody : SavedMailHead {
    int32_t wordA = 0;
    uint8_t zero = 0;
    std::array<uint8_t, 1810> extra{};  // the mail manager's; not stored in the file
    std::array<char, 512> text{};
    int32_t wordB = 0;
};

struct SavedMail : SavedMailHead {
    uint8_t zero = 0;
    int32_t wordA = 0;
    int32_t wordB = 0;
    std::unique_ptr<SavedMailBody> body;
    // In memory only: loading sets the first to 1 and the second to 0.
    int flag1 = 0;
    int flag2 = 0;
};

// The keys GetGameVar/SetGameVar use for the settings block.
struct RoleSettingKey {
    const char* key;
    int offset;
    int width;  // 4 for integers; szinfo is a 64-byte text
};
const RoleSettingKey* FindRoleSettingKey(const char* key);

struct RoleRecord {
    RoleRecord();
    std::string name;
    std::array<uint8_t, kRoleSettingsSize> settings{};
    std::vector<std::unique_ptr<SavedMail>> mails;
    std::vector<std::string> filtered;  // each at most 31 bytes, never empty

    void ResetSettings();
    int32_t GetSetting(int offset) const;  // 4-byte field at offset; 0 outside the block
    void SetSetting(int offset, int32_t value);
    std::string GetSettingText(int offset, int width) const;
    void SetSettingText(int offset, int width, const std::string& text);

    // False for an empty or null name and for a name already listed; a name
    // over 31 bytes is cut to 31.
    bool AddFilteredPlayer(const char* name);
    bool RemoveFilteredPlayer(const char* name);
    const char* GetFilteredPlayer(int index) const;  // "" outside the list
    int FilteredPlayerCount() const { return static_cast<int>(filtered.size()); }
    bool IsPlayerFiltered(const char* name) const;
    void ClearMails();
};

struct ZoneRecord {
    std::string name;
    std::string second;
    std::vector<std::unique_ptr<RoleRecord>> roles;
    bool RemoveRole(const char* name);
};

struct WorldRecord {
    std::string name;
    std::vector<std::unique_ptr<ZoneRecord>> zones;
};

struct ClusterRecord {
    std::string name;
    std::vector<std::unique_ptr<WorldRecord>> worlds;
};

struct LoginRecord {
    std::string name;
    std::vector<std::unique_ptr<ClusterRecord>> clusters;
    int32_t lastWorld = 0;
    int32_t lastZone = 0;
    int32_t lastAdvertisedVersion = 0;
    uint8_t showpet = 1;
    int32_t perform = 0;
};

class AccountData {
public:
    struct Options {
        std::string path = kAccountDataPath;
        // Replay playback: the stored copy is read from here and nothing is saved.
        bool playback = false;
        std::vector<uint8_t> playbackStream;
        // Where version 108's "cluster" value goes (the device settings).
        std::function<void(const char* name, int value)> setConfigValue;
        // The effect mode in use, which a write stores (without it, `perform`).
        std::function<int()> perform;
    };

    AccountData();  // accounts\account.dat
    explicit AccountData(Options options);
    ~AccountData();
    AccountData(const AccountData&) = delete;
    AccountData& operator=(const AccountData&) = delete;

    // Writes the file through a temporary file renamed into place, so a failed
    // save keeps the old file. False (and "Save account data error") on failure.
    // A file that loaded with a version this client cannot read, or could not
    // be read at all, is never saved over; a damaged one of a known version is
    // first copied to account.dat.bad.
    bool Save();
    // Reads a stream; false on any damage, keeping what was read so far.
    bool Read(ByteReader& in);
    bool Read(const std::vector<uint8_t>& bytes);
    // Writes the version-258 stream (the recorder stores it in replays too).
    void Write(ByteWriter& out);
    std::vector<uint8_t> WriteBytes();

    // The current choice's records, created with defaults when missing.
    LoginRecord* GetLoginRecord();
    LoginRecord* GetLoginRecordByName(const std::string& name);
    ClusterRecord* GetClusterRecord();
    WorldRecord* GetWorldRecord();
    ZoneRecord* GetZoneRecord();
    RoleRecord* GetRoleRecord();

    void StoreServerList(const uint8_t* block);  // kServerListSize bytes; saves
    const uint8_t* GetServerList() const { return serverList_.data(); }
    bool HasServerList() const { return static_cast<int8_t>(serverList_[0]) > 0; }
    void FillDirRequest(void*) {}

    // The current cluster, world and zone names (from the server directory or
    // the replay header).
    void SetCurrentServerNames(const std::string& cluster, const std::string& world, const std::string& zone);

    int version = kAccountDataVersion;
    int readVersion = 0;
    std::string roleName;
    std::string loginName;
    uint8_t saveuin = 0;
    uint8_t savexieyi = 0;
    uint8_t savechildren = 0;
    uint8_t yxhide = 0;
    uint8_t showTitle = 1;
    uint8_t saveSDKUrl = 0;
    uint8_t treaty = 0;
    uint8_t homepage = 1;
    uint8_t record = 0;
    std::vector<std::unique_ptr<LoginRecord>> logins;

    // The client-wide "perform" setting as read from the login records; a
    // write stores the one in use (Options::perform) into every record.
    int perform = 0;

    const std::string& Path() const { return options_.path; }

private:
    void Load();
    void KeepFile(const char* why);
    bool ReadLogin(ByteReader& in, LoginRecord& rec);
    bool ReadRole(ByteReader& in, RoleRecord& rec);
    bool ReadMail(ByteReader& in, SavedMail& mail);
    void WriteLogin(ByteWriter& out, LoginRecord& rec);
    void WriteRole(ByteWriter& out, const RoleRecord& rec);

    Options options_;
    std::vector<uint8_t> serverList_;
    std::string clusterName_, worldName_, zoneName_;
    // What the load found decides what a save may do with the file.
    enum class FileState { kFresh, kKeep, kDamaged };
    FileState fileState_ = FileState::kFresh;
    bool keepLogged_ = false;
};

// The one account object (set by its constructor, cleared by its destructor).
AccountData* GetAccountData();
