/*
 * Moves named numbers between the UI script and the byte block a widget keeps for its drawing, and
 * fills tree nodes and paths for the tree controls. The widget's kind picks a layout from one
 * table; both setting hooks grow the block to that layout's size before storing, while the getting
 * hook reads whatever size is there and answers 0 past its end. The drawing code reads the same
 * block by plain int32 index, so offsets here and indexes there must agree. Tree queries are
 * answered in place, with children or path ids copied into the caller's fixed arrays.
 */
#include "gameapi/rows/custom_buffer.h"

#include <lua.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/byte_reader.h"
#include "gameapi/game_api.h"
#include "net/world/messenger_bridge.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_hooks.h"
#include "world/client_info.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

// The names are the keys the script uses, and their order sets the byte offsets, so a name moved
// or put in the middle shifts the fields the drawing code reads.
constexpr const char* kMapView[] = {"scalelevel", "bdrawtips"};
constexpr const char* kFigure[] = {"style", "race", "gender", "hair", "head", "suitid", "state", "direct"};
constexpr const char* kIndex[] = {"index"};
constexpr const char* kFace[] = {"gender", "hair", "head"};
constexpr const char* kMoney[] = {"money", "style"};
constexpr const char* kMap[] = {"mapid"};

// Kind 0's first four numbers are not the script's.
const CustomBufferLayout kLayouts[] = {
    {0, 24, 16, kMapView, 2}, {1, 32, 0, kFigure, 8}, {3, 4, 0, kIndex, 1}, {7, 4, 0, kIndex, 1},
    {39, 4, 0, kIndex, 1},    {8, 12, 0, kFace, 3},   {9, 8, 0, kMoney, 2}, {13, 4, 0, kMap, 1},
};

constexpr int kBdrawtipsAt = 20;  // kind 0's one-byte field

// Where field i of a layout lives.
int FieldOffset(const CustomBufferLayout& l, int i) { return l.firstField + 4 * i; }
bool IsByteField(const CustomBufferLayout& l, int i) { return l.kind == 0 && FieldOffset(l, i) == kBdrawtipsAt; }

// Writes without a bounds check: the block must already have the layout's size, which both callers
// ensure with GrowCustomBuffer.
void StoreField(CustomBuffer& b, const CustomBufferLayout& l, int i, double v) {
    const int at = FieldOffset(l, i);
    if (IsByteField(l, i)) {
        b.data[static_cast<size_t>(at)] = v != 0 ? 1 : 0;
        return;
    }
    // Out-of-range numbers are clamped rather than left to an undefined cast.
    const double c = std::clamp(v, -2147483648.0, 2147483647.0);
    bytes::StoreLe32(b.data.data() + at, static_cast<uint32_t>(static_cast<int32_t>(c)));
}

int32_t LoadField(const CustomBuffer& b, const CustomBufferLayout& l, int i) {
    const int at = FieldOffset(l, i);
    // The getting hook does not grow the block, so a widget whose block is still empty reads as
    // zeros here.
    if (static_cast<size_t>(at + (IsByteField(l, i) ? 1 : 4)) > b.data.size()) return 0;
    if (IsByteField(l, i)) return b.data[static_cast<size_t>(at)];
    return static_cast<int32_t>(bytes::LoadLe32(b.data.data() + at));
}

// Tree layouts: the eight numbers a list type's children take.
struct TreeLayout {
    int offsetX, offsetY, width, height;
};

void SetLayout(UiTreeChildQuery& q, TreeLayout l, bool flat) {
    q.offsetX = l.offsetX;
    q.offsetY = l.offsetY;
    q.width = l.width;
    q.height = l.height;
    // Otherwise the hit fields keep what the caller put there.
    if (flat) q.hitX = q.hitY = q.hitW = q.hitH = 0;
}

void TakeChildren(UiTreeChildQuery& q, const std::vector<int64_t>& ids, int cap) {
    // The list's length, the caller's cap and the array's size all bound the copy; ids past the
    // smallest are dropped.
    const int n = std::min<int>({static_cast<int>(ids.size()), cap, UiTreeChildQuery::kMaxChildren});
    for (int i = 0; i < n; ++i) q.ids[i] = static_cast<int32_t>(std::clamp<int64_t>(ids[static_cast<size_t>(i)], INT32_MIN, INT32_MAX));
    q.count = n;
}

int IntPtrFirstWord(const uint8_t* p) { return static_cast<int32_t>(bytes::LoadLe32(p)); }

}  // namespace

const CustomBufferLayout* FindCustomBufferLayout(int kind) {
    for (const CustomBufferLayout& l : kLayouts)
        if (l.kind == kind) return &l;
    return nullptr;
}

// A kind that also has a layout must give the same size in both places; 40, 42 to 50 and 51 have a
// size but no named fields.
int CustomDrawSize(int kind) {
    switch (kind) {
    case 0: return 24;
    case 1: case 51: return 32;
    case 8: return 12;
    case 9: return 8;
    case 3: case 7: case 13: case 39: case 40: return 4;
    default: return kind >= 42 && kind <= 50 ? 4 : 0;
    }
}

uint8_t* GrowCustomBuffer(CustomBuffer& buffer, int size) {
    if (size < 0) size = 0;
    // Growth zeroes the whole block, so no field of an earlier kind survives.
    if (static_cast<int>(buffer.data.size()) < size) buffer.data.assign(static_cast<size_t>(size), 0);
    // The size in use follows the request even when it is smaller than the block. Growth may move
    // the block, so a pointer returned earlier is then stale.
    buffer.used = size;
    return buffer.data.data();
}

int32_t CustomBufferField(const CustomBuffer& buffer, int i) {
    // Counts int32s from byte 0, not from firstField: kind 0's scalelevel is index 4 here.
    const size_t at = static_cast<size_t>(i) * 4;
    if (i < 0 || at + 4 > buffer.data.size()) return 0;
    return static_cast<int32_t>(bytes::LoadLe32(buffer.data.data() + at));
}

void SetCustomBufferField(CustomBuffer& buffer, int i, int32_t value) {
    const size_t at = static_cast<size_t>(i) * 4;
    if (i < 0 || at + 4 > buffer.data.size()) return;
    bytes::StoreLe32(buffer.data.data() + at, static_cast<uint32_t>(value));
}

int HookGetCustomBuffer(lua_State* L, WIDGET* widget) {
    if (!L) return 0;
    lua_newtable(L);
    if (!widget) return 1;
    const CustomBuffer& b = widget->GetCustomBuffer();
    const CustomBufferLayout* l = FindCustomBufferLayout(b.kind);
    if (!l) return 1;
    for (int i = 0; i < l->fieldCount; ++i) {
        lua_pushstring(L, l->fields[i]);
        lua_pushnumber(L, LoadField(b, *l, i));
        lua_settable(L, -3);
    }
    return 1;
}

int HookSetCustomBuffer(lua_State* L, WIDGET* widget) {
    if (!L || !widget) return 0;
    CustomBuffer& b = widget->GetCustomBuffer();
    const CustomBufferLayout* l = FindCustomBufferLayout(b.kind);
    if (!l) return 0;
    GrowCustomBuffer(b, l->size);
    const bool table = lua_istable(L, -1);
    for (int i = 0; i < l->fieldCount; ++i) {
        // A key that is absent or not a number stores 0, unlike in HookSetBufferValue, and a
        // numeric string counts as not a number.
        double v = 0;
        if (table) {
            lua_getfield(L, -1, l->fields[i]);
            if (lua_type(L, -1) == LUA_TNUMBER) v = lua_tonumber(L, -1);
            // The pop brings the table back to the top for the next key.
            lua_pop(L, 1);
        }
        StoreField(b, *l, i, v);
    }
    return 0;
}

int HookSetBufferValue(const UiBufferValueRecord& record, WIDGET* widget) {
    if (!widget || !record.node) return 0;
    const auto* node = static_cast<const ScriptValue*>(record.node);
    if (node->GetType() != ScriptHost::kTypeTable) return 0;
    const auto* table = static_cast<const ScriptTable*>(node);
    CustomBuffer& b = widget->GetCustomBuffer();
    const CustomBufferLayout* l = FindCustomBufferLayout(b.kind);
    if (!l) return 0;
    GrowCustomBuffer(b, l->size);
    for (int i = 0; i < l->fieldCount; ++i) {
        // A field the tree leaves out keeps its value.
        const ScriptValue* child = table->Get(l->fields[i]);
        if (child && child->GetType() == ScriptHost::kTypeNumber)
            StoreField(b, *l, i, static_cast<const ScriptNumber*>(child)->GetNumber());
    }
    return 0;
}

int HookFillTreeNode(UiTreeChildQuery& q) {
    const int type = q.listType;
    std::vector<int64_t> ids;
    switch (type) {
    case 108:
    case 126: {
        const bool root = q.id == -1;
        SetLayout(q, {5, 0, 100, 20}, root || type == 126);
        // Opening the tree asks the messenger for its groups (once it is armed).
        if (root) FetchMessengerFriendGroups();
        Features().GetTreeChildren(type, q.id, ids);
        TakeChildren(q, ids, UiTreeChildQuery::kMaxChildren);
        return 0;
    }
    case 116: {
        SetLayout(q, {20, 0, 100, 20}, false);
        constexpr int kMax = 64;
        int32_t out[kMax];
        const CMainPlayer* me = ApiMainPlayer();
        const int n = ClientInfos().GetHelpChildren(out, kMax, q.id, me ? me->GetProfession() : -1);
        ids.assign(out, out + n);
        TakeChildren(q, ids, kMax);
        return 0;
    }
    case 117: {
        SetLayout(q, {20, 0, 180, 20}, false);
        q.count = 0;
        // Only the root has children: the list is one level deep.
        if (q.id != -1 || !g_pItemMgr) return 0;
        // Every record, by its first word; at most what the record holds.
        std::vector<std::pair<int, int>> order;
        for (int i = 0; i < g_pItemMgr->GetItemBookCount(); ++i)
            if (const uint8_t* r = g_pItemMgr->GetItemBook(i)) order.push_back({IntPtrFirstWord(r), i});
        std::stable_sort(order.begin(), order.end(), [](auto a, auto b) { return a.first < b.first; });
        // The child ids are record indexes, ordered by first word: words 30, 10, 30 give 1, 0, 2,
        // the stable sort keeping equal words in index order.
        for (const auto& o : order) ids.push_back(o.second);
        TakeChildren(q, ids, UiTreeChildQuery::kMaxChildren);
        return 0;
    }
    case 181:
        SetLayout(q, {20, 0, 100, 20}, false);
        Features().GetTreeChildren(type, q.id, ids);
        TakeChildren(q, ids, 256);
        return 0;
    default: return 0;
    }
}

int HookFindTreePath(UiTreePath& path, WIDGET* tree) {
    path.count = 0;
    const int type = tree ? tree->GetDragType() : -1;
    if (type == 117) {
        // A node of this one-level list lies right under the root, whose id is -1.
        path.ids[0] = path.id;
        path.ids[1] = -1;
        path.count = 2;
        return 0;
    }
    if (type != 116) return 0;
    int32_t walk[UiTreePath::kMaxIds];
    const int n = ClientInfos().GetHelpPath(path.id, walk, UiTreePath::kMaxIds);
    // A cycle in the parents ends the walk where it comes round.
    int kept = 0;
    // A walk of 5, 3, 8, 3 is kept as 5, 3, 8.
    for (; kept < n; ++kept)
        if (std::find(walk, walk + kept, walk[kept]) != walk + kept) break;
    std::copy(walk, walk + kept, path.ids);
    path.count = kept;
    return 0;
}
