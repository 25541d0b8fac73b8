#pragma once
// The item modification service (request 30, and 23 sub 13 for each gem
// of an inlay), while the NPC interaction is a service window (state 5)
// whose parameter is the service kind: 0 combine, 1 refine, 2 inlay.
#include <cstdint>

inline constexpr int kItemModMaterials = 14;  // materials or gems, at most 5
inline constexpr int kItemModRecipes = 15;    // the recipe list; slot 0 the inlay target
inline constexpr int kItemModMaterialMax = 5;
inline constexpr int kStackMax = 299;

// confirm false cancels the window. recipeIndex names the recipe of
// container 15 (kinds 0 and 1); withExtra sends the recipe's first tool id
// as the request's extra value (0 without it).
void CmdItemModConfirm(bool confirm, int32_t recipeIndex, bool withExtra);
