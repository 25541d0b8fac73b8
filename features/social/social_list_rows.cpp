/*
 * Turns one position in a buddy, messenger, mail or master list into a filled ListRow. Install
 * claims the list kinds with the hub, and each GetListRow call then picks a helper by kind, which
 * asks the owning manager for the record and copies its texts, numbers and flag bits. Nothing is
 * cached here, so a row shows what the manager holds at the moment of the call. False means there
 * is no such row. Helpers only OR bits into flags and never clear them, so bits already set in the
 * passed row stay set.
 */
#include "features/social/social_list_rows.h"

#include <cstring>
#include <string>

#include "core/text_util.h"
#include "features/base/feature_modules.h"
#include "features/social/buddy_mgr.h"
#include "features/social/mail_mgr.h"
#include "features/social/master_mgr.h"
#include "platform/clock.h"
#include "world/player/main_player.h"

namespace {

// Has to agree with the cases in GetListRow: a kind left out here is not claimed, and one without
// a case there yields no rows.
constexpr int kKinds[] = {107, 108, 110, 115, 126, 128, 129, 130};

// Serves kinds 107 and 115. The level is written for both; withLevel only decides whether the
// rejected mark is looked up.
bool GameBuddyRow(int index, bool withLevel, ListRow& row) {
    const BuddyMgr* buddies = BuddyMgr::Instance();
    const GameBuddy* b = buddies ? buddies->GetGameBuddyAt(index) : nullptr;
    if (!b) return false;
    const std::string name = b->name();
    row.SetText(0, name.c_str());
    row.number[0] = b->level();
    if (b->online()) row.flags |= SocialListRows::kOnline;
    if (b->male()) row.flags |= SocialListRows::kSecond;
    const CMainPlayer* me = GetMainPlayer();
    // The test for a non-empty master name keeps a nameless buddy from matching a player who has
    // no master.
    if (me && *me->GetMasterName() && name == me->GetMasterName()) row.flags |= SocialListRows::kMaster;
    if (!withLevel && buddies->IsGameBuddyRejected(index)) row.flags |= SocialListRows::kRejected;
    return true;
}

bool ContactRow(const YxBuddy* b, ListRow& row) {
    if (!b) return false;
    row.SetText(0, b->nickname.c_str());
    row.number[0] = b->number;
    row.flags |= SocialListRows::kBuddy;
    if (b->status == BuddyMgr::kStatusOnline) row.flags |= SocialListRows::kOnline;
    return true;
}

bool MessengerRow(int kind, int index, ListRow& row) {
    BuddyMgr* buddies = BuddyMgr::Instance();
    if (!buddies) return false;
    // The index has two ranges: 1023 is still looked up as a group, 1024 and above as a contact
    // number.
    if (index >= SocialListRows::kFirstContactRow)
        return ContactRow(kind == 108 ? buddies->FindYxBuddy(index) : buddies->FindYxGroupMember(index), row);
    if (kind == 108) {
        // The count and the name are asked with the same false argument, so the bound belongs to
        // the list being read.
        if (index >= buddies->GetYxGroupCount(false)) return false;
        row.SetText(0, buddies->GetYxGroupName(index, false));
        return true;
    }
    const BuddyGroup* group = buddies->FindYxGroup(index);
    if (!group) return false;
    row.SetText(0, group->name.c_str());
    return true;
}

bool MailRow(int index, ListRow& row) {
    const MailMgr* mail = MailMgr::Instance();
    const MailHeader* m = mail ? mail->MailAt(index) : nullptr;
    if (!m) return false;
    row.SetText(0, m->sender().c_str());
    row.SetText(1, m->title().c_str());
    const platform::LocalTime t = platform::LocalTimeAt(m->sendTime());
    char date[16];
    SafeSprintf(date, sizeof date, "%.2d/%.2d/%.2d", t.year % 100, t.month, t.day);
    row.SetText(2, date);
    row.number[0] = m->sendTime();
    row.number[1] = m->attachedItems();
    row.number[2] = m->amount(0);
    // The icon's frame: read mail (flag bit 0) one on, system mail (local) two.
    row.number[3] = (m->flags() & 1) + (m->local ? 2 : 0);
    row.number[4] = m->pinned ? 1 : 0;
    if (m->attachedItems() > 0) row.flags |= SocialListRows::kAttachment;
    // Either amount sets the flag, while number[2] carries only the first one.
    if (m->amount(0) > 0 || m->amount(1) > 0) row.flags |= SocialListRows::kMoney;
    return true;
}

bool RegMasterRow(int index, ListRow& row) {
    const MasterMgr* masters = MasterMgr::Instance();
    const RegMaster* r = masters ? masters->GetRegMaster(index) : nullptr;
    if (!r) return false;
    row.SetText(0, r->name.c_str());
    row.SetText(1, r->title.c_str());
    // This text stays when the registration time is zero or negative.
    char date[24] = "0/0/0";
    if (r->regTime > 0) {
        const platform::LocalTime t = platform::LocalTimeAt(r->regTime);
        SafeSprintf(date, sizeof date, "%d/%.2d/%.2d", t.year, t.month, t.day);
    }
    row.SetText(2, date);
    row.number[0] = r->profession;
    row.number[1] = r->level;
    row.number[2] = r->apprentices;
    if (r->online) row.flags |= SocialListRows::kOnline;
    return true;
}

bool MasterMemberRow(int kind, int index, ListRow& row) {
    const MasterMgr* masters = MasterMgr::Instance();
    const MasterMember* m = masters ? masters->GetMember(kind == 129 ? 0 : 1, index) : nullptr;
    // A member with an empty name counts as a missing row.
    if (!m || m->name.empty()) return false;
    row.SetText(0, m->name.c_str());
    row.number[0] = m->level;
    if (m->online) row.flags |= SocialListRows::kOnline;
    return true;
}

}  // namespace

void SocialListRows::Install(FeatureModules& hub) {
    for (int kind : kKinds) hub.ClaimListRows(kind, *this, Name());
}

bool SocialListRows::GetListRow(int kind, int index, ListRow& row) {
    // Stops negative indexes for all helpers; MessengerRow, for one, tests only the upper bound of
    // its groups.
    if (index < 0) return false;
    switch (kind) {
    case 107: return GameBuddyRow(index, true, row);
    case 115: return GameBuddyRow(index, false, row);
    case 108:
    case 126: return MessengerRow(kind, index, row);
    case 110: return MailRow(index, row);
    case 128: return RegMasterRow(index, row);
    case 129:
    case 130: return MasterMemberRow(kind, index, row);
    default: return false;
    }
}
