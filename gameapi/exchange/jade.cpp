/*
 * Gives scripts the jade market lists and the jade exchange. The lists and the mail count come
 * from the JadeSources object behind g_sources, whose built-in default logs an error and answers
 * with empty lists and zero. An exchange passes the mail limit and amount checks before its
 * request is sent, while opening the web page depends only on the account number parsed from the
 * login name. Closing the page has no effect beyond a log line.
 */
#include "gameapi/exchange/jade.h"

#include <cstdlib>
#include <lua.h>

#include "core/account_data.h"
#include "core/log.h"
#include "core/web_pages.h"
#include "gameapi/game_api.h"
#include "net/requests/player_requests.h"
#include "world/game_data.h"
#include "world/game_event.h"

namespace {

JadeSources g_defaultSources;
// Never null, because SetJadeSources swaps null for the default, so the functions below use it
// untested. It does not own the object: whoever installs one must keep it alive until another, or
// null, is set.
JadeSources* g_sources = &g_defaultSources;

// Accounts that never open the exchange page.
bool OpensNoPage(long account) { return account == 0 || (account >= 4000 && account <= 8000); }

long AccountNumber() {
    AccountData* account = g_pGameData ? g_pGameData->accountData() : nullptr;
    // strtol reads leading digits only: "5000abc" gives 5000, and a name that starts with no
    // number gives 0, an account that opens no page.
    return account ? std::strtol(account->loginName.c_str(), nullptr, 10) : 0;
}

// The page's close: the client embeds no browser, so there is nothing to close.
int ClosePage(const char* which) {
    if (OpensNoPage(AccountNumber())) return 0;
    LogError("%s: the exchange page opens in the desktop's browser; nothing to close", which);
    return 0;
}

}  // namespace

const std::vector<JadeMarketEntry>& JadeSources::GetBowlderMarketList() {
    // Static because the function returns a reference; a local vector would be gone before the
    // caller read it.
    static const std::vector<JadeMarketEntry> kNone;
    LogError("JadeMarketList not available");
    return kNone;
}

const std::vector<MyJadeEntry>& JadeSources::GetMyBowlderList() {
    static const std::vector<MyJadeEntry> kNone;
    LogError("MyJadeList not available");
    return kNone;
}

int JadeSources::CountFlaggedMails() {
    LogError("CountFlaggedMails not available");
    return 0;
}

void SetJadeSources(JadeSources* sources) { g_sources = sources ? sources : &g_defaultSources; }
JadeSources& GetJadeSources() { return *g_sources; }

bool BowlderChange(int amount, int flag) {
    // 25 flagged mails still pass, 26 do not. This comes before the amount check, so a full mail
    // box is reported even for an amount of 0.
    if (g_sources->CountFlaggedMails() >= kFlaggedMailLimit) {
        ShowSysMsgText("系统邮件过多，无法兑换彩玉，请整理系统邮件后再试！");
        return false;
    }
    if (amount <= 0) return false;
    CmdBowlderChange(amount, flag);
    return true;
}

bool RequireExchgBowlder() {
    const long account = AccountNumber();
    if (OpensNoPage(account)) return false;
    // Only the account id: a desktop browser's command line is readable by
    // every local user, so the session key never goes into the address.
    return OpenWebPage(WebPage::kJadeExchange, "account=" + std::to_string(account));
}

int LuaGetBowlderInfoNum(lua_State* L) {
    return ApiPushInt(L, static_cast<int64_t>(g_sources->GetBowlderMarketList().size()));
}

int LuaGetBowlderInfo(lua_State* L) {
    const std::vector<JadeMarketEntry>& list = g_sources->GetBowlderMarketList();
    const int entry = ApiArgInt(L, 1);
    // Entries count from 0 here, so the last valid one is the list size minus 1. Outside that
    // range the script receives no values.
    if (entry < 0 || entry >= static_cast<int>(list.size())) return 0;
    // Push order is result order: the script gets second before first.
    ApiPushInt(L, list[entry].second);
    ApiPushInt(L, list[entry].first);
    return 2;
}

int LuaGetMyBowlderInfoNum(lua_State* L) {
    return ApiPushInt(L, static_cast<int64_t>(g_sources->GetMyBowlderList().size()));
}

int LuaGetMyBowlderInfo(lua_State* L) {
    const std::vector<MyJadeEntry>& list = g_sources->GetMyBowlderList();
    const int entry = ApiArgInt(L, 1);
    if (entry < 0 || entry >= static_cast<int>(list.size())) return 0;
    const MyJadeEntry& e = list[entry];
    lua_newtable(L);
    // These keys are what the script indexes the table by; renaming one makes the script read nil
    // there.
    const struct {
        const char* key;
        int32_t value;
    } fields[] = {{"leftamnt", e.leftamnt}, {"price", e.price}, {"seqno", e.seqno}, {"consigntime", e.consigntime}};
    for (const auto& f : fields) {
        lua_pushstring(L, f.key);
        lua_pushnumber(L, f.value);
        // The table sits at -3 beneath key and value. The call pops those two, leaving the table
        // on top for the next field and finally as the result.
        lua_settable(L, -3);
    }
    return 1;
}

int LuaBowlderChange(lua_State* L) {
    // The outcome is not passed to the script; a full mail box shows up only as the system
    // message, and a non-positive amount gives no message.
    BowlderChange(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

int LuaRequireExchgBowlder(lua_State*) {
    RequireExchgBowlder();
    return 0;
}

int LuaCloseRequireExchgBowlder(lua_State*) { return ClosePage("CloseRequireExchgBowlder"); }
int LuaCloseRequireExchgBowlder2(lua_State*) { return ClosePage("CloseRequireExchgBowlder2"); }
