/*
 * Places list items in one column or in wrapping rows, and fills such a list from a disk folder
 * that the user walks by double clicks. LayoutItems turns margins and measured heights into item
 * rectangles, rows, columns, content size and page counts. ListDirectory resolves a path, clears
 * the items and adds the entries with data 0 for folders and 1 for files; a double click reads
 * that value to choose between opening and reporting. ListDirectory refreshes the scroll range
 * only for the cleared list, so the property setter and the double click call UpdateScrollRange
 * after it.
 */
#include "ui/classes/list_box.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/disk_path.h"
#include "core/log.h"
#include "platform/fs.h"
#include "platform/gbk.h"
#include "ui/classes/saturate.h"
#include "ui/script/script_value.h"
#include "ui/widget/message_params.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// ---- LISTBOX ------------------------------------------------------------------------------

void LISTBOX::LayoutItems() {
    scrollX_ = scrollY_ = contentW_ = contentH_ = rowCount_ = columnCount_ = 0;
    const int n = ItemCount();
    if (style_ & kListVertical) {
        const int width = Clamp32(int64_t{ClientW()} - 2 * int64_t{itemMarginH_});
        int64_t sum = 0;
        for (int i = 0; i < n; ++i) {
            ListItem& item = At(i);
            const int h = MeasureItemHeight(item, width);
            // Margins lie above and below an item, so neighbours stand two margins apart: with a
            // margin of 2 and heights of 16 the tops are 2 and 22, and the content height is 40.
            const int64_t y = itemMarginV_ + sum;
            item.rect = {itemMarginH_, Clamp32(y), width, h};
            item.row = i;
            item.column = 0;
            sum = y + itemMarginV_ + h;
        }
        rowCount_ = n;
        contentW_ = ClientW();
        contentH_ = Clamp32(sum);
    } else {
        const int width = itemWidth_;
        const bool fixed = extendstyle_ & kListFixedHeight;
        int64_t cursor = 0, rowTop = itemMarginV_, rowBottom = 0, right = 0;
        int row = 0, column = -1;
        for (int i = 0; i < n; ++i) {
            ListItem& item = At(i);
            int h = MeasureItemHeight(item, width);
            // The right margin is left out of this test. With a margin of 2, width 16 and
            // contentWidth_ 40, the second item ends at 38 and fits, while the third would end at
            // 58 and starts a new row.
            if (int64_t{itemMarginH_} + width + cursor > contentWidth_) {
                cursor = 0;
                column = 0;
                ++row;
                rowTop = itemMarginV_ + rowBottom;
            } else {
                ++column;
            }
            const int64_t x = cursor + itemMarginH_;
            cursor = x + width + itemMarginH_;
            right = std::max(right, cursor);
            rowCount_ = std::max(rowCount_, row + 1);
            columnCount_ = std::max(columnCount_, column + 1);
            int64_t bottom = rowTop + h + itemMarginV_;
            // Without kListFixedHeight a row shares the height of its tallest item: after one of
            // 16, an item of 30 raises the first to 30, and a following one of 10 takes 30 from
            // its neighbour.
            if (!fixed) {
                if (bottom > rowBottom) {
                    rowBottom = bottom;
                    // The row grows: every earlier item of it takes the new height.
                    for (int k = i - 1; k >= 0 && At(k).row == row; --k) At(k).rect.h = h;
                } else if (i > 0) {
                    h = At(i - 1).rect.h;
                    bottom = rowTop + h + itemMarginV_;
                }
            }
            rowBottom = std::max(rowBottom, bottom);
            item.rect = {Clamp32(x), Clamp32(rowTop), width, h};
            item.row = row;
            item.column = column;
        }
        contentW_ = Clamp32(right);
        contentH_ = Clamp32(rowBottom);
    }
    hPageCount_ = CeilDiv(contentW_, ClientW());
    vPageCount_ = CeilDiv(contentH_, ClientH());
}

// ---- LISTFILE -----------------------------------------------------------------------------

void LISTFILE::ResetProperties() {
    LISTBOX::ResetProperties();
    directory_.clear();
}

void LISTFILE::LoadProperties(const ScriptTable& t, WIDGET* parent) {
    LISTBOX::LoadProperties(t, parent);
    std::string dir;
    // ListDirectory tests extendstyle_ and colours the entries with itemBkColor_, so it runs after
    // the base class has loaded its properties.
    if (const ScriptValue* v = t.Get("directory"); v && ScriptValueToString(v, dir)) ListDirectory(dir);
}

void LISTFILE::SetProperty(const PropValue& p) {
    if (p.id == 403) {
        ListDirectory(p.text);
        UpdateScrollRange();
        return;
    }
    LISTBOX::SetProperty(p);
}

void LISTFILE::GetProperty(PropValue& p) {
    if (p.id == 402) {
        p.text = GetSelectedPath();
        return;
    }
    if (p.id == 403) {
        p.text = directory_;
        return;
    }
    LISTBOX::GetProperty(p);
}

std::string LISTFILE::GetSelectedPath() const {
    // With directory_ "/data/ui" a selected "a.txt" gives "/data/ui/a.txt"; "..", "." or no
    // selection gives "/data/ui/".
    std::string out = directory_;
    if (out.empty() || !IsSeparator(out.back())) out += '/';
    if (IsValid(selected_)) {
        const std::string& name = At(selected_).text;
        if (name != "." && name != "..") out += name;
    }
    return out;
}

void LISTFILE::ListDirectory(const std::string& path) {
    if (path.empty() || !(extendstyle_ & (kListFileDirs | kListFileFiles))) return;
    ClearItems();
    UpdateScrollRange();
    // The folder is read by its path; the working folder never changes, so
    // the file manager's relative paths stay valid while the list is read.
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string disk = platform::ResolvePath(platform::GbkToUtf8(ToSlashPath(path)));
    fs::path folder = fs::absolute(fs::path(disk), ec).lexically_normal();
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    bool ok = false;
    const std::vector<platform::DirEntry> entries = ec ? std::vector<platform::DirEntry>() : platform::ListDir(text, &ok);
    // The old items are already gone here, but directory_ is assigned only after this check, so a
    // failure keeps its former value.
    if (ec || !ok || !platform::IsDirectory(text)) {
        LogError("LISTFILE %s: cannot list the folder %s", GetPath().c_str(), path.c_str());
        return;
    }
    directory_ = platform::Utf8ToGbk(text);
    const bool files = extendstyle_ & kListFileFiles;
    AddItem(".", nullptr, itemBkColor_, 0, 0, 0);
    if (text != "/") AddItem("..", nullptr, itemBkColor_, 0, 0, 0);
    for (const auto& e : entries)
        if (e.isDir) AddItem(platform::Utf8ToGbk(e.name), nullptr, itemBkColor_, 0, 0, 0);
    if (files)
        for (const auto& e : entries)
            if (!e.isDir) AddItem(platform::Utf8ToGbk(e.name), nullptr, itemBkColor_, 1, 1, 0);
}

int LISTFILE::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    if (message != kMsgLDoubleClick) return LISTBOX::HandleMessage(message, wparam, lparam);
    // The event handlers fired below may drop the last outside reference to this widget; keep
    // holds it until the method returns.
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    const int hit = ItemAtPoint(LowX(lparam), HighY(lparam));
    if (!IsValid(hit)) return 1;
    if (At(hit).data != 0) {
        if (At(hit).data == 1) {
            SelectItem(hit, true);
            if (extendstyle_ & kListFileFiles) FireEvent(kOnValueChange, UiEventArgs::Of(selected_));
        }
        return 1;
    }
    std::string base = directory_;
    while (!base.empty() && IsSeparator(base.back())) base.pop_back();
    const size_t cut = base.find_last_of('/');
    // The name of the folder being left. Going from "/data/ui" through ".." lists "/data" and then
    // selects "ui" there; when the name is not found, entry 0 is selected.
    const std::string left = cut == std::string::npos ? base : base.substr(cut + 1);
    // The path is joined into a new string first, because ListDirectory clears the items that
    // At(hit) refers to.
    ListDirectory((base.empty() ? std::string() : base) + "/" + At(hit).text);
    UpdateScrollRange();
    int select = FindItemByText(0, left);
    if (select < 0) select = 0;
    SelectItem(select, true);
    if (extendstyle_ & kListFileDirs) FireEvent(kOnValueChange, UiEventArgs::Of(selected_));
    return 1;
}
