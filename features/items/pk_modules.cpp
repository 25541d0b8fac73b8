#include "features/items/pk_modules.h"

#include "features/items/fight_teams.h"
#include "features/items/pk_mgr.h"
#include "features/items/revive_offers.h"

std::unique_ptr<FeatureModule> MakePkMgr() { return std::make_unique<PkMgr>(); }
std::unique_ptr<FeatureModule> MakeFightTeamMgr() { return std::make_unique<FightTeamMgr>(); }
std::unique_ptr<FeatureModule> MakeReviveOffers() { return std::make_unique<ReviveOffers>(); }
