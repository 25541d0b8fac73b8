#pragma once
// Factories of the status and collection modules, for the program's feature table.
#include <memory>

class FeatureModule;

std::unique_ptr<FeatureModule> MakeTitleMgr();
std::unique_ptr<FeatureModule> MakeAncientCardMgr();
