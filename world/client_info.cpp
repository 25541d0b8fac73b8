/*
 * Holds the client's user-facing texts and numbers in memory and answers lookups by name, id or
 * list index. Loading runs the text script, replaces the content of one shared set and then copies
 * in the hint and help tables; the free lookup functions read that same set. Help is one flat list
 * in table order, where an entry points to its topic by index and a topic has parent -1.
 * Profession names come from constant tables and need no loading.
 */
#include "world/client_info.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/byte_reader.h"
#include "core/text_util.h"
#include "core/log.h"
#include "core/res_table.h"
#include "ui/script/script_value.h"

namespace {

// A fixed text field of a record, read up to its first zero or its width.
std::string Field(const uint8_t* rec, int offset, int width) {
    const char* p = reinterpret_cast<const char*>(rec + offset);
    const void* end = std::memchr(p, 0, static_cast<size_t>(width));
    return std::string(p, end ? static_cast<const char*>(end) - p : width);
}

constexpr const char* kProfessions[13] = {"初行者",   "战士",     "剑客",     "刺客",     "药师",
                                          "术士",     "飞天武者", "御剑圣者", "无双影者", "圣光使者",
                                          "冰火行者", "不知名职业", ""};
constexpr const char* kAdvancedTitles[5] = {"天武战神", "轩辕剑神", "秘影邪神", "妙法灵仙", "诛魔法仙"};

}  // namespace

// Names are cut when stored but compared in full by the lookups, so one of 16 bytes or more is not
// found by its full spelling. With two entries of one name the first wins.
void ClientInfo::AddText(const char* name, const char* text) {
    Text t;
    CopyBoundedText(t.name, name);
    t.text = text ? text : "";
    texts_.push_back(std::move(t));
}

void ClientInfo::AddValue(const char* name, double value) {
    Value v;
    CopyBoundedText(v.name, name);
    v.value = value;
    values_.push_back(v);
}

// The pointer leads into the stored string, so it must not be kept past a later AddText or Clear.
const char* ClientInfo::GetText(const char* name) const {
    if (name)
        for (const auto& t : texts_)
            if (std::strcmp(t.name, name) == 0) return t.text.c_str();
    return "Unknown Client Info";
}

double ClientInfo::GetValue(const char* name) const {
    if (name)
        for (const auto& v : values_)
            if (std::strcmp(v.name, name) == 0) return v.value;
    return 0;
}

void ClientInfo::BuildHelp(const uint8_t* records, size_t bytes, int recordSize) {
    help_.clear();
    if (!records || bytes == 0) return;
    if (recordSize != kHelpRecordSize) {
        LogError("help table: record size %d, expected %d", recordSize, kHelpRecordSize);
        return;
    }
    const size_t count = bytes / static_cast<size_t>(recordSize);
    help_.reserve(count);
    int32_t topic = -1;
    // The table must hold a topic ahead of its entries: a record with a topic title opens a topic,
    // and later entries take its index as parent until the next one. Records with neither title
    // are dropped.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* rec = records + i * static_cast<size_t>(recordSize);
        ByteReader r(rec + kHelpAudienceOffset, 2);
        int16_t audience = 0;
        r.I16(audience);
        std::string topicTitle = Field(rec, kHelpTopicOffset, kHelpTopicSize);
        if (!topicTitle.empty()) {
            topic = static_cast<int32_t>(help_.size());
            help_.push_back({-1, std::move(topicTitle), Field(rec, kHelpTextOffset, kHelpTextSize), audience});
            continue;
        }
        std::string entryTitle = Field(rec, kHelpEntryOffset, kHelpEntrySize);
        if (!entryTitle.empty())
            help_.push_back({topic, std::move(entryTitle), Field(rec, kHelpTextOffset, kHelpTextSize), audience});
    }
}

void ClientInfo::SetHints(const uint8_t* records, size_t bytes, int recordSize) {
    hints_.clear();
    hintRecordSize_ = 0;
    if (!records || recordSize <= 4) return;
    const size_t count = bytes / static_cast<size_t>(recordSize);
    hints_.assign(records, records + count * static_cast<size_t>(recordSize));
    hintRecordSize_ = recordSize;
}

// Binary search over the half-open range from lo to hi, so the records must lie in ascending id
// order; SetHints neither sorts nor checks them.
const char* ClientInfo::GetHintText(int32_t id) const {
    if (hintRecordSize_ <= 4) return nullptr;
    const size_t rs = static_cast<size_t>(hintRecordSize_);
    size_t lo = 0, hi = hints_.size() / rs;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const uint8_t* rec = hints_.data() + mid * rs;
        ByteReader r(rec, 4);
        int32_t key = 0;
        r.I32(key);
        if (key == id) {
            // Only a text that ends inside its record is handed out.
            return std::memchr(rec + 4, 0, rs - 4) ? reinterpret_cast<const char*>(rec + 4) : nullptr;
        }
        if (key < id) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

const char* ClientInfo::GetHelpTitle(int index) const {
    return (index >= 0 && index < HelpCount()) ? help_[static_cast<size_t>(index)].title.c_str() : "None";
}

const char* ClientInfo::GetHelpText(int index) const {
    return (index >= 0 && index < HelpCount()) ? help_[static_cast<size_t>(index)].text.c_str() : "None";
}

bool ClientInfo::IsHelpEntry(int index) const {
    return index >= 0 && index < HelpCount() && help_[static_cast<size_t>(index)].parent != -1;
}

// Lists the index itself and then its parents up to the root's -1: entry 5 under topic 3 gives 5,
// 3, -1 and returns 3. An index out of range is written once and ends the path.
int ClientInfo::GetHelpPath(int index, int32_t* out, int count) const {
    int n = 0;
    while (n < count) {
        out[n++] = index;
        if (index < 0 || index >= HelpCount()) break;
        index = help_[static_cast<size_t>(index)].parent;
    }
    return n;
}

bool ClientInfo::Visible(const HelpEntry& e, int profession) const {
    const bool advanced = IsAdvancedProfession(profession);
    if (e.audience == 1) return !advanced;
    if (e.audience == 2) return advanced;
    return true;
}

int ClientInfo::GetHelpChildren(int32_t* out, int count, int topic, int profession) const {
    // The root (-1) holds the topics; a topic hidden from the player hides its entries.
    if (profession < 0 || topic < -1 || topic >= HelpCount()) return 0;
    if (topic >= 0 && !Visible(help_[static_cast<size_t>(topic)], profession)) return 0;
    int n = 0;
    for (int i = 0; i < HelpCount() && n < count; ++i) {
        const HelpEntry& e = help_[static_cast<size_t>(i)];
        if (e.parent == topic && Visible(e, profession)) out[n++] = i;
    }
    return n;
}

// Searches from start to the end, then wraps: start 4 of 10 tries 4 to 9, then 0 to 3. Topics are
// skipped, and the first record always has parent -1, so a result of 0 means no match. A search
// continued after a hit has to start one past it.
int ClientInfo::FindHelp(const char* pattern, int start) const {
    if (!pattern) return 0;
    if (start < 0 || start >= HelpCount()) start = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = pass == 0 ? start : 0; i < (pass == 0 ? HelpCount() : start); ++i) {
            const HelpEntry& e = help_[static_cast<size_t>(i)];
            if (e.parent != -1 && std::strstr(e.title.c_str(), pattern)) return i;
        }
        if (start == 0) break;
    }
    return 0;
}

void ClientInfo::Clear() {
    texts_.clear();
    values_.clear();
    help_.clear();
    hints_.clear();
    hintRecordSize_ = 0;
}

ClientInfo& ClientInfos() {
    static ClientInfo info;
    return info;
}

bool LoadCLInfo(const char* path) {
    ScriptTable error("error"), value("value"), effectcap("effectcap");
    // A failure here returns before Clear, so a set loaded earlier stays as it was. The Failed
    // state of effectcap is not tested.
    if (!LoadScriptGlobal(path, &error, &value, &effectcap) || error.Failed() || value.Failed()) {
        LogError("Load CLInfo failed");
        return false;
    }
    ClientInfo& info = ClientInfos();
    info.Clear();
    for (const auto& [name, node] : error.GetChildren()) {
        std::string text;
        if (ScriptValueToString(node.get(), text)) info.AddText(name.c_str(), text.c_str());
    }
    for (const auto& [name, node] : value.GetChildren()) {
        double v = 0;
        if (ScriptValueToNumber(node.get(), v)) info.AddValue(name.c_str(), v);
    }
    {
        // A hint or help table that does not load leaves its part empty without failing the whole
        // load. The records are copied out, since the table object ends with its block.
        CResTable tips("ov_tip.bin");
        if (tips.IsLoaded() && tips.count > 0)
            info.SetHints(static_cast<const uint8_t*>(tips.GetAt(0)),
                          static_cast<size_t>(tips.count) * static_cast<size_t>(tips.recordSize), tips.recordSize);
    }
    {
        CResTable help("ov_help.bin");
        if (help.IsLoaded() && help.count > 0)
            info.BuildHelp(static_cast<const uint8_t*>(help.GetAt(0)),
                           static_cast<size_t>(help.count) * static_cast<size_t>(help.recordSize), help.recordSize);
    }
    LogMessage("Init CLString succeeded");
    return true;
}

void FreeCLInfo() {
    ClientInfos().Clear();
    LogMessage("release CLString");
}

const char* GetCLInfoText(const char* name) { return ClientInfos().GetText(name); }
double GetCLInfoValue(const char* name) { return ClientInfos().GetValue(name); }
int32_t GetCLInfoInt(const char* name) { return static_cast<int32_t>(ClientInfos().GetValue(name)); }
const char* GetActionHintText(int32_t id) { return ClientInfos().GetHintText(id); }

bool IsAdvancedProfession(int profession) { return profession > 5; }

const char* GetProfessionName(int profession, int level) {
    if (profession < 0 || profession > 12) return "";
    // Professions 6 to 10 change name above level 100: profession 7 has its plain table name at
    // level 100 and the second advanced title at 101.
    if (profession >= 6 && profession <= 10 && level > 100) return kAdvancedTitles[profession - 6];
    return kProfessions[profession];
}

// Stops at 11, so the blank name of profession 12 cannot match. Both names of an advanced
// profession lead to the same number: the second advanced title gives 1 + 6 = 7.
int GetProfessionIndex(const char* name) {
    if (!name) return -1;
    for (int i = 0; i <= 11; ++i)
        if (std::strcmp(kProfessions[i], name) == 0) return i;
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(kAdvancedTitles[i], name) == 0) return i + 6;
    return -1;
}

// Profession 0 shows its base: a base below 6 is written as a prefix plus the base's name, and a
// base of 6 or more is treated as the profession itself. snprintf cuts the text to size and ends
// it with a zero.
const char* GetProfessionTitle(char* out, int size, int profession, int baseProfession, int level) {
    if (!out || size <= 0) return "";
    if (profession == 0 && baseProfession < 6) {
        std::snprintf(out, static_cast<size_t>(size), "初行%s", GetProfessionName(baseProfession, 0));
        return out;
    }
    if (profession == 0) profession = baseProfession;
    std::snprintf(out, static_cast<size_t>(size), "%s", GetProfessionName(profession, level));
    return out;
}
