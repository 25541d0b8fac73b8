/*
 * Joins the deployment's web base with a fixed path per page and hands the result to the desktop.
 * An empty base ends the work early, so a bare path such as pay/ is never opened.
 */
#include "world/web_pages.h"

#include "core/log.h"
#include "core/update_config.h"
#include "platform/process.h"

namespace {

const char* PagePath(WebPage page) {
    switch (page) {
    case WebPage::kHome: return "";
    case WebPage::kDownload: return "download/";
    case WebPage::kAccountPay: return "pay/";
    case WebPage::kPay3: return "pay/card/";
    case WebPage::kPay4: return "pay/bank/";
    case WebPage::kPay5: return "pay/phone/";
    case WebPage::kPay7: return "pay/agent/";
    }
    return "";
}

}  // namespace

std::string WebPageAddress(WebPage page) {
    std::string base = g_UpdateConfig.web;
    if (base.empty()) return base;
    // With or without its own final slash, the base gives exactly one before pay/card/.
    if (base.back() != '/') base += '/';
    return base + PagePath(page);
}

bool OpenWebPage(WebPage page) {
    const std::string address = WebPageAddress(page);
    if (address.empty()) {
        LogError("no web address in update.cfg");
        return false;
    }
    return platform::OpenUrl(address);
}
