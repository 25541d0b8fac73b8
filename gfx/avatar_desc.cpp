// Reading the avatar description files and ordering parts by their depths.
#include "gfx/avatar_desc.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/file_mgr.h"
#include "core/log.h"
#include "gfx/ini_text.h"

namespace {

// Each table holds 15 * 15 * 8 = 1800 depth lists. Both are filled by ParseIni and chosen by
// GetAvatarDescription, where gender 1 takes the plain one and every other value the second.
AvatarDescription g_plain;
AvatarDescription g_gendered;

// The position in this list is the action index used in the tables, so reordering the names would
// store depths under the wrong action.
const char* const kActionSections[kAvatarDescActions] = {
    "stand", "run", "sit", "die", "attack1", "attack2", "attack3", "magic", "prepare1", "prepare2", "prepare3", "hurt", "ride",
};

// The position is the part kind the file is stored under. Loading covers these nine kinds; the
// remaining ones keep empty lists and therefore depth 0.
const char* const kPartFiles[9] = {
    "npc\\npc.ini", "cap\\cap.ini", "face\\face.ini", "head\\head.ini", "backpack\\backpack.ini",
    "weaponl\\weaponl.ini", "weaponr\\weaponr.ini", "pet\\pet.ini", "pet\\pet_top.ini",
};

int FrameIndex(IniText& section, const char* name) {
    auto sub = section.GetSection(name, '(', ')', true);
    if (!sub) return -1;
    // Files count frames from 1 and the tables from 0, so an index of 6 is stored as 5.
    return sub->GetInt("index", true) - 1;
}

void ReadDepthList(IniText& sub, AvatarDepthList& list, int k, const char* section, int dir) {
    int n = sub.GetNumber(true);
    // Cleared before the count is judged, so a rejected section leaves an empty list and not the
    // values of an earlier read.
    list = AvatarDepthList{};
    // A stated 0 is accepted silently as an empty list, while a missing or negative count is
    // logged.
    if (n == IniText::kNoNumber || n <= 0) {
        // The reader's "no number" value is not a count.
        if (n != 0) LogMessage("avatar description %d [%s](dir%d): missing or bad count", k, section, dir);
        return;
    }
    if (n > kAvatarDepthValues) {
        LogMessage("avatar description %d [%s](dir%d): %d depths, only %d kept", k, section, dir, n,
                   kAvatarDepthValues);
        n = kAvatarDepthValues;
    }
    int got = 0;
    for (; got < n; ++got) {
        int v = sub.GetNumber(false);
        if (v == IniText::kNoNumber) {
            LogMessage("avatar description %d [%s](dir%d): %d of %d depths given", k, section, dir, got, n);
            break;
        }
        list.values[got] = v;
    }
    // Only the values actually read count: if 10 are announced and 4 follow, count is 4 and frames
    // from 4 on get depth 0.
    list.count = got;
}

// The second group differs only by a suffix on the section name, so "stand" becomes "standg". A
// missing section is skipped and leaves its table entries as they were.
void ParseGroup(IniText& ini, int k, AvatarDescription& d, bool gendered) {
    for (int a = 0; a < kAvatarDescActions; ++a) {
        std::string name = kActionSections[a];
        if (gendered) name += 'g';
        auto section = ini.GetSection(name.c_str(), '[', ']', true);
        if (!section) continue;
        for (int i = 1; i <= 8; ++i) {
            char dir[8];
            std::snprintf(dir, sizeof dir, "dir%d", i);
            auto sub = section->GetSection(dir, '(', ')', true);
            // Sections dir1 to dir8 fill columns 0 to 7.
            if (sub) ReadDepthList(*sub, d.depth[k][a][i - 1], k, name.c_str(), i);
        }
        // Frame events come from part kind 0 alone, so another part's file cannot overwrite them.
        if (k == 0) {
            d.events[a].magicFrame = FrameIndex(*section, "magic_frame");
            d.events[a].soundFrame = FrameIndex(*section, "sound_frame");
        }
    }
}

void ParseIni(int k, IniText& ini) {
    ParseGroup(ini, k, g_plain, false);
    ParseGroup(ini, k, g_gendered, true);
}

}  // namespace

AvatarDescription& GetAvatarDescription(int gender) { return gender == 1 ? g_plain : g_gendered; }

void LoadAvatarDescriptions() {
    // Both tables are emptied first, so a reload keeps nothing from a file that has since
    // disappeared.
    g_plain = AvatarDescription{};
    g_gendered = AvatarDescription{};
    for (int k = 0; k < 9; ++k) {
        char path[64];
        std::snprintf(path, sizeof path, "avatar\\%s", kPartFiles[k]);
        if (GameFileExists(path)) ParseAvatarDescription(k, path);
    }
}

bool ParseAvatarDescription(int k, const char* path) {
    if (k < 0 || k >= kAvatarPartKinds) return false;
    IniText ini;
    if (!ini.Load(path)) {
        LogMessage("avatar description %s cannot be read", path);
        return false;
    }
    ParseIni(k, ini);
    return true;
}

// The size is passed along, so the text need not end in a zero.
void ParseAvatarDescriptionText(int k, const char* text, size_t size) {
    if (k < 0 || k >= kAvatarPartKinds) return;
    IniText ini;
    ini.LoadText(std::string_view(text, size));
    ParseIni(k, ini);
}

int AvatarDescColumn(int facing) {
    static const int kColumns[8] = {0, 1, 2, 3, 2, 1, 0, 4};
    // The double modulo also brings negative facings into 0..7: -1 becomes 7 and gives column 4.
    // Facings 4, 5 and 6 share the columns of 2, 1 and 0.
    return kColumns[((facing % 8) + 8) % 8];
}

int AvatarPartDepth(int part, int action, int facing, int frame, int gender) {
    // Actions 13 and 14 pass this test although no section fills them; their lists stay empty and
    // yield 0.
    if (part < 0 || part >= kAvatarPartKinds || action < 0 || action >= kAvatarActions) return 0;
    const AvatarDepthList& l = GetAvatarDescription(gender).depth[part][action][AvatarDescColumn(facing)];
    // A negative frame is read as the first one.
    int f = std::max(frame, 0);
    return f < l.count ? l.values[f] : 0;
}

void SortPartsByDepth(int order[15], int action, int facing, int frame, const bool present[15], int gender) {
    int key[15];
    for (int i = 0; i < 15; ++i) {
        int e = order[i];
        // The range test must precede present[e], as an entry outside 0..14 would index past the
        // array. Such an entry sorts with key 0.
        bool has = e >= 0 && e < 15 && present[e];
        key[i] = has ? AvatarPartDepth(e, action, facing, frame, gender) : 0;
    }
    // A stable sort: equal depths keep the drawing-order table's order. Every
    // sprite sorts its parts every frame, and the tables are close to their
    // depth order, so an insertion sort does little more than one pass.
    for (int i = 1; i < 15; ++i) {
        // Parts 2, 0, 1 with depths 5, 3, 3 end as 0, 1, 2: the 5 moves right twice, and the
        // strict comparison keeps 0 ahead of 1.
        const int k = key[i], e = order[i];
        int j = i;
        for (; j > 0 && key[j - 1] > k; --j) {
            // Keys move together with their parts, or later comparisons would use another part's
            // depth.
            key[j] = key[j - 1];
            order[j] = order[j - 1];
        }
        key[j] = k;
        order[j] = e;
    }
}

int AvatarFrameEvent(int action, int frame, int gender) {
    // GetAvatarDescription would give any other gender the second table, so such values are turned
    // away here.
    if (gender != 0 && gender != 1) return 0xFFFF;
    if (action < 0 || action >= kAvatarDescActions) return 0xFFFF;
    const AvatarFrameEvents& e = GetAvatarDescription(gender).events[action];
    // If both events name the same frame, the magic frame is the one reported.
    if (frame == e.magicFrame) return 0;
    if (frame == e.soundFrame) return 1;
    return 0xFFFF;
}
