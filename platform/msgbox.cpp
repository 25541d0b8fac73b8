/*
 * Shows OK, OK/Cancel and Yes/No boxes through SDL, or answers them by itself when no screen is in
 * use. Each call is first counted and recorded under g_lock, so the count and last text also cover
 * boxes that were not drawn. SDL gets UTF-8, while the record keeps the GBK bytes as given.
 */
#include "platform/msgbox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/gbk.h"

namespace platform {

namespace {
std::mutex g_lock;
int g_count = 0;
std::string g_last;

// A YX_HEADLESS that begins with 0 does not force boxes on screen: the driver and display tests
// below still decide.
bool HeadlessRun() {
    const char* h = std::getenv("YX_HEADLESS");
    if (h && *h && *h != '0') return true;
    const char* v = std::getenv("SDL_VIDEODRIVER");
    if (v && (std::string(v) == "offscreen" || std::string(v) == "dummy")) return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

int DefaultAnswer(unsigned flags) {
    // The low four bits name the button set, so 0x14 gives 4, Yes/No, and the icon bit has no say.
    switch (flags & 0xF) {
        case kMbOkCancel: return kIdOk;
        case kMbYesNo: return kIdYes;
        default: return kIdOk;
    }
}
}  // namespace

bool IsHeadless() { return HeadlessRun(); }

int ShowMessageBox(const char* textGbk, const char* captionGbk, unsigned flags) {
    std::string text = GbkToUtf8(textGbk ? textGbk : "");
    std::string caption = GbkToUtf8(captionGbk ? captionGbk : "");
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ++g_count;
        g_last = std::string(captionGbk ? captionGbk : "") + "|" + (textGbk ? textGbk : "");
    }
    if (HeadlessRun()) {
        std::fprintf(stderr, "[message box] %s: %s\n", caption.c_str(), text.c_str());
        return DefaultAnswer(flags);
    }
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    switch (flags & 0xF) {
        case kMbOkCancel:
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdOk, "OK"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdCancel, "Cancel"};
            count = 2;
            break;
        case kMbYesNo:
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "No"};
            count = 2;
            break;
        default:
            // With one button, both Enter and Escape must lead to it.
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                          kIdOk, "OK"};
            count = 1;
    }
    SDL_MessageBoxData data{};
    data.flags = (flags & kMbIconError) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int answer = DefaultAnswer(flags);
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
        // A box that SDL cannot show is logged and answered like a headless one.
        std::fprintf(stderr, "[message box] %s: %s\n", caption.c_str(), text.c_str());
        return DefaultAnswer(flags);
    }
    return answer;
}

int MessageBoxCount() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_count;
}

const char* LastMessageBox() {
    std::lock_guard<std::mutex> guard(g_lock);
    // One copy per thread, so the returned text outlives the lock and stays valid until the same
    // thread asks again.
    static thread_local std::string copy;
    copy = g_last;
    return copy.c_str();
}

}  // namespace platform
