#include "world/game_data.h"

#include "core/log.h"
#include "display/include/display.h"

GameData* g_pGameData = nullptr;

namespace {

void DrawCentered(IDisplay& d, int centerX, int y, const char* text, int size, unsigned colour) {
    int w = 0, h = 0;
    d.GetTextExtent(text, size, 0, &w, &h);
    d.DrawText(centerX - w / 2, y, text, colour, size, kTextShadow);
}

// The start-up scene: a sky gradient, a framed panel with the game's name and
// a line that moves with the frame count, so a still picture shows frames ran.
void DrawStartupScene(IDisplay& d, int frame) {
    const int w = d.GetWidth(), h = d.GetHeight();
    d.Clear(0x0A1E3C);
    // Bands rather than a gradient fill: not every back end draws gradients.
    for (int y = 0; y < h; y += 16) {
        const int t = y * 255 / (h > 0 ? h : 1);
        const unsigned r = 0x0A + (0x1E - 0x0A) * t / 255, g = 0x1E + (0x5A - 0x1E) * t / 255,
                       b = 0x3C + (0x82 - 0x3C) * t / 255;
        d.FillRect(0, y, w, 16, 0xFF000000u | r << 16 | g << 8 | b);
    }
    const int pw = w / 2, ph = h / 3, px = (w - pw) / 2, py = (h - ph) / 2;
    d.FillRect(px, py, pw, ph, 0xA0000000);
    d.DrawRect(px, py, pw, ph, 0xFFE1C89B);
    d.DrawRect(px + 3, py + 3, pw - 6, ph - 6, 0x80E1C89B);
    DrawCentered(d, w / 2, py + ph / 5, "YxStarwick", 24, 0xFFFED900);
    DrawCentered(d, w / 2, py + ph / 5 + 40, "欢迎来到YxStarwick", 16, 0xFFF7F5F5);
    DrawCentered(d, w / 2, py + ph / 5 + 70, "正在准备登录界面……", 12, 0xFFA0EB91);
    const int barX = px + 20, barW = pw - 40, barY = py + ph - 30;
    d.DrawRect(barX, barY, barW, 8, 0xFF5296FC);
    d.FillRect(barX + 1, barY + 1, (frame * 4) % (barW - 2), 6, 0xFF28D7BC);
}

}  // namespace

GameData::GameData() {}

GameData::~GameData() { LogMessage("GameData destroyed"); }

void GameData::Update() { ++frames_; }

void GameData::Draw() {
    if (!display_) return;
    DrawStartupScene(*display_, frames_);
    display_->Present();
}
