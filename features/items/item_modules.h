/*
 * Declares one creating function per item feature module, so a caller can build them all without
 * seeing their classes.
 */
#pragma once
// Factories of the item feature modules, for the program's feature table.
#include <memory>

// The forward declaration is enough for the signatures, but code that destroys a returned pointer
// needs the full class.
class FeatureModule;

// The caller owns the new module; no function here keeps a reference to it.
std::unique_ptr<FeatureModule> MakeItemCoolDowns();
std::unique_ptr<FeatureModule> MakeAutoItemMgr();
std::unique_ptr<FeatureModule> MakeItemSpecialUse();
std::unique_ptr<FeatureModule> MakeSuitTips();
std::unique_ptr<FeatureModule> MakeItemUseTarget();
std::unique_ptr<FeatureModule> MakeEquipRepair();
std::unique_ptr<FeatureModule> MakeRefineFurnace();
std::unique_ptr<FeatureModule> MakeEquipUpgrade();
std::unique_ptr<FeatureModule> MakeGemReplenish();
std::unique_ptr<FeatureModule> MakePvpRefineMgr();
std::unique_ptr<FeatureModule> MakeRingSoul();
std::unique_ptr<FeatureModule> MakeTaijiPoints();
std::unique_ptr<FeatureModule> MakeTaijiForge();
std::unique_ptr<FeatureModule> MakeFlyEquip();
std::unique_ptr<FeatureModule> MakeFlowers();
std::unique_ptr<FeatureModule> MakeRealNameAuth();
std::unique_ptr<FeatureModule> MakeRadioPlayer();
std::unique_ptr<FeatureModule> MakeLiveVideo();
