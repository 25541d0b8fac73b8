#pragma once
// The client's own user-facing texts, kept outside the code: named texts and
// numbers from res/clientinfo.txt, the action hints of ov_tip.bin and the help
// topics of ov_help.bin, plus the profession names and titles.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ClientInfo {
public:
    // Help table records: id, topic title, entry title, text, audience.
    static constexpr int kHelpRecordSize = 1126;
    static constexpr int kHelpTopicOffset = 4, kHelpTopicSize = 32;
    static constexpr int kHelpEntryOffset = 36, kHelpEntrySize = 64;
    static constexpr int kHelpTextOffset = 100, kHelpTextSize = 1024;
    static constexpr int kHelpAudienceOffset = 1124;

    struct HelpEntry {
        int32_t parent = -1;  // -1 for a topic
        std::string title;
        std::string text;
        int16_t audience = 0;  // 0 everyone, 1 not advanced, 2 advanced only
    };

    // Adds one named text or value (name cut to 15 bytes).
    void AddText(const char* name, const char* text);
    void AddValue(const char* name, double value);
    const char* GetText(const char* name) const;  // "Unknown Client Info" when missing
    double GetValue(const char* name) const;      // 0 when missing

    // Builds the help entries from records of the help table; records of any
    // other size are refused (logged) and leave the help empty.
    void BuildHelp(const uint8_t* records, size_t bytes, int recordSize);
    // Hint records: int32 id then the text; the table is searched by id.
    void SetHints(const uint8_t* records, size_t bytes, int recordSize);
    // The hint text, or null when the id is missing or its text runs off the record.
    const char* GetHintText(int32_t id) const;

    int HelpCount() const { return static_cast<int>(help_.size()); }
    const char* GetHelpTitle(int index) const;
    const char* GetHelpText(int index) const;
    bool IsHelpEntry(int index) const;
    int GetHelpPath(int index, int32_t* out, int count) const;
    // topic: an entry, or -1 for the root (the topics). profession: the main
    // player's, or -1 without a main player (no children).
    int GetHelpChildren(int32_t* out, int count, int topic, int profession) const;
    int FindHelp(const char* pattern, int start) const;

    void Clear();

private:
    bool Visible(const HelpEntry& e, int profession) const;

    struct Text {
        char name[16];
        std::string text;
    };
    struct Value {
        char name[16];
        double value;
    };
    std::vector<Text> texts_;
    std::vector<Value> values_;
    std::vector<HelpEntry> help_;
    std::vector<uint8_t> hints_;
    int hintRecordSize_ = 0;
};

// The one set the game device loads.
ClientInfo& ClientInfos();
// Runs the script and reads its "error" and "value" tables, then the hint and
// help tables. False (logged "Load CLInfo failed") when the script is missing or
// broken: the caller ends the program.
bool LoadCLInfo(const char* path);
void FreeCLInfo();
const char* GetCLInfoText(const char* name);
double GetCLInfoValue(const char* name);
int32_t GetCLInfoInt(const char* name);
const char* GetActionHintText(int32_t id);

// Professions 0..12 (above 5 are advanced).
bool IsAdvancedProfession(int profession);
const char* GetProfessionName(int profession, int level);
int GetProfessionIndex(const char* name);
// Into a buffer of the caller (at least 64 bytes), returned.
const char* GetProfessionTitle(char* out, int size, int profession, int baseProfession, int level);
