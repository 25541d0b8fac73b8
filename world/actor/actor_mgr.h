#pragma once
// ActorMgr: the one registry of the actors shown in the world. Creates actors
// by kind, finds them by id or name, updates them once per frame, removes
// them with a grace period, filters them by the display mode and holds the
// actor record tables. Actors removed stay alive for 5 s in a deferred list
// so that code still holding them in the same moment touches no freed memory.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/ref_object.h"
#include "world/actor/actor.h"
#include "world/actor/costume_rules.h"

class ActorEffectView;
class CActorTemplateTable;
class CResTable;
class AvatarSprite;
class PlayerActor;
struct SkillArea;

// Record sizes: the furthest byte each table's reader uses.
constexpr int kCmonRecordSize = 68;
constexpr int kLevelUpRecordSize = 244;
constexpr int kNpcRecordSize = 8;  // id and the first bytes of the text
constexpr int kHairStyleRecordSize = 56;
constexpr int kHairColorRecordSize = 40;
// Where a hair style's and a hair colour's four cost conditions start
// ({uint8 kind, -, int16 count, int32 value}, 8 bytes each).
constexpr int kHairStylePrices = 24, kHairColorPrices = 8, kHairPriceSize = 8;
constexpr int kTitleEffectRecordSize = 144;
// The costume tables are sized by their own readers.
constexpr int kSuitLookRecordSize = kSuitLookReadSize;
constexpr int kAvatarActionRecordSize = kAvatarActionReadSize;
constexpr int kFootmarkRecordSize = 59;
constexpr int kFootmarkIconRecordSize = 20;
constexpr int kExceptDetailRecordSize = 14568;
constexpr int kItemShieldRecordSize = 548;
constexpr int kExceptDetailCount = 240;
constexpr int kExceptDetailFirstId = 1000;

// Display options shared by the whole program.
struct ActorDisplayOptions {
    int32_t mode = 0;  // 0..5, cycled by ToggleOtherPlayer
    // The mode an arena fight's end brings back (a spectator's switching
    // does not change it).
    int32_t arenaRestoreMode = 0;
    bool showActorNames = true;
    bool showItemNames = true;
};
ActorDisplayOptions& ActorDisplay();
const char* GetDisplayModeLabel(int mode);

// A title record of ov_spec.bin, read within its field widths.
struct TitleEffectRecord {
    int32_t id = 0;
    char effectFile[33] = {};
    char title[33] = {};
    int32_t height = 0;
    int32_t loopMode = 0;
    uint8_t showText = 0;
};

class ActorMgr {
public:
    static constexpr uint32_t kDeferredReleaseMs = 5000;
    static constexpr size_t kDeferredMax = 64;
    static constexpr int kPetLimitDefault = 10;
    static constexpr int kPetLimitNone = 100;
    static constexpr int kPreviewLooks = 12;

    explicit ActorMgr(CActorTemplateTable* templates);
    ~ActorMgr();
    ActorMgr(const ActorMgr&) = delete;
    ActorMgr& operator=(const ActorMgr&) = delete;
    static ActorMgr* Instance();

    // ---- creating and removing ----
    Actor* CreateActor(int32_t id, int kind, int templateId, int secondId, int rideForm);
    Actor* CreateFootmark(int32_t id, int kind, int lookId);
    // Takes one more reference (the game data registers the main player).
    void AddActor(Actor* actor);
    void RemoveActor(int32_t id);
    void DeleteActor(int32_t id);
    void RemoveAll(bool now);
    // Nothing rides with the actor's sprite any more: no seat or linked
    // sprite of another keeps it, no rider set or co-rider names the actor.
    // Called before the sprite goes (removal, a rebuilt look: then `sprite`
    // names the old one), since seats hold plain pointers. True when
    // something carried it.
    bool ReleaseFromRides(Actor& actor, const AvatarSprite* sprite = nullptr);

    // ---- finding ----
    Actor* FindActor(int32_t id) const;
    Actor* FindActorByName(const char* name, int kind) const;
    int CountPlayers() const { return CountKind(kActorPlayer); }
    int CountNpcs() const { return CountKind(kActorNpc); }
    int CountMonsters() const { return CountKind(kActorMonster); }
    int CountPets() const { return CountKind(kActorPet); }
    bool CanShowMorePets() const;
    int CountKind(uint32_t kind) const;
    // Every listed actor in list order (removed ones included until step 2
    // of the update takes them out); for the queries.
    const std::vector<RefPtr<Actor>>& Actors() const { return actors_; }
    int DeferredCount() const { return static_cast<int>(deferred_.size()); }
    bool IsDeferred(const Actor* actor) const;

    // ---- frame work ----
    void Update(int ms);
    void DrawActors();
    void RefreshNpcTaskMarks();

    // ---- options ----
    void SetOwnRideForm(int32_t form) { ownRideForm_ = form; }
    int32_t GetOwnRideForm() const { return ownRideForm_; }
    // Values outside 0..100 become 10.
    void SetPetMaxNumInView(int32_t limit);
    int32_t GetPetMaxNumInView() const { return petLimit_; }
    // The display-mode switch: (mode + 1) mod 6, moving the pets-in-view limit.
    int ToggleOtherPlayer();
    bool IsItemShielded(int npcId) const;

    // ---- table lookups ----
    const char* LookupMonster(int monsterId, int* avatarId, int* type, int rideForm);
    const uint8_t* FindMonster(int monsterId) const;
    const char* GetNpcName(int npcId) const;
    const uint8_t* FindLevelUpRecord(int firstKey, int secondKey) const;
    const uint8_t* FindFootmark(int id) const;
    const uint8_t* FindFootmarkByCode(int code) const;
    const uint8_t* FindFootmarkIcon(int key) const;
    // The look id of direction 0..7 of a footmark icon record.
    static int FootmarkIconLook(const uint8_t* record, int direction);
    // Life of a footmark record in ms (+47).
    static int32_t FootmarkLifeMs(const uint8_t* record);
    // Time between two footmarks of a record in ms (+43).
    static int32_t FootmarkIntervalMs(const uint8_t* record);
    // Whether the footmark shows a label (+38), and the label: the record's
    // name from its third byte, as a terminated copy ("" without a record).
    static bool FootmarkLabelShown(const uint8_t* record);
    static std::string FootmarkLabel(const uint8_t* record);
    const uint8_t* GetExceptDetail(int index, int n) const;
    int BuildHairStyleList();
    int BuildHairColorList();
    const uint8_t* GetHairStyleAt(int n) const;
    const uint8_t* GetHairColorAt(int n) const;
    int ReplaceFamilyKey(const int32_t oldKey[2], const int32_t newKey[2]);
    // The index-th title record; false past the end or without the table.
    bool TitleEffectAt(int index, TitleEffectRecord& out) const;
    bool FindTitleEffect(int id, TitleEffectRecord& out) const;
    bool FindTitleEffectByName(const char* title, TitleEffectRecord& out) const;
    const CResTable* MonsterTable() const { return cmon_.get(); }
    CActorTemplateTable* Templates() const { return templates_; }

    // ---- preview avatars ----
    AvatarSprite* GetPreviewAvatar(int profession, int gender, int hairColor, int hairStyle, const int32_t looks[12],
                                   const int32_t items[12]);
    int PreviewCount() const { return static_cast<int>(preview_.size()); }

    // ---- queries, skill areas and costume rules (actor_query*) ----
    Actor* FindNearest(const PointXY& point, int kind, const std::function<bool(Actor&)>& filter) const;
    int CollectActorsAt(const PointXY& point, bool sort);
    Actor* PickActorAt(const PointXY& point);
    int GetPickCount() const { return static_cast<int>(pick_.size()); }
    Actor* GetPickAt(int index) const;
    int CollectNearbyPlayers(std::vector<Actor*>& out, const PointXY& point, int range, bool sort) const;
    int CollectNearbyNpcs(std::vector<Actor*>& out, const PointXY& point, int range, bool sort) const;
    bool IsNearOwnPlayer(const Actor* actor, int range) const;
    bool GetActorAnchor(PointXY& out, int32_t actorId, const int32_t anchor[2]) const;
    int CountAttachedEffects() const;
    int CollectSkillTargets(std::vector<int32_t>& out, const PointXY& target, int skillId, int max) const;
    bool ApplySuitLook(Actor* actor, int suitItem, int capItem, int faceItem, int wingItem);
    int CheckBigAvatar(Actor* actor, int capItem, int suitItem, int wingItem);
    int MatchAvatarAction(int mode, const char* partnerName, char* outName, int size);
    bool GetAvatarActionName(int actionId, char* outName, int size) const;

private:
    // Asks for the memory of the actors a frame loop reaches next.
    struct Deferred {
        RefPtr<Actor> actor;
        uint32_t tick = 0;
    };
    struct PreviewEntry {
        int32_t profession = 0, gender = 0, hairColor = 0, hairStyle = 0;
        int32_t looks[kPreviewLooks] = {};
        RefPtr<PlayerActor> actor;
    };
    void LoadTables();
    void ResetDisplayOptions();
    Actor* MakeActor(int32_t id, int kind, int templateId, int monsterId, bool hidden, int monsterType,
                     const char* name, int dropLook);
    static bool HairOptionAffordable(const uint8_t* conditions);
    const uint8_t* HairRecordAt(const CResTable* table, int n) const;

    CActorTemplateTable* templates_ = nullptr;
    std::vector<RefPtr<Actor>> actors_;
    std::vector<Deferred> deferred_;
    std::vector<Actor*> pick_;
    std::vector<PreviewEntry> preview_;
    std::unique_ptr<CResTable> cmon_, levelUp_, npc_, hairStyle_, hairColor_, titleEffects_, suitLooks_, avtAction_,
        footmark_, footmarkIcon_, exceptDetail_;
    std::unique_ptr<CResTable> itemShield_;
    const uint8_t* exceptIndex_[kExceptDetailCount] = {};
    std::vector<int32_t> hairOptions_;
    int32_t ownRideForm_ = 0;
    int32_t petLimit_ = kPetLimitDefault;
    int32_t rememberedPetLimit_ = kPetLimitDefault;
    std::vector<int32_t> removeScratch_;
    char monsterName_[33] = {};
    // Installed for the effect manager while this manager exists.
    std::unique_ptr<ActorEffectView> effectView_;
};

extern ActorMgr* g_pActorMgr;

// Whether the display mode lets the actor be drawn (main player may be null).
bool ShouldShowActor(Actor* actor, PlayerActor* mainPlayer);
void ResetActorDisplayOptions();
// The pick list's order: front-most (larger y) first, equal y by creation
// serial. Bodies are painted back to front by the scene's own ordering.
bool CompareActorDepth(const Actor* a, const Actor* b);
