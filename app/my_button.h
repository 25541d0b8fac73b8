#pragma once
// The replay player window's owner-drawn control button: its states, the
// bitmap and colours it paints with, its tooltip and right-button dragging.
// The window it decorates is reached through IButtonWindow, so the button's
// rules hold whatever toolkit the player window uses.
#include <cstdint>
#include <string>

struct ButtonRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// What the button needs of its window, its parent and the tooltip control.
class IButtonWindow {
public:
    virtual ~IButtonWindow() = default;
    virtual bool LoadBitmap(int resourceId, int* width, int* height) = 0;
    virtual void Invalidate() = 0;
    virtual ButtonRect GetRect() = 0;  // in screen coordinates
    virtual void MoveTo(int x, int y, int width, int height) = 0;  // in the parent's client area
    virtual bool CreateTooltip() = 0;
    virtual bool HasTool() = 0;
    virtual void DeleteTool() = 0;
    virtual bool AddTool(const std::string& text) = 0;
    virtual void DebugText(const char* text) = 0;
};

// The parent's frame: caption height, border width and edge width (0 when
// the parent has none of them) and its window origin on the screen.
struct ButtonParentFrame {
    int originX = 0, originY = 0;
    int captionHeight = 0;
    int borderWidth = 0;
    int edgeWidth = 0;
};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

class CMyButton {
public:
    enum class Face { Plain, Normal, Hover, Pressed, Disabled };
    static constexpr int kGradientSteps = 64;

    CMyButton() = default;
    virtual ~CMyButton() = default;

    bool Attach(IButtonWindow* window, const ButtonParentFrame& parent);
    bool SetBitmaps(int normalId, int hoverId, int pressedId, int disabledId, bool resizeToBitmap);
    bool SetTooltip(const char* text);
    bool SetCaption(const char* text, uint32_t colour);
    bool SetCaptionText(const char* text) { return SetCaption(text, 0); }
    void SetDraggable(bool on) { dragAllowed_ = on; }
    void SetFocusFrame(bool on) { focusFrame_ = on; }
    void SetUserValue(int v) {
        if (v != 0) userValue_ = v;
    }
    // The subclass procedure; cursorX/Y are the screen position for mouse messages.
    // Returns the message's answer (paint 0, erase 1; others go on to the
    // previous procedure, answered 0 here).
    intptr_t WindowProc(uint32_t message, uintptr_t wParam, int cursorX, int cursorY);

    // What a paint shows: the bitmap face, or Plain for the drawn button.
    Face PaintFace() const;
    // The caption's colour: the text colour, or the system grey when disabled.
    uint32_t CaptionColour(uint32_t systemGrey) const;
    // Brush i of the gradient for the current hover and focus state, and the
    // brush of row y in a rectangle from top of that height.
    Rgb GradientColour(int i) const;
    static int GradientIndexForRow(int y, int top, int height);
    // Frame lines left, right, top, bottom: whether they are drawn, and with
    // the normal or the focused colours.
    bool DrawsFrameLines() const { return focusFrame_ && (hovered_ || focus_); }
    bool UsesFocusedPens() const { return focus_ && !hovered_; }
    static const Rgb* NormalPenColours();   // 4 colours
    static const Rgb* FocusedPenColours();  // 4 colours

    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    bool enabled() const { return enabled_; }
    bool dragging() const { return rightDragging_; }
    const std::string& caption() const { return caption_; }
    const std::string& tooltip() const { return tooltip_; }
    void SetFocus(bool on) { focus_ = on; }

private:
    IButtonWindow* window_ = nullptr;
    ButtonParentFrame parent_;
    bool hovered_ = false, pressed_ = false, enabled_ = true, focus_ = false;
    bool bitmapsLoaded_ = false, rightDragging_ = false, dragAllowed_ = false, focusFrame_ = false;
    bool tooltipCreated_ = false;
    bool bitmapFaces_[4] = {false, false, false, false};
    uint32_t textColour_ = 0;
    std::string caption_;
    std::string tooltip_;
    int userValue_ = 0;
    int clickX_ = 0, clickY_ = 0;
    int dragStartX_ = 0, dragStartY_ = 0;
    ButtonRect dragStartRect_;
};
