/*
 * Turns a script list of body templates into CActorTemplate objects and finds them again by id or
 * index. The constructor registers the table in the global pointer, loads the script file and
 * passes the list to LoadList, which reads each entry's id, actions, sounds and ride word. Action
 * words become codes through ParseActionName, and some codes are then merged or changed depending
 * on the body. An entry without a usable action is dropped, and a missing stand action is filled
 * in, so FindAction(0) succeeds on every template that LoadList stores.
 */
#include "world/actor/actor_template.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/text_util.h"
#include "ui/script/script_value.h"

CActorTemplateTable* g_pActorTemplates = nullptr;

namespace {

const char kTemplateFile[] = "avatar/npc/_npc_.txt";

bool IsWorkSuitBody(int id) { return id >= 950 && id <= 953; }

int ActionCodeOf(const ScriptValue* node) {
    std::string word;
    return ScriptValueToString(node, word) ? ParseActionName(word.c_str()) : -1;
}

int IntOf(const ScriptValue* node) {
    double v = 0;
    if (!ScriptValueToNumber(node, v) || v != v) return 0;
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

}  // namespace

// The first match wins, so when LoadList merges several rows into one code, the earliest row is
// the one found.
const ActorAction* CActorTemplate::FindAction(int code) const {
    for (const ActorAction& a : actions)
        if (a.code == code) return &a;
    return nullptr;
}

// Works on a lower-case copy of at most 63 characters. Exact words go first because the substring
// tests are broader: "attackmagic" is 7 here but would match "attack" and become 6. Words outside
// the table still land somewhere, such as "attack4" on 6 and "prepare4" on 10.
int ParseActionName(const char* word) {
    if (!word) return -1;
    char w[64];
    SafeStrCopyCount(w, sizeof w, word, static_cast<int>(strnlen(word, sizeof w - 1)));
    SafeStrLower(w, sizeof w);
    struct Exact {
        const char* word;
        int code;
    };
    static const Exact kExact[] = {
        {"stand", 0}, {"run", 1}, {"walk", 1}, {"sit", 2}, {"die", 3}, {"hand", 13},
        {"attack1", 4}, {"attack2", 5}, {"attack3", 6}, {"prepare1", 8}, {"prepare2", 9}, {"prepare3", 10},
        {"magic", 7}, {"attackmagic", 7}, {"zattackmagic", 7},
    };
    for (const Exact& e : kExact)
        if (std::strcmp(w, e.word) == 0) return e.code;
    if (std::strstr(w, "attack")) return 6;
    if (std::strstr(w, "pare")) return 10;
    if (std::strstr(w, "defence") || std::strcmp(w, "hurt") == 0) return 11;
    if (std::strcmp(w, "ride") == 0) return 12;
    return -1;
}

// The global pointer is set before loading, so a failed load leaves an empty table registered.
CActorTemplateTable::CActorTemplateTable(const char* path) {
    g_pActorTemplates = this;
    ScriptList list("npc");
    if (!path) path = kTemplateFile;
    LoadScriptGlobal(path, &list);
    if (list.Failed()) {
        LogError("%s: no npc list", path);
        return;
    }
    LoadList(list);
}

CActorTemplateTable::~CActorTemplateTable() {
    templates_.clear();
    // A table registered later stays in place when an older one is destroyed.
    if (g_pActorTemplates == this) g_pActorTemplates = nullptr;
}

void CActorTemplateTable::LoadList(const ScriptList& list) {
    for (int i = 0; i < list.GetCount(); ++i) {
        const ScriptValue* node = list.GetAt(i);
        if (!node || node->GetType() != ScriptHost::kTypeTable) {
            LogError("actor template %d is no table", i + 1);
            continue;
        }
        const ScriptTable& t = static_cast<const ScriptTable&>(*node);
        auto tpl = std::make_unique<CActorTemplate>();
        const std::string idText = t.GetStringOf("id");
        // The first character gives the kind and the digits after it the id: "N012" becomes kind
        // 1, id 12. An empty text gives kind 2, id 0.
        tpl->kind = idText.empty() ? 2 : idText[0] == 'A' ? 0 : idText[0] == 'N' ? 1 : 2;
        tpl->id = idText.empty() ? 0 : std::atoi(idText.c_str() + 1);
        if (const ScriptValue* actions = t.Get("actions"); actions && actions->GetType() == ScriptHost::kTypeList) {
            const ScriptList& al = static_cast<const ScriptList&>(*actions);
            for (int k = 0; k < al.GetCount(); ++k) {
                const ScriptValue* row = al.GetAt(k);
                if (!row || row->GetType() != ScriptHost::kTypeList) continue;
                const ScriptList& r = static_cast<const ScriptList&>(*row);
                ActorAction a;
                a.avatar = IntOf(r.GetAt(0));
                a.code = ActionCodeOf(r.GetAt(1));
                a.frameTime = IntOf(r.GetAt(2));
                a.blend = r.GetCount() >= 4 ? IntOf(r.GetAt(3)) : 1;
                // Drops rows whose word is missing or unknown, as ActionCodeOf gives -1 for both.
                if (a.code < 0) continue;
                // Bodies of kind 2 have one attack code and one prepare code: 4 and 5 become 6,
                // and 8 and 9 become 10.
                if (tpl->kind == 2 && a.code >= 4 && a.code <= 6) a.code = 6;
                if (tpl->kind == 2 && a.code >= 8 && a.code <= 10) a.code = 10;
                if (IsWorkSuitBody(tpl->id) && a.code == 13) a.code = 14;
                tpl->actions.push_back(a);
            }
        }
        if (tpl->actions.empty()) {
            // Without a first action there is nothing to stand with.
            LogError("actor template %s has no actions", idText.c_str());
            continue;
        }
        // The copy goes to the end, so the first action keeps its place.
        if (!tpl->FindAction(0)) {
            ActorAction stand = tpl->actions.front();
            stand.code = 0;
            tpl->actions.push_back(stand);
        }
        if (const ScriptValue* sounds = t.Get("sounds"); sounds && sounds->GetType() == ScriptHost::kTypeList) {
            const ScriptList& sl = static_cast<const ScriptList&>(*sounds);
            for (int k = 0; k < sl.GetCount(); ++k) {
                const ScriptValue* row = sl.GetAt(k);
                if (!row || row->GetType() != ScriptHost::kTypeList) continue;
                const ScriptList& r = static_cast<const ScriptList&>(*row);
                ActorSound s;
                s.number = IntOf(r.GetAt(0));
                std::string name;
                if (ScriptValueToString(r.GetAt(1), name))
                    SafeStrCopyCount(s.name, sizeof s.name, name.c_str(),
                                     static_cast<int>(std::min<size_t>(name.size(), sizeof s.name - 1)));
                tpl->sounds.push_back(s);
            }
        }
        std::string ride;
        // Without a ride word rideAction keeps its default 0, while an unknown word sets it to -1.
        if (ScriptValueToString(t.Get("ride"), ride)) tpl->rideAction = ParseActionName(ride.c_str());
        templates_.push_back(std::move(tpl));
    }
}

// The kind is not compared, so "A5" and "N5" share id 5 and the one listed first is returned.
CActorTemplate* CActorTemplateTable::GetActorTemplate(int id) const {
    for (const auto& t : templates_)
        if (t->id == id) return t.get();
    LogError("GetActorTemplate error----id=%d", id);
    return templates_.empty() ? nullptr : templates_.front().get();
}

CActorTemplate* CActorTemplateTable::GetAt(int index) const {
    return index >= 0 && index < GetCount() ? templates_[static_cast<size_t>(index)].get() : nullptr;
}
