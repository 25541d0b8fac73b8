/*
 * Builds the event modules behind their FeatureModule base, so a caller needs neither their
 * headers nor their types. Each call makes a new object that the caller owns.
 */
#include "features/events/event_modules.h"

#include "features/events/mt_teams.h"
#include "features/events/pworld.h"
#include "features/events/quiz.h"
#include "features/events/screen_effects.h"
#include "features/events/shanhe.h"

std::unique_ptr<FeatureModule> MakeQuizEvents() { return std::make_unique<QuizEvents>(); }
std::unique_ptr<FeatureModule> MakePWorldMgr() { return std::make_unique<PWorldMgr>(); }
std::unique_ptr<FeatureModule> MakeShanheBattle() { return std::make_unique<ShanheBattle>(); }
std::unique_ptr<FeatureModule> MakeMtTeams() { return std::make_unique<MtTeams>(); }
std::unique_ptr<FeatureModule> MakeScreenEffects() { return std::make_unique<ScreenEffects>(); }
