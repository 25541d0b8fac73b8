#pragma once
// UiRoot: the one top widget. It owns the screens (one current), the
// permanent widgets above them, the mouse cursors and the drag state, holds
// the widgets with focus, mouse, capture, input-method target and top-widget
// role, and routes every keyboard and mouse message of the game window.
#include <map>
#include <string>
#include <vector>

#include "ui/widget/widget.h"

class ScriptHost;
class IDisplay;

class UiRoot : public WIDGET {
public:
    UiRoot();

    // ---- overridden widget operations ----
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    void Update(double seconds) override;
    void PostUpdate(double seconds) override;
    void DrawCovers() override;
    int Draw() override { return 0; }
    void WriteAsText(FILE* file) override;

    // ---- screens ----
    void AddRootChild(WIDGET* widget);
    void SetCurrentScreen(WIDGET* screen);
    void SwitchScreen(const std::string& name);
    void RemoveScreen(const std::string& name);
    void ReloadCurrentScreen();
    int GetScreenCount() const { return static_cast<int>(screens_.size()); }
    WIDGET* GetScreenAt(int index) const;
    WIDGET* GetCurrentScreen() const { return currentScreen_; }
    const std::map<std::string, std::vector<std::string>>& ScreenScripts() const { return screenScripts_; }

    // ---- pointers ----
    void SetFocus(WIDGET* widget);
    void SetCapture(WIDGET* widget);
    void SetInputTarget(WIDGET* widget) { inputTarget_ = widget; }
    void SetTopWidget(WIDGET* widget) { topWidget_ = widget; }
    void SetMouseWidget(WIDGET* widget) { mouseWidget_ = widget; }
    void SetMoveTarget(WIDGET* widget) { moveTarget_ = widget; }
    void SetResizeTarget(WIDGET* widget) { resizeTarget_ = widget; }
    WIDGET* GetFocus() const { return focus_; }
    WIDGET* GetCapture() const { return capture_; }
    WIDGET* GetInputTarget() const { return inputTarget_; }
    WIDGET* GetTopWidget() const { return topWidget_; }
    WIDGET* GetMouseWidget() const { return mouseWidget_; }
    WIDGET* GetLastMouseWidget() const { return lastMouseWidget_; }
    WIDGET* GetMoveTarget() const { return moveTarget_; }
    WIDGET* GetResizeTarget() const { return resizeTarget_; }
    // Called by every widget's destructor: clears each pointer that names it.
    void ForgetDestroyed(const WIDGET* widget);
    // The widget that took the last left press (a double click's second
    // press asks whether it was its first); forgotten once that widget or a
    // parent is hidden, so one shown again is new under the pointer.
    WIDGET* GetLastPress() const { return lastPress_; }
    void ForgetPressWithin(const WIDGET* hidden);

    // ---- input ----
    WIDGET* FindHitWidget(int x, int y);
    // 1 when the UI consumed the message (game message numbers).
    int HandleInput(int message, intptr_t wparam, intptr_t lparam);
    int KeyEvent(int mode, int key, intptr_t flags);
    void CloseTopWidgetOnClick(int x, int y);

    // ---- drag and drop ----
    bool StartDrag(WIDGET* source, int x, int y, int mode);
    bool CancelDrag();
    bool DropOn(WIDGET* target, int x, int y);
    bool AdjustDragCount(bool up);
    const DragInfo& GetDrag() const { return drag_; }
    DragInfo& MutableDrag() { return drag_; }

    // ---- cursors ----
    // A newly chosen cursor plays from its first frame; the one shown keeps its place.
    void SelectCursor(const std::string& name);
    // Makes the named cursor current at a place in its cycle (a playback
    // takes up the recorded session's cursor); false when there is none of
    // that name.
    bool RestoreCursor(const std::string& name, float elapsed);
    AnimatedPicture* GetCurrentCursor() const { return currentCursor_; }
    const std::vector<AnimatedPicture*>& Cursors() const { return cursors_; }
    // The last mouse position and the current cursor's name ("" without one).
    std::string GetCursorInfo(int& x, int& y) const;

    // ---- services ----
    int ShowMessageBoxWidget(int mode, const char* text, const char* title, int id, WIDGET* sender, int tag);
    void ConsolePrint(const char* text);
    void ToggleConsole();
    void DebugCurrentScreen();
    ScriptHost* GetScriptHost() const { return host_; }
    void SetScriptHost(ScriptHost* host);
    Rect GetScreenRect() const { return screenRect_; }
    void SetScreenRect(const Rect& r) { screenRect_ = r; }
    IDisplay* GetDisplay() const { return display_; }
    void SetDisplay(IDisplay* display) { display_ = display; }
    double UiTime() const { return uiTime_; }
    double HoverTime() const { return hoverTime_; }

protected:
    ~UiRoot() override;

private:
    void ReleaseCursors();
    void ReleaseScreens();
    int Send(WIDGET* target, int message, intptr_t wparam, intptr_t lparam);
    int Deliver(WIDGET* target, int message, intptr_t wparam, intptr_t lparam);
    int NoTarget() const { return capture_ ? 1 : 0; }
    int OnMouseMove(intptr_t wparam, int x, int y);
    int OnLeftDown(intptr_t wparam, int x, int y);
    int OnLeftUp(intptr_t wparam, int x, int y);
    int OnRightDown(intptr_t wparam, int x, int y);
    void ChooseCursorAt(int x, int y);

    double uiTime_ = 0, hoverTime_ = 0;
    WIDGET* currentScreen_ = nullptr;
    std::vector<WIDGET*> screens_;
    std::map<std::string, std::vector<std::string>> screenScripts_;
    AnimatedPicture* currentCursor_ = nullptr;
    std::vector<AnimatedPicture*> cursors_;
    WIDGET* topWidget_ = nullptr;
    WIDGET* focus_ = nullptr;
    WIDGET* mouseWidget_ = nullptr;
    WIDGET* lastMouseWidget_ = nullptr;
    WIDGET* capture_ = nullptr;
    WIDGET* moveTarget_ = nullptr;
    WIDGET* resizeTarget_ = nullptr;
    WIDGET* inputTarget_ = nullptr;
    WIDGET* lastPress_ = nullptr;
    int32_t grabOffsetX_ = 0, grabOffsetY_ = 0;
    DragInfo drag_;
    ScriptHost* host_ = nullptr;
    Rect screenRect_;
    IDisplay* display_ = nullptr;
    bool focusReentry_ = false;
};

// The global root: null before LoadUi and after DestroyUi.
UiRoot* GetUiRoot();
void SetUiRoot(UiRoot* root);
