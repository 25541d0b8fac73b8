/*
 * Supplies the fallback tooltip writer and the pointer through which callers reach the current
 * one. The base class's own methods are the defaults: each reports its name through a mark of its
 * own, then leaves its outputs empty. SetTooltipSources swaps the pointer and GetTooltipSources
 * dereferences it, so it has to stay non-null.
 */
#include "gameapi/tooltip_sources.h"

#include "core/error_site.h"
#include "core/log.h"

namespace {
// The mark belongs to the calling method as a function-local static, so reporting one writer does
// not silence the others.
void NotAvailable(ErrorSiteMark& mark, const char* what) {
    if (mark.ShouldLog()) LogError("%s not available", what);
}

TooltipSources g_noSources;
TooltipSources* g_sources = &g_noSources;
}  // namespace

bool TooltipSources::GetTypeText(int, int, std::string& out) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "TooltipSources.GetTypeText");
    out.clear();
    return false;
}
bool TooltipSources::GetSoulInfoText(int, const CItem&, bool, int& perfectLevel, std::string& out) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "TooltipSources.GetSoulInfoText");
    // Outputs are reset on failure too, so a caller reusing its variables cannot show the previous
    // item's level.
    perfectLevel = 0;
    out.clear();
    return false;
}
bool TooltipSources::FormatSoulItemName(const CItem&, std::string& out) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "TooltipSources.FormatSoulItemName");
    out.clear();
    return false;
}
void TooltipSources::BuildSoulAttribText(const CItem&, std::string& out) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "TooltipSources.BuildSoulAttribText");
    out.clear();
}
const char* TooltipSources::GetSoulColorCode(const CItem&) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "TooltipSources.GetSoulColorCode");
    return nullptr;
}
void TooltipSources::BuildSoulItemTooltip(const CItem&, std::string& out) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "TooltipSources.BuildSoulItemTooltip");
    out.clear();
}
void TooltipSources::BuildSuitTooltip(const CItem&, std::string& out) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "TooltipSources.BuildSuitTooltip");
    out.clear();
}
bool TooltipSources::GetLimitedGoodsText(const CItem&, std::string& out) {
    static ErrorSiteMark mark;
    NotAvailable(mark, "TooltipSources.GetLimitedGoodsText");
    out.clear();
    return false;
}

// An installed object must be replaced here before it is destroyed, since only its address is
// kept.
void SetTooltipSources(TooltipSources* sources) { g_sources = sources ? sources : &g_noSources; }
TooltipSources& GetTooltipSources() { return *g_sources; }
