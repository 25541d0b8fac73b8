/*
 * Writes answered quiz questions out as a Lua script that assigns one table, and reads that script
 * back. Saving builds the whole text in memory, checks its size and only then touches the disk.
 * Loading runs the file in a fresh Lua state whose memory and instruction count are capped, checks
 * the account key and copies out the strings. The byte-counting functions must match the formatter
 * byte for byte, because trimming relies on their sum instead of formatting the history again.
 */
#include "features/events/quiz_history.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/file_mgr.h"
#include "core/log.h"
#include "core/md5.h"
#include "core/text_util.h"

namespace {

// A history file is small: anything larger is not ours.
constexpr size_t kMaxFileBytes = kQuizHistoryMaxBytes;
constexpr size_t kMaxScriptMemory = 32u << 20;
// The hook fires once per kStepHook instructions, so the limit is checked in steps of 1000: a
// script is stopped at the 2001st call, when the count reaches 2001000.
constexpr int kStepLimit = 2000000, kStepHook = 1000;
constexpr int kMaxTexts = static_cast<int>(kQuizHistoryMaxTexts);
constexpr size_t kKeyLength = 16;

// Bytes the Lua state holds now; CappedAlloc keeps it current through the user pointer given to
// lua_newstate.
struct Budget {
    size_t used = 0;
};

// Lua's allocator contract: a new size of zero frees, anything else resizes, and null reports
// failure. Lua turns that failure into a memory error, which lua_pcall catches while the script
// runs.
void* CappedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* b = static_cast<Budget*>(ud);
    if (nsize == 0) {
        b->used -= osize;
        std::free(ptr);
        return nullptr;
    }
    // Only growth is checked, since Lua assumes that shrinking a block cannot fail. The difference
    // is compared, not nsize, because the old block is already counted in used.
    if (nsize > osize && b->used + (nsize - osize) > kMaxScriptMemory) return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (p) b->used = b->used - osize + nsize;
    return p;
}

struct StepCount {
    int steps = 0;
};
// The hook signature has no user pointer, so the counter is reached through this global. It is set
// only while the script runs and is null otherwise, which turns the hook into a no-op.
StepCount* g_steps = nullptr;

void StepHook(lua_State* L, lua_Debug*) {
    if (g_steps && (g_steps->steps += kStepHook) > kStepLimit) luaL_error(L, "step limit");
}

// The whole text as a quoted script string: the escaper stops at a NUL, so
// the text goes piece by piece with "\000" for each NUL (three digits, so a
// digit after it stays a digit).
void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    std::vector<char> buf;
    // Each pass handles the text up to the next NUL. The three characters a, NUL, 5 come out as
    // "a\0005" in quotes, which Lua reads back as the same three. A NUL at the end leaves one
    // empty piece, which ends the loop.
    for (size_t start = 0;;) {
        const size_t nul = text.find('\0', start);
        const std::string piece = text.substr(start, nul == std::string::npos ? std::string::npos : nul - start);
        // An escape takes at most two bytes for one: room to spare.
        buf.assign(piece.size() * 4 + 8, 0);
        EscapeScriptString(buf.data(), static_cast<int>(buf.size()), piece.c_str());
        out += buf.data();
        if (nul == std::string::npos) break;
        out += "\\000";
        start = nul + 1;
    }
    out += '"';
}

// Bytes that FormatQuizHistory spends on an entry apart from its texts: 14 fixed ones plus the
// digits of the type, so 15 for type 1. Change both together.
size_t EntryHeadBytes(int32_t type) { return std::strlen("QUIZ=\r\n{\r\n};\r\n") + std::to_string(type).size(); }

}  // namespace

std::string QuizAccountKey(uint32_t account) {
    char number[16];
    // The number is hashed as signed, so account 4294967295 gives the digest of "-1". Another
    // format would change the key, and the account's existing file would no longer match it.
    std::snprintf(number, sizeof number, "%d", static_cast<int32_t>(account));
    uint8_t digest[16];
    Md5Buffer(digest, number, std::strlen(number));
    std::string key;
    auto nibble = [](int n) { return static_cast<char>(n < 10 ? '0' + n : 'K' + (n - 10)); };
    for (int i = 0; i < 8; ++i) {
        // A digest byte of 0x3C gives 'M' for its low nibble 12, then '3'.
        key += nibble(digest[i] & 15);
        key += nibble(digest[i] >> 4);
    }
    return key;
}

std::string FormatQuizHistory(const std::string& key, const std::vector<QuizHistoryEntry>& entries) {
    std::string out = "history=\r\n{\r\n";
    out += "USERID=";
    AppendQuoted(out, key);
    out += ";\r\n";
    for (const QuizHistoryEntry& e : entries) {
        out += "QUIZ" + std::to_string(e.type) + "=\r\n{\r\n";
        // The texts have no field names, so Lua numbers them from 1 in order, which is how
        // ParseQuizHistory walks them. Oldest first therefore survives a round trip.
        for (const std::string& t : e.texts) {
            out += "\r\n";
            AppendQuoted(out, t);
            out += ";\r\n";
        }
        out += "};\r\n";
    }
    out += "};\r\n";
    return out;
}

// Measured by really quoting the text, so escapes and NULs count at their written length. A plain
// "ab" costs 9 bytes: two letters, two quotes and five for the line ends and semicolon.
size_t QuizHistoryTextBytes(const std::string& text) {
    std::string quoted;
    AppendQuoted(quoted, text);
    return std::strlen("\r\n;\r\n") + quoted.size();
}

size_t QuizHistoryFileBytes(const std::vector<QuizHistoryEntry>& entries) {
    // The key is counted as kKeyLength plain characters; its digits and the letters K to P need no
    // escaping.
    size_t bytes = std::strlen("history=\r\n{\r\nUSERID=\"\";\r\n};\r\n") + kKeyLength;
    for (const QuizHistoryEntry& e : entries) {
        bytes += EntryHeadBytes(e.type);
        for (const std::string& t : e.texts) bytes += QuizHistoryTextBytes(t);
    }
    return bytes;
}

// On entry bytes must equal QuizHistoryFileBytes(entries). It is lowered by the cost of each
// dropped text, so it stays exact for the next call. Entries are emptied at most, not removed, so
// their head bytes stay counted.
size_t FitQuizHistory(std::vector<QuizHistoryEntry>& entries, int32_t newest, size_t& bytes) {
    const size_t roomBytes = kQuizHistoryMaxBytes - kQuizHistoryMaxBytes / 8;
    const size_t roomTexts = kQuizHistoryMaxTexts - kQuizHistoryMaxTexts / 8;
    bool over = bytes > kQuizHistoryMaxBytes;
    for (const QuizHistoryEntry& e : entries) over = over || e.texts.size() > kQuizHistoryMaxTexts;
    if (!over) return 0;
    // The entry just added to first, then the others in their order.
    std::vector<QuizHistoryEntry*> order;
    for (QuizHistoryEntry& e : entries)
        if (e.type == newest) order.push_back(&e);
    for (QuizHistoryEntry& e : entries)
        if (e.type != newest) order.push_back(&e);
    size_t dropped = 0;
    for (QuizHistoryEntry* e : order) {
        const bool tooMany = e->texts.size() > kQuizHistoryMaxTexts;
        size_t n = 0;
        // Texts go from the front, where the oldest are. tooMany is fixed before the loop, so an
        // entry of 100001 texts falls to 87500, not just to the limit. The byte total is shared:
        // later entries lose texts for size only if the earlier ones did not free enough.
        while (n < e->texts.size() && (bytes > roomBytes || (tooMany && e->texts.size() - n > roomTexts))) {
            bytes -= QuizHistoryTextBytes(e->texts[n]);
            ++n;
        }
        // One erase after counting, so the remaining texts move once instead of once per dropped
        // text.
        e->texts.erase(e->texts.begin(), e->texts.begin() + static_cast<std::ptrdiff_t>(n));
        dropped += n;
    }
    if (dropped)
        LogMessage("QuizHistory: the %zu oldest questions dropped, so %s stays within what is read back (%zu of %zu bytes)",
                   dropped, kQuizHistoryFile, bytes, kQuizHistoryMaxBytes);
    return dropped;
}

bool ParseQuizHistory(const char* data, size_t size, const std::string& key, std::vector<std::string>& quiz1) {
    quiz1.clear();
    if (!data || size == 0 || size > kMaxFileBytes) return false;
    // Precompiled chunks are never loaded.
    if (data[0] == '\x1b') return false;
    Budget budget;
    lua_State* L = lua_newstate(CappedAlloc, &budget);
    if (!L) return false;
    StepCount steps;
    g_steps = &steps;
    lua_sethook(L, StepHook, LUA_MASKCOUNT, kStepHook);
    // A syntax error, a runtime error, the step limit and the memory cap all end here as a nonzero
    // result, and the file is refused.
    bool ok = luaL_loadbuffer(L, data, size, "History.txt") == 0 && lua_pcall(L, 0, 0, 0) == 0;
    g_steps = nullptr;
    lua_sethook(L, nullptr, 0, 0);
    if (ok) {
        lua_getfield(L, LUA_GLOBALSINDEX, "history");
        ok = lua_type(L, -1) == LUA_TTABLE;
        if (ok) {
            lua_getfield(L, -1, "USERID");
            size_t n = 0;
            const char* id = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
            // Compared with its length, so a NUL inside the stored id cannot make a longer id pass
            // for the key.
            ok = id && std::string(id, n) == key;
            lua_pop(L, 1);
        }
        if (ok) {
            lua_getfield(L, -1, "QUIZ1");
            ok = lua_type(L, -1) == LUA_TTABLE;
            for (int i = 1; ok && i <= kMaxTexts; ++i) {
                lua_rawgeti(L, -1, i);
                const int t = lua_type(L, -1);
                // The exact type is tested because lua_tolstring would also convert numbers. Other
                // values are skipped, while the first nil ends the list.
                if (t == LUA_TSTRING) {
                    size_t n = 0;
                    const char* s = lua_tolstring(L, -1, &n);
                    // Copied, because lua_close frees the Lua string.
                    quiz1.emplace_back(s, n);
                }
                lua_pop(L, 1);
                if (t == LUA_TNIL) break;
            }
        }
    }
    lua_close(L);
    if (!ok) quiz1.clear();
    return ok;
}

bool SaveQuizHistoryFile(const std::string& path, const std::string& key, const std::vector<QuizHistoryEntry>& entries) {
    // An empty history counts as success and leaves an existing file alone.
    if (entries.empty()) return true;
    const std::string text = FormatQuizHistory(key, entries);
    if (text.size() > kMaxFileBytes) {
        LogError("QuizHistory: %s would be %zu bytes, more than is read back; the old file stays", path.c_str(), text.size());
        return false;
    }
    if (SaveDiskFile(path, text.data(), text.size())) return true;
    LogError("QuizHistory: %s could not be saved; the old file stays", path.c_str());
    return false;
}

// On failure entries is unchanged. On success only the texts of type 1 are replaced, or such an
// entry is added; other types stay as they were.
bool LoadQuizHistoryFile(const std::string& path, const std::string& key, std::vector<QuizHistoryEntry>& entries) {
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(path, bytes) || bytes.empty()) return false;
    std::vector<std::string> texts;
    if (!ParseQuizHistory(reinterpret_cast<const char*>(bytes.data()), bytes.size(), key, texts)) {
        LogMessage("QuizHistory: %s is not this account's history; ignored", path.c_str());
        return false;
    }
    for (QuizHistoryEntry& e : entries)
        if (e.type == 1) {
            e.texts = std::move(texts);
            return true;
        }
    entries.push_back({1, std::move(texts)});
    return true;
}
