#include "gameapi/custom_draw_hook.h"

#include "display/include/display.h"
#include "net/net_client.h"
#include "net/server_directory.h"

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

}  // namespace

void HookCustomDraw(const CustomBuffer* buffer, WIDGET* widget, IDisplay* display) {
    if (!buffer || !display) return;
    const Rect r = widget ? widget->GetRect() : Rect{};
    switch (buffer->size) {
    case kCustomDrawServerLine: DrawServerLine(r, display); break;
    default: break;
    }
}
