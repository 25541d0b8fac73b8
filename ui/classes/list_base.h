#pragma once
// LISTBASE: a list of items (text, tip, icon, colour, datum and a rectangle in
// the content area) with single or multiple selection, a keyboard "current"
// item, content scrolling linked to scroll-bar children, and item drawing
// with optional pictures. Scripts place every item of a plain LISTBASE
// through "itemrect"; LISTBOX places them itself (list_box.h).
#include <string>
#include <vector>

#include "ui/classes/rich_text.h"
#include "ui/widget/widget.h"

// Bits of ListItem::state.
enum : uint32_t { kItemSelected = 0x4, kItemCurrent = 0x8 };

// "extendstyle" bits of the lists.
enum : uint32_t {
    kListMultiSelect = 0x1, kListFixedHeight = 0x2, kListWheelSelects = 0x8, kListWheel = 0x10,
    kListFileDirs = 0x20, kListFileFiles = 0x40, kListClickOnlyMoves = 0x100, kListFitEveryUpdate = 0x200,
    kListRichItems = 0x400, kListItemColor = 0x800,
};
// "style" bits the list reads.
enum : uint32_t { kListVertical = 0x2, kListItemDrag = 0x40 };

struct ListItem {
    uint32_t state = 0;
    int32_t data = 0;
    int32_t row = 0;
    int32_t column = 0;
    int32_t icon = 0;
    Rect rect;
    uint32_t color = 0;
    std::string text;
    std::string tip;
    RichText rich;
};

class LISTBASE : public WIDGET {
public:
    // Item counts from scripts and per-item lists are capped here.
    static constexpr int kMaxItems = 1024;

    LISTBASE() { SetKind(kKindListBase); }

    // ---- WIDGET ----
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    DragInfo GetDragInfo(int x, int y) override;
    bool AcceptDrop(int x, int y) override;
    void AddChild(WIDGET* child) override;
    void RemoveChild(WIDGET* child) override;
    int GetDragIndexAt(int x, int y) override { return GetDragIndexAt(x, y, 0); }
    std::string GetTipText(int index) override;
    void SetTipText(const std::string& text, int index) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void OnInitDone() override;
    void Update(double seconds) override;
    void PostUpdate(double seconds) override;
    int IsLinkAt(int x, int y, TagRecord* link) override;
    int GetTable(int id, lua_State* L) override;
    void Invalidate() override;
    int Draw() override;

    // ---- own virtual operations ----
    // Measures (LISTBASE) or places (LISTBOX) the items.
    virtual void LayoutItems();
    virtual void UpdateScrollRange();

    // mode 0 the item under the point, 1 and 2 the item nearest by centre
    // (inside the client / inside the widget); plus indexOffset when positive.
    int GetDragIndexAt(int x, int y, int mode);

    // ---- items ----
    int ItemCount() const { return static_cast<int>(items_.size()); }
    bool IsValid(int index) const { return index >= 0 && index < ItemCount(); }
    void SetItemCount(int n);
    void AddItem(const std::string& text, const char* tip, uint32_t color, int icon, int data, uint32_t state);
    void ClearItems();
    void RemoveItem(int index);
    bool SelectItem(int index, bool on);
    void SetCurrentItem(int index);
    void EnsureItemVisible(int index);
    void ScrollContentX(int delta);
    void ScrollContentY(int delta);
    void ScrollToX(int offset) { ScrollContentX(static_cast<int>(static_cast<int64_t>(offset) - scrollX_)); }
    void ScrollToY(int offset) { ScrollContentY(static_cast<int>(static_cast<int64_t>(offset) - scrollY_)); }
    void SetHorizontalPage(int page);
    void SetVerticalPage(int page);
    int ItemAtPoint(int x, int y) const;
    // whole: the point may lie anywhere in the widget (then a miss gives "dragindex").
    int NearestItemByCentre(int x, int y, bool whole) const;
    int FindNearestInGrid(int row, int column, bool vertical) const;
    int FindItemByText(int start, const std::string& text) const;
    int SelectItemByText(int start, const std::string& text);
    void SelectRange(bool on, int first, int last);
    int CountSelected() const;
    int GetSelectedIndices(int max, int* out) const;
    void FitToContent();

    std::string GetItemText(int i) const { return IsValid(i) ? At(i).text : std::string(); }
    std::string GetItemTip(int i) const { return IsValid(i) ? At(i).tip : std::string(); }
    int GetItemData(int i) const { return IsValid(i) ? At(i).data : 0; }
    int GetItemIcon(int i) const { return IsValid(i) ? At(i).icon : 0; }
    int GetItemRow(int i) const { return IsValid(i) ? At(i).row : 0; }
    int GetItemColumn(int i) const { return IsValid(i) ? At(i).column : 0; }
    uint32_t GetItemColor(int i) const { return IsValid(i) ? At(i).color : 0xFF000000u; }
    uint32_t GetItemState(int i) const { return IsValid(i) ? At(i).state : 0; }
    Rect GetItemRect(int i) const { return IsValid(i) ? At(i).rect : Rect{-1, -1, -1, -1}; }
    Rect GetItemScreenRect(int i) const;
    void SetItemText(int i, const std::string& text);
    void SetItemTip(int i, const std::string& tip) {
        if (IsValid(i)) At(i).tip = tip;
    }
    void SetItemData(int i, int v) {
        if (IsValid(i)) At(i).data = v;
    }
    void SetItemIcon(int i, int v) {
        if (IsValid(i)) At(i).icon = v;
    }
    void SetItemRow(int i, int v) {
        if (IsValid(i)) At(i).row = v;
    }
    void SetItemColumn(int i, int v) {
        if (IsValid(i)) At(i).column = v;
    }
    void SetItemColor(int i, uint32_t v) {
        if (IsValid(i)) At(i).color = v;
    }
    void SetItemRect(int i, const Rect& r) {
        if (IsValid(i)) At(i).rect = r;
    }
    std::string GetSelectedText() const { return GetItemText(selected_); }

    int Selected() const { return selected_; }
    int Current() const { return current_; }
    int Hover() const { return hover_; }
    int ScrollX() const { return scrollX_; }
    int ScrollY() const { return scrollY_; }
    int VPage() const { return vPage_; }
    int VPageCount() const { return vPageCount_; }
    int ContentW() const { return contentW_; }
    int ContentH() const { return contentH_; }
    int RowCount() const { return rowCount_; }
    int ColumnCount() const { return columnCount_; }

protected:
    ListItem& At(int i) { return items_[static_cast<size_t>(i)]; }
    const ListItem& At(int i) const { return items_[static_cast<size_t>(i)]; }
    // The index as events and drag records carry it.
    int Reported(int index) const { return index >= 0 && indexOffset_ > 0 ? index + indexOffset_ : index; }
    int ClientW() const { return clientRect_.w; }
    int ClientH() const { return clientRect_.h; }
    void ParseRich(ListItem& item) const;
    // Item height for automatic placement: fixed, rich or wrapped text.
    int MeasureItemHeight(ListItem& item, int width);
    void DrawItem(int index);
    void ComputePageCounts();
    // Clicks: selects, or toggles an already selected item in multiple selection.
    void ClickSelect(int hit);
    void ReportItem(int hook, int index);

public:
    std::vector<ListItem> items_;
    int32_t hPageCount_ = 0, vPageCount_ = 0, hPage_ = 0, vPage_ = 0;
    int32_t selected_ = -1, current_ = -1, hover_ = -1;
    int32_t contentWidth_ = 0, scrollX_ = 0, scrollY_ = 0, contentW_ = 0, contentH_ = 0;
    int32_t rowCount_ = 0, columnCount_ = 0;
    int32_t itemWidth_ = 16, itemHeight_ = 16, itemMarginH_ = 2, itemMarginV_ = 2;
    uint32_t itemTextStyle_ = 5;
    int32_t itemDrawFlag_ = 0, indexOffset_ = 0;
    uint32_t itemDrawColor_ = 0xFFFFFFFFu, itemBkColor_ = 0, itemEdgeColor_ = 0;
    uint32_t itemSelColor_ = 0xFFFFFFFFu, itemSelBkColor_ = 0, itemSelEdgeColor_ = 0;
    uint32_t itemFocusColor_ = 0xFFFFFFFFu, itemFocusBkColor_ = 0, itemFocusEdgeColor_ = 0;
    PicturePtr itemDrawBack_, itemSelBack_, itemFocusBack_, iconList_;
    Rect itemDrawPos_{0, 0, -1, -1}, itemSelPos_{0, 0, -1, -1}, itemFocusPos_{0, 0, -1, -1};
};
