#pragma once
// The system clipboard as the edit widgets use it: GBK text in and out.
// Needs the video subsystem (a Window) to be up; otherwise reports failure.
//
// Threads: main-thread only (the clipboard belongs to the video subsystem).
#include <string>

namespace platform {

bool SetClipboardText(const std::string& textGbk);
// The clipboard's text in GBK (characters GBK lacks become '?'); empty when
// there is none or the clipboard is unavailable.
std::string GetClipboardText();
bool HasClipboardText();

}  // namespace platform
