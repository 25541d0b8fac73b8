#include "features/base/password_field.h"

#include <algorithm>

#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/widget.h"

namespace {
constexpr int kPropText = 400;
}

void TakePasswordField(const char* path, PasswordField& out) {
    WIDGET* box = path && *path ? FindUiWidget(path) : nullptr;
    if (!box) return;
    out.found = true;
    PropValue value(kPropText, 0, 0, nullptr);
    box->GetProperty(value);
    const size_t n = std::min<size_t>(std::strlen(value.text.c_str()), PasswordField::kMax);
    std::memcpy(out.text, value.text.data(), n);
    out.text[n] = '\0';
    WipeBytes(value.text.data(), static_cast<int>(value.text.size()));
    value.text.clear();
    box->SetProperty(value);
}
