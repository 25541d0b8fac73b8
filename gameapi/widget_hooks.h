#pragma once
// The game's small widget hooks: the cursor it wants, the special cursors of
// its pick modes, a custom hit value, the per-frame widget poll, sounds and
// widget effects (keyed by widget id in the effect manager).
#include "ui/widget/ui_hooks.h"

class WIDGET;

// The feature modules' pick modes that draw a cursor of their own. The item
// and social features install the answers; until then no mode is on.
class CursorModes {
public:
    virtual ~CursorModes() = default;
    virtual bool RepairPick() { return false; }
    // A shop deal ends the repair pick the shop's repair service started.
    virtual void ResetRepairMode() {}
    // The chosen repair's cost is wanted (game event 1340): the repair
    // service shows it or says why not.
    virtual void ShowRepairPrompt() {}
    // The special-use module waits for a target: it draws its own cursor at
    // (x, y) and answers true.
    virtual bool DrawSpecialUseCursor(int /*x*/, int /*y*/) { return false; }
    // Beat-away is on (the replenish dialog also has query 20 set to 1);
    // picked: the module holds a picked item.
    virtual bool BeatAway(bool& picked) {
        picked = false;
        return false;
    }
    virtual bool MallPreview() { return false; }
    virtual bool ItemOnItemPending() { return false; }
    // How many soul-item uses (shoe ring, neck ring, cap, face, glove, wing,
    // cloth) are pending; each draws the soul-item cursor.
    virtual int SoulItemUsesPending() { return 0; }
    virtual bool UseOnActorPending() { return false; }
    // A use on equipment or the wardrobe-item pick is pending.
    virtual bool UseOnEquipPending() { return false; }
};
void SetCursorModes(CursorModes* modes);  // null restores "no mode"
CursorModes& GetCursorModes();

// Whether the zone verification picture is shown (the log-in road installs
// it; without one it never is).
using ZoneImageCheck = bool (*)();
void SetZoneImageCheck(ZoneImageCheck check);

// The cursor pictures, loaded on first use through the effect manager's cache.
inline constexpr const char* kRepairCursor = "res\\effect\\repaircursor.gsa";
inline constexpr const char* kBeatAwayCursor = "res\\uires\\cursor\\BeatAway.gsa";
inline constexpr const char* kPreviewCursor = "res\\uires\\cursor\\Preview.gsa";
inline constexpr const char* kMagicCardCursor = "res\\uires\\cursor\\magiccardcursor.gsa";
inline constexpr const char* kAvatarItemCursor = "res\\uires\\cursor\\avataritemcuscor.gsa";
inline constexpr const char* kUseOtherItemCursor = "res\\uires\\cursor\\useotheritem.gsa";

int HookCursorName(UiCursorNameRecord& record);
int HookDrawCursor(UiFlagRecord& record);
// The hit value: -1, or the NPC portrait's answer at (x, y) for a portrait
// slot (drag type 112) while the NPC dialogue is open with its NPC present.
int HookHitTest(UiPixelQueryRecord& record);
int HookPollWidget(UiQueryRecord& record, WIDGET* widget);
int HookPlaySound(const UiSoundRecord& record);
int HookAttachEffect(const UiEffectRecord& record, WIDGET* widget);
int HookClearEffects(WIDGET* widget);
int HookDrawEffects(WIDGET* widget);

// The effect manager's key for a widget's effects (0 for none).
int WidgetEffectKey(const WIDGET* widget);
