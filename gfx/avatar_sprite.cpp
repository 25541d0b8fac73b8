// Avatar sprites: building the part grid, actions, the frame clock and
// drawing the parts in facing order.
#include "gfx/avatar_sprite.h"

#include <algorithm>

#include "core/avatar_id.h"
#include "core/log.h"
#include "gfx/avatar_desc.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_sprite_tables.h"
#include "gfx/resource_id.h"

namespace {

// Default lookup: it finds no template for any id, so SetPartId takes its plain-number branch. The
// static flag keeps the log to one message per run.
const AvatarTemplateView* MissingTemplates(int) {
    static bool noted = false;
    if (!noted) {
        noted = true;
        LogMessage("actor templates not available: mounts use plain part numbers");
    }
    return nullptr;
}
AvatarTemplateLookup g_templates = &MissingTemplates;

// Indexed by part kind k. SetPartId hands the entry to MakeAvatarId to form the picture id.
const int kPartCategory[9] = {0, 210, 211, 212, 213, 214, 215, 200, 206};
// Hotspot of the body frame each part hangs on.
const int kPartHotspot[9] = {0, 0, 0, 0, 1, 2, 3, 0, 0};

bool IsFamilyA(int t) { return t == 11862 || t == 11866 || t == 11885; }
bool IsFamilyB(int t) { return t == 11324 || t == 11492; }
// For these mounts Draw turns the rider by 90 degrees and leaves out part 4.
bool IsTurnedMount(int t) { return (t >= 11085 && t <= 11086) || (t >= 11105 && t <= 11114); }

// The long factor is 1/45, and 22.5 rounds to the nearest of 8 directions. Angle 0 gives 5.5, so
// 5; 90 gives 7.5, so 7; 135 gives 8.5, which wraps to 0. In C++ % keeps the sign, so a negative
// result is lifted by 8 to stay a valid table index.
int FacingIndex(float angle) {
    int f = static_cast<int>((angle + 22.5) * 0.022222222222222223 + 5) % 8;
    return f < 0 ? f + 8 : f;
}

}  // namespace

// A null argument puts the default back, so g_templates can be called without a check.
void SetAvatarTemplateLookup(AvatarTemplateLookup fn) { g_templates = fn ? fn : &MissingTemplates; }

// Moves on by one frame per call at most and caps what is left at one frameTime. With accumulator
// 80, add 250 and frameTime 100, the sum 330 drops to 230 and is cut to 100, so a single frame
// passes and the next call steps again.
bool AdvanceFrameCounter(int& frame, int& accumulator, int add, int frameTime) {
    accumulator += add;
    if (accumulator < frameTime) return false;
    accumulator -= frameTime;
    if (accumulator > frameTime) accumulator = frameTime;
    ++frame;
    return true;
}

AvatarSprite::AvatarSprite() = default;

// Only the grid owns references. Overlays and children are borrowed pointers, so they are dropped
// without being deleted.
AvatarSprite::~AvatarSprite() {
    for (int k = 0; k < kParts; ++k) ReleaseColumn(k);
    overlays_.clear();
    children_.clear();
}

// Works through SetRow so that the references are given back and the LoadParts cache is forgotten.
void AvatarSprite::ReleaseColumn(int k) {
    for (int a = 0; a < kActions; ++a) SetRow(a, k, nullptr);
}

// The grid holds one reference per cell.
void AvatarSprite::SetRow(int action, int k, AvatarPartSet* set) {
    // Takes over one reference from the caller: it either moves into the cell or, when the cell
    // already holds this set, is released at once. Callers that put one set into several cells
    // must add a reference for each.
    AvatarPartSet*& cell = grid_[action][k];
    if (cell == set) {
        if (set) set->Release();  // the caller's new reference is not needed twice
        return;
    }
    if (cell) cell->Release();
    cell = set;
    // Without this, LoadParts would return true early for an action whose new set has not been
    // loaded.
    loadedAction_ = loadedMountRow_ = -1;
}

// Leaves the grid, part ids, linked sprite, children and overlays alone, so callers release column
// 0 themselves. Gender, weapon kind and the event callback are lost and must be set again
// afterwards, before parts that depend on them.
void AvatarSprite::Reset() {
    x = y = 0;
    angle = 0.0f;
    elevation = 0;
    layer = 0;
    kind = 0;
    tempAction = -1;
    holdTimer = -1;
    gender = -1;
    drawStyle = 0;
    styleColour = 0;
    secondColour = 0xFFFF0000u;
    fade = 1.0f;
    frame = accumulator = mountFrame = mountAccumulator = 0;
    pending_.clear();
    pendingTicks_ = 0;
    backpackFrame = weaponFrame = 0;
    baseAction = 0;
    mountRow = 0;
    shadow = false;
    partsShown = true;
    mounted = false;
    drawMode = 0;
    weaponKind = 0;
    callback_ = nullptr;
    callbackUser_ = nullptr;
    template_ = nullptr;
}

void AvatarSprite::SetAvatar(int avatarId) {
    Reset();
    ReleaseColumn(0);
    int id = avatarId;
    AvatarPartSet* set = FindPartSet(id, false);
    if (set) {
        set->AddRef();
    } else {
        AvatarLoader* loader = GetAvatarPartLoader();
        // A missing picture falls back to number 4201 of its category.
        if (loader && !loader->Exists(uint32_t(id))) id = MakeAvatarId(ResourceKind(uint32_t(id)), 4201);
        // The request and its release bracket the load and must use the same id, which may be the
        // fallback number by now.
        if (loader) loader->RequestNow(uint32_t(id));
        set = AcquirePartSet(id, false);
        set->Load();
        if (loader) loader->Release(uint32_t(id));
    }
    // Two cells take this set. The first reference came from AddRef or AcquirePartSet above, and
    // this is the second.
    set->AddRef();
    SetRow(0, 0, set);
    SetRow(13, 0, set);
    if (ResourceKind(uint32_t(id)) == 202) layer = -1;
}

// Rebuilds the body column from a template. A null template still empties the column, which leaves
// the sprite without a body and IsReady false.
void AvatarSprite::ApplyAppearance(const AvatarTemplateView* tmpl, bool reset) {
    ReleaseColumn(0);
    if (reset) Reset();
    if (!tmpl) return;
    for (const auto& e : tmpl->actions) {
        // Codes index the grid directly, so those outside 0 to 14 are skipped.
        if (e.code < 0 || e.code >= kActions) continue;
        AvatarPartSet* s = AcquirePartSet(MakeAvatarId(200, unsigned(e.avatar)), false);
        s->frameTime = e.frameTime;
        s->companionBlend = e.blend;
        // Codes 2 and 3 play once: at their end RunClocks freezes the last frame instead of
        // wrapping.
        s->loops = e.code != 2 && e.code != 3;
        SetRow(e.code, 0, s);
    }
    // Actions the template does not list share the set of action 0 or, without one, of the first
    // listed action. If only codes 1 and 2 are listed, in that order, cells 0 and 3 to 14 all show
    // the set of code 1.
    AvatarPartSet* fill = grid_[0][0];
    if (!fill && !tmpl->actions.empty()) {
        int c = tmpl->actions.front().code;
        if (c >= 0 && c < kActions) fill = grid_[c][0];
    }
    if (fill)
        for (int a = 0; a < kActions; ++a)
            if (!grid_[a][0]) {
                fill->AddRef();
                SetRow(a, 0, fill);
            }
    template_ = tmpl;
    // For any other kind Draw shows the body alone and skips the equipment and the mount.
    partsShown = tmpl->kind == 0;
}

void AvatarSprite::InitMapObject(IMapObjectImages* provider, int objectIndex, const MapObjectView& record) {
    Reset();
    ReleaseColumn(0);
    // The +1 keeps object index 0 from giving key 0, the value that stands for no resource id
    // here.
    int key = record.resourceId ? record.resourceId : objectIndex + 1;
    AvatarPartSet* set = AcquirePartSet(key, true);
    // A set that has already been started under this key is not started a second time.
    if (set->stage() == AvatarPartSet::LoadStage::NotStarted) set->StartMapObject(provider, objectIndex, record);
    SetRow(0, 0, set);
    drawStyle = 0;
    frame = accumulator = 0;
    pending_.clear();
    pendingTicks_ = 0;
    // Must follow Reset, which clears kind. Kind 1 makes Tick load the pictures even out of view
    // and lets the part queries answer per column.
    kind = 1;
    x = record.left;
    y = record.top;
    elevation = record.elevation;
}

// Returns 1 when the request is accepted and 0 when refused. Part 8 follows part 7, and with
// weapon kind 3 part 5 follows part 6, so neither can be set directly. With weapon kind 3,
// SetPart(6, 12) writes 12 to both 6 and 5.
int AvatarSprite::SetPart(int k, int id) {
    if (id <= 0 || k == 8 || k < 0 || k > 8 || (k == 5 && weaponKind == 3)) return 0;
    SetPartId(k, id);
    if (k == 6 && weaponKind == 3) SetPartId(5, id);
    if (k == 7) SetPartId(8, id);
    return 1;
}

// Undoes SetPart with the same pairs, so a following part does not outlive the one it follows.
int AvatarSprite::ClearPart(int k) {
    if (k == 8 || k < 0 || k > 8 || (k == 5 && weaponKind == 3)) return 0;
    ClearPartId(k);
    if (k == 6 && weaponKind == 3) ClearPartId(5);
    if (k == 7) ClearPartId(8);
    return 1;
}

// Fills a whole grid column for one part. An unchanged id returns at once, so gender has to be set
// first: changing it later and passing the same id does not pick other pictures.
void AvatarSprite::SetPartId(int k, int id) {
    if (k < 0 || k > 8 || partIds_[k] == id) return;
    partIds_[k] = id;
    // Gender 0 uses a second block of numbers for parts 3, 5 and 6. For id 12 and action 0 the
    // number is 1200 + 1 + 50 = 1251, against 1201 otherwise.
    int g = ((k == 3 || k == 5 || k == 6) && gender == 0) ? 50 : 0;
    const AvatarTemplateView* t = nullptr;
    if (k == 7 || k == 8) {
        t = g_templates(id);
        if (t) templateAction = t->rideAction;
        if (k == 7) mountTemplateId = id;
    }
    for (int i = 0; i < kActions; ++i) {
        // Cleared first, so an action without a picture for the new id does not keep the old id's
        // picture.
        SetRow(i, k, nullptr);
        int avatar;
        int frameTime = 0;
        if (t) {
            const AvatarTemplateView::Action* e = t->Find(i);
            if (!e) continue;
            avatar = MakeAvatarId(kPartCategory[k], unsigned(e->avatar));
            frameTime = e->frameTime;
        } else {
            // Look numbers come from tables: a huge one wraps as a 32-bit
            // number instead of overflowing.
            avatar = MakeAvatarId(kPartCategory[k], unsigned(id) * 100u + unsigned(i + 1 + g));
        }
        if (!IsAvatarPartListed(avatar)) continue;
        // Set only once a listed picture turns up, so an id with no pictures does not put the
        // sprite on a mount.
        if (k == 7) mounted = true;
        AvatarPartSet* s = AcquirePartSet(avatar, false);
        if (frameTime > 0) s->frameTime = frameTime;
        SetRow(i, k, s);
    }
    // Gaps are filled from action 0, each cell with its own reference. If action 0 has no picture,
    // the gaps stay null and the part is missing in those actions.
    if (AvatarPartSet* row0 = grid_[0][k])
        for (int i = 1; i < kActions; ++i)
            if (!grid_[i][k]) {
                row0->AddRef();
                SetRow(i, k, row0);
            }
}

void AvatarSprite::ClearPartId(int k) {
    if (k < 0 || k > 8 || partIds_[k] == 0) return;
    ReleaseColumn(k);
    partIds_[k] = 0;
    if (k == 7) mounted = false;
}

// Gives an offset from 0 to 2 that callers add to the first of three neighbouring actions: 8 in
// ResolveAction, 4 in SetTempAction. With weapon kind 3, a request for 9 becomes 10.
int AvatarSprite::GetWeaponVariant() const {
    switch (weaponKind) {
    case 0: return 2;
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 1;
    default: return 0;
    }
}

// Turns a requested action into the one shown. On a mount the body takes the template's ride
// action whatever was asked, and the request only picks the mount's row: 1 for action 1, otherwise
// 0.
int AvatarSprite::ResolveAction(int a) {
    // Read before tempAction is cleared. If temporary action 5 is showing over base 0, a request
    // for 0 then counts as a change and restarts the clock.
    int shown = GetCurrentAction();
    int oldRow = mountRow;
    int d = a;
    if (mounted) {
        d = templateAction < 0 ? 0 : templateAction;
        mountRow = a == 1 ? 1 : 0;
    } else if (riding) {
        d = rideAction;
    } else if (a >= 8 && a <= 10) {
        d = 8 + GetWeaponVariant();
    }
    tempAction = -1;
    holdTimer = -1;
    baseAction = d;
    // Asking again for the action already shown leaves its frame running, so repeated calls do not
    // make the animation stutter.
    if (d != shown) frame = accumulator = 0;
    if (mountRow != oldRow) mountFrame = mountAccumulator = 0;
    ForgetTicks(d != shown, mountRow != oldRow);
    return d;
}

int AvatarSprite::SetAction(int a) {
    if (fixedActionOn) a = fixedAction;
    int d = ResolveAction(a);
    // The passenger follows the driver's resolved action; a cycle of links
    // must not loop forever.
    int hops = 0;
    // The test against this ends a cycle that comes back here; the limit of 16 ends one that does
    // not include this sprite.
    for (AvatarSprite* s = linked; s && s != this && hops < 16; s = s->linked, ++hops) d = s->ResolveAction(d);
    return d;
}

// Plays an action over the base action. RunClocks clears it when its frames run out, and the base
// action shows again from frame 0. A negative value returns to the base action at once.
void AvatarSprite::SetTempAction(int a) {
    int shown = GetCurrentAction();
    if (a >= 4 && a <= 6) a = 4 + GetWeaponVariant();
    holdTimer = -1;
    tempAction = a;
    if (GetCurrentAction() != shown) {
        frame = accumulator = 0;
        ForgetTicks(true, false);
    }
}

// Freezes the body on frame f of action a, or on the last frame when f is negative: with 6 frames,
// -1 becomes 5. A hold timer of 0 keeps it there until an action call or SetHoldTimer changes the
// timer.
void AvatarSprite::HoldFrame(int a, int f) {
    tempAction = -1;
    baseAction = a;
    if (f < 0) {
        // Pictures still decoding: the frame stays negative, and IsReady makes
        // it the last one once they are (a corpse that shows up lies down).
        AvatarPartSet* s = GetPartSet(a, 0);
        if (!s) f = 0;
        else if (s->ready()) f = std::max(0, s->framesPerDirection() - 1);
    }
    accumulator = 0;
    holdTimer = 0;
    frame = f;
    ForgetTicks(true, false);
}

// Not a pure query: it also brings frame into range once the body is ready. Only the body, part 3
// and, when mounted, parts 7 and 8 hold the sprite back; Draw leaves out other parts until they
// are ready.
bool AvatarSprite::IsReady() {
    int a = GetCurrentAction();
    AvatarPartSet* body = GetPartSet(a, 0);
    if (!body || !body->ready()) return false;
    AvatarPartSet* head = GetPartSet(a, 3);
    if (head && !head->ready()) return false;
    int n = body->framesPerDirection();
    // With 4 frames, -1 becomes 3 and 6 becomes 0. The second case arises when the shown set has
    // fewer frames than the one before.
    if (frame < 0) frame = n - 1;
    else if (frame >= n) frame = 0;
    if (mounted) {
        AvatarPartSet* m = GetPartSet(mountRow, 7);
        if (!m || !m->ready()) return false;
        AvatarPartSet* top = GetPartSet(mountRow, 8);
        if (top && !top->ready()) return false;
    }
    return true;
}

bool AvatarSprite::LoadParts() {
    int a = GetCurrentAction();
    if (a == loadedAction_ && mountRow == loadedMountRow_) return true;
    bool done = true;
    for (int k = 0; k < kParts; ++k) {
        AvatarPartSet* s = GetPartSet((k == 7 || k == 8) ? mountRow : a, k);
        // A failed load does not end the loop, so the remaining parts still get their Load call in
        // the same pass.
        if (s && !s->ready() && !s->Load()) done = false;
    }
    if (done) {
        loadedAction_ = a;
        loadedMountRow_ = mountRow;
    }
    return done;
}

void AvatarSprite::MarkPartSets(bool inView) {
    for (auto& row : grid_)
        for (AvatarPartSet* s : row)
            if (s) s->MarkLoad(inView);
}

// Zero holds the frame for good, a positive value counts down and a negative one means no hold.
// From 100 with steps of 60 it holds at 40, then falls below zero and becomes -1.
bool AvatarSprite::PassHoldTimer(int ms) {
    if (holdTimer == 0) return false;
    if (holdTimer > 0) {
        holdTimer -= ms;
        // Landing exactly on 0 must become -1, because 0 would freeze the frame for good.
        if (holdTimer == 0) holdTimer = -1;
        if (holdTimer > 0) return false;
        if (holdTimer < 0) holdTimer = -1;
    }
    return true;
}

// Equal neighbouring ticks are stored as one run: three 16 ms ticks with the same flags make one
// entry with count 3. Past either limit the oldest time is dropped first, a whole run or a single
// tick.
void AvatarSprite::RememberTick(int ms, bool mount, bool body) {
    if (!mount && !body) return;
    PendingRun* last = pending_.empty() ? nullptr : &pending_.back();
    if (last && last->ms == ms && last->mount == mount && last->body == body)
        ++last->count;
    else
        pending_.push_back({ms, mount, body, 1});
    ++pendingTicks_;
    if (pending_.size() > kMaxPendingRuns) {
        pendingTicks_ -= pending_.front().count;
        pending_.erase(pending_.begin());
    } else if (pendingTicks_ > kMaxPendingTicks) {
        --pendingTicks_;
        if (--pending_.front().count == 0) pending_.erase(pending_.begin());
    }
}

// Each run may count for both clocks, so a run goes only when neither flag is left. Restarting the
// body's clock must not cost the mount its waiting time.
void AvatarSprite::ForgetTicks(bool body, bool mount) {
    for (PendingRun& t : pending_) {
        if (body) t.body = false;
        if (mount) t.mount = false;
    }
    auto gone = std::remove_if(pending_.begin(), pending_.end(), [](const PendingRun& t) { return !t.mount && !t.body; });
    for (auto it = gone; it != pending_.end(); ++it) pendingTicks_ -= it->count;
    pending_.erase(gone, pending_.end());
}

void AvatarSprite::RunClocks(int ms, bool mount, bool body) {
    // The mount's clock gets twice the elapsed time and runs even while the body's frame is held.
    if (mount && mounted)
        if (AvatarPartSet* m = GetMountSet()) AdvanceFrameCounter(mountFrame, mountAccumulator, 2 * ms, m->frameTime);
    // A frame run out on an earlier remembered tick may have stopped the clock.
    if (!body || holdTimer == 0) return;
    AvatarPartSet* set = GetActionInfo();
    if (!set) return;
    int shown = GetCurrentAction();
    if (shown == 0) {
        if (animatedBackpack && grid_[0][4])
            AdvanceFrameCounter(backpackFrame, accumulator, int(ms * 0.6666666666666666), grid_[0][4]->frameTime);
        if (animatedWeapon && grid_[0][6]) AdvanceFrameCounter(weaponFrame, accumulator, ms, grid_[0][6]->frameTime);
    }
    if (!AdvanceFrameCounter(frame, accumulator, ms, set->frameTime)) return;
    if (frame >= set->framesPerDirection()) {
        // The base action wraps or, if it plays once, stops on its last frame with the hold timer
        // at 0. With 5 frames, frame 5 becomes 4 and stays. The other branch ends a temporary
        // action, even one equal to the base action.
        if (shown == baseAction && tempAction < 0) {
            if (set->loops) {
                frame = 0;
            } else {
                frame = set->framesPerDirection() - 1;
                holdTimer = 0;
                accumulator = 0;
            }
        } else {
            tempAction = -1;
            frame = 0;
            accumulator = 0;
        }
        return;
    }
    // Reached only by a step that stays inside the action, so the return to frame 0 reports no
    // event. The callback comes last, when the clocks for this tick are settled. 0xFFFF means the
    // frame has no event.
    if (callback_) {
        int e = AvatarFrameEvent(shown, frame, gender);
        if (e != 0xFFFF) callback_(shown, e, callbackUser_);
    }
}

// Readiness is tested for each tick, replayed ones included: a replayed tick can end a temporary
// action and bring up a set still loading, and the later ticks then go back to waiting.
void AvatarSprite::StepClocks(int ms, bool mount, bool body) {
    if (IsReady()) RunClocks(ms, mount, body);
    else RememberTick(ms, mount, body);
}

void AvatarSprite::Tick(int ms) {
    // Called for its correction of frame; the result is not needed here.
    IsReady();
    const Rect& v = GetScene().view;
    if (kind == 1 || (x >= v.x && x <= v.x + v.w && y >= v.y && y <= v.y + v.h)) LoadParts();
    // Fading changes by 0.001 per millisecond, so the way between 0.7 and 1.0 takes 300 ms.
    if (drawMode == 1) fade = std::min(1.0f, fade + ms * 0.001f);
    else if (drawMode == 2) fade = std::max(0.7f, fade - ms * 0.001f);
    const bool mount = mounted;
    // Counted down once per tick, before the replay. Remembered ticks carry their own flags and do
    // not shorten the hold again.
    const bool body = PassHoldTimer(ms);
    if (!pending_.empty() && IsReady()) {
        std::vector<PendingRun> late;
        // Swapped out first because StepClocks may append to pending_ during the loop. The present
        // tick runs after the replay, which keeps time in order.
        late.swap(pending_);
        pendingTicks_ = 0;
        for (const PendingRun& t : late)
            for (int i = 0; i < t.count; ++i) StepClocks(t.ms, t.mount, t.body);
    }
    StepClocks(ms, mount, body);
}

// When mounted, the mount's rectangle stands for the whole sprite. Part 3 adds 40 at the top while
// the bottom edge stays: y 100 with height 60 becomes y 60 with height 100.
void AvatarSprite::GetBounds(Rect& out, int flag) {
    AvatarPartSet* s = mounted ? GetMountSet() : GetActionInfo();
    if (!s) {
        out = {x, y, 0, 0};
        return;
    }
    out = s->GetFrameBounds(x, y, elevation, flag);
    if (partIds_[3]) {
        out.y -= 40;
        out.h += 40;
    }
}

void AvatarSprite::GetPartBounds(Rect& out, int part) {
    AvatarPartSet* s = GetActionInfo();
    if (kind == 1 && s) out = s->GetColumnRect(x, y, elevation, part);
    else GetBounds(out, 0);
}

int AvatarSprite::GetPartCount() {
    AvatarPartSet* s = GetActionInfo();
    return kind == 1 && s ? std::max(1, s->ColumnCount()) : 1;
}

int AvatarSprite::GetSortOffset(int, int part) {
    AvatarPartSet* s = GetActionInfo();
    return kind == 1 && s ? s->GetColumnSortOffset(part) : 0;
}

void AvatarSprite::Draw(int part, int screenX, int screenY, int noExtras) {
    if (!IsReady()) return;
    AvatarPartSet* w = GetActionInfo();
    const Rect& v = GetScene().view;
    int hx = x - v.x, hy = y - v.y - elevation;
    // A screen point counts only when both coordinates are non-zero; otherwise the map position,
    // view and elevation decide.
    if (screenX != 0 && screenY != 0) {
        hx = screenX;
        hy = screenY;
    }
    if (w->isMapObject()) {
        int style = drawStyle;
        uint32_t colour = styleColour;
        // Scenery fading before the player: tinted white with the fade as alpha.
        if ((drawMode == 1 || drawMode == 2) && fade < 1.0f) {
            style = 1;
            // A fade of 0.7 gives alpha 178, so the colour is 0xB2FFFFFF.
            colour = (uint32_t(int(fade * 255.0f)) << 24) | 0x00FFFFFFu;
        }
        w->DrawPart(hx, hy, 0, false, frame, style, colour, secondColour, part, false);
        return;
    }
    DrawOverlays(0);
    int shown = GetCurrentAction();
    int f = FacingIndex(angle);
    int order[15];
    const AvatarDrawOrder* table = &kAvatarOrderDefault[f];
    if (frontSeat && sharedRide) table = &kAvatarOrderDriver[f];
    else if (multiSeat && seat >= 0 && seat <= 4 && IsFamilyA(mountTemplateId)) table = &kAvatarOrderSeatsA[seat][f];
    else if (multiSeat && seat >= 0 && seat <= 4 && IsFamilyB(mountTemplateId)) table = &kAvatarOrderSeatsB[seat][f];
    std::copy(table->e, table->e + 15, order);
    // Only a sprite of a gender sorts its parts by depth (item icons do not).
    if (gender >= 0) {
        bool present[15] = {};
        for (int i = 0; i < 9; ++i) present[i] = GetPartSet(shown, i) != nullptr;
        SortPartsByDepth(order, shown, f, frame, present, gender);
    }

    AvatarFacing rm = AvatarDirectionRow(angle, w->directionRows());
    // The mount's own position, kept because hx and hy move to the rider's seat below.
    int ux = hx, uy = hy;
    AvatarPoint P[5] = {};
    AvatarFacing mr;
    AvatarPartSet* M = nullptr;
    if (mounted && partsShown) {
        M = GetMountSet();
        if (!M || !M->ready()) return;
        mr = AvatarDirectionRow(angle, M->directionRows());
        for (int k = 0; k < 5; ++k) P[k] = M->GetHotspot(mr.row, mr.mirror, mountFrame, k);
        AvatarPoint add = P[0];
        if (sharedRide) add = frontSeat ? P[0] : P[1];
        else if (multiSeat) add = (seat >= 0 && seat <= 4) ? P[seat] : AvatarPoint{0, 0};
        hx += add.x;
        hy += add.y;
        // Keeps the greatest seat height drawn so far, so the value GetTopOffset reads does not
        // bob with the mount's frames. An unmounted draw sets it back to 0.
        topOffset = std::max(topOffset, -P[0].y);
    } else {
        topOffset = 0;
    }
    // A sprite without a seat of its own places seat children from the
    // driver's seat rather than the screen origin.
    AvatarPoint own = (seat >= 0 && seat <= 4) ? P[seat] : P[0];
    bool turned = mounted && partsShown && IsTurnedMount(mountTemplateId);
    // Order entries 0 to 8 are parts, 9 is the linked passenger and 10 to 14 are the children at
    // seats 0 to 4.
    for (int e : order) {
        if (e < 0 || e > 14) return;
        if (e == 9) {
            if (linked && !noExtras) {
                // hx and hy already include this sprite's seat, so only the difference to the
                // other seat is passed. With P[0] (0, -40) and P[1] (-20, -35), a driver passes
                // (-20, 5).
                AvatarPoint d = (frontSeat && sharedRide) ? AvatarPoint{P[1].x - P[0].x, P[1].y - P[0].y}
                                                          : AvatarPoint{P[0].x - P[1].x, P[0].y - P[1].y};
                linked->Draw(part, hx + d.x, hy + d.y, 0);
            }
            continue;
        }
        if (e >= 10) {
            if (multiSeat && !noExtras) {
                auto it = children_.find(e - 10);
                if (it != children_.end() && it->second && it->second != this)
                    it->second->Draw(part, hx - own.x + P[e - 10].x, hy - own.y + P[e - 10].y, 0);
            }
            continue;
        }
        if (e == 4 && ((!frontSeat && !backpackAlways) || turned || multiSeat)) continue;
        if (!showEquipment && e >= 1 && e <= 6) continue;
        AvatarPartSet* s;
        if (e == 7 || e == 8) {
            if (!mounted) continue;
            s = GetPartSet(mountRow, e);
        } else {
            s = GetPartSet(shown, e);
            // Turns the rider back by 90 degrees and stays within the circle: 120 becomes 30, and
            // 30 becomes 300.
            if (turned) rm = AvatarDirectionRow(angle < 90.0f ? angle + 270.0f : angle - 90.0f, w->directionRows());
        }
        // The body is handled ahead of the partsShown test, so a sprite whose parts are hidden
        // still shows its body.
        if (s == w) {
            w->DrawPart(hx, hy, rm.row, rm.mirror, frame, drawStyle, styleColour, 0xFFFF8000u, -1, false);
            continue;
        }
        if (!s || !partsShown || !s->ready()) continue;
        if (e == 7) {
            s->DrawPart(ux, uy, mr.row, mr.mirror, mountFrame, drawStyle, styleColour, secondColour, -1, false);
        } else if (e == 8) {
            // Part 8 is not drawn from its own set: its frame record goes to the mount's set,
            // which draws it as a top layer.
            if (M)
                if (const AvatarFrameRecord* top = s->GetFrameRecord(mr.row, mountFrame))
                    M->DrawTopLayer(ux, uy, *top, mr.row, mountFrame, mr.mirror, drawStyle, styleColour);
        } else {
            // Equipment follows the body's hotspot for the current frame, so it moves along with
            // the animation.
            AvatarPoint h = w->GetHotspot(rm.row, rm.mirror, frame, kPartHotspot[e]);
            int fr = frame;
            if (shown == 0 && (e == 5 || e == 6)) fr = weaponFrame;
            if (shown == 0 && e == 4) fr = backpackFrame;
            s->DrawPart(hx + h.x, hy + h.y, rm.row, rm.mirror, fr, drawStyle, styleColour, secondColour, -1,
                        e == 5 || e == 6);
        }
    }
    DrawOverlays(1);
}

// The mask is relative to the sprite's position. Elevation lifts the picture, so it is added back:
// with position (100, 200) and elevation 10, point (105, 180) tests (5, -10).
bool AvatarSprite::ContainsPoint(int px, int py) {
    AvatarPartSet* body = GetActionInfo();
    const HitMask* mask = body ? body->hitMask() : nullptr;
    if (!mask) return false;
    return mask->Test(px - x, py + elevation - y);
}

void AvatarSprite::GetFacingBounds(Rect& out, int flag) {
    AvatarPartSet* s = mounted ? GetMountSet() : GetActionInfo();
    if (!s) {
        out = {x, y, 0, 0};
        return;
    }
    out = s->GetFacingBounds(angle, x, y, elevation, flag);
    if (partIds_[3]) {
        out.y -= 40;
        out.h += 40;
    }
}

AvatarPoint AvatarSprite::GetAnchor(int which) {
    if (which == 1 || which == 3) {
        Rect r;
        GetBounds(r, 1);
        // Bounds are in map coordinates, so the position is subtracted to give a relative point.
        return {r.x + r.w / 2 - x, which == 1 ? r.y - y : r.y + r.h / 2 - y};
    }
    if (which == 2) {
        AvatarPartSet* w = GetActionInfo();
        if (!w || !w->ready()) return {0, -80};
        AvatarFacing rm = AvatarDirectionRow(angle, w->directionRows());
        return w->GetHotspot(rm.row, rm.mirror, frame, 3);
    }
    return {0, 0};
}

void AvatarSprite::TurnChildrenToward(float dx, float dy) {
    for (auto& [key, child] : children_)
        if (child) child->SetAngleFromVector(dx, dy);
}

void AvatarSprite::TurnLinkedToward(float dx, float dy) {
    if (linked) linked->SetAngleFromVector(dx, dy);
}

// Adding the sprite to itself is refused because drawing it would recurse without end. The pointer
// must stay valid until ClearOverlays or the sprite's end.
void AvatarSprite::AddOverlay(SceneObject* object, int overlayLayer) {
    if (object && object != this) overlays_.push_back({object, overlayLayer});
}

void AvatarSprite::DrawOverlays(int overlayLayer) {
    if (!overlaysShown) return;
    for (const Overlay& o : overlays_)
        if (o.layer == overlayLayer) o.object->DrawAllParts();
}

void AvatarSprite::DrawWith(int style, uint32_t colour, int action, int f) {
    int oldStyle = drawStyle, oldTemp = tempAction, oldFrame = frame;
    uint32_t oldColour = styleColour;
    bool oldMounted = mounted;
    drawStyle = style;
    styleColour = colour;
    if (action >= 0) tempAction = action;
    if (f >= 0) frame = f;
    // Unmounted before LoadParts, so neither loading nor IsReady waits for a mount. The action
    // must be set by then too, as LoadParts loads the one shown.
    mounted = false;
    if (LoadParts()) Draw(0, 0, 0, 1);
    drawStyle = oldStyle;
    styleColour = oldColour;
    tempAction = oldTemp;
    frame = oldFrame;
    mounted = oldMounted;
}

void AvatarSprite::DrawAt(int style, uint32_t colour, int action, int f) {
    Rect& v = GetScene().view;
    Rect old = v;
    // With the view's origin at zero, Draw's map-to-screen step leaves x and y as they are. The
    // view belongs to the scene, so it is put back right after the draw.
    v.x = v.y = 0;
    DrawWith(style, colour, action, f);
    v = old;
}

// While mounted, this depends on topOffset from the last Draw. With topOffset 45 and elevation 0
// the result is 145, or 115 when the ride action is 2 or 12.
int AvatarSprite::GetTopOffset() const {
    if (mounted) {
        if (!GetMountSet()) return 100;
        return topOffset + elevation + ((templateAction == 2 || templateAction == 12) ? 70 : 100);
    }
    if (partIds_[3]) return 100;
    AvatarPartSet* body = GetActionInfo();
    return body ? body->anchorY() + elevation : 100;
}
