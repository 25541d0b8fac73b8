/*
 * Holds the shared UI state in function-local statics, each built on first call, so callers in
 * other files need not care about initialization order. Key names are copied from the table once,
 * when the settings are built.
 */
#include "ui/core/ui_settings.h"

#include <cstdarg>
#include <cstdio>

#include "core/file_mgr.h"

UiSettings::UiSettings() {
    for (int i = 0; i < kKeyNameCount; ++i) keyNames[kKeyNameTable[i].code] = kKeyNameTable[i].name;
}

UiSettings& GetUiSettings() {
    static UiSettings settings;
    return settings;
}

const char* GetKeyName(int32_t code) {
    const auto& names = GetUiSettings().keyNames;
    // find, unlike operator[], adds no empty entry for an unknown code.
    auto it = names.find(code);
    return it == names.end() ? nullptr : it->second.c_str();
}

std::vector<std::string>& UiEventNames() {
    static std::vector<std::string> names;
    return names;
}

std::set<const WIDGET*>& UiLiveWidgets() {
    static std::set<const WIDGET*> widgets;
    return widgets;
}

bool IsLiveWidget(const WIDGET* widget) {
    // Compares the address without following it.
    return widget && UiLiveWidgets().count(widget) != 0;
}

namespace {
UiConsolePrinter g_consolePrinter = nullptr;
}

void SetUiConsolePrinter(UiConsolePrinter printer) { g_consolePrinter = printer; }

void UiDebugPrint(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    text[0] = '\0';
    // Longer output is cut to 1,023 characters plus the terminator; a null format prints an empty
    // text.
    if (format) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, stderr);
    if (g_consolePrinter) g_consolePrinter(text);
}

bool ReadWholeFile(const char* path, std::string& out) {
    if (!ReadGameFile(path, out)) return false;
    size_t zero = out.find('\0');
    if (zero != std::string::npos) out.resize(zero);
    return true;
}
