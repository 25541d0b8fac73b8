#pragma once
// The wedding windows' calendar and texts: the date and hour texts they show
// and send back, the selectable dates and hours from the server's clock,
// and the two wedding summaries. Local time is the zone's (TZ).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class MarriageMgr;

namespace marriage {

struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
};

int DaysInMonth(int year, int month);
// "%d年%d月%d日": split at the first 年, 月 and 日 found on character
// boundaries; false unless each part is a number and the date exists.
bool ParseDate(const std::string& text, Date& out);
// The number before the first 时; false unless it is an hour 0..23.
bool ParseHour(const std::string& text, int& hour);
std::string DateText(const Date& d);
Date DateAt(int32_t seconds);
// The local moment of a date and hour (minutes 0); -1 when it has none.
int64_t MomentOf(const Date& d, int hour);

// The seven selectable dates from the server time.
std::vector<std::string> ValidDates(int32_t serverTime);
// The selectable hours ("%d时") of a date text; all 24 for an empty text,
// none for a text that is no date.
std::vector<std::string> ValidHours(const std::string& date, int32_t serverTime);
// The check of a chosen date and hour: a refusal shows its system line.
bool CheckChoice(const std::string& date, const std::string& hour, int32_t serverTime);

std::string PreparationSummary(const MarriageMgr& m);
// The wedding summary with the guest count given (the invited names).
std::string WeddingSummary(const MarriageMgr& m);
// The ceremony texts of the place: the first and second result of GetMarriageWords.
std::pair<std::string, std::string> CeremonyWords(const MarriageMgr& m, int gender);

}  // namespace marriage
