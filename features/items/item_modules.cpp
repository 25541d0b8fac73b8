/*
 * Builds each item feature module on the heap and hands it out as its FeatureModule base, which
 * keeps the concrete class headers out of the callers.
 */
#include "features/items/item_modules.h"

#include "features/items/auto_supply.h"
#include "features/items/cooldowns.h"
#include "features/items/flowers.h"
#include "features/items/fly_equip.h"
#include "features/items/item_use_target.h"
#include "features/items/live_video.h"
#include "features/items/pvp_refine.h"
#include "features/items/radio.h"
#include "features/items/real_name.h"
#include "features/items/refine_furnace.h"
#include "features/items/repair.h"
#include "features/items/replenish.h"
#include "features/items/ring_soul.h"
#include "features/items/special_use.h"
#include "features/items/suit_tips.h"
#include "features/items/taiji_forge.h"
#include "features/items/taiji_points.h"
#include "features/items/upgrade.h"

// Each call makes a new module and gives its ownership to the caller. The conversion to the base
// pointer needs public inheritance, and deleting through it needs a virtual destructor in
// FeatureModule.
std::unique_ptr<FeatureModule> MakeItemCoolDowns() { return std::make_unique<ItemCoolDowns>(); }
std::unique_ptr<FeatureModule> MakeAutoItemMgr() { return std::make_unique<AutoItemMgr>(); }
std::unique_ptr<FeatureModule> MakeItemSpecialUse() { return std::make_unique<ItemSpecialUse>(); }
std::unique_ptr<FeatureModule> MakeSuitTips() { return std::make_unique<SuitTips>(); }
// The constructor makes the new object the one that ItemUseTarget::Instance returns and the box
// handlers call, so a second module made while the first lives takes over from it.
std::unique_ptr<FeatureModule> MakeItemUseTarget() { return std::make_unique<ItemUseTarget>(); }
std::unique_ptr<FeatureModule> MakeEquipRepair() { return std::make_unique<EquipRepair>(); }
std::unique_ptr<FeatureModule> MakeRefineFurnace() { return std::make_unique<RefineFurnace>(); }
std::unique_ptr<FeatureModule> MakeEquipUpgrade() { return std::make_unique<EquipUpgrade>(); }
std::unique_ptr<FeatureModule> MakeGemReplenish() { return std::make_unique<GemReplenish>(); }
std::unique_ptr<FeatureModule> MakePvpRefineMgr() { return std::make_unique<PvpRefineMgr>(); }
std::unique_ptr<FeatureModule> MakeRingSoul() { return std::make_unique<RingSoulModule>(); }
std::unique_ptr<FeatureModule> MakeTaijiPoints() { return std::make_unique<TaijiPoints>(); }
std::unique_ptr<FeatureModule> MakeTaijiForge() { return std::make_unique<TaijiForge>(); }
// As with the item use target, construction sets a file-level pointer, here the one the script
// functions use; the destructor clears it only if it still points to that module.
std::unique_ptr<FeatureModule> MakeFlyEquip() { return std::make_unique<FlyEquip>(); }
std::unique_ptr<FeatureModule> MakeFlowers() { return std::make_unique<FlowerMgr>(); }
std::unique_ptr<FeatureModule> MakeRealNameAuth() { return std::make_unique<RealNameAuth>(); }
std::unique_ptr<FeatureModule> MakeRadioPlayer() { return std::make_unique<CRadioPlayer>(); }
std::unique_ptr<FeatureModule> MakeLiveVideo() { return std::make_unique<CLiveVideoWnd>(); }
