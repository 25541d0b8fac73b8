#pragma once
// What the actors ask of the feature units above the world model (arena,
// land war, camps, PK, battlefield, families, tasks, pet growth, titles,
// wardrobe, teams, NPC interaction). The feature layer installs the real
// answers; until then each question logs "... not available" once and
// answers "not active": no arena, no war, camp 0, white PK colour, no record.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/rect.h"
#include "world/item/soul_members.h"

class CItem;

// Item uses that wait for a window row or an item picked next.
enum class ItemUseMode : int { Letter, Transport, Equip, CallNpc, Compose, Wardrobe };
// The dialogs that may hold an item back in its slot, in the order they are asked.
enum class MoveCheck : int { Refine, SoulRefine, Upgrade, Replenish, FlyEquip, Quiz, Count };

// A mall rack's goods record as the item slots draw it.
struct RackGoods {
    bool limited = false, isNew = false, hot = false;
    int64_t price = 0, listPrice = 0;
};

struct PetGrowLooks {
    int32_t rideLook[3] = {0, 0, 0};  // avatar ids of ride forms 1..3
    int32_t replacementMonster = 0;   // 0: none
    int kind = 0;                     // 5: a mount that carries several riders
    int seat = 0;                     // the seat the mount's own rider takes
    int32_t transformItem = 0;        // the card that transforms the pet (-1: done)
};

// One row of a feature list as the owner-drawn lists draw it: bounded texts,
// 64-bit numbers and flags.
struct ListRow {
    static constexpr int kTexts = 8, kTextBytes = 64, kNumbers = 8;
    char text[kTexts][kTextBytes] = {};
    int64_t number[kNumbers] = {};
    uint32_t flags = 0;
    uint32_t colour = 0xFFFFFFFFu;  // the row's text colour
    // Copies text into cell i, cut to the cell and always terminated.
    void SetText(int i, const char* text);
};

class WorldFeatures {
public:
    virtual ~WorldFeatures() = default;

    // Arena room: in a room, watching as a spectator, a player's slot (0..9,
    // negative when absent).
    virtual bool IsInArenaRoom();
    virtual bool IsArenaWatching();
    virtual int ArenaSlotByName(const char* name);

    // Family land war on the current map and its attacking family key pair.
    virtual bool IsLandWarActiveHere();
    virtual bool GetLandWarAttacker(int32_t& key0, int32_t& key1);

    // Camps: the player's battlefield camp (0 none), the camp battle's score
    // display, the battlefield fight.
    virtual int GetBattleCamp();
    virtual bool IsShanheInBattle();
    virtual bool IsInBattleFight();
    // A dead main player outside an arena clicked himself: the revive of his place again.
    virtual void OfferRevive();

    // PK: the zone type word (0 none, 1, 2, 98, 99), the unit's in-zone flag
    // (the small map's tint goes by both), whether the player is in a PK zone
    // (flag set, type 2, 98 or 99), and the name colour of a PK value.
    virtual int GetPkZoneType();
    virtual bool InPkZone();
    virtual bool IsPkZoneActive();
    virtual uint32_t GetPkNameColor(int32_t pkValue);
    // The player's own PK mode, kept in this one place. Changing it asks the
    // server unless the mode is unchanged; the default keeps it here and
    // sends nothing.
    virtual int GetPkMode() { return pkMode_; }
    virtual void ChangePkMode(int mode, bool /*forced*/) { pkMode_ = mode; }
    virtual bool CanAttackPlayer(int actorId);

    // Families: 0 my family, 1 ally, 2 hostile, -1 none.
    virtual int GetFamilyRelation(const char* familyName);
    // The family list the buddy window reads: a family's index (-1 absent;
    // a found family moves to the top), and the names of the family list and
    // of the player's family members ("" outside).
    virtual int FamilyFindByName(const char* name);
    virtual std::string GetFamilyListItemName(int index);
    virtual std::string GetFamilyMemberListItemName(int index);
    // Masters: whether the player has a master group or apprentices (the
    // master-and-apprentice chat channel needs one).
    virtual bool HasMasterOrApprentices();

    // Tasks: accept state (0 accepted, 1 acceptable, -1 finished, -2 unknown),
    // level comparison (1, 2, 0, -1) and the NPC that offers a task.
    virtual int GetTaskAcceptState(int taskId);
    virtual int CompareTaskLevel(int taskId);
    virtual void SetTaskNpc(int taskId, int npcId);
    virtual void RemoveTaskNpc(int npcId);
    // Whether the accepted list holds the task, or a task whose name contains
    // the text.
    virtual bool HasOpenTaskById(int taskId);
    virtual bool HasOpenTaskByName(const char* text);

    // Pet growth record of a monster; false when there is none.
    virtual bool FindPetGrow(int monsterId, PetGrowLooks& out);
    // The most free points love fruits (holy false) or holy fruits may add
    // to a pet (0: unknown).
    virtual int32_t GetPetFruitMaxPoints(bool holy);
    // One care step of the pet butler (its service has time left).
    virtual void PetButlerCare();

    // Titles: honour titles and their icon number.
    virtual bool IsHonorTitle(int titleId);
    virtual int GetHonorTitleIcon(int titleId);

    // Wardrobe: the look value of an item, the first bar's item in a slot
    // (-1 none).
    virtual int GetAvatarArmValue(int itemId);
    virtual int GetPropertyBarA(int slot, int bar);

    // NPC interaction: the open panel's state (0 none) and its NPC (0 none).
    virtual int GetNpcInteractState();
    virtual int GetNpcInteractNpcId();

    // The colour an item of that quality is named in: its quality's colour
    // number looked up in the device's colour table.
    virtual uint32_t GetQualityColor(int quality);

    // Skill and item cooldowns (the main player's skill use).
    virtual bool IsCoolingDown(int skillId);
    virtual void SetCoolDownRemaining(int skillId, int ms);
    virtual bool HasCoolDownGroup(int itemId);
    virtual void StartCoolDown(int itemId);
    // Removes the running cooldown of the id's group (the server reset a skill).
    virtual void StopCoolDown(int id);

    // ---- entries several feature modules reach --------------------------
    // Feature lists: row index of list kind (the kind the layout names); false
    // when the kind has no owner or the index no row. A tree's children of a
    // node (0: the roots); false when nobody owns the tree.
    virtual bool GetListRow(int kind, int index, ListRow& row);
    virtual bool GetTreeChildren(int kind, int64_t node, std::vector<int64_t>& children);
    // A list whose feature draws its rows itself (pictures among the texts):
    // row index of list kind at the cell's corner; false when nothing is drawn.
    virtual bool DrawListRow(int kind, int index, int x, int y);
    // Custom-drawn widgets of the feature kinds (16 healer picture, 17 its
    // countdown, 18 the viewed player, 21 zone picture, 25-28 furnace and
    // refine effects, 34/35/37 quiz boxes, 41 rack preview, 56 lottery).
    virtual void DrawFeatureWidget(int kind, const Rect& rect, uint32_t colour);

    // Battlefield: the player's queue or fight status (0 none) and the PK
    // mode the battlefield saved on entry (-1 none).
    virtual bool HasBattleStatus();
    virtual int GetSavedPkMode();
    virtual void SetSavedPkMode(int mode);
    // The arena room's owner ("" outside a room).
    virtual std::string GetArenaOwnerName();
    // PK price factor of a shop kind in percent (100: the plain price).
    virtual int GetPkPriceFactor(int kind);
    // The radio panel's equalizer switch (YxBroadcastShowEqualizer).
    virtual bool IsRadioEqualizerShown();

    // Item-module entries the console and the game-API reach: the transport
    // and call-NPC packages, the magic card, and the "//clearcool" and
    // "//petstate" commands (true when a module took them).
    // The transport text, the n-th destination row, the n-th call-NPC row.
    virtual bool SendTranInfoPkg(const char* text);
    virtual bool SendTranPkg(int n);
    virtual bool SendCallNpcPkg(int n);
    virtual bool CancelMagicCard();
    virtual bool ClearCoolCommand();
    virtual bool PetStateCommand(const char* args);

    // ---- item slots and item use ------------------------------------------
    // Uses that pick their target next; each keeps (container, slot, item id)
    // and finds the item again when it acts. mode 0: another player, 1: a
    // monster. kind: the letter or transport kind (0 otherwise).
    virtual void BeginActorUse(int container, int slot, int mode);
    virtual void BeginItemUse(ItemUseMode mode, int kind, int container, int slot, int itemId);
    virtual void BeginSoulItemUse(SoulItemKind part, int container, int slot, int itemId);
    // Rows of the transport window for an item, and of the NPC-call window.
    virtual int CountTransportEntries(int itemId);
    virtual int CountCallNpcs();
    // An experience card that asks first (pet: the pet's card), remembered
    // with the bag slot and the target until box 121 or 122 is answered.
    virtual void RememberExpCard(bool pet, int slot, int target);
    // The open use dialog's item references (which 0 or 1); false when none.
    virtual bool GetUseTargetRef(int which, int& container, int& slot);
    // The next double click on an item: an item-on-item use is sent with it
    // (false when none was pending); a soul-item, equipment or wardrobe pick
    // remembers it and answers whether the target check passed.
    virtual bool SendItemOnItem(int container, int slot);
    virtual bool IsSoulItemUsePending(SoulItemKind part);
    virtual bool PickSoulItemTarget(SoulItemKind part, int container, int slot);
    virtual bool PickEquipUseTarget(int container, int slot);
    virtual bool IsWardrobePickPending();
    virtual bool PickWardrobeTarget(int container, int slot);
    // Special-use items (repair and unbind stones): picking a target, which
    // items are special, starting a use and handing it the clicked slot.
    virtual bool IsSpecialUsePicking();
    virtual bool IsSpecialUseItem(int itemId);
    virtual void BeginSpecialUse(int container, int slot);
    virtual bool SpecialUsePickSlot(int container, int slot);
    // The repair pick mode takes the clicked slot (false: refused).
    virtual bool RepairPickSlot(int container, int slot);
    // Whether a dialog lets the item leave its slot; the soul-refine dialogs
    // also hold a count of that bag place (0 while closed).
    virtual bool AllowsMove(MoveCheck check, int container, int slot, const CItem& item);
    virtual int CountInSoulRefine(int container, int slot);
    // The replenish dialog's gem slot is open.
    virtual bool IsReplenishGemSlotOpen(int slot);
    // The PK map kind of the current map (98: family alliance PK).
    virtual int GetPkMapKind();
    // The cool-down clock over an item's or skill's icon.
    virtual void DrawCoolDownMask(int id, const Rect& rect);
    // The player's honour and exchange points.
    virtual int64_t GetHonourPoints();
    virtual int64_t GetExchangePoints();
    // The family exchange list holds the item.
    virtual bool IsOnFamilyExchangeList(int itemId);
    // The wardrobe's two rules: what may go into the store (a costume its
    // mapping table lists), and a costume whose look a bar shows, which stays.
    virtual bool IsWardrobeItem(int itemId);
    virtual bool IsWardrobeCostumeActive(int itemId);
    // The mall goods an item in a mall container stands for (kind-3 goods
    // show as one item and keep their goods id in its attributes).
    virtual bool FindRackGoods(const CItem& item, RackGoods& out);
    // The PvP refine has the fuse stones it needs.
    virtual bool HasFuseStones();
    // The chat item-link store's item of an id (null: none).
    virtual CItem* FindChatLinkItem(int id);
    // The arena's lock flag (nothing may be used while it is set).
    virtual bool IsArenaLocked();
    // A work tool's own requirements before it is worn (false: refused, said).
    virtual bool CheckEquipRequirements(int slot, int position);

    // ---- drops onto the wardrobe, the pet circle and time-limited wear ----
    // The wardrobe: its opened capacity, a store slot's costume part (-1
    // none), a bar B value of a slot (1: its activation type), a bar slot's
    // level, and its requests (op 2 into bar A, 6 into bar B, 4 within the
    // store, 5 out of bar A, 7 out of bar B: item id, source, target).
    virtual int GetWardrobeCapacity();
    virtual int GetWardrobeSlotPart(int slot);
    virtual int GetPropertyBarB(int slot, int what);
    virtual int GetWardrobeBarLevel(int slot);
    virtual void SendWardrobeOp(int op, int itemId, int fromSlot, int toSlot);
    // A bag item waiting for box 2/18 to go into the store; the answer sends it.
    virtual void SetPendingWardrobePut(int fromSlot, int toSlot, int itemId);
    virtual void SendPendingWardrobePut();
    // The pet egg in a pet slot is loaded on the pet circle.
    virtual bool IsPetOnCircle(int petSlot);
    // The monster in a slot of the circle drawing: own holes 0..4, the
    // looked-at circle's 5..9 (0: empty).
    virtual int32_t GetPetCircleMonster(int slot);
    // A time-limited fashion may be worn in that slot (its record carries
    // mark 1 and names it); the wear waiting for box 111.
    virtual bool CanWearTimeLimited(int itemId, int targetSlot);
    virtual void RememberTimeLimitedWear(int fromSlot, int toSlot);

private:
    int pkMode_ = 0;
};

// The caller keeps ownership; null restores the default.
void SetWorldFeatures(WorldFeatures* features);
WorldFeatures& Features();
