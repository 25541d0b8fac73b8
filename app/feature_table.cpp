/*
 * Turns one fixed table of names and factory functions into the live set of feature modules and
 * connects them to the script host. The table drives everything: the build walks it from top to
 * bottom and hands each module made to a hub, which later registers their script names. The hub
 * comes into being on first use, whether that is a plain lookup or the script registration. Row
 * order matters, because a name bound twice keeps its later binding, so moving a row can change
 * which module answers a script call.
 */
#include "app/feature_table.h"

#include <iterator>

#include "features/base/feature_modules.h"
#include "features/events/event_modules.h"
#include "features/items/item_modules.h"
#include "features/items/pk_modules.h"
#include "features/items/soul_parts.h"
#include "features/mall/mall_modules.h"
#include "features/pets/pet_modules.h"
#include "features/social/social_modules.h"
#include "features/status/status_modules.h"
#include "gameapi/game_api.h"

namespace {

// The game data's registrar order, then the modules that bind no names.
constexpr FeatureEntry kFeatureTable[] = {
    {"SecuLock", nullptr},            // bound by the game-API table
    {"PetSprite", MakePetSprite},
    {"ProbeQuiz", MakeProbeQuiz},           // RegisterProbeFuncs
    {"Repair", MakeEquipRepair},         // RegisterRepairFuncs
    {"FamilyMgr", MakeFamilyMgr},     // RegisterFamilyFuncs
    {"MasterMgr", MakeMasterMgr},      // RegisterMasterFuncs
    {"OtherPlayer", MakeOtherPlayerView},  // RegisterOtherPlayerFuncs
    {"PlayerTitles", MakeTitleMgr},       // RegisterTitleFuncs
    {"Tooltips", nullptr},            // an empty registrar
    {"ScreenShake", MakeScreenEffects},
    {"Refine", MakeRefineFurnace},       // RegisterRefineFuncs
    {"Evolve", MakeEquipUpgrade},        // RegisterEvolveFuncs
    {"Replenish", MakeGemReplenish},     // RegisterReplenishFuncs
    {"GiftCodes", MakeGiftCodes},           // RegisterGiftCodeFuncs
    {"Profiler", nullptr},            // the shell's process figures
    {"FlyEquip", MakeFlyEquip},        // RegisterFlyEquipFuncs
    {"QuizEvents", MakeQuizEvents},     // RegisterQuizFuncs
    {"FamilyVote", MakeWarVote},           // RegisterVoteFuncs
    {"FmActivity", MakeFmActivity},    // RegisterFmActivityFuncs
    {"RackPreview", MakeRackPreview},
    {"Battlefield", MakeBattlefield},  // RegisterBattleFuncs
    {"Marriage", MakeMarriageMgr},     // RegisterMarriageFuncs
    {"PvpRefine", MakePvpRefineMgr},     // PvpRefineMgr::Register
    {"RackShop", MakeRackShop},
    {"PetGrowMgr", MakePetGrowMgr},
    {"SpecialUse", MakeItemSpecialUse},
    {"PkMgr", MakePkMgr},
    {"InstanceRanking", MakePWorldMgr},
    {"PetArousal", MakePetArousal},
    {"RingSoul", MakeRingSoul},
    {"ShoeRing", MakeSoulPart<soulparts::kShoe>},
    {"GloveSoul", MakeSoulPart<soulparts::kGlove>},
    {"NeckRing", MakeSoulPart<soulparts::kNeck>},
    {"FaceSoul", MakeSoulPart<soulparts::kFace>},
    {"CapSoul", MakeSoulPart<soulparts::kCap>},
    {"WingSoul", MakeSoulPart<soulparts::kWing>},
    {"FightTeams", MakeFightTeamMgr},
    {"Divination", MakeDivination},
    {"ShanheBattle", MakeShanheBattle},
    {"FosterPvp", MakeFosterPvp},
    {"AutoItemMgr", MakeAutoItemMgr},
    {"MagicStore", MakeMagicStore},
    {"MountainTeams", MakeMtTeams},
    {"BossFuncs", MakeBossFuncs},           // RegisterBossFuncs
    {"TaijiPoints", MakeTaijiPoints},
    {"IdentifyWash", MakeTaijiForge},
    {"ItemUseTarget", MakeItemUseTarget},
    {"ClothSoul", MakeSoulPart<soulparts::kCloth>},
    {"LotteryDraw", MakeLotteryDraw},         // LotteryDraw::RegisterFuncs
    {"AncientCards", MakeAncientCardMgr},  // AncientCardMgr::Register
    {"Flowers", MakeFlowers},
    {"TimeLimited", MakeTimeLimitMgr},
    {"RealNameFlag", MakeRealNameAuth},
    {"PetCircle", MakePetCircle},
    // Modules without a registrar of their own.
    {"NoticeLog", MakeNoticeLog},
    {"GameTaskMgr", MakeGameTaskMgr},
    {"BuddyMgr", MakeBuddyMgr},
    {"MailMgr", MakeMailMgr},
    {"SocialListRows", MakeSocialListRows},
    {"FmLandWar", MakeFmLandWar},       // FmLandWar::Init
    {"ArenaList", MakeArenaList},  // the arena map table
    {"ArenaRoom", MakeArenaRoom},  // the arena script names
    {"ItemCoolDowns", MakeItemCoolDowns},
    {"TeamSupport", nullptr},
    {"SuitTips", MakeSuitTips},
    {"JadeLists", MakeJadeLists},
    {"ReviveOffers", MakeReviveOffers},
    // The media modules: their names replace the game-API table's.
    {"BroadcastRadio", MakeRadioPlayer},
    {"LiveVideo", MakeLiveVideo},
};

}  // namespace

// The view points into the constant table itself, so it stays valid for the whole run and follows
// the table's length when rows are added or removed.
std::span<const FeatureEntry> FeatureTable() { return {std::begin(kFeatureTable), std::end(kFeatureTable)}; }

void BuildFeatureModules(FeatureModules& hub) {
    // A row with a null factory is skipped, since calling it would crash; it adds nothing to the
    // hub, and the rows after it keep their relative order. Each call runs the factories again, so
    // a second hub gets modules of its own.
    for (const FeatureEntry& e : kFeatureTable)
        if (e.make) hub.Add(e.make());
}

FeatureModules& FeatureHub() {
    // The language runs this initializer once, even when several threads arrive together; later
    // calls just return the same hub. A factory must not call FeatureHub() while the table is
    // being built, because re-entering the initializer of a local static is undefined.
    static FeatureModules* hub = [] {
        // Never destroyed: the modules may be reached until the program ends.
        auto* h = new FeatureModules();
        BuildFeatureModules(*h);
        return h;
    }();
    return *hub;
}

void RegisterGameScripts(ScriptHost& host) {
    // The game-API table has to go first: a module that binds one of its names then replaces that
    // entry. With the two calls swapped, the table's own versions would win instead.
    RegisterGameApiTable(host);
    FeatureHub().RegisterAll(host);
}
