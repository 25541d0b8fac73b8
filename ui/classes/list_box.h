#pragma once
// LISTBOX: the list with automatic placement, one item per row down the
// client area ("style" 0x2) or flowing left to right in rows that wrap at
// "contentwidth". LISTFILE: a LISTBOX of a disk folder's entries that walks
// into folders on a double click and reports the chosen entry's path.
#include <string>

#include "ui/classes/list_base.h"

class LISTBOX : public LISTBASE {
public:
    LISTBOX() { SetKind(kKindListBox); }
    void LayoutItems() override;
};

class LISTFILE : public LISTBOX {
public:
    LISTFILE() { SetKind(kKindListFile); }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;

    // Lists the folder named by path (GBK; '\' or '/'; relative to the working
    // folder) without changing the working folder: "." and ".." first, then
    // the folders, then (with "extendstyle" 0x40) the files, names in GBK. A
    // folder that cannot be opened lists nothing and keeps the old directory.
    void ListDirectory(const std::string& path);
    // directory + "/" + the selected entry ("." and ".." add nothing).
    std::string GetSelectedPath() const;
    const std::string& Directory() const { return directory_; }

    std::string directory_;
};
