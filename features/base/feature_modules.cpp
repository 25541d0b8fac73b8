/*
 * Joins many feature modules into one hub that the world code reaches through six interfaces:
 * world features, message features, module events, cursor modes, tooltip sources and item
 * services. Modules claim groups, keys or ranks, and a granted claim stores its owner in a table
 * here. A forwarded call looks up that owner, or uses a neutral object when nobody holds the slot.
 * Lifecycle and input events go instead to the modules themselves, in the order they were added.
 * Install makes the hub the global receiver, and Uninstall withdraws it.
 */
#include "features/base/feature_modules.h"

#include <set>

#include "core/log.h"
#include "display/include/display.h"
#include "gameapi/describe/quality.h"
#include "net/requests/feature_requests.h"
#include "net/requests/player_requests.h"
#include "net/requests/social_requests.h"
#include "net/requests/trade_requests.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/msg_queue.h"

namespace {

// Null while no hub is installed, and DispatchShared then drops the message. Install of another
// hub overwrites the pointer, so Uninstall clears it only if it still points to the hub being
// removed.
FeatureModules* g_hub = nullptr;  // the installed hub (shared server messages)

// The registry's handlers carry no id: each shared message has a trampoline
// of its own. A message joins the list when a second module reads it.
template <int Id>
void SharedTrampoline(const uint8_t* body, int length) {
    // Id is fixed at compile time, so the instance for 60 passes 60 on. g_hub is read when the
    // message arrives, not when the trampoline is registered, so the same function serves
    // whichever hub is current.
    FeatureModules::DispatchShared(g_hub, Id, body, length);
}
// To share one more message, add a row here. The id stands twice in a row and both must match: the
// lookup goes by the field, while the dispatch goes by the template argument.
constexpr struct {
    int id;
    ServerMessageHandler trampoline;
} kSharedMessages[] = {{60, &SharedTrampoline<60>}};

// Null means the message cannot be shared, and JoinServerMessage uses that as its test. With the
// table above, 60 gives its trampoline and 61 gives null.
ServerMessageHandler TrampolineOf(int id) {
    for (const auto& m : kSharedMessages)
        if (m.id == id) return m.trampoline;
    return nullptr;
}

// Common rule behind the group, key and rank claims: the first owner keeps the slot. The owner and
// module arguments are references into the hub's table, so a granted claim is written straight
// into it. A refused claim changes nothing and is reported with the names of both modules.
template <class Seam>
bool TakeSlot(Seam*& slotOwner, const char*& slotModule, Seam& owner, const char* module, const char* what, int key) {
    const char* name = module ? module : "?";
    // The same owner may claim its slot again: that succeeds and only refreshes the module name.
    // Only a different object is refused.
    if (slotOwner && slotOwner != &owner) {
        LogError("FeatureModules: %s claims %s %d, already owned by %s; refused", name, what, key,
                 slotModule ? slotModule : "?");
        return false;
    }
    // Both the owner and the name are kept as bare pointers. The owner must outlive its use by the
    // hub, and the name must stay valid for later refusal messages, which a string literal does.
    slotOwner = &owner;
    slotModule = name;
    return true;
}

// Returns false in all cases, so a claim method can log and refuse in a single return statement.
bool OutOfRange(const char* module, const char* what, int key) {
    LogError("FeatureModules: %s claims %s %d, out of range; refused", module ? module : "?", what, key);
    return false;
}

}  // namespace

FeatureModules::FeatureModules() = default;

// The destructor's body runs before the members are destroyed, so OnRunEnd still finds the owned
// modules and the claim tables alive. Modules that were added by reference must also still exist
// here if the hub is installed.
FeatureModules::~FeatureModules() { Uninstall(); }

void FeatureModules::Install() {
    // The hub implements all six interfaces itself, so the same object is handed to each setter.
    // From here on, calls made through the global accessors arrive at the forwarding methods
    // further down.
    SetWorldFeatures(this);
    SetWorldMessageFeatures(this);
    SetWorldModules(this);
    SetCursorModes(this);
    SetTooltipSources(this);
    SetItemServices(this);
    g_hub = this;
    // From now on JoinServerMessage registers a new message at once. Joins made earlier were only
    // stored, and the loop below catches up on them.
    installed_ = true;
    // TrampolineOf cannot give null here, because JoinServerMessage adds an id to the map only
    // after finding its trampoline.
    for (auto& [id, handlers] : sharedMessages_) RegisterServerMessage(id, TrampolineOf(id));
}

void FeatureModules::Uninstall() {
    // Makes a second call harmless. An explicit Uninstall followed by the destructor runs OnRunEnd
    // once, not twice.
    if (!installed_) return;
    // Cleared before the modules are called, so a module that calls Uninstall from its OnRunEnd
    // returns at the check above instead of starting the loop again.
    installed_ = false;
    // Runs while the hub is still set as the global receiver, so a module that reaches other
    // features through the global accessors can still do so as it shuts down.
    for (FeatureModule* m : modules_) m->OnRunEnd();
    // Each interface is withdrawn only if it still leads to this hub. If another hub was installed
    // in the meantime, its settings stay as they are.
    if (&Features() == this) SetWorldFeatures(nullptr);
    if (&MessageFeatures() == this) SetWorldMessageFeatures(nullptr);
    if (&Modules() == this) SetWorldModules(nullptr);
    if (&GetCursorModes() == this) SetCursorModes(nullptr);
    if (&GetTooltipSources() == this) SetTooltipSources(nullptr);
    if (&GetItemServices() == this) SetItemServices(nullptr);
    // A handler that someone else has since registered for the id differs from the trampoline and
    // is kept. The trampoline itself is the same function for all hubs, so this test cannot tell
    // one hub's registration from another's.
    for (auto& [id, handlers] : sharedMessages_)
        if (RegisteredServerMessage(id) == TrampolineOf(id)) RegisterServerMessage(id, nullptr);
    if (g_hub == this) g_hub = nullptr;
}

// ---- modules ------------------------------------------------------------------------
void FeatureModules::Add(std::unique_ptr<FeatureModule> module) {
    // A null module is ignored: it is neither stored nor installed.
    if (!module) return;
    // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
    FeatureModule* m = module.get();
    owned_.push_back(std::move(module));
    AddModule(m);
}

// The caller keeps ownership here, and the module must live as long as the hub may call it. Apart
// from ownership it is treated like any other module, since both overloads end in AddModule.
void FeatureModules::Add(FeatureModule& module) { AddModule(&module); }

// The order of adding matters twice: it is the order in which events reach the modules, and since
// Install runs at once, a module added earlier gets the first chance at a contested claim.
void FeatureModules::AddModule(FeatureModule* module) {
    // The module is listed before its Install runs, so it can already find itself through
    // ModuleCount and ModuleAt. Don't add modules from inside one of the event loops below,
    // because push_back can invalidate the iterators they use.
    modules_.push_back(module);
    module->Install(*this);
}

FeatureModule* FeatureModules::ModuleAt(int i) const {
    // With three modules, 0 to 2 give a module, while -1 and 3 give null. The sign is tested
    // before the cast, which would turn -1 into a huge index.
    return i >= 0 && i < ModuleCount() ? modules_[static_cast<size_t>(i)] : nullptr;
}

void FeatureModules::RegisterAll(ScriptHost& host) {
    // Reaches only the modules added so far, so this belongs after the last Add.
    for (FeatureModule* m : modules_) m->Register(host);
}

// ---- claims -------------------------------------------------------------------------
bool FeatureModules::Claim(WorldGroup group, WorldFeatures& owner, const char* module) {
    // The group's enum value is the index, without a range check, so it must be a real group and
    // not a count or a cast number. The keyed claims further down take plain integers and do check
    // them.
    auto& s = world_[static_cast<size_t>(group)];
    return TakeSlot(s.owner, s.module, owner, module, "world group", static_cast<int>(group));
}
// Message groups have a table of their own. A module that serves both sides of a feature, such as
// WorldGroup::Tasks and MessageGroup::Tasks, has to claim both, and two different modules may hold
// one each.
bool FeatureModules::Claim(MessageGroup group, WorldMessageFeatures& owner, const char* module) {
    auto& s = messages_[static_cast<size_t>(group)];
    return TakeSlot(s.owner, s.module, owner, module, "message group", static_cast<int>(group));
}
// Again separate from the world groups: holding WorldGroup::ItemUse does not bring
// CursorGroup::ItemUse with it.
bool FeatureModules::Claim(CursorGroup group, CursorModes& owner, const char* module) {
    auto& s = cursor_[static_cast<size_t>(group)];
    return TakeSlot(s.owner, s.module, owner, module, "cursor group", static_cast<int>(group));
}
bool FeatureModules::Claim(TooltipGroup group, TooltipSources& owner, const char* module) {
    auto& s = tooltips_[static_cast<size_t>(group)];
    return TakeSlot(s.owner, s.module, owner, module, "tooltip group", static_cast<int>(group));
}
// There is a single slot for the whole interface, so the 0 is no key and only fills the number in
// the refusal message.
bool FeatureModules::ClaimItemServices(ItemServices& owner, const char* module) {
    return TakeSlot(items_.owner, items_.module, owner, module, "item services", 0);
}

// Forms the whole body of a keyed claim: it returns on both paths and expects key, owner and
// module to be names in the enclosing method. The range test has to come before the table is
// indexed. For a table of 10 entries, keys 0 to 9 go on to TakeSlot, while -1 and 10 are logged
// and refused.
#define YX_CLAIM_KEYED(table, what)                                                   \
    if (key < 0 || static_cast<size_t>(key) >= table.size()) return OutOfRange(module, what, key); \
    auto& s = table[static_cast<size_t>(key)];                                        \
    return TakeSlot(s.owner, s.module, owner, module, what, key)

// One owner may claim several list kinds, one call for each. GetListRow and DrawListRow pass the
// kind along so that such an owner can tell them apart.
bool FeatureModules::ClaimListRows(int key, WorldFeatures& owner, const char* module) {
    YX_CLAIM_KEYED(listRows_, "list kind");
}
bool FeatureModules::ClaimTree(int key, WorldFeatures& owner, const char* module) { YX_CLAIM_KEYED(trees_, "tree kind"); }
bool FeatureModules::ClaimFeatureWidget(int key, WorldFeatures& owner, const char* module) {
    YX_CLAIM_KEYED(widgets_, "widget kind");
}
// Opening a service dialog and receiving a service result are claimed separately, in two tables
// with their own key ranges. A module that does both needs ClaimServiceResult as well.
bool FeatureModules::ClaimServiceDialog(int key, WorldMessageFeatures& owner, const char* module) {
    YX_CLAIM_KEYED(serviceDialogs_, "service dialog");
}
bool FeatureModules::ClaimServiceResult(int key, WorldMessageFeatures& owner, const char* module) {
    YX_CLAIM_KEYED(serviceResults_, "service result");
}
bool FeatureModules::ClaimEntryModule(EntryModule entry, WorldMessageFeatures& owner, const char* module) {
    // The macro tests an int called key, so the enum is converted under that name first. The two
    // rank joins below do the same.
    const int key = static_cast<int>(entry);
    YX_CLAIM_KEYED(entryModules_, "entry module");
}
// A timer with no owner of its own goes to the owner of MessageGroup::FeatureTimers, so a key
// needs claiming only when a different module handles that timer.
bool FeatureModules::ClaimFeatureTimer(int key, WorldMessageFeatures& owner, const char* module) {
    YX_CLAIM_KEYED(featureTimers_, "feature timer");
}
bool FeatureModules::ClaimTooltipType(int key, TooltipSources& owner, const char* module) {
    YX_CLAIM_KEYED(tooltipTypes_, "tooltip type");
}
bool FeatureModules::ClaimSoulPart(int key, TooltipSources& owner, const char* module) {
    YX_CLAIM_KEYED(soulParts_, "soul part");
}
// A rank is both a slot and a place in the calling order: RefreshItemDialogs calls the holders
// from rank 0 upwards. Several modules can join under different ranks, but two cannot share one.
// An owner that joins at two ranks is called twice.
bool FeatureModules::JoinItemDialogs(ItemDialogRank rank, WorldMessageFeatures& owner, const char* module) {
    const int key = static_cast<int>(rank);
    YX_CLAIM_KEYED(itemDialogs_, "item dialog rank");
}
// Works like JoinItemDialogs, with OnSoulRefineModules as the call that goes round the holders.
bool FeatureModules::JoinSoulRefine(SoulRefineRank rank, WorldMessageFeatures& owner, const char* module) {
    const int key = static_cast<int>(rank);
    YX_CLAIM_KEYED(soulRefine_, "soul refine rank");
}
#undef YX_CLAIM_KEYED

// Joining has no ranks and no refusal, and the list is not checked for duplicates.
// SoulItemUsesPending adds up the answers, so an owner that joins twice is counted twice: join
// once per owner.
bool FeatureModules::JoinSoulItemCursor(CursorModes& owner, const char*) {
    soulCursors_.push_back(&owner);
    return true;
}

bool FeatureModules::ClaimQuestion(uint32_t eventId, FeatureModule& owner) {
    // AnswerQuestion handles its own fixed ids in a switch before it looks at the claims. These
    // four are not among its cases, so a claim on them is really reached. Making another id
    // claimable means adding it here and making sure the switch has no case for it.
    const bool claimable = eventId == 1244 || eventId == 1442 || eventId == 1453 || eventId == 1454;
    // The cast only serves the log message.
    if (!claimable) return OutOfRange(owner.Name(), "question", static_cast<int>(eventId));
    // The first claim on an id creates its entry with a null pointer, which reads as free below. A
    // refusal happens only when the slot is already filled, so no entry stays null, and
    // AnswerQuestion can use it without a test.
    FeatureModule*& slot = questions_[eventId];
    if (slot && slot != &owner) {
        LogError("FeatureModules: %s claims question %u, already owned by %s; refused", owner.Name(), eventId, slot->Name());
        return false;
    }
    slot = &owner;
    return true;
}

// There is one listener for the family and no id to give: it is handed the answers to all
// questions, not just to a claimed few. The same module may claim again without effect.
bool FeatureModules::ClaimFamilyQuestions(FeatureModule& owner) {
    if (familyQuestions_ && familyQuestions_ != &owner) {
        LogError("FeatureModules: %s claims the family's questions, already owned by %s; refused", owner.Name(),
                 familyQuestions_->Name());
        return false;
    }
    familyQuestions_ = &owner;
    return true;
}

bool FeatureModules::JoinServerMessage(int id, SharedMessageRank rank, ServerMessageHandler handler, const char* module) {
    const int r = static_cast<int>(rank);
    // The negative test also covers an enum made from a bad number. The rank is checked before the
    // message id, so if both are wrong, only the rank is reported.
    if (!handler || r < 0 || r >= static_cast<int>(SharedMessageRank::Count)) return OutOfRange(module, "message rank", r);
    // Must come before the map is touched: operator[] would otherwise create an entry for an id
    // without a trampoline, and Install would then register null for it.
    if (!TrampolineOf(id)) return OutOfRange(module, "shared message", id);
    auto& handlers = sharedMessages_[id];
    // Stricter than TakeSlot: a filled rank is refused even when the same handler joins again.
    if (handlers[static_cast<size_t>(r)]) {
        LogError("FeatureModules: %s joins message %d at rank %d, already taken; refused", module ? module : "?", id, r);
        return false;
    }
    handlers[static_cast<size_t>(r)] = handler;
    // Before Install the join is only stored, and Install registers it later. Afterwards it has to
    // be registered here. For a second joiner this just sets the same trampoline again, which
    // changes nothing.
    if (installed_) RegisterServerMessage(id, TrampolineOf(id));
    return true;
}

void FeatureModules::DispatchShared(FeatureModules* hub, int id, const uint8_t* body, int length) {
    // A message can still arrive with no hub installed, and it is then dropped.
    if (!hub) return;
    // Uses find and not operator[], so that a message nobody joined does not add an entry to the
    // map.
    auto it = hub->sharedMessages_.find(id);
    if (it == hub->sharedMessages_.end()) return;
    // The handlers run in rank order, lowest first, and each gets the same body and length. Ranks
    // that nobody took are null and skipped. No handler can stop the ones after it.
    for (ServerMessageHandler h : it->second)
        if (h) h(body, length);
}

// ---- owners -------------------------------------------------------------------------
WorldFeatures& FeatureModules::W(WorldGroup g) const {
    // Gives a reference that can be called without a test, so the one-line forwards below need no
    // null checks. The lookup happens on each call, so a claim made after Install takes effect at
    // once. M, C and T do the same for their own tables.
    WorldFeatures* o = world_[static_cast<size_t>(g)].owner;
    return o ? *o : noWorld_;
}
WorldMessageFeatures& FeatureModules::M(MessageGroup g) const {
    WorldMessageFeatures* o = messages_[static_cast<size_t>(g)].owner;
    return o ? *o : noMessages_;
}
CursorModes& FeatureModules::C(CursorGroup g) const {
    CursorModes* o = cursor_[static_cast<size_t>(g)].owner;
    return o ? *o : noCursor_;
}
TooltipSources& FeatureModules::T(TooltipGroup g) const {
    TooltipSources* o = tooltips_[static_cast<size_t>(g)].owner;
    return o ? *o : noTooltips_;
}

namespace {
// Counterpart of W, M, C and T for the tables claimed by number. Here the key can come from
// outside the hub, so a key outside the table leads to the neutral object just as an unclaimed one
// does.
template <class Seam, class Table>
Seam& Keyed(const Table& table, int key, Seam& neutral) {
    // Checked in this order because the cast would make a negative key a very large index.
    if (key < 0 || static_cast<size_t>(key) >= table.size()) return neutral;
    Seam* o = table[static_cast<size_t>(key)].owner;
    return o ? *o : neutral;
}
}  // namespace

// ---- WorldFeatures --------------------------------------------------------------------
bool FeatureModules::IsInArenaRoom() { return W(WorldGroup::Arena).IsInArenaRoom(); }
bool FeatureModules::IsArenaWatching() { return W(WorldGroup::Arena).IsArenaWatching(); }
int FeatureModules::ArenaSlotByName(const char* name) { return W(WorldGroup::Arena).ArenaSlotByName(name); }
std::string FeatureModules::GetArenaOwnerName() { return W(WorldGroup::Arena).GetArenaOwnerName(); }
bool FeatureModules::IsLandWarActiveHere() { return W(WorldGroup::LandWar).IsLandWarActiveHere(); }
bool FeatureModules::GetLandWarAttacker(int32_t& key0, int32_t& key1) {
    return W(WorldGroup::LandWar).GetLandWarAttacker(key0, key1);
}
int FeatureModules::GetBattleCamp() { return W(WorldGroup::Battlefield).GetBattleCamp(); }
bool FeatureModules::IsShanheInBattle() { return W(WorldGroup::Shanhe).IsShanheInBattle(); }
bool FeatureModules::IsInBattleFight() { return W(WorldGroup::Battlefield).IsInBattleFight(); }
// The offer itself is started through the world group, while the list of offers is kept through
// MessageGroup::Revive, which is a separate claim.
void FeatureModules::OfferRevive() { W(WorldGroup::Revive).OfferRevive(); }
bool FeatureModules::HasBattleStatus() { return W(WorldGroup::Battlefield).HasBattleStatus(); }
int FeatureModules::GetSavedPkMode() { return W(WorldGroup::Battlefield).GetSavedPkMode(); }
void FeatureModules::SetSavedPkMode(int mode) { W(WorldGroup::Battlefield).SetSavedPkMode(mode); }
int FeatureModules::GetPkZoneType() { return W(WorldGroup::Pk).GetPkZoneType(); }
bool FeatureModules::InPkZone() { return W(WorldGroup::Pk).InPkZone(); }
bool FeatureModules::IsPkZoneActive() { return W(WorldGroup::Pk).IsPkZoneActive(); }
uint32_t FeatureModules::GetPkNameColor(int32_t pkValue) { return W(WorldGroup::Pk).GetPkNameColor(pkValue); }
int FeatureModules::GetPkMode() { return W(WorldGroup::Pk).GetPkMode(); }
void FeatureModules::ChangePkMode(int mode, bool forced) { W(WorldGroup::Pk).ChangePkMode(mode, forced); }
bool FeatureModules::CanAttackPlayer(int actorId) { return W(WorldGroup::Pk).CanAttackPlayer(actorId); }
int FeatureModules::GetPkPriceFactor(int kind) { return W(WorldGroup::Pk).GetPkPriceFactor(kind); }
bool FeatureModules::IsRadioEqualizerShown() { return W(WorldGroup::Radio).IsRadioEqualizerShown(); }
int FeatureModules::GetFamilyRelation(const char* familyName) { return W(WorldGroup::Family).GetFamilyRelation(familyName); }
int FeatureModules::FamilyFindByName(const char* name) { return W(WorldGroup::FamilyLists).FamilyFindByName(name); }
std::string FeatureModules::GetFamilyListItemName(int index) {
    return W(WorldGroup::FamilyLists).GetFamilyListItemName(index);
}
std::string FeatureModules::GetFamilyMemberListItemName(int index) {
    return W(WorldGroup::FamilyLists).GetFamilyMemberListItemName(index);
}
bool FeatureModules::HasMasterOrApprentices() { return W(WorldGroup::Master).HasMasterOrApprentices(); }
int FeatureModules::GetTaskAcceptState(int taskId) { return W(WorldGroup::Tasks).GetTaskAcceptState(taskId); }
int FeatureModules::CompareTaskLevel(int taskId) { return W(WorldGroup::Tasks).CompareTaskLevel(taskId); }
bool FeatureModules::HasOpenTaskById(int taskId) { return W(WorldGroup::Tasks).HasOpenTaskById(taskId); }
bool FeatureModules::HasOpenTaskByName(const char* text) { return W(WorldGroup::Tasks).HasOpenTaskByName(text); }
void FeatureModules::SetTaskNpc(int taskId, int npcId) { W(WorldGroup::Tasks).SetTaskNpc(taskId, npcId); }
void FeatureModules::RemoveTaskNpc(int npcId) { W(WorldGroup::Tasks).RemoveTaskNpc(npcId); }
bool FeatureModules::FindPetGrow(int monsterId, PetGrowLooks& out) { return W(WorldGroup::PetGrow).FindPetGrow(monsterId, out); }
int32_t FeatureModules::GetPetFruitMaxPoints(bool holy) { return W(WorldGroup::PetGrow).GetPetFruitMaxPoints(holy); }
void FeatureModules::PetButlerCare() { W(WorldGroup::PetGrow).PetButlerCare(); }
bool FeatureModules::IsHonorTitle(int titleId) { return W(WorldGroup::Titles).IsHonorTitle(titleId); }
int FeatureModules::GetHonorTitleIcon(int titleId) { return W(WorldGroup::Titles).GetHonorTitleIcon(titleId); }
int FeatureModules::GetAvatarArmValue(int itemId) { return W(WorldGroup::Wardrobe).GetAvatarArmValue(itemId); }
int FeatureModules::GetPropertyBarA(int slot, int bar) { return W(WorldGroup::Wardrobe).GetPropertyBarA(slot, bar); }
// Answered from the game data directly, so no module can claim it. Without game data the state and
// the NPC id both read 0.
int FeatureModules::GetNpcInteractState() { return g_pGameData ? g_pGameData->npcInteract().state : 0; }
int FeatureModules::GetNpcInteractNpcId() { return g_pGameData ? g_pGameData->npcInteract().npcId : 0; }
uint32_t FeatureModules::GetQualityColor(int quality) {
    // Null both without game data and when the services have no display, so one test below covers
    // both cases.
    IDisplay* display = g_pGameData ? g_pGameData->services().Display() : nullptr;
    // The device gave the display its colour table when it made it.
    return display ? display->GetPaletteColor(GetQualityColorCode(quality)) : WorldFeatures::GetQualityColor(quality);
}
// Skill ids, item ids and the drawing of the mask all go to the one cooldown owner, so the timing
// and its display come from the same object.
bool FeatureModules::IsCoolingDown(int skillId) { return W(WorldGroup::Cooldowns).IsCoolingDown(skillId); }
void FeatureModules::SetCoolDownRemaining(int skillId, int ms) { W(WorldGroup::Cooldowns).SetCoolDownRemaining(skillId, ms); }
bool FeatureModules::HasCoolDownGroup(int itemId) { return W(WorldGroup::Cooldowns).HasCoolDownGroup(itemId); }
void FeatureModules::StartCoolDown(int itemId) { W(WorldGroup::Cooldowns).StartCoolDown(itemId); }
void FeatureModules::StopCoolDown(int id) { W(WorldGroup::Cooldowns).StopCoolDown(id); }
bool FeatureModules::ClearCoolCommand() { return W(WorldGroup::Cooldowns).ClearCoolCommand(); }
// Starting a use, asking whether it is pending and picking its target all go to the same group, so
// the object that remembers a started use is also the one that completes it. Keep new methods of
// this kind in the group too.
void FeatureModules::BeginActorUse(int c, int s, int mode) { W(WorldGroup::ItemUse).BeginActorUse(c, s, mode); }
void FeatureModules::BeginItemUse(ItemUseMode mode, int kind, int c, int s, int itemId) {
    W(WorldGroup::ItemUse).BeginItemUse(mode, kind, c, s, itemId);
}
void FeatureModules::BeginSoulItemUse(SoulItemKind part, int c, int s, int itemId) {
    W(WorldGroup::ItemUse).BeginSoulItemUse(part, c, s, itemId);
}
int FeatureModules::CountTransportEntries(int itemId) { return W(WorldGroup::ItemUse).CountTransportEntries(itemId); }
int FeatureModules::CountCallNpcs() { return W(WorldGroup::ItemUse).CountCallNpcs(); }
void FeatureModules::RememberExpCard(bool pet, int slot, int target) { W(WorldGroup::ItemUse).RememberExpCard(pet, slot, target); }
bool FeatureModules::GetUseTargetRef(int which, int& c, int& s) { return W(WorldGroup::ItemUse).GetUseTargetRef(which, c, s); }
bool FeatureModules::SendItemOnItem(int c, int s) { return W(WorldGroup::ItemUse).SendItemOnItem(c, s); }
bool FeatureModules::IsSoulItemUsePending(SoulItemKind part) { return W(WorldGroup::ItemUse).IsSoulItemUsePending(part); }
bool FeatureModules::PickSoulItemTarget(SoulItemKind part, int c, int s) {
    return W(WorldGroup::ItemUse).PickSoulItemTarget(part, c, s);
}
bool FeatureModules::PickEquipUseTarget(int c, int s) { return W(WorldGroup::ItemUse).PickEquipUseTarget(c, s); }
bool FeatureModules::IsWardrobePickPending() { return W(WorldGroup::ItemUse).IsWardrobePickPending(); }
bool FeatureModules::PickWardrobeTarget(int c, int s) { return W(WorldGroup::ItemUse).PickWardrobeTarget(c, s); }
// Special uses form a group of their own beside ItemUse, so the two may have different owners.
bool FeatureModules::IsSpecialUsePicking() { return W(WorldGroup::SpecialUse).IsSpecialUsePicking(); }
bool FeatureModules::IsSpecialUseItem(int itemId) { return W(WorldGroup::SpecialUse).IsSpecialUseItem(itemId); }
void FeatureModules::BeginSpecialUse(int c, int s) { W(WorldGroup::SpecialUse).BeginSpecialUse(c, s); }
bool FeatureModules::SpecialUsePickSlot(int c, int s) { return W(WorldGroup::SpecialUse).SpecialUsePickSlot(c, s); }
bool FeatureModules::RepairPickSlot(int c, int s) { return W(WorldGroup::Repair).RepairPickSlot(c, s); }
bool FeatureModules::AllowsMove(MoveCheck check, int c, int s, const CItem& item) {
    // Indexed by the value of MoveCheck, so the entries must follow that enum's order and there
    // must be one for each value below Count. For example, a check with value 1 goes to the owner
    // of MoveSoulRefine. A new check needs a new entry here.
    static constexpr WorldGroup kOwner[] = {WorldGroup::MoveRefine,    WorldGroup::MoveSoulRefine, WorldGroup::MoveUpgrade,
                                            WorldGroup::MoveReplenish, WorldGroup::MoveFlyEquip,   WorldGroup::MoveQuiz};
    const int i = static_cast<int>(check);
    // A check that is not in the table does not block the move. The bounds test also has to come
    // before kOwner is indexed.
    if (i < 0 || i >= static_cast<int>(MoveCheck::Count)) return true;
    return W(kOwner[i]).AllowsMove(check, c, s, item);
}
int FeatureModules::CountInSoulRefine(int container, int slot) {
    return W(WorldGroup::MoveSoulRefine).CountInSoulRefine(container, slot);
}
bool FeatureModules::IsReplenishGemSlotOpen(int slot) { return W(WorldGroup::MoveReplenish).IsReplenishGemSlotOpen(slot); }
int FeatureModules::GetPkMapKind() { return W(WorldGroup::Pk).GetPkMapKind(); }
void FeatureModules::DrawCoolDownMask(int id, const Rect& rect) { W(WorldGroup::Cooldowns).DrawCoolDownMask(id, rect); }
int64_t FeatureModules::GetHonourPoints() { return W(WorldGroup::Points).GetHonourPoints(); }
int64_t FeatureModules::GetExchangePoints() { return W(WorldGroup::Points).GetExchangePoints(); }
// Goes to the Family group, not to FamilyLists, which answers the lookups by name and by list
// index.
bool FeatureModules::IsOnFamilyExchangeList(int itemId) { return W(WorldGroup::Family).IsOnFamilyExchangeList(itemId); }
bool FeatureModules::IsWardrobeItem(int itemId) { return W(WorldGroup::Wardrobe).IsWardrobeItem(itemId); }
bool FeatureModules::IsWardrobeCostumeActive(int itemId) {
    return W(WorldGroup::Wardrobe).IsWardrobeCostumeActive(itemId);
}
bool FeatureModules::FindRackGoods(const CItem& item, RackGoods& out) { return W(WorldGroup::Rack).FindRackGoods(item, out); }
bool FeatureModules::HasFuseStones() { return W(WorldGroup::PvpRefine).HasFuseStones(); }
CItem* FeatureModules::FindChatLinkItem(int id) { return W(WorldGroup::ChatLinks).FindChatLinkItem(id); }
bool FeatureModules::IsArenaLocked() { return W(WorldGroup::Arena).IsArenaLocked(); }
bool FeatureModules::CheckEquipRequirements(int slot, int position) {
    return W(WorldGroup::EquipChecks).CheckEquipRequirements(slot, position);
}
bool FeatureModules::SendTranInfoPkg(const char* text) { return W(WorldGroup::ItemCommands).SendTranInfoPkg(text); }
bool FeatureModules::SendTranPkg(int n) { return W(WorldGroup::ItemCommands).SendTranPkg(n); }
bool FeatureModules::SendCallNpcPkg(int n) { return W(WorldGroup::ItemCommands).SendCallNpcPkg(n); }
bool FeatureModules::CancelMagicCard() { return W(WorldGroup::ItemCommands).CancelMagicCard(); }
bool FeatureModules::PetStateCommand(const char* args) { return W(WorldGroup::Pets).PetStateCommand(args); }
int FeatureModules::GetWardrobeCapacity() { return W(WorldGroup::Wardrobe).GetWardrobeCapacity(); }
int FeatureModules::GetWardrobeSlotPart(int slot) { return W(WorldGroup::Wardrobe).GetWardrobeSlotPart(slot); }
int FeatureModules::GetPropertyBarB(int slot, int what) { return W(WorldGroup::Wardrobe).GetPropertyBarB(slot, what); }
int FeatureModules::GetWardrobeBarLevel(int slot) { return W(WorldGroup::Wardrobe).GetWardrobeBarLevel(slot); }
void FeatureModules::SendWardrobeOp(int op, int itemId, int fromSlot, int toSlot) {
    W(WorldGroup::Wardrobe).SendWardrobeOp(op, itemId, fromSlot, toSlot);
}
// Sets up what SendPendingWardrobePut sends later. Both go to the Wardrobe group, so the values
// are kept and sent by the same owner, and this call has to come first.
void FeatureModules::SetPendingWardrobePut(int fromSlot, int toSlot, int itemId) {
    W(WorldGroup::Wardrobe).SetPendingWardrobePut(fromSlot, toSlot, itemId);
}
void FeatureModules::SendPendingWardrobePut() { W(WorldGroup::Wardrobe).SendPendingWardrobePut(); }
bool FeatureModules::IsPetOnCircle(int petSlot) { return W(WorldGroup::Pets).IsPetOnCircle(petSlot); }
int32_t FeatureModules::GetPetCircleMonster(int slot) { return W(WorldGroup::Pets).GetPetCircleMonster(slot); }
// Check before wearing, with RememberTimeLimitedWear as its partner. The tooltip text for
// time-limited items comes from a different claim, TooltipGroup::Mall.
bool FeatureModules::CanWearTimeLimited(int itemId, int targetSlot) {
    return W(WorldGroup::TimeLimited).CanWearTimeLimited(itemId, targetSlot);
}
void FeatureModules::RememberTimeLimitedWear(int fromSlot, int toSlot) {
    W(WorldGroup::TimeLimited).RememberTimeLimitedWear(fromSlot, toSlot);
}
bool FeatureModules::GetListRow(int kind, int index, ListRow& row) {
    // The kind picks the owner and is also passed on, because one owner may hold several kinds.
    // Keyed needs the interface named explicitly, and the table's type is deduced.
    return Keyed<WorldFeatures>(listRows_, kind, noWorld_).GetListRow(kind, index, row);
}
bool FeatureModules::DrawListRow(int kind, int index, int x, int y) {
    return Keyed<WorldFeatures>(listRows_, kind, noWorld_).DrawListRow(kind, index, x, y);
}
bool FeatureModules::GetTreeChildren(int kind, int64_t node, std::vector<int64_t>& children) {
    return Keyed<WorldFeatures>(trees_, kind, noWorld_).GetTreeChildren(kind, node, children);
}
void FeatureModules::DrawFeatureWidget(int kind, const Rect& rect, uint32_t colour) {
    Keyed<WorldFeatures>(widgets_, kind, noWorld_).DrawFeatureWidget(kind, rect, colour);
}

// ---- WorldMessageFeatures ---------------------------------------------------------------
void FeatureModules::NoticeLogAddText(const char* text) { M(MessageGroup::Notices).NoticeLogAddText(text); }
void FeatureModules::ShowTaskNotice(const char* text) { M(MessageGroup::Tasks).ShowTaskNotice(text); }
void FeatureModules::MergeRackGoodsStates() { M(MessageGroup::Rack).MergeRackGoodsStates(); }
void FeatureModules::SetFeatureTimer(int which, int32_t ms) {
    // Tries three receivers in turn: the owner of this one timer, then the owner of the
    // FeatureTimers group, then the neutral object that M returns. A negative or too large number
    // skips the first step but still reaches the group's owner, so that owner must be ready for
    // any number.
    WorldMessageFeatures* o = which >= 0 && static_cast<size_t>(which) < featureTimers_.size()
                                  ? featureTimers_[static_cast<size_t>(which)].owner
                                  : nullptr;
    (o ? *o : M(MessageGroup::FeatureTimers)).SetFeatureTimer(which, ms);
}
void FeatureModules::SetMatchFlag(bool on) { M(MessageGroup::PkMatch).SetMatchFlag(on); }
bool FeatureModules::IsMatchRunning() { return M(MessageGroup::PkMatch).IsMatchRunning(); }
void FeatureModules::OnPkMatchMessage(const uint8_t* body, int length) { M(MessageGroup::PkMatch).OnPkMatchMessage(body, length); }
void FeatureModules::PlayScreenEffectById(int32_t id, int32_t actorId, int32_t ms) {
    M(MessageGroup::ScreenEffects).PlayScreenEffectById(id, actorId, ms);
}
void FeatureModules::SetRealNameNotice() { M(MessageGroup::RealName).SetRealNameNotice(); }
void FeatureModules::OnLotteryResult(int32_t prize) { M(MessageGroup::Lottery).OnLotteryResult(prize); }
void FeatureModules::OnTitleUpdate(const uint8_t* body, int length) { M(MessageGroup::Titles).OnTitleUpdate(body, length); }
void FeatureModules::SetTitleLists(const uint8_t* body, int length) { M(MessageGroup::Titles).SetTitleLists(body, length); }
void FeatureModules::OnPkMapEnter(int kind, int option, const uint8_t* block, int length) {
    M(MessageGroup::PkMap).OnPkMapEnter(kind, option, block, length);
}
void FeatureModules::SetTitleKind(int kind) { M(MessageGroup::Titles).SetTitleKind(kind); }
void FeatureModules::OnFamilyVote(int sub, const uint8_t* body, int length) { M(MessageGroup::FamilyVote).OnFamilyVote(sub, body, length); }
void FeatureModules::OnRingSoul(const uint8_t* body, int length) { M(MessageGroup::RingSoul).OnRingSoul(body, length); }
void FeatureModules::RefreshItemDialogs() {
    // Calls all joined owners in rank order, not just the first. The flag makes sure the neutral
    // object gets the call only if no rank is taken, as with the single-owner groups.
    bool any = false;
    for (auto& s : itemDialogs_) {
        if (!s.owner) continue;
        any = true;
        s.owner->RefreshItemDialogs();
    }
    if (!any) noMessages_.RefreshItemDialogs();
}
// The result is whatever the dialog's owner returns. An unclaimed or out-of-range kind gets the
// neutral object's answer.
bool FeatureModules::OpenServiceDialog(int kind) {
    return Keyed<WorldMessageFeatures>(serviceDialogs_, kind, noMessages_).OpenServiceDialog(kind);
}
void FeatureModules::OnServiceResult(int operation, const uint8_t* body, int length) {
    Keyed<WorldMessageFeatures>(serviceResults_, operation, noMessages_).OnServiceResult(operation, body, length);
}
void FeatureModules::OnShopExtraList(const uint8_t* body, int length) { M(MessageGroup::ShopExtra).OnShopExtraList(body, length); }
void FeatureModules::OnShopOpened() { M(MessageGroup::ShopExtra).OnShopOpened(); }
void FeatureModules::OnConsignList(int operation, const uint8_t* body, int length) {
    M(MessageGroup::Consign).OnConsignList(operation, body, length);
}
void FeatureModules::OnPetModuleMsg(int operation, const uint8_t* body, int length) {
    M(MessageGroup::Pets).OnPetModuleMsg(operation, body, length);
}
void FeatureModules::OnShoeRingRefine(int kind, const uint8_t* body, int length) {
    M(MessageGroup::ShoeRing).OnShoeRingRefine(kind, body, length);
}
void FeatureModules::OnSoulRefineModules(const uint8_t* body, int length) {
    // The same round as in RefreshItemDialogs: each joined owner reads the same body, so none of
    // them may rely on being the only reader.
    bool any = false;
    for (auto& s : soulRefine_) {
        if (!s.owner) continue;
        any = true;
        s.owner->OnSoulRefineModules(body, length);
    }
    if (!any) noMessages_.OnSoulRefineModules(body, length);
}
bool FeatureModules::AddReviveOffer(const uint8_t* body, int length) { return M(MessageGroup::Revive).AddReviveOffer(body, length); }
void FeatureModules::ClearReviveOffers() { M(MessageGroup::Revive).ClearReviveOffers(); }
bool FeatureModules::ShowNextReviveOffer() { return M(MessageGroup::Revive).ShowNextReviveOffer(); }
// BattleRevive is a different group from Revive: the countdown, entering a battle map and the
// honour points go here, while the queue of revive offers goes to Revive. Claiming one does not
// give the other.
void FeatureModules::StartReviveCountdown() { M(MessageGroup::BattleRevive).StartReviveCountdown(); }
void FeatureModules::OnBattleMapEnter(int camp, int32_t honourPoints) {
    M(MessageGroup::BattleRevive).OnBattleMapEnter(camp, honourPoints);
}
void FeatureModules::SetHonorPoints(int32_t points) { M(MessageGroup::BattleRevive).SetHonorPoints(points); }
bool FeatureModules::IsInPWorld() { return M(MessageGroup::PWorld).IsInPWorld(); }
bool FeatureModules::IsQuestionActive() { return M(MessageGroup::Quiz).IsQuestionActive(); }
void FeatureModules::AbortQuestion() { M(MessageGroup::Quiz).AbortQuestion(); }
bool FeatureModules::HasFamilyHouseRevive() { return M(MessageGroup::Family).HasFamilyHouseRevive(); }
bool FeatureModules::DescribeFamily(const char* name, std::string& out) {
    return M(MessageGroup::Family).DescribeFamily(name, out);
}
bool FeatureModules::DescribeGameBuddies(std::string& out) { return M(MessageGroup::Buddies).DescribeGameBuddies(out); }
bool FeatureModules::DescribeMasters(std::string& out) { return M(MessageGroup::Masters).DescribeMasters(out); }
void FeatureModules::MailSetOptions(const uint8_t* body, int length) { M(MessageGroup::Mail).MailSetOptions(body, length); }
// The mail calls share one group, so loading, sorting, counting and saving all act on a single
// owner's mailbox.
bool FeatureModules::MailOnList(const uint8_t* body, int length, bool whole) {
    return M(MessageGroup::Mail).MailOnList(body, length, whole);
}
void FeatureModules::MailDeleteMail(int32_t id, int flag) { M(MessageGroup::Mail).MailDeleteMail(id, flag); }
int FeatureModules::MailSetBody(const uint8_t* body, int length) { return M(MessageGroup::Mail).MailSetBody(body, length); }
void FeatureModules::MailSort() { M(MessageGroup::Mail).MailSort(); }
void FeatureModules::MailCheckOldMails() { M(MessageGroup::Mail).MailCheckOldMails(); }
int FeatureModules::MailCountUnflagged() { return M(MessageGroup::Mail).MailCountUnflagged(); }
bool FeatureModules::MailHasServerMails() { return M(MessageGroup::Mail).MailHasServerMails(); }
void FeatureModules::MailAddSystemMail(const char* text) { M(MessageGroup::Mail).MailAddSystemMail(text); }
void FeatureModules::MailAddLocalNotice(const char* text) { M(MessageGroup::Mail).MailAddLocalNotice(text); }
void FeatureModules::MailSaveLocal() { M(MessageGroup::Mail).MailSaveLocal(); }
void FeatureModules::MailDropLocalMails() { M(MessageGroup::Mail).MailDropLocalMails(); }
void FeatureModules::BuddySet(const uint8_t* record) { M(MessageGroup::Buddies).BuddySet(record); }
void FeatureModules::BuddyRemove(const uint8_t* record) { M(MessageGroup::Buddies).BuddyRemove(record); }
void FeatureModules::BuddySort() { M(MessageGroup::Buddies).BuddySort(); }
int FeatureModules::BuddyCount() { return M(MessageGroup::Buddies).BuddyCount(); }
int FeatureModules::BuddyFlags() { return M(MessageGroup::Buddies).BuddyFlags(); }
bool FeatureModules::IsGameBuddy(const char* name) { return M(MessageGroup::Buddies).IsGameBuddy(name); }
void FeatureModules::BuddySetListValue(int value) { M(MessageGroup::Buddies).BuddySetListValue(value); }
void FeatureModules::YxAddQueueReset() { M(MessageGroup::Buddies).YxAddQueueReset(); }
void FeatureModules::SetMasterRequestPending() { M(MessageGroup::Masters).SetMasterRequestPending(); }
void FeatureModules::SetMasterRegistered(bool on) { M(MessageGroup::Masters).SetMasterRegistered(on); }
void FeatureModules::OnRegMasterList(const uint8_t* body, int length) { M(MessageGroup::Masters).OnRegMasterList(body, length); }
void FeatureModules::OnFamilyResult(int result) { M(MessageGroup::Family).OnFamilyResult(result); }
void FeatureModules::OnZoneVerifyImage(const uint8_t* body, int length) {
    M(MessageGroup::ZoneVerify).OnZoneVerifyImage(body, length);
}
void FeatureModules::ReleaseZoneVerifyImage() { M(MessageGroup::ZoneVerify).ReleaseZoneVerifyImage(); }
// The task calls from here to TaskIndex go to the message side's owner. Questions such as
// HasOpenTaskById go to WorldGroup::Tasks, so a module that keeps the task list has to claim both
// groups to answer from the same data.
void FeatureModules::TaskClear(int list) { M(MessageGroup::Tasks).TaskClear(list); }
void FeatureModules::TaskAdd(const uint8_t* record) { M(MessageGroup::Tasks).TaskAdd(record); }
void FeatureModules::TaskAddFinished(const uint8_t* entry) { M(MessageGroup::Tasks).TaskAddFinished(entry); }
void FeatureModules::TaskRemove(int taskId, int list) { M(MessageGroup::Tasks).TaskRemove(taskId, list); }
void FeatureModules::TaskProgress(const uint8_t* block, int length) { M(MessageGroup::Tasks).TaskProgress(block, length); }
void FeatureModules::TaskBuildTree(int list) { M(MessageGroup::Tasks).TaskBuildTree(list); }
int FeatureModules::TaskIndex(int taskId) { return M(MessageGroup::Tasks).TaskIndex(taskId); }
bool FeatureModules::RefusesPetActor(int templateId) { return M(MessageGroup::Pets).RefusesPetActor(templateId); }
bool FeatureModules::FindSpecialPet(int templateId, std::string& caption) {
    return M(MessageGroup::Pets).FindSpecialPet(templateId, caption);
}
void FeatureModules::GetMonsterBlockSize(int templateId, int& width, int& height) {
    M(MessageGroup::Monsters).GetMonsterBlockSize(templateId, width, height);
}
void FeatureModules::AddFightLog(const FightLogEntry& entry) { M(MessageGroup::FightLog).AddFightLog(entry); }
void FeatureModules::CountAutoCombatDamage(int32_t damage) { M(MessageGroup::AutoCombat).CountAutoCombatDamage(damage); }
// Goes to the PkMap group, together with OnPkMapEnter, and not to PkMatch.
void FeatureModules::SetPkRecordValues(int32_t first, int32_t second) { M(MessageGroup::PkMap).SetPkRecordValues(first, second); }
void FeatureModules::OnMagicStoreInfo(const uint8_t* block, int length) { M(MessageGroup::Wardrobe).OnMagicStoreInfo(block, length); }
void FeatureModules::OnWardrobeSlot(int slot, int32_t itemId) { M(MessageGroup::Wardrobe).OnWardrobeSlot(slot, itemId); }
void FeatureModules::OnWardrobeBarSlot(int bar, int barSlot, int source) {
    M(MessageGroup::Wardrobe).OnWardrobeBarSlot(bar, barSlot, source);
}
void FeatureModules::RefreshOtherPlayer(const char* name) { M(MessageGroup::OtherPlayer).RefreshOtherPlayer(name); }
void FeatureModules::ResetTimedItems() { M(MessageGroup::TimedItems).ResetTimedItems(); }
bool FeatureModules::FindItemAppearance(int itemId, int32_t& appearance) {
    return M(MessageGroup::TimedItems).FindItemAppearance(itemId, appearance);
}
void FeatureModules::LoadEntryModule(EntryModule module, const uint8_t* body, int length) {
    // The module's enum value is the table key, as in ClaimEntryModule, so the part reaches the
    // owner who claimed it. It is passed on as well for owners that hold several.
    Keyed<WorldMessageFeatures>(entryModules_, static_cast<int>(module), noMessages_).LoadEntryModule(module, body, length);
}

// ---- WorldModules -------------------------------------------------------------------------
void FeatureModules::Tick(uint32_t ms) {
    // Events like this one go to all modules in the order they were added, whatever they have
    // claimed. A module that depends on another one's work in the same tick must be added after
    // it.
    for (FeatureModule* m : modules_) m->Tick(ms);
}
void FeatureModules::TickWorld(uint32_t ms) {
    for (FeatureModule* m : modules_) m->TickWorld(ms);
}
void FeatureModules::Draw(WorldDrawStage stage) {
    for (FeatureModule* m : modules_) m->Draw(stage);
}
void FeatureModules::OnEnterWorld() {
    for (FeatureModule* m : modules_) m->OnEnterWorld();
}
void FeatureModules::OnLeaveWorld() {
    for (FeatureModule* m : modules_) m->OnLeaveWorld();
}
void FeatureModules::OnCharacterChosen() {
    for (FeatureModule* m : modules_) m->OnCharacterChosen();
}
void FeatureModules::OnReturnToLogin() {
    for (FeatureModule* m : modules_) m->OnReturnToLogin();
}
void FeatureModules::AnswerQuestion(const QueuedMsg& current, bool yes) {
    // Several requests carry their number in the data field, which is reinterpreted as signed here
    // because the reply functions below are given an int32_t.
    const int32_t data = static_cast<int32_t>(current.data);
    switch (current.eventId) {
    case 1228: CmdDealReply(data, yes); break;  // the trader's actor id
    case 1235: CmdTeamInviteReply(current.sender, yes); break;
    // Accepting sends 2 and declining sends 3, so a refusal is also answered and not just dropped.
    case 1278: CmdGmBuddyRequest(current.sender, yes ? 2 : 3, nullptr); break;
    // The messenger group the buddy goes in; this client runs no messenger
    // session, so no session name goes with an acceptance.
    case 1281: CmdYxBuddyReply(current.sender, "", data, yes); break;
    case 1438: CmdSummonReply(data, yes); break;  // the summon ticket
    case 1439: CmdTeamAnswer(current.sender, yes); break;
    // A ride on the inviter's mount, a two-person action with the inviter.
    case 1451: CmdHorseInviteReply(yes, current.sender); break;
    case 1452: CmdAvatarActReply(yes, current.sender); break;
    default: {
        // Here come the ids that have no case above, and a claim from ClaimQuestion decides who
        // answers. Looking up with find avoids creating a null entry for an unknown id.
        auto it = questions_.find(current.eventId);
        if (it != questions_.end()) {
            // The module gets the player's yes or no in both cases, so it has to deal with a
            // refusal itself.
            it->second->AnswerQuestion(current, yes);
        } else if (!familyQuestions_) {
            // Remembers the ids already reported, so an unclaimed request is logged once and not
            // at each answer. It is static and so shared by all hubs for the life of the program.
            // With a family listener present nothing is logged, because the id may be one of its
            // own.
            static std::set<uint32_t> logged;
            if (logged.insert(current.eventId).second)
                LogError("FeatureModules: no answer for request %u; nothing sent", current.eventId);
        }
        break;
    }
    }
    // The family hears every answer: its own requests are among them.
    if (familyQuestions_) familyQuestions_->AnswerQuestion(current, yes);
}
bool FeatureModules::OnRightPress() {
    // The first module that returns true takes the press, and those after it don't hear of it. So
    // the order of adding also sets the priority here. OnDoubleClickActor works the same way.
    for (FeatureModule* m : modules_)
        if (m->OnRightPress()) return true;
    return false;
}
void FeatureModules::OnLeftButton(bool down) {
    // Unlike the right press, this has no result and cannot be taken: all modules hear both the
    // press and the release.
    for (FeatureModule* m : modules_) m->OnLeftButton(down);
}
bool FeatureModules::ItemUsePending() {
    // One module with a pending use is enough, and the search stops there. With no modules the
    // answer is false.
    for (FeatureModule* m : modules_)
        if (m->ItemUsePending()) return true;
    return false;
}
bool FeatureModules::OnDoubleClickActor(int32_t actorId) {
    for (FeatureModule* m : modules_)
        if (m->OnDoubleClickActor(actorId)) return true;
    return false;
}

// ---- CursorModes --------------------------------------------------------------------------
bool FeatureModules::RepairPick() { return C(CursorGroup::Repair).RepairPick(); }
// The cursor side of repairing is claimed through CursorGroup::Repair, while RepairPickSlot for a
// clicked slot goes to WorldGroup::Repair. One module that handles both needs both claims.
void FeatureModules::ResetRepairMode() { C(CursorGroup::Repair).ResetRepairMode(); }
void FeatureModules::ShowRepairPrompt() { C(CursorGroup::Repair).ShowRepairPrompt(); }
bool FeatureModules::DrawSpecialUseCursor(int x, int y) { return C(CursorGroup::SpecialUse).DrawSpecialUseCursor(x, y); }
bool FeatureModules::BeatAway(bool& picked) { return C(CursorGroup::BeatAway).BeatAway(picked); }
bool FeatureModules::MallPreview() { return C(CursorGroup::MallPreview).MallPreview(); }
bool FeatureModules::ItemOnItemPending() { return C(CursorGroup::ItemUse).ItemOnItemPending(); }
// Gives a count and not a yes or no: if one joined owner reports 1 and another reports 2, the
// result is 3. With nobody joined it is 0.
int FeatureModules::SoulItemUsesPending() {
    int n = 0;
    for (CursorModes* c : soulCursors_) n += c->SoulItemUsesPending();
    return n;
}
bool FeatureModules::UseOnActorPending() { return C(CursorGroup::ItemUse).UseOnActorPending(); }
bool FeatureModules::UseOnEquipPending() { return C(CursorGroup::ItemUse).UseOnEquipPending(); }

// ---- TooltipSources ------------------------------------------------------------------------
bool FeatureModules::GetTypeText(int type, int index, std::string& out) {
    // The item type chooses the owner, and the index is passed through unread. An unclaimed type
    // gets the neutral object's answer.
    return Keyed<TooltipSources>(tooltipTypes_, type, noTooltips_).GetTypeText(type, index, out);
}
// The soul part is the table key, claimed through ClaimSoulPart. perfectLevel and out are
// references handed straight to the part's owner, and the hub itself does not set them, so callers
// should give perfectLevel a starting value.
bool FeatureModules::GetSoulInfoText(int part, const CItem& item, bool noHeader, int& perfectLevel, std::string& out) {
    return Keyed<TooltipSources>(soulParts_, part, noTooltips_).GetSoulInfoText(part, item, noHeader, perfectLevel, out);
}
// The whole-item soul texts (name, attributes, colour code and tooltip) share the NamedSoul group,
// apart from the texts for single parts that GetSoulInfoText fetches by key.
bool FeatureModules::FormatSoulItemName(const CItem& item, std::string& out) {
    return T(TooltipGroup::NamedSoul).FormatSoulItemName(item, out);
}
void FeatureModules::BuildSoulAttribText(const CItem& item, std::string& out) {
    T(TooltipGroup::NamedSoul).BuildSoulAttribText(item, out);
}
const char* FeatureModules::GetSoulColorCode(const CItem& item) { return T(TooltipGroup::NamedSoul).GetSoulColorCode(item); }
void FeatureModules::BuildSoulItemTooltip(const CItem& item, std::string& out) {
    T(TooltipGroup::NamedSoul).BuildSoulItemTooltip(item, out);
}
void FeatureModules::BuildSuitTooltip(const CItem& item, std::string& out) { T(TooltipGroup::Suits).BuildSuitTooltip(item, out); }
// Both Mall texts come from one owner, separately from the Suits group, so suit and mall tooltips
// can belong to different modules.
bool FeatureModules::GetTimeLimitedText(const CItem& item, std::string& out) {
    return T(TooltipGroup::Mall).GetTimeLimitedText(item, out);
}
bool FeatureModules::GetLimitedGoodsText(const CItem& item, std::string& out) {
    return T(TooltipGroup::Mall).GetLimitedGoodsText(item, out);
}

// ---- ItemServices ----------------------------------------------------------------------------
void FeatureModules::ClearCoolDowns() {
    // The cooldowns' owner clears them; the item-services owner answers only
    // while nobody owns the cooldowns.
    if (world_[static_cast<size_t>(WorldGroup::Cooldowns)].owner) {
        // ClearCoolCommand reports a bool, which has no use here because ClearCoolDowns returns
        // nothing.
        W(WorldGroup::Cooldowns).ClearCoolCommand();
        return;
    }
    (items_.owner ? *items_.owner : noItems_).ClearCoolDowns();
}
// Picks the owner in place, since this interface has one slot and no table. Note that
// IsQuestionActive asks MessageGroup::Quiz, so setting and asking agree only if those two claims
// are held by modules that share the state.
void FeatureModules::SetQuestionActive(bool active) { (items_.owner ? *items_.owner : noItems_).SetQuestionActive(active); }
void FeatureModules::PlayQuizScreenEffect(int effectId) {
    (items_.owner ? *items_.owner : noItems_).PlayQuizScreenEffect(effectId);
}
