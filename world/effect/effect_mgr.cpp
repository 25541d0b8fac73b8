/*
 * Creates, advances and frees short-lived effects in the world and on widgets, and draws the
 * notice, the markers and the tracked HP bar. World objects sit in numbered slots: AddObject fills
 * one, Update ticks it and frees it when dead, and AddObjectsToDrawList passes the rest to the
 * scene. Owned effects must first pass a load check in CreateEffectObject. Widget effects are kept
 * by widget id and have their own update and draw calls, separate from Update. The constructor
 * registers the manager as the instance and as the scene's marker painter, and the destructor
 * undoes both.
 */
#include "world/effect/effect_mgr.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/avatar_id.h"
#include "core/log.h"
#include "core/profiler.h"
#include "core/random.h"
#include "display/include/display.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/effect.h"
#include "gfx/frame_clock.h"
#include "gfx/sprite_image.h"
#include "ui/classes/rich_text.h"
#include "world/skill/rpg_attrib.h"

namespace {

EffectMgr* g_instance = nullptr;

constexpr int kEffectAvatarKind = 201;
// The index matters: 0 is the shadow, 1 and 2 are the target markers, 3 is the icon flash.
constexpr int kMarkerIds[4] = {9000, 9001, 9002, 9005};

const char* const kPreloaded[] = {
    "刀光1.eff", "枪光.eff", "杖光.eff", "双刺光.eff", "BFX004.eff", "BFX005.eff",
    "BFX006.eff", "BFX007.eff", "补血.eff", "补魔法.eff", "guaiwudansheng.eff", "01.eff",
    "02.eff", "03.eff", "04.eff", "05.eff", "06.eff", "冰系聚气.eff", "冰系聚气结束.eff",
};
// Indexed by the value given to EffectFileByKind for kinds 5 and 6, so the order must not change.
const char* const kElements[7] = {"冰", "火", "电", "地", "暗", "风", "光"};

// The draw list reaches the manager's shadow and target markers through this.
class Markers final : public ISceneMarkers {
public:
    void DrawShadow(SceneObject& o) override {
        if (g_instance) g_instance->DrawShadow(o.x, o.y);
    }
    void DrawTargetMarker(SceneObject& o, int kind) override {
        if (g_instance) g_instance->DrawTargetMarker(o.x, o.y, kind);
    }
};
Markers g_markers;

}  // namespace

EffectMgr* EffectMgr::Instance() { return g_instance; }

EffectMgr::EffectMgr(IDisplay* display) : display_(display) {
    static std::atomic<uint64_t> managers{0};
    // Ids start at 1 and are not reused, so an ImageRef with owner 0, or one filled under an
    // earlier manager, is looked up again.
    cacheId_ = ++managers;
    g_instance = this;
    specialName_.clear();
    for (int i = 0; i < 4; ++i) {
        markers_[i] = std::make_unique<AvatarSprite>();
        markers_[i]->SetAvatar(MakeAvatarId(kEffectAvatarKind, unsigned(kMarkerIds[i])));
    }
    ripple_ = std::make_unique<CursorRipple>(display);
    LoadCommonImages();
    for (const char* file : kPreloaded)
        if (Effect* e = NewEffect(file, false)) preloaded_.push_back(e);
    LogMessage("load 10000000000 ok.");
    specialTime_ = 0;
    perform_ = 0;
    LoadServerEffects();
    SetSceneMarkers(&g_markers);
}

EffectMgr::~EffectMgr() {
    // The scene is detached first, so it cannot ask for markers while the manager is being taken
    // apart.
    SetSceneMarkers(nullptr);
    for (TimedSceneObject* o : objects_) delete o;
    for (auto& [k, o] : objects2_) delete o;
    objects_.clear();
    objects2_.clear();
    // Miss marks are made from the shared miss_ picture, so the scene objects go before the common
    // images are released.
    ReleaseCommonImages();
    for (Effect*& e : preloaded_) DeleteEffect(e);
    for (auto& [k, e] : keyed_) DeleteEffect(e);
    ClearUiEffects();
    if (g_instance == this) g_instance = nullptr;
}

// --- scene objects ---

int EffectMgr::AddObject(TimedSceneObject* object) {
    if (!object) return -1;
    // The first empty slot is reused, so a slot number names its object only while that object
    // lives; later it may belong to another.
    for (size_t i = 0; i < objects_.size(); ++i)
        if (!objects_[i]) {
            objects_[i] = object;
            return int(i);
        }
    objects_.push_back(object);
    return int(objects_.size() - 1);
}

int EffectMgr::CountObjects() const {
    return int(std::count_if(objects_.begin(), objects_.end(), [](auto* o) { return o != nullptr; }));
}

// An emptied slot inside the range also gives null, but without a log entry.
TimedSceneObject* EffectMgr::GetObject(int slot) const {
    if (slot < 0 || slot >= int(objects_.size())) {
        LogError("effect object slot %d out of range (%d slots)", slot, int(objects_.size()));
        return nullptr;
    }
    return objects_[size_t(slot)];
}

void EffectMgr::DeleteObject(int slot) {
    if (!GetObject(slot)) return;
    delete objects_[size_t(slot)];
    // The slot is emptied, not erased, so the numbers of the other objects stay valid.
    objects_[size_t(slot)] = nullptr;
}

void EffectMgr::SetObjectFlag(int slot, int value) {
    if (TimedSceneObject* o = GetObject(slot)) o->shown = value != 0;
}

void EffectMgr::ClearObjects() {
    for (TimedSceneObject* o : objects_) delete o;
    for (auto& [k, o] : objects2_) delete o;
    objects_.clear();
    objects2_.clear();
    wearAlpha_ = 0;
}

void EffectMgr::AddObjectsToDrawList() {
    for (TimedSceneObject* o : objects_)
        if (o) o->AddToDrawList();
}

// --- effect objects ---

bool EffectMgr::AllowOwnedEffect(const char* file, int ownerId) {
    // Mode 2 refuses every owned effect, modes 1 and 3 apply the budget, and other modes allow
    // all.
    if (perform_ == 2) return false;
    if (perform_ != 1 && perform_ != 3) return true;
    IEffectActors& actors = EffectActors();
    const int count = actors.CountAttachedEffects() + CountObjects();
    // The profiler's budget at the rate of the last frame the game data ticked.
    const int capacity = GetEffectBudget();
    if (capacity == 0) return false;
    if (perform_ == 3) {
        char line[128];
        std::snprintf(line, sizeof line, "cpu占用率:%d, 当前数量:%d, 当前容量:%d", GetSystemCpuUsage(), count,
                      capacity);
        EffectShowSysMsg(line);
    }
    // With a capacity of 50, the check still passes at a count of 50; from 51 on, only effects of
    // the main player or the player's current target go on to the tests below.
    if (count <= capacity) return true;
    const int player = actors.GetMainPlayerId();
    if (player == 0) return true;
    const int target = actors.GetMainPlayerTargetId();
    EffectActorView view;
    const bool isTarget = target != 0 && ownerId == target && actors.FindActor(target, view);
    if (ownerId != player && !isTarget) return false;
    // An owner with three attached effects may get a fourth, but no fifth, and not a file it
    // already carries.
    if (actors.GetAttachedEffectCount(ownerId) > 3) return false;
    return !actors.HasAttachedEffect(ownerId, file);
}

EffectObject* EffectMgr::CreateEffectObject(const char* file, int x, int y, int loop, float facing, int ownerId) {
    if (!file) return nullptr;
    if (ownerId != 0 && !AllowOwnedEffect(file, ownerId)) return nullptr;
    // The new object belongs to the caller until it is handed to AddObject.
    auto* o = new EffectObject(file, x, y, loop, facing);
    o->name = file;
    return o;
}

int EffectMgr::AddEffect(const char* file, int x, int y, float facing) {
    return AddObject(CreateEffectObject(file, x, y, -1, facing, 0));
}

std::string EffectMgr::EffectFileByKind(int kind, int value) {
    char name[256];
    switch (kind) {
    case 0: {
        static const char* const kGlow[4] = {"刀光1.eff", "枪光.eff", "双刺光.eff", "杖光.eff"};
        return value >= 1 && value <= 4 ? kGlow[value - 1] : "";
    }
    case 1:
        if (value > 0) return "BFX007.eff";
        // The remainder 0 to 2 plus 4, padded to three digits, picks BFX004, BFX005 or BFX006.
        std::snprintf(name, sizeof name, "BFX%.3d.eff", YxRand() % 3 + 4);
        return name;
    case 2: return "补血.eff";
    case 3: return "补魔法.eff";
    case 4: return "guaiwudansheng.eff";
    case 5:
    case 6:
        if (value < 0 || value > 6) return "";
        std::snprintf(name, sizeof name, kind == 5 ? "%s系聚气.eff" : "%s系聚气结束.eff", kElements[value]);
        return name;
    case 7:
        // File numbers start at 1, so value 0 gives 神明1.eff.
        std::snprintf(name, sizeof name, "神明%d.eff", value + 1);
        return name;
    default: return "";
    }
}

EffectObject* EffectMgr::CreateEffectByKind(int kind, int value, int x, int y, int loop, float facing, int ownerId) {
    const std::string file = EffectFileByKind(kind, value);
    if (file.empty()) return nullptr;
    return CreateEffectObject(file.c_str(), x, y, loop, facing, ownerId);
}

int EffectMgr::AddFlyingNumber(int value, int style, int x, int y, int otherX, int otherY, int delay) {
    auto* n = new FlyingNumber(value, style, x, y, otherX, otherY);
    n->delay = delay;
    return AddObject(n);
}

int EffectMgr::AddMissMark(int x, int y, int delay) { return AddObject(new MissMarker(miss_, x, y, delay)); }

// The object is not put in a slot here; the caller owns it and decides whether to add it.
SpriteObject* EffectMgr::CreateImageObject(const char* path, int x, int y, int frameTime) {
    return new SpriteObject(display_, path ? path : "", x, y, frameTime);
}

int EffectMgr::ShowEffectPattern(const uint8_t* pattern, int n, int spacing, int, int ownerId) {
    if (!pattern || ownerId == 0 || n < 1) return spacing;
    // The pattern is n rows of n bytes; larger sizes are refused rather than
    // read past what any caller hands in.
    if (n > kMaxPattern) {
        LogError("effect pattern of size %d refused (at most %d)", n, kMaxPattern);
        return spacing;
    }
    EffectActorView owner;
    if (!EffectActors().FindActor(ownerId, owner)) return spacing;
    static const char* const kFiles[3] = {"心形特效.eff", "星形特效.eff", "圆形特效.eff"};
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const uint8_t v = pattern[r * n + c];
            if (v < 1 || v > 3) continue;
            // With n 5 and spacing 20, columns run from 105 to 25 left of the owner, and rows from
            // 50 above to 30 below.
            const int px = owner.x + c * spacing - (spacing + 1) * n;
            const int py = owner.y + r * spacing - (n * spacing) / 2;
            // Owner 0 skips the load check, so the result cannot be null and its duration can be
            // set at once.
            EffectObject* o = CreateEffectObject(kFiles[v - 1], px, py, 1, 0, 0);
            o->duration = 10000;
            AddObject(o);
        }
    return spacing;
}

// --- notice ---

void EffectMgr::ShowNotice(const char* text, int lines) {
    notice_ = text ? text : "";
    noticeLines_ = lines;
    noticeStart_ = GetTick();
    noticeShown_ = true;
}

void EffectMgr::DrawNotice() {
    if (!noticeShown_) return;
    // The unsigned difference stays right when the tick counter wraps. Expiry is noticed only
    // here, so NoticeShown stays true until the next draw.
    if (GetTick() - noticeStart_ > uint32_t(kNoticeMs)) {
        noticeShown_ = false;
        notice_.clear();
        return;
    }
    IEffectActors& actors = EffectActors();
    EffectActorView player;
    const int id = actors.GetMainPlayerId();
    if (!display_ || id == 0 || !actors.FindActor(id, player)) return;
    const Rect& v = GetScene().view;
    const int screenW = display_->GetWidth();
    const int lines = std::max(1, noticeLines_);
    const int x = player.x - v.x - screenW / 2;
    // Each extra line lifts the start by 16, so the last line keeps its height: one line starts at
    // -40, three start at -72 and end at -40.
    int y = player.y - 12 - player.topOffset - v.y - 40 + 16 - 16 * lines;
    size_t at = 0;
    // A text ending in a newline leaves at equal to the size, which still points at the
    // terminating zero and draws as an empty line.
    for (int line = 0; line < lines && at <= notice_.size(); ++line) {
        const char* rest = notice_.c_str() + at;
        static constexpr int kShift[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        // Four black copies, each one pixel off, form an outline; they must come before the
        // coloured text, which covers their middle.
        for (const auto& s : kShift) display_->DrawTextBox(x + s[0], y + s[1], screenW, 16, rest, 12, 0, 0xFF000000u, 1);
        display_->DrawTextBox(x, y, screenW, 16, rest, 12, 0, 0xFFFF5A5Au, 1);
        const size_t nl = notice_.find('\n', at);
        if (nl == std::string::npos) break;
        at = nl + 1;
        y += 16;
    }
}

// --- UI effects ---

void EffectMgr::AddUiEffect(int widgetId, const char* file, int offsetX, int offsetY, int loop, int delay) {
    Effect* e = NewEffect(file ? file : "", false);
    if (!e) return;
    e->loopOverride = loop;
    UiEffectEntry entry;
    entry.delay = delay;
    entry.loop = loop;
    entry.offsetX = offsetX;
    entry.offsetY = offsetY;
    // The entry now owns the effect. Entries are copied as plain pointers, so whoever removes one
    // must delete its effect exactly once.
    entry.effect = e;
    uiEffects_[widgetId].push_back(entry);
}

void EffectMgr::AddUiEffectByPath(const char* path, const char* file, int offsetX, int offsetY, int loop, int delay) {
    const int id = EffectFindWidget(path);
    if (id == 0) return;
    AddUiEffect(id, file, offsetX, offsetY, loop, delay);
}

void EffectMgr::RemoveUiEffects(int widgetId) {
    auto it = uiEffects_.find(widgetId);
    if (it == uiEffects_.end()) return;
    for (UiEffectEntry& e : it->second) DeleteEffect(e.effect);
    uiEffects_.erase(it);
}

void EffectMgr::RemoveUiEffectsByPath(const char* path) {
    const int id = EffectFindWidget(path);
    if (id != 0) RemoveUiEffects(id);
}

void EffectMgr::ClearUiEffects() {
    for (auto& [id, list] : uiEffects_)
        for (UiEffectEntry& e : list) DeleteEffect(e.effect);
    uiEffects_.clear();
}

const std::vector<UiEffectEntry>* EffectMgr::GetUiEffects(int widgetId) const {
    auto it = uiEffects_.find(widgetId);
    return it == uiEffects_.end() ? nullptr : &it->second;
}

void EffectMgr::UpdateUiEffects(int ms) {
    for (auto it = uiEffects_.begin(); it != uiEffects_.end();) {
        auto& list = it->second;
        for (auto e = list.begin(); e != list.end();) {
            if (e->delay > 0) {
                // Time left over from the delay is dropped: a delay of 30 with a step of 50
                // becomes 0, and the effect first advances in the next update.
                e->delay = std::max(0, e->delay - ms);
                ++e;
                continue;
            }
            if (e->effect) e->effect->Advance(ms);
            if (!e->effect || e->effect->IsFinished()) {
                if (e->effect) DeleteEffect(e->effect);
                e = list.erase(e);
            } else {
                ++e;
            }
        }
        // A widget whose last effect ended loses its entry, so GetUiEffects gives null for it, not
        // an empty list.
        it = list.empty() ? uiEffects_.erase(it) : std::next(it);
    }
}

void EffectMgr::DrawUiEffects(int widgetId, int originX, int originY) {
    auto it = uiEffects_.find(widgetId);
    if (it == uiEffects_.end()) return;
    for (UiEffectEntry& e : it->second) {
        // Entries still waiting are skipped; the others are painted in the order added, so later
        // ones lie on top.
        if (e.delay != 0 || !e.effect) continue;
        const int n = e.effect->GetLayerCount();
        for (int l = 0; l < n; ++l) e.effect->DrawLayer(-(e.offsetX + originX), -(e.offsetY + originY), l, false);
    }
}

void EffectMgr::DrawKeyedEffect(const char* file, int offsetX, int offsetY, int number) {
    if (!file) return;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "pwd%d", number);
    // The number keeps several running copies of one file apart: a.eff with number 2 is stored as
    // a.effpwd2.
    const std::string key = std::string(file) + suffix;
    auto it = keyed_.find(key);
    if (it == keyed_.end()) {
        // The first call only loads; drawing starts with the second. A failed load is not stored,
        // so the next call tries again.
        if (Effect* e = NewEffect(file, false)) {
            e->loopOverride = 1;
            keyed_[key] = e;
        }
        return;
    }
    Effect* e = it->second;
    const int n = e->GetLayerCount();
    for (int l = 0; l < n; ++l) e->DrawLayer(-offsetX, -offsetY, l, false);
    // Drawing also moves the animation on, so a key drawn twice in one frame runs at double speed.
    e->Advance(int(GetFrameTime()));
}

// --- frame ---

void EffectMgr::Update(int ms) {
    UpdateWearWarnings(ms);
    // The reference points into the vector, so a Tick must not call AddObject: growth could move
    // the storage under it.
    for (TimedSceneObject*& o : objects_) {
        if (!o) continue;
        o->Tick(ms);
        if (!o->alive) {
            delete o;
            o = nullptr;
        }
    }
    if (trackedActor_ > 0) {
        if (trackedTime_ <= ms)
            trackedActor_ = 0;
        else
            trackedTime_ -= ms;
    }
    for (HeadBubble& b : bubbles_) {
        if (b.actorId <= 0) continue;
        b.elapsed += ms;
        // Setting the actor to 0 is what marks the bubble as free.
        if (b.elapsed >= b.duration) b.actorId = 0;
    }
    // Map weather stands still while special weather is present, and goes on from where it was
    // afterwards.
    if (specialWeather_)
        specialWeather_->Tick(ms);
    else if (weather_)
        weather_->Tick(ms);
    // The special weather goes off in the update after its time ran out.
    if (specialTime_ > 0) {
        specialTime_ -= ms;
    } else {
        specialTime_ = 0;
        // This branch runs in each update with no time left; the test limits the call to when
        // there is something to switch off.
        if (specialWeather_ || !specialName_.empty()) SetSpecialWeather(nullptr);
    }
    const uint32_t now = GetTick();
    for (auto it = timedSprites_.begin(); it != timedSprites_.end();) {
        if (now - it->second.lastUse >= 10001u) {
            // The number pointers only borrow pictures from this map, so they must be cleared
            // before the release or they would dangle.
            if (it->second.image == numberDigits_) numberDigits_ = nullptr;
            if (it->second.image == numberSign_) numberSign_ = nullptr;
            it->second.image->Release();
            it = timedSprites_.erase(it);
        } else {
            ++it;
        }
    }
}

void EffectMgr::DrawShadow(int x, int y) {
    AvatarSprite& s = *markers_[0];
    s.x = x;
    s.y = y;
    s.DrawWith(0, 0, -1, -1);
}

void EffectMgr::DrawTargetMarker(int x, int y, int kind) {
    // Only three markers exist; other kinds show none.
    if (kind < 0 || kind > 2) return;
    // Kinds 1 and 2 share one sprite and differ only in how it is drawn below.
    AvatarSprite& s = *markers_[kind == 0 ? 1 : 2];
    // The frame moves on every tenth call, not by time, and the counter is shared by all target
    // markers.
    if (++markerCalls_ % 10 == 0) ++markerFrame_;
    int count = 1;
    if (AvatarPartSet* set = s.GetActionInfo()) count = std::max(1, set->framesPerDirection());
    // The two sprites may differ in frame count, so the shared frame is wrapped for the one in
    // use; the minimum of 1 prevents a division by zero.
    markerFrame_ %= count;
    s.x = x;
    s.y = y;
    if (kind == 2)
        s.DrawWith(1, 0xFF808080u, -1, markerFrame_);
    else
        s.DrawWith(0, 0, -1, markerFrame_);
}

void EffectMgr::DrawTrackedHpBar(int viewX, int viewY) {
    if (trackedActor_ == 0 || !display_) return;
    EffectActorView a;
    if (!EffectActors().FindActor(trackedActor_, a)) {
        // An actor that can no longer be found ends the tracking, while one in another life state
        // only hides the bar for now.
        trackedActor_ = 0;
        return;
    }
    if (a.lifeState != 1) return;
    const int percent = HpPercent(a.hp, a.maxHp);
    const Rect& b = a.avatarBounds;
    // The bar is 100 wide, so taking off 50 centres it: bounds at 200 with width 60 and a view at
    // 100 give 80, and the bar spans 80 to 180 around 130.
    const int x = b.w / 2 + b.x - viewX - 50;
    const int y = b.y - viewY - 20;
    display_->FillRect(x, y, 100, 5, 0x80008000u);
    // One pixel stands for one percent, so 40 percent fills 40 of the 100 pixels.
    display_->FillRect(x, y, percent, 5, 0xE0FF0000u);
}
