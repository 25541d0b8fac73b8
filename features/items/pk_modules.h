#pragma once
// Factories of the PK and revival modules, for the program's feature table.
#include <memory>

class FeatureModule;

std::unique_ptr<FeatureModule> MakePkMgr();
std::unique_ptr<FeatureModule> MakeFightTeamMgr();
std::unique_ptr<FeatureModule> MakeReviveOffers();
