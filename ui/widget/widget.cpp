// The widget tree: construction and destruction, children, names and paths,
// layer order and the tree walks.
#include "ui/widget/widget.h"

#include <algorithm>

#include "ui/core/ui_settings.h"
#include "ui/widget/ui_root.h"

const char* const kWidgetTypeNames[kWidgetKindCount] = {
    "WIDGET",   "BUTTON",    "CHECK",      "SPIN",      "TABWIN",    "TABLIST",     "LABEL",
    "EDIT",     "KEYEDIT",   "MENU",       "CONSOLE",   "SCREEN",    "DIALOG",      "SYSDIALOG",
    "PICLABEL", "PICKER",    "LISTBOX",    "LISTBASE",  "LISTFILE",  "WIDGETLIST",  "CONTAINER",
    "SWITCHER", "SHAPER",    "PROGRESSBAR", "CHANGEBAR", "SCROLLBAR", "COMBOBOX",   "MESSAGEBOX",
    "RICHEDIT", "MULTIEDIT", "TEXTLIST",   "TREECTRL",  "ROOT",
};

const char* const kBuiltinEventNames[kBuiltinEventCount] = {
    "OnInit",        "OnDenit",        "OnLoad",         "OnClick",        "OnDBClick",    "OnRClick",
    "OnLBtnDown",    "OnEscape",       "OnEnter",        "OnTab",          "OnChar",       "OnKeyDown",
    "OnCopy",        "OnCut",          "OnPaste",        "OnOk",           "OnCancel",     "OnUpdate",
    "OnValueChange", "OnSelfShow",     "OnSelfHide",     "OnAlphaHide",    "OnCheck",      "OnGainFocus",
    "OnLostFocus",   "OnMsgBoxOk",     "OnMsgBoxCancel", "OnMouseIn",      "OnMouseOut",   "OnDragEnter",
    "OnDragLeave",   "OnPathCommand",  "OnTimer",        "OnCaptureRelay", "OnFocusRelay", "OnHotRelay",
    "OnParseTooltip", "OnParseInfotip", "OnOutScreen",   "OnAreaWake",     "OnEdgeAjust",  "OnQueryDirty",
    "OnQueryLock",   "OnError",        "OnDebug",
};

namespace {
uint64_t g_treeGeneration = 1;
uint64_t g_nextSerial = 1;
}  // namespace

uint64_t UiTreeGeneration() { return g_treeGeneration; }
void BumpUiTreeGeneration() { ++g_treeGeneration; }

WIDGET::WIDGET() : serial_(g_nextSerial++) {
    for (int32_t& s : soundIds_) s = -1;
    for (int i = 0; i < 6; ++i) colors_[i] = kDefaultWidgetColors[i];
    customBuffer_.kind = -1;
    UiLiveWidgets().insert(this);
}

WIDGET::~WIDGET() {
    for (auto& p : pictures_) p.Reset();
    for (auto& p : patches_) p.Reset();
    for (auto& p : adornments_) p.Reset();
    customBuffer_ = CustomBuffer();
    ClearOwnedLists();
    relations_.clear();
    for (WIDGET* child : children_) {
        child->parent_ = nullptr;
        child->Release();
    }
    children_.clear();
    BumpUiTreeGeneration();
    if (UiRoot* root = GetUiRoot()) root->ForgetDestroyed(this);
    UiLiveWidgets().erase(this);
}

void WIDGET::ClearOwnedLists() {
    effects_.clear();
    events_.clear();
    monitors_.clear();
    accelerators_.clear();
    path_.clear();
    templates_.clear();
    frameSchemes_.clear();
    childRects_.clear();
    shapes_.clear();
    wakeAreas_.clear();
}

bool WIDGET::IsSameLiveWidget(const WIDGET* widget, uint64_t serial) {
    return IsLiveWidget(widget) && widget->serial_ == serial;
}

IDisplay* WIDGET::Display() const {
    UiRoot* root = GetUiRoot();
    return root ? root->GetDisplay() : nullptr;
}

// ---- children -----------------------------------------------------------------

void WIDGET::AddChild(WIDGET* child) {
    if (!child) return;
    children_.push_back(child);
    child->AddRef();
    child->parent_ = this;
    state_ &= ~kStateSorted;
    BumpUiTreeGeneration();
}

void WIDGET::RemoveChild(WIDGET* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    BumpUiTreeGeneration();
    child->Release();
}

WIDGET* WIDGET::FindChildByName(const std::string& name) const {
    for (WIDGET* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

WIDGET* WIDGET::FindChild(const std::string& path, size_t start) {
    if (start > path.size()) return nullptr;
    size_t dot = path.find('.', start);
    std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    WIDGET* child = FindChildByName(segment);
    if (!child) return nullptr;
    if (dot == std::string::npos) return child;
    return child->FindChild(path, dot + 1);
}

WIDGET* WIDGET::FindByPath(const std::string& path) {
    if (path.empty()) return nullptr;
    if (path == name_) return this;
    if (path.size() > name_.size() && path.compare(0, name_.size(), name_) == 0 && path[name_.size()] == '.')
        return FindChild(path, name_.size() + 1);
    return nullptr;
}

namespace {
std::string JoinPath(const WIDGET* w, const char* separator) {
    std::vector<const std::string*> names;
    for (const WIDGET* p = w; p; p = p->GetParent()) names.push_back(&p->GetName());
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin()) out += separator;
        out += **it;
    }
    return out;
}
}  // namespace

std::string WIDGET::GetPath() const { return JoinPath(this, "."); }
std::string WIDGET::GetScriptPath() const { return JoinPath(this, ".children."); }

std::string WIDGET::GetTipText(int) { return tipText_; }
void WIDGET::SetTipText(const std::string& text, int) { tipText_ = text; }

UiPoint WIDGET::GetCaptionOffset(int row) const {
    if (row < 0 || row > 3) return {-1, -1};
    return captionOffsets_[row];
}

void WIDGET::PlaySound(int index) {
    UiSoundRecord r;
    r.soundId = SoundId(index);
    r.soundIndex = index;
    CallUiHook(kHookSound, &r, this);
}

// ---- order ----------------------------------------------------------------------

int WIDGET::Layer() const { return initlayer_ + sequence_ + ((state_ & kStateSelected) ? pluslayer_ : 0); }

void WIDGET::SortChildrenByLayer() {
    // Stable, so equal layers keep their drawing order whatever the sequence says.
    std::stable_sort(children_.begin(), children_.end(),
                     [](const WIDGET* a, const WIDGET* b) { return a->Layer() < b->Layer(); });
    state_ |= kStateSorted;
}

void WIDGET::SortChildrenBy(int32_t WIDGET::*field) {
    std::stable_sort(children_.begin(), children_.end(),
                     [field](const WIDGET* a, const WIDGET* b) { return a->*field < b->*field; });
    state_ &= ~kStateSorted;
}

std::vector<RefPtr<WIDGET>> WIDGET::SnapshotChildren() const {
    std::vector<RefPtr<WIDGET>> kids;
    kids.reserve(children_.size());
    for (WIDGET* c : children_) kids.push_back(RefPtr<WIDGET>::Share(c));
    return kids;
}

// ---- walks ----------------------------------------------------------------------

void WIDGET::LoadCompleteWalk() {
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    OnLoadDone();
    for (auto& c : SnapshotChildren())
        if (c->parent_ == this) c->LoadCompleteWalk();
}

void WIDGET::InitWalk() {
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    state_ &= ~kStateDenit;
    for (auto& c : SnapshotChildren())
        if (c->parent_ == this) c->InitWalk();
    OnInitDone();
}

void WIDGET::DenitWalk() {
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    state_ |= kStateDenit;
    for (auto& c : SnapshotChildren())
        if (c->parent_ == this) c->DenitWalk();
    OnDenitDone();
}
