/*
 * Builds the four mall modules and hands each to the caller as an owning pointer to the base
 * class, so the caller needs none of their headers.
 */
#include "features/mall/mall_modules.h"

#include "features/mall/jade_lists.h"
#include "features/mall/rack_preview.h"
#include "features/mall/rack_shop.h"
#include "features/mall/time_limit.h"

std::unique_ptr<FeatureModule> MakeRackShop() { return std::make_unique<mall::RackShop>(); }
std::unique_ptr<FeatureModule> MakeRackPreview() { return std::make_unique<mall::RackPreview>(); }
std::unique_ptr<FeatureModule> MakeJadeLists() { return std::make_unique<mall::JadeLists>(); }
std::unique_ptr<FeatureModule> MakeTimeLimitMgr() { return std::make_unique<mall::TimeLimitMgr>(); }
