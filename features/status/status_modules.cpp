/*
 * Builds the title and ancient card modules as FeatureModule pointers, so callers need neither
 * concrete class.
 */
#include "features/status/status_modules.h"

#include "features/status/ancient_cards.h"
#include "features/status/titles.h"

std::unique_ptr<FeatureModule> MakeTitleMgr() { return std::make_unique<TitleMgr>(); }
std::unique_ptr<FeatureModule> MakeAncientCardMgr() { return std::make_unique<AncientCardMgr>(); }
