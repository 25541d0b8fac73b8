// Widget relations (companion widgets found by role), templates, radio groups,
// tab order, item drag and drop, item tips and keyboard accelerators.
#include <climits>
#include <memory>

#include "core/log.h"
#include "ui/core/ui_settings.h"
#include "ui/script/script_host.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_events.h"
#include "ui/widget/ui_loader.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"

// ---- relations --------------------------------------------------------------------

void WIDGET::SetRelation(int id, int flags, const std::string& path, WIDGET* widget) {
    // The serial is stored beside the pointer so GetRelation can tell whether the same widget is
    // still alive. Writing an entry with a null widget drops the cached target, so the next lookup
    // resolves it again from path and flags.
    WidgetRelation& r = relations_[id];
    r.flags = flags;
    r.path = path;
    r.widget = widget;
    r.serial = widget ? widget->Serial() : 0;
}

namespace {
// A null result leaves the entry unresolved, so a failed lookup is tried again on the next call.
WIDGET* Cache(WidgetRelation& r, WIDGET* w) {
    r.widget = w;
    r.serial = w ? w->Serial() : 0;
    return w;
}
}  // namespace

// The flags choose where GetRelation searches: 0x1 asks the parent, 0x2 the current screen, 0x4
// the root. Tips therefore come from the root by default and info widgets from the current screen.
void WIDGET::SetDefaultRelations() {
    SetRelation(kRelTip, 0x4, "");
    SetRelation(kRelInfo, 0x2, "");
    if (kind_ == kKindScreen || kind_ == kKindRoot) SetRelation(kRelMsgBox, 0x4, "");
    if (kind_ == kKindRoot) SetRelation(kRelConsole, 0x4, "");
}

// Sources are tried in a fixed order: cached widget, path, parent, current screen, root. Parent,
// screen and root are asked through their own GetRelation, so each applies its own path and flags.
WIDGET* WIDGET::GetRelation(int id) {
    WidgetRelation& r = relations_[id];
    // A cached target that has died gives null without a new search; the entry stays that way
    // until SetRelation writes it again.
    if (r.widget) return IsSameLiveWidget(r.widget, r.serial) ? r.widget : nullptr;
    UiRoot* root = GetUiRoot();
    if (!r.path.empty() && root) {
        if (WIDGET* w = root->FindByPath(r.path)) return Cache(r, w);
    }
    bool askScreen = (r.flags & 0x2) && kind_ != kKindScreen && kind_ != kKindRoot;
    if ((r.flags & 0x1) && kind_ != kKindRoot && parent_) {
        // The parent may pass the question further up, and each level that gets an answer caches
        // it in its own entry.
        if (WIDGET* w = parent_->GetRelation(id)) return Cache(relations_[id], w);
        // Below the root the parent's answer is final, so the screen and root steps are skipped.
        if (parent_->kind_ == kKindRoot) return nullptr;
        // The parent screen has just been asked, so the screen step would only repeat the
        // question.
        if (parent_->kind_ == kKindScreen) askScreen = false;
    }
    if (askScreen && root && root->GetCurrentScreen() && root->GetCurrentScreen() != this) {
        if (WIDGET* w = root->GetCurrentScreen()->GetRelation(id)) return Cache(relations_[id], w);
    }
    // The root is excluded here because it would otherwise call itself without end.
    if ((relations_[id].flags & 0x4) && kind_ != kKindRoot && root) {
        return Cache(relations_[id], root->GetRelation(id));
    }
    return nullptr;
}

void WIDGET::LoadRelations(const ScriptTable& t, WIDGET*) {
    const ScriptValue* buddy = t.Get("buddy");
    if (buddy && buddy->GetType() == ScriptHost::kTypeList) {
        const auto* list = static_cast<const ScriptList*>(buddy);
        for (int i = 0; i < list->GetCount(); ++i) {
            const ScriptValue* item = list->GetAt(i);
            if (!item || item->GetType() != ScriptHost::kTypeTable) continue;
            const auto* e = static_cast<const ScriptTable*>(item);
            // In a buddy entry, type is the relation id, style the search flags and id the path.
            // Entries lacking type or style are skipped.
            if (!e->Get("type") || !e->Get("style")) continue;
            SetRelation(e->GetIntOf("type"), e->GetIntOf("style"), e->GetStringOf("id"));
        }
    }
    // The order matters: a key's position plus one is its relation id, so "infowidget" at index 4
    // sets relation 5.
    static const char* const keys[9] = {"tipwidget",  "msgboxwidget", "consolewidget", "hostwidget", "infowidget",
                                        "buddywidget", "primaryscroll", "secondscroll", "blockwidget"};
    for (int i = 0; i < 9; ++i) {
        const ScriptValue* v = t.Get(keys[i]);
        if (!v) continue;
        std::string path;
        ScriptValueToString(v, path);
        // Flags of 0 leave the path as the only way to find the target, replacing earlier flags
        // for that id, including those from the buddy list above.
        SetRelation(i + 1, 0, path);
    }
    // This reaches only children already attached when the table is loaded, and it overwrites
    // their own tip relation.
    if (t.Get("fathertooltip"))
        for (WIDGET* c : children_) c->SetRelation(kRelTip, 0x1, "");
}

// ---- templates --------------------------------------------------------------------

WIDGET* WIDGET::CreateFromTemplate(int number, int id) {
    // A template is script text of the form name = table. It is instantiated by filling in the id,
    // running the assignment under this widget's children table, and building a widget from the
    // table read back.
    if (templates_.empty() || number < 0 || number >= static_cast<int>(templates_.size())) return nullptr;
    std::string text = templates_[static_cast<size_t>(number)];
    const std::string idText = std::to_string(id);
    // The search resumes after the inserted digits. With id 12, "btn_UIID_={}" matches at 3,
    // becomes "btn12={}" and the search goes on from 5.
    for (size_t at = text.find("_UIID_"); at != std::string::npos; at = text.find("_UIID_", at + idText.size()))
        text.replace(at, 6, idText);
    size_t eq = text.find('=');
    if (eq == std::string::npos) return nullptr;
    std::string name = text.substr(0, eq);
    // Blanks around the name are not part of it.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r' || name.back() == '\n'))
        name.pop_back();
    size_t first = name.find_first_not_of(" \t\r\n");
    name = first == std::string::npos ? "" : name.substr(first);
    if (name.empty()) return nullptr;
    // Asking again for the same number and id returns the existing child, and the script is not
    // run a second time.
    if (WIDGET* existing = FindChildByName(name)) return existing;
    UiRoot* root = GetUiRoot();
    if (!root || !root->GetScriptHost()) return nullptr;
    ScriptHost& host = *root->GetScriptHost();
    std::string base = GetScriptPath() + ".children";
    // The children table may not exist yet for a widget that had none.
    std::string statement = "if " + base + " == nil then " + base + " = {} end; " + base + "." + text;
    if (host.DoString(statement.c_str()) != ScriptHost::kOk) return nullptr;
    std::unique_ptr<ScriptValue> node = ReadScriptPath(host, (base + "." + name).c_str());
    if (!node || node->GetType() != ScriptHost::kTypeTable) return nullptr;
    WIDGET* w = CreateWidgetFromTable(name, static_cast<const ScriptTable*>(node.get()), this);
    if (!w) return nullptr;
    // Index and style bit together mark the child as an instance; CountTemplateInstances and
    // RemoveTemplateInstances need both to match.
    w->templateIndex_ = number;
    w->style_ |= kStyleFromTemplate;
    AddChild(w);
    w->LoadCompleteWalk();
    w->InitWalk();
    w->Release();
    // The walks and the Release above can end the widget's life, so the pointer is checked before
    // it is handed out.
    return IsLiveWidget(w) ? w : nullptr;
}

int WIDGET::CountTemplateInstances(int number) const {
    int n = 0;
    for (const WIDGET* c : children_)
        if ((c->style_ & kStyleFromTemplate) && c->templateIndex_ == number) ++n;
    return n;
}

// The instances leave children_ before their teardown starts, so code run by OnDenitDone no longer
// finds them in the list. parent_ is cleared only afterwards, and the list's reference is released
// last.
void WIDGET::RemoveTemplateInstances(int number) {
    std::vector<WIDGET*> keep, gone;
    for (WIDGET* c : children_)
        ((c->style_ & kStyleFromTemplate) && c->templateIndex_ == number ? gone : keep).push_back(c);
    children_ = keep;
    BumpUiTreeGeneration();
    for (WIDGET* c : gone) {
        c->OnDenitDone();
        c->parent_ = nullptr;
        c->Release();
    }
}

// ---- groups and tab order --------------------------------------------------------------

void WIDGET::CheckInGroup() {
    // A negative groupid_ means the widget belongs to no group, so it is checked without touching
    // its siblings.
    if (groupid_ < 0)
        SetChecked(true);
    else if (parent_)
        parent_->CheckGroupMember(groupid_, groupstop_);
}

// The others are unchecked before the chosen member is checked. If no member has this index, the
// whole group ends up unchecked; if several share it, only the first in child order is checked.
// The snapshot holds references because SetChecked may alter children_ during the loops.
void WIDGET::CheckGroupMember(int groupid, int index) {
    std::vector<RefPtr<WIDGET>> kids;
    for (WIDGET* c : children_) kids.push_back(RefPtr<WIDGET>::Share(c));
    for (auto& c : kids)
        if (c->groupid_ == groupid && c->groupstop_ != index) c->SetChecked(false);
    for (auto& c : kids)
        if (c->groupid_ == groupid && c->groupstop_ == index) {
            c->SetChecked(true);
            break;
        }
    state_ &= ~kStateSorted;
}

int WIDGET::GetCheckedInGroup(int groupid) const {
    for (const WIDGET* c : children_)
        if (c->groupid_ == groupid && c->IsChecked()) return c->groupstop_;
    return -1;
}

WIDGET* WIDGET::FindGroupMember(int groupid, int index) const {
    for (WIDGET* c : children_)
        if (c->groupid_ == groupid && c->groupstop_ == index) return c;
    return nullptr;
}

// Selecting a widget deselects every other selected sibling, whatever its groupid_. The nested
// calls pass false and so skip the sibling loop, which ends the recursion.
void WIDGET::SetSelected(bool selected) {
    SetStateBits(kStateSelected, selected);
    if (style_ & kStyleSelectSetsCustom) customstate_ = selected ? (customstate_ | 0x8) : (customstate_ & ~0x8);
    if (!parent_) return;
    if (selected)
        for (WIDGET* s : parent_->children_)
            if (s != this && (s->state_ & kStateSelected)) s->SetSelected(false);
    parent_->state_ &= ~kStateSorted;
}

void WIDGET::SelectInGroup(int) {
    SetSelected(true);
    if (!parent_) return;
    // SetSelected has just cleared the parent's sorted flag, so the sort must come after it and
    // the renumbering after the sort for sequence_ to match the new order.
    parent_->SortChildrenByLayer();
    int seq = 0;
    for (WIDGET* c : parent_->children_) c->sequence_ = seq++;
}

namespace {
// Picks the smallest tabstop above current, or wraps to the lowest. With stops 1, 3 and 5, current
// 3 gives 5 and current 5 gives 1. Negative stops are left out, and on equal stops the first
// candidate wins.
WIDGET* NextByTabstop(const std::vector<WIDGET*>& candidates, int current) {
    WIDGET* above = nullptr;
    WIDGET* lowest = nullptr;
    for (WIDGET* c : candidates) {
        if (c->tabstop_ < 0) continue;
        if (c->tabstop_ > current && (!above || c->tabstop_ < above->tabstop_)) above = c;
        if (!lowest || c->tabstop_ < lowest->tabstop_) lowest = c;
    }
    return above ? above : lowest;
}
}  // namespace

// The widget is among the candidates itself, so it is returned when no sibling has a usable
// tabstop but it does.
WIDGET* WIDGET::NextTabSibling() const {
    if (!parent_) return nullptr;
    return NextByTabstop(parent_->children_, tabstop_);
}

WIDGET* WIDGET::NextTabChild() const {
    if (children_.empty()) return nullptr;
    return NextByTabstop(children_, childstop_);
}

// ---- drag and drop -----------------------------------------------------------------

DragInfo WIDGET::GetDragInfo(int x, int y) {
    DragInfo info;
    // A dragtype_ of -1 means there is no item here; the caller then gets a default DragInfo whose
    // source was never set.
    if (!TestItemRect(itemDragFlag_, x, y) || dragtype_ == -1) return info;
    UiItemQueryRecord q;
    q.ids = {dragtype_, dragindex_, hosttype_, hostindex_};
    // The hook answers in the same record: it reads the ids and fills in the permission, values
    // and counts copied below.
    CallUiHook(kHookItemQuery, &q, this);
    if (!q.dragAllowed) return info;
    info.type = dragtype_;
    info.index = dragindex_;
    info.value1 = q.value1;
    info.value2 = q.value2;
    info.itemType = q.itemType;
    info.maxCount = q.maxCount;
    Rect c = GetClientRect();
    info.rect[0] = c.x;
    info.rect[1] = c.y;
    info.rect[2] = c.w;
    info.rect[3] = c.h;
    info.source = this;
    info.dropOnClick = q.dropOnClick;
    info.countAdjustable = q.countAdjustable;
    return info;
}

bool WIDGET::AcceptDrop(int x, int y) {
    if (!TestItemRect(itemDropFlag_, x, y) || dragtype_ == -1) return false;
    UiRoot* root = GetUiRoot();
    if (!root) return false;
    UiDropRecord r;
    r.drag = root->GetDrag();
    r.target = {dragtype_, dragindex_, hosttype_, hostindex_};
    int w = r.drag.rect[2], h = r.drag.rect[3];
    int mx = 0, my = 0;
    GetUiMousePosition(mx, my);
    // The dropped rectangle keeps the size recorded at drag start and is centred on the mouse: 32
    // by 32 at (100, 80) starts at (84, 64).
    r.rect[0] = mx - w / 2;
    r.rect[1] = my - h / 2;
    r.rect[2] = w;
    r.rect[3] = h;
    CallUiHook(kHookDrop, &r, this);
    // True means the drop was passed to the hook, not that the hook took the item.
    return true;
}

int WIDGET::DrawDragItem(int x, int y, int w, int h, const UiItemIds& ids, int count, int flag) {
    UiItemDrawRecord r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    r.ids = ids;
    r.unused = count;
    r.state = flag;
    r.color = ApplyRenderFactor(colors_[1]);
    CallUiHook(kHookDrawItem, &r, this);
    return 0;
}

int WIDGET::GetDragIndexAt(int x, int y) { return TestItemRect(itemDragFlag_, x, y) ? dragindex_ : -1; }

// ---- tips ----------------------------------------------------------------------------

bool WIDGET::ShowItemTip(int index, int mouseX, int mouseY, const Rect* avoidRect) {
    WIDGET* tip = GetRelation(kRelTip);
    if (!tip) return false;
    // The event handler and Show may run code that drops the tip, so a reference is held until the
    // end.
    RefPtr<WIDGET> keepTip = RefPtr<WIDGET>::Share(tip);
    int outcome = 0;
    UiItemQueryRecord q;
    q.ids = {dragtype_, index, hosttype_, hostindex_};
    CallUiHook(kHookItemQuery, &q, this);
    if (q.hasTooltip) {
        // The host must be set before the tip is filled, so its handler can find the widget it
        // describes.
        tip->SetRelation(kRelHost, 0, "", this);
        Rect c = GetClientRect();
        outcome = tip->FireEvent(kOnParseTooltip,
                                 UiEventArgs::Of(dragtype_, index, hosttype_, hostindex_, mouseX - c.x, mouseY - c.y));
    } else {
        std::string text = GetTipText(index);
        if (!text.empty()) {
            tip->SetRelation(kRelHost, 0, "", this);
            tip->SetText(text);
            outcome = 1;
        }
    }
    // Only an outcome of exactly 1 shows the tip; any other handler result, or an empty text,
    // hides it.
    if (outcome != 1) {
        tip->Show(false);
        return false;
    }
    // The size is read after filling, since new content may have changed it.
    Rect tipRect = tip->GetRect();
    int tx = tipRect.x, ty = tipRect.y;
    // Two negative alignment values select automatic placement around the mouse; otherwise
    // AlignRect uses the fixed settings in tippos_.
    if (tippos_[2] < 0 && tippos_[3] < 0) {
        UiRoot* root = GetUiRoot();
        Rect screen = root ? root->GetScreenRect() : Rect{0, 0, 800, 600};
        Rect avoid{mouseX, mouseY, 0, 0};
        if (root && root->GetCurrentCursor()) {
            AnimatedPicture* c = root->GetCurrentCursor();
            avoid = {mouseX - c->hotspotX_, mouseY - c->hotspotY_, c->GetWidth(), c->GetHeight()};
        }
        // Unless tipflag_ is 1, the tip also keeps clear of the item's rectangle, or of the whole
        // widget if none was given.
        if (tipflag_ != 1) avoid = RectUnion(avoid, avoidRect ? *avoidRect : rect_);
        const int tw = tipRect.w, th = tipRect.h, W = screen.w, H = screen.h;
        // Above is preferred, then below. For a tip 100 high, an avoid area at y 150 puts it at
        // 50; at y 60 with height 20 on a 600 high screen it goes to 80.
        if (avoid.y > th) {
            ty = avoid.y - th;
            tx = mouseX;
        } else if (H - avoid.y - avoid.h > th) {
            ty = avoid.y + avoid.h;
            tx = mouseX;
        } else {
            // Neither side has room, so each axis takes the larger gap, which also moves the tip
            // sideways off the avoided area.
            ty = avoid.y > H - avoid.y - avoid.h ? avoid.y - th : avoid.y + avoid.h;
            tx = avoid.x > W - avoid.x - avoid.w ? avoid.x - tw : avoid.x + avoid.w;
        }
    } else {
        Rect placed = AlignRect(tippos_[2], tippos_[3], tippos_[0], tippos_[1], tipRect);
        tx = placed.x;
        ty = placed.y;
    }
    tip->MoveTo(tx, ty);
    tip->Show(true);
    return true;
}

bool WIDGET::ShowInfoTip(int index) {
    WIDGET* info = GetRelation(kRelInfo);
    if (!info || dragtype_ == -1) return false;
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(info);
    UiItemQueryRecord q;
    q.ids = {dragtype_, index, hosttype_, hostindex_};
    CallUiHook(kHookItemQuery, &q, this);
    if (q.hasInfo) {
        info->SetRelation(kRelHost, 0, "", this);
        // Unlike in ShowItemTip, the handler's result is ignored and the widget is shown where it
        // already stands.
        info->FireEvent(kOnParseInfotip, UiEventArgs::Of(dragtype_, index, hosttype_, hostindex_));
        info->Show(true);
        return true;
    }
    info->Show(false);
    return false;
}

void WIDGET::HideTip() {
    if (WIDGET* tip = GetRelation(kRelTip))
        if (tip->HasVisibleStyle()) tip->Show(false);
}

// ---- accelerators --------------------------------------------------------------------

WIDGET* WIDGET::FindAccelOwner(const AccelKey& key) {
    // The search starts at this widget and climbs, so the nearest owner of a key wins over its
    // ancestors.
    for (WIDGET* w = this; w; w = w->parent_)
        for (const auto& a : w->accelerators_)
            if (a.key == key) return w;
    return nullptr;
}

bool WIDGET::RunAccelerator(const AccelKey& key, int keyCode, int flags) {
    UiRoot* root = GetUiRoot();
    if (!root || !root->GetScriptHost()) return false;
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    std::vector<Accelerator> list = accelerators_;  // a handler may change the list
    // Handlers bound to the same key run in list order until one returns 1, which marks the key as
    // handled.
    for (const auto& a : list) {
        if (!(a.key == key)) continue;
        if (RunUiHandler(*root->GetScriptHost(), a.handler, UiEventArgs::Of(keyCode, flags)) == 1) return true;
    }
    return false;
}
