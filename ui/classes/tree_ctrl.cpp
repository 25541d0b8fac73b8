/*
 * Shows a hierarchy whose children come from the game through a hook each time a node is opened.
 * Layout gives nodes screen positions that already include the scroll offset, and hit tests,
 * scrolling to a node and drawing read those positions. The selection is kept as a path of ids,
 * because refilling a node destroys the objects below it. Input changes the selection, open state
 * or offsets at once, while Update redoes the layout, refreshes the scroll ranges if dirty and
 * reports a changed selection to the script.
 */
#include "ui/classes/tree_ctrl.h"

#include <algorithm>
#include <cstdlib>

#include "display/include/display.h"
#include "ui/classes/bars.h"
#include "ui/classes/item_control.h"
#include "ui/classes/saturate.h"
#include "ui/core/ui_settings.h"
#include "ui/script/script_number.h"
#include "ui/script/script_value.h"
#include "ui/widget/message_params.h"
#include "ui/widget/ui_root.h"

namespace {

// The borders are excluded, so x 10 with width 5 is hit from 11 to 14 and an empty rectangle is
// never hit. The 64-bit parameters keep the sums from overflowing.
bool StrictlyInside(int64_t px, int64_t py, int64_t x, int64_t y, int64_t w, int64_t h) {
    return px > x && px < x + w && py > y && py < y + h;
}

constexpr uint32_t kConnectorColour = 0xFFFF0000u;
constexpr uint32_t kExtendFollowsContent = 0x1, kExtendConnectors = 0x2;
// Flags of a node's draw record.
constexpr int32_t kNodeSelected = 0x4, kNodeHover = 0x8, kNodeCollapsed = 0x10;

}  // namespace

// ---- TreeNode ------------------------------------------------------------------------

TREECTRL* TreeNode::GetTree() const {
    // In this code only the root is given the tree pointer, so the search climbs to the top; a
    // node in no tree yields null.
    const TreeNode* n = this;
    while (n->parent) n = n->parent;
    return n->tree;
}

bool TreeNode::InHitRect(int px, int py) const {
    return StrictlyInside(px, py, int64_t{x} + hitRect.x, int64_t{y} + hitRect.y, hitRect.w, hitRect.h);
}
bool TreeNode::InRow(int px, int py) const { return StrictlyInside(px, py, x, y, width, height); }
bool TreeNode::InSubtree(int px, int py) const { return StrictlyInside(px, py, x, y, subtreeW, subtreeH); }

// ---- TREECTRL: nodes -------------------------------------------------------------------

TREECTRL::TREECTRL() : root_(std::make_unique<TreeNode>()) {
    SetKind(kKindTreeCtrl);
    root_->tree = this;
    // The root stays open from here on, since CollapseNode refuses to close it; otherwise the
    // whole tree would be hidden.
    root_->collapsed = false;
}

TREECTRL::~TREECTRL() = default;

// Asks the game for the child ids of this node and rebuilds its child list from the answer. One
// offset, size and hit rectangle serve all the children of a query. The old children and
// everything under them are destroyed, so pointers to them must not be used after this call.
// Returns whether the node now has children.
bool TREECTRL::PopulateNode(TreeNode& node) {
    TREECTRL* tree = node.GetTree();
    if (!tree) return false;
    auto query = std::make_unique<UiTreeChildQuery>();
    query->listType = tree->GetDragType();
    query->id = node.id;
    CallUiHook(kHookTreeChildren, query.get(), tree);
    node.children.clear();
    // The game's count is kept within the id list it filled.
    const int count = query->ValidCount();
    node.children.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<TreeNode>();
        child->id = query->ids[i];
        child->offsetX = query->offsetX;
        child->offsetY = query->offsetY;
        child->width = query->width;
        child->height = query->height;
        child->hitRect = {query->hitX, query->hitY, query->hitW, query->hitH};
        child->parent = &node;
        node.children.push_back(std::move(child));
    }
    return node.HasChildren();
}

// Opening always asks the game again, so the list is fresh but any nodes opened further down are
// forgotten.
bool TREECTRL::ExpandNode(TreeNode& node) {
    node.collapsed = false;
    return PopulateNode(node);
}

// The children stay in memory and are merely ignored by layout, drawing and hit tests. The result
// says whether there was anything to hide, which the Left key uses to choose its next action.
bool TREECTRL::CollapseNode(TreeNode& node) {
    if (!node.IsRoot()) node.collapsed = true;
    return node.HasChildren();
}

void TREECTRL::ToggleNode(TreeNode& node) {
    if (node.collapsed)
        ExpandNode(node);
    else
        CollapseNode(node);
}

// Needs the node's own x and y to be set already: positions are handed down before the recursion
// and subtree sizes collected after it. With a node at y 0, height 20, and two closed children of
// height 20 and offsetY 2, the children land at y 22 and 44 and the subtree height is 64.
void TREECTRL::LayoutNode(TreeNode& node) {
    int64_t w = node.width, h = node.height;
    if (!node.collapsed) {
        for (auto& c : node.children) {
            c->x = Clamp32(int64_t{node.x} + c->offsetX);
            c->y = Clamp32(int64_t{node.y} + h + c->offsetY);
            LayoutNode(*c);
            w = std::max(w, int64_t{c->subtreeW} + c->offsetX);
            h += int64_t{c->subtreeH} + c->offsetY;
        }
    }
    node.subtreeW = Clamp32(w);
    node.subtreeH = Clamp32(h);
}

// Tests the children before the node, because a parent's subtree rectangle also covers them and
// would otherwise win. A point in the gap beside a row can still yield a node whose row does not
// contain it, which is why callers check InRow as well.
TreeNode* TREECTRL::FindByTest(TreeNode& node, int x, int y, NodeTest test) {
    if (!node.collapsed)
        for (auto& c : node.children)
            if (TreeNode* found = FindByTest(*c, x, y, test)) return found;
    return (node.*test)(x, y) ? &node : nullptr;
}

namespace {
TreeNode* FindPreOrder(TreeNode& node, int id, bool includeHidden) {
    if (node.id == id) return &node;
    // A closed node can be found itself, but what lies below it only with includeHidden.
    if (node.collapsed && !includeHidden) return nullptr;
    for (auto& c : node.children)
        if (TreeNode* found = FindPreOrder(*c, id, includeHidden)) return found;
    return nullptr;
}
}  // namespace

TreeNode* TREECTRL::FindNode(int id, bool includeHidden) { return FindPreOrder(*root_, id, includeHidden); }

// Collects open nodes parent first, which is their order from top to bottom on the screen; the
// root is the first entry.
void TREECTRL::VisibleNodes(TreeNode& node, std::vector<TreeNode*>& out) {
    out.push_back(&node);
    if (node.collapsed) return;
    for (auto& c : node.children) VisibleNodes(*c, out);
}

TreeNode* TREECTRL::PreviousVisible(int id) {
    std::vector<TreeNode*> nodes;
    VisibleNodes(*root_, nodes);
    // Starts at 1 because the first entry has no predecessor. The result can be the root, which
    // OnKeyDown rejects as a target.
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i]->id == id) return nodes[i - 1];
    return nullptr;
}

TreeNode* TREECTRL::NextVisible(int id) {
    std::vector<TreeNode*> nodes;
    VisibleNodes(*root_, nodes);
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        if (nodes[i]->id == id) return nodes[i + 1];
    return nullptr;
}

// Ids run from the node up to the root: node 9 under 5 under root 1 gives {9, 5, 1}. The readers
// therefore start at the last entry, which has to be the root's id, and walk towards index 0.
UiTreePath TREECTRL::MakePath(const TreeNode& node) const {
    UiTreePath path;
    path.id = node.id;
    for (const TreeNode* n = &node; n && path.count < UiTreePath::kMaxIds; n = n->parent) path.ids[path.count++] = n->id;
    return path;
}

// Follows a path as far as it exists and returns the deepest node reached. For {9, 5, 1} with 9 no
// longer present, the result is node 5. Null is returned only if the path is empty or belongs to
// another root.
TreeNode* TREECTRL::FindByPath(const UiTreePath& path) {
    const int count = path.ValidCount();
    if (count < 1 || path.ids[count - 1] != root_->id) return nullptr;
    TreeNode* node = root_.get();
    for (int k = count - 2; k >= 0; --k) {
        // Fills a closed node so that the search can pass through it, without marking it open.
        if (node->collapsed) PopulateNode(*node);
        TreeNode* next = nullptr;
        for (auto& c : node->children)
            if (c->id == path.ids[k]) {
                next = c.get();
                break;
            }
        if (!next) break;
        node = next;
    }
    return node;
}

// Opens the closed nodes on the way but not the last one, whose own state is left alone. Opening
// replaces the child objects, so the next node is looked up only afterwards.
void TREECTRL::ExpandPath(const UiTreePath& path) {
    const int count = path.ValidCount();
    if (count < 1 || path.ids[count - 1] != root_->id) return;
    TreeNode* node = root_.get();
    for (int k = count - 2; k >= 0; --k) {
        if (node->collapsed) ExpandNode(*node);
        TreeNode* next = nullptr;
        for (auto& c : node->children)
            if (c->id == path.ids[k]) {
                next = c.get();
                break;
            }
        if (!next) return;
        node = next;
    }
}

// Finds the selected node among the objects that exist now. Unlike FindByPath it neither asks the
// game nor settles for an ancestor: one missing step gives null. Nodes inside a closed branch are
// still found.
const TreeNode* TREECTRL::SelectedNode() const {
    const int count = selectedPath_.ValidCount();
    if (count < 1 || selectedPath_.ids[count - 1] != root_->id) return nullptr;
    const TreeNode* node = root_.get();
    for (int k = count - 2; k >= 0; --k) {
        const TreeNode* next = nullptr;
        for (const auto& c : node->children)
            if (c->id == selectedPath_.ids[k]) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

// ---- TREECTRL: selection and scrolling -----------------------------------------------------

void TREECTRL::SelectNode(TreeNode& node) {
    // The script is told in the next Update, so several selections before then produce one event,
    // carrying the last id.
    selectionChanged_ = true;
    selectedPath_ = MakePath(node);
    EnsureNodeVisible(node, true);
}

void TREECTRL::ToggleSelectNode(TreeNode& node) {
    selectionChanged_ = true;
    selectedPath_ = MakePath(node);
    // The state is read before the toggle flips it, so the argument tells whether the node is
    // about to open.
    PlayToggleSound(node.collapsed);
    ToggleNode(node);
    EnsureNodeVisible(node, true);
    state_ |= kStateDirty;
}

void TREECTRL::SelectNodeById(int id) {
    UiTreePath asked;
    asked.id = id;
    CallUiHook(kHookTreePath, &asked, this);
    // No path from the game: the current selection is shown again.
    const UiTreePath chosen = asked.ValidCount() > 0 ? asked : selectedPath_;
    TreeNode* node = FindByPath(chosen);
    if (!node) return;
    selectionChanged_ = true;
    // The path is rebuilt from the node actually found, which may be an ancestor of the one asked
    // for.
    selectedPath_ = MakePath(*node);
    ExpandPath(selectedPath_);
    // The order matters: layout supplies the content size, the range update needs that size, and
    // scrolling to the node needs both its position and valid limits.
    LayoutTree();
    UpdateTreeScrollRange();
    // Opening the way rebuilt the children, so the node is looked up again.
    if (const TreeNode* shown = SelectedNode()) EnsureNodeVisible(*shown, true);
}

void TREECTRL::EnsureNodeVisible(const TreeNode& node, bool rowOnly) {
    const Rect n = rowOnly ? node.RowRect() : node.SubtreeRect();
    const Rect c = GetClientRect();
    const int cls = ClassifyRectOverlap(n, c);
    if (cls == kRectInside || cls == kRectContains) return;
    const int64_t nTop = n.y, nBottom = int64_t{n.y} + n.h, cTop = c.y, cBottom = int64_t{c.y} + c.h;
    const int64_t nLeft = n.x, nRight = int64_t{n.x} + n.w, cLeft = c.x, cRight = int64_t{c.x} + c.w;
    // The offsets are the shortest moves that bring the node into view. With a client from 0 to
    // 100 and a row from 110 to 130, dy is -30 and the bottoms line up. A node larger than the
    // client is aligned at its top or left edge instead, so its beginning shows.
    int64_t dy = 0, dx = 0;
    if (nTop < cTop)
        dy = cTop - nTop;
    else if (nBottom > cBottom)
        dy = n.h > c.h ? cTop - nTop : cBottom - nBottom;
    if (nLeft < cLeft)
        dx = cLeft - nLeft;
    else if (nRight > cRight)
        dx = c.w >= n.w ? cRight - nRight : cLeft - nLeft;
    ScrollTreeToX(Clamp32(scrollX_ + dx));
    ScrollTreeToY(Clamp32(scrollY_ + dy));
}

// The offset runs from client width minus content width up to 0, and the limit of 0 is applied
// last so that narrow content stays at the left. The horizontal bar counts upwards from 0, hence
// the changed sign; the vertical bar takes the negative offset directly.
void TREECTRL::ScrollTreeToX(int offset) {
    int64_t o = std::max<int64_t>(offset, int64_t{clientRect_.w} - contentW_);
    o = std::min<int64_t>(o, 0);
    scrollX_ = Clamp32(o);
    hPage_ = CeilDiv(std::abs(o), clientRect_.w);
    if (SCROLLBAR* bar = AsScrollBar(GetRelation(kRelSecondScroll))) bar->SetPosition(Clamp32(-o), false);
}

void TREECTRL::ScrollTreeToY(int offset) {
    int64_t o = std::max<int64_t>(offset, int64_t{clientRect_.h} - contentH_);
    o = std::min<int64_t>(o, 0);
    scrollY_ = Clamp32(o);
    vPage_ = CeilDiv(std::abs(o), clientRect_.h);
    if (SCROLLBAR* bar = AsScrollBar(GetRelation(kRelPrimaryScroll))) bar->SetPosition(scrollY_, false);
}

void TREECTRL::SetHorizontalPage(int page) {
    // A page count of 0 gives page 0, as the lower limit is applied last; ScrollTreeToX then
    // shortens the final page to the end of the content.
    page = std::max(std::min(page, hPageCount_ - 1), 0);
    ScrollTreeToX(Clamp32(-int64_t{page} * clientRect_.w));
}

void TREECTRL::SetVerticalPage(int page) {
    page = std::max(std::min(page, vPageCount_ - 1), 0);
    ScrollTreeToY(Clamp32(-int64_t{page} * clientRect_.h));
}

// The scroll offsets enter through the root's position and reach the other nodes from there, so a
// new offset has no effect on node positions until this runs. The content size is taken from the
// root's subtree, plus the margins.
void TREECTRL::LayoutTree() {
    drawnScrollX_ = scrollX_;
    drawnScrollY_ = scrollY_;
    root_->x = Clamp32(int64_t{rect_.x} + scrollX_);
    root_->y = Clamp32(int64_t{rect_.y} + scrollY_);
    LayoutNode(*root_);
    contentW_ = Clamp32(int64_t{root_->subtreeW} + marginh_);
    contentH_ = Clamp32(int64_t{root_->subtreeH} + marginv_);
    hPageCount_ = CeilDiv(contentW_, clientRect_.w);
    vPageCount_ = CeilDiv(contentH_, clientRect_.h);
    if (!(extendstyle_ & kExtendFollowsContent)) return;
    FitClientToContent(*this, contentW_, contentH_);
}

// Needs the content size from LayoutTree. With 100 visible of 250, the vertical bar gets -150 to 0
// and the horizontal one 0 to 150. Scrolling to the current offsets afterwards brings them within
// the new limits and sets both bars.
void TREECTRL::UpdateTreeScrollRange() {
    if (SCROLLBAR* v = AsScrollBar(GetRelation(kRelPrimaryScroll)))
        v->SetRange(Clamp32(std::min<int64_t>(int64_t{clientRect_.h} - contentH_, 0)), 0);
    ScrollTreeToY(scrollY_);
    if (SCROLLBAR* h = AsScrollBar(GetRelation(kRelSecondScroll)))
        h->SetRange(0, Clamp32(std::max<int64_t>(int64_t{contentW_} - clientRect_.w, 0)));
    ScrollTreeToX(scrollX_);
}

void TREECTRL::ExpandFirstLevel(bool open) {
    for (auto& c : root_->children) {
        if (open)
            ExpandNode(*c);
        else
            CollapseNode(*c);
    }
    state_ |= kStateDirty;
}

// ---- TREECTRL: WIDGET operations ---------------------------------------------------------

void TREECTRL::ResetProperties() {
    WIDGET::ResetProperties();
    selectionChanged_ = false;
    hoverId_ = -1;
    selectedPath_ = previousPath_ = UiTreePath();
    // An id of -1 stands for no selection, and it is what GetProperty reports until a node is
    // chosen.
    selectedPath_.id = previousPath_.id = -1;
    // Only the children go; the root object has to survive because it holds the link to this
    // control and the open state.
    root_->children.clear();
    root_->id = -1;
    scrollX_ = scrollY_ = drawnScrollX_ = drawnScrollY_ = contentW_ = contentH_ = 0;
    hPageCount_ = vPageCount_ = hPage_ = vPage_ = 0;
    state_ |= kStateDirty;
}

void TREECTRL::LoadProperties(const ScriptTable& t, WIDGET* parent) {
    WIDGET::LoadProperties(t, parent);
    // Only the id is stored here. The children are requested in OnInitDone.
    root_->id = t.GetIntOf("treeid", root_->id);
}

void TREECTRL::SetProperty(const PropValue& p) {
    const int v = TruncToInt32(p.value);
    switch (p.id) {
    case 14: SetHorizontalPage(v); return;
    case 15: SetVerticalPage(v); return;
    case 18: SelectNodeById(v); return;
    case 83:
        root_->id = v;
        // A new root id makes the present children meaningless, so they are replaced at once
        // rather than at the next Update.
        ExpandNode(*root_);
        state_ |= kStateDirty;
        return;
    default: WIDGET::SetProperty(p); return;
    }
}

void TREECTRL::GetProperty(PropValue& p) {
    switch (p.id) {
    case 14: p.value = hPage_; return;
    case 15: p.value = vPage_; return;
    case 16: p.value = hPageCount_; return;
    case 17: p.value = vPageCount_; return;
    case 18: p.value = selectedPath_.id; return;
    case 59: p.value = hoverId_; return;
    case 83: p.value = root_->id; return;
    default: WIDGET::GetProperty(p); return;
    }
}

// Mode 0 accepts only a node's row. The other modes also accept the space within its subtree, and
// outside every node mode 1 answers with the root's id while the rest answer -1.
int TREECTRL::GetDragIndexAt(int x, int y, int mode) {
    TreeNode* node = FindBySubtree(x, y);
    switch (mode) {
    case 0: return node && node->InRow(x, y) ? node->id : -1;
    case 1: return node ? (node->InSubtree(x, y) ? node->id : -1) : root_->id;
    default: return node && node->InSubtree(x, y) ? node->id : -1;
    }
}

DragInfo TREECTRL::GetDragInfo(int x, int y) {
    DragInfo info;
    if (!TestItemRect(itemDragFlag_, x, y) || dragtype_ == -1) return info;
    TreeNode* node = FindBySubtree(x, y);
    if (!node || !node->InRow(x, y)) return info;
    // The id and rectangle are copied before the hook runs, so nothing below depends on the node
    // still existing afterwards.
    const int id = node->id;
    // The rectangle passed on covers the node and its open children, although the drag has to
    // start on the row.
    const Rect r = node->SubtreeRect();
    UiItemQueryRecord q;
    q.ids = {dragtype_, id, hosttype_, hostindex_};
    CallUiHook(kHookItemQuery, &q, this);
    if (!q.dragAllowed) return info;
    return MakeItemDragInfo(*this, id, q, r);
}

bool TREECTRL::AcceptDrop(int x, int y) {
    if (!GetUiRoot()) return false;
    // Mode 2 keeps a drop outside every node apart from one on the root: it passes -1.
    return OfferItemDrop(*this, GetDragIndexAt(x, y, 2));
}

void TREECTRL::AddChild(WIDGET* child) {
    WIDGET::AddChild(child);
    if (!AsScrollBar(child)) return;
    // The style of the bar decides its role: vertical ones become the primary scroll relation,
    // others the second.
    SetRelation((child->GetStyle() & kStyleVertical) ? kRelPrimaryScroll : kRelSecondScroll, 0, child->GetPath(),
                child);
    child->SetRelation(kRelBuddy, 0, GetPath(), this);
}

void TREECTRL::RemoveChild(WIDGET* child) {
    if (AsScrollBar(child)) {
        // Both relations are checked because the bar's style is not consulted here; only links to
        // this very bar are cleared.
        for (int rel : {kRelPrimaryScroll, kRelSecondScroll})
            if (GetRelation(rel) == child) SetRelation(rel, 0, "", nullptr);
        child->SetRelation(kRelBuddy, 0, "", nullptr);
    }
    WIDGET::RemoveChild(child);
}

void TREECTRL::ReportNode(int hook, int id) {
    // A drag type of -1 means that the items are not reported to the game; script events are fired
    // separately.
    if (dragtype_ == -1) return;
    UiItemIds ids{dragtype_, id, hosttype_, hostindex_};
    CallUiHook(hook, &ids, this);
}

int TREECTRL::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    // Hooks and script events below may release the control, so a reference is held until the
    // method returns.
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    const int x = LowX(lparam), y = HighY(lparam);
    const auto wp = static_cast<long>(wparam), lp = static_cast<long>(lparam);
    switch (message) {
    case kMsgKeyDown: return OnKeyDown(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgLButtonDown:
    case kMsgLDoubleClick: {
        const bool dbl = message == kMsgLDoubleClick;
        int id = root_->id;
        // The toggle area is tested before the row, so a press there opens or closes the node even
        // if both overlap. On the rest of the row a single click selects and a double click also
        // toggles. Elsewhere the root's id is reported and the selection stays.
        if (TreeNode* toggle = FindByHitRect(x, y)) {
            id = toggle->id;
            ToggleSelectNode(*toggle);
        } else if (TreeNode* node = FindBySubtree(x, y); node && node->InRow(x, y)) {
            id = node->id;
            if (dbl)
                ToggleSelectNode(*node);
            else
                SelectNode(*node);
        }
        ReportNode(dbl ? kHookItemDoubleClick : kHookItemPress, id);
        FireEvent(dbl ? kOnDBClick : kOnClick, UiEventArgs::Of(id, wp, lp));
        return 1;
    }
    case kMsgRButtonDown: {
        TreeNode* node = FindBySubtree(x, y);
        // Outside every node the press is swallowed without a report. Inside a subtree but beside
        // a row, the root's id is reported.
        if (!node) return 1;
        const int id = node->InRow(x, y) ? node->id : root_->id;
        ReportNode(kHookItemRightPress, id);
        FireEvent(kOnRClick, UiEventArgs::Of(id));
        return 1;
    }
    case kMsgMouseMove:
        if (TreeNode* node = FindBySubtree(x, y); node && node->InRow(x, y)) hoverId_ = node->id;
        return WIDGET::HandleMessage(message, wparam, lparam);
    case kMsgWheel:
        ScrollTreeToY(Clamp32(int64_t{scrollY_} + (WheelDelta(wparam) > 0 ? mousedelta_ : -mousedelta_)));
        return 1;
    default: return WIDGET::HandleMessage(message, wparam, lparam);
    }
}

int TREECTRL::OnKeyDown(int key, int flags, int repeat) {
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat & 0xFF)) != 0) return 1;
    // The keys handled are Left (37), Up (38), Right (39) and Down (40).
    if (key < 37 || key > 40) return WIDGET::OnKeyDown(key, flags, repeat);
    const int selected = selectedPath_.id;
    TreeNode* target = nullptr;
    if (key == 37) {
        TreeNode* s = FindNode(selected, false);
        if (!s) return 1;
        if (!s->collapsed) {
            SelectNode(*s);
            const bool had = CollapseNode(*s);
            PlayToggleSound(false);
            // Closing a node with children uses up the key press. For one without children nothing
            // visible changed, so Left goes on to the previous row.
            if (had) {
                state_ |= kStateDirty;
                return 1;
            }
        }
        target = PreviousVisible(selected);
    } else if (key == 38) {
        target = PreviousVisible(selected);
    } else if (key == 39) {
        TreeNode* s = FindNode(selected, false);
        if (!s) return 1;
        if (s->collapsed) {
            SelectNode(*s);
            const bool has = ExpandNode(*s);
            PlayToggleSound(true);
            if (has) {
                // The new children have no positions yet, so the layout must run before the whole
                // subtree can be scrolled into view.
                LayoutTree();
                EnsureNodeVisible(*s, false);
                state_ |= kStateDirty;
                return 1;
            }
        }
        // Reached if the node was already open or turned out to have no children.
        target = NextVisible(selected);
    } else {
        target = NextVisible(selected);
    }
    // The root is never a target: it has no row of its own.
    if (target && !target->IsRoot()) SelectNode(*target);
    return 1;
}

int TREECTRL::Notify(int code, intptr_t a, intptr_t b) {
    if (code == 3) {
        auto* sender = reinterpret_cast<WIDGET*>(b);
        if (AsScrollBar(sender) && IsLiveWidget(sender)) {
            // The horizontal bar counts from 0 upwards, so its position is negated to become an
            // offset; the vertical position already is one.
            if (sender->GetStyle() & kStyleVertical)
                ScrollTreeToY(static_cast<int>(a));
            else
                ScrollTreeToX(Clamp32(-static_cast<int64_t>(a)));
            return 1;
        }
    }
    return WIDGET::Notify(code, a, b);
}

void TREECTRL::OnInitDone() {
    WIDGET::OnInitDone();
    // The first request for children, made once the root's id has been loaded.
    ExpandNode(*root_);
    state_ |= kStateDirty;
}

void TREECTRL::Update(double seconds) {
    // Runs on each call, not only when dirty, because scrolling changes the offsets without
    // setting the dirty bit.
    LayoutTree();
    if (state_ & kStateDirty) {
        UpdateTreeScrollRange();
        state_ &= ~kStateDirty;
    }
    if (selectionChanged_) {
        RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
        // The flag and the previous path are settled before the event, so a handler that selects
        // another node causes a new event in the next Update instead of losing it.
        selectionChanged_ = false;
        const int previous = previousPath_.id;
        previousPath_ = selectedPath_;
        FireEvent(kOnValueChange, UiEventArgs::Of(selectedPath_.id, previous));
    }
    WIDGET::Update(seconds);
}

int TREECTRL::Draw() {
    const int r = WIDGET::Draw();
    // The selected node is looked up once and compared by address, so of two nodes with the same
    // id in different branches only one is marked.
    DrawNode(*root_, SelectedNode());
    return r;
}

void TREECTRL::DrawNode(const TreeNode& node, const TreeNode* selected) {
    const Rect client = GetClientRect();
    // The subtree rectangle covers the open descendants, so a whole branch outside the client is
    // dropped with one test.
    if (ClassifyRectOverlap(node.SubtreeRect(), client) == kRectDisjoint) return;
    IDisplay* d = Display();
    if (d && (extendstyle_ & kExtendConnectors) && !node.collapsed && node.HasChildren()) {
        for (const auto& c : node.children) {
            const int mid = c->y + c->height / 2;
            // The stub and the vertical line meet if parent and child share the same offsetX. With
            // 20 and a parent at x 100, the child is at 120, the stub starts at 120 - 30 = 90, and
            // the vertical line is at 100 - 10 = 90.
            d->DrawLine(c->x - static_cast<int>(1.5 * c->offsetX), mid, c->x, mid, kConnectorColour);
        }
        const int vx = node.x - static_cast<int>(0.5 * node.offsetX);
        d->DrawLine(vx, node.y + node.height / 2, vx, node.y + node.subtreeH - node.children.back()->height / 2,
                    kConnectorColour);
    }
    if (ClassifyRectOverlap(node.RowRect(), client) != kRectDisjoint) {
        // The control paints no row content itself; it passes the position, ids, state flags and
        // colour to the game's hook.
        UiItemDrawRecord record;
        record.x = record.x2 = node.x;
        record.y = record.y2 = node.y;
        record.w = record.w2 = node.width;
        record.h = record.h2 = node.height;
        record.ids = {dragtype_, node.id, hosttype_, hostindex_};
        record.state = (&node == selected ? kNodeSelected : 0) | (node.id == hoverId_ ? kNodeHover : 0) |
                       (node.collapsed ? kNodeCollapsed : 0);
        record.color = ApplyRenderFactor(colors_[1]);
        CallUiHook(kHookDrawItem, &record, this);
    }
    // The children are visited even if this row is scrolled out of view, since theirs may still be
    // visible.
    if (node.collapsed) return;
    for (const auto& c : node.children) DrawNode(*c, selected);
}
