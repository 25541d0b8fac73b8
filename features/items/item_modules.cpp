#include "features/items/item_modules.h"

#include "features/items/auto_supply.h"
#include "features/items/cooldowns.h"
#include "features/items/item_use_target.h"
#include "features/items/special_use.h"
#include "features/items/suit_tips.h"

std::unique_ptr<FeatureModule> MakeItemCoolDowns() { return std::make_unique<ItemCoolDowns>(); }
std::unique_ptr<FeatureModule> MakeAutoItemMgr() { return std::make_unique<AutoItemMgr>(); }
std::unique_ptr<FeatureModule> MakeItemSpecialUse() { return std::make_unique<ItemSpecialUse>(); }
std::unique_ptr<FeatureModule> MakeSuitTips() { return std::make_unique<SuitTips>(); }
std::unique_ptr<FeatureModule> MakeItemUseTarget() { return std::make_unique<ItemUseTarget>(); }
