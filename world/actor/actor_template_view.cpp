/*
 * Gives the avatar code its own copies of the actor templates. InstallActorTemplateViews sets the
 * table and the lookup callback; a view is then built on first request and kept under its
 * template's address.
 */
#include "world/actor/actor_template_view.h"

#include <map>
#include <memory>

#include "world/actor/actor_template.h"

namespace {

// Views live as long as the table whose templates they mirror.
std::map<const CActorTemplate*, std::unique_ptr<AvatarTemplateView>>& Views() {
    static std::map<const CActorTemplate*, std::unique_ptr<AvatarTemplateView>> views;
    return views;
}
CActorTemplateTable* g_viewTable = nullptr;

// An id the table does not know yields the view of its first template, because GetActorTemplate
// falls back to that one.
const AvatarTemplateView* LookupById(int id) {
    if (!g_viewTable) return nullptr;
    return ActorTemplateView(g_viewTable->GetActorTemplate(id));
}

}  // namespace

const AvatarTemplateView* ActorTemplateView(const CActorTemplate* tmpl) {
    if (!tmpl) return nullptr;
    auto& views = Views();
    auto it = views.find(tmpl);
    if (it != views.end()) return it->second.get();
    auto view = std::make_unique<AvatarTemplateView>();
    view->kind = tmpl->kind;
    view->id = tmpl->id;
    view->rideAction = tmpl->rideAction;
    for (const ActorAction& a : tmpl->actions) view->actions.push_back({a.avatar, a.code, a.frameTime, a.blend});
    const AvatarTemplateView* result = view.get();
    views.emplace(tmpl, std::move(view));
    return result;
}

void InstallActorTemplateViews(CActorTemplateTable* table) {
    // Old views must go, since a new template could reuse an old address. View pointers handed out
    // earlier end here.
    Views().clear();
    g_viewTable = table;
    SetAvatarTemplateLookup(table ? &LookupById : nullptr);
}
