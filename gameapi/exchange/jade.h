#pragma once
// The jade market's lists and the jade exchange, as the market page reads
// them. The market module fills the lists from the server's answers; the
// mail module counts the flagged system mails. Until they install their
// answers the lists are empty and no mail is flagged (logged once).
#include <cstdint>
#include <vector>

struct lua_State;

struct JadeMarketEntry {
    int32_t first = 0, second = 0;
};
struct MyJadeEntry {
    int32_t seqno = 0, price = 0, leftamnt = 0, consigntime = 0;
};

class JadeSources {
public:
    virtual ~JadeSources() = default;
    virtual const std::vector<JadeMarketEntry>& GetBowlderMarketList();
    virtual const std::vector<MyJadeEntry>& GetMyBowlderList();
    // System mails with flag bit 0 or 2.
    virtual int CountFlaggedMails();
};
void SetJadeSources(JadeSources* sources);  // null restores the default
JadeSources& GetJadeSources();

// So many flagged mails and the exchange waits for the player to sort them.
inline constexpr int kFlaggedMailLimit = 26;

// Sends the exchange request for a positive amount unless the mail box is
// too full; false when nothing was sent.
bool BowlderChange(int amount, int flag);
// Opens the jade exchange page for the player's account; false when the
// account opens none (0 and 4000..8000) or there is no page.
bool RequireExchgBowlder();

int LuaGetBowlderInfoNum(lua_State* L);
int LuaGetBowlderInfo(lua_State* L);
int LuaGetMyBowlderInfoNum(lua_State* L);
int LuaGetMyBowlderInfo(lua_State* L);
int LuaBowlderChange(lua_State* L);
int LuaRequireExchgBowlder(lua_State* L);
int LuaCloseRequireExchgBowlder(lua_State* L);
int LuaCloseRequireExchgBowlder2(lua_State* L);
