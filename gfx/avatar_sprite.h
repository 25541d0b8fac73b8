#pragma once
// AvatarSprite: the animated, multi-part picture of characters, NPCs,
// monsters and markers. A grid of part sets [action][part kind], the shown
// action and its frame clock, frame events, a passenger and seat children
// for shared mounts, and the drawing that orders the parts by facing.
#include <cstdint>
#include <map>
#include <vector>

#include "gfx/avatar_part_set.h"
#include "gfx/scene.h"

// What the sprite needs of an actor template (world fills it in).
struct AvatarTemplateView {
    struct Action {
        int avatar = 0;
        int code = 0;
        int frameTime = 0;
        int blend = 1;
    };
    int kind = 2;  // 0 bodies dressed in parts
    int id = 0;
    int rideAction = 0;
    std::vector<Action> actions;
    const Action* Find(int code) const {
        for (const Action& a : actions)
            if (a.code == code) return &a;
        return nullptr;
    }
};
// Template lookup by id; until world installs one, none is found (logged once).
using AvatarTemplateLookup = const AvatarTemplateView* (*)(int id);
void SetAvatarTemplateLookup(AvatarTemplateLookup fn);

class AvatarSprite : public SceneObject {
public:
    static constexpr int kParts = 15;
    static constexpr int kActions = 15;
    using FrameCallback = void (*)(int action, int event, void* user);

    AvatarSprite();
    ~AvatarSprite() override;

    void GetBounds(Rect& out, int flag) override;
    void GetPartBounds(Rect& out, int part) override;
    int GetPartCount() override;
    int GetSortOffset(int mode, int part) override;
    int HasShadow() override { return shadow; }
    void Draw(int part, int screenX, int screenY, int noExtras) override;
    void Tick(int elapsedMs) override;
    // Whether an opaque pixel of the shown body frame's hit mask (map
    // objects) covers the map point.
    bool ContainsPoint(int px, int py) override;
    void SetDrawMode(int mode) override { drawMode = mode; }
    // Like GetBounds with the rectangle of the facing's frames.
    void GetFacingBounds(Rect& out, int flag);

    void Reset();
    void SetAvatar(int avatarId);
    void ApplyAppearance(const AvatarTemplateView* tmpl, bool reset);
    // An object of the current map, drawn as scenery (kind 1).
    void InitMapObject(IMapObjectImages* provider, int objectIndex, const MapObjectView& record);
    int SetPart(int kind, int id);
    int ClearPart(int kind);
    void SetPartId(int kind, int id);
    void ClearPartId(int kind);
    bool HasPart(int k) const { return k >= 0 && k < kParts && grid_[0][k]; }
    int GetPartId(int k) const { return k >= 0 && k < kParts ? partIds_[k] : 0; }
    AvatarPartSet* GetPartSet(int action, int k) const {
        return action >= 0 && action < kActions && k >= 0 && k < kParts ? grid_[action][k] : nullptr;
    }
    AvatarPartSet* GetActionInfo() const { return GetPartSet(GetCurrentAction(), 0); }
    AvatarPartSet* GetMountSet() const { return GetPartSet(mountRow, 7); }

    int GetCurrentAction() const { return tempAction >= 0 ? tempAction : baseAction; }
    int SetAction(int a);
    void SetTempAction(int a);
    void HoldFrame(int a, int frame);
    int GetWeaponVariant() const;
    void SetHoldTimer(int ms) { holdTimer = ms; }
    void SetWeaponKind(int k) { weaponKind = k; }
    // 1 or 0 picks the description tables (and hair and weapon numbers); -1 none.
    void SetGender(int g) { gender = g; }
    void SetEventCallback(FrameCallback fn, void* user) {
        callback_ = fn;
        callbackUser_ = user;
    }

    bool IsReady();
    bool LoadParts();
    // Every part set of every action: in view, or out of view unless marked
    // before (a set marked out of view does not start loading).
    void MarkPartSets(bool inView);

    // Draws once with a style, colour, action and frame (negative: the
    // sprite's own), unmounted and without extras; everything is restored.
    void DrawWith(int style, uint32_t colour, int action, int frame);
    // The same with the position taken as a screen point.
    void DrawAt(int style, uint32_t colour, int action, int frame);
    int GetTopOffset() const;

    // Relative to the position: 1 top centre, 3 centre of the view bounds,
    // 2 the right-hand weapon point of the current body frame ((0, -80)
    // while the parts are not ready); other values (0, 0).
    AvatarPoint GetAnchor(int which);
    void SetDrawStyle(int style, uint32_t colour) {
        drawStyle = style;
        styleColour = colour;
    }
    void ResetSecondColor() { secondColour = 0xFFFFFFFFu; }
    void SetShadow(bool on) { shadow = on; }

    void AttachChild(AvatarSprite* child, int seatKey) { children_[seatKey] = child; }
    void DetachChild(int seatKey) { children_.erase(seatKey); }
    const std::map<int, AvatarSprite*>& GetChildren() const { return children_; }
    void TurnChildrenToward(float dx, float dy);
    void TurnLinkedToward(float dx, float dy);

    // Objects drawn behind (layer 0) or in front (layer 1) of the sprite, in
    // the order added. The caller keeps ownership.
    void AddOverlay(SceneObject* object, int overlayLayer);
    void ClearOverlays() { overlays_.clear(); }
    void DrawOverlays(int overlayLayer);
    bool overlaysShown = true;

    // Plain state, read and written by the actor code and the drawing.
    int rideAction = 12;
    bool riding = false;
    bool frontSeat = true;
    bool sharedRide = false;
    bool multiSeat = false;
    int seat = -1;
    int backpackAlways = 0;
    int drawStyle = 0;
    uint32_t styleColour = 0;
    uint32_t secondColour = 0xFFFF0000u;
    int frame = 0, accumulator = 0;
    int baseAction = 0;
    int tempAction = -1;
    int holdTimer = -1;
    int mountRow = 0;
    int mountFrame = 0, mountAccumulator = 0;
    int templateAction = 0;
    // While fixedActionOn is set, SetAction shows fixedAction whatever it is
    // given (a rider carried on another's seat keeps its pose).
    bool fixedActionOn = false;
    int fixedAction = 0;
    // How a carried rider sits (kept for the ride; nothing draws it apart).
    int ridePose = 0;
    int mountTemplateId = 0;
    bool mounted = false;
    bool showEquipment = true;
    bool animatedBackpack = false, animatedWeapon = false;
    int backpackFrame = 0, weaponFrame = 0;
    AvatarSprite* linked = nullptr;
    bool shadow = false;
    bool partsShown = true;
    int drawMode = 0;
    float fade = 1.0f;
    int weaponKind = 0;
    int gender = -1;
    int topOffset = 0;

    // Ticks remembered while the shown pictures were still loading (for tests).
    int PendingTicks() const { return pendingTicks_; }

private:
    void ReleaseColumn(int k);
    void SetRow(int action, int k, AvatarPartSet* set);
    int ResolveAction(int a);
    // The hold timer's step of a tick; false while it keeps the frame.
    bool PassHoldTimer(int ms);
    // The mount's and the body's frame clocks over one tick.
    void RunClocks(int ms, bool mount, bool body);
    // RunClocks once the shown pictures are in; until then the tick is kept.
    void StepClocks(int ms, bool mount, bool body);
    void RememberTick(int ms, bool mount, bool body);
    // A clock started over: the ticks remembered for it no longer count.
    void ForgetTicks(bool body, bool mount);

    // Time runs for an animation whether or not its pictures have come: the
    // ticks that passed while they had not are kept (runs of equal ticks) and
    // played through the clocks once they have, so what is drawn does not
    // depend on how long a load took (a replay loads cold what its recording
    // had warm). Bounded: a sprite that waits longer starts from the latest.
    struct PendingRun {
        int ms;
        bool mount, body;
        int count;
    };
    static constexpr size_t kMaxPendingRuns = 256;
    static constexpr int kMaxPendingTicks = 1 << 16;
    std::vector<PendingRun> pending_;
    int pendingTicks_ = 0;

    AvatarPartSet* grid_[kActions][kParts] = {};
    int partIds_[kParts] = {};
    // The action and mount row whose part sets were all found ready: a ready
    // set stays ready and every grid change goes through SetRow, which
    // forgets this, so LoadParts need not walk the parts again each frame.
    int loadedAction_ = -1, loadedMountRow_ = -1;
    const AvatarTemplateView* template_ = nullptr;
    FrameCallback callback_ = nullptr;
    void* callbackUser_ = nullptr;
    std::map<int, AvatarSprite*> children_;
    struct Overlay {
        SceneObject* object;
        int layer;
    };
    std::vector<Overlay> overlays_;
};

// Adds add to the accumulator; true when a frame was reached (at most one
// frame of backlog is kept).
bool AdvanceFrameCounter(int& frame, int& accumulator, int add, int frameTime);
