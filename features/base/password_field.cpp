/*
 * Moves a typed password out of its widget into a fixed buffer, cutting it to fit and wiping the
 * temporary string.
 */
#include "features/base/password_field.h"

#include <algorithm>
#include <string>

#include "ui/widget/ui_glue.h"

void TakePasswordField(const char* path, PasswordField& out) {
    std::string typed;
    out.found = TakeWidgetText(path, typed);
    const size_t n = std::min<size_t>(typed.size(), PasswordField::kMax);
    std::memcpy(out.text, typed.data(), n);
    out.text[n] = '\0';
    WipeText(typed);
}
