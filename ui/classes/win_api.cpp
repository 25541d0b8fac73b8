/*
 * Exposes the widget tree to Lua scripts as a set of global functions. A script call lands in a
 * binding, which reads its arguments through the small helpers at the top, turns a path string
 * into a widget, acts on that widget or on the UI root, and pushes its results, returning their
 * count as Lua requires. Widgets are looked up again on each call, so scripts hold paths and not
 * pointers. A table at the end pairs bindings with their script names; InstallWinApi hands over
 * the registrar that copies this table into a script host.
 */
#include "ui/classes/win_api.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "platform/msgbox.h"
#include "ui/classes/container.h"
#include "ui/classes/edit.h"
#include "ui/classes/multi_edit.h"
#include "ui/classes/tree_ctrl.h"
#include "ui/core/ui_settings.h"
#include "ui/script/script_host.h"
#include "ui/script/script_number.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"
#include "ui/widget/ui_picture.h"
#include "ui/widget/ui_root.h"

namespace {

constexpr const char* kNotFoundCaption = "widget not found!";

// Counts the values on the Lua stack, so it equals the number of arguments only until a binding
// pushes something. A nil that was passed counts too, which tells it apart from an argument left
// out.
int Args(lua_State* L) { return lua_gettop(L); }

// A number argument truncated toward zero; out-of-range values saturate.
int Int(lua_State* L, int i, int def = 0) {
    // lua_isnumber also accepts numeric strings, so "12" reads as 12; a missing argument, nil or a
    // table gives def.
    if (lua_gettop(L) < i || !lua_isnumber(L, i)) return def;
    const double v = lua_tonumber(L, i);
    // Converting NaN or an out-of-range double to int is undefined in C++, so these cases are
    // settled before the cast. NaN gives 0 and not def; 3000000000 gives 2147483647 and -2.7 gives
    // -2.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 does not fit an int before the
    // minus sign applies.
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}
// A property index: its low 32 bits, as script numbers become integers
// elsewhere, so a colour given as a plain number (a text list line's colour)
// keeps its alpha byte.
int32_t Index(lua_State* L, int i) { return lua_gettop(L) >= i && lua_isnumber(L, i) ? TruncToInt32(lua_tonumber(L, i)) : 0; }
// Keeps the fraction and the full range of the script number, for values that Int would cut or
// saturate.
double Num(lua_State* L, int i, double def = 0) { return lua_gettop(L) >= i && lua_isnumber(L, i) ? lua_tonumber(L, i) : def; }
// Follows Lua truth: nil, false and a missing argument are false, and everything else is true, the
// number 0 included. Win_ShowWidget(path, 0) therefore shows the widget.
bool Flag(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
// Copies by length, so zero bytes inside a Lua string survive. A number is accepted and becomes
// text, which also changes that stack slot to a string; other types give an empty string.
std::string Text(lua_State* L, int i) {
    if (lua_gettop(L) < i) return "";
    size_t n = 0;
    const char* s = lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER ? lua_tolstring(L, i, &n) : nullptr;
    return s ? std::string(s, n) : std::string();
}

// A widget argument: a path that names no widget shows the lookup box (which
// only logs in headless runs) and gives null. A non-string is an empty path.
WIDGET* W(lua_State* L, int i) {
    std::string path;
    if (lua_gettop(L) >= i && lua_type(L, i) == LUA_TSTRING) path = lua_tostring(L, i);
    if (path.empty()) {
        platform::ShowMessageBox("widget path is empty", kNotFoundCaption, 0);
        return nullptr;
    }
    WIDGET* w = FindUiWidget(path.c_str());
    if (!w) platform::ShowMessageBox(path.c_str(), kNotFoundCaption, 0);
    return w;
}
// The quiet counterpart of W, for calls where a missing widget is an ordinary answer: a wrong type
// and an unknown path both give null, with no box.
WIDGET* Silent(lua_State* L, int i) {
    if (lua_gettop(L) < i || lua_type(L, i) != LUA_TSTRING) return nullptr;
    return FindUiWidget(lua_tostring(L, i));
}

// The Push helpers return 1, the number of results, so a binding can end with "return
// PushStr(...)".
int PushStr(lua_State* L, const std::string& s) {
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}
int PushNum(lua_State* L, double v) {
    lua_pushnumber(L, v);
    return 1;
}
int PushBool(lua_State* L, bool b) {
    lua_pushboolean(L, b);
    return 1;
}
// The -1 passed to the setters is the new table, which sits on top of the stack and has to be
// there again after each field.
int PushRect(lua_State* L, const Rect& r) {
    lua_newtable(L);
    LuaSetFieldInt(L, "x", r.x, -1);
    LuaSetFieldInt(L, "y", r.y, -1);
    LuaSetFieldInt(L, "w", r.w, -1);
    LuaSetFieldInt(L, "h", r.h, -1);
    return 1;
}
// Null gives an empty path, so queries for the focus, capture or top popup need no check of their
// own when there is none.
std::string PathOf(WIDGET* w) { return w ? w->GetPath() : std::string(); }
std::string ScriptPathOf(WIDGET* w) { return w ? w->GetScriptPath() : std::string(); }
UiRoot* Root() { return GetUiRoot(); }

// ---- tree ----------------------------------------------------------------------

int Win_AddWidget(lua_State* L) {
    WIDGET* parent = W(L, 1);
    const std::string name = Text(L, 2);
    // Paths address widgets by name, so an empty name is refused, and the next line refuses a name
    // that the parent already holds.
    if (!parent || name.empty()) return PushBool(L, false);
    if (FindUiWidget((parent->GetPath() + "." + name).c_str())) return PushBool(L, false);
    // The description is argument 4. Without it nothing is created, and true says only that the
    // parent exists and the name is free.
    if (Args(L) < 4) return PushBool(L, true);
    // The description is the inside of a Lua table. For the name box and the text w=10 the chunk
    // is box={w=10}; which sets a global that ReadGlobal then finds under the same name. It runs
    // in a local host, so that global does not land in the calling script.
    ScriptHost own;
    const std::string chunk = name + "={" + Text(L, 4) + "};";
    if (own.DoString(chunk.c_str()) != ScriptHost::kOk) {
        LogError("Win_AddWidget: the table of %s does not run", name.c_str());
        return PushBool(L, false);
    }
    ScriptTable table(name.c_str());
    table.ReadGlobal(own);
    WIDGET* w = CreateWidgetFromTable(name, &table, parent);
    if (!w) return PushBool(L, false);
    parent->AddChild(w);
    // Gives up the reference that came with creation. It has to follow AddChild: released earlier,
    // the widget could be destroyed before the parent holds it.
    w->Release();
    return PushBool(L, true);
}

int Win_DeleteWidget(lua_State* L) {
    WIDGET* w = W(L, 1);
    // A widget without a parent, such as the root, cannot be deleted this way.
    if (!w || !w->GetParent()) return PushBool(L, false);
    // Holds a reference over the next two steps, since removal from the parent may drop the last
    // other one while w is still in use.
    auto keep = RefPtr<WIDGET>::Share(w);
    w->DenitWalk();
    // The parent is asked for again because DenitWalk runs in between and the widget may no longer
    // have one.
    if (WIDGET* p = w->GetParent()) p->RemoveChild(w);
    return PushBool(L, true);
}

int Win_SaveWidget(lua_State* L) {
    WIDGET* w = W(L, 1);
    const std::string file = Text(L, 2);
    // Checked before the file is opened, since mode "w" empties an existing file and a mistyped
    // widget path would otherwise cost its content.
    if (!w) return 0;
    FILE* f = fopen(file.c_str(), "w");
    if (!f) {
        LogError("Win_SaveWidget: cannot open %s", file.c_str());
        return 0;
    }
    w->WriteAsText(f);
    fclose(f);
    return 0;
}

int Win_GetWidgetInfo(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    const int kind = w->GetKind();
    // A kind outside the name table gives an empty type instead of reading past the array.
    LuaSetFieldString(L, "type", kind >= 0 && kind < kWidgetKindCount ? kWidgetTypeNames[kind] : "", -1);
    LuaSetFieldString(L, "id", w->GetName().c_str(), -1);
    LuaSetFieldString(L, "fatherid", w->GetParent() ? w->GetParent()->GetName().c_str() : "", -1);
    LuaSetFieldNumber(L, "style", w->GetStyle(), -1);
    LuaSetFieldInt(L, "xmoveable", (w->GetStyle() & kStyleMoveX) ? 1 : 0, -1);
    LuaSetFieldInt(L, "ymoveable", (w->GetStyle() & kStyleMoveY) ? 1 : 0, -1);
    LuaSetFieldInt(L, "initlayer", w->initlayer_, -1);
    LuaSetFieldInt(L, "pluslayer", w->pluslayer_, -1);
    LuaSetFieldInt(L, "prelayer", w->Layer(), -1);
    return 1;
}

int Win_SetWidgetInfo(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w || !lua_istable(L, 2)) return 0;
    // The whole style is replaced first and the two move bits are set afterwards, so xmoveable and
    // ymoveable decide those bits whatever style says. Only the value 1 counts as on.
    w->style_ = static_cast<uint32_t>(LuaGetFieldInt(L, "style", 2));
    w->SetStyleBits(kStyleMoveX, LuaGetFieldInt(L, "xmoveable", 2) == 1);
    w->SetStyleBits(kStyleMoveY, LuaGetFieldInt(L, "ymoveable", 2) == 1);
    return 0;
}

int Win_GetTextInfo(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    LuaSetFieldInt(L, "textstyle", w->textstyle_, -1);
    LuaSetFieldInt(L, "textsize", w->textsize_, -1);
    LuaSetFieldString(L, "caption", w->GetText().c_str(), -1);
    return 1;
}

int Win_GetImageInfo(lua_State* L) {
    const std::string name = Text(L, 1);
    int width = 0, height = 0, frames = 0;
    if (!name.empty()) {
        // Adopt takes over the reference that new created, so the picture handle is let go at the
        // end of this block. kLoadNow matters because the sizes are read at once. An empty name
        // skips this and reports zeros.
        auto handle = RefPtr<PictureHandle>::Adopt(new PictureHandle(name, PictureHandle::kLoadNow));
        width = handle->GetWidth();
        height = handle->GetHeight();
        frames = handle->GetFrameCount();
    }
    lua_newtable(L);
    LuaSetFieldInt(L, "width", width, -1);
    LuaSetFieldInt(L, "height", height, -1);
    LuaSetFieldInt(L, "frame", frames, -1);
    return 1;
}

int Win_SetTextInfo(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w || !lua_istable(L, 2)) return 0;
    w->textstyle_ = LuaGetFieldInt(L, "textstyle", 2);
    w->textsize_ = LuaGetFieldInt(L, "textsize", 2);
    // The caption passes through this fixed buffer, terminator included, so this call suits short
    // captions; Win_SetText hands over a string of any length.
    char caption[1024];
    LuaGetFieldString(L, "caption", caption, sizeof caption, 2);
    w->SetText(caption);
    return 0;
}

int Win_SetImageInfo(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w || !lua_istable(L, 2)) return 0;
    // One buffer serves both names, which works because SetPicture is called for the first before
    // the second is read. Slot 0 is the picture Win_SetBackPic sets and slot 1 the one
    // Win_SetCoverPic sets. Both are written on each call, so a script changing one must supply
    // the fields of the other as well.
    char name[260];
    LuaGetFieldString(L, "bkimage", name, sizeof name, 2);
    WIDGET::SetPicture(w->pictures_[0], name);
    w->picturePos_[0] = {LuaGetFieldInt(L, "bkimagex", 2), LuaGetFieldInt(L, "bkimagey", 2)};
    LuaGetFieldString(L, "coverpic", name, sizeof name, 2);
    WIDGET::SetPicture(w->pictures_[1], name);
    w->picturePos_[1] = {LuaGetFieldInt(L, "coverpicx", 2), LuaGetFieldInt(L, "coverpicy", 2)};
    return 0;
}

int Win_SetBufferValue(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return 0;
    // The text is run as a script that must define a global table named buffervalue, as that is
    // the name read back from the local host.
    ScriptHost own;
    const std::string text = Text(L, 2);
    own.DoString(text.c_str());
    ScriptTable node("buffervalue");
    node.ReadGlobal(own);
    UiBufferValueRecord record;
    // The record points at a local table that ends with this function, so the hook has to take
    // what it needs during the call.
    record.node = &node;
    CallUiHook(kHookCustomFromValue, &record, w);
    return 0;
}

int Win_RegisterBuddy(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return 0;
    const int id = Int(L, 2);
    // There are two forms. Four or more arguments are path, id, number, text; with fewer, the
    // number is 0 and the text is the third argument.
    if (Args(L) >= 4)
        w->SetRelation(id, Int(L, 3), Text(L, 4));
    else
        w->SetRelation(id, 0, Text(L, 3));
    return 0;
}

// ---- visibility, state -----------------------------------------------------------

int Win_EndWidget(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->Close(Flag(L, 2));
    return 0;
}
int Win_ShowWidget(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->Show(Flag(L, 2));
    return 0;
}
int Win_ToggleWidget(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return PushBool(L, false);
    // The state before the switch is what the script gets back: true means the widget was visible
    // and has now been hidden.
    const bool was = w->HasVisibleStyle();
    w->Show(!was);
    // The second argument matters only when the widget has just been shown. True moves the focus
    // to it, false selects it without asking for the focus, and leaving it out does neither.
    if (!was && Args(L) >= 2) {
        if (Flag(L, 2)) {
            if (UiRoot* r = Root()) r->SetFocus(w);
        } else {
            w->SetSelected(true);
        }
    }
    return PushBool(L, was);
}
int Win_EnableWidget(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->SetEnabled(Flag(L, 2));
    return 0;
}
int Win_AlignWidget(lua_State* L) {
    WIDGET* w = W(L, 1);
    WIDGET* other = W(L, 2);
    if (w && other) w->AlignTo(other, Int(L, 3), Int(L, 4), Int(L, 5), Int(L, 6));
    return 0;
}
int Win_AlignRect(lua_State* L) {
    // The widget is the third argument here; the first two are the width and height of a rectangle
    // placed at 0,0. Only the aligned position goes back, as two numbers, so a script can place
    // something that is not a widget.
    WIDGET* w = W(L, 3);
    if (!w) {
        lua_pushnumber(L, 0);
        lua_pushnumber(L, 0);
        return 2;
    }
    const Rect r = w->AlignRect(Int(L, 4), Int(L, 5), Int(L, 6), Int(L, 7), Rect{0, 0, Int(L, 1), Int(L, 2)});
    lua_pushnumber(L, r.x);
    lua_pushnumber(L, r.y);
    return 2;
}

void ShowPopupChildren(WIDGET* parent, bool show) {
    if (!parent) return;
    // Show can run code that changes the child list, so the loop walks a snapshot. Children
    // already in the wanted state are left alone.
    for (auto& c : parent->SnapshotChildren())
        if ((c->GetStyle() & kStylePopup) && c->HasVisibleStyle() != show) c->Show(show);
}
int Win_ShowTopMost(lua_State*) {
    if (UiRoot* r = Root()) {
        ShowPopupChildren(r, true);
        ShowPopupChildren(r->GetCurrentScreen(), true);
    }
    return 0;
}
int Win_HideTopMost(lua_State*) {
    if (UiRoot* r = Root()) {
        ShowPopupChildren(r, false);
        ShowPopupChildren(r->GetCurrentScreen(), false);
    }
    return 0;
}
// Searches from the end of the child list and takes the first popup that is visible, enabled and
// open to the mouse, so of several candidates the one added last in the list wins.
WIDGET* LastPopup(WIDGET* parent) {
    if (!parent) return nullptr;
    const auto& kids = parent->Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        WIDGET* c = *it;
        if ((c->GetStyle() & kStylePopup) && c->HasVisibleStyle() && c->IsEnabled() &&
            !(c->GetStyle() & kStyleMouseTransparent))
            return c;
    }
    return nullptr;
}
int Win_GetFirstTopMost(lua_State* L) {
    UiRoot* r = Root();
    WIDGET* w = r ? LastPopup(r) : nullptr;
    // Popups held by the root come before those of the current screen, which is searched only when
    // the root has none.
    if (!w && r) w = LastPopup(r->GetCurrentScreen());
    return PushStr(L, PathOf(w));
}

int Win_IsExist(lua_State* L) { return PushBool(L, Silent(L, 1) != nullptr); }
int Win_IsFocused(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushBool(L, w && w->IsFocused());
}
int Win_IsChildFocused(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushBool(L, w && Root() && w->IsParentOf(Root()->GetFocus()));
}
int Win_IsDescendFocused(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushBool(L, w && Root() && w->IsAncestorOf(Root()->GetFocus()));
}
int Win_IsChildHot(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushBool(L, w && Root() && w->IsParentOf(Root()->GetInputTarget()));
}
int Win_IsDescendHot(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushBool(L, w && Root() && w->IsAncestorOf(Root()->GetInputTarget()));
}
int Win_IsInDescend(lua_State* L) {
    WIDGET* a = W(L, 1);
    WIDGET* b = W(L, 2);
    return PushBool(L, a && b && a->IsAncestorOf(b));
}
int Win_IsAcceptInput(lua_State* L) {
    WIDGET* f = Root() ? Root()->GetFocus() : nullptr;
    return PushBool(L, f && f->IsTextInput());
}
int Win_IsVisible(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushBool(L, w && w->HasVisibleStyle());
}
int Win_IsEnabled(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushBool(L, w && w->IsEnabled());
}
int Win_IsVisibleEx(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushBool(L, w && w->IsShownInTree());
}
int Win_IsEnabledEx(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushBool(L, w && w->IsEnabledInTree());
}
int Win_IsChecked(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushBool(L, w && w->IsChecked());
}
int Win_SetCheck(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->SetChecked(Flag(L, 2));
    return 0;
}
int Win_SetBackPic(lua_State* L) {
    if (WIDGET* w = W(L, 1)) WIDGET::SetPicture(w->pictures_[0], Text(L, 2));
    return 0;
}
int Win_SetCoverPic(lua_State* L) {
    if (WIDGET* w = W(L, 1)) WIDGET::SetPicture(w->pictures_[1], Text(L, 2));
    return 0;
}

// One body serves capture, hot and focus; the template argument picks the setter. No argument
// clears the pointer and one argument sets it, while two or more do nothing. A path that names no
// widget reaches the setter as null and so clears the pointer too.
template <void (UiRoot::*Set)(WIDGET*)>
int SetRootPointer(lua_State* L) {
    UiRoot* r = Root();
    if (!r) return 0;
    if (Args(L) == 0)
        (r->*Set)(nullptr);
    else if (Args(L) == 1)
        (r->*Set)(W(L, 1));
    return 0;
}
int Win_SetCapture(lua_State* L) { return SetRootPointer<&UiRoot::SetCapture>(L); }
int Win_SetHot(lua_State* L) { return SetRootPointer<&UiRoot::SetInputTarget>(L); }
int Win_SetFocus(lua_State* L) { return SetRootPointer<&UiRoot::SetFocus>(L); }

int Win_ActiveSelf(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->SetSelected(true);
    return 0;
}
int Win_AjustSelf(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->Invalidate();
    return 0;
}
int Win_ArrangeSelf(lua_State* L) {
    W(L, 1);
    return 0;
}
// Walks all descendants but aligns only those with the realign style; w itself is not aligned. A
// child is aligned before its own children, so these are placed against its new position and not
// its old one.
void ReAlign(WIDGET* w) {
    for (WIDGET* c : w->Children()) {
        if (c->GetStyle() & kStyleRealignOnResize) c->Align();
        ReAlign(c);
    }
}
int Win_ReAlignChild(lua_State* L) {
    if (WIDGET* w = W(L, 1)) ReAlign(w);
    return 0;
}
int Win_BringToTop(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->SelectInGroup(0);
    return 0;
}
int Win_SelectSelf(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->CheckInGroup();
    return 0;
}
int Win_GetSelect(lua_State* L) {
    WIDGET* w = W(L, 1);
    const int group = Int(L, 2);
    // A missing widget and a negative group both answer -1.
    return PushNum(L, w && group >= 0 ? w->GetCheckedInGroup(group) : -1);
}
int Win_SetSelect(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->CheckGroupMember(Int(L, 2), Int(L, 3));
    return 0;
}

// ---- values and texts ------------------------------------------------------------

int Win_GetValue(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return PushNum(L, 0);
    // Property 10 is read unless the script names another. The value starts at -1, so that is what
    // a script sees when GetProperty leaves the record untouched; a missing widget gives 0
    // instead.
    PropValue p(10, 0, -1.0, "");
    if (Args(L) >= 2) p.id = Int(L, 2);
    if (Args(L) >= 3) p.index = Index(L, 3);
    w->GetProperty(p);
    return PushNum(L, p.value);
}
int Win_SetValue(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return 0;
    // The new value comes second, so the property id and index sit one place later than in
    // Win_GetValue. Win_SetText shifts them in the same way against Win_GetText.
    PropValue p(10, 0, Num(L, 2), "");
    if (Args(L) >= 3) p.id = Int(L, 3);
    if (Args(L) >= 4) p.index = Index(L, 4);
    w->SetProperty(p);
    return 0;
}
int Win_GetText(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return PushStr(L, "");
    PropValue p(400, 0, -1.0, "");
    // The counts are exact: with four or more arguments the id and index are ignored and property
    // 400, index 0, is read.
    if (Args(L) == 2 || Args(L) == 3) p.id = Int(L, 2);
    if (Args(L) == 3) p.index = Index(L, 3);
    w->GetProperty(p);
    // Only the main text of an edit is masked here. The kind is compared first, so the cast is
    // tried on edits alone.
    if (p.id == 400 && w->GetKind() == kKindEdit) {
        auto* e = dynamic_cast<EDIT*>(w);
        // One "*" per byte, whatever the length; the plain text is wiped.
        if (e && e->IsPassword()) {
            const std::string masked(p.text.size(), '*');
            edittext::Wipe(p.text.data(), p.text.size());
            return PushStr(L, masked);
        }
    }
    return PushStr(L, p.text);
}
int Win_SetText(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return 0;
    PropValue p(400, 0, -1.0, Text(L, 2).c_str());
    if (Args(L) == 3 || Args(L) == 4) p.id = Int(L, 3);
    if (Args(L) == 4) p.index = Index(L, 4);
    w->SetProperty(p);
    return 0;
}
int Win_GetTable(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return 0;
    // The widget reads further arguments from the Lua stack and pushes its results there itself;
    // its return value is passed on to Lua as the result count. Win_SetTable works the same way.
    return w->GetTable(Int(L, 2), L);
}
int Win_SetTable(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return 0;
    return w->SetTable(Int(L, 2), L);
}

// ---- geometry -----------------------------------------------------------------------

int Win_GetSize(lua_State* L) {
    WIDGET* w = W(L, 1);
    const Rect r = w ? w->GetRect() : Rect{};
    lua_pushnumber(L, r.w);
    lua_pushnumber(L, r.h);
    return 2;
}
int Win_SetSize(lua_State* L) {
    if (WIDGET* w = W(L, 1)) {
        // SetRectRaw takes a whole rectangle, so the current one is read first to keep the
        // position.
        Rect r = w->GetRect();
        r.w = Int(L, 2);
        r.h = Int(L, 3);
        w->SetRectRaw(r);
    }
    return 0;
}
int Win_GetRect(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) {
        lua_pushnil(L);
        return 1;
    }
    // The selector picks one of four rectangles, the widget's own by default. An unknown selector
    // gives an all-zero table, while a missing widget gives nil, so a script can tell the two
    // apart.
    const int selector = Args(L) >= 2 ? Int(L, 2) : 34;
    Rect r{};
    switch (selector) {
    case 34: r = w->GetRect(); break;
    case 35: r = w->clientRect_; break;
    case 36: r = w->captionRect_; break;
    case 37: r = w->dragRect_; break;
    default: break;
    }
    return PushRect(L, r);
}
int Win_GetCreateRect(lua_State* L) { return PushRect(L, Root() ? Root()->GetScreenRect() : Rect{}); }
int Win_SetRect(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return 0;
    const Rect r{Int(L, 2), Int(L, 3), Int(L, 4), Int(L, 5)};
    const int selector = Args(L) >= 6 ? Int(L, 6) : 34;
    switch (selector) {
    case 34: {
        // The size is stored together with the old position and the move is left to MoveTo.
        // Storing x and y here as well would hide from MoveTo how far the widget travels.
        Rect cur = w->GetRect();
        cur.w = r.w;
        cur.h = r.h;
        w->SetRectRaw(cur);
        w->MoveTo(r.x, r.y);
        break;
    }
    case 35: w->SetClientRectRaw(r); break;
    case 36: w->SetCaptionRectRaw(r); break;
    case 37: w->SetDragRectRaw(r); break;
    default: break;
    }
    return 0;
}
int Win_GetPos(lua_State* L) {
    WIDGET* w = W(L, 1);
    const Rect r = w ? w->GetRect() : Rect{};
    lua_pushnumber(L, r.x);
    lua_pushnumber(L, r.y);
    return 2;
}
int Win_SetPos(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->MoveTo(Int(L, 2), Int(L, 3));
    return 0;
}
int Win_RelativePos(lua_State* L) {
    if (WIDGET* w = W(L, 1)) {
        // The offset counts from the parent's corner: with the parent at 100,50 and the arguments
        // 10,20 the widget goes to 110,70. Without a parent the offset is the position itself.
        const Rect p = w->GetParent() ? w->GetParent()->GetRect() : Rect{};
        w->MoveTo(p.x + Int(L, 2), p.y + Int(L, 3));
    }
    return 0;
}
int Win_MovePos(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->MoveBy(Int(L, 2), Int(L, 3));
    return 0;
}
int Win_ExtendTo(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->DragEdgeTo(Int(L, 2), Int(L, 3), Int(L, 4));
    return 0;
}
int Win_ExtendEdge(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->ResizeEdge(Int(L, 2), Int(L, 3), Int(L, 4));
    return 0;
}
int Win_GetFreeRect(lua_State* L) {
    W(L, 1);
    for (int v : {-1, -1, 0, 0}) lua_pushnumber(L, v);
    return 4;
}
int Win_PullIntoScreen(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->KeepOnScreen();
    return 0;
}
int Win_IsOutScreen(lua_State* L) {
    WIDGET* w = W(L, 1);
    // The overflow bits are split into two results, bits 2 and 3 first and bits 0 and 1 second. A
    // value of 9 (binary 1001) gives 8 and 1. A missing widget gives 0 and 0, the same as one with
    // no overflow.
    const int bits = w ? w->GetScreenOverflow() : 0;
    lua_pushnumber(L, bits & 0xC);
    lua_pushnumber(L, bits & 0x3);
    return 2;
}

// ---- helpers ----------------------------------------------------------------------

int GetColorRGBA(lua_State* L) {
    // The cast goes through 64 bits because a colour with its top bit set does not fit an int.
    // Both 4286611584 and -8355712 hold the bits 0xFF808080 and give a 255 and r, g and b 128.
    const auto c = static_cast<uint32_t>(static_cast<int64_t>(Num(L, 1)));
    lua_newtable(L);
    LuaSetFieldInt(L, "r", static_cast<int>((c >> 16) & 0xFF), -1);
    LuaSetFieldInt(L, "g", static_cast<int>((c >> 8) & 0xFF), -1);
    LuaSetFieldInt(L, "b", static_cast<int>(c & 0xFF), -1);
    LuaSetFieldInt(L, "a", static_cast<int>((c >> 24) & 0xFF), -1);
    return 1;
}
// The inverse of GetColorRGBA, taking r, g, b and an optional alpha that defaults to 255.
// Components are masked and not clamped, so 256 becomes 0. The result is pushed unsigned: 255,
// 128, 0 gives 0xFFFF8000, which a script sees as 4294934528 and not as a negative number.
int GetColorIndex(lua_State* L) {
    const uint32_t a = Args(L) >= 4 ? static_cast<uint32_t>(Int(L, 4)) & 0xFF : 255;
    const uint32_t c = a << 24 | (static_cast<uint32_t>(Int(L, 1)) & 0xFF) << 16 |
                       (static_cast<uint32_t>(Int(L, 2)) & 0xFF) << 8 | (static_cast<uint32_t>(Int(L, 3)) & 0xFF);
    return PushNum(L, static_cast<double>(c));
}
// Keeps the low 32 bits where Int would saturate: 4294967295 becomes -1. The bit functions below
// work on these signed values, so a result with its top bit set reaches the script as a negative
// number.
int32_t Bits(lua_State* L, int i) { return static_cast<int32_t>(static_cast<int64_t>(Num(L, i))); }
int GetBitAnd(lua_State* L) { return PushNum(L, Bits(L, 1) & Bits(L, 2)); }
int GetBitOR(lua_State* L) { return PushNum(L, Bits(L, 1) | Bits(L, 2)); }
// The scripts rely on this being "a and not b", whatever its name says.
int GetBitXOR(lua_State* L) { return PushNum(L, Bits(L, 1) & ~Bits(L, 2)); }
int StringToInt(lua_State* L) {
    const int t = lua_type(L, 1);
    // Only strings and numbers are parsed; anything else gives -1. Parsing stops at the first
    // character that is not part of a number, so "12px" gives 12 and "px" gives 0.
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return PushNum(L, -1);
    return PushNum(L, atoi(lua_tostring(L, 1)));
}

// ---- root queries and diagnostics --------------------------------------------------

int Win_GetWidgetNum(lua_State* L) { return PushNum(L, static_cast<double>(UiLiveWidgets().size())); }
int Win_DumpImage(lua_State* L) {
    const std::string dir = Args(L) >= 1 ? Text(L, 1) : "dump";
    DumpPictures(dir.empty() ? "dump" : dir.c_str());
    return 0;
}
int Win_CancelDrag(lua_State*) {
    CancelUiDrag();
    return 0;
}
// The four style functions read their mask through Bits because Int would damage the top bit:
// 2147483648 would saturate to 2147483647 and so name the 31 other bits instead. They change the
// field directly, without a setter.
int Win_AddStyle(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->style_ |= static_cast<uint32_t>(Bits(L, 2));
    return 0;
}
int Win_RemoveStyle(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->style_ &= ~static_cast<uint32_t>(Bits(L, 2));
    return 0;
}
int Win_AddStyleEx(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->extendstyle_ |= static_cast<uint32_t>(Bits(L, 2));
    return 0;
}
int Win_RemoveStyleEx(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->extendstyle_ &= ~static_cast<uint32_t>(Bits(L, 2));
    return 0;
}
// Stands behind several names in the table, so scripts that call them keep running instead of
// failing on a nil global.
int Win_NoEffect(lua_State*) { return 0; }
int Win_GetEditMode(lua_State* L) { return PushNum(L, 0); }
// Pushes the count first and the table second. Entries start at index 0, which Lua's length
// operator does not count, so scripts need the count and loop from 0 to count - 1.
int PushNameList(lua_State* L, const char* const* names, int count) {
    lua_pushnumber(L, count);
    lua_newtable(L);
    for (int i = 0; i < count; ++i) LuaSetIndexString(L, i, names[i], -1);
    return 2;
}
int Win_GetTypeNames(lua_State* L) { return PushNameList(L, kWidgetTypeNames, kWidgetKindCount); }
int Win_GetSysFuncs(lua_State* L) { return PushNameList(L, kBuiltinEventNames, kBuiltinEventCount); }
int Win_GetScreens(lua_State* L) {
    UiRoot* r = Root();
    const int n = r ? r->GetScreenCount() : 0;
    lua_pushnumber(L, n);
    lua_newtable(L);
    // Numbered from 0 like the name lists. A null screen leaves a gap at its index, so the count
    // can be larger than the number of entries.
    for (int i = 0; i < n; ++i)
        if (WIDGET* s = r->GetScreenAt(i)) LuaSetIndexString(L, i, s->GetName().c_str(), -1);
    return 2;
}
int Win_GetCurScreen(lua_State* L) {
    WIDGET* s = Root() ? Root()->GetCurrentScreen() : nullptr;
    PushStr(L, s ? s->GetName() : "");
    PushStr(L, PathOf(s));
    return 2;
}
int Win_GetDragInfo(lua_State* L) {
    DragInfo d;
    // Without an active drag the record stays at its defaults and each field is reported as -1,
    // which keeps "no drag" distinct from a real index 0.
    if (Root() && Root()->GetDrag().Active()) d = Root()->GetDrag();
    lua_newtable(L);
    LuaSetFieldInt(L, "type", d.Active() ? d.type : -1, -1);
    LuaSetFieldInt(L, "index", d.Active() ? d.index : -1, -1);
    LuaSetFieldInt(L, "itemtype", d.Active() ? d.itemType : -1, -1);
    return 1;
}
int Win_GetCursorInfo(lua_State* L) {
    int x = 0, y = 0;
    const std::string name = Root() ? Root()->GetCursorInfo(x, y) : "";
    lua_newtable(L);
    LuaSetFieldInt(L, "x", x, -1);
    LuaSetFieldInt(L, "y", y, -1);
    LuaSetFieldString(L, "name", name.c_str(), -1);
    return 1;
}
// Builds a plain Lua function for each root getter, so the table needs no separate body per query.
// With kScript the script path is returned, as the names ending in ID ask for; otherwise it is the
// full path. No root or no widget gives an empty string.
template <WIDGET* (UiRoot::*Get)() const, bool kScript>
int RootPath(lua_State* L) {
    WIDGET* w = Root() ? (Root()->*Get)() : nullptr;
    return PushStr(L, kScript ? ScriptPathOf(w) : PathOf(w));
}

// ---- text widgets -------------------------------------------------------------------

WIDGET* TargetOrFocus(lua_State* L, int args) {
    // A path that was given but names nothing yields null and does not fall back to the focus, so
    // a mistyped path cannot act on whatever widget is being edited.
    if (args >= 1 && Args(L) >= 1) return W(L, 1);
    return Root() ? Root()->GetFocus() : nullptr;
}
int Win_OnInsert(lua_State* L) {
    const int n = Args(L);
    // A single argument is the text itself and goes to the focused widget. With two or more, the
    // first is the path, the second the text and the third the insert mode, 1 by default. Widgets
    // that are not text editors are ignored.
    WIDGET* w = n == 1 ? (Root() ? Root()->GetFocus() : nullptr) : W(L, 1);
    const std::string text = Text(L, n == 1 ? 1 : 2);
    const int mode = n >= 3 ? Int(L, 3) : 1;
    if (auto* e = dynamic_cast<edittext::TextEditOps*>(w)) e->InsertText(text, mode);
    return 0;
}
template <int kEvent>
int ClipboardCall(lua_State* L) {
    WIDGET* w = TargetOrFocus(L, Args(L));
    if (!w) return 0;
    // A handler on the widget replaces the built-in operation: the event is fired with an empty
    // text and the clipboard is not touched from here.
    if (w->HasEvent(kEvent)) {
        w->FireEventText(kEvent, "");
        return 0;
    }
    if (auto* e = dynamic_cast<edittext::TextEditOps*>(w)) {
        if (kEvent == kOnPaste) e->Paste();
        if (kEvent == kOnCut) e->Cut();
        if (kEvent == kOnCopy) e->Copy();
    }
    return 0;
}
MULTIEDIT* AsMultiEdit(WIDGET* w) {
    return w && w->GetKind() == kKindMultiEdit ? dynamic_cast<MULTIEDIT*>(w) : nullptr;
}
int Win_EditGetFont(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (MULTIEDIT* m = AsMultiEdit(w)) return PushNum(L, m->GetSelectionFont());
    return PushNum(L, w ? w->textfont_ : 0);
}
int Win_EditGetColor(lua_State* L) {
    WIDGET* w = W(L, 1);
    // Cast to unsigned before it becomes a double, so a colour with a high alpha byte is reported
    // as a positive number.
    if (MULTIEDIT* m = AsMultiEdit(w)) return PushNum(L, static_cast<uint32_t>(m->GetSelectionColor()));
    // Other kinds report their text font, as scripts have always seen.
    return PushNum(L, w ? w->textfont_ : 0);
}
int Win_EditSetFont(lua_State* L) {
    if (MULTIEDIT* m = AsMultiEdit(W(L, 1))) m->SetSelectionFont(Int(L, 2));
    return 0;
}
int Win_EditSetColor(lua_State* L) {
    if (MULTIEDIT* m = AsMultiEdit(W(L, 1))) m->SetSelectionColor(Int(L, 2));
    return 0;
}
int Win_SendMessage(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return 0;
    // Only two codes do anything: 2 delivers a character and 5 a key press, each with 1 as the
    // last argument. The widget is called directly, so it has handled the input by the time the
    // script continues, and its return value is dropped.
    const int message = Int(L, 2);
    if (message == 2) w->OnChar(Int(L, 3), Int(L, 4), 1);
    if (message == 5) w->OnKeyDown(Int(L, 3), Int(L, 4), 1);
    return 0;
}
int Win_ShowMsgBox(lua_State* L) {
    const int n = Args(L);
    if (n < 1 || n > 5 || !Root()) return 0;
    const std::string text = Text(L, 1);
    const std::string title = n >= 2 ? Text(L, 2) : "Message";
    // The sender is looked up only when it was passed; otherwise a short call would bring up the
    // lookup box for an empty path.
    WIDGET* sender = n >= 4 ? W(L, 4) : nullptr;
    Root()->ShowMessageBoxWidget(1, text.c_str(), title.c_str(), n >= 3 ? Int(L, 3) : 0, sender, n >= 5 ? Int(L, 5) : 0);
    return 0;
}

// ---- templates, children, paths, buffers, tips ----------------------------------------

int Win_AddTemplate(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return PushStr(L, "");
    // Two arguments add an instance without a chosen id, three make the one with the given id, and
    // both return its path. Four or more make a whole range of ids and return an empty string.
    const int number = Int(L, 2);
    if (Args(L) >= 4) {
        // Ids run in 64 bits so a range ending at the largest int ends; a
        // script's range makes widgets one by one, so it is kept to what a
        // widget list holds.
        const int64_t first = Int(L, 3);
        int64_t last = Int(L, 4);
        if (last - first + 1 > WIDGETLIST::kMaxItems) {
            LogError("Win_AddTemplate %s: ids %lld..%lld asked, %d made", w->GetPath().c_str(),
                     static_cast<long long>(first), static_cast<long long>(last), WIDGETLIST::kMaxItems);
            last = first + WIDGETLIST::kMaxItems - 1;
        }
        // Both ends are included, so 3 to 5 makes three widgets, while 5 to 4 makes none. The cast
        // back to int is exact because both limits came from ints and the cut above only lowers
        // the last one.
        for (int64_t id = first; id <= last; ++id) w->CreateFromTemplate(number, static_cast<int>(id));
        return PushStr(L, "");
    }
    WIDGET* made = Args(L) == 3 ? w->CreateFromTemplate(number, Int(L, 3)) : w->AddTemplateInstance(number);
    return PushStr(L, PathOf(made));
}
int Win_ClearTemplates(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->RemoveTemplateInstances(Int(L, 2));
    return 0;
}
int Win_GetTemplatesNum(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushNum(L, w ? w->CountTemplateInstances(Int(L, 2)) : 0);
}
int Win_GetNumChild(lua_State* L) {
    WIDGET* w = W(L, 1);
    return PushNum(L, w ? w->GetChildCount() : 0);
}
int Win_GetChildren(lua_State* L) {
    WIDGET* w = W(L, 1);
    const int n = w ? w->GetChildCount() : 0;
    lua_pushnumber(L, n);
    lua_newtable(L);
    // Unlike the screen and type lists, children are numbered from 1, so Lua's length operator and
    // ipairs work on this table.
    for (int i = 0; i < n; ++i) LuaSetIndexString(L, i + 1, w->GetChild(i)->GetPath().c_str(), -1);
    return 2;
}
int Win_PushPathPoint(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return 0;
    MotionPathPoint p;
    p.id = -1;
    p.x = Int(L, 2);
    p.y = Int(L, 3);
    // Flags, alpha and scale may be left out and default to 0, 1 and 1, while a missing x or y
    // counts as 0.
    p.flags = Int(L, 4, 0);
    p.alpha = static_cast<float>(Num(L, 5, 1.0));
    p.scale = static_cast<float>(Num(L, 6, 1.0));
    w->AddPathPoint(p);
    return 0;
}
int Win_ClearPathPoint(lua_State* L) {
    if (WIDGET* w = W(L, 1)) w->ClearPath();
    return 0;
}
int Win_GetCustomBuffer(lua_State* L) {
    WIDGET* w = Silent(L, 1);
    // Taken before the hook runs, because the hook pushes its results straight onto this stack and
    // the growth is their number: from 1 to 3 means two results. No widget, no hook or nothing
    // pushed gives a single nil.
    const int top = lua_gettop(L);
    if (w && HasUiHook(kHookCustomToScript)) {
        CallUiHook(kHookCustomToScript, L, w);
        if (lua_gettop(L) > top) return lua_gettop(L) - top;
    }
    lua_pushnil(L);
    return 1;
}
int Win_SetCustomBuffer(lua_State* L) {
    // The hook gets the Lua state and reads the script's values from it, with the path still at
    // position 1.
    if (WIDGET* w = Silent(L, 1)) CallUiHook(kHookCustomFromScript, L, w);
    return 0;
}
int Win_ShowTooltip(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w) return 0;
    int x = 0, y = 0;
    // The point comes from the script when both coordinates are given and from the cursor
    // otherwise. The same point then picks the item and places the tip.
    if (Args(L) >= 3) {
        x = Int(L, 2);
        y = Int(L, 3);
    } else if (Root()) {
        Root()->GetCursorInfo(x, y);
    }
    w->ShowItemTip(w->GetDragIndexAt(x, y), x, y);
    return 0;
}
int Win_ExtendTreeCtrl(lua_State* L) {
    WIDGET* w = W(L, 1);
    if (!w || w->GetKind() != kKindTreeCtrl) return 0;
    auto* tree = dynamic_cast<TREECTRL*>(w);
    // Numbers are tested separately because Lua treats 0 as true; here 0 closes the first level
    // and any other number that does not truncate to 0 opens it.
    const bool open = lua_type(L, 2) == LUA_TNUMBER ? Int(L, 2) != 0 : Flag(L, 2);
    if (tree) tree->ExpandFirstLevel(open);
    return 0;
}

struct Entry {
    const char* name;
    lua_CFunction function;
};

// The array length is fixed by kWinApiCount. Too many entries do not compile, but too few leave
// null names and functions at the end, which RegisterWinApi would pass on, so the constant has to
// change together with the list.
const Entry kEntries[kWinApiCount] = {
    {"Win_AddWidget", Win_AddWidget}, {"Win_DeleteWidget", Win_DeleteWidget}, {"Win_SaveWidget", Win_SaveWidget},
    {"Win_GetWidgetInfo", Win_GetWidgetInfo}, {"Win_SetWidgetInfo", Win_SetWidgetInfo},
    {"Win_GetTextInfo", Win_GetTextInfo}, {"Win_GetImageInfo", Win_GetImageInfo},
    {"Win_SetTextInfo", Win_SetTextInfo}, {"Win_SetImageInfo", Win_SetImageInfo},
    {"Win_SetBufferValue", Win_SetBufferValue}, {"Win_RegisterBuddy", Win_RegisterBuddy},
    {"Win_EndWidget", Win_EndWidget}, {"Win_ShowWidget", Win_ShowWidget}, {"Win_ToggleWidget", Win_ToggleWidget},
    {"Win_EnableWidget", Win_EnableWidget}, {"Win_AlignWidget", Win_AlignWidget}, {"Win_AlignRect", Win_AlignRect},
    {"Win_ShowTopMost", Win_ShowTopMost}, {"Win_HideTopMost", Win_HideTopMost},
    {"Win_GetFirstTopMost", Win_GetFirstTopMost}, {"Win_IsExist", Win_IsExist}, {"Win_IsFocused", Win_IsFocused},
    {"Win_IsChildFocused", Win_IsChildFocused}, {"Win_IsDescendFocused", Win_IsDescendFocused},
    {"Win_IsChildHot", Win_IsChildHot}, {"Win_IsDescendHot", Win_IsDescendHot}, {"Win_IsInDescend", Win_IsInDescend},
    {"Win_IsAcceptInput", Win_IsAcceptInput}, {"Win_IsVisible", Win_IsVisible}, {"Win_IsEnabled", Win_IsEnabled},
    {"Win_IsVisibleEx", Win_IsVisibleEx}, {"Win_IsEnabledEx", Win_IsEnabledEx}, {"Win_IsChecked", Win_IsChecked},
    {"Win_SetCheck", Win_SetCheck}, {"Win_SetBackPic", Win_SetBackPic}, {"Win_SetCoverPic", Win_SetCoverPic},
    {"Win_SetCapture", Win_SetCapture}, {"Win_SetHot", Win_SetHot}, {"Win_SetFocus", Win_SetFocus},
    {"Win_ActiveSelf", Win_ActiveSelf}, {"Win_AjustSelf", Win_AjustSelf}, {"Win_ArrangeSelf", Win_ArrangeSelf},
    {"Win_ReAlignChild", Win_ReAlignChild}, {"Win_BringToTop", Win_BringToTop}, {"Win_SelectSelf", Win_SelectSelf},
    {"Win_GetSelect", Win_GetSelect}, {"Win_SetSelect", Win_SetSelect}, {"Win_GetValue", Win_GetValue},
    {"Win_SetValue", Win_SetValue}, {"Win_GetText", Win_GetText}, {"Win_SetText", Win_SetText},
    {"Win_GetTable", Win_GetTable}, {"Win_SetTable", Win_SetTable}, {"Win_GetSize", Win_GetSize},
    {"Win_SetSize", Win_SetSize}, {"Win_GetRect", Win_GetRect}, {"Win_GetCreateRect", Win_GetCreateRect},
    {"Win_SetRect", Win_SetRect}, {"Win_GetPos", Win_GetPos}, {"Win_SetPos", Win_SetPos},
    {"Win_RelativePos", Win_RelativePos}, {"Win_MovePos", Win_MovePos}, {"Win_ExtendTo", Win_ExtendTo},
    {"Win_ExtendEdge", Win_ExtendEdge}, {"Win_GetFreeRect", Win_GetFreeRect},
    {"Win_PullIntoScreen", Win_PullIntoScreen}, {"Win_IsOutScreen", Win_IsOutScreen},
    {"GetColorRGBA", GetColorRGBA}, {"GetColorIndex", GetColorIndex}, {"GetBitAnd", GetBitAnd},
    {"GetBitOR", GetBitOR}, {"GetBitXOR", GetBitXOR}, {"StringToInt", StringToInt},
    {"Win_GetWidgetNum", Win_GetWidgetNum}, {"Win_DumpImage", Win_DumpImage}, {"Win_CancelDrag", Win_CancelDrag},
    {"Win_AddStyle", Win_AddStyle}, {"Win_RemoveStyle", Win_RemoveStyle}, {"Win_AddStyleEx", Win_AddStyleEx},
    {"Win_RemoveStyleEx", Win_RemoveStyleEx}, {"Win_ReloadScreen", Win_NoEffect}, {"Win_DebugScreen", Win_NoEffect},
    {"Win_SetEditMode", Win_NoEffect}, {"Win_ToggleConsole", Win_NoEffect}, {"Win_ConsoleInfo", Win_NoEffect},
    {"Win_GetEditMode", Win_GetEditMode}, {"Win_GetTypeNames", Win_GetTypeNames},
    {"Win_GetSysFuncs", Win_GetSysFuncs}, {"Win_GetScreens", Win_GetScreens},
    {"Win_GetCurScreen", Win_GetCurScreen}, {"Win_GetDragInfo", Win_GetDragInfo},
    {"Win_GetCursorInfo", Win_GetCursorInfo},
    {"Win_GetMouseWgtID", RootPath<&UiRoot::GetMouseWidget, true>},
    {"Win_GetMouseWgtPath", RootPath<&UiRoot::GetMouseWidget, false>},
    {"Win_GetNextMouseWgtPath", RootPath<&UiRoot::GetLastMouseWidget, false>},
    {"Win_GetHotID", RootPath<&UiRoot::GetInputTarget, true>},
    {"Win_GetHotPath", RootPath<&UiRoot::GetInputTarget, false>},
    {"Win_GetFocusID", RootPath<&UiRoot::GetFocus, true>}, {"Win_GetFocusPath", RootPath<&UiRoot::GetFocus, false>},
    {"Win_GetCaptureID", RootPath<&UiRoot::GetCapture, true>},
    {"Win_GetCapturePath", RootPath<&UiRoot::GetCapture, false>}, {"Win_OnInsert", Win_OnInsert},
    {"Win_OnPaste", ClipboardCall<kOnPaste>}, {"Win_OnCut", ClipboardCall<kOnCut>},
    {"Win_OnCopy", ClipboardCall<kOnCopy>}, {"Win_EditGetFont", Win_EditGetFont},
    {"Win_EditGetColor", Win_EditGetColor}, {"Win_EditSetFont", Win_EditSetFont},
    {"Win_EditSetColor", Win_EditSetColor}, {"Win_SendMessage", Win_SendMessage},
    {"Win_ShowMsgBox", Win_ShowMsgBox}, {"Win_AddTemplate", Win_AddTemplate},
    {"Win_ClearTemplates", Win_ClearTemplates}, {"Win_GetTemplatesNum", Win_GetTemplatesNum},
    {"Win_GetNumChild", Win_GetNumChild}, {"Win_GetChildren", Win_GetChildren},
    {"Win_PushPathPoint", Win_PushPathPoint}, {"Win_ClearPathPoint", Win_ClearPathPoint},
    {"Win_GetCustomBuffer", Win_GetCustomBuffer}, {"Win_SetCustomBuffer", Win_SetCustomBuffer},
    {"Win_ShowTooltip", Win_ShowTooltip}, {"Win_ExtendTreeCtrl", Win_ExtendTreeCtrl},
};

}  // namespace

// Lets a caller list the names by counting up from 0; an index outside the table gives null.
const char* WinApiName(int index) { return index >= 0 && index < kWinApiCount ? kEntries[index].name : nullptr; }

// Works on the host it is given and keeps no state, so it can fill several hosts with the same
// functions.
void RegisterWinApi(ScriptHost& host) {
    for (const Entry& e : kEntries) host.RegisterGlobal(e.name, e.function);
}

// Only passes the function on; no host gains these globals until RegisterWinApi is called with it.
void InstallWinApi() { SetWinApiRegistrar(RegisterWinApi); }
