/*
 * Holds the actors of the scene and the record tables they are built from. CreateActor resolves
 * ids through the tables, MakeActor builds the object, and Update ticks the list and then moves
 * removed actors to deferred_, which releases them after a delay. RemoveActor and DeleteActor
 * first call ReleaseFromRides, since other actors can hold raw pointers to the leaving sprite. The
 * display mode lives in the global g_display and steers ShouldShowActor, which DrawActors asks for
 * each actor. Preview avatars sit in a cache of their own, outside the actor list. The constructor
 * publishes the manager in g_pActorMgr and the destructor withdraws it.
 */
#include "world/actor/actor_mgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/account_data.h"
#include "core/avatar_id.h"
#include "core/text_util.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "core/res_table.h"
#include "gfx/avatar_desc.h"
#include "gfx/avatar_sprite.h"
#include "world/actor/actor_effect_view.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_template.h"
#include "world/actor/actor_template_view.h"
#include "world/actor/hair_cost.h"
#include "world/actor/player_actor.h"
#include "world/item/item_container.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "world/res_tables.h"

ActorMgr* g_pActorMgr = nullptr;

namespace {

// Shared by the whole program rather than kept per manager; building a manager or calling
// RemoveAll puts it back to its defaults.
ActorDisplayOptions g_display;

constexpr int kMonsterFallback = 1001;
const char kUnknownMonster[] = "不知名怪物";
constexpr int kHiddenMonsterType = 101;
constexpr int kAvatarKindDrop = 202;
// Byte offsets into a monster record. The six look ids start at 44 and take four bytes each.
constexpr int kCmonTemplate = 4, kCmonName = 8, kCmonType = 40, kCmonLooks = 44;
constexpr int kCmonNameWidth = 32;
constexpr int kNpcText = 4;
constexpr int kFootmarkCode = 4, kFootmarkName = 6, kFootmarkNameWidth = 32, kFootmarkLabelShown = 38, kFootmarkInterval = 43,
              kFootmarkLife = 47;
constexpr int kExceptEntries = 40, kExceptEntrySize = 364;
constexpr int kPetGrowLookOffsets = 3;
constexpr int kHidesHairByte = 671;
constexpr int kAttribHairStyle = 41, kAttribHairColor = 57;
// Parts of a composed monster, in the order of the record's six look ids.
constexpr int kMonsterLookParts[6] = {3, 1, 2, 4, 5, 6};

const char* const kDisplayModeLabels[6] = {"显示全部玩家",     "隐藏玩家名字",     "隐藏玩家身体",
                                           "隐藏非队友玩家", "隐藏所有玩家脚印", "隐藏所有玩家"};

// A null table or an index out of range gives null, which the loops in TitleEffectAt's callers use
// as their end.
const uint8_t* At(const CResTable* t, int i) {
    return t && i >= 0 && i < t->count ? static_cast<const uint8_t*>(t->GetAt(i)) : nullptr;
}

// Walks the table from the start and compares the first four bytes, little-endian, with the key.
// With duplicate keys the first record is returned.
const uint8_t* Find(const CResTable* t, int key) {
    if (!t) return nullptr;
    for (int i = 0; i < t->count; ++i) {
        const uint8_t* r = At(t, i);
        if (bytes::LoadLeI32(r) == key) return r;
    }
    return nullptr;
}

// A text field of a record, as a terminated copy within its width.
void ReadText(char* out, size_t outSize, const uint8_t* r, int at, int width, int recordSize) {
    // The width is also cut at the record's end, so a field reaching past it is not read beyond.
    // outSize must be at least 1, because outSize - 1 would wrap at 0.
    int w = std::min(width, recordSize - at);
    size_t n = w > 0 ? RecTextLen(r, at, w) : 0;
    n = std::min(n, outSize - 1);
    memcpy(out, r + at, n);
    out[n] = 0;
}

}  // namespace

ActorDisplayOptions& ActorDisplay() { return g_display; }

const char* GetDisplayModeLabel(int mode) { return mode >= 0 && mode < 6 ? kDisplayModeLabels[mode] : ""; }

void ResetActorDisplayOptions() {
    g_display.mode = 0;
    g_display.arenaRestoreMode = 0;
    g_display.showActorNames = true;
    g_display.showItemNames = true;
}

// The tables and display options are loaded before the manager becomes reachable through
// g_pActorMgr. A manager built later takes over that pointer.
ActorMgr::ActorMgr(CActorTemplateTable* templates) : templates_(templates) {
    InstallActorTemplateViews(templates);
    LoadTables();
    LoadAvatarDescriptions();
    ResetDisplayOptions();
    ownRideForm_ = 0;
    petLimit_ = kPetLimitDefault;
    g_pActorMgr = this;
    // A view installed by someone else (a test's) stays in place.
    effectView_ = std::make_unique<ActorEffectView>(*this);
    if (!InstalledEffectActors()) SetEffectActors(effectView_.get());
    // The states' attribute modifiers come from this manager's detail table.
    SetExceptDetailLookup([](int stateIndex, int level) {
        // Reads the global instead of capturing this, so the lookup answers null once no manager
        // is set.
        return g_pActorMgr ? g_pActorMgr->GetExceptDetail(stateIndex, level) : nullptr;
    });
}

// The hooks into this manager are taken out first, and only if they are still its own. The global
// pointer is cleared after RemoveAll, so code that runs while actors are released can still reach
// the manager.
ActorMgr::~ActorMgr() {
    if (g_pActorMgr == this) SetExceptDetailLookup(nullptr);
    if (InstalledEffectActors() == effectView_.get()) SetEffectActors(nullptr);
    RemoveAll(true);
    cmon_.reset();
    levelUp_.reset();
    npc_.reset();
    hairStyle_.reset();
    hairColor_.reset();
    titleEffects_.reset();
    suitLooks_.reset();
    avtAction_.reset();
    footmark_.reset();
    footmarkIcon_.reset();
    exceptDetail_.reset();
    // Has to come after RemoveAll, which loads this table again through ResetDisplayOptions.
    itemShield_.reset();
    if (g_pActorMgr == this) g_pActorMgr = nullptr;
    InstallActorTemplateViews(nullptr);
}

ActorMgr* ActorMgr::Instance() { return g_pActorMgr; }

// Loads all tables except itemShield_, which ResetDisplayOptions loads. A table that is null is
// handled by the lookups, which then find nothing.
void ActorMgr::LoadTables() {
    cmon_ = LoadCheckedTable("ov_cmon.bin", kCmonRecordSize);
    levelUp_ = LoadCheckedTable("ov_levelup.bin", kLevelUpRecordSize);
    npc_ = LoadCheckedTable("ov_npc.bin", kNpcRecordSize);
    hairStyle_ = LoadCheckedTable("ov_hairstyle.bin", kHairStyleRecordSize);
    hairColor_ = LoadCheckedTable("ov_haircolor.bin", kHairColorRecordSize);
    titleEffects_ = LoadCheckedTable("ov_spec.bin", kTitleEffectRecordSize);
    suitLooks_ = LoadCheckedTable("ov_avatarspec.bin", kSuitLookRecordSize);
    avtAction_ = LoadCheckedTable("ov_avtaction.bin", kAvatarActionRecordSize);
    footmark_ = LoadCheckedTable("ov_footmark.bin", kFootmarkRecordSize);
    footmarkIcon_ = LoadCheckedTable("ov_footmarkicon.bin", kFootmarkIconRecordSize);
    exceptDetail_ = LoadCheckedTable("ov_exceptdetail.bin", kExceptDetailRecordSize);
    // The index holds pointers into exceptDetail_, so it is valid only as long as that table stays
    // loaded. Entry 0 stands for the id kExceptDetailFirstId, and ids outside the range are
    // skipped.
    std::fill(std::begin(exceptIndex_), std::end(exceptIndex_), nullptr);
    // A later record with the same id wins.
    for (int i = 0; exceptDetail_ && i < exceptDetail_->count; ++i) {
        const uint8_t* r = At(exceptDetail_.get(), i);
        int32_t id = bytes::LoadLeI32(r);
        if (id >= kExceptDetailFirstId && id < kExceptDetailFirstId + kExceptDetailCount)
            exceptIndex_[id - kExceptDetailFirstId] = r;
    }
}

// Also reloads the shield table, so each RemoveAll reads it afresh.
void ActorMgr::ResetDisplayOptions() {
    ResetActorDisplayOptions();
    itemShield_ = LoadCheckedTable("ov_itemshieldfunc.bin", kItemShieldRecordSize);
}

bool ActorMgr::IsItemShielded(int npcId) const { return Find(itemShield_.get(), npcId) != nullptr; }

// ---------------------------------------------------------------- creating

const char* ActorMgr::LookupMonster(int monsterId, int* avatarId, int* type, int rideForm) {
    // The returned name points either into the table or into monsterName_, which the next overlong
    // name overwrites. Callers that keep it must copy it, as CreateActor does.
    const uint8_t* r = FindMonster(monsterId);
    if (!r) {
        LogError("Cannot find monster %d", monsterId);
        // An unknown monster borrows the template and type of record 1001 but keeps the unknown
        // name. If that record is missing too, the outputs stay as the caller set them.
        if (const uint8_t* fallback = FindMonster(kMonsterFallback)) {
            if (avatarId) *avatarId = bytes::LoadLeI32(fallback + kCmonTemplate);
            if (type) *type = fallback[kCmonType];
        }
        return kUnknownMonster;
    }
    if (avatarId) {
        if (rideForm == 0) {
            *avatarId = bytes::LoadLeI32(r + kCmonTemplate);
        } else if (rideForm >= 1 && rideForm <= kPetGrowLookOffsets) {
            PetGrowLooks grow;
            // Ride forms 1 to 3 pick a look from the growth record, so form 2 reads rideLook[1].
            // Without such a record *avatarId is left alone, which is why CreateActor fills it
            // with the template id beforehand.
            if (Features().FindPetGrow(monsterId, grow)) *avatarId = grow.rideLook[rideForm - 1];
        }
    }
    if (type) *type = r[kCmonType];
    // A name that fills its field has no terminator: it is cut into a copy.
    const char* name = reinterpret_cast<const char*>(r + kCmonName);
    if (strnlen(name, kCmonNameWidth) < size_t(kCmonNameWidth)) return name;
    ReadText(monsterName_, sizeof monsterName_, r, kCmonName, kCmonNameWidth, cmon_->recordSize);
    return monsterName_;
}

const uint8_t* ActorMgr::FindMonster(int monsterId) const {
    if (!cmon_) return nullptr;
    return static_cast<const uint8_t*>(cmon_->Find(monsterId));
}

Actor* ActorMgr::CreateActor(int32_t id, int kind, int templateId, int secondId, int rideForm) {
    // The former holder of the id goes first, even if creating the new actor then fails.
    RemoveActor(id);
    char name[Actor::kNameSize] = {};
    int dropLook = 0;
    int monsterId = 0;
    int monsterType = 0;
    bool hidden = false;

    if (kind == kActorDrop) {
        const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDesc(templateId) : nullptr;
        if (!desc) {
            LogError("cannot find item %d", templateId);
            return nullptr;
        }
        ReadText(name, sizeof name, desc, itemdesc::kName, 32, kItemDescSize);
        const uint8_t* look = desc;
        // The first item gives the name, while a second item, if there is one, gives just the look
        // on the ground.
        if (secondId > 0) {
            look = g_pItemMgr->FindItemDesc(secondId);
            if (!look) {
                LogError("cannot find item %d", templateId);
                return nullptr;
            }
        }
        int ground = RecU16(look, itemdesc::kGroundLook);
        // An item without a ground look uses its icon number instead.
        if (ground == 0) ground = RecI32(look, itemdesc::kIcon);
        dropLook = MakeAvatarId(kAvatarKindDrop, static_cast<unsigned>(ground));
    } else if (kind == kActorMonster || kind == kActorPet || kind == kActorPetGroup) {
        // The table key is kept apart, because templateId is replaced below by the body template
        // that the record names.
        monsterId = templateId;
        const uint8_t* r = FindMonster(monsterId);
        if (r && r[kCmonType] == kHiddenMonsterType) hidden = true;
        int avatar = templateId;
        CopyBoundedText(name, sizeof name, LookupMonster(monsterId, &avatar, &monsterType, rideForm));
        templateId = avatar;
    }
    Actor* a = MakeActor(id, kind, templateId, monsterId, hidden, monsterType, name, dropLook);
    if (!a) return nullptr;
    // Adopt is used for an object just made with new, whereas AddActor uses Share for one that the
    // caller already has.
    actors_.push_back(RefPtr<Actor>::Adopt(a));
    return a;
}

// Every kind but a drop needs a template and gives null without one. The list is not touched here;
// CreateActor appends the result.
Actor* ActorMgr::MakeActor(int32_t id, int kind, int templateId, int monsterId, bool hidden, int monsterType,
                           const char* name, int dropLook) {
    CActorTemplate* tmpl = nullptr;
    if (kind != kActorDrop) {
        tmpl = templates_ ? templates_->GetActorTemplate(templateId) : nullptr;
        if (!tmpl) return nullptr;
    }
    switch (kind) {
    case kActorPlayer:
        return new PlayerActor(id, tmpl);
    case kActorNpc: {
        auto* npc = new NpcActor(id, tmpl);
        npc->SetTypeId(templateId);
        static const int kSuitNpcs[3] = {2667, 2668, 2669};
        static const int kSuitHeads[3] = {9161, 9159, 9156};
        for (int i = 0; i < 3; ++i)
            if (templateId == kSuitNpcs[i]) {
                // The two arrays run in parallel: template 2668 gets head number 9159, so
                // ShowHeadEffect loads "TFX9159.eff".
                npc->ShowSuitEffect(true, 21384);
                npc->ShowHeadEffect(kSuitHeads[i]);
            }
        if (templateId == 2774 || templateId == 2782 || templateId == 2804 || templateId == 2806 ||
            templateId == 2808 || templateId == 2810)
            npc->ShowNpcSuitEffect(true, templateId);
        return npc;
    }
    case kActorMonster: {
        auto* m = new MonsterActor(id, tmpl);
        m->SetName(name);
        m->SetTypeId(monsterId);
        m->SetMonsterType(monsterType);
        if (hidden) m->SetShown(false);
        const uint8_t* r = FindMonster(monsterId);
        if (tmpl->kind == 0 && r) {
            // A composed body dresses in the record's six looks.
            m->SetGender(monsterId % 2);
            // Look i lies at offset 44 + 4 * i and goes to the part at the same place in
            // kMonsterLookParts. The first one, at 44, dresses part 3, which takes the id
            // directly; the one at 48 dresses part 1, where it is an item id. An id of 0 clears
            // the part.
            for (int i = 0; i < 6; ++i) m->AvatarChange(kMonsterLookParts[i], bytes::LoadLeI32(r + kCmonLooks + 4 * i));
        }
        return m;
    }
    case kActorDrop: {
        auto* d = new DropActor(id, dropLook);
        d->SetName(name);
        return d;
    }
    case kActorPet:
    case kActorPetGroup: {
        PetActor* p = kind == kActorPet ? new PetActor(id, tmpl) : new PetGroupActor(id, tmpl);
        p->SetName(name);
        p->SetTypeId(monsterId);
        return p;
    }
    default:
        LogError("CreateActor: unknown kind %d", kind);
        return nullptr;
    }
}

Actor* ActorMgr::CreateFootmark(int32_t id, int kind, int lookId) {
    // Runs before the kind is checked, so the old actor with this id is gone even when null is
    // returned.
    RemoveActor(id);
    if (kind != kActorFootmark) return nullptr;
    auto* f = new FootmarkActor(id, MakeAvatarId(kAvatarKindDrop, static_cast<unsigned>(lookId)));
    actors_.push_back(RefPtr<Actor>::Adopt(f));
    return f;
}

void ActorMgr::AddActor(Actor* actor) {
    if (actor) actors_.push_back(RefPtr<Actor>::Share(actor));
}

// Takes the actor out of the scene but keeps it in deferred_ for kDeferredReleaseMs, so a pointer
// to it that is still held does not dangle at once. An unknown id does nothing.
void ActorMgr::RemoveActor(int32_t id) {
    auto it = std::find_if(actors_.begin(), actors_.end(), [&](const RefPtr<Actor>& a) { return a->GetId() == id; });
    if (it == actors_.end()) return;
    (*it)->ClearEffects();
    ReleaseFromRides(**it);
    // Kept alive a while, but out of the scene: no marker stays under it.
    ForgetSceneObject((*it)->GetSprite());
    // The reference is moved out first, and erase then removes the emptied list entry.
    deferred_.push_back(Deferred{std::move(*it), World().Now()});
    actors_.erase(it);
}

// Unlike RemoveActor, this gives up the manager's reference at once, without the delay.
void ActorMgr::DeleteActor(int32_t id) {
    auto it = std::find_if(actors_.begin(), actors_.end(), [&](const RefPtr<Actor>& a) { return a->GetId() == id; });
    if (it == actors_.end()) return;
    ReleaseFromRides(**it);
    ForgetSceneObject((*it)->GetSprite());
    actors_.erase(it);
}

// Cuts every tie that other actors have to this one: rider entries, the pair of a two-person ride,
// linked sprites and attached children. With no sprite given, the actor's own is used. Returns
// true if one of those ties was really carrying it.
bool ActorMgr::ReleaseFromRides(Actor& actor, const AvatarSprite* sprite) {
    const int32_t id = actor.GetId();
    if (!sprite) sprite = actor.GetSprite();
    bool carried = false;
    const int32_t partner = actor.IsPlayer() ? static_cast<PlayerActor&>(actor).GetCoRiderId() : 0;
    auto letGo = [&](Actor& other) {
        // The actor itself is in the list too and must keep its own state.
        if (&other == &actor) return;
        AvatarSprite* s = other.GetSprite();
        if (other.IsPlayer()) {
            auto& p = static_cast<PlayerActor&>(other);
            if (p.IsRider(id)) {
                p.RemoveRider(id);
                carried = true;
            }
            // The pair of a two-person ride ends on both sides.
            if (id != 0 && (p.GetCoRiderId() == id || (partner != 0 && p.GetId() == partner))) {
                p.SetCoRiderId(0);
                // The co-rider id alone does not count as carrying; a linked sprite does.
                if (s && s->linked) carried = true;
                if (s) s->linked = nullptr;
            }
        }
        if (!s || !sprite) return;
        if (s->linked == sprite) {
            s->linked = nullptr;
            carried = true;
        }
        // A copy, because DetachChild changes the sprite's own map during the walk.
        const std::map<int, AvatarSprite*> children = s->GetChildren();
        for (const auto& [key, child] : children)
            if (child == sprite) {
                s->DetachChild(key);
                carried = true;
            }
    };
    for (const RefPtr<Actor>& a : actors_) letGo(*a);
    // Actors waiting for release are still alive and can hold the sprite as well.
    for (const Deferred& d : deferred_) letGo(*d.actor);
    PlayerActor* mp = World().mainPlayer;
    // The main player is visited here only when it is not in the list, so it is not handled twice.
    if (mp && std::none_of(actors_.begin(), actors_.end(), [mp](const RefPtr<Actor>& a) { return a.get() == mp; }))
        letGo(*mp);
    return carried;
}

// With now set, the manager's references are dropped immediately; otherwise all actors wait in
// deferred_ under one common tick. The preview cache and the display options are reset in both
// cases.
void ActorMgr::RemoveAll(bool now) {
    // The player kept through this rides with nobody that goes: its sprite
    // must not keep theirs.
    if (PlayerActor* mp = World().mainPlayer) mp->EndSharedRides();
    for (const RefPtr<Actor>& a : actors_) ForgetSceneObject(a->GetSprite());
    if (now) {
        actors_.clear();
        deferred_.clear();
    } else {
        uint32_t tick = World().Now();
        for (auto& a : actors_) deferred_.push_back(Deferred{std::move(a), tick});
        actors_.clear();
    }
    preview_.clear();
    ResetDisplayOptions();
}

// ---------------------------------------------------------------- finding

Actor* ActorMgr::FindActor(int32_t id) const {
    // Id 0 means no actor. Actors marked as removed are skipped although they stay in the list
    // until the end of Update, so a caller cannot pick up one that is about to go.
    if (id == 0) return nullptr;
    for (const auto& a : actors_)
        if (a->GetId() == id && a->GetLifeState() != kLifeRemoved) return a.get();
    return nullptr;
}

// A negative kind accepts every kind. The first match in list order is returned.
Actor* ActorMgr::FindActorByName(const char* name, int kind) const {
    if (!name) return nullptr;
    for (const auto& a : actors_)
        if (strcmp(a->GetName(), name) == 0 && a->GetLifeState() != kLifeRemoved &&
            (kind < 0 || a->GetKind() == static_cast<uint32_t>(kind)))
            return a.get();
    return nullptr;
}

int ActorMgr::CountKind(uint32_t kind) const {
    int n = 0;
    for (const auto& a : actors_)
        if (a->GetKind() == kind) ++n;
    return n;
}

bool ActorMgr::CanShowMorePets() const { return petLimit_ == kPetLimitNone || CountPets() < petLimit_; }

bool ActorMgr::IsDeferred(const Actor* actor) const {
    for (const auto& d : deferred_)
        if (d.actor.get() == actor) return true;
    return false;
}

// Limits from 0 to 100 are taken as they are; 101 or -1 gives the default.
void ActorMgr::SetPetMaxNumInView(int32_t limit) { petLimit_ = (limit < 0 || limit > 100) ? kPetLimitDefault : limit; }

// Steps through modes 0 to 5 and back to 0. With a pet limit of 20, going from 0 to 1 remembers 20
// and sets 0; the following modes find the limit already 0 and keep the remembered value, and the
// return to 0 restores 20.
int ActorMgr::ToggleOtherPlayer() {
    int mode = (g_display.mode + 1) % 6;
    g_display.mode = mode;
    if (mode != 0 && petLimit_ != 0) {
        rememberedPetLimit_ = petLimit_;
        petLimit_ = 0;
    } else if (mode == 0) {
        SetPetMaxNumInView(rememberedPetLimit_);
    }
    return mode;
}

// ---------------------------------------------------------------- frame work

void ActorMgr::Update(int ms) {
    removeScratch_.clear();
    // Index loop: an actor's update may add actors (footmarks) to the list.
    for (size_t i = 0; i < actors_.size(); ++i) {
        // The extra reference keeps the actor alive during its update and stays valid if a new
        // actor makes the vector move its storage.
        RefPtr<Actor> a = actors_[i];
        a->Update(ms);
        if (a->GetLifeState() == kLifeRemoved) removeScratch_.push_back(a->GetId());
    }
    // Removal waits until the pass is over, since RemoveActor erases from actors_ and would shift
    // the entries being walked.
    for (int32_t id : removeScratch_) RemoveActor(id);

    uint32_t now = World().Now();
    for (auto it = deferred_.begin(); it != deferred_.end(); ++it)
        if (now - it->tick > kDeferredReleaseMs) {
            deferred_.erase(it);
            // The iterator is no longer valid after the erase, so the loop has to end here.
            break;
        }
    // One release a frame keeps the frame flat, but a server that removes
    // actors faster than that would grow the list without end: past
    // kDeferredMax entries every one older than the delay goes at once.
    if (deferred_.size() > kDeferredMax)
        deferred_.erase(std::remove_if(deferred_.begin(), deferred_.end(),
                                       [now](const Deferred& d) { return now - d.tick > kDeferredReleaseMs; }),
                        deferred_.end());
    // Preview actors are not in actors_, so their sprites are ticked separately.
    for (auto& p : preview_)
        if (p.actor && p.actor->GetSprite()) p.actor->GetSprite()->Tick(ms);
}

void ActorMgr::DrawActors() {
    PlayerActor* mp = World().mainPlayer;
    for (size_t i = 0; i < actors_.size(); ++i) {
        Actor* a = actors_[i].get();
        if (ShouldShowActor(a, mp)) a->Draw();
    }
}

void ActorMgr::RefreshNpcTaskMarks() {
    for (const auto& a : actors_)
        if (a->GetKind() == kActorNpc && a->GetLifeState() != kLifeRemoved)
            static_cast<NpcActor*>(a.get())->RefreshTaskMarks();
}

namespace {
// The current log-in record's "showpet" (the settings switch): on without one.
bool ShowPetsSetting() {
    AccountData* account = GetAccountData();
    const LoginRecord* login = account ? account->GetLoginRecord() : nullptr;
    return !login || login->showpet != 0;
}
}  // namespace

// Decides by display mode and kind. Everything but pets is settled within the mode branches; modes
// other than 3 and 4 just ask IsShown. Pets go on by step: 4 tells the own pet from others, 5
// applies the pet setting, 6 holds the rules for other players' pets. In modes 3 and 4 another
// player's pet goes straight to 6, while in the rest it gets there only with the setting off.
bool ShouldShowActor(Actor* actor, PlayerActor* mainPlayer) {
    if (!actor) return false;
    const int mode = g_display.mode;
    const uint32_t kind = actor->GetKind();
    const bool isMain = mainPlayer && actor == static_cast<Actor*>(mainPlayer);
    const bool pet = kind == kActorPet || kind == kActorPetGroup;
    int step = 0;
    // Mode 4 leaves the main player as the only player drawn and drops the NPCs listed in the
    // shield table.
    if (mode == 4) {
        if (kind == kActorNpc) {
            if (g_pActorMgr && g_pActorMgr->IsItemShielded(actor->GetTypeId())) return false;
            return actor->IsShown();
        }
        if (kind == kActorPlayer) return isMain && actor->IsShown();
        if (!pet) return actor->IsShown();
        step = 4;
    } else if (mode == 3) {
        if (kind == kActorPlayer) {
            if (isMain) return actor->IsShown();
            // Membership is tested by name, and for a team member IsShown is not asked.
            return mainPlayer && mainPlayer->IsTeamMember(actor->GetName());
        }
        if (!pet) return actor->IsShown();
        step = 4;
    } else {
        if (!pet) return actor->IsShown();
        step = 5;
    }
    // The test for 0 keeps a player without a pet from owning an actor with id 0.
    const bool ownPet = mainPlayer && mainPlayer->GetPetId() != 0 && mainPlayer->GetPetId() == actor->GetId();
    if (step == 4) step = ownPet ? 5 : 6;
    if (step == 5) {
        if (ShowPetsSetting()) return actor->IsShown();
        if (ownPet) return false;
        step = 6;
    }
    // Step 6: another player's pet.
    if (Features().IsPkZoneActive()) return false;
    return actor->IsNotHide() && !actor->CanNotHide();
}

// Orders larger Y first. Equal Y falls back to the serial, lower first, so actors at the same
// height do not swap places between frames.
bool CompareActorDepth(const Actor* a, const Actor* b) {
    if (a->Y() != b->Y()) return a->Y() > b->Y();
    return a->GetSerial() < b->GetSerial();
}

// ---------------------------------------------------------------- tables

const char* ActorMgr::GetNpcName(int npcId) const {
    const uint8_t* r = npc_ ? static_cast<const uint8_t*>(npc_->Find(npcId)) : nullptr;
    if (!r) return nullptr;
    // The text runs to the record's end; one without a terminator is cut there.
    size_t width = size_t(npc_->recordSize - kNpcText);
    // A text with no terminator inside the record gives null, and NpcActor::Update then shows its
    // fallback text.
    if (strnlen(reinterpret_cast<const char*>(r + kNpcText), width) == width) return nullptr;
    return reinterpret_cast<const char*>(r + kNpcText);
}

// Both 16-bit keys must match. If none do, the first record is returned, so null means just that
// the table is missing or empty.
const uint8_t* ActorMgr::FindLevelUpRecord(int firstKey, int secondKey) const {
    const CResTable* t = levelUp_.get();
    if (!t || t->count == 0) return nullptr;
    for (int i = 0; i < t->count; ++i) {
        const uint8_t* r = At(t, i);
        if (RecI16(r, 0) == firstKey && RecI16(r, 2) == secondKey) return r;
    }
    return At(t, 0);
}

const uint8_t* ActorMgr::FindFootmark(int id) const { return Find(footmark_.get(), id); }

const uint8_t* ActorMgr::FindFootmarkByCode(int code) const {
    const CResTable* t = footmark_.get();
    for (int i = 0; t && i < t->count; ++i) {
        const uint8_t* r = At(t, i);
        // The code is an unsigned 16-bit field, so a negative code or one above 65535 never
        // matches.
        if (RecU16(r, kFootmarkCode) == code) return r;
    }
    return nullptr;
}

const uint8_t* ActorMgr::FindFootmarkIcon(int key) const { return Find(footmarkIcon_.get(), key); }

// Eight 16-bit looks follow the four-byte key, one per direction: direction 3 is read at offset
// 10. A null record or a direction outside 0 to 7 gives 0.
int ActorMgr::FootmarkIconLook(const uint8_t* record, int direction) {
    if (!record || direction < 0 || direction > 7) return 0;
    return RecI16(record, 4 + 2 * direction);
}

int32_t ActorMgr::FootmarkLifeMs(const uint8_t* record) { return record ? RecI32(record, kFootmarkLife) : 0; }
int32_t ActorMgr::FootmarkIntervalMs(const uint8_t* record) { return record ? RecI32(record, kFootmarkInterval) : 0; }

bool ActorMgr::FootmarkLabelShown(const uint8_t* record) { return record && record[kFootmarkLabelShown] != 0; }

std::string ActorMgr::FootmarkLabel(const uint8_t* record) {
    if (!record) return {};
    // The label leaves out the first two bytes of the name.
    char text[kFootmarkNameWidth];
    // Starts at offset 8 and reads at most 30 bytes, which leaves room for the terminator in the
    // 32-byte buffer.
    ReadText(text, sizeof text, record, kFootmarkName + 2, kFootmarkNameWidth - 2, kFootmarkRecordSize);
    return text;
}

// index counts from 0, n from 1. Entries of 364 bytes follow the four-byte id, so n = 3 starts at
// 4 + 2 * 364 = 732. Values out of range or an id without a record give null.
const uint8_t* ActorMgr::GetExceptDetail(int index, int n) const {
    if (index < 0 || index >= kExceptDetailCount || n < 1 || n > kExceptEntries) return nullptr;
    const uint8_t* r = exceptIndex_[index];
    return r ? r + 4 + (n - 1) * kExceptEntrySize : nullptr;
}

// Every cost has to be covered, so an empty list is affordable. Without an item manager, money and
// items count as 0. Costs of other kinds are passed over.
bool ActorMgr::HairOptionAffordable(const uint8_t* conditions) {
    for (const HairCost& c : ReadHairCosts(conditions)) {
        if (c.kind == kHairCostMoney) {
            int64_t money = g_pItemMgr ? g_pItemMgr->GetMoney(-1) : 0;  // the carried money
            if (money < int64_t(c.value)) return false;
        } else if (c.kind == kHairCostItem) {
            int64_t have = g_pItemMgr ? g_pItemMgr->CountItem(1, c.value) : 0;
            if (have < c.count) return false;
        }
    }
    return true;
}

// Collects the ids of the affordable styles. The colour list fills the same hairOptions_, so the
// last list built decides what GetHairStyleAt and GetHairColorAt see; build the matching one
// before reading.
int ActorMgr::BuildHairStyleList() {
    hairOptions_.clear();
    for (int i = 0; hairStyle_ && i < hairStyle_->count; ++i) {
        const uint8_t* r = At(hairStyle_.get(), i);
        if (HairOptionAffordable(r + kHairStylePrices)) hairOptions_.push_back(RecI32(r, 0));
    }
    return static_cast<int>(hairOptions_.size());
}

int ActorMgr::BuildHairColorList() {
    hairOptions_.clear();
    for (int i = 0; hairColor_ && i < hairColor_->count; ++i) {
        const uint8_t* r = At(hairColor_.get(), i);
        if (HairOptionAffordable(r + kHairColorPrices)) hairOptions_.push_back(RecI32(r, 0));
    }
    return static_cast<int>(hairOptions_.size());
}

// n is a place in the filtered list, not a row of the table. An id that the table does not have
// falls back to its first row.
const uint8_t* ActorMgr::HairRecordAt(const CResTable* table, int n) const {
    if (n < 0 || n >= static_cast<int>(hairOptions_.size()) || !table || table->count == 0) return nullptr;
    if (const uint8_t* r = Find(table, hairOptions_[size_t(n)])) return r;
    return At(table, 0);
}

const uint8_t* ActorMgr::GetHairStyleAt(int n) const { return HairRecordAt(hairStyle_.get(), n); }
const uint8_t* ActorMgr::GetHairColorAt(int n) const { return HairRecordAt(hairColor_.get(), n); }

int ActorMgr::ReplaceFamilyKey(const int32_t oldKey[2], const int32_t newKey[2]) {
    int changed = 0;
    for (const auto& a : actors_) {
        if (a->GetKind() != kActorPlayer) continue;
        const int32_t* k = a->GetFamilyKey();
        // Both halves of the key must match. The count of changed players is returned.
        if (k[0] == oldKey[0] && k[1] == oldKey[1]) {
            a->SetFamilyKey(newKey[0], newKey[1]);
            ++changed;
        }
    }
    return changed;
}

// Returns false past the last record, which is what ends the two searches below. Both texts are
// cut to fit their fields and terminated.
bool ActorMgr::TitleEffectAt(int index, TitleEffectRecord& out) const {
    const uint8_t* r = At(titleEffects_.get(), index);
    if (!r) return false;
    out.id = RecI32(r, 0);
    ReadText(out.effectFile, sizeof out.effectFile, r, 4, 32, titleEffects_->recordSize);
    ReadText(out.title, sizeof out.title, r, 36, 32, titleEffects_->recordSize);
    out.height = RecI32(r, 68);
    out.loopMode = RecI32(r, 72);
    out.showText = r[76];
    return true;
}

// Each record tried is written to out, so after a false result it holds the last one read, not the
// caller's old values.
bool ActorMgr::FindTitleEffect(int id, TitleEffectRecord& out) const {
    for (int i = 0; TitleEffectAt(i, out); ++i)
        if (out.id == id) return true;
    return false;
}

bool ActorMgr::FindTitleEffectByName(const char* title, TitleEffectRecord& out) const {
    // An empty title is refused, as it would match the first record that has no title.
    if (!title || !title[0]) return false;
    for (int i = 0; TitleEffectAt(i, out); ++i)
        if (strcmp(out.title, title) == 0) return true;
    return false;
}

// ---------------------------------------------------------------- preview

AvatarSprite* ActorMgr::GetPreviewAvatar(int profession, int gender, int hairColor, int hairStyle,
                                         const int32_t looks[12], const int32_t items[12]) {
    PlayerActor* actor = nullptr;
    // An entry is used again when gender, hair colour, hair style and all the compared looks are
    // equal; otherwise a new actor is dressed below.
    for (auto& p : preview_)
        if (p.gender == gender && p.hairColor == hairColor && p.hairStyle == hairStyle &&
            std::equal(looks, looks + kPreviewLooks, p.looks)) {
            actor = p.actor.get();
            break;
        }
    if (!actor) {
        // The body template depends on the gender and on the look in place 7.
        int body = GetBodyTemplateForItem(gender, looks[7]);
        CActorTemplate* tmpl = templates_ ? templates_->GetActorTemplate(body) : nullptr;
        if (!tmpl) return nullptr;
        PreviewEntry e;
        e.profession = profession;
        e.gender = gender;
        e.hairColor = hairColor;
        e.hairStyle = hairStyle;
        std::copy(looks, looks + kPreviewLooks, e.looks);
        // Made with id 0 and kept out of actors_, so neither FindActor nor DrawActors ever meets
        // it.
        e.actor = RefPtr<PlayerActor>::Adopt(new PlayerActor(0, tmpl));
        actor = e.actor.get();
        actor->SetGender(gender);
        // Just bodies composed of parts are dressed; other templates already bring their whole
        // look.
        if (tmpl->kind == 0) {
            for (int i = 0; i < kPreviewLooks; ++i) {
                int value = looks[i];
                if (items[i] > 0 && i != 3) {
                    const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDesc(items[i]) : nullptr;
                    char text[21] = {};
                    if (desc) memcpy(text, desc + itemdesc::kAvatar, RecTextLen(desc, itemdesc::kAvatar, 20));
                    // A worn item replaces the plain look with its own id, except when its avatar
                    // number is 1, where the look passed in is kept. Part 3 skips this and uses
                    // its look value.
                    if (!desc || ParseLeadingNumber(text) != 1) value = items[i];
                }
                actor->AvatarChange(i, value, 0);
            }
        }
        preview_.push_back(std::move(e));
    }
    // Set for cached entries as well, and before RefreshHairLayer is called for the hair.
    actor->Attrib().SetValue(kAttribHairColor, hairColor);
    actor->Attrib().SetValue(kAttribHairStyle, hairStyle);
    // Place 1 holds the hat. Its record has a byte that tells whether it hides the hair; no hat,
    // or no such item, leaves the hair visible.
    const uint8_t* hat = g_pItemMgr && items[1] > 0 ? g_pItemMgr->FindItemDesc(items[1]) : nullptr;
    actor->RefreshHairLayer(hat && hat[kHidesHairByte] != 0);
    AvatarSprite* s = actor->GetSprite();
    if (s) {
        s->SetAction(kActionStand);
        s->SetAngle(45.0f);
    }
    // The sprite still belongs to the actor in the cache entry, which RemoveAll drops, so callers
    // must not keep the pointer beyond that.
    return s;
}
