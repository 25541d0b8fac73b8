#pragma once
// WIDGET: the base of every element of the script-built interface.
//
// How to add a widget class (the widget classes register into the factory
// without touching this core):
//   1. Derive from WIDGET (or a built-in class), set the kind in the
//      constructor (SetKind) and override the virtual operations it changes.
//      Overrides of ResetProperties, LoadProperties, SetProperty, GetProperty,
//      Draw, Update and PostUpdate call the base version for what the base
//      owns; the destructor ends in the base destructor automatically.
//   2. Register it once at start-up: RegisterWidgetClass(kind, keyword,
//      [] { return new MyClass; }) (ui_loader.h). The keyword is the "type"
//      of a widget table; the kind is the class's index in kWidgetTypeNames.
//
// Widgets are reference counted: a new widget holds one reference (the
// creator's); AddChild takes another; the tree is the only owner once the
// creator released its own. The state, style and rectangle fields follow the
// UI scripts' property keys (widget_properties.cpp).
//
// The implementation is split by concern: widget.cpp (tree, names, state),
// widget_properties.cpp, widget_events.cpp, widget_input.cpp,
// widget_layout.cpp, widget_draw.cpp, widget_update.cpp, widget_relations.cpp.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "gfx/rect.h"
#include "gfx/ref_object.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_event_args.h"
#include "ui/widget/ui_hooks.h"
#include "ui/widget/ui_picture.h"

class ScriptTable;
class ScriptValue;
class IDisplay;
struct lua_State;
class WIDGET;

// Widget kinds: the index into kWidgetTypeNames, also the factory keyword.
enum WidgetKind : int32_t {
    kKindWidget = 0, kKindButton = 1, kKindCheck = 2, kKindSpin = 3, kKindTabWin = 4, kKindTabList = 5,
    kKindLabel = 6, kKindEdit = 7, kKindKeyEdit = 8, kKindMenu = 9, kKindConsole = 10, kKindScreen = 11,
    kKindDialog = 12, kKindSysDialog = 13, kKindPicLabel = 14, kKindPicker = 15, kKindListBox = 16,
    kKindListBase = 17, kKindListFile = 18, kKindWidgetList = 19, kKindContainer = 20, kKindSwitcher = 21,
    kKindShaper = 22, kKindProgressBar = 23, kKindChangeBar = 24, kKindScrollBar = 25, kKindComboBox = 26,
    kKindMessageBox = 27, kKindRichEdit = 28, kKindMultiEdit = 29, kKindTextList = 30, kKindTreeCtrl = 31,
    kKindRoot = 32,
};
constexpr int kWidgetKindCount = 33;
extern const char* const kWidgetTypeNames[kWidgetKindCount];

// State flags.
enum : uint32_t {
    kStateHot = 0x1, kStatePressed = 0x2, kStateFocused = 0x4, kStateDisabled = 0x8, kStateChecked = 0x10,
    kStateDenit = 0x20, kStateMoving = 0x40, kStateVisible = 0x80, kStateSorted = 0x100,
    kStateInvalid = 0x400, kStateEventsOn = 0x800, kStateSelected = 0x1000, kStateDirty = 0x2000,
    kStateTipPending = 0x4000, kStatePathPaused = 0x8000, kStatePathBackwards = 0x10000,
    kStateSizeChanged = 0x20000, kStateImeOn = 0x40000,
};
// Style bits.
enum : uint32_t {
    kStyleClipSelf = 0x8, kStyleClipChildren = 0x10, kStyleClipClient = 0x20, kStyleTopWidget = 0x100,
    kStyleMoveX = 0x200, kStyleMoveY = 0x400, kStyleSizeX = 0x800, kStyleSizeY = 0x1000,
    kStyleMouseTransparent = 0x2000, kStylePopup = 0x4000, kStyleAlphaHit = 0x8000,
    kStyleDragRectInverted = 0x10000, kStyleFromTemplate = 0x20000, kStyleFollowResize = 0x80000,
    kStylePassThrough = 0x100000, kStyleEditable = 0x200000, kStyleHookPixel = 0x400000,
    kStyleCloseStaysShown = 0x800000, kStyleOwnOpacity = 0x1000000, kStyleHookCustomDraw = 0x2000000,
    kStyleHookItemDraw = 0x4000000, kStyleDisabledWithParent = 0x10000000, kStyleRealignOnResize = 0x20000000,
    kStyleSelectSetsCustom = 0x40000000, kStyleEffectHooks = 0x80000000u,
};
// Internal messages of HandleMessage.
enum : int {
    kMsgChar = 2, kMsgKeyDown = 5, kMsgKeyUp = 6, kMsgLButtonDown = 7, kMsgLButtonUp = 8, kMsgLDoubleClick = 9,
    kMsgRButtonDown = 10, kMsgRButtonUp = 11, kMsgMouseMove = 12, kMsgMouseEnter = 13, kMsgMouseLeave = 14,
    kMsgFocusGained = 15, kMsgFocusLost = 16, kMsgWheel = 18, kMsgTooltip = 19,
};
// Built-in event indexes (names in order; 45 and up come from "AllScript").
enum UiEvent : int {
    kOnInit = 0, kOnDenit, kOnLoad, kOnClick, kOnDBClick, kOnRClick, kOnLBtnDown, kOnEscape, kOnEnter, kOnTab,
    kOnChar, kOnKeyDown, kOnCopy, kOnCut, kOnPaste, kOnOk, kOnCancel, kOnUpdate, kOnValueChange, kOnSelfShow,
    kOnSelfHide, kOnAlphaHide, kOnCheck, kOnGainFocus, kOnLostFocus, kOnMsgBoxOk, kOnMsgBoxCancel, kOnMouseIn,
    kOnMouseOut, kOnDragEnter, kOnDragLeave, kOnPathCommand, kOnTimer, kOnCaptureRelay, kOnFocusRelay,
    kOnHotRelay, kOnParseTooltip, kOnParseInfotip, kOnOutScreen, kOnAreaWake, kOnEdgeAjust, kOnQueryDirty,
    kOnQueryLock, kOnError, kOnDebug,
};
constexpr int kBuiltinEventCount = 45;
extern const char* const kBuiltinEventNames[kBuiltinEventCount];

// Relation ids.
enum : int {
    kRelTip = 1, kRelMsgBox = 2, kRelConsole = 3, kRelHost = 4, kRelInfo = 5, kRelBuddy = 6,
    kRelPrimaryScroll = 7, kRelSecondScroll = 8, kRelBlock = 9,
};

struct UiPoint {
    int32_t x = 0, y = 0;
    bool operator==(const UiPoint&) const = default;
};

struct WidgetRelation {
    int32_t flags = 0;  // 0x1 ask the parent, 0x2 the current screen, 0x4 the root
    std::string path;
    WIDGET* widget = nullptr;  // cached; trusted only while the same widget is alive
    uint64_t serial = 0;       // the cached widget's serial, so a new widget at a reused address is not taken
};

struct EventBinding {
    int16_t index = 0;
    std::string handler;  // empty: the widget's script path + "." + event name
    // The expression last built for a default handler, valid while the tree
    // generation it was built in lasts (paths change only with the tree).
    mutable std::string resolved;
    mutable uint64_t resolvedGeneration = 0;
};

// Bumped whenever a widget's path or the event names can change.
uint64_t UiTreeGeneration();
void BumpUiTreeGeneration();

// A key record of the accelerators: all five bytes must match.
struct AccelKey {
    uint8_t key = 0, shift = 0, ctrl = 0, alt = 0, mode = 0;
    bool operator==(const AccelKey&) const = default;
};
struct Accelerator {
    AccelKey key;
    char handler[128] = {};
};

// A point of a widget's motion path (not the map's path points of gfx/path:
// both live in one program, so the names must differ).
struct MotionPathPoint {
    int32_t id = 0, x = 0, y = 0, flags = 0;
    float alpha = 0, scale = 0;
    int32_t w = 0, h = 0;
};

struct FrameScheme {
    int32_t first[4] = {0, 0, 0, 0};
    int32_t last[4] = {0, 0, 0, 0};
};

struct WidgetShape {
    int32_t include = 0;
    int32_t kind = 0;  // 2 triangle; any other a rectangle
    int32_t v[8] = {};
};

// A widget's typed record for the game's pictures: `kind` (the layout's
// "custombuffer") says which picture and which fields; the game grows `data`
// to the kind's layout (GrowCustomBuffer) and `used` is the size in use.
struct CustomBuffer {
    int32_t kind = -1;
    int32_t used = 0;
    std::vector<uint8_t> data;
};

// The operations that game code of other layers calls.
class IWidget : public RefObject {
public:
    virtual bool IsPressed() const = 0;
    virtual bool IsHot() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual bool IsFocused() const = 0;
    virtual bool IsChecked() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual std::string GetScriptPath() const = 0;
    virtual std::string GetPath() const = 0;
    virtual CustomBuffer& GetCustomBuffer() = 0;
    virtual int GetQueryType() const = 0;
    virtual int GetQueryIndex() const = 0;
    virtual int GetDragType() const = 0;
    virtual int GetDragIndex() const = 0;
    virtual int GetHostType() const = 0;
    virtual int GetHostIndex() const = 0;
    virtual int GetCustomState() const = 0;
    virtual int GetCustomStyle() const = 0;
    virtual int GetCustomId() const = 0;
    virtual int GetCustomType() const = 0;
    virtual int GetCustomIndex() const = 0;
    virtual const std::string& GetCustomName() const = 0;
    virtual const std::string& GetCustomText() const = 0;
    virtual const std::string& GetCustomString() const = 0;
    virtual Rect GetRect() const = 0;
    virtual Rect GetClientRect() const = 0;
    virtual Rect GetCaptionRect() const = 0;
    virtual Rect GetDragRect() const = 0;
    virtual double GetRenderFactor() const = 0;
    virtual double GetScaleFactor() const = 0;
    virtual int GetKind() const = 0;
    virtual uint32_t GetState() const = 0;
    virtual uint32_t GetStyle() const = 0;
    virtual uint32_t GetPattern() const = 0;
    virtual uint32_t GetExtendStyle() const = 0;
    virtual void SetProperty(const PropValue& value) = 0;
    virtual void GetProperty(PropValue& value) = 0;
    virtual int GetChildCount() const = 0;
    virtual WIDGET* GetChild(int index) const = 0;
    virtual WIDGET* GetParent() const = 0;
    virtual const std::vector<Accelerator>& GetAccelerators() const = 0;
};

class WIDGET : public IWidget {
public:
    WIDGET();

    // ---- IWidget ----
    bool IsPressed() const override { return state_ & kStatePressed; }
    bool IsHot() const override { return state_ & kStateHot; }
    bool IsEnabled() const override { return !(state_ & kStateDisabled); }
    bool IsFocused() const override { return state_ & kStateFocused; }
    bool IsChecked() const override { return state_ & kStateChecked; }
    const std::string& GetName() const override { return name_; }
    std::string GetScriptPath() const override;
    std::string GetPath() const override;
    CustomBuffer& GetCustomBuffer() override { return customBuffer_; }
    int GetQueryType() const override { return querytype_; }
    int GetQueryIndex() const override { return queryindex_; }
    int GetDragType() const override { return dragtype_; }
    int GetDragIndex() const override { return dragindex_; }
    int GetHostType() const override { return hosttype_; }
    int GetHostIndex() const override { return hostindex_; }
    int GetCustomState() const override { return customstate_; }
    int GetCustomStyle() const override { return customstyle_; }
    int GetCustomId() const override { return customid_; }
    int GetCustomType() const override { return customtype_; }
    int GetCustomIndex() const override { return customindex_; }
    const std::string& GetCustomName() const override { return customname_; }
    const std::string& GetCustomText() const override { return customtext_; }
    const std::string& GetCustomString() const override { return customstring_; }
    Rect GetRect() const override { return rect_; }
    Rect GetClientRect() const override { return Offset(clientRect_); }
    Rect GetCaptionRect() const override { return Offset(captionRect_); }
    Rect GetDragRect() const override { return Offset(dragRect_); }
    double GetRenderFactor() const override { return renderFactor_; }
    double GetScaleFactor() const override { return scalefactor_; }
    int GetKind() const override { return kind_; }
    uint32_t GetState() const override { return state_; }
    uint32_t GetStyle() const override { return style_; }
    uint32_t GetPattern() const override { return pattern_; }
    uint32_t GetExtendStyle() const override { return extendstyle_; }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    int GetChildCount() const override { return static_cast<int>(children_.size()); }
    WIDGET* GetChild(int index) const override { return children_[static_cast<size_t>(index)]; }
    WIDGET* GetParent() const override { return parent_; }
    const std::vector<Accelerator>& GetAccelerators() const override { return accelerators_; }

    // ---- input, focus and visibility (widget_input.cpp) ----
    virtual bool HitTest(int x, int y);
    virtual uint32_t GetPixelAt(int x, int y);
    virtual bool WantsInputMethod() const { return false; }
    virtual bool IsTextInput() const { return false; }
    virtual WIDGET* FindChild(const std::string& path, size_t start);
    virtual WIDGET* WidgetAt(int x, int y);
    virtual int HandleMessage(int message, intptr_t wparam, intptr_t lparam);
    virtual int OnChar(int ch, int flags, int repeat);
    virtual int OnKeyDown(int key, int flags, int repeat);
    virtual void FireOk();
    virtual void FireCancel();
    virtual void Close(bool ok);
    virtual void GainFocus();
    virtual void LoseFocus();
    // The cursor name for the point; "" for none.
    virtual std::string GetCursor(int x, int y);
    // Bit 0: a left-click link, bit 1: a right-click link under the point.
    virtual int IsLinkAt(int x, int y, TagRecord* link);
    virtual int GetLinkText(std::string& out) {
        out.clear();
        return 0;
    }
    virtual int GetTable(int, lua_State*) { return 0; }
    virtual int SetTable(int, lua_State*) { return 0; }
    virtual void SetChecked(bool checked);
    void Show(bool shown);
    void SetEnabled(bool enabled);
    bool IsHitVisible() const;
    bool IsShownInTree() const;
    bool IsEnabledInTree() const;
    bool IsParentOf(const WIDGET* widget) const { return widget && widget->parent_ == this; }
    bool IsAncestorOf(const WIDGET* widget) const;
    // The same two tests against the widget the root last found under the mouse.
    bool IsParentOfMouseWidget() const;
    bool IsAncestorOfMouseWidget() const;
    bool HasVisibleStyle() const { return state_ & kStateVisible; }

    // ---- tree (widget.cpp) ----
    virtual void AddChild(WIDGET* child);
    virtual void RemoveChild(WIDGET* child);
    WIDGET* FindByPath(const std::string& path);
    WIDGET* FindChildByName(const std::string& name) const;
    const std::vector<WIDGET*>& Children() const { return children_; }
    // The children with a reference each: walks that run script use it, so a
    // handler that changes the tree cannot free what the walk still visits.
    std::vector<RefPtr<WIDGET>> SnapshotChildren() const;
    void SetName(const std::string& name) {
        name_ = name;
        BumpUiTreeGeneration();
    }
    virtual void SetText(const std::string& text) { caption_ = text; }
    virtual std::string GetText() const { return caption_; }
    const std::string& Caption() const { return caption_; }
    virtual std::string GetTipText(int index);
    virtual void SetTipText(const std::string& text, int index);
    int Layer() const;
    void SortChildrenByLayer();
    void SortChildrenBy(int32_t WIDGET::*field);
    void LoadCompleteWalk();
    void InitWalk();
    void DenitWalk();
    void SetStyleBits(uint32_t bits, bool on) { style_ = on ? (style_ | bits) : (style_ & ~bits); }
    void SetStateBits(uint32_t bits, bool on) { state_ = on ? (state_ | bits) : (state_ & ~bits); }
    void SetKind(int32_t kind) { kind_ = kind; }
    void SetRectRaw(const Rect& r) { rect_ = r; }
    void SetClientRectRaw(const Rect& r) { clientRect_ = r; }
    void SetCaptionRectRaw(const Rect& r) { captionRect_ = r; }
    void SetDragRectRaw(const Rect& r) { dragRect_ = r; }
    // Child rectangle number n (relative to this widget); the list grows to it.
    void SetChildRect(int n, const Rect& r);
    UiPoint GetCaptionOffset(int row) const;
    const std::string& GetCursorName() const { return cursorName_; }
    void SetCursorName(const std::string& name) { cursorName_ = name; }
    int32_t SoundId(int index) const { return index >= 0 && index < 9 ? soundIds_[index] : -1; }
    void PlaySound(int index);

    // ---- properties (widget_properties.cpp) ----
    virtual void LoadProperties(const ScriptTable& table, WIDGET* parent);
    virtual void ResetProperties();
    virtual void WriteScriptText(FILE* file);
    virtual void WriteAsText(FILE* file);
    void SetScriptText(const std::string& text) { scriptText_ = text; }
    // Loads a picture by name into slot; "" releases it.
    static void SetPicture(PicturePtr& slot, const std::string& name);

    // ---- events (widget_events.cpp) ----
    virtual void LoadEvents(const ScriptTable& table);
    bool HasEvent(int index) const;
    // Runs the bound handler with typed arguments; -1 without a binding,
    // before events are enabled, without a root, or when it gives no number.
    int FireEvent(int index, const UiEventArgs& args = UiEventArgs());
    // The same with arguments as Lua source text (a valid argument list).
    int FireEventText(int index, const std::string& argText);
    virtual void OnLoadDone();
    virtual void OnInitDone();
    virtual void OnDenitDone();
    virtual int RelayDragEnter();
    virtual int RelayDragLeave();
    const std::vector<EventBinding>& Events() const { return events_; }
    // The handler expression of a binding (default one filled in).
    const std::string& HandlerExpression(const EventBinding& binding) const;

    // ---- layout (widget_layout.cpp) ----
    void MoveBy(int dx, int dy);
    void MoveTo(int x, int y) { MoveBy(x - rect_.x, y - rect_.y); }
    void SetX(int x) { MoveBy(x - rect_.x, 0); }
    void SetY(int y) { MoveBy(0, y - rect_.y); }
    void SetRectLTRB(int l, int t, int r, int b) { rect_ = {l, t, r - l, b - t}; }
    void SetRectRelative(int l, int t, int r, int b, const WIDGET* reference);
    Rect GetRelativeRect() const;
    void Align();
    void AlignTree();
    Rect AlignRect(int rectFlags, int alignstyle, int marginh, int marginv, const Rect& target) const;
    void AlignTo(WIDGET* reference, int rectFlags, int alignstyle, int marginh, int marginv);
    virtual bool SnapChild(int& x, int& y, WIDGET* child);
    virtual int Notify(int code, intptr_t a, intptr_t b);
    int GetEdgeHit(int x, int y) const;
    int ResizeWidth(int delta, int follow);
    int ResizeHeight(int delta, int follow);
    void ResizeEdge(int delta, int edge, int follow);
    void DragEdgeTo(int c, int edge, int follow);
    int GetScreenOverflow() const;
    void KeepOnScreen();
    void CheckScreenEdge();
    virtual void OnSizeChanged();
    void SetSizingEdges(int edges) { sizingEdges_ = edges; }
    bool IsMovable() const { return style_ & (kStyleMoveX | kStyleMoveY); }
    bool InMoveArea(int x, int y) const;
    // The item drag/drop rectangle tests (modes of "itemdragflag"/"itemdropflag").
    bool TestItemRect(int mode, int x, int y) const;

    // ---- drawing (widget_draw.cpp) ----
    void DrawTree();
    virtual int Draw();
    virtual void DrawChildren();
    virtual void DrawCovers();
    virtual void DrawCaption();
    virtual void DrawFrame();
    virtual void DrawDebug();
    virtual uint32_t ApplyRenderFactor(uint32_t colour) const;
    virtual void Invalidate() { state_ |= kStateInvalid; }
    bool IsDrawable() const;
    // Diagnostic: draws the drawable subtree widget by widget and writes one
    // tab-indented line per widget with the cycles and milliseconds its
    // DrawTree took (children included, so they are drawn more than once).
    void DrawProfile(FILE* out, int depth);
    void DrawNinePatch();
    void DrawHookLayers();

    // ---- update (widget_update.cpp) ----
    void UpdateTree(double seconds);
    virtual void Update(double seconds);
    virtual void PostUpdate(double seconds);
    virtual void ApplyPathPoint(const MotionPathPoint& point);
    virtual void PathPointReached(const MotionPathPoint& point);
    virtual void InterpolatePath(const MotionPathPoint& point, double t);
    virtual void ResetFrameSchemes();
    virtual void BeforeFrameAdvance() {}
    virtual void AdvanceFrame();
    virtual void WrapFrame();
    void AddPathPoint(const MotionPathPoint& point);
    void ClearPath() { path_.clear(); }
    void SetFrameScheme(int index);
    void AddFrameScheme(const FrameScheme& scheme);
    void StepOpacity();
    int VisualRow() const;
    void AddMonitor(int id, int index);
    int32_t CurrentFrame() const { return frame_; }
    const std::deque<MotionPathPoint>& Path() const { return path_; }
    double AlphaFactor() const { return alphafactor_; }
    // The layout's "drawcolor".
    uint32_t DrawColor() const { return colors_[1]; }

    // ---- relations, templates, groups, drag and drop, tips, accelerators ----
    void SetRelation(int id, int flags, const std::string& path, WIDGET* widget = nullptr);
    WIDGET* GetRelation(int id);
    virtual void LoadRelations(const ScriptTable& table, WIDGET* parent);
    void SetDefaultRelations();
    WIDGET* CreateFromTemplate(int number, int id);
    WIDGET* AddTemplateInstance(int number) { return CreateFromTemplate(number, CountTemplateInstances(number)); }
    int CountTemplateInstances(int number) const;
    void RemoveTemplateInstances(int number);
    void CheckInGroup();
    void CheckGroupMember(int groupid, int index);
    int GetCheckedInGroup(int groupid) const;
    WIDGET* FindGroupMember(int groupid, int index) const;
    virtual void SetSelected(bool selected);
    virtual void SelectInGroup(int);
    WIDGET* NextTabSibling() const;
    WIDGET* NextTabChild() const;
    virtual DragInfo GetDragInfo(int x, int y);
    virtual bool AcceptDrop(int x, int y);
    virtual int DrawDragItem(int x, int y, int w, int h, const UiItemIds& ids, int count, int flag);
    virtual int GetDragIndexAt(int x, int y);
    // avoid: the rectangle the tip keeps clear of besides the cursor (the widget's own when null).
    bool ShowItemTip(int index, int mouseX, int mouseY, const Rect* avoid = nullptr);
    bool ShowInfoTip(int index);
    void HideTip();
    virtual WIDGET* FindAccelOwner(const AccelKey& key);
    bool RunAccelerator(const AccelKey& key, int keyCode, int flags);

    // A number no other widget of this run carries.
    uint64_t Serial() const { return serial_; }
    // The widget, when it is still the one that carried the serial.
    static bool IsSameLiveWidget(const WIDGET* widget, uint64_t serial);

    // ---- for the root and derived classes ----
    void ForgetWidget(const WIDGET* widget);  // relations caches
    IDisplay* Display() const;
    int32_t groupid_ = -1, groupstop_ = -1, tabstop_ = -1, childstop_ = -1;
    int32_t alignid_ = -1;

protected:
    ~WIDGET() override;
    Rect Offset(const Rect& r) const { return {rect_.x + r.x, rect_.y + r.y, r.w, r.h}; }
    void ReadRectKeys(const ScriptTable& table, WIDGET* parent);
    void ReadPictureKeys(const ScriptTable& table);
    void ReadAnimationKeys(const ScriptTable& table);
    void ClearOwnedLists();
    void ResizeCommon(int delta, bool horizontal, int follow);

public:
    // Fields are public to the framework's own files and derived classes
    // through these names; scripts reach them through properties.
    std::map<int, WidgetRelation> relations_;
    double renderFactor_ = 1.0;
    WIDGET* parent_ = nullptr;
    std::vector<WIDGET*> children_;
    int32_t kind_ = kKindWidget;
    std::string name_, caption_;
    UiPoint captionOffsets_[4];
    int32_t tippos_[4] = {0, 0, -1, -1};
    std::string tipText_;
    int32_t tipflag_ = 0;
    float idletime_ = 0;
    std::string scriptText_;
    std::string cursorName_ = "Normal", horizonCursor_ = "Horizon", verticalCursor_ = "Vertical";
    PicturePtr patches_[9];
    int32_t patchInsets_[4] = {0, 0, 0, 0};
    PicturePtr adornments_[8];
    UiPoint adornmentPos_[8];
    // 0 background, 1 cover, 2 effect, 3 checked cover, 4 hot cover.
    PicturePtr pictures_[5];
    UiPoint picturePos_[5];
    int32_t soundIds_[9];
    int32_t drawflag_ = 0;
    // 0 background, 1 draw, 2 focus, 3 edge, 4 magic, 5 link.
    uint32_t colors_[6];
    uint32_t state_ = kStateVisible;
    int32_t frame_ = 0, effectFrame_ = 0;
    int32_t querytype_ = -1, queryindex_ = -1, dragtype_ = -1, dragindex_ = -1, hosttype_ = -1, hostindex_ = -1;
    int32_t initlayer_ = 100, pluslayer_ = 10000, sequence_ = 0;
    int32_t updatemute_ = 0, edgecheck_ = 0, sizingEdges_ = 0, ajustedge_ = 0, ajustflag_ = 0, edgethick_ = 4;
    std::vector<UiPoint> edges_[4];  // top, bottom, left, right
    int32_t minheight_ = 0, maxheight_ = 2147483647, minwidth_ = 0, maxwidth_ = 2147483647, mousedelta_ = 32;
    double frameTimer_ = 0, eventTimer_ = 0;
    double alphaspeed_ = 1.0, alphafactor_ = 1.0, alphamin_ = 0.0, alphamax_ = 1.0, scalefactor_ = 1.0;
    int32_t alphastate_ = 2;
    double pathspeed_ = 500.0;
    int32_t textstyle_ = 5, textfont_ = 0, textsize_ = 16, rowspace_ = 0, richmode_ = 0, richflag_ = 0;
    uint32_t pattern_ = 0, style_ = 0, extendstyle_ = 0;
    int32_t customstate_ = 0, customstyle_ = 0, customid_ = 0, customtype_ = 0, customindex_ = 0;
    std::string customname_, customtext_, customstring_;
    std::vector<EventBinding> events_;
    int32_t templateIndex_ = 0;
    int32_t aligntype_ = 0, alignstyle_ = 0, aligntoid_ = -1, areaid_ = -1;
    int32_t marginh_ = 0, marginv_ = 0, snaph_ = 10, snapv_ = 10;
    std::map<std::pair<int, int>, PropValue> monitors_;
    std::vector<Accelerator> accelerators_;
    std::deque<MotionPathPoint> path_;
    std::vector<std::string> templates_;
    std::vector<FrameScheme> frameSchemes_;
    int32_t curScheme_ = 0, curRow_ = 2;
    double framespeed_ = 0.15;
    std::vector<WidgetShape> shapes_;
    std::vector<Rect> wakeAreas_, childRects_;
    int32_t rectid_ = -1;
    Rect rect_, dragRect_, clientRect_, captionRect_;
    int32_t itemDragFlag_ = 1, itemDropFlag_ = 0;
    CustomBuffer customBuffer_;
    std::vector<UiEffectRecord> effects_;

private:
    uint64_t serial_;
};
