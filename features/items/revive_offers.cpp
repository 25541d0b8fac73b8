/*
 * Queues the revive offers parsed from server messages, ages them on the world tick, and puts the
 * front one up in a message box once the show timer has reached 2000 ms and no offer box is
 * already up. The answers come back through static handlers, which send the matching request and
 * reach the queue through the module pointer. Declining an offer keeps the others and restarts the
 * timer, while accepting one empties the queue. Install has to claim the handlers before a box can
 * be answered, and the destructor gives them back.
 */
#include "features/items/revive_offers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/items/special_use.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/item_requests.h"
#include "net/requests/player_requests.h"
#include "net/world/revive_options.h"
#include "uires/ui_event_ids.h"
#include "world/box_answers.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"

namespace {

// The box handlers are static and get no object, so they find the module here and do nothing to
// the queue when it is null.
ReviveOffers* g_revive = nullptr;

constexpr int kConsumables = 1;
constexpr int kDoll = 3329, kDollBound = 10251;
constexpr int kAccepted = 99;  // the revive panels' "close" value

// No game data, no player and a player who is not dead all give null, so callers need a single
// test.
CMainPlayer* DeadMe() {
    CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    return me && me->GetLifeState() == kLifeDead ? me : nullptr;
}

void Clear() {
    if (g_revive) g_revive->ClearReviveOffers();
}

void ResetTimer() {
    if (g_revive) g_revive->ResetReviveOfferTimer();
}

// A missing item manager gives -1, which callers treat like an item that was not found.
int SlotOf(int itemId) { return g_pItemMgr ? g_pItemMgr->FindItem(kConsumables, itemId) : -1; }

struct BoxRow {
    int32_t code, sub;
    BoxAnswerHandler handler;
};
// Install and the destructor walk this same table, so a row added here is both claimed and
// released. The jade box has two rows because sub 31 sends a different request.
constexpr BoxRow kRows[] = {
    {ReviveOffers::kOfferBox, kAnyBoxSub, &ReviveOffers::AnswerOffer},
    {ReviveOffers::kItemBox, ReviveOffers::kReviveSub, &ReviveOffers::AnswerItemRevive},
    {ReviveOffers::kDollBox, kAnyBoxSub, &ReviveOffers::AnswerDoll},
    {ReviveOffers::kCityBox, kAnyBoxSub, &ReviveOffers::AnswerCity},
    {ReviveOffers::kJadeBox, kAnyBoxSub, &ReviveOffers::AnswerJade},
    {ReviveOffers::kJadeBox, ReviveOffers::kSpecialReviveSub, &ReviveOffers::AnswerSpecialJade},
};

}  // namespace

ReviveOffers::ReviveOffers() { g_revive = this; }
ReviveOffers::~ReviveOffers() {
    // If a newer module has taken the pointer, the same rows now serve it, so an older one must
    // leave them claimed.
    if (g_revive != this) return;
    g_revive = nullptr;
    for (const BoxRow& r : kRows) ReleaseBoxAnswer(r.code, r.sub, r.handler);
}

void ReviveOffers::Install(FeatureModules& hub) {
    hub.Claim(MessageGroup::Revive, *this, Name());
    hub.Claim(WorldGroup::Revive, *this, Name());
    hub.ClaimFeatureTimer(kCountdownTimer, *this, Name());
    for (const BoxRow& r : kRows) ClaimBoxAnswer(r.code, r.sub, r.handler);
}

const ReviveOffers::Offer* ReviveOffers::At(int i) const {
    return i >= 0 && i < Count() ? &offers_[static_cast<size_t>(i)] : nullptr;
}

// The body holds the id at byte 0, the caster at 1 to 32, the level as a signed byte at 33 and the
// skill id at 34 to 37, 38 bytes together. The result is true for a dropped offer too.
bool ReviveOffers::AddReviveOffer(const uint8_t* body, int length) {
    // A full list drops the offer without a word.
    if (Count() >= kMaxOffers) return true;
    const MsgBody b(body, length);
    Offer o;
    o.id = b.U8(0);
    // The caster's name need not be ended: it is read within its 32 bytes.
    o.caster = b.Text(1, kNameBytes);
    o.level = b.I8(33);
    o.skillId = b.I32(34);
    LogMessage("revive offer %d: skill %d level %d", o.id, o.skillId, o.level);
    offers_.push_back(std::move(o));
    return true;
}

void ReviveOffers::ClearReviveOffers() {
    // The wait starts over with the empty list: an offer arriving 500 ms after a clear is shown
    // about 1500 ms later.
    timer_ = 0;
    offers_.clear();
}

void ReviveOffers::SetFeatureTimer(int which, int32_t ms) {
    if (which != kCountdownTimer) return;
    LogMessage("revive countdown %d ms", ms);
    SetReviveCountdown(ms);
}

void ReviveOffers::Tick(int32_t ms) {
    if (!g_pGameData) return;
    if (countdown_ > 0) {
        countdown_ -= ms;
        if (countdown_ < 0) countdown_ = 0;
    }
    // Ageing comes before the box test below, so waiting offers expire even while a box is up. An
    // erase moves the next offer into place i, so the index stays. At 4990 ms a 16 ms tick gives
    // 5006 and removes the offer.
    for (size_t i = 0; i < offers_.size();) {
        offers_[i].elapsed += ms;
        if (offers_[i].elapsed >= kLifetimeMs)
            offers_.erase(offers_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // The offer box stands while it is up; the timer is not reset by showing.
    if (g_pGameData->messageBoxCode() == kOfferBox) return;
    // Past the show time the timer only needs to stay there: a long life
    // without an offer shown would otherwise run it past 32 bits.
    timer_ = static_cast<int32_t>(std::min<int64_t>(int64_t{timer_} + ms, kShowAfterMs));
    // With the timer held at 2000 this is tried again on each tick without an offer box, so a late
    // offer can appear at once.
    if (timer_ >= kShowAfterMs) ShowNextReviveOffer();
}

void ReviveOffers::OfferRevive() { OfferReviveChoices(false); }

bool ReviveOffers::ShowNextReviveOffer() {
    // A false return leaves the queue untouched, and its offers keep ageing in Tick.
    if (!DeadMe() || offers_.empty()) return false;
    const Offer& o = offers_.front();
    // An offer of a skill this client does not know waits until it expires.
    CSkill* skill = g_pSkillMgr ? g_pSkillMgr->FindSkill(o.skillId) : nullptr;
    if (!skill) return false;
    const char* name = skill->GetName();
    const std::string skillName(name, strnlen(name, kNameBytes));
    char text[256];
    std::snprintf(text, sizeof text, "%s对你使用了等级%d的%s！你愿意接受并原地复活吗？", o.caster.c_str(), o.level,
                  skillName.c_str());
    BoxContext context;
    context.id = o.id;
    // The reference o points into the vector, so the text and the id must be taken before the
    // erase. Once out of the queue, the offer can no longer expire under its own box.
    offers_.erase(offers_.begin());
    g_pGameData->ShowMessageBox(kOfferBox, text, 0, context);
    return true;
}

// ---- box answers ------------------------------------------------------------------------

void ReviveOffers::AnswerOffer(bool yes, const BoxContext& context) {
    // The server hears of a yes and a no alike. The id comes from the box context because the
    // offer has already left the queue.
    CmdBoxAnswer(context.id, yes);
    if (!yes) {
        ShowReviveOptions();
        // The restart leaves the revive choices on screen for 2000 ms before the next waiting
        // offer can cover them.
        ResetTimer();
        return;
    }
    Clear();
    // The revive panels close.
    FireGameUiEvent(kUiOnReviveChoice, UiEventArgs::Of(kAccepted));
    FireGameUiEvent(kUiOnReviveChoicePk, UiEventArgs::Of(kAccepted, 0));
    FireGameUiEvent(kUiOnReviveChoiceHouse, UiEventArgs::Of(kAccepted, 0));
    FireGameUiEvent(kUiOnInstanceRevive, UiEventArgs::Of(0));
}

void ReviveOffers::AnswerItemRevive(bool yes, const BoxContext&) {
    if (yes) {
        CmdRevive();
    } else if (ItemSpecialUse* special = ItemSpecialUse::Instance()) {
        special->Reset();
    }
}

void ReviveOffers::AnswerDoll(bool yes, const BoxContext&) {
    if (!yes) {
        ResetTimer();
        return;
    }
    // Item 3329 is used first, and 10251 is looked for only when the bag has none.
    int slot = SlotOf(kDoll);
    if (slot < 0) slot = SlotOf(kDollBound);
    CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    // Without a doll nothing is sent, and the queue and the timer stay as they are.
    if (slot < 0 || !me) {
        ShowSysMsgText("你的背包中没有替身娃娃,请直接复活！");
        return;
    }
    CmdItemUse(kConsumables, slot, me->GetId());
    Clear();
}

void ReviveOffers::AnswerCity(bool yes, const BoxContext&) {
    if (!yes) {
        ResetTimer();
        return;
    }
    CmdRevive();
    Clear();
}

namespace {
// Box 124: revive on the spot for jade; the kind-31 offer has its own request.
void AnswerJadeRevive(bool yes, bool special) {
    // Unlike the doll and city boxes, a refusal here does not restart the offer timer.
    if (!yes) {
        if (!MessageFeatures().IsInPWorld()) ShowReviveOptions();
        return;
    }
    if (special)
        CmdSpecialRevive();
    else
        CmdJadeRevive();
    Clear();
}
}  // namespace

void ReviveOffers::AnswerJade(bool yes, const BoxContext&) { AnswerJadeRevive(yes, false); }
void ReviveOffers::AnswerSpecialJade(bool yes, const BoxContext&) { AnswerJadeRevive(yes, true); }
