#pragma once
// Building the interface from the UI scripts: the keyword factory, widgets
// made from widget tables, screens loaded on demand, and the whole UI.
#include <functional>
#include <string>

class WIDGET;
class ScriptHost;
class ScriptTable;
class UiRoot;
class IDisplay;

// Makes a new widget (one reference, held by the caller).
using WidgetCreator = std::function<WIDGET*()>;

// Registers a class under its kind and keyword (kWidgetTypeNames[kind]); a
// later registration of the same keyword replaces the earlier one. The
// built-in classes (WIDGET, SCREEN, DIALOG, SYSDIALOG, MESSAGEBOX, MENU,
// CONSOLE) are registered on first use of the factory.
void RegisterWidgetClass(int kind, const char* keyword, WidgetCreator creator);
bool IsWidgetClassRegistered(const char* keyword);

// A new widget of that keyword with its post-create defaults; null for an
// unknown keyword (a keyword of the type table whose class is not built in
// this program is logged once).
WIDGET* CreateWidgetByType(const char* keyword);
// A widget and its subtree from a widget table; null when the table has no
// string "type" or names no class. The caller receives one reference.
WIDGET* CreateWidgetFromTable(const std::string& name, const ScriptTable* node, WIDGET* parent);
// A screen listed under "AllScreen", built from its scripts; null when it
// cannot be made.
WIDGET* LoadScreenFromScripts(UiRoot* root, const std::string& name);
// Builds the whole UI from the entry script; the root becomes the global root.
bool LoadUi(const char* path, int width, int height, ScriptHost* host, IDisplay* display);
void DestroyUi();
