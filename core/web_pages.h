#pragma once
// Every web page the client shows, in one place.
//
// The product's own pages (home, download, payment ...) open in the
// desktop's browser; their addresses are update.cfg's "web" followed by the
// page's path, so a deployment moves them all at once.
//
// The game device's three embedded pages cannot be embedded here. Page 1
// (pay) would carry the session ticket in its address, and a desktop
// browser's command line is readable by every local user, so it is not
// opened at all. Pages 2 (account security) and 3 (verification) need a
// browser that reports back to the client. All three log that they are not
// available and stay closed; their callers take the no-browser path. The
// rules that do not need a browser live here too.
#include <functional>
#include <memory>
#include <string>

enum class WebPage {
    kHome,
    kDownload,
    kAccountPay,  // the account's payment page (arrears choices 1 and 6)
    kPay3,
    kPay4,
    kPay5,
    kPay7,
    kJadeExchange,  // the jade exchange, given the account id only
    kRegister,      // the messenger's registration page
    kSafety,        // the game-safety page
    kSecurityCard,  // the security-card page
    kMembership,    // the membership page
};

// The page's address; empty when update.cfg names no web address.
std::string WebPageAddress(WebPage page);
// Opens it with the desktop (headless runs only log it); false when there is
// no address or the desktop refused it.
bool OpenWebPage(WebPage page);
// The same with a query appended to the address ("?" and the query).
bool OpenWebPage(WebPage page, const std::string& query);

// Tests record the addresses handed to the desktop; nullptr restores
// platform::OpenUrl.
using UrlOpener = bool (*)(const std::string& url);
void SetUrlOpener(UrlOpener opener);

constexpr const char* kSecurityIndexAddress = "https://aq.yxstarwick.example/cn2/index";
constexpr const char* kSecurityRootAddress = "http://aq.yxstarwick.example/";
constexpr const char* kSecurityPopupAddress = "http://aq.yxstarwick.example/cp/a20130909popup/popup.html";
constexpr int kExternalNotifyId = 2000;

struct PageRect {
    int x, y, width, height;
};
// Where page n (1..3) sits in a client area, and the area (relative to the
// window's outer rectangle) in which it takes the cursor. Zero for another n.
PageRect PagePlacement(int page, int clientWidth, int clientHeight);
PageRect PageCursorArea(int page, int windowWidth, int windowHeight);
bool InPageCursorArea(int page, int windowWidth, int windowHeight, int x, int y);

// The verification page's external object: "NotifyStartEditContent" (exact
// spelling) is id 2000; any other name is unknown (-1).
int ExternalDispatchId(const char* name);

// Page 2's document-complete rule: watches the addresses the security page
// reaches and hands the security check's result key to the server once.
class SecurityPageWatcher {
public:
    std::function<void(const char* key)> sendResult;  // the request to the server
    std::function<void()> setDone;
    std::function<void(const char* script)> runScript;
    std::function<void(const char* address)> navigate;
    std::function<const char*()> currentScreen;  // "actorsel", "gameui", ...

    void OnDocumentComplete(const std::string& address, bool pageOpen);

private:
    std::string lastUrl_;
};

struct Component;

// One embedded page's browser, made from the component framework's factory.
// Construction asks the framework for its factory; the framework is not there
// on this platform (it says so on standard error), so the holder stays
// empty and its page takes the no-browser path.
class WebPageHolder {
public:
    WebPageHolder();
    Component* Factory() const { return factory_; }

private:
    Component* factory_ = nullptr;
    // The browser (class 383) would come from the factory's create operation,
    // which only the framework's own modules have.
    Component* browser_ = nullptr;
};

class WebPages {
public:
    WebPages();
    ~WebPages();
    // The game device's three holders, made once at its start.
    void CreateHolders();
    void OpenWebPage();
    void CloseWebPage();
    void OpenWebPage2(const char* address);
    void CloseWebPage2();
    void NavigateWebPage2(const char* address);
    void OpenWebPage3();
    void CloseWebPage3();
    bool IsOpen(int page) const;

private:
    bool open_[3] = {false, false, false};
    std::unique_ptr<WebPageHolder> holders_[3];
};

// The game device's pages.
WebPages& GetWebPages();
