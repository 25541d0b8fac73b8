/*
 * Connects UI hook slots to game functions through one constant table of small adapters. Each row
 * pairs a slot with a maker that yields a UiHookProc; the adapter casts the untyped record to the
 * type its hook takes and passes the widget on where the hook wants it. RegisterUiHooks installs
 * every row and then registers the list row routines, while GameUiHookRows exposes the same table
 * for reading.
 */
#include "gameapi/ui_hook_table.h"

#include <iterator>

#include "gameapi/cipher_hooks.h"
#include "gameapi/custom_draw_hook.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/rows/custom_buffer.h"
#include "gameapi/rows/list_rows.h"
#include "gameapi/slots/slot_draw.h"
#include "gameapi/slots/slot_hooks.h"
#include "gameapi/tag_hooks.h"
#include "gameapi/widget_hooks.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"

namespace {

// This cast is unchecked: the type named in a row must be the one the UI passes for that slot. A
// wrong type still compiles and then reads the memory under the wrong layout.
template <class Record>
Record* As(void* record) {
    return static_cast<Record*>(record);
}

// Hooks that take their record by reference are guarded in the row: a null record gets 0 without
// reaching the hook, or -1 for kHookPixelColor, the value HookHitTest itself gives for no hit.
// kHookEffectStop and kHookAfterDraw ignore the record, as they work from the widget alone.
const UiHookRow kRows[] = {
    {kHookWorldCursor,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookCursorName(*As<UiCursorNameRecord>(r)) : 0; }); }},
    {kHookDrawCursor,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookDrawCursor(*As<UiFlagRecord>(r)) : 0; }); }},
    {kHookImeSwitch,
     [] { return UiHookProc([](void* r, WIDGET* w) { return r ? HookImeSwitch(*As<UiImeRecord>(r), w) : 0; }); }},
    {kHookEncipher,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookEncipherText(*As<UiCipherRecord>(r)) : 0; }); }},
    {kHookDecipher,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookDecipherText(*As<UiCipherRecord>(r)) : 0; }); }},
    {kHookTagParse,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookParseRichTag(*As<TagRecord>(r)) : 0; }); }},
    {kHookTagWrite,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookMakeRichTag(*As<TagRecord>(r)) : 0; }); }},
    {kHookInlinePicture,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookDrawRichTag(*As<UiInlinePictureRecord>(r)) : 0; }); }},
    {kHookLinkClicked,
     [] { return UiHookProc([](void* r, WIDGET* w) { return r ? HookLinkClicked(*As<TagRecord>(r), w) : 0; }); }},
    {kHookLinkTarget,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookClassifyLink(*As<TagRecord>(r)) : 0; }); }},
    {kHookItemQuery,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookSlotState(*As<UiItemQueryRecord>(r)) : 0; }); }},
    {kHookItemPress,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookSlotClick(*As<UiItemIds>(r)) : 0; }); }},
    {kHookItemDoubleClick,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookSlotDoubleClick(*As<UiItemIds>(r)) : 0; }); }},
    {kHookDrop, [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookSlotDrop(*As<DropRequest>(r)) : 0; }); }},
    {kHookDrawItem, [] {
         // The root is looked up on each call rather than captured at registration, so drawing
         // uses the display of the root that exists at that moment. Without a root the hook gets a
         // null display.
         return UiHookProc([](void* r, WIDGET*) {
             UiRoot* root = GetUiRoot();
             return r ? HookDrawSlot(*As<UiItemDrawRecord>(r), root ? root->GetDisplay() : nullptr) : 0;
         });
     }},
    {kHookDragStart,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookDragBegin(*As<UiItemIds>(r)) : 0; }); }},
    {kHookDragEnd, [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookDragEnd(*As<UiItemIds>(r)) : 0; }); }},
    {kHookPixelColor,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookHitTest(*As<UiPixelQueryRecord>(r)) : -1; }); }},
    {kHookQueryRefresh,
     [] { return UiHookProc([](void* r, WIDGET* w) { return r ? HookPollWidget(*As<UiQueryRecord>(r), w) : 0; }); }},
    {kHookCustomDraw, [] {
         // HookCustomDraw takes a pointer, so a null record is handed on as null instead of being
         // answered here. Its slot answers 0 whatever was drawn.
         return UiHookProc([](void* r, WIDGET* w) {
             UiRoot* root = GetUiRoot();
             HookCustomDraw(As<CustomBuffer>(r), w, root ? root->GetDisplay() : nullptr);
             return 0;
         });
     }},
    {kHookCustomFromScript, [] {
         // The record of this slot is the script state itself, not a struct, and the hook's own
         // result goes back to the caller.
         return UiHookProc([](void* r, WIDGET* w) { return HookSetCustomBuffer(static_cast<lua_State*>(r), w); });
     }},
    {kHookCustomToScript, [] {
         return UiHookProc([](void* r, WIDGET* w) { return HookGetCustomBuffer(static_cast<lua_State*>(r), w); });
     }},
    {kHookCustomFromValue, [] {
         // Unlike the two script rows above, this one receives a typed record by reference, so
         // null has to be caught first.
         return UiHookProc([](void* r, WIDGET* w) { return r ? HookSetBufferValue(*As<UiBufferValueRecord>(r), w) : 0; });
     }},
    {kHookTreeChildren,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookFillTreeNode(*As<UiTreeChildQuery>(r)) : 0; }); }},
    {kHookTreePath,
     [] { return UiHookProc([](void* r, WIDGET* w) { return r ? HookFindTreePath(*As<UiTreePath>(r), w) : 0; }); }},
    {kHookSound,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookPlaySound(*As<UiSoundRecord>(r)) : 0; }); }},
    {kHookEffectStart,
     [] { return UiHookProc([](void* r, WIDGET* w) { return r ? HookAttachEffect(*As<UiEffectRecord>(r), w) : 0; }); }},
    {kHookEffectStop, [] { return UiHookProc([](void*, WIDGET* w) { return HookClearEffects(w); }); }},
    {kHookAfterDraw, [] { return UiHookProc([](void*, WIDGET* w) { return HookDrawEffects(w); }); }},
    {kHookItemLinkText,
     [] { return UiHookProc([](void* r, WIDGET*) { return r ? HookItemLinkText(*As<UiItemLinkRecord>(r)) : 0; }); }},
};

}  // namespace

// The count may be null when it is not wanted. The rows have static storage, so the pointer stays
// valid and must not be freed.
const UiHookRow* GameUiHookRows(int* count) {
    if (count) *count = static_cast<int>(std::size(kRows));
    return kRows;
}

void RegisterUiHooks() {
    // A new UiHookProc is made on each pass, so a repeated call refills the same slots.
    for (const UiHookRow& row : kRows) SetUiHook(row.slot, row.make());
    // These routines are not part of kRows; installing only the rows from GameUiHookRows would
    // leave them out.
    RegisterListRowRoutines();
}
