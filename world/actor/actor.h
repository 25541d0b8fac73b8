#pragma once
// Actor: every character or object standing on the map (players, NPCs,
// monsters, items on the ground, pets, pet groups and footprints). It owns
// its avatar sprite, its effects, its attributes and its 240 status slots,
// walks its path once per frame and answers the hit tests of picking. The
// actor manager creates, updates and releases actors; the network handlers
// change them through the setters.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "gfx/ref_object.h"
#include "world/skill/rpg_attrib.h"
#include "world/skill/rpg_state.h"

class AvatarSprite;
class CActorTemplate;
class MovePath;
class TimedSceneObject;
class EffectObject;
class ActorOverlay;
class PlayerActor;

enum ActorKind : uint32_t {
    kActorPlayer = 0,
    kActorNpc = 1,
    kActorMonster = 2,
    kActorDrop = 3,
    kActorPet = 4,
    kActorPetGroup = 5,
    kActorFootmark = 6,
};

// Life states: a corpse still stands (and fades, for monsters); a removed
// actor is skipped by every finder and released by the manager.
enum ActorLife : int32_t { kLifeDead = 0, kLifeAlive = 1, kLifeRemoved = 2 };

// Events of HandleEvent.
enum ActorEvent : int {
    kEventDie = 1,
    kEventRevive = 2,
    kEventShowUp = 3,
    kEventRemove = 4,
    kEventHurt = 5,
    kEventHighlight = 6,
    kEventTint = 9,
    kEventStand = 10,
    kEventRelive = 11,
    kEventFaceActor = 12,
    kEventFaceHome = 13,
};

// Sprite actions the actor code plays.
enum ActorActionCode : int {
    kActionStand = 0,
    kActionWalk = 1,
    kActionSit = 2,
    kActionDie = 3,
    kActionAttack = 4,
    kActionMagic = 7,
    kActionPrepare = 8,
    kActionHurt = 11,
    kActionHand = 13,
    kActionStall = 14,
};

// The named effect slots; each holds one owned effect object or nothing.
enum ActorEffectSlot : int {
    kSlotTradeMark,
    kSlotGathering,
    kSlotHead,
    kSlotSuitB,
    kSlotSuit,
    kSlotSuitGlow,
    kSlotLookSoul,
    kSlotNamed,
    kSlotShoeSoul,
    kSlotFaceSoul,
    kSlotGloveSoul,
    kSlotBackSoul,
    kSlotClothSoul,
    kSlotNeckStand,
    kSlotNeckWalk,
    kSlotWeaponAFront,
    kSlotWeaponABack,
    kSlotWeaponB,
    kSlotCapSoul,
    kEffectSlotCount,
};

// The soul kinds that carry an item id and a hide switch.
enum SoulKind : int { kSoulShoe, kSoulGlove, kSoulBack, kSoulCap, kSoulCloth, kSoulNeck, kSoulFace, kSoulKindCount };

struct SoulEffectState {
    int32_t itemId = 0;
    bool hidden = false;
    int32_t hideValue = 0;  // the value the player set (non-zero: hidden)
};

// An effect that skills, attacks and hits attach to the actor: at a point,
// following an actor's anchor, or flying from a source to a target.
struct AttachedEffect {
    std::unique_ptr<EffectObject> effect;  // null: a free entry
    int32_t sourceId = 0;                  // 0: the fixed point below
    int32_t sourceAnchor[2] = {0, 0};      // anchor kind, or the map point
    int32_t targetId = 0;
    int32_t targetAnchor[2] = {0, 0};
    float delay = 0.0f;  // seconds
    float elapsed = 0.0f;
    float flightTime = 0.0f;
    bool flying = false;
};

struct SoundTimer {
    int32_t soundId = -1;  // -1: a free entry
    float delay = 0.0f;    // seconds
    int32_t loud = 0;
};

struct TitleEffect {
    std::unique_ptr<EffectObject> effect;
    int32_t startDelay = 0;  // ms
    int32_t height = 0;
};

struct TimedModifier {
    int32_t key = 0;
    int32_t value = 0;
    int32_t timeLeft = 0;  // ms
};

struct PointXY {
    int32_t x = 0, y = 0;
    // sqrt(x*x + y*y) truncated, products in 64 bits.
    static int32_t Length(const PointXY& v);
    PointXY& CopyFrom(const PointXY& other) {
        x = other.x;
        y = other.y;
        return *this;
    }
};

// The actor's status table (7.7 KB), made on first use: most actors never
// carry a state, and the frame of one without a table reads nothing of it.
// Until it is made it answers as an empty table does, "may run" included.
class ActorStates {
public:
    CRPGStateTable& Table();
    const CRPGStateTable& Table() const;
    // The table if made (only to ask for its memory ahead).
    const CRPGStateTable* Peek() const { return table_.get(); }
    bool MayRun() const { return table_ ? table_->MayRun() : mayRun_; }
    void MarkNoneRunning() {
        if (table_)
            table_->MarkNoneRunning();
        else
            mayRun_ = false;
    }
    bool HasState(int index) const { return table_ && table_->HasState(index); }
    bool IsIncapacitated() const { return table_ && table_->IsIncapacitated(); }
    RPGStateSlot* GetSlot(int index) { return Table().GetSlot(index); }
    const RPGStateSlot* GetSlot(int index) const { return Table().GetSlot(index); }
    void Reset() {
        if (table_) table_->Reset();
    }
    void Release() {
        if (table_) table_->Release();
    }
    void ReleaseLower() {
        if (table_) table_->ReleaseLower();
    }
    operator const CRPGStateTable&() const { return Table(); }

private:
    std::unique_ptr<CRPGStateTable> table_;
    bool mayRun_ = true;  // the table's answer until it is made
};

class Actor : public RefObject {
public:
    static constexpr int kNameSize = 32;
    static constexpr int kCaptionSize = 64;
    static constexpr int kMaxSpeedCapped = 200;
    static constexpr uint32_t kCorpseFadeStartMs = 4000;
    static constexpr uint32_t kCorpseRemoveMs = 6000;

    // Players, NPCs, monsters and pets: a body template.
    Actor(int32_t id, CActorTemplate* tmpl, uint32_t kind);
    // Drops and footmarks: one avatar id.
    Actor(int32_t id, int32_t avatarId, uint32_t kind, bool byAvatar);

    // ---- virtual operations ----
    virtual void Update(int ms);
    virtual void Draw();
    // Event 12 takes the id of the actor to face as its value.
    virtual void HandleEvent(int event, int32_t value, int flag);
    virtual uint32_t GetNameColor();
    virtual int32_t GetMoveSpeed();
    virtual bool HitTest(int px, int py);
    virtual int64_t DistanceSqTo(int px, int py);
    virtual bool StepPath(int index);
    virtual void GetDisplayName(char* buffer, int size);
    virtual void GetSubTitle(char* buffer, int size);

    // ---- identity ----
    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    uint32_t GetKind() const { return kind_; }
    bool IsPlayer() const { return kind_ == kActorPlayer; }
    bool IsMainPlayer() const;
    int32_t GetTypeId() const { return typeId_; }
    void SetTypeId(int32_t id) { typeId_ = id; }
    const char* GetName() const { return name_; }
    void SetName(const char* text);
    CActorTemplate* GetTemplate() const { return template_; }
    uint64_t GetSerial() const { return serial_; }

    // ---- state ----
    CRPGAttrib& Attrib() { return attrib_; }
    const CRPGAttrib& Attrib() const { return attrib_; }
    CRPGStateTable& States() { return states_.Table(); }
    const CRPGStateTable& States() const { return states_.Table(); }
    AvatarSprite* GetSprite() const { return sprite_.get(); }
    ActorOverlay* GetOverlay() const { return overlay_.get(); }
    int32_t GetLifeState() const { return lifeState_; }
    void SetLifeState(int32_t state);
    uint32_t SinceLifeSet() const;
    int16_t GetBattleSide() const { return battleSide_; }
    void SetBattleSide(int16_t side) { battleSide_ = side; }
    bool IsShown() const { return shown_; }
    void SetShown(bool shown) { shown_ = shown; }
    uint8_t GetServerFlag() const { return serverFlag_; }
    void SetServerFlag(uint8_t flag) { serverFlag_ = flag; }
    bool IsRaisedHead() const { return raisedHead_; }
    void SetRaisedHead(bool on) { raisedHead_ = on; }
    int32_t GetQuizState() const { return quizFlag_; }
    void SetQuizState(int32_t value) { quizFlag_ = value; }
    bool IsInView() const { return inView_; }
    void SetInView(bool flag);
    void SetSpeedCap(bool on) { speedCap_ = on; }
    bool HasSpeedCap() const { return speedCap_; }
    const int32_t* GetFamilyKey() const { return familyKey_; }
    void SetFamilyKey(int32_t k0, int32_t k1) {
        familyKey_[0] = k0;
        familyKey_[1] = k1;
    }

    // ---- position, path and facing ----
    int32_t X() const { return pos_.x; }
    int32_t Y() const { return pos_.y; }
    const PointXY& GetPosition() const { return pos_; }
    void SetPosition(int x, int y);
    // (x, y - extra - the sprite's top offset); 70 px higher with a raised head.
    void GetHeadPoint(PointXY& out, int extra) const;
    MovePath& Path() { return *path_; }
    int32_t GetPathIndex() const { return pathIndex_; }
    bool IsWalking() const { return pathIndex_ >= 0; }
    // Starts walking the filled path (waypoint 0 is the start).
    virtual void StartPath();
    // Ends the walk where the actor stands.
    void StopPath();
    void FaceTo(int x, int y);
    void FaceToActor(const Actor& other);
    void SetDirection(float angle);
    float GetDirection() const;

    // ---- speeds and timers ----
    int32_t GetAttackSpeed() const;
    void SetTimedModifier(int32_t key, int32_t value, int32_t durationMs);
    const std::vector<TimedModifier>& GetTimedModifiers() const { return modifiers_; }
    void SetAttackSpeedBonus(int32_t percent, int32_t ms) {
        attackBonusPercent_ = percent;
        attackBonusTime_ = ms;
    }
    void SetCastTimeBonus(int32_t percent, int32_t ms) {
        castBonusPercent_ = percent;
        castBonusTime_ = ms;
    }
    int32_t GetCastTimeBonusPercent() const { return castBonusTime_ > 0 ? castBonusPercent_ : 0; }
    void SetControlState(int32_t flags, int32_t durationMs);
    int32_t GetControlFlags() const { return controlFlags_; }
    bool HasLostControl() const { return (controlFlags_ & 0x2F) != 0; }
    void AddHitNumber();
    int32_t NextHitNumberDelay() const;
    int32_t GetCastHoldTime() const { return castHoldTime_; }
    void SetCastHoldTime(int32_t ms) { castHoldTime_ = ms; }
    uint32_t GetIdleTime() const { return idleTimer_; }

    // ---- pet display bytes ----
    // The first ("IsNotHide"): the owner lets other players see the pet (code
    // 1039 of message 17, SetPetCanNotHide). The second ("IsNotHideOpen"):
    // a player's see-all flag from his appearance; on a pet it must be clear
    // for others to see it.
    void SetNotHide(bool flag) { petVisible_ = flag; }
    bool IsNotHide() const { return petVisible_; }
    void SetCanNotHide(bool flag) { petCanNotHide_ = flag; }
    bool CanNotHide() const { return petCanNotHide_; }

    bool HasAvatarPart(int part) const;
    bool IsOverweight() const;

    // ---- values the server's state changes set ----
    // A byte the server sends for the riders of a vehicle; kept apart from
    // the rider list so it can never stand for its size.
    void SetPassengerCount(int32_t n) { passengerCount_ = n; }
    int32_t GetPassengerCount() const { return passengerCount_; }
    void SetPkMode(int32_t mode) { pkMode_ = mode; }
    int32_t GetPkMode() const { return pkMode_; }
    // A timed action shown with a percentage (0 when none runs).
    void SetProgressAction(int32_t kind, int32_t percent, int32_t facingId) {
        progressKind_ = kind;
        progressPercent_ = percent;
        progressFacing_ = facingId;
    }
    int32_t GetProgressKind() const { return progressKind_; }
    int32_t GetProgressPercent() const { return progressPercent_; }
    // Values of the appearance message no drawing reads, kept with the actor
    // for the modules that ask for them (the record's own field names).
    struct AppearValues {
        int32_t value1 = 0, value2 = 0;  // players: the pair after the master name; monsters: the pair after its texts
        int32_t keptInt = 0;             // players
        int16_t keptValue = 0;           // players
        uint8_t keptByte = 0;            // players and monsters
        uint8_t keptByte2 = 0;           // players
        uint8_t extra[9] = {};           // players: the data after the covenant id
    };
    AppearValues& Appear() { return appear_; }
    const AppearValues& Appear() const { return appear_; }

    // ---- looks ----
    int AvatarChange(int slot, int itemId, int useGivenId);
    void SetBodyTemplate(int slot, int templateId);
    void ChangeBodyFromItemTable(int slot, int itemId, int ignored, int useStored);
    void RefreshHairLayer(bool forceDefault);
    void RestoreLooks();
    void SetMount(int mountId, int rideForm, bool usePetGrowTable);
    void ToggleBigAvatar(int off, int headItem, int clothesItem, int wingItem);
    void SetSuitLook(int32_t bodyItem, const char* effectName, int32_t effectTime);
    void ApplyTransformBody();
    int32_t GetSuitLookBody() const { return suitLookBody_; }
    const char* GetSuitLookEffect() const { return suitLookEffect_; }
    int32_t GetSuitLookEffectTime() const { return suitLookTime_; }
    // Shows the kept named effect again with its time, unless transformed
    // or none is kept (map entry, the end of a transformation).
    void ShowKeptNamedEffect();
    // What the transformation of state 39 shows over the equipment: its
    // body template and layer-1 look, or, while the wing flag is set (the
    // rider's mounted pose), its layer-9 look instead. Kept when the state
    // starts so that equipment changes during it show the transformation.
    struct State39Looks {
        int32_t body = 0, layer1 = 0, layer9 = 0;
        bool wing = false;
    };
    State39Looks& GetState39Looks() { return state39Looks_; }
    int RebuildAvatarFromMonster(int monsterId, int rideForm);
    int RebuildAvatarFromTemplate(int templateId);
    void SetGender(int g);
    int32_t GetGender() const { return gender_; }
    void SetProfession(int32_t p) { profession_ = p; }
    int32_t GetProfession() const { return profession_; }
    void SetBaseProfession(int32_t p) { baseProfession_ = p; }
    int32_t GetBaseProfession() const { return baseProfession_; }
    void SetWardrobeLookMode(int32_t mode) { wardrobeMode_ = mode; }
    int32_t GetWardrobeLookMode() const { return wardrobeMode_; }
    void SetWardrobeItem(int slot, int32_t itemId);
    int32_t GetWardrobeItem(int slot) const;
    int GetWardrobeLook(int slot) const;
    void SetTransformed(bool flag) { transformed_ = flag; }
    bool IsTransformed() const { return transformed_; }
    void SetLookItemInUse(int32_t item) { lookItemInUse_ = item; }
    int32_t GetLookItemInUse() const { return lookItemInUse_; }
    bool IsBigAvatarShown() const { return bigAvatarShown_; }
    void SetBigAvatarShown(bool on) { bigAvatarShown_ = on; }
    int32_t GetBigAvatarBlocked() const { return bigAvatarBlocked_; }
    void SetBigAvatarBlocked(int32_t bit) { bigAvatarBlocked_ = bit; }
    void SetFormEffect(EffectObject* effect);
    EffectObject* GetFormEffect() const { return formEffect_.get(); }
    void SetPairActionCaption(const char* text);
    void SetPairActionName(const char* text);
    void ShowPairActionCaption(bool on) { pairCaptionShown_ = on; }
    bool IsPairActionCaptionShown() const { return pairCaptionShown_; }
    const char* GetPairActionCaption() const { return pairCaption_; }
    const char* GetPairActionName() const { return pairName_; }
    int32_t* StallBubbleRect() { return stallBubble_; }

    // ---- effect slots and soul effects (actor_effects*) ----
    TimedSceneObject* GetEffectSlot(int slot) const;
    void SetEffectSlot(int slot, TimedSceneObject* object);  // takes ownership
    void ClearEffectSlot(int slot);
    SoulEffectState& Soul(int kind) { return souls_[kind]; }
    int32_t GetLookSoulItem() const { return lookSoulItem_; }
    bool ShowGloveSoulEffect(bool show, int itemId, bool keepId);
    bool ShowWingSoulEffect(bool show, int itemId, bool keepId);
    bool ShowShoeRingEffect(bool show, int itemId, bool keepId);
    bool ShowClothSoulEffect(bool show, int itemId, bool keepId);
    bool ShowLookSoulEffect(bool show, int itemId, bool keepId);
    bool ShowFaceSoulEffect(bool show, int itemId, bool keepId);
    bool ShowCapSoulEffect(bool show, int itemId, bool keepId);
    bool ShowNeckRingEffect(bool show, int itemId, bool keepId);
    void SetShoeRingHidden(bool hidden);
    void SetGloveSoulHidden(bool hidden);
    void SetWingSoulHidden(bool hidden);
    void SetCapSoulHidden(bool hidden);
    void SetFaceSoulHidden(bool hidden);
    void SetNeckRingHidden(bool hidden);
    void SetClothSoulHidden(bool hidden);
    // The seven hide switches from the server's bits: 0x02 shoe ring, 0x04
    // glove, 0x08 wing (back), 0x10 cap, 0x20 neck ring, 0x40 face, 0x80
    // cloth; bit 0 is not a soul's.
    void ApplySoulHideBits(uint8_t bits);
    bool ShowSuitGlow(bool show, int itemId);
    bool ShowSuitEffect(bool show, int itemId);
    bool ShowNpcSuitEffect(bool show, int npcId);
    void ShowEffectWeaponA(bool show, int unused);
    void ShowEffectWeaponB(bool show, int unused);
    void SetAttachedEffect(bool show, const char* file, int value);
    void ShowDealingMark(bool show);
    // Places and advances the slots once per frame (step 1 of the update).
    void UpdateEffectSlots(int ms);

    // ---- attached, skill, title and status effects (actor_effects*) ----
    AttachedEffect* AttachEffect(EffectObject* effect, int delayMs, int anchor, bool follow);
    void AddSoundTimer(int soundId, int delayMs, int loud);
    int GetAttachedEffectCount() const { return static_cast<int>(attached_.size()); }
    AttachedEffect* GetAttachedEffect(int index);
    bool HasAttachedEffect(const char* file) const;
    void ClearEffects();
    void SetTitleEffect(int effectId, bool on, int startDelayMs);
    void PlaySkillEffects(int skillId, int phase, Actor** targets, int count, const PointXY& point, int flags);
    void PlayCastEffects(int skillId, int castTimeMs);
    void PlayAttackAction(Actor* target, const PointXY& point, int skillId, int mode);
    void PlayHitEffects(Actor** targets, int count, const PointXY& point, int skillId, int flags);
    // Steps 8, 10 and 14 of the update.
    void UpdateAttachedEffects(int ms);
    void UpdateStateEffects(int ms);
    void UpdateTitleEffects(int ms);
    // Whether this actor's effects are hidden by the display mode.
    bool AreEffectsSuppressed() const;
    // Who may change the entries makes the frame look at them again.
    std::vector<AttachedEffect>& AttachedEffects() {
        frameWork_ |= kWorkAttached;
        return attached_;
    }
    const std::vector<AttachedEffect>& AttachedEffects() const { return attached_; }
    std::vector<SoundTimer>& SoundTimers() {
        frameWork_ |= kWorkAttached;
        return sounds_;
    }
    std::map<int32_t, TitleEffect>& TitleEffects() {
        frameWork_ |= kWorkTitles;
        return titleEffects_;
    }
    // Steps of the frame that run only when their bit says there may be work.
    // Each bit is set by whatever adds to its container (or hands it out) and
    // cleared by the step once the container holds nothing live.
    enum FrameWorkBits : uint32_t { kWorkModifiers = 1, kWorkAttached = 2, kWorkTitles = 4 };
    // Which optional steps of the frame may have work (kWork* bits), and
    // which effect slots hold an object (bit per slot): what the update and
    // the drawing look at before touching the containers.
    uint32_t GetFrameWork() const { return frameWork_; }
    uint32_t GetFilledSlots() const { return filledSlots_; }

    // Draws the sprite, effects and head texts (actor_draw*).
    void DrawBody();
    void DrawHeadTexts();

    // The sprite's frame-event callback: hands the cast hold time over.
    static void OnSpriteFrameEvent(int action, int event, void* user);

protected:
    ~Actor() override;
    // Builds a new sprite from the template as the constructor does.
    void BuildSprite(CActorTemplate* tmpl);
    void ResetCommonFields();
    // Path walking (step 5 of the update).
    void WalkPath();
    // Sprites that walk, stand and turn with the main one (group pets).
    virtual void ForEachExtraBody(void (*fn)(AvatarSprite&, void*), void* user);

    // The walked segment's duration and the facing it gives, kept while its
    // end points and the speed stay the same.
    struct WalkSegment {
        int32_t index = -1;
        int32_t speed = 0;
        PointXY from, to;
        int64_t ms = 0;
        float angle = 0.0f;
        bool turned = false;  // angle holds the facing of from -> to
    };

    // ---- read by every frame's update and drawing: the first lines ----
    uint32_t kind_ = 0;
    int32_t lifeState_ = kLifeAlive;
    PointXY pos_;
    int32_t pathIndex_ = -1;
    uint32_t pathStartTick_ = 0;
    uint32_t idleTimer_ = 0;
    uint32_t frameWork_ = 0;
    uint32_t filledSlots_ = 0;
    int32_t pendingHits_ = 0;
    int32_t hitElapsed_ = 0;
    // Whether any status slot ran in the last status-effect pass, so the
    // drawing skips the 240 slots of actors that have none.
    bool statesRunning_ = false;
    bool shown_ = true;
    bool inView_ = true;
    bool deathPlayed_ = false;
    bool speedCap_ = false;
    bool raisedHead_ = false;
    std::unique_ptr<AvatarSprite> sprite_;
    std::unique_ptr<MovePath> path_;
    int32_t attackBonusTime_ = 0;
    int32_t castBonusTime_ = 0;
    int32_t controlFlags_ = 0;
    int32_t controlTime_ = 0;
    uint32_t lifeSetTick_ = 0;
    uint32_t deathTick_ = 0;
    int32_t profession_ = 0;
    std::unique_ptr<EffectObject> formEffect_;
    ActorStates states_;
    WalkSegment segment_;
    int32_t typeId_ = 0;
    int32_t id_ = 0;
    // Breaks equal depths between actors by creation order.
    uint64_t serial_ = 0;
    // Fields above are read by every frame's update or drawing; the name by
    // every drawing; those below when their step has work, or seldom.
    char name_[kNameSize] = {};
    // Also read by every drawing of the head texts, on the name's line.
    bool pairCaptionShown_ = false;
    bool bigAvatarShown_ = false;
    int32_t quizFlag_ = 0;
    int32_t bigAvatarBlocked_ = 0;
    std::unique_ptr<ActorOverlay> overlay_;
    std::unique_ptr<TimedSceneObject> effectSlots_[kEffectSlotCount];
    std::vector<TimedModifier> modifiers_;
    std::vector<AttachedEffect> attached_;
    std::vector<SoundTimer> sounds_;
    std::map<int32_t, TitleEffect> titleEffects_;
    int32_t attackBonusPercent_ = 0;
    int32_t castBonusPercent_ = 0;
    int32_t castHoldTime_ = 0;
    int16_t battleSide_ = 0;
    uint8_t serverFlag_ = 0;
    bool petVisible_ = false;
    bool petCanNotHide_ = false;
    int32_t stallBubble_[4] = {0, 0, 0, 0};
    CActorTemplate* template_ = nullptr;
    int32_t familyKey_[2] = {0, 0};
    int32_t passengerCount_ = 0;
    int32_t pkMode_ = 0;
    int32_t progressKind_ = 0, progressPercent_ = 0, progressFacing_ = 0;
    bool transformed_ = false;
    int32_t suitLookBody_ = 0;
    char suitLookEffect_[kNameSize] = {};
    int32_t suitLookTime_ = 0;
    State39Looks state39Looks_;
    SoulEffectState souls_[kSoulKindCount];
    int32_t lookSoulItem_ = 0;
    int32_t wardrobeMode_ = 0;
    int32_t wardrobeItems_[5] = {-1, -1, -1, -1, -1};
    AppearValues appear_;
    int32_t lookItemInUse_ = 0;
    char pairCaption_[kCaptionSize] = {};
    char pairName_[kNameSize] = {};
    // Player looks that the base look operations read (players fill them).
    int32_t gender_ = 0;
    int32_t baseProfession_ = 0;
    // The attribute table (2 KB) comes last, so the fields every frame reads
    // above lie within a few cache lines of the object's start, and a kind's
    // own fields follow 2 KB further on. The frame reads the attributes of
    // speed, HP and level.
    CRPGAttrib attrib_;
};

// Body template of a clothes item for a gender (0 and 2863..2866 fixed; the
// item's avatar string otherwise; 141/142 by gender for unknown items).
int GetBodyTemplateForItem(int gender, int itemId);
// The same from the item look table (ov_item.bin, +215).
int GetBodyTemplateFromLookTable(int gender, int itemId);
// Weapon kind from the item description's weapon class (0 unknown).
int GetWeaponKindOfItem(int itemId);
// The look number an item shows (the leading number of its avatar text); 0
// for an unknown item or one without a look.
int GetItemLookNumber(int itemId);
