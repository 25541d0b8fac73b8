/*
 * Builds drag records for single items, offers drops to the game through the drop hook, and
 * resizes a widget around its content. A record made at drag start is later read back from the UI
 * root, where its rectangle supplies the size of the drop area.
 */
#include "ui/classes/item_control.h"

#include <algorithm>
#include <cstdint>

#include "ui/classes/saturate.h"
#include "ui/core/ui_settings.h"
#include "ui/widget/ui_picture.h"
#include "ui/widget/ui_root.h"

DragInfo MakeItemDragInfo(WIDGET& source, int index, const UiItemQueryRecord& q, const Rect& rect) {
    DragInfo info;
    info.type = source.dragtype_;
    info.index = index;
    info.value1 = q.value1;
    info.value2 = q.value2;
    info.itemType = q.itemType;
    info.maxCount = q.maxCount;
    info.rect[0] = rect.x;
    info.rect[1] = rect.y;
    info.rect[2] = rect.w;
    info.rect[3] = rect.h;
    info.source = &source;
    info.dropOnClick = q.dropOnClick;
    info.countAdjustable = q.countAdjustable;
    return info;
}

bool OfferItemDrop(WIDGET& host, int target) {
    UiRoot* root = GetUiRoot();
    if (!root) return false;
    UiDropRecord r;
    r.drag = root->GetDrag();
    r.target = {host.dragtype_, target, host.hosttype_, host.hostindex_};
    int mx = 0, my = 0;
    GetUiMousePosition(mx, my);
    // Centres the area on the mouse: a 40 wide item with the mouse at 100 starts at 80.
    r.rect[0] = mx - r.drag.rect[2] / 2;
    r.rect[1] = my - r.drag.rect[3] / 2;
    r.rect[2] = r.drag.rect[2];
    r.rect[3] = r.drag.rect[3];
    // Source and target match by drag type and index, not by widget.
    if (r.drag.type == host.dragtype_ && r.drag.index == target && !GetUiSettings().allowDropOnSelf) return false;
    CallUiHook(kHookDrop, &r, &host);
    return true;
}

void FitClientToContent(WIDGET& w, int contentW, int contentH) {
    if (w.style_ & kStyleSizeX) {
        // Uses the old client width, so it must run before that is replaced.
        w.rect_.w = Clamp32(int64_t{w.rect_.w} + contentW - w.clientRect_.w);
        w.clientRect_.w = contentW;
    }
    if (w.style_ & kStyleSizeY) {
        int64_t d = int64_t{contentH} - w.clientRect_.h;
        // With widget height 120, client 100, content 40 and minimum 80, d goes from -60 to -40,
        // giving heights 80 and 60.
        if (w.rect_.h + d < w.minheight_) d = int64_t{w.minheight_} - w.rect_.h;
        w.clientRect_.h = Clamp32(w.clientRect_.h + d);
        w.rect_.h = Clamp32(w.rect_.h + d);
    }
    w.state_ |= kStateDirty;
}
