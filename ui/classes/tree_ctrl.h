#pragma once
// TREECTRL: a tree whose content belongs to game code. The control keeps only
// the shape (node ids, sizes, which nodes are open) and asks the game through
// the UI hooks for a node's children when it opens (26), for the path to a
// node a script selects by id (27), and to paint every visible node (17).
#include <memory>
#include <vector>

#include "ui/widget/widget.h"

class TREECTRL;

struct TreeNode {
    int32_t id = -1;
    int32_t x = 0, y = 0;  // screen position of the node's row, set by LayoutNode
    int32_t subtreeW = 0, subtreeH = 0;
    bool collapsed = true;
    int32_t offsetX = 0, offsetY = 0;  // relative to the parent's row
    int32_t width = 0, height = 0;
    Rect hitRect;  // toggle area relative to the node position
    std::vector<std::unique_ptr<TreeNode>> children;
    TreeNode* parent = nullptr;
    TREECTRL* tree = nullptr;  // set on the root only

    // The control that owns the tree (asked of the root).
    TREECTRL* GetTree() const;
    bool IsRoot() const { return parent == nullptr; }
    bool HasChildren() const { return !children.empty(); }
    bool InHitRect(int px, int py) const;
    bool InRow(int px, int py) const;
    bool InSubtree(int px, int py) const;
    Rect RowRect() const { return {x, y, width, height}; }
    Rect SubtreeRect() const { return {x, y, subtreeW, subtreeH}; }
};

class TREECTRL : public WIDGET {
public:
    // Deeper trees than this are not followed by paths.
    static constexpr int kMaxDepth = UiTreePath::kMaxIds - 1;

    TREECTRL();
    ~TREECTRL() override;

    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    DragInfo GetDragInfo(int x, int y) override;
    bool AcceptDrop(int x, int y) override;
    void AddChild(WIDGET* child) override;
    void RemoveChild(WIDGET* child) override;
    int GetDragIndexAt(int x, int y) override { return GetDragIndexAt(x, y, 0); }
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void OnInitDone() override;
    void Update(double seconds) override;
    int Draw() override;

    // mode 0: the node whose row holds the point; 1: whose subtree holds it
    // (the root id when none); 2: whose subtree holds it, else -1.
    int GetDragIndexAt(int x, int y, int mode);

    // ---- nodes ----
    bool PopulateNode(TreeNode& node);
    bool ExpandNode(TreeNode& node);
    bool CollapseNode(TreeNode& node);
    void ToggleNode(TreeNode& node);
    void LayoutNode(TreeNode& node);
    TreeNode* FindByHitRect(int x, int y) { return FindByTest(*root_, x, y, &TreeNode::InHitRect); }
    TreeNode* FindBySubtree(int x, int y) { return FindByTest(*root_, x, y, &TreeNode::InSubtree); }
    TreeNode* FindNode(int id, bool includeHidden);
    TreeNode* PreviousVisible(int id);
    TreeNode* NextVisible(int id);
    UiTreePath MakePath(const TreeNode& node) const;
    TreeNode* FindByPath(const UiTreePath& path);
    void ExpandPath(const UiTreePath& path);

    // ---- control ----
    void SelectNode(TreeNode& node);
    void ToggleSelectNode(TreeNode& node);
    void SelectNodeById(int id);
    void EnsureNodeVisible(const TreeNode& node, bool rowOnly);
    void ScrollTreeToX(int offset);
    void ScrollTreeToY(int offset);
    void LayoutTree();
    void UpdateTreeScrollRange();
    void ExpandFirstLevel(bool open);
    void SetHorizontalPage(int page);
    void SetVerticalPage(int page);

    TreeNode& Root() { return *root_; }
    int SelectedId() const { return selectedPath_.id; }
    int HoverId() const { return hoverId_; }
    int ScrollX() const { return scrollX_; }
    int ScrollY() const { return scrollY_; }
    int ContentW() const { return contentW_; }
    int ContentH() const { return contentH_; }

    bool selectionChanged_ = false;
    int32_t hoverId_ = -1;
    UiTreePath selectedPath_, previousPath_;
    int32_t hPageCount_ = 0, vPageCount_ = 0, hPage_ = 0, vPage_ = 0;
    int32_t scrollX_ = 0, scrollY_ = 0, drawnScrollX_ = 0, drawnScrollY_ = 0;
    int32_t contentW_ = 0, contentH_ = 0;

private:
    using NodeTest = bool (TreeNode::*)(int, int) const;
    TreeNode* FindByTest(TreeNode& node, int x, int y, NodeTest test);
    // The visible nodes in pre-order, the root first.
    void VisibleNodes(TreeNode& node, std::vector<TreeNode*>& out);
    // The selected node as the last walk left it, without populating anything.
    const TreeNode* SelectedNode() const;
    void DrawNode(const TreeNode& node, const TreeNode* selected);
    void ReportNode(int hook, int id);
    void PlayToggleSound(bool opening) { PlaySound(opening ? 7 : 8); }

    std::unique_ptr<TreeNode> root_;
};
