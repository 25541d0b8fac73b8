/*
 * Turns the script functions of the wedding windows into reads of MarriageMgr, requests through
 * the marriage::Send calls, and texts or lists for display. The marriage namespace comes first: it
 * parses and builds dates and hours, offers the choices that can be booked and writes the
 * summaries. The Lua functions below it read their arguments, call those helpers and the manager,
 * and push the results. They share the state of the one MarriageMgr, above all its wedding time,
 * which the confirming steps store and later steps send and display. Without a manager they push
 * empty or zero values, or do nothing.
 */
#include "features/social/marriage_api.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "features/base/script_names.h"
#include "features/social/buddy_mgr.h"
#include "features/social/marriage_mgr.h"
#include "gameapi/game_api.h"
#include "gameapi/ui_event_fire.h"
#include "platform/clock.h"
#include "uires/ui_event_ids.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace marriage {
namespace {

// Thursday is weekday 4 in platform::LocalTime, and 13 is the first hour of that day that can be
// booked. CheckChoice writes the same limit as h <= 12, so the two must change together.
constexpr int kThursday = 4, kMaintenanceEnd = 13;

// The byte offset of the first two-byte character ch at or after from, on
// character boundaries; npos when none.
size_t FindChar(const std::string& text, const char* ch, size_t from) {
    // The walk starts at 0 even when from is larger, because character boundaries are known only
    // from the start of the text. A plain byte search could match the second byte of one character
    // together with the first byte of the next.
    for (size_t i = 0; i < text.size();) {
        // A byte of 0x81 or more opens a two-byte character. As the very last byte it has no
        // partner and is stepped over as a single one, so text[i + 1] stays inside the text.
        const bool pair = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size();
        if (pair && i >= from && text[i] == ch[0] && text[i + 1] == ch[1]) return i;
        i += pair ? 2 : 1;
    }
    return std::string::npos;
}

// A whole number of at most 9 digits, nothing else.
bool ReadNumber(const std::string& text, int& out) {
    // Nine digits at most keep the value at 999999999 or below, which fits an int, so atoi below
    // cannot overflow. Signs and spaces are refused too, so the result is not negative.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::atoi(text.c_str());
    return true;
}

// Takes four ints whatever the format needs; callers fill up with zeros, which snprintf ignores.
// The result is cut at 127 bytes, so a longer format needs a larger buffer.
std::string Printf(const char* format, int a, int b, int c, int d) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

std::string DateHourText(const platform::LocalTime& t) { return Printf("%d年%d月%d日%d时", t.year, t.month, t.day, t.hour); }

// Splits seconds into days, hours and minutes and drops the rest: 93784 gives 1 day, 2 hours and 3
// minutes, with 4 seconds left out.
std::string RemainingText(int64_t r) {
    return Printf("，还剩%d天%d小时%d分", static_cast<int>(r / 86400), static_cast<int>(r % 86400 / 3600),
                  static_cast<int>(r % 3600 / 60), 0);
}

std::string PlaceName(const MarriageMgr& m) {
    const MarryCost* c = m.FindCost(m.placeId());
    return c ? c->name : "";
}

}  // namespace

// Returns 0 for a month outside 1 to 12. February gets its extra day by the Gregorian rule: 2000
// and 2024 have 29 days, 2100 has 28.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Cuts the numbers out between the three marks. For 2024年2月29日 the marks are at bytes 4, 7 and 11,
// so the month is the 1 byte from 6 and the day the 2 bytes from 9. Text after the day mark is
// ignored.
bool ParseDate(const std::string& text, Date& out) {
    const size_t y = FindChar(text, "年", 0), mo = FindChar(text, "月", 0), d = FindChar(text, "日", 0);
    // The order check also keeps the lengths passed to substr below from wrapping around, since
    // size_t has no negative values.
    if (y == std::string::npos || mo == std::string::npos || d == std::string::npos || !(y < mo && mo < d)) return false;
    Date r;
    if (!ReadNumber(text.substr(0, y), r.year) || !ReadNumber(text.substr(y + 2, mo - y - 2), r.month) ||
        !ReadNumber(text.substr(mo + 2, d - mo - 2), r.day))
        return false;
    // Weddings are told in seconds of a signed 32-bit clock.
    if (r.year < 1970 || r.year > 2037 || r.month < 1 || r.month > 12 || r.day < 1 || r.day > DaysInMonth(r.year, r.month))
        return false;
    // Written only here, so a failed parse leaves the caller's date as it was.
    out = r;
    return true;
}

// The hour mark is optional: without it cut is npos and the whole text is read as the number, so
// 13 and 13时 both give 13. Hours run from 0 to 23, and hour is left alone on failure.
bool ParseHour(const std::string& text, int& hour) {
    const size_t cut = FindChar(text, "时", 0);
    int h = 0;
    if (!ReadNumber(text.substr(0, cut), h) || h > 23) return false;
    hour = h;
    return true;
}

// Writes the form that ParseDate reads, without leading zeros. The date lists rely on this, as a
// script hands a chosen entry back as text.
std::string DateText(const Date& d) { return Printf("%d年%d月%d日", d.year, d.month, d.day, 0); }

Date DateAt(int32_t seconds) {
    const platform::LocalTime t = platform::LocalTimeAt(seconds);
    return Date{t.year, t.month, t.day};
}

// Returns -1 for a moment that does not fit a signed 32-bit clock, even if the date itself is
// valid. Callers can therefore cast any result that is not negative to int32_t.
int64_t MomentOf(const Date& d, int hour) {
    const int64_t t = platform::SecondsAtLocal(d.year, d.month, d.day, hour, 0, 0);
    return t < 0 || t > INT32_MAX ? -1 : t;
}

// Offers seven days in a row from today, or from tomorrow once it is 23 o'clock, when ValidHours
// has no later hour left for today.
std::vector<std::string> ValidDates(int32_t serverTime) {
    const platform::LocalTime now = platform::LocalTimeAt(serverTime);
    const int length = DaysInMonth(now.year, now.month);
    std::vector<std::string> dates;
    for (int i = 0; i < 7; ++i) {
        Date d{now.year, now.month, now.day + i + (now.hour == 23 ? 1 : 0)};
        // One carry is enough, since the day passes the month's end by at most 7. On 28 December
        // at 23 o'clock, i = 3 gives day 32, which becomes 1 January of the next year.
        if (d.day > length) {
            d.day -= length;
            if (++d.month > 12) {
                d.month = 1;
                ++d.year;
            }
        }
        dates.push_back(DateText(d));
    }
    return dates;
}

// Lists the hours that can be booked on a date. An empty date gives all 24 hours, and a text that
// is no date gives an empty list and a log line.
std::vector<std::string> ValidHours(const std::string& date, int32_t serverTime) {
    std::vector<std::string> hours;
    int first = 0;
    if (!date.empty()) {
        Date d;
        if (!ParseDate(date, d)) {
            LogError("GetValidTime: \"%s\" is no date", date.c_str());
            return hours;
        }
        // The date holds no weekday, so it is taken from the moment of noon, well away from both
        // ends of the day.
        const int64_t noon = MomentOf(d, 12);
        const bool thursday = noon >= 0 && platform::LocalTimeAt(noon).weekday == kThursday;
        const platform::LocalTime now = platform::LocalTimeAt(serverTime);
        // The running hour is already under way, so today starts with the next one: at 15:20 the
        // list begins with 16, and at 23 it is empty.
        if (d == Date{now.year, now.month, now.day}) first = now.hour + 1;
        // Raises the start but does not lower it: on a Thursday at 9 o'clock the list begins with
        // 13, at 15 o'clock with 16.
        if (thursday && first < kMaintenanceEnd) first = kMaintenanceEnd;
    }
    for (int h = first; h <= 23; ++h) hours.push_back(Printf("%d时", h, 0, 0, 0));
    return hours;
}

// Judges a date and hour against the server's time, not the computer's. An empty text fails
// silently, an unreadable one is logged, and a past hour or Thursday maintenance is told to the
// player.
bool CheckChoice(const std::string& date, const std::string& hour, int32_t serverTime) {
    if (date.empty() || hour.empty()) return false;
    Date d;
    int h = 0;
    const int64_t chosen = ParseDate(date, d) && ParseHour(hour, h) ? MomentOf(d, h) : -1;
    if (chosen < 0) {
        LogError("ValidTime: \"%s\" \"%s\" is no date and hour", date.c_str(), hour.c_str());
        return false;
    }
    // The chosen moment is the start of its hour, so the current hour counts as past from its
    // first second on; exactly on the hour it still passes.
    if (chosen < serverTime) {
        ShowSysMsgText("不能选择过去的时间！");
        return false;
    }
    if (platform::LocalTimeAt(chosen).weekday == kThursday && h <= 12) {
        ShowSysMsgText("不能选择例行停机维护时间(星期四上午)！");
        return false;
    }
    return true;
}

std::string PreparationSummary(const MarriageMgr& m) {
    // Widened to 64 bits before subtracting, so the difference of two 32-bit times cannot
    // overflow.
    const int64_t r = static_cast<int64_t>(m.weddingTime()) - m.serverTime();
    std::string s = "婚礼日期:\n";
    s += DateHourText(platform::LocalTimeAt(m.weddingTime())) + RemainingText(r) + "\n";
    s += "婚礼地点: " + PlaceName(m) + "\n";
    s += Printf("购买了%d个普通请帖\n", m.commonInvitations(), 0, 0, 0);
    const int cost = m.totalCost();
    // The cost is held in copper: 1000 copper make a silver and 1000 silver a gold. 2345678 is
    // shown as 2 gold, 345 silver and 678 copper.
    s += Printf("总花费%d金%d银%d铜", cost / 1000000, cost % 1000000 / 1000, cost % 1000, 0);
    s += Printf("%d彩玉\n", m.jadeCost(), 0, 0, 0);
    return s;
}

// Describes the wedding by the time e that has passed since it was due. The escort can be held in
// the first hour and the wedding map entered during the first three.
std::string WeddingSummary(const MarriageMgr& m) {
    const int64_t e = static_cast<int64_t>(m.serverTime()) - m.weddingTime();
    const int64_t a = e < 0 ? -e : e;
    // Phase 0 is before the wedding, 1 the first hour, 2 up to second 10799 and 3 from three hours
    // on. The texts below depend on these limits.
    const int phase = e < 0 ? 0 : e < 3600 ? 1 : e <= 10799 ? 2 : 3;
    const int minutes = static_cast<int>(a % 3600 / 60);
    std::string s = "婚礼日期:\n";
    s += DateHourText(platform::LocalTimeAt(m.weddingTime())) + (phase == 0 ? RemainingText(a) : "") + "\n";
    s += "婚礼地点: " + PlaceName(m) + "\n";
    const MarryCost* escort = m.FindCost(m.escortMethod());
    s += "迎亲方式: " + (escort ? escort->name : std::string("无")) + "\n";
    s += Printf("随从数量: %d人\n", m.escortCount(), 0, 0, 0);
    const int guests = static_cast<int>(m.invited().size());
    s += guests > 0 ? Printf("已邀请嘉宾: %d人\n", guests, 0, 0, 0) : std::string("没有邀请嘉宾\n");
    if (phase == 1) {
        // In the first hour minutes is the whole time passed. After 1500 seconds it is 25, leaving
        // 35 minutes for the escort and 155, shown as 2 hours 35 minutes, for the map.
        s += Printf("你还剩余%d分钟可以举行迎亲仪式，还剩余%d小时%d分钟可以进入婚礼地图完成婚礼\n", 60 - minutes,
                    (180 - minutes) / 60, (180 - minutes) % 60, 0);
    } else if (phase == 2) {
        // Here the full hours must be taken off as well. After 5000 seconds that is 1 hour and 23
        // minutes, so f is 180 - 60 - 23 = 97, shown as 1 hour 37 minutes.
        const int f = 180 - 60 * static_cast<int>(a / 3600) - minutes;
        s += Printf("你已无法举行迎亲仪式, 还剩余%d小时%d分钟可以进入婚礼地图完成婚礼, 请抓紧时间\n", f / 60, f % 60, 0, 0);
    } else if (phase == 3) {
        s += "你的婚礼已过期\n";
    }
    return s;
}

// Both texts open with the same words of the chosen place, empty when no place is found. Gender 1
// puts the bride's bow first and the groom's second; any other value swaps them.
std::pair<std::string, std::string> CeremonyWords(const MarriageMgr& m, int gender) {
    const MarryCost* place = m.FindCost(m.placeId());
    const std::string head = "司仪:\n" + (place ? place->text : std::string()) + "\n";
    const std::string bride = "新娘:　(鞠躬)", groom = "新郎:　(鞠躬)";
    return gender == 1 ? std::pair{head + bride, head + groom} : std::pair{head + groom, head + bride};
}

}  // namespace marriage

// ---- script functions ------------------------------------------------------------------

namespace {

using marriage::Date;

MarriageMgr* Mgr() { return MarriageMgr::Instance(); }

// Leaves two results for the script: a table counted from 1 and the number of its entries. An
// empty list gives an empty table and 0, not nil.
int PushList(lua_State* L, const std::vector<std::string>& texts) {
    lua_newtable(L);
    for (size_t i = 0; i < texts.size(); ++i) {
        lua_pushlstring(L, texts[i].data(), texts[i].size());
        // Takes the text off the stack again, so the table is back on top for the next round and
        // for the count.
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    lua_pushnumber(L, static_cast<lua_Number>(texts.size()));
    return 2;
}

// The chosen moment of a date and hour text; -1 (logged) when they are none.
int64_t ChosenMoment(const char* function, const std::string& date, const std::string& hour) {
    Date d;
    int h = 0;
    const int64_t t = marriage::ParseDate(date, d) && marriage::ParseHour(hour, h) ? marriage::MomentOf(d, h) : -1;
    if (t < 0) LogError("%s: \"%s\" \"%s\" is no date and hour; nothing is sent", function, date.c_str(), hour.c_str());
    return t;
}

int LuaMarriageLogInfo(lua_State* L) {
    ShowSysMsgText(ApiArgCount(L) == 1 ? ApiArgTextOr(L, 1, "") : "");
    return 0;
}

// Gives -1 when arguments are passed or there is no main player.
int LuaGetMarriageState(lua_State* L) {
    const CMainPlayer* me = ApiMainPlayer();
    return ApiPushInt(L, ApiArgCount(L) != 0 || !me ? -1 : me->GetSpouseValue());
}

int LuaGetLovewords(lua_State* L) { return ApiPushText(L, ApiArgCount(L) == 0 && Mgr() ? Mgr()->loveWords() : std::string()); }

// Expects exactly four arguments; with any other number all of them count as empty. The method
// arrives as a name and is turned into its id within the proposal category.
int LuaProposeMarriage(lua_State* L) {
    const bool all = ApiArgCount(L) == 4;
    const std::string first = all ? ApiArgTextOr(L, 1) : "", second = all ? ApiArgTextOr(L, 2) : "",
                      method = all ? ApiArgTextOr(L, 3) : "", words = all ? ApiArgTextOr(L, 4) : "";
    const int32_t methodId = Mgr() ? Mgr()->CostIdByName(MarriageMgr::kProposalCategory, method) : 0;
    marriage::SendPropose(first, second, methodId, words);
    return 0;
}

int LuaAcceptProposeMarriage(lua_State* L) {
    const bool all = ApiArgCount(L) == 3;
    // The script's order differs from the sender's: argument 1 goes last, 2 first and 3 in the
    // middle. With a wrong count the values are 0, an empty text and -1.
    marriage::SendAcceptProposal(all ? ApiArgInt(L, 2) : 0, all ? ApiArgTextOr(L, 3) : "", all ? ApiArgInt(L, 1) : -1);
    return 0;
}

int LuaOpenAcceptMarriage(lua_State* L) {
    const bool both = ApiArgCount(L) == 2;
    marriage::SendOpenAccept(both ? ApiArgInt(L, 1) : 0, both ? ApiArgInt(L, 2) : -1);
    return 0;
}

// Lists the game buddies whose byte 32 differs from the player's gender. Without a buddy manager
// or a main player the list is empty.
int LuaGetFriendsList(lua_State* L) {
    std::vector<std::string> names;
    const BuddyMgr* buddies = BuddyMgr::Instance();
    const CMainPlayer* me = ApiMainPlayer();
    if (buddies && me)
        for (int i = 0; i < buddies->GetGameBuddyCount(); ++i)
            if (const GameBuddy* g = buddies->GetGameBuddyAt(i); g && g->bytes[32] != me->GetGender()) names.push_back(g->name());
    return PushList(L, names);
}

int LuaGetValidDate(lua_State* L) { return PushList(L, marriage::ValidDates(Mgr() ? Mgr()->serverTime() : 0)); }

int LuaGetValidTime(lua_State* L) {
    return PushList(L, marriage::ValidHours(ApiArgTextOr(L, 1), Mgr() ? Mgr()->serverTime() : 0));
}

int LuaGetCurTime(lua_State* L) {
    const platform::LocalTime t = platform::LocalTimeAt(Mgr() ? Mgr()->serverTime() : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%d年%d月%d日%d时", t.year, t.month, t.day, t.hour);
    return ApiPushText(L, text);
}

int LuaValidTime(lua_State* L) {
    return ApiPushBool(L, marriage::CheckChoice(ApiArgTextOr(L, 1), ApiArgTextOr(L, 2), Mgr() ? Mgr()->serverTime() : 0));
}

// Checks whether the chosen hour is still free. If the stored wedding time is on the same day, the
// hour table at hand answers at once through a UI event; otherwise the time is stored and the
// server is asked.
int LuaConfirmMarriageTime(lua_State* L) {
    MarriageMgr* m = Mgr();
    const std::string date = ApiArgTextOr(L, 1), hour = ApiArgTextOr(L, 2);
    const int64_t chosen = ChosenMoment("ConfirmMarriageTime", date, hour);
    if (!m || chosen < 0) return 0;
    Date d;
    // Cannot fail, as ChosenMoment has already parsed the same text; it is read again because only
    // the moment was returned.
    marriage::ParseDate(date, d);
    if (m->weddingTime() != 0 && d == marriage::DateAt(m->weddingTime())) {
        // The stored table of that day answers without asking the server.
        const int h = platform::LocalTimeAt(chosen).hour;
        if (m->hourTable().full(h)) {
            // Zero means no time is chosen. It also makes the next confirmation skip the stored
            // table and ask the server again.
            m->setWeddingTime(0);
            FireGameUiEvent(kUiOnWeddingHourFull, UiEventArgs());
        } else {
            m->setWeddingTime(static_cast<int32_t>(chosen));
            FireGameUiEvent(kUiOnWeddingHourFree, UiEventArgs::Of(static_cast<int>(m->hourTable().value(h))));
        }
        return 0;
    }
    m->setWeddingTime(static_cast<int32_t>(chosen));
    marriage::SendAskHours(static_cast<int32_t>(chosen));
    return 0;
}

// Stores the chosen moment before sending, because the request reads the wedding time back from
// the manager. An unreadable date or hour leaves the stored time alone and sends nothing.
int LuaDoneMarriagePreOne(lua_State* L) {
    MarriageMgr* m = Mgr();
    const int64_t chosen = ChosenMoment("DoneMarriagePreOne", ApiArgTextOr(L, 1), ApiArgTextOr(L, 2));
    if (!m || chosen < 0) return 0;
    m->setWeddingTime(static_cast<int32_t>(chosen));
    marriage::SendPrepareOne(m->weddingId(), m->weddingTime(), ApiArgInt(L, 3));
    return 0;
}

// Takes no arguments: the whole request is built from what the manager holds, so the earlier steps
// must have stored their choices first.
int LuaDoneMarriagePreTwo(lua_State*) {
    if (const MarriageMgr* m = Mgr())
        marriage::SendPrepareTwo(m->weddingId(), m->weddingTime(), m->kind(), m->placeId(), m->commonInvitations());
    return 0;
}

int LuaGetMarriageConfig(lua_State* L) {
    const std::string category = ApiArgCount(L) == 1 ? ApiArgTextOr(L, 1) : "";
    std::vector<std::string> names;
    if (const MarriageMgr* m = Mgr())
        for (const MarryCost& c : m->costs())
            if (c.category == category) names.push_back(c.name);
    return PushList(L, names);
}

// Finds the price entry for a category and a name, in that argument order. Null without a manager
// or a match, so callers must test it.
const MarryCost* CostOfArgs(lua_State* L) {
    const bool both = ApiArgCount(L) == 2;
    return Mgr() ? Mgr()->FindCost(both ? ApiArgTextOr(L, 1) : "", both ? ApiArgTextOr(L, 2) : "") : nullptr;
}

int LuaGetEffectInfo(lua_State* L) {
    const MarryCost* c = CostOfArgs(L);
    return ApiPushText(L, c ? c->text : std::string());
}

int LuaGetMarriageMoney(lua_State* L) {
    const MarryCost* c = CostOfArgs(L);
    ApiPushInt(L, c ? c->firstPrice : 0);
    // The added 1 counts the first price pushed above; the script gets two results, both 0 when
    // there is no such entry.
    return 1 + ApiPushInt(L, c ? c->secondPrice : 0);
}

int LuaSetMarriageInfo(lua_State* L) {
    if (MarriageMgr* m = Mgr())
        m->SetInfo(static_cast<uint8_t>(ApiArgInt(L, 1)), m->CostIdByName(ApiArgTextOr(L, 2)), ApiArgInt(L, 3), ApiArgInt(L, 4),
                   ApiArgInt(L, 5));
    return 0;
}

int LuaGetMarriageInfoOne(lua_State* L) { return ApiPushText(L, Mgr() ? marriage::PreparationSummary(*Mgr()) : std::string()); }
int LuaGetMarriageInfoTwo(lua_State* L) { return ApiPushText(L, Mgr() ? marriage::WeddingSummary(*Mgr()) : std::string()); }
int LuaGetGuestNum(lua_State* L) { return ApiPushInt(L, Mgr() ? static_cast<int64_t>(Mgr()->invited().size()) : 0); }

int LuaGetMarriageAndCurtime(lua_State* L) {
    ApiPushInt(L, Mgr() ? Mgr()->weddingTime() : 0);
    return 1 + ApiPushInt(L, Mgr() ? Mgr()->serverTime() : 0);
}

// Gives 0 while there is no item manager.
int CountBagItem(lua_State* L, int itemId) { return ApiPushInt(L, g_pItemMgr ? g_pItemMgr->CountItem(1, itemId) : 0); }
int LuaGetCommInviNum(lua_State* L) { return CountBagItem(L, 25554); }
int LuaGetLexInviNum(lua_State* L) { return CountBagItem(L, 25555); }
int LuaGetSeledGuestNum(lua_State* L) { return ApiPushInt(L, Mgr() ? Mgr()->SelectedCount() : 0); }

int LuaGetNoInvitedGuestlist(lua_State* L) {
    std::vector<std::string> names;
    if (const MarriageMgr* m = Mgr())
        for (const GuestCandidate& c : m->candidates()) names.push_back(c.name);
    return PushList(L, names);
}

int LuaGetInvitedGuestlist(lua_State* L) { return PushList(L, Mgr() ? Mgr()->invited() : std::vector<std::string>()); }

// Sends the names of the selected candidates together. If SendGuestList reports 10 sent out of 12,
// the player is told that 2 were not invited.
int LuaConfirmGuestlist(lua_State* L) {
    const MarriageMgr* m = Mgr();
    if (!m) return 0;
    std::vector<std::string> names;
    for (const GuestCandidate& c : m->candidates())
        if (c.selected) names.push_back(c.name);
    const int sent = marriage::SendGuestList(m->weddingId(), ApiArgInt(L, 1), names);
    if (sent < static_cast<int>(names.size()))
        ShowSysMsg("一次最多邀请%d位嘉宾，另外%d位没有邀请！", MarriageMgr::kMaxGuests, static_cast<int>(names.size()) - sent);
    return 0;
}

// The index counts from 0, while the table from GetInvitedGuestlist counts from 1, so its first
// entry is guest 0 here. Guests can be removed only before the wedding time.
int LuaRemoveGuest(lua_State* L) {
    const MarriageMgr* m = Mgr();
    const int index = ApiArgInt(L, 1);
    if (!m) return 0;
    if (index < 0 || index >= static_cast<int>(m->invited().size())) {
        LogError("RemoveGuest: no invited guest %d", index);
        return 0;
    }
    if (m->serverTime() < m->weddingTime())
        marriage::SendRemoveGuest(m->weddingId(), m->invited()[static_cast<size_t>(index)]);
    else
        ShowSysMsgText("婚礼已到期，不能删除嘉宾！");
    return 0;
}

// Marks a candidate for the next ConfirmGuestlist; nothing is sent here. An index the manager
// refuses is logged.
int LuaAddGuest(lua_State* L) {
    if (MarriageMgr* m = Mgr(); m && !m->Select(ApiArgInt(L, 1))) LogError("AddGuest: no candidate %d", ApiArgInt(L, 1));
    return 0;
}

int LuaDeleteGuest(lua_State* L) {
    if (MarriageMgr* m = Mgr(); m && !m->Unselect(ApiArgInt(L, 1))) LogError("DeleteGuest: no candidate %d", ApiArgInt(L, 1));
    return 0;
}

int LuaGetBeInvitedlist(lua_State* L) {
    std::vector<std::string> texts;
    if (const MarriageMgr* m = Mgr())
        for (const WeddingInvite& w : m->invites()) texts.push_back(w.first + "和" + w.second + "的婚礼");
    return PushList(L, texts);
}

// Sends the wedding id of the chosen invitation, not the player's own. The index counts from 0 in
// the order of GetBeInvitedlist, whose table counts from 1.
int LuaEnterMrgMap(lua_State* L) {
    const MarriageMgr* m = Mgr();
    const int index = ApiArgInt(L, 1);
    if (!m) return 0;
    if (index < 0 || index >= static_cast<int>(m->invites().size())) {
        LogError("EnterMrgMap: no invitation %d", index);
        return 0;
    }
    marriage::SendWeddingId(52, m->invites()[static_cast<size_t>(index)].weddingId);
    return 0;
}

// For the requests that carry nothing but the player's own wedding id and differ in sub alone.
int SendIdOnly(int sub) {
    if (const MarriageMgr* m = Mgr()) marriage::SendWeddingId(sub, m->weddingId());
    return 0;
}
int LuaDoneMarriage(lua_State*) { return SendIdOnly(39); }
int LuaCancelMarriage(lua_State*) { return SendIdOnly(33); }

int LuaRefuseMarriage(lua_State* L) {
    if (const MarriageMgr* m = Mgr()) marriage::SendRefuse(m->weddingId(), ApiArgInt(L, 1));
    return 0;
}

// Pushes two texts in each case, so the script can rely on two results. Without a main player,
// gender 0 is used.
int LuaGetMarriageWords(lua_State* L) {
    const CMainPlayer* me = ApiMainPlayer();
    if (!Mgr()) {
        ApiPushText(L, "");
        return 1 + ApiPushText(L, "");
    }
    const auto words = marriage::CeremonyWords(*Mgr(), me ? me->GetGender() : 0);
    ApiPushText(L, words.first);
    return 1 + ApiPushText(L, words.second);
}

// The names the scripts call, each with its function. A renamed entry breaks the scripts that use
// the old name.
constexpr ScriptName kMarriageNames[] = {
    {"MarriageLogInfo", LuaMarriageLogInfo},
    {"GetMarriageState", LuaGetMarriageState},
    {"GetLovewords", LuaGetLovewords},
    {"ProposeMarriage", LuaProposeMarriage},
    {"AcceptProposeMarriage", LuaAcceptProposeMarriage},
    {"OpenAcceptMarriage", LuaOpenAcceptMarriage},
    {"GetFriendsList", LuaGetFriendsList},
    {"GetValidDate", LuaGetValidDate},
    {"GetValidTime", LuaGetValidTime},
    {"GetCurTime", LuaGetCurTime},
    {"ValidTime", LuaValidTime},
    {"ConfirmMarriageTime", LuaConfirmMarriageTime},
    {"DoneMarriagePreOne", LuaDoneMarriagePreOne},
    {"DoneMarriagePreTwo", LuaDoneMarriagePreTwo},
    {"GetMarriageConfig", LuaGetMarriageConfig},
    {"GetEffectInfo", LuaGetEffectInfo},
    {"GetMarriageMoney", LuaGetMarriageMoney},
    {"SetMarriageInfo", LuaSetMarriageInfo},
    {"GetMarriageInfoOne", LuaGetMarriageInfoOne},
    {"GetGuestNum", LuaGetGuestNum},
    {"GetMarriageInfoTwo", LuaGetMarriageInfoTwo},
    {"GetMarriageAndCurtime", LuaGetMarriageAndCurtime},
    {"GetCommInviNum", LuaGetCommInviNum},
    {"GetLexInviNum", LuaGetLexInviNum},
    {"GetSeledGuestNum", LuaGetSeledGuestNum},
    {"GetNoInvitedGuestlist", LuaGetNoInvitedGuestlist},
    {"GetInvitedGuestlist", LuaGetInvitedGuestlist},
    {"ConfirmGuestlist", LuaConfirmGuestlist},
    {"RemoveGuest", LuaRemoveGuest},
    {"AddGuest", LuaAddGuest},
    {"DeleteGuest", LuaDeleteGuest},
    {"GetBeInvitedlist", LuaGetBeInvitedlist},
    {"EnterMrgMap", LuaEnterMrgMap},
    {"DoneMarriage", LuaDoneMarriage},
    {"RefuseMarriage", LuaRefuseMarriage},
    {"GetMarriageWords", LuaGetMarriageWords},
    {"CancelMarriage", LuaCancelMarriage},
};
// Stops the build when an entry is added or lost without changing the count here.
static_assert(std::size(kMarriageNames) == 37);

}  // namespace

void RegisterMarriageFuncs(ScriptHost& host) { BindScriptNames(host, kMarriageNames); }
