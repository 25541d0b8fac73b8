/*
 * Builds the addresses of the product's pages and opens them through an installed opener or the
 * platform, and keeps the browser-independent rules of three embedded pages. An address is
 * update.cfg's web value plus PagePath, so g_UpdateConfig has to be filled before a page is
 * opened. The Open methods of WebPages only log, and since no method raises an open_ flag, IsOpen
 * reports false for every page.
 */
#include "core/web_pages.h"

#include <cstring>

#include "core/component_loader.h"
#include "core/log.h"
#include "core/update_config.h"
#include "platform/process.h"

namespace {

UrlOpener g_opener = nullptr;

// Without a default case, a compiler that checks enum switches can point out a page added without
// a path; the last return serves values outside the enum.
const char* PagePath(WebPage page) {
    switch (page) {
    case WebPage::kHome: return "";
    case WebPage::kDownload: return "download/";
    case WebPage::kAccountPay: return "pay/";
    case WebPage::kPay3: return "pay/card/";
    case WebPage::kPay4: return "pay/bank/";
    case WebPage::kPay5: return "pay/phone/";
    case WebPage::kPay7: return "pay/agent/";
    case WebPage::kJadeExchange: return "jade/exchange/";
    case WebPage::kRegister: return "register/";
    case WebPage::kSafety: return "safety/";
    case WebPage::kSecurityCard: return "safety/card/";
    case WebPage::kMembership: return "member/";
    }
    return "";
}

}  // namespace

void SetUrlOpener(UrlOpener opener) { g_opener = opener; }

std::string WebPageAddress(WebPage page) {
    std::string base = g_UpdateConfig.web;
    // An empty base is returned unchanged, because OpenWebPage takes an empty address as its sign
    // to log and fail.
    if (base.empty()) return base;
    if (base.back() != '/') base += '/';
    return base + PagePath(page);
}

bool OpenWebPage(WebPage page) { return OpenWebPage(page, std::string()); }

bool OpenWebPage(WebPage page, const std::string& query) {
    std::string address = WebPageAddress(page);
    if (address.empty()) {
        LogError("no web address in update.cfg");
        return false;
    }
    if (!query.empty()) address += "?" + query;
    return g_opener ? g_opener(address) : platform::OpenUrl(address);
}

// Page 1 in a 1024x768 area gives x = 333 / 2 + 2 = 168 and y = 178 / 2 + 21 = 110, inside its
// cursor area, which starts at 166, 89.
PageRect PagePlacement(int page, int w, int h) {
    switch (page) {
        case 1: return {(w - 691) / 2 + 2, (h - 590) / 2 + 21, 687, 560};
        case 2: return {(w - 380) / 2, (h - 310) / 2 + 3, 380, 320};
        case 3: return {(w - 330) / 2 + 34, (h - 250) / 2 + 48, 330, 250};
        default: return {0, 0, 0, 0};
    }
}

PageRect PageCursorArea(int page, int w, int h) {
    switch (page) {
        case 1: return {(w - 691) / 2, (h - 590) / 2, 691, 590};
        case 2: return {(w - 388) / 2, (h - 347) / 2, 386, 345};
        case 3: return {(w - 537) / 2, (h - 409) / 2, 537, 409};
        default: return {0, 0, 0, 0};
    }
}

bool InPageCursorArea(int page, int w, int h, int x, int y) {
    PageRect r = PageCursorArea(page, w, h);
    // Right and bottom edges are excluded, so the zero rectangle of an unknown page contains no
    // point.
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

int ExternalDispatchId(const char* name) {
    return name && std::strcmp(name, "NotifyStartEditContent") == 0 ? kExternalNotifyId : -1;
}

// Each callback is optional and tested before use, but a currentScreen that is set must return a
// non-null string for strcmp. An address carrying the result key takes the second branch, which
// does not log it.
void SecurityPageWatcher::OnDocumentComplete(const std::string& address, bool pageOpen) {
    static const char kKey[] = "dna_result_key=";
    const size_t at = address.find(kKey);
    const char* screen = currentScreen ? currentScreen() : "";
    if (at == std::string::npos) {
        LogMessage("%s", address.c_str());
        if (address == kSecurityIndexAddress && pageOpen && runScript) {
            if (std::strcmp(screen, "actorsel") == 0) runScript("UI.children.actorsel.OnCloseSensitiveDlg()");
            if (std::strcmp(screen, "gameui") == 0) runScript("UI.children.gameui.OnCloseSensitiveDlg()");
        }
    } else {
        // sizeof counts the terminating zero, so this starts at + 15, just after the equals sign,
        // and takes everything to the end of the address, further parameters included.
        const std::string rest = address.substr(at + sizeof kKey - 1);
        if (!rest.empty() && address != lastUrl_) {
            if (sendResult) sendResult(rest.c_str());
            lastUrl_ = address.substr(0, 1023);
            if (setDone) setDone();
        }
    }
    if (address == kSecurityRootAddress && navigate) navigate(kSecurityPopupAddress);
}

WebPageHolder::WebPageHolder() {
    ComponentLoader loader;
    loader.CreateFactory(nullptr);
    factory_ = loader.Factory();
}

WebPages::WebPages() = default;
WebPages::~WebPages() = default;

void WebPages::CreateHolders() {
    for (auto& holder : holders_) holder = std::make_unique<WebPageHolder>();
}

void WebPages::OpenWebPage() {
    // Its address carries the session ticket: never handed to the desktop.
    LogError("Web page 1 (pay): not available, its address would carry the session ticket");
}

void WebPages::CloseWebPage() { open_[0] = false; }

void WebPages::OpenWebPage2(const char*) {
    LogError("Web page 2 (account security): no embedded browser available");
}

void WebPages::CloseWebPage2() { open_[1] = false; }

void WebPages::NavigateWebPage2(const char*) {}

void WebPages::OpenWebPage3() { LogError("Web page 3 (verification): no embedded browser available"); }

void WebPages::CloseWebPage3() { open_[2] = false; }

bool WebPages::IsOpen(int page) const { return page >= 1 && page <= 3 && open_[page - 1]; }

WebPages& GetWebPages() {
    static WebPages pages;
    return pages;
}
