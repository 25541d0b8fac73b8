#pragma once
// Program-wide UI objects built on first use and kept to the end of the run:
// the settings (markup character, console commands, key names), the event
// names the root fills, the registry of live widgets and the default colours.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class WIDGET;

struct UiSettings {
    UiSettings();

    uint8_t reserved = 0;
    // 1: an item dropped back where it came from goes to the drop hook like any
    // other drop; 0: such a drop is refused.
    uint8_t allowDropOnSelf = 1;
    char markupChar = '/';          // starts a rich-text tag
    char sayCommand[16] = "/Say";      // console line that switches to say mode
    char scriptCommand[16] = "/Script";  // console line that switches to script mode
    std::map<int32_t, std::string> keyNames;  // virtual-key code -> name
};

UiSettings& GetUiSettings();

// The shown name of a virtual-key code; null when the key has none (letters
// and digits show themselves).
const char* GetKeyName(int32_t code);

// The rows of the key-name table, in code order.
struct KeyNameRow {
    int32_t code;
    const char* name;
};
extern const KeyNameRow kKeyNameTable[];
extern const int kKeyNameCount;

// Event names, filled by the UI root from the root table.
std::vector<std::string>& UiEventNames();

// Every widget alive: entered when made, removed when destroyed.
std::set<const WIDGET*>& UiLiveWidgets();
bool IsLiveWidget(const WIDGET* widget);

// Colours a new widget starts with, in the order of its six colour fields.
constexpr int kDefaultWidgetColorCount = 6;
extern const uint32_t kDefaultWidgetColors[kDefaultWidgetColorCount];

// Debug print: formats into 1,024 bytes, writes the text to the debug stream
// (stderr) and, once the UI root has installed its console, to the console.
void UiDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
using UiConsolePrinter = void (*)(const char* text);
void SetUiConsolePrinter(UiConsolePrinter printer);

// A whole game file as text, cut at its first zero byte; false when the file
// cannot be opened. Widget templates are read this way.
bool ReadWholeFile(const char* path, std::string& out);
