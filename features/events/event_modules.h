#pragma once
// Factories of the instanced-event modules, for the program's feature table.
#include <memory>

class FeatureModule;

std::unique_ptr<FeatureModule> MakeQuizEvents();
std::unique_ptr<FeatureModule> MakePWorldMgr();
std::unique_ptr<FeatureModule> MakeShanheBattle();
std::unique_ptr<FeatureModule> MakeMtTeams();
std::unique_ptr<FeatureModule> MakeScreenEffects();
