#pragma once
// The product's web pages the client opens in the desktop's browser (home,
// client download, payment, the maker's further payment pages). They belong
// to the deployment: every address is the web address of update.cfg ("web")
// followed by the page's own path, so a deployment moves them all at once.
#include <string>

enum class WebPage {
    kHome,
    kDownload,
    kAccountPay,  // the account's payment page (arrears choices 1 and 6)
    kPay3,
    kPay4,
    kPay5,
    kPay7,
};

// The page's address; empty when update.cfg names no web address.
std::string WebPageAddress(WebPage page);
// Opens it with the desktop (headless runs only log it); false when there is
// no address or the desktop refused it.
bool OpenWebPage(WebPage page);
