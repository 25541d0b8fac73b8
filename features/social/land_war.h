#pragma once
// The family land war: the four lands and their lords, the war in the land
// the player looks at (the lord alliance and the attacker alliances), the
// family card of an alliance request, the war history and its detail, and
// the lord family's wage book, kept on disk in accounts\memrate.dat so the
// wages a leader typed survive a restart. It answers message 45 sub-types
// 31 to 47 and question 1442, and tells the PK rules and the name colours
// whether a land war runs on the current map and which side attacks.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "world/world_features.h"

class CResTable;
class MsgBody;

// The lord family's wage book: wages in gold by member name, ordered
// byte-wise by name.
struct LandWageBook {
    static constexpr int32_t kVersion = 1;
    int32_t version = kVersion;
    std::string family;  // at most 31 characters
    int32_t defaultWage = 0;
    std::map<std::string, int32_t> wages;
};

// accounts\memrate.dat: version, family name (32), default wage, N, then N
// records of a name (32) and a wage. Reading clamps N to 300 and to the
// records the bytes hold; a foreign family or version is ignored (false).
namespace memrate {
inline constexpr int kHeader = 44, kRecord = 36, kNameWidth = 32, kMaxRecords = 300;
std::vector<uint8_t> Encode(const LandWageBook& book);
// Applies the file to the book: its default wage and the wages of the names
// the book already holds. False when the bytes are short, of another version
// or of another family (the book is left as it was).
bool Apply(const uint8_t* bytes, size_t size, LandWageBook& book);
}  // namespace memrate

// The land war's script names in binding order.
int LandWarScriptNameCount();
const char* LandWarScriptName(int i);

class FmLandWar final : public FeatureModule, public WorldFeatures {
public:
    static constexpr int kLandInfoSize = 77, kWarInfoSize = 50053, kCardSize = 63, kEntrySize = 24;
    static constexpr int kLordMax = 32, kAllianceMax = 64, kAllianceFamilies = 32, kAllianceSize = 770;
    static constexpr int kHistoryEntrySize = 88, kHistoryMax = 200, kDetailSize = 3192, kDetailAttackers = 64;
    static constexpr int kLandCount = 4, kSalaryBlockSize = 10802, kWageEntries = 300, kMaxWageGold = 2147;
    static constexpr int kWarZone = 99;
    static constexpr uint32_t kQuestionCard = 1441, kQuestionEnter = 1442;
    static constexpr const char* kWageFile = "accounts\\memrate.dat";

    FmLandWar();
    ~FmLandWar() override;
    static FmLandWar* Instance();

    const char* Name() const override { return "FmLandWar"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // FmLandWar::Init
    void AnswerQuestion(const QueuedMsg& current, bool yes) override;

    // Message 45 sub-types 31 to 47 (the body starts at the sub-type byte).
    void OnLandMsg(const uint8_t* body, int length);

    // ---- seams ----
    bool IsLandWarActiveHere() override { return IsWarActiveHere(); }
    bool GetLandWarAttacker(int32_t& key0, int32_t& key1) override;
    bool GetListRow(int kind, int index, ListRow& row) override;
    // List kinds of GetListRow: the attacker families and the lord alliance
    // (flag 1 on a family that does not lead its alliance, drawn indented)
    // and the war history.
    static constexpr int kRowAttackers = 176, kRowLordAlliance = 177, kRowHistory = 178;
    // The four lands (city, lord, tax, members on line and in all) and the
    // wage book (member, position, wage in gold), the kinds after the
    // flower rankings.
    static constexpr int kRowLands = 194, kRowWages = 195;
    // History entry columns: id, war time, land name (24), lord family (16),
    // challenger (16, empty: nobody challenged).
    static constexpr int kHistTime = 4, kHistLand = 8, kHistLord = 32, kHistChallenger = 48;
    static std::string HistoryRowText(const uint8_t* entry);

    // ---- the war ----
    bool IsWarActiveHere();
    bool warActive() const { return warActive_; }
    int32_t warLand() const { return warLand_; }
    const int32_t* sidePair() const { return sidePair_; }

    // ---- lands ----
    int LandCount() const { return static_cast<int>(lands_.size()); }
    // The land with that id (1..4), or null.
    const uint8_t* GetLandInfoByLand(int landId) const;
    // A land record's lord family ("" when none) and its two cities (the
    // dragon city's second is the beginners' village).
    static std::string LandLord(const uint8_t* land);
    static void LandCities(const uint8_t* land, std::string& first, std::string& second);

    // ---- the war info ----
    int LandWarLandId() const;
    int LordCount() const;       // clamped to 32
    int AllianceCount() const;   // clamped to 64
    int AllianceFamilies(int alliance) const;  // clamped to 32
    int AttackerFamilyTotal() const;
    // The entry (24 bytes) of a lord-alliance index, or of a flat attacker
    // index; null outside.
    const uint8_t* LordEntry(int index) const;
    const uint8_t* AttackerEntry(int flat, int* alliance = nullptr, int* inAlliance = nullptr) const;
    // The entry the three alliance requests name: kind non-zero the lord
    // alliance's index, kind 0 the flat attacker index. first: the pair of
    // the first family of that alliance.
    const uint8_t* ChooseEntry(int kind, int index, const uint8_t** first = nullptr) const;
    std::string GetAttackerFamilyName(int flat, bool& notFirst) const;
    std::string GetLordAllyFamilyName(int index, bool& notFirst) const;
    const int32_t* chosenAlliance() const { return chosenAlliance_; }
    void SetChosenAlliance(const uint8_t* entry);

    // ---- card, history ----
    const uint8_t* card() const { return card_.data(); }
    int HistoryCount() const { return static_cast<int>(history_.size()); }
    const uint8_t* GetHistoryEntry(int index) const;
    const uint8_t* detail() const { return detail_.data(); }
    // The history text of the detail last received.
    std::string HistoryText() const;

    // ---- the wage book ----
    const LandWageBook& wageBook() const { return book_; }
    // Resets the book from my family and the wage file (sub-type 45).
    void ResetWageBook();
    // The wage of a member (entering the name with 0 when absent).
    int32_t WageOf(const std::string& name);
    // False (with a system line) for a wage outside 0..2,147 gold.
    bool SetWage(int index, int32_t wage);
    int64_t TotalWages() const;
    // The 10,802-byte salary block in map order.
    std::vector<uint8_t> SalaryBlock() const;
    bool SaveWageBook() const;

private:
    void OnLandList(const MsgBody& b);
    void OnEnterResult(const MsgBody& b);
    void OnHistory(const MsgBody& b);
    void OnWageBook(const MsgBody& b);

    std::unique_ptr<CResTable> table_;
    int32_t sidePair_[2] = {0, 0};
    int32_t warLand_ = 0;
    bool warActive_ = false;
    std::vector<std::array<uint8_t, kLandInfoSize>> lands_;
    std::vector<uint8_t> warInfo_;
    std::array<uint8_t, kCardSize> card_{};
    int32_t chosenAlliance_[2] = {0, 0};
    std::vector<std::array<uint8_t, kHistoryEntrySize>> history_;
    std::vector<uint8_t> detail_;
    LandWageBook book_;
};
