#pragma once
// The replay player panel's pictures and how a frame of it is composed: the
// background, each button's face, the file title in white and the hovered
// button's tool tip. Pure pixels, so tests compare frames without a screen.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/bmp_file.h"

class CPixelFont;

struct PanelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

class PlayerSkin {
public:
    static constexpr int kBackground = 105;
    static constexpr int kShapeMask = 106;

    PlayerSkin();
    ~PlayerSkin();
    PlayerSkin(const PlayerSkin&) = delete;
    PlayerSkin& operator=(const PlayerSkin&) = delete;

    // Pictures come from <folder>/resbin/wqplayer/<id>.bmp, the title font
    // from <folder>/resbin/GBK12.bmp.
    void SetFolder(const std::string& programFolder) { folder_ = programFolder; }
    // The picture of a bitmap id, read on first use; null when missing.
    const BmpPicture* Bitmap(int id);
    // The shape from bitmap 106: true where its pixel is black. Empty when
    // the bitmap is missing or not width x height.
    std::vector<uint8_t> ShapeMask(int width, int height);

    // Composing into a width x height frame of 0xAARRGGBB pixels.
    void DrawBackground(std::vector<uint32_t>& frame, int width, int height);
    // A bitmap at (x, y), clipped; a grey block of the given size without it.
    void DrawBitmap(std::vector<uint32_t>& frame, int width, int height, int id, const PanelRect& at);
    // GBK text, one line from the rectangle's top-left, clipped to it.
    void DrawText(std::vector<uint32_t>& frame, int width, int height, const std::string& gbk, const PanelRect& clip,
                  uint32_t colour);
    // The width the text takes in the 12-pixel font.
    static int TextWidth(const std::string& gbk);

private:
    CPixelFont* Font();

    std::string folder_ = ".";
    std::map<int, std::unique_ptr<BmpPicture>> bitmaps_;
    std::unique_ptr<CPixelFont> font_;
    bool fontTried_ = false;
};
