/*
 * Carries text between the system clipboard, which SDL handles as UTF-8, and callers that use GBK,
 * giving up early when video is not running.
 */
#include "platform/clipboard.h"

#include <SDL.h>

#include "platform/gbk.h"

namespace platform {

bool SetClipboardText(const std::string& textGbk) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    std::string utf8 = GbkToUtf8(textGbk);
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

std::string GetClipboardText() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return std::string();
    char* text = SDL_GetClipboardText();
    if (!text) return std::string();
    std::string gbk = Utf8ToGbk(text);
    // SDL allocated the text, so SDL must free it.
    SDL_free(text);
    return gbk;
}

bool HasClipboardText() {
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText() == SDL_TRUE;
}

}  // namespace platform
