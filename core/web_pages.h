#pragma once
// The three web pages of the game device. No browser can be embedded here:
// page 1 (pay) opens in the system's browser; pages 2 (account security) and
// 3 (verification) need a browser that reports back to the client, so they
// log that they are not available and stay closed, and their callers take
// the no-browser path. The rules that do not need a browser live here too.
#include <cstdint>
#include <functional>
#include <string>

constexpr const char* kPortalJumpAddress = "https://portal.yxstarwick.example/jump";
constexpr const char* kPayPageAddress = "https://pay.yxstarwick.example/pay";
constexpr const char* kSecurityIndexAddress = "https://aq.yxstarwick.example/cn2/index";
constexpr const char* kSecurityRootAddress = "http://aq.yxstarwick.example/";
constexpr const char* kSecurityPopupAddress = "http://aq.yxstarwick.example/cp/a20130909popup/popup.html";
constexpr int kExternalNotifyId = 2000;

// Page 1's address: the jump address with the account, the ticket in
// upper-case hexadecimal and the pay page (at most 1023 characters).
std::string BuildPayPageAddress(const std::string& clientUin, const uint8_t* ticket, size_t ticketLength);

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

class WebPages {
public:
    void OpenWebPage(const std::string& clientUin, const uint8_t* ticket, size_t ticketLength);
    void CloseWebPage();
    void OpenWebPage2(const char* address);
    void CloseWebPage2();
    void NavigateWebPage2(const char* address);
    void OpenWebPage3();
    void CloseWebPage3();
    bool IsOpen(int page) const;

private:
    bool open_[3] = {false, false, false};
};
