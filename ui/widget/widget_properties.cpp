// Widget properties: the keys of a widget table, the post-create defaults,
// the numbered property interface and the tree written back as Lua text.
#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "ui/core/ui_settings.h"
#include "ui/script/script_number.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"

namespace {

// Null stands for both a missing key and a value of another type, so callers treat the two alike.
// The type is checked before the cast because static_cast does not check it.
const ScriptList* AsList(const ScriptValue* v) {
    return v && v->GetType() == ScriptHost::kTypeList ? static_cast<const ScriptList*>(v) : nullptr;
}
const ScriptTable* AsTable(const ScriptValue* v) {
    return v && v->GetType() == ScriptHost::kTypeTable ? static_cast<const ScriptTable*>(v) : nullptr;
}

// The result says whether the key exists, not whether it is a number. A missing key leaves out
// alone, so the default survives; a present value that is no number stores 0 and still returns
// true.
bool ReadInt(const ScriptTable& t, const char* key, int32_t& out) {
    double v = 0;
    if (!t.Get(key)) return false;
    out = t.GetNumberOf(key, v) ? TruncToInt32(v) : 0;
    return true;
}
bool ReadUint(const ScriptTable& t, const char* key, uint32_t& out) {
    double v = 0;
    if (!t.Get(key)) return false;
    out = t.GetNumberOf(key, v) ? TruncToUint32(v) : 0;
    return true;
}
bool ReadReal(const ScriptTable& t, const char* key, double& out) {
    if (!t.Get(key)) return false;
    double v = 0;
    out = t.GetNumberOf(key, v) ? v : 0;
    return true;
}
// Follows the rule of ReadInt: a missing key keeps the old text, a value that cannot become text
// clears it.
bool ReadText(const ScriptTable& t, const char* key, std::string& out) {
    const ScriptValue* v = t.Get(key);
    if (!v) return false;
    if (!ScriptValueToString(v, out)) out.clear();
    return true;
}
// An entry that is not a number counts as 0, so it does not shift the entries after it.
int ItemInt(const ScriptList& list, int i) {
    double v = 0;
    return ScriptValueToNumber(list.GetAt(i), v) ? TruncToInt32(v) : 0;
}
// Up to capacity numbers of a list; the rest of out stays as it is.
void ReadInts(const ScriptTable& t, const char* key, int32_t* out, int capacity) {
    const ScriptList* l = AsList(t.Get(key));
    if (!l) return;
    int n = std::min(l->GetCount(), capacity);
    for (int i = 0; i < n; ++i) out[i] = ItemInt(*l, i);
}
// On failure p keeps its value, which ReadPointList relies on to leave a slot as it was.
bool ReadPoint(const ScriptValue* v, UiPoint& p) {
    const ScriptList* l = AsList(v);
    if (!l) return false;
    p = {ItemInt(*l, 0), ItemInt(*l, 1)};
    return true;
}
bool ReadRect(const ScriptValue* v, Rect& r) {
    const ScriptList* l = AsList(v);
    if (!l) return false;
    r = {ItemInt(*l, 0), ItemInt(*l, 1), ItemInt(*l, 2), ItemInt(*l, 3)};
    return true;
}
// Colours are accepted as lists alone; a plain number under the key changes nothing.
bool ReadColor(const ScriptTable& t, const char* key, uint32_t& out) {
    const ScriptList* l = AsList(t.Get(key));
    if (!l) return false;
    out = l->GetColor();
    return true;
}
double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Largest custom buffer a widget table may ask for.
constexpr int32_t kMaxCustomBuffer = 1 << 24;

void ReadPointList(const ScriptTable& t, const char* key, UiPoint* out, int capacity) {
    const ScriptList* l = AsList(t.Get(key));
    if (!l) return;
    int n = std::min(l->GetCount(), capacity);
    // Positions in the list match slots in the array. An entry that is not a list leaves its slot
    // untouched, and later entries keep their places.
    for (int i = 0; i < n; ++i) ReadPoint(l->GetAt(i), out[i]);
}
// Adds to what the vector already holds and drops entries that are not lists. Loading twice
// without clearing first would therefore double the points.
void AppendPoints(const ScriptTable& t, const char* key, std::vector<UiPoint>& out) {
    const ScriptList* l = AsList(t.Get(key));
    if (!l) return;
    for (int i = 0; i < l->GetCount(); ++i) {
        UiPoint p;
        if (ReadPoint(l->GetAt(i), p)) out.push_back(p);
    }
}
void AppendRects(const ScriptTable& t, const char* key, std::vector<Rect>& out) {
    const ScriptList* l = AsList(t.Get(key));
    if (!l) return;
    for (int i = 0; i < l->GetCount(); ++i) {
        Rect r;
        if (ReadRect(l->GetAt(i), r)) out.push_back(r);
    }
}

// The position form {x, y, cx, cy}: negative cx/cy centres on that axis.
bool ReadPosition(const ScriptTable& t, const char* key, int w, int h, UiPoint& p) {
    const ScriptList* l = AsList(t.Get(key));
    if (!l) return false;
    p = {ItemInt(*l, 0), ItemInt(*l, 1)};
    // The third and fourth entries are flags for centring, and y needs the fourth to be present.
    // In a widget of 200 by 100, {-20, -10, -1, -1} gives x = 100 - 20 = 80 and y = 50 - 10 = 40.
    if (l->GetCount() > 2) {
        if (ItemInt(*l, 2) < 0) p.x = w / 2 + p.x;
        if (l->GetCount() > 3 && ItemInt(*l, 3) < 0) p.y = h / 2 + p.y;
    }
    return true;
}

// The index in this table is also the slot in pictures_ and, through the table below, in
// picturePos_. SetProperty uses the same slots, so the orders must stay in step.
const char* const kPictureKeys[5] = {"bkimage", "coverpic", "effectpic", "checkcover", "hotcover"};
const char* const kPicturePosKeys[5] = {"bkimagepos", "coverpicpos", "effectpicpos", "checkcoverpos",
                                        "hotcoverpos"};
// The single nine-patch keys and the slot each fills.
const struct {
    const char* key;
    int slot;
} kPatchKeys[9] = {{"patchupleft", 0},    {"patchupright", 1},   {"patchupmiddle", 4},
                   {"patchdownleft", 2},  {"patchdownright", 3}, {"patchdownmiddle", 5},
                   {"patchleftmiddle", 6}, {"patchrightmiddle", 7}, {"patchmiddle", 8}};
// The position is the slot in colors_, and the numbered properties rely on it: 52 to 55 are the
// first four, 43 is slot 4 and 85 is slot 5.
const char* const kColorKeys[6] = {"bkcolor", "drawcolor", "focuscolor", "edgecolor", "magiccolor", "linkcolor"};

}  // namespace

// An empty name empties the slot. Otherwise a new handle is made even if the name is the same, and
// the slot takes over its ownership.
void WIDGET::SetPicture(PicturePtr& slot, const std::string& name) {
    if (name.empty()) {
        slot.Reset();
        return;
    }
    slot = PicturePtr::Adopt(new PictureHandle(name, 0));
}

// ---- ResetProperties ------------------------------------------------------------

void WIDGET::ResetProperties() {
    renderFactor_ = 1.0;
    caption_.clear();
    tipText_.clear();
    scriptText_.clear();
    for (auto& o : captionOffsets_) o = {};
    tippos_[0] = tippos_[1] = 0;
    tippos_[2] = tippos_[3] = -1;
    tipflag_ = 0;
    idletime_ = 0;
    cursorName_ = "Normal";
    horizonCursor_ = "Horizon";
    verticalCursor_ = "Vertical";
    for (auto& p : pictures_) p.Reset();
    for (auto& p : patches_) p.Reset();
    for (auto& p : adornments_) p.Reset();
    for (auto& p : adornmentPos_) p = {};
    for (auto& p : picturePos_) p = {};
    for (int& i : patchInsets_) i = 0;
    for (int32_t& s : soundIds_) s = -1;
    drawflag_ = 0;
    for (int i = 0; i < 6; ++i) colors_[i] = kDefaultWidgetColors[i];
    // The focus and events-on bits survive the reset, as they describe the widget's present
    // situation and not its table. Other bits are dropped and the widget starts visible.
    state_ = kStateVisible | (state_ & (kStateFocused | kStateEventsOn));
    frame_ = effectFrame_ = 0;
    // -1 means not set for these ids; the mouse cases of HandleMessage skip their item hooks while
    // dragtype_ is -1.
    querytype_ = queryindex_ = dragtype_ = dragindex_ = hosttype_ = hostindex_ = -1;
    initlayer_ = 100;
    pluslayer_ = 10000;
    sequence_ = 0;
    groupid_ = groupstop_ = tabstop_ = childstop_ = -1;
    updatemute_ = edgecheck_ = sizingEdges_ = ajustedge_ = ajustflag_ = 0;
    edgethick_ = 4;
    for (auto& e : edges_) e.clear();
    minheight_ = minwidth_ = 0;
    // The largest int stands for no limit, which is why the resize methods add in 64 bits before
    // they compare.
    maxheight_ = maxwidth_ = 2147483647;
    mousedelta_ = 32;
    frameTimer_ = eventTimer_ = 0;
    alphaspeed_ = alphafactor_ = alphamax_ = scalefactor_ = 1.0;
    alphamin_ = 0;
    alphastate_ = 2;
    pathspeed_ = 500.0;
    textstyle_ = 5;
    textfont_ = 0;
    textsize_ = 16;
    rowspace_ = richmode_ = richflag_ = 0;
    pattern_ = style_ = extendstyle_ = 0;
    customstate_ = customstyle_ = customid_ = customtype_ = customindex_ = 0;
    customname_.clear();
    customtext_.clear();
    customstring_.clear();
    templateIndex_ = 0;
    aligntype_ = alignstyle_ = 0;
    alignid_ = aligntoid_ = areaid_ = -1;
    marginh_ = marginv_ = 0;
    snaph_ = snapv_ = 10;
    ClearOwnedLists();
    ResetFrameSchemes();
    curRow_ = 2;
    framespeed_ = 0.15;
    rectid_ = -1;
    itemDragFlag_ = 1;
    itemDropFlag_ = 0;
    customBuffer_ = CustomBuffer();
    // The old relations must go before the defaults are put in, or links from an earlier table
    // would remain.
    relations_.clear();
    SetDefaultRelations();
}

// ---- LoadProperties -------------------------------------------------------------

void WIDGET::LoadProperties(const ScriptTable& t, WIDGET* parent) {
    // Keys missing from the table leave their members alone, so ResetProperties should have run
    // before, or values of an earlier table would show through.
    ReadInt(t, "initlayer", initlayer_);
    ReadInt(t, "pluslayer", pluslayer_);
    ReadInt(t, "prelayer", sequence_);
    ReadUint(t, "pattern", pattern_);
    ReadUint(t, "style", style_);
    ReadUint(t, "extendstyle", extendstyle_);
    ReadInt(t, "customstyle", customstyle_);
    ReadInt(t, "customstate", customstate_);
    ReadInt(t, "customid", customid_);
    ReadInt(t, "customtype", customtype_);
    ReadInt(t, "customindex", customindex_);
    ReadText(t, "customname", customname_);
    ReadText(t, "customtext", customtext_);
    ReadText(t, "customstring", customstring_);
    ReadInt(t, "edgecheck", edgecheck_);
    ReadInts(t, "soundid", soundIds_, 9);
    int32_t v = 0;
    // These keys change single bits on top of the style read above, so they must follow it. The
    // general key comes before the ones for one axis: moveable = 1 with ymoveable = 0 leaves
    // movement along x.
    if (ReadInt(t, "moveable", v)) SetStyleBits(kStyleMoveX | kStyleMoveY, v != 0);
    if (ReadInt(t, "xmoveable", v)) SetStyleBits(kStyleMoveX, v != 0);
    if (ReadInt(t, "ymoveable", v)) SetStyleBits(kStyleMoveY, v != 0);
    if (ReadInt(t, "sizeable", v)) SetStyleBits(kStyleSizeX | kStyleSizeY, v != 0);
    if (ReadInt(t, "xsizeable", v)) SetStyleBits(kStyleSizeX, v != 0);
    if (ReadInt(t, "ysizeable", v)) SetStyleBits(kStyleSizeY, v != 0);
    // The sense is turned round here: pathmove = 0 sets the paused bit. Property 73 in SetProperty
    // sets that bit directly, so there a nonzero value pauses.
    if (ReadInt(t, "pathmove", v)) SetStateBits(kStatePathPaused, v == 0);
    // Just the value 1 means backwards; 2 or -1 clears the bit, unlike the other switches, which
    // accept any nonzero number.
    if (ReadInt(t, "pathflip", v)) SetStateBits(kStatePathBackwards, v == 1);
    if (ReadInt(t, "editable", v)) SetStyleBits(kStyleEditable, v != 0);
    ReadInt(t, "drawflag", drawflag_);
    // Pictures must be known before ReadRectKeys runs, because a widget without a usable size
    // takes that of its base picture.
    ReadPictureKeys(t);
    ReadText(t, "cursor", cursorName_);
    ReadText(t, "horizonsizer", horizonCursor_);
    ReadText(t, "verticalsizer", verticalCursor_);
    ReadInt(t, "groupid", groupid_);
    ReadInt(t, "groupstop", groupstop_);
    ReadInt(t, "tabstop", tabstop_);
    ReadInt(t, "childstop", childstop_);
    ReadInt(t, "querytype", querytype_);
    ReadInt(t, "queryindex", queryindex_);
    ReadInt(t, "dragtype", dragtype_);
    ReadInt(t, "dragindex", dragindex_);
    ReadInt(t, "hosttype", hosttype_);
    ReadInt(t, "hostindex", hostindex_);
    ReadInt(t, "areaid", areaid_);
    // Goes through Show, with its sounds, events and root bookkeeping. Without the key the widget
    // keeps its state and no show event fires.
    if (ReadInt(t, "visible", v)) {
        if (v == 0) {
            // A factor of 0 also makes GetEdgeHit report no edges. The renderfactor key is read
            // later and replaces this value if the table has both.
            renderFactor_ = 0;
            Show(false);
        } else {
            Show(true);
        }
    }
    if (ReadInt(t, "enable", v)) SetEnabled(v != 0);
    if (ReadInt(t, "checked", v)) SetChecked(v != 0);
    if (ReadInt(t, "dirty", v)) SetStateBits(kStateDirty, v != 0);
    ReadInt(t, "textstyle", textstyle_);
    ReadInt(t, "textsize", textsize_);
    ReadInt(t, "textfont", textfont_);
    ReadInt(t, "richmode", richmode_);
    ReadInt(t, "richflag", richflag_);
    ReadInt(t, "rowspace", rowspace_);
    ReadInt(t, "marginh", marginh_);
    ReadInt(t, "marginv", marginv_);
    ReadInt(t, "snaph", snaph_);
    ReadInt(t, "snapv", snapv_);
    std::string text;
    if (ReadText(t, "tiptext", text)) SetTipText(text, 0);
    ReadInt(t, "tipflag", tipflag_);
    ReadInts(t, "tippos", tippos_, 4);
    ReadReal(t, "renderfactor", renderFactor_);
    ReadInt(t, "alphastate", alphastate_);
    // Limits are applied when the key is present, so a value set from elsewhere is not touched.
    if (ReadReal(t, "alphaspeed", alphaspeed_)) alphaspeed_ = Clamp01(alphaspeed_);
    if (ReadReal(t, "alphafactor", alphafactor_)) alphafactor_ = Clamp01(alphafactor_);
    if (ReadReal(t, "scalefactor", scalefactor_)) scalefactor_ = Clamp01(scalefactor_);
    ReadReal(t, "framespeed", framespeed_);
    ReadReal(t, "pathspeed", pathspeed_);
    ReadInt(t, "ajustflag", ajustflag_);
    ReadInt(t, "ajustedge", ajustedge_);
    ReadInt(t, "edgethick", edgethick_);
    ReadInt(t, "minheight", minheight_);
    ReadInt(t, "maxheight", maxheight_);
    ReadInt(t, "minwidth", minwidth_);
    ReadInt(t, "maxwidth", maxwidth_);
    ReadInt(t, "mousedelta", mousedelta_);
    ReadInt(t, "updatemute", updatemute_);
    if (const ScriptList* l = AsList(t.Get("effect"))) {
        // The effect list replaces the old one, while edges, shapes and child rectangles below are
        // appended.
        effects_.clear();
        for (int i = 0; i < l->GetCount(); ++i) {
            const ScriptTable* e = AsTable(l->GetAt(i));
            // An entry without a name is left out altogether.
            if (!e || !e->Get("name")) continue;
            UiEffectRecord r;
            std::string name = e->GetStringOf("name");
            // The name field has a fixed size, so longer names are cut and still end in a zero
            // byte.
            std::snprintf(r.name, sizeof r.name, "%s", name.c_str());
            r.x = e->GetIntOf("x");
            r.y = e->GetIntOf("y");
            r.loop = e->GetIntOf("loop");
            r.delay = e->GetIntOf("delay");
            effects_.push_back(r);
        }
    }
    if (ReadInt(t, "custombuffer", v)) {
        // The old buffer is given up before the number is checked, so a refused kind leaves a
        // fresh buffer and a log line.
        customBuffer_ = CustomBuffer();
        // The kind only names the record; the game sizes the block to it.
        if (v >= 0 && v <= kMaxCustomBuffer)
            customBuffer_.kind = v;
        else
            LogError("%s: custombuffer kind %d refused", name_.c_str(), v);
    }
    // Handled after custombuffer, so the hook runs when the new kind is already stored.
    if (const ScriptValue* node = t.Get("buffervalue")) {
        UiBufferValueRecord r;
        r.node = node;
        CallUiHook(kHookCustomFromValue, &r, this);
    }
    float idle = idletime_;
    double d = 0;
    if (ReadReal(t, "idletime", d)) idle = ToFloatSaturated(d);
    idletime_ = idle;
    ReadInt(t, "alignid", alignid_);
    ReadInt(t, "aligntoid", aligntoid_);
    ReadInt(t, "aligntype", aligntype_);
    ReadInt(t, "alignstyle", alignstyle_);
    ReadInt(t, "itemdragflag", itemDragFlag_);
    ReadInt(t, "itemdropflag", itemDropFlag_);
    // The slots are top, bottom, left and right, the order in which GetEdgeHit turns them into
    // bits 1, 2, 4 and 8. It needs at least two points to use a line.
    AppendPoints(t, "edgeup", edges_[0]);
    AppendPoints(t, "edgedown", edges_[1]);
    AppendPoints(t, "edgeleft", edges_[2]);
    AppendPoints(t, "edgeright", edges_[3]);
    if (const ScriptList* l = AsList(t.Get("winshape"))) {
        // A short entry inherits what it leaves out from the entry before. After {0, 1, 0, 0, 40,
        // 20} the entry {0, 0, 10} becomes an excluding rectangle at x 10 with y 0, width 40 and
        // height 20 carried over.
        WidgetShape last;
        for (int i = 0; i < l->GetCount(); ++i) {
            const ScriptList* item = AsList(l->GetAt(i));
            if (!item) continue;
            WidgetShape s = last;
            if (item->GetCount() > 0) s.kind = ItemInt(*item, 0);
            if (item->GetCount() > 1) s.include = ItemInt(*item, 1) != 0 ? 1 : 0;
            // Numbers for v start at the third entry, after kind and include, and those past the
            // eighth are ignored.
            for (int k = 0; k < 8 && k + 2 < item->GetCount(); ++k) s.v[k] = ItemInt(*item, k + 2);
            shapes_.push_back(s);
            last = s;
        }
    }
    // Children use these through their rectid, so a parent must have its list before its children
    // are loaded.
    AppendRects(t, "childrect", childRects_);
    ReadInt(t, "rectid", rectid_);
    // Needs the rectid just read and the pictures from above. It must come before the picture
    // positions, whose centring divides the final width and height of rect_.
    ReadRectKeys(t, parent);
    for (int i = 0; i < 5; ++i) ReadPosition(t, kPicturePosKeys[i], rect_.w, rect_.h, picturePos_[i]);
    for (int i = 0; i < 6; ++i) ReadColor(t, kColorKeys[i], colors_[i]);
    if (ReadText(t, "caption", text)) SetText(text);
    AppendRects(t, "wakearea", wakeAreas_);
    if (const ScriptList* l = AsList(t.Get("template"))) {
        for (int i = 0; i < l->GetCount(); ++i) {
            std::string file, content;
            ScriptValueToString(l->GetAt(i), file);
            // A missing template file still takes its number, so later ones keep theirs.
            if (!ReadWholeFile(file.c_str(), content)) content.clear();
            templates_.push_back(content);
        }
    }
    if (const ScriptList* l = AsList(t.Get("accel"))) {
        for (int i = 0; i < l->GetCount(); ++i) {
            const ScriptList* item = AsList(l->GetAt(i));
            if (!item) continue;
            Accelerator a;
            std::string handler;
            // An entry holds the handler name, the key, the shift, ctrl and alt switches, and the
            // mode, in this order.
            ScriptValueToString(item->GetAt(0), handler);
            std::snprintf(a.handler, sizeof a.handler, "%s", handler.c_str());
            // The key keeps its low 8 bits: 300 would be stored as 44.
            a.key.key = static_cast<uint8_t>(ItemInt(*item, 1));
            a.key.shift = ItemInt(*item, 2) != 0;
            a.key.ctrl = ItemInt(*item, 3) != 0;
            a.key.alt = ItemInt(*item, 4) != 0;
            a.key.mode = static_cast<uint8_t>(ItemInt(*item, 5));
            accelerators_.push_back(a);
        }
    }
    ReadAnimationKeys(t);
    // Comes last, so events fired by Show and SetChecked above happen before this table's events
    // are loaded.
    LoadEvents(t);
}

void WIDGET::ReadPictureKeys(const ScriptTable& t) {
    std::string name;
    for (int i = 0; i < 5; ++i)
        if (ReadText(t, kPictureKeys[i], name)) SetPicture(pictures_[i], name);
    if (const ScriptList* l = AsList(t.Get("captionoffset"))) {
        int n = std::min(l->GetCount(), 4);
        for (int i = 0; i < n; ++i) ReadPoint(l->GetAt(i), captionOffsets_[i]);
    }
    // A patchpic list takes precedence, and the single keys are then not looked at. Its entries go
    // straight to slots 0 to 8, in the slot order of kPatchKeys and not clockwise: the third entry
    // fills slot 2, the lower left corner.
    if (const ScriptList* l = AsList(t.Get("patchpic"))) {
        int n = std::min(l->GetCount(), 9);
        for (int i = 0; i < n; ++i) {
            ScriptValueToString(l->GetAt(i), name);
            SetPicture(patches_[i], name);
        }
    } else {
        for (const auto& k : kPatchKeys)
            if (ReadText(t, k.key, name)) SetPicture(patches_[k.slot], name);
    }
    if (const ScriptList* l = AsList(t.Get("adornpic"))) {
        int n = std::min(l->GetCount(), 8);
        for (int i = 0; i < n; ++i) {
            ScriptValueToString(l->GetAt(i), name);
            SetPicture(adornments_[i], name);
        }
    }
    ReadInts(t, "patchrect", patchInsets_, 4);
    ReadPointList(t, "adornpicpos", adornmentPos_, 8);
}

void WIDGET::ReadAnimationKeys(const ScriptTable& t) {
    if (const ScriptList* l = AsList(t.Get("framescheme"))) {
        frameSchemes_.clear();
        // At most 50 schemes are taken, and the rest of the list is ignored.
        int n = std::min(l->GetCount(), 50);
        for (int i = 0; i < n; ++i) {
            FrameScheme s;
            const ScriptValue* item = l->GetAt(i);
            double num = 0;
            if (const ScriptList* q = AsList(item)) {
                int c = q->GetCount();
                // Eight numbers are four pairs of first and last frame, one for each row: {0, 3,
                // 4, 7, 8, 11, 12, 15} gives row 1 the frames 4 to 7.
                if (c >= 8) {
                    for (int r = 0; r < 4; ++r) {
                        s.first[r] = ItemInt(*q, r * 2);
                        s.last[r] = ItemInt(*q, r * 2 + 1);
                    }
                } else if (c >= 4) {
                    // Four to seven numbers give each row a single frame, so first and last are
                    // equal.
                    for (int r = 0; r < 4; ++r) s.first[r] = s.last[r] = ItemInt(*q, r);
                }
            } else if (ScriptValueToNumber(item, num)) {
                int32_t k = TruncToInt32(num);
                // A plain number puts the same single frame in all four rows.
                for (int r = 0; r < 4; ++r) s.first[r] = s.last[r] = k;
            }
            // An entry of no known form is still added with the default values, so the numbers of
            // later schemes do not shift.
            frameSchemes_.push_back(s);
        }
    } else {
        ResetFrameSchemes();
    }
    int32_t v = 0;
    // Must wait until the schemes are in place, as it selects one of them by number.
    if (ReadInt(t, "curscheme", v)) SetFrameScheme(v);
    if (const ScriptList* l = AsList(t.Get("pathpoints"))) {
        for (int i = 0; i < l->GetCount(); ++i) {
            const ScriptList* p = AsList(l->GetAt(i));
            // A point needs x, y, flags, alpha and scale; shorter entries are skipped.
            if (!p || p->GetCount() < 5) continue;
            MotionPathPoint pt;
            // The id continues from the present length of path_, not from the list index, so
            // skipped entries leave no gap.
            pt.id = static_cast<int32_t>(path_.size());
            pt.x = ItemInt(*p, 0);
            pt.y = ItemInt(*p, 1);
            pt.flags = ItemInt(*p, 2);
            double a = 0, s = 0;
            ScriptValueToNumber(p->GetAt(3), a);
            ScriptValueToNumber(p->GetAt(4), s);
            pt.alpha = ToFloatSaturated(a);
            pt.scale = ToFloatSaturated(s);
            AddPathPoint(pt);
        }
    }
    if (const ScriptList* l = AsList(t.Get("mornitor"))) {
        for (int i = 0; i < l->GetCount(); ++i) {
            const ScriptValue* item = l->GetAt(i);
            double num = 0;
            // A list gives both numbers of a monitor; a plain number gives the first, with 0 for
            // the second.
            if (const ScriptList* q = AsList(item))
                AddMonitor(ItemInt(*q, 0), ItemInt(*q, 1));
            else if (ScriptValueToNumber(item, num))
                AddMonitor(TruncToInt32(num), 0);
        }
    }
}

void WIDGET::ReadRectKeys(const ScriptTable& t, WIDGET* parent) {
    Rect r;
    // The size and place come from the first source that fits: the rect key, then the parent's
    // child rectangle chosen by rectid_, then the base picture.
    if (ReadRect(t.Get("rect"), r)) {
        int32_t flags = 0;
        if (ReadInt(t, "autoadjust", flags)) {
            Rect screen{0, 0, 800, 600};
            if (UiRoot* root = GetUiRoot()) screen = root->GetScreenRect();
            // Tables are laid out for 800 by 600, and the factors are 1/800 and 1/600 of the real
            // screen. At 1600 by 1200 both are 2; without a root they come out as about 1.
            double fx = screen.w * 0.00125, fy = screen.h * 0.0016666666666666668;
            double x = r.x, y = r.y, w = r.w, h = r.h;
            if (flags & 1) {
                // Scales the size and keeps the centre at its relative place. With fx = 2, x = 100
                // and w = 50 the centre 125 goes to 250, so x becomes 200 and w 100. Here x must
                // be computed before w changes.
                x = (x + w / 2) * fx - w * fx / 2;
                y = (y + h / 2) * fy - h * fy / 2;
                w *= fx;
                h *= fy;
            } else if (flags & 2) {
                // Moves the centre the same way but keeps the size: the same numbers give x = 250
                // - 25 = 225.
                x = (x + w / 2) * fx - w / 2;
                y = (y + h / 2) * fy - h / 2;
            } else {
                // Without bits 1 and 2 each axis is placed alone and the size is kept. Bit 4
                // scales the left edge (100 becomes 200), bit 8 the right edge (150 becomes 300,
                // so x is 250); 0x10 and 0x20 do this for top and bottom.
                if (flags & 4)
                    x = x * fx;
                else if (flags & 8)
                    x = (x + w) * fx - w;
                if (flags & 0x10)
                    y = y * fy;
                else if (flags & 0x20)
                    y = (y + h) * fy - h;
            }
            // Fractions are cut once, after the whole calculation, so no rounding error builds up
            // between the steps.
            r = {TruncToInt32(x), TruncToInt32(y), TruncToInt32(w), TruncToInt32(h)};
        }
        // Table positions are relative to the parent, but rect_ is absolute, so the parent must
        // already stand at its final place.
        Rect origin = parent ? parent->GetRect() : Rect{};
        rect_ = {origin.x + r.x, origin.y + r.y, r.w, r.h};
        // One negative size is enough to take both from the base picture. Without that picture the
        // given numbers stay.
        if ((r.w < 0 || r.h < 0) && pictures_[0]) {
            rect_.w = pictures_[0]->GetWidth();
            rect_.h = pictures_[0]->GetHeight();
        }
    } else if (rectid_ >= 0 && parent) {
        const auto& rects = parent->childRects_;
        Rect c = rectid_ < static_cast<int32_t>(rects.size()) ? rects[static_cast<size_t>(rectid_)]
                                                               : Rect{-1, -1, -1, -1};
        Rect origin = parent->GetRect();
        rect_ = {origin.x + c.x, origin.y + c.y, c.w, c.h};
    } else if (pictures_[0]) {
        // The picture supplies the size alone; the position stays what it was.
        rect_.w = pictures_[0]->GetWidth();
        rect_.h = pictures_[0]->GetHeight();
    }
    // The three inner rectangles count from the widget's own corner and cover it fully by default,
    // so rect_ must be settled first.
    Rect full{0, 0, rect_.w, rect_.h};
    if (!ReadRect(t.Get("dragrect"), dragRect_)) dragRect_ = full;
    if (!ReadRect(t.Get("clientrect"), clientRect_)) clientRect_ = full;
    if (!ReadRect(t.Get("captionrect"), captionRect_)) captionRect_ = full;
}

// ---- Set/GetProperty ------------------------------------------------------------

namespace {
// Returns a pointer into r, valid as long as r is. Index 0, 1 and 2 mean x, y and w, and other
// numbers mean h, so the pointer is not null for a bad index.
int32_t* RectComponent(Rect& r, int index) {
    switch (index) {
        case 0: return &r.x;
        case 1: return &r.y;
        case 2: return &r.w;
        default: return &r.h;
    }
}
}  // namespace

void WIDGET::SetProperty(const PropValue& p) {
    // The value arrives as a double and is prepared once in both forms: n for signed members, u
    // for bit fields and colours, where the top bit must survive. Ids without a case are ignored.
    const int32_t n = TruncToInt32(p.value);
    const uint32_t u = TruncToUint32(p.value);
    const int idx = p.index;
    switch (p.id) {
        // Writes the raw bits with no events, sounds or focus changes. Ids 205, 206 and 209 go
        // through SetEnabled, SetChecked and Show and have those side effects.
        case 0: state_ = u; break;
        case 1: style_ = u; break;
        case 2: dragtype_ = n; break;
        case 3: tabstop_ = n; break;
        case 4: groupstop_ = n; break;
        case 5: groupid_ = n; break;
        case 6: textstyle_ = n; break;
        case 7: textsize_ = n; break;
        case 8: snaph_ = n; break;
        case 9: snapv_ = n; break;
        case 20: templateIndex_ = n; break;
        case 21: hosttype_ = n; break;
        case 22: hostindex_ = n; break;
        case 30: edgecheck_ = n; break;
        case 31: frame_ = n; break;
        case 34:
            // Moving goes through MoveBy so that the children come along. Width and height are
            // stored directly, without the limits and the following children of ResizeWidth and
            // ResizeHeight.
            if (idx == 0)
                MoveBy(n - rect_.x, 0);
            else if (idx == 1)
                MoveBy(0, n - rect_.y);
            else
                *RectComponent(rect_, idx) = n;
            break;
        case 35: *RectComponent(clientRect_, idx) = n; break;
        case 36: *RectComponent(captionRect_, idx) = n; break;
        case 37: *RectComponent(dragRect_, idx) = n; break;
        case 38: dragindex_ = n; break;
        case 39: areaid_ = n; break;
        case 40: textfont_ = n; break;
        case 41: alphaspeed_ = p.value; break;
        case 42: alphafactor_ = p.value; break;
        case 43: colors_[4] = u; break;
        case 44:
            // The index comes from the caller, so indexed arrays are guarded; a bad index does
            // nothing.
            if (idx >= 0 && idx < 9) soundIds_[idx] = n;
            break;
        case 45: SetFrameScheme(n); break;
        case 46: eventTimer_ = p.value; break;
        case 47: pathspeed_ = p.value; break;
        case 48: framespeed_ = p.value; break;
        case 49: extendstyle_ = u; break;
        case 52: colors_[0] = u; break;
        case 53: colors_[1] = u; break;
        case 54: colors_[2] = u; break;
        case 55: colors_[3] = u; break;
        case 57: SetStateBits(kStateDirty, n != 0); break;
        case 58: SetStateBits(kStateSorted, n != 0); break;
        case 60: ajustedge_ = n; break;
        case 61: edgethick_ = n; break;
        case 62: ajustflag_ = n; break;
        case 63: sizingEdges_ = n; break;
        case 64: minheight_ = n; break;
        case 65: maxheight_ = n; break;
        case 66: minwidth_ = n; break;
        case 67: maxwidth_ = n; break;
        case 68:
            rectid_ = n;
            // A nonzero index also applies the rectangle at once, while 0 just stores the number.
            // Negative sizes keep the present ones: {5, 5, -1, 20} moves to the parent's corner
            // plus 5, keeps the width and sets the height to 20.
            if (idx != 0 && parent_ && n >= 0 && n < static_cast<int32_t>(parent_->childRects_.size())) {
                Rect c = parent_->childRects_[static_cast<size_t>(n)];
                Rect o = parent_->GetRect();
                MoveTo(o.x + c.x, o.y + c.y);
                if (c.w >= 0) rect_.w = c.w;
                if (c.h >= 0) rect_.h = c.h;
            }
            break;
        case 69: mousedelta_ = n; break;
        case 73: SetStateBits(kStatePathPaused, n != 0); break;
        case 74: SetStateBits(kStatePathBackwards, n != 0); break;
        case 77: alphastate_ = n; break;
        case 78: scalefactor_ = p.value; break;
        // Both alpha limits are forced into 0 to 1 here.
        case 79: alphamin_ = Clamp01(p.value); break;
        case 80: alphamax_ = Clamp01(p.value); break;
        case 82: drawflag_ = n; break;
        case 84: SetStateBits(kStateSizeChanged, n != 0); break;
        case 85: colors_[5] = u; break;
        case 87: richmode_ = n; break;
        case 88: richflag_ = n; break;
        case 91: pattern_ = u; break;
        case 92: querytype_ = n; break;
        case 93: queryindex_ = n; break;
        case 96: updatemute_ = n; break;
        case 201:
            if (idx == 0) SetStyleBits(kStyleMoveX, n != 0);
            if (idx == 1) SetStyleBits(kStyleMoveY, n != 0);
            break;
        case 205: SetEnabled(n != 0); break;
        case 206: SetChecked(n != 0); break;
        case 209: Show(n != 0); break;
        case 211: SetStyleBits(kStyleEditable, n != 0); break;
        case 215: effectFrame_ = n; break;
        // Ids 216 to 220 are the slots 0 to 4 of picturePos_, so 218 is effectpicpos. Index 0 is x
        // and other numbers are y.
        case 216: case 217: case 218: case 219: case 220:
            (idx == 0 ? picturePos_[p.id - 216].x : picturePos_[p.id - 216].y) = n;
            break;
        case 221:
            if (idx >= 0 && idx < 8) adornmentPos_[idx].x = n;
            break;
        case 222:
            if (idx >= 0 && idx < 8) adornmentPos_[idx].y = n;
            break;
        case 300: customstyle_ = n; break;
        case 301: customstate_ = n; break;
        case 302: customtype_ = n; break;
        case 303: customindex_ = n; break;
        case 304: customid_ = n; break;
        case 400: SetText(p.text); break;
        case 406: SetTipText(p.text, idx); break;
        // The picture ids are not in a row: slots 0, 1 and 2 are 409, 410 and 413, with the
        // adornments at 411 and the patches at 412 between them.
        case 409: SetPicture(pictures_[0], p.text); break;
        case 410: SetPicture(pictures_[1], p.text); break;
        case 413: SetPicture(pictures_[2], p.text); break;
        case 411:
            if (idx >= 0 && idx < 8) SetPicture(adornments_[idx], p.text);
            break;
        case 412:
            if (idx >= 0 && idx < 9) SetPicture(patches_[idx], p.text);
            break;
        case 414: scriptText_ = p.text; break;
        case 415: case 416: case 417: case 418: case 419: case 420: case 421: case 422: case 423: {
            // Ids 415 to 423 are the relations 1 to 9. The flags already stored are passed on, so
            // setting the text does not lose them.
            int id = p.id - 414;
            // count is asked first because operator[] on a map would insert an empty entry for an
            // id that has none.
            int flags = relations_.count(id) ? relations_[id].flags : 0;
            SetRelation(id, flags, p.text);
            break;
        }
        case 500: customname_ = p.text; break;
        case 501: customtext_ = p.text; break;
        case 502: customstring_ = p.text; break;
        default: break;
    }
}

// The reading side of SetProperty with the same ids, but the two sets differ: 70 and 202, for
// example, can only be read, and 58 and 84 only set, so reading those two ends in the default
// case.
void WIDGET::GetProperty(PropValue& p) {
    auto flag = [](bool b) { return b ? 1.0 : 0.0; };
    const int idx = p.index;
    Rect r;
    switch (p.id) {
        case 0: p.value = state_; break;
        case 1: p.value = style_; break;
        case 2: p.value = dragtype_; break;
        case 3: p.value = tabstop_; break;
        case 4: p.value = groupstop_; break;
        case 5: p.value = groupid_; break;
        case 6: p.value = textstyle_; break;
        case 7: p.value = textsize_; break;
        case 8: p.value = snaph_; break;
        case 9: p.value = snapv_; break;
        case 20: p.value = templateIndex_; break;
        case 21: p.value = hosttype_; break;
        case 22: p.value = hostindex_; break;
        case 30: p.value = edgecheck_; break;
        case 31: p.value = frame_; break;
        // Works on a copy, so the pointer from RectComponent does not reach into the widget
        // itself.
        case 34: r = rect_; p.value = *RectComponent(r, idx); break;
        case 35: r = clientRect_; p.value = *RectComponent(r, idx); break;
        case 36: r = captionRect_; p.value = *RectComponent(r, idx); break;
        case 37: r = dragRect_; p.value = *RectComponent(r, idx); break;
        case 38: p.value = dragindex_; break;
        case 39: p.value = areaid_; break;
        case 40: p.value = textfont_; break;
        case 41: p.value = alphaspeed_; break;
        case 42: p.value = alphafactor_; break;
        case 43: p.value = colors_[4]; break;
        case 44:
            // For a bad index p.value keeps what the caller put in it.
            if (idx >= 0 && idx < 9) p.value = soundIds_[idx];
            break;
        case 45: p.value = curScheme_; break;
        case 46: p.value = eventTimer_; break;
        case 47: p.value = pathspeed_; break;
        case 48: p.value = framespeed_; break;
        case 49: p.value = extendstyle_; break;
        case 52: p.value = colors_[0]; break;
        case 53: p.value = colors_[1]; break;
        case 54: p.value = colors_[2]; break;
        case 55: p.value = colors_[3]; break;
        case 57: p.value = flag(state_ & kStateDirty); break;
        case 60: p.value = ajustedge_; break;
        case 61: p.value = edgethick_; break;
        case 62: p.value = ajustflag_; break;
        case 63: p.value = sizingEdges_; break;
        case 64: p.value = minheight_; break;
        case 65: p.value = maxheight_; break;
        case 66: p.value = minwidth_; break;
        case 67: p.value = maxwidth_; break;
        case 68: p.value = rectid_; break;
        case 69: p.value = mousedelta_; break;
        // Counts bytes, which is more than the number of characters if the caption holds multibyte
        // text.
        case 70: p.value = static_cast<double>(caption_.size()); break;
        case 73: p.value = flag(state_ & kStatePathPaused); break;
        case 74: p.value = flag(state_ & kStatePathBackwards); break;
        case 77: p.value = alphastate_; break;
        case 78: p.value = scalefactor_; break;
        case 79: p.value = alphamin_; break;
        case 80: p.value = alphamax_; break;
        case 82: p.value = drawflag_; break;
        case 85: p.value = colors_[5]; break;
        case 87: p.value = richmode_; break;
        case 88: p.value = richflag_; break;
        case 91: p.value = pattern_; break;
        case 92: p.value = querytype_; break;
        case 93: p.value = queryindex_; break;
        case 96: p.value = updatemute_; break;
        case 201: p.value = flag(IsMovable()); break;
        case 202: p.value = flag(IsHot()); break;
        case 203: p.value = flag(IsPressed()); break;
        case 204: p.value = flag(IsFocused()); break;
        case 205: p.value = flag(IsEnabled()); break;
        case 206: p.value = flag(IsChecked()); break;
        case 207: p.value = flag(state_ & kStateDenit); break;
        case 208: p.value = flag(state_ & kStateMoving); break;
        case 209: p.value = flag(state_ & kStateVisible); break;
        case 210: p.value = flag(state_ & kStateSelected); break;
        case 211: p.value = flag(style_ & kStyleEditable); break;
        case 212: {
            UiRoot* root = GetUiRoot();
            p.value = flag(root && root->GetCapture() == this);
            break;
        }
        case 213: {
            UiRoot* root = GetUiRoot();
            p.value = flag(root && IsParentOf(root->GetFocus()));
            break;
        }
        case 214: {
            UiRoot* root = GetUiRoot();
            // IsAncestorOf returns false for null and for the widget itself, so this is 0 when
            // nothing has the focus or when this widget has it.
            p.value = flag(root && IsAncestorOf(root->GetFocus()));
            break;
        }
        case 215: p.value = effectFrame_; break;
        case 216: case 217: case 218: case 219: case 220:
            p.value = idx == 0 ? picturePos_[p.id - 216].x : picturePos_[p.id - 216].y;
            break;
        case 221: p.value = idx >= 0 && idx < 8 ? adornmentPos_[idx].x : 0; break;
        case 222: p.value = idx >= 0 && idx < 8 ? adornmentPos_[idx].y : 0; break;
        case 300: p.value = customstyle_; break;
        case 301: p.value = customstate_; break;
        case 302: p.value = customtype_; break;
        case 303: p.value = customindex_; break;
        case 304: p.value = customid_; break;
        case 400: p.text = GetText(); break;
        // When reading, the number of the tip text, adornment or patch (406, 411, 412) is taken
        // from p.value, whereas SetProperty takes it from p.index.
        case 406: p.text = GetTipText(TruncToInt32(p.value)); break;
        // The kind is checked against the table size before it is used as an index; an unknown
        // kind reads as empty text.
        case 407: p.text = kind_ >= 0 && kind_ < kWidgetKindCount ? kWidgetTypeNames[kind_] : ""; break;
        // An empty picture slot leaves p.text as the caller passed it, so callers should clear it
        // beforehand.
        case 409: if (pictures_[0]) p.text = pictures_[0]->GetPictureName(); break;
        case 410: if (pictures_[1]) p.text = pictures_[1]->GetPictureName(); break;
        case 413: if (pictures_[2]) p.text = pictures_[2]->GetPictureName(); break;
        case 411: {
            int i = TruncToInt32(p.value);
            if (i >= 0 && i < 8 && adornments_[i]) p.text = adornments_[i]->GetPictureName();
            break;
        }
        case 412: {
            int i = TruncToInt32(p.value);
            if (i >= 0 && i < 9 && patches_[i]) p.text = patches_[i]->GetPictureName();
            break;
        }
        case 414: p.text = scriptText_; break;
        case 415: case 416: case 417: case 418: case 419: case 420: case 421: case 422: case 423: {
            // A relation reads back as the path of the widget it leads to, or as empty text if it
            // leads to none.
            WIDGET* w = GetRelation(p.id - 414);
            p.text = w ? w->GetPath() : "";
            break;
        }
        case 500: p.text = customname_; break;
        case 501: p.text = customtext_; break;
        case 502: p.text = customstring_; break;
        default:
            // An unknown id is answered with -1 and empty text. As -1 is also a normal value for
            // many ids, it does not prove that the id is unknown.
            p.value = -1;
            p.text.clear();
            break;
    }
}

// ---- text form ------------------------------------------------------------------

void WIDGET::WriteScriptText(FILE* file) {
    // The text is printed through "%s", so percent signs in a script are written as they are and
    // not taken as format codes.
    if (file) std::fprintf(file, "%s", scriptText_.c_str());
}

void WIDGET::WriteAsText(FILE* file) {
    if (!file) return;
    // A screen is written under its script path, other widgets under their own name.
    std::string name = kind_ == kKindScreen ? GetScriptPath() : name_;
    std::fprintf(file, "%s=\n{\n", name.c_str());
    // The widget's own script text goes between its opening brace and the children, so it must
    // itself be valid as the body of a table.
    WriteScriptText(file);
    if (!children_.empty()) {
        std::fprintf(file, "\nchildren=\n{\n");
        // Children are written inside this widget's braces by the same method, so the nesting of
        // the text follows the tree. A widget without children gets no children block.
        for (WIDGET* c : children_) c->WriteAsText(file);
        std::fprintf(file, "};\n\n\n");
    }
    std::fprintf(file, "\n};\n\n\n");
}
