#include "features/social/social_modules.h"

#include "features/social/boss_funcs.h"
#include "features/social/divination.h"
#include "features/social/gift_codes.h"
#include "features/social/lottery_draw.h"
#include "features/social/notice_log.h"
#include "features/social/probe_quiz.h"

std::unique_ptr<FeatureModule> MakeNoticeLog() { return std::make_unique<NoticeLogModule>(); }
std::unique_ptr<FeatureModule> MakeProbeQuiz() { return std::make_unique<ProbeQuiz>(); }
std::unique_ptr<FeatureModule> MakeGiftCodes() { return std::make_unique<GiftCodes>(); }
std::unique_ptr<FeatureModule> MakeDivination() { return std::make_unique<Divination>(); }
std::unique_ptr<FeatureModule> MakeBossFuncs() { return std::make_unique<BossFuncs>(); }
std::unique_ptr<FeatureModule> MakeLotteryDraw() { return std::make_unique<LotteryDraw>(); }
