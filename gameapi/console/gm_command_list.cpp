#include "gameapi/console/gm_command_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/text_util.h"
#include "ui/script/script_host.h"
#include "ui/script/script_value.h"

namespace {

// A text field cut to its bytes without splitting a double-byte character.
std::string Field(const ScriptTable& t, const char* key, size_t bytes) {
    std::string text;
    if (!ScriptValueToString(t.Get(key), text)) return {};
    text.resize(strnlen(text.c_str(), text.size()));
    if (text.size() <= bytes) return text;
    const size_t keep = IsDbcsTrailByte(text.c_str(), static_cast<int>(bytes)) ? bytes - 1 : bytes;
    return text.substr(0, keep);
}

int Count(const ScriptTable& t, const char* key) {
    double n = 0;
    if (!ScriptValueToNumber(t.Get(key), n) || !std::isfinite(n)) return 0;
    return static_cast<int>(std::clamp(n, -1e9, 1e9));
}

const ScriptTable* AsTable(const ScriptValue* v) {
    return v && v->GetType() == ScriptHost::kTypeTable ? static_cast<const ScriptTable*>(v) : nullptr;
}

}  // namespace

int GmCommandClass::ShownCount() const { return std::clamp(num, 0, static_cast<int>(commands.size())); }

void GmCommandList::Load(const ScriptList& classes,
                         const std::function<const ScriptList*(const std::string&)>& classOf) {
    classes_.clear();
    loaded_ = false;
    for (int i = 0; i < classes.GetCount(); ++i) {
        GmCommandClass c;
        if (const ScriptTable* t = AsTable(classes.GetAt(i))) {
            c.name = Field(*t, "classname", GmCommandClass::kNameBytes);
            c.num = Count(*t, "num");
            if (const ScriptList* list = classOf(c.name)) {
                for (int k = 0; k < list->GetCount(); ++k) {
                    const ScriptTable* e = AsTable(list->GetAt(k));
                    if (!e) continue;
                    if (static_cast<int>(c.commands.size()) == GmCommandClass::kMaxCommands) {
                        LogMessage("gmcommand: class %s lists more than %d commands; the rest is ignored",
                                   c.name.c_str(), GmCommandClass::kMaxCommands);
                        break;
                    }
                    c.commands.push_back({Field(*e, "cmd", GmCommandEntry::kCommandBytes),
                                          Field(*e, "desc", GmCommandEntry::kDescBytes)});
                    loaded_ = true;
                }
            }
        }
        classes_.push_back(std::move(c));
    }
}

void GmCommandList::LoadFile(const char* path) {
    ScriptHost host;
    host.DoFile(path);
    LoadGlobals(host);
    if (!loaded_) LogError("%s: no GM command read", path);
}

void GmCommandList::LoadText(const char* text) {
    ScriptHost host;
    host.DoString(text);
    LoadGlobals(host);
}

void GmCommandList::LoadGlobals(ScriptHost& host) {
    ScriptList classes("gmcommand");
    classes.ReadGlobal(host);
    std::vector<std::unique_ptr<ScriptList>> kept;
    Load(classes, [&](const std::string& name) -> const ScriptList* {
        if (name.empty()) return nullptr;
        auto list = std::make_unique<ScriptList>(name.c_str());
        list->ReadGlobal(host);
        if (list->Failed()) return nullptr;
        kept.push_back(std::move(list));
        return kept.back().get();
    });
}

const GmCommandClass* GmCommandList::Find(const std::string& name) const {
    for (const GmCommandClass& c : classes_)
        if (c.name == name) return &c;
    return nullptr;
}

GmCommandList& GmCommands() {
    static GmCommandList list;
    return list;
}
