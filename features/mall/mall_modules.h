#pragma once
// Factories of the mall modules, for the program's feature table.
#include <memory>

class FeatureModule;

std::unique_ptr<FeatureModule> MakeRackShop();
std::unique_ptr<FeatureModule> MakeRackPreview();
std::unique_ptr<FeatureModule> MakeJadeLists();
std::unique_ptr<FeatureModule> MakeTimeLimitMgr();
