/*
 * Turns script tables into widgets. LoadUi runs the scripts, replaces the previous root and builds
 * the children found in the root's table, while LoadScreenFromScripts builds one screen from its
 * own script files. Both go through CreateWidgetFromTable, which recurses through nested
 * "children" tables and creates objects from the keyword registry. A class must be registered
 * before a table naming it is loaded; otherwise that node is dropped with its whole subtree.
 */
#include "ui/widget/ui_loader.h"

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/log.h"
#include "display/include/display.h"
#include "ui/script/script_host.h"
#include "ui/script/script_value.h"
#include "ui/widget/screen_widgets.h"
#include "ui/widget/menu_console.h"
#include "ui/widget/ui_events.h"
#include "ui/widget/ui_hooks.h"
#include "ui/widget/ui_picture.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"

namespace {

std::map<std::string, WidgetCreator>& Registry() {
    static std::map<std::string, WidgetCreator> registry;
    static bool builtIns = false;
    // The built-in classes go in on first use, before any caller sees the map, so a later
    // RegisterWidgetClass with the same keyword replaces a built-in one.
    if (!builtIns) {
        builtIns = true;
        registry["WIDGET"] = [] { return new WIDGET; };
        RegisterScreenWidgets(registry);
        RegisterMenuConsole(registry);
    }
    return registry;
}

bool IsTypeKeyword(const std::string& keyword) {
    for (const char* name : kWidgetTypeNames)
        if (keyword == name) return true;
    return false;
}

const ScriptTable* ChildTable(const ScriptTable& t, const char* key) {
    const ScriptValue* v = t.Get(key);
    // A list or a scalar under "children" is skipped like an unknown key.
    return v && v->GetType() == ScriptHost::kTypeTable ? static_cast<const ScriptTable*>(v) : nullptr;
}

}  // namespace

void RegisterWidgetClass(int kind, const char* keyword, WidgetCreator creator) {
    if (!keyword || !creator) return;
    // Scripts and GetProperty 407 name a class by its kind; the two must agree.
    if (kind < 0 || kind >= kWidgetKindCount || std::string(keyword) != kWidgetTypeNames[kind])
        LogError("widget class %s registered under kind %d", keyword, kind);
    Registry()[keyword] = std::move(creator);
}

bool IsWidgetClassRegistered(const char* keyword) { return keyword && Registry().count(keyword) != 0; }

WIDGET* CreateWidgetByType(const char* keyword) {
    if (!keyword) return nullptr;
    auto& registry = Registry();
    auto it = registry.find(keyword);
    if (it == registry.end()) {
        // Once per keyword: a screen may make hundreds of such widgets.
        static std::set<std::string> logged;
        // The insert comes last in the condition, so only known type names are remembered. Unknown
        // keywords and ROOT give null without a log line.
        if (IsTypeKeyword(keyword) && std::string(keyword) != "ROOT" && logged.insert(keyword).second)
            LogError("widget type %s is not available in this program", keyword);
        return nullptr;
    }
    WIDGET* w = it->second();
    // Done on the finished object, so the override of the created class runs; a virtual call from
    // the base constructor would not reach it.
    if (w) w->ResetProperties();
    return w;
}

// Builds a widget and its subtree; the caller owns the returned reference and must attach the
// widget itself, since parent is only passed to the loading calls. Properties come first, then the
// children, and relations last, when the widget's own children are already attached.
WIDGET* CreateWidgetFromTable(const std::string& name, const ScriptTable* node, WIDGET* parent) {
    if (!node) return nullptr;
    const ScriptValue* type = node->Get("type");
    if (!type || type->GetType() != ScriptHost::kTypeString) return nullptr;
    WIDGET* w = CreateWidgetByType(static_cast<const ScriptString*>(type)->GetString().c_str());
    if (!w) return nullptr;
    w->SetName(name);
    w->LoadProperties(*node, parent);
    if (const ScriptTable* children = ChildTable(*node, "children")) {
        for (const auto& [childName, childNode] : children->GetChildren()) {
            if (!childNode || childNode->GetType() != ScriptHost::kTypeTable) continue;
            WIDGET* child = CreateWidgetFromTable(childName, static_cast<const ScriptTable*>(childNode.get()), w);
            if (!child) continue;
            w->AddChild(child);
            // Gives up the reference from creation, leaving the child in its parent's hands.
            child->Release();
        }
    }
    w->LoadRelations(*node, parent);
    return w;
}

WIDGET* LoadScreenFromScripts(UiRoot* root, const std::string& name) {
    if (!root || !root->GetScriptHost() || name.empty()) return nullptr;
    auto it = root->ScreenScripts().find(name);
    if (it == root->ScreenScripts().end()) return nullptr;
    ScriptHost& host = *root->GetScriptHost();
    // A copy, so the loop does not depend on the map entry while the scripts run.
    const std::vector<std::string> scripts = it->second;
    for (const std::string& path : scripts)
        if (!path.empty() && host.DoFile(path.c_str()) == ScriptHost::kError) return nullptr;
    // The scripts leave their result in the global table named after the root; the screen is the
    // entry called name under its "children".
    ScriptTable table(root->GetName().c_str());
    table.ReadGlobal(host);
    const ScriptTable* children = ChildTable(table, "children");
    const ScriptTable* screen = children ? ChildTable(*children, name.c_str()) : nullptr;
    if (!screen) return nullptr;
    return CreateWidgetFromTable(name, screen, root);
}

bool LoadUi(const char* path, int width, int height, ScriptHost* host, IDisplay* display) {
    if (!host) return false;
    ClearUiHooks();
    if (host->DoFile(path ? path : "") == ScriptHost::kError) return false;
    ScriptString configFile("UI_CONFIG_FILE"), rootFile("UI_ROOT_FILE"), rootName("UI_ROOT_NAME");
    configFile.ReadGlobal(*host);
    rootFile.ReadGlobal(*host);
    rootName.ReadGlobal(*host);
    if (host->DoFile(configFile.GetString().c_str()) == ScriptHost::kError) return false;
    if (host->DoFile(rootFile.GetString().c_str()) == ScriptHost::kError) return false;
    // The old UI goes only after all three scripts have run, so a script error above leaves the
    // old tree standing, though its hooks are already cleared.
    DestroyUi();
    SetPictureDisplay(display);
    auto* root = new UiRoot;
    // Installed before any widget is created, so code that asks for the root during loading finds
    // the new one.
    SetUiRoot(root);
    root->SetDisplay(display);
    if (display) display->SetFont(0);
    root->ResetProperties();
    root->SetName(rootName.GetString());
    root->SetRectRaw({0, 0, width, height});
    root->SetScriptHost(host);
    root->SetScreenRect({0, 0, width, height});
    if (rootName.GetString().empty()) {
        LogError("LoadUi: UI_ROOT_NAME is not set");
        return false;
    }
    ScriptTable table(rootName.GetString().c_str());
    table.ReadGlobal(*host);
    const ScriptTable* children = ChildTable(table, "children");
    if (!children) {
        LogError("LoadUi: %s has no children", rootName.GetString().c_str());
        return false;
    }
    root->LoadProperties(table, nullptr);
    for (const auto& [name, node] : children->GetChildren()) {
        if (!node || node->GetType() != ScriptHost::kTypeTable) continue;
        WIDGET* w = CreateWidgetFromTable(name, static_cast<const ScriptTable*>(node.get()), root);
        if (!w) continue;
        root->AddRootChild(w);
        w->Release();
    }
    // These steps need the whole tree: they run once every root child has been created and added.
    root->LoadRelations(table, nullptr);
    root->LoadCompleteWalk();
    root->InitWalk();
    return true;
}

void DestroyUi() {
    UiRoot* root = GetUiRoot();
    if (!root) return;
    // Cleared first, so destructors running below see no half-destroyed root.
    SetUiRoot(nullptr);
    root->Release();
    // Dropped last, so a handler compiled while the tree is torn down does not stay in the cache.
    ForgetUiHandlers();
}
