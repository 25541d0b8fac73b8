/*
 * Finds the function that handles a world message from its id. Constant rows of id and handler are
 * copied once into a flat array, and WorldMessageHandler then reads one element instead of
 * searching the rows. Nothing writes the array after its construction, and an id without a row
 * stays null.
 */
#include "net/world/world_handlers.h"

#include <array>

#include "net/world/chat_msgs.h"
#include "net/world/dispatcher_msgs.h"
#include "net/world/item_msgs.h"
#include "net/world/service_msgs.h"
#include "net/world/social_msgs.h"
#include "net/world/timed_lock_msgs.h"


namespace {
struct Row {
    int id;
    ServerMessageHandler handler;
};

// Chat, notices, items, NPC services, team, social and mail.
constexpr Row kSocialRows[] = {
    {12, OnChatMessage},       {13, OnSystemNotice},      {14, OnSkillPointNotice}, {19, OnPlayerAttrList},
    {23, OnItemChangeList},    {24, OnStorageMsg},        {25, OnShopList},         {27, OnTeamMsg},
    {28, OnResultMsg},         {29, OnTaskMsg},           {30, OnNpcServiceMsg},    {31, OnMasterRequestMsg},
    {32, OnBuddyMsg},          {34, OnTransportList},     {35, OnMailMsg},          {36, OnJadeConsignMsg},
    {38, OnStallMsg},          {43, OnPetMsg},            {45, OnMessage45},        {47, OnRegMasterPage},
    {48, OnMasterResult},      {54, OnOweOption},         {55, OnReviveOffer},      {58, OnSummonOffer},
    {61, OnSecondPwdResult},   {90, OnMessage90},         {94, OnBargainMsg},       {95, OnOwnCovenantMsg},
    {108, OnChannelText},      {112, OnRackGoodsState},   {1109, OnSecurityWarning}, {1111, OnTimerNotice},
    {1113, OnMatchNotice},     {1114, OnSoulRefineMsg},   {97, OnTeamContractCheck},
};

// Revives, balances, the map-target move, the safe mode and the server option.
constexpr Row kSmallRows[] = {
    {18, OnReviveNotice},      {104, OnBalanceQuery},     {110, OnMapTargetMessage}, {117, OnJadeReviveResult},
    {1108, OnSafeModeMessage}, {1124, OnServerOptionMessage},
};

// Actors: map entry, appearance, movement and state changes.
constexpr Row kActorRows[] = {
    {-1, nullptr},
};

// One past the highest id the table can hold, so ids run from 0 to 1125. A row at 1126 or above is
// left out without a log line until this grows.
constexpr int kIds = 1126;

struct Table {
    std::array<ServerMessageHandler, kIds> slots{};
    Table() {
        // The range test comes before the cast because a negative id such as -1 would turn into a
        // huge index. An id listed twice would keep the handler of the row copied last.
        for (const Row& r : kSocialRows)
            if (r.id >= 0 && r.id < kIds) slots[static_cast<size_t>(r.id)] = r.handler;
        for (const Row& r : kSmallRows)
            if (r.id >= 0 && r.id < kIds) slots[static_cast<size_t>(r.id)] = r.handler;
        for (const Row& r : kActorRows)
            if (r.id >= 0 && r.id < kIds) slots[static_cast<size_t>(r.id)] = r.handler;
    }
};
}  // namespace

ServerMessageHandler WorldMessageHandler(int id) {
    // Built at the first call, so a caller in another file's static initialiser still finds it
    // filled.
    static const Table table;
    return id >= 0 && id < kIds ? table.slots[static_cast<size_t>(id)] : nullptr;
}
