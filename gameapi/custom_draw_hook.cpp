#include "gameapi/custom_draw_hook.h"

#include "display/include/display.h"
#include "gameapi/rows/custom_draw.h"
#include "net/net_client.h"
#include "net/server_directory.h"
#include "world/world_features.h"

namespace {

// The zone page's line for the chosen world and zone: names, PVP or PVE, the
// measured speed and the zone's status, in yellow over a black shadow.
void DrawServerLine(const Rect& r, IDisplay* display) {
    CServerDirectory* directory = GetServerDirectory();
    if (!directory) return;
    const char* line = directory->FormatServerLine();
    display->DrawTextBox(r.x + 1, r.y + 1, r.w, r.h, line, 12, 0, 0xFF000000u, kTextCenter | kTextMiddle);
    display->DrawTextBox(r.x, r.y, r.w, r.h, line, 12, 0, 0xFFEEDD00u, kTextCenter | kTextMiddle);
}

// The widget's draw colour with its alpha byte taken from the widget's alpha.
uint32_t WidgetDrawColour(const WIDGET* widget) {
    if (!widget) return 0xFFFFFFFFu;
    double alpha = widget->AlphaFactor();
    alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    return (widget->DrawColor() & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha * 255) << 24);
}

// Kinds whose picture a feature module draws into the widget's rectangle.
bool DrawFeatureKind(int kind, Rect r, const WIDGET* widget) {
    switch (kind) {
    case 14:  // the family emblem
    case 16: case 17: case 18: case 41:
        Features().DrawFeatureWidget(kind, r, WidgetDrawColour(widget));
        return true;
    case 21: case 25: case 26: case 27: case 28: case 34: case 35: case 56:
        Features().DrawFeatureWidget(kind, r, 0xFFFFFFFFu);
        return true;
    case 37:
        // The quiz's third box sits 50 pixels lower than its widget.
        r.y += 50;
        Features().DrawFeatureWidget(kind, r, 0xFFFFFFFFu);
        return true;
    default: return false;
    }
}

}  // namespace

void HookCustomDraw(CustomBuffer* buffer, WIDGET* widget, IDisplay* display) {
    if (!buffer || !display) return;
    const Rect r = widget ? widget->GetRect() : Rect{};
    if (buffer->kind == kCustomDrawServerLine) {
        DrawServerLine(r, display);
        return;
    }
    if (!DrawCustomKind(*buffer, widget, *display)) DrawFeatureKind(buffer->kind, r, widget);
}
