/*
 * Turns the map list and the label files into definitions and small-map labels. Each reader goes
 * through its input once and adds to the container it is given without clearing it first. Links
 * take their names from the definitions, so ReadMapDefs has to run before ReadLinkLabels.
 */
#include "world/map/map_labels.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "gfx/ini_text.h"

void ReadMapDefs(IniText& ini, std::map<int32_t, MapDef>& defs) {
    for (bool first = true;; first = false) {
        std::unique_ptr<IniText> sec = ini.GetSection("MapDef", '[', ']', first);
        if (!sec) break;
        const int id = sec->GetInt("MapID", true);
        std::optional<std::string> file = sec->GetString("File", true);
        if (id == 0 || !file) continue;
        MapDef def;
        def.file = *file;
        std::optional<std::string> npc = sec->GetString("NpcFile", true);
        def.npcFile = npc ? *npc : *file;
        if (std::optional<std::string> name = sec->GetString("Name", true)) def.name = *name;
        defs[id] = std::move(def);
    }
}

void ReadNpcLabels(IniText& ini, std::vector<MapLabel>& labels) {
    for (bool first = true;; first = false) {
        std::unique_ptr<IniText> sec = ini.GetSection("Npc", '[', ']', first);
        if (!sec) break;
        std::optional<std::string> name = sec->GetString("Name", true);
        if (!name || name->empty()) continue;
        MapLabel label;
        label.kind = kMapLabelNpc;
        // The value's first number, then the next token of the line.
        if (std::optional<std::string> pos = sec->GetString("Init_Pos", true)) {
            label.x = IniAtoi(pos->c_str());
            // Reads on from where the Init_Pos lookup stopped, so no other lookup on this section
            // may come between: for "120 85" x is 120 and this gives 85.
            const int y = sec->GetNumber(false);
            label.y = y == IniText::kNoNumber ? 0 : y;
        }
        label.refreshType = sec->GetInt("RefreshType", true);
        label.name = *name;
        // Any nonzero type gets the suffix, which says that the NPC appears during events.
        if (label.refreshType != 0) label.name += "(活动期间出现)";
        labels.push_back(std::move(label));
    }
}

namespace {

// The "%d" after a key: blanks, a sign and digits; beyond 32 bits it
// saturates, and no digits read as 0.
int NumberAfter(std::string_view text, size_t at) {
    std::string digits;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) digits += text[at++];
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits.size() < 24) digits += text[at++];
    errno = 0;
    const long long v = std::strtoll(digits.c_str(), nullptr, 10);
    // The value is held in 64 bits before it is narrowed, so 3000000000 becomes INT_MAX instead of
    // wrapping to a negative number.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

}  // namespace

// For "proc_id 3 map_to 12" the label stands at the position of region 3 and bears the name of map
// 12.
void ReadLinkLabels(std::string_view text, const RegionPosFn& regionPos, const std::map<int32_t, MapDef>& defs,
                    std::vector<MapLabel>& labels) {
    constexpr std::string_view kProc = "proc_id", kTo = "map_to";
    size_t at = 0;
    for (;;) {
        const size_t proc = text.find(kProc, at);
        if (proc == std::string_view::npos) break;
        const int procId = NumberAfter(text, proc + kProc.size());
        const size_t to = text.find(kTo, proc);
        if (to == std::string_view::npos) break;
        const int dest = NumberAfter(text, to + kTo.size());
        // Moved on before the checks below, so a skipped pair still advances the search; otherwise
        // their continue would find the same pair again without end.
        at = to + kTo.size();
        int x = 0, y = 0;
        if (!regionPos || !regionPos(procId, &x, &y)) continue;
        auto def = defs.find(dest);
        if (def == defs.end()) continue;
        MapLabel label;
        label.kind = kMapLabelLink;
        label.x = x;
        label.y = y;
        label.name = def->second.name;
        labels.push_back(std::move(label));
    }
}
