#pragma once
// How widgets reach the game code: a table of 33 callbacks filled by the
// game-API layer after LoadUi, and the key-state questions the input manager
// answers. An empty hook answers 0 and the widget takes its "no hook" path;
// without a key-state source nothing is held.
#include <cstdint>
#include <functional>

class WIDGET;

constexpr int kUiHookCount = 33;

// Hook numbers; each comment names the record the hook receives.
enum UiHookId : int {
    kHookWorldCursor = 0,   // UiCursorNameRecord
    kHookDrawCursor = 1,    // UiFlagRecord: set drawn when the game drew the cursor
    kHookImeSwitch = 2,     // UiImeRecord
    kHookEncipher = 3,      // UiCipherRecord
    kHookDecipher = 4,      // UiCipherRecord
    kHookTagParse = 5,      // TagRecord
    kHookTagWrite = 6,      // TagRecord
    kHookInlinePicture = 7, // UiInlinePictureRecord
    kHookLinkClicked = 8,   // TagRecord
    kHookLinkTarget = 9,    // TagRecord
    kHookItemQuery = 10,    // UiItemQueryRecord
    kHookItemPress = 13,    // UiItemIds
    kHookItemDoubleClick = 14,  // UiItemIds
    kHookItemRightPress = 15,   // UiItemIds
    kHookDrop = 16,         // UiDropRecord
    kHookDrawItem = 17,     // UiItemDrawRecord
    kHookDragStart = 18,    // UiItemIds
    kHookDragEnd = 19,      // UiItemIds
    kHookPixelColor = 20,   // UiPixelQueryRecord
    kHookQueryRefresh = 21, // UiQueryRecord
    kHookCustomDraw = 22,   // UiCustomBuffer
    kHookCustomFromScript = 23,  // the script state (lua_State*)
    kHookCustomToScript = 24,    // the script state (lua_State*)
    kHookCustomFromValue = 25,  // UiBufferValueRecord
    kHookTreeChildren = 26,  // UiTreeChildQuery
    kHookTreePath = 27,      // UiTreePath
    kHookSound = 28,        // UiSoundRecord
    kHookEffectStart = 29,  // UiEffectRecord
    kHookEffectStop = 30,   // UiEffectRecord (empty)
    kHookAfterDraw = 31,    // UiCustomBuffer
    kHookItemLinkText = 32,  // UiItemLinkRecord
};

// (record, calling widget or null) -> integer.
using UiHookProc = std::function<int(void* record, WIDGET* widget)>;

void SetUiHook(int index, UiHookProc proc);
// Empties all 33 entries (LoadUi does this before the game fills them).
void ClearUiHooks();
bool HasUiHook(int index);
// Calls entry index; an empty entry or an index outside the table gives 0.
int CallUiHook(int index, void* record, WIDGET* widget);

// ---- records ---------------------------------------------------------------

struct UiCursorNameRecord {
    char name[16] = {};
};
struct UiFlagRecord {
    int32_t drawn = 0;
};
struct UiImeRecord {
    int32_t on = 0;
};
struct UiCipherRecord {
    const char* text = nullptr;
    char* output = nullptr;
    int32_t length = 0;
    int32_t capacity = 0;  // in: room in output; out: length written
    // The written length a hook reported, kept within the room it was given.
    int32_t ValidLength(int32_t room) const { return capacity < 0 ? 0 : (capacity > room ? room : capacity); }
};
// The four ids of an item a widget shows or drags.
struct UiItemIds {
    int32_t dragtype = -1;
    int32_t index = -1;
    int32_t hosttype = -1;
    int32_t hostindex = -1;
};
// Hook 10: the game answers what the item offers.
struct UiItemQueryRecord {
    UiItemIds ids;
    int32_t hasTooltip = 0;
    int32_t hasInfo = 0;
    int32_t dragAllowed = 0;
    int32_t value1 = -1;
    int32_t value2 = -1;
    int32_t itemType = -1;  // what the dragged item is, for scripts
    int32_t maxCount = 1;   // how many may be dragged at once
    uint8_t dropOnClick = 0;
    uint8_t countAdjustable = 0;
};
// The item being dragged (kept by the root; scripts read type, index, itemType).
struct DragInfo {
    int32_t type = -1;
    int32_t index = -1;
    int32_t value1 = -1;
    int32_t value2 = -1;
    int32_t itemType = -1;
    int32_t maxCount = -1;
    int32_t count = -1;
    int32_t rect[4] = {0, 0, 0, 0};
    WIDGET* source = nullptr;
    uint8_t dropOnClick = 0;
    uint8_t countAdjustable = 0;

    bool Active() const { return type != -1 && source != nullptr; }
    // Back to idle; maxCount keeps its value.
    void Reset() {
        int32_t keep = maxCount;
        *this = DragInfo();
        maxCount = keep;
    }
};
struct UiDropRecord {
    DragInfo drag;
    UiItemIds target;
    int32_t rect[4] = {0, 0, 0, 0};  // the dragged picture centred on the mouse
};
struct UiItemDrawRecord {
    int32_t x = 0, y = 0, w = 0, h = 0;
    UiItemIds ids;
    int32_t unused = 0;
    int32_t state = 0;
    uint32_t color = 0;
    int32_t x2 = 0, y2 = 0, w2 = 0, h2 = 0;
};
struct UiPixelQueryRecord {
    UiItemIds ids;
    int32_t x = 0, y = 0;
};
struct UiQueryRecord {
    int32_t changed = 0;
    int32_t value = -1;
    int32_t querytype = -1;
    int32_t queryindex = -1;
};
struct UiSoundRecord {
    int32_t soundId = -1;
    int32_t unused = 0;
    int32_t soundIndex = 0;
};
struct UiEffectRecord {
    char name[512] = {};
    int32_t loop = 0, delay = 0, x = 0, y = 0;
};
struct UiBufferValueRecord {
    const void* node = nullptr;  // the ScriptValue of "buffervalue"
};
// The tag record of the rich text: hooks 5, 6, 8 and 9, and the link found
// under the mouse (IsLinkAt). A reset record has kind -1 and value -1.
struct TagRecord {
    int32_t kind = -1;
    int32_t value = -1;
    int32_t mode = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t length = 0;  // bytes of source text the tag consumes
    int32_t option = 0;
    char text[128] = {};
    // The length a hook wrote back, kept within the text.
    int32_t ValidLength() const { return length < 0 ? 0 : (length > 127 ? 127 : length); }
};
// Hook 7: an inline picture centred in a box.
struct UiInlinePictureRecord {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t kind = 4;
    int32_t value = 0;
    int32_t argument = 0;
};
// Hook 26: the children of a tree node.
struct UiTreeChildQuery {
    static constexpr int32_t kMaxChildren = 1024;
    // The tree's list type (its drag type): which list fills the node. It
    // rides in the record so the hook's widget argument stays a widget.
    int32_t listType = -1;
    int32_t id = 0;
    int32_t offsetX = 0, offsetY = 0, width = 0, height = 0;
    int32_t hitX = 0, hitY = 0, hitW = 0, hitH = 0;
    int32_t count = 0;
    int32_t ids[kMaxChildren] = {};
    // The count a hook wrote back, within 0..1024.
    int32_t ValidCount() const { return count < 0 ? 0 : (count > kMaxChildren ? kMaxChildren : count); }
};
// Hook 27: the path from a tree node up to the root.
struct UiTreePath {
    static constexpr int32_t kMaxIds = 64;
    int32_t id = 0;
    int32_t count = 0;
    int32_t ids[kMaxIds] = {};
    // 0 means "not found"; a count past the list is cut to it.
    int32_t ValidCount() const { return count <= 0 ? 0 : (count > kMaxIds - 1 ? kMaxIds - 1 : count); }
};
// Hook 32: the shown text of an item link.
struct UiItemLinkRecord {
    int32_t colourIndex = 0;
    char tagText[256] = {};
    char displayText[256] = {};
};

// ---- key state ---------------------------------------------------------------

// GetKeyState-style questions; answered by the input manager's key table.
class UiKeyState {
public:
    virtual ~UiKeyState() = default;
    // Bit 0x8000 set while the key is held (as GetKeyState).
    virtual int16_t GetKeyState(int vk) = 0;
    virtual int16_t GetAsyncKeyState(int vk) = 0;
};
// Installs the source (not owned); null restores "nothing held".
void SetUiKeyState(UiKeyState* source);
bool UiKeyHeld(int vk);
bool UiAsyncKeyHeld(int vk);
