#pragma once
// Factories of the pet feature modules, for the program's feature table.
#include <memory>

class FeatureModule;

std::unique_ptr<FeatureModule> MakePetSprite();
std::unique_ptr<FeatureModule> MakePetGrowMgr();
std::unique_ptr<FeatureModule> MakePetArousal();
std::unique_ptr<FeatureModule> MakeFosterPvp();
// The pet circle; it also takes the map entry's pet block for the circle
// and the foster reset.
std::unique_ptr<FeatureModule> MakePetCircle();
