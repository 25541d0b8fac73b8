/*
 * Loads the replay panel's bitmaps and font on first use and draws them into a plain pixel array.
 * Everything read is kept for the life of the skin, failures included, so the folder has to be set
 * before the first picture or text is asked for. The drawing methods clip to the frame, and
 * DrawBackground must come first because it sizes and clears it.
 */
#include "app/wqplayer/player_skin.h"

#include "core/log.h"
#include "display/fonts/glyph_cache.h"

namespace {

constexpr int kFontSize = 12;
constexpr int kHalfWidth = 6;
constexpr uint32_t kPlainFace = 0xFF808080u;

// The first byte of a two-byte GBK character; every other byte takes a half-width cell.
bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

PlayerSkin::PlayerSkin() = default;
// Defined here because destroying font_ needs the full CPixelFont type, which the header only
// declares.
PlayerSkin::~PlayerSkin() = default;

const BmpPicture* PlayerSkin::Bitmap(int id) {
    auto it = bitmaps_.find(id);
    if (it == bitmaps_.end()) {
        auto picture = std::make_unique<BmpPicture>();
        const std::string path = folder_ + "/resbin/wqplayer/" + std::to_string(id) + ".bmp";
        if (!LoadBmpFile(path, picture.get())) {
            LogError("replay player: bitmap %d (%s) cannot be read", id, path.c_str());
            picture.reset();
        }
        // A failed read is stored as null, so it is logged once and not tried again.
        it = bitmaps_.emplace(id, std::move(picture)).first;
    }
    return it->second.get();
}

std::vector<uint8_t> PlayerSkin::ShapeMask(int width, int height) {
    const BmpPicture* mask = Bitmap(kShapeMask);
    if (!mask || mask->width != width || mask->height != height) return {};
    std::vector<uint8_t> inside(size_t(width) * height);
    // The top byte is masked off, so only the colour decides whether a pixel is black.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) inside[size_t(y) * width + x] = (mask->At(x, y) & 0xFFFFFFu) == 0 ? 1 : 0;
    return inside;
}

// Scales by integer division: a picture 200 wide on a panel 400 wide gives column 199 for x = 399,
// so the index stays inside the picture.
void PlayerSkin::DrawBackground(std::vector<uint32_t>& frame, int width, int height) {
    frame.assign(size_t(width) * height, 0xFF000000u);
    const BmpPicture* bg = Bitmap(kBackground);
    if (!bg || bg->empty()) return;
    // Stretched over the whole panel, as the dialog paints it.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame[size_t(y) * width + x] = bg->At(x * bg->width / width, y * bg->height / height) | 0xFF000000u;
}

void PlayerSkin::DrawBitmap(std::vector<uint32_t>& frame, int width, int height, int id, const PanelRect& at) {
    const BmpPicture* p = Bitmap(id);
    // A loaded picture is drawn at its own size; the rectangle's size serves only the grey block.
    const int w = p ? p->width : at.width, h = p ? p->height : at.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int fx = at.x + x, fy = at.y + y;
            if (fx < 0 || fy < 0 || fx >= width || fy >= height) continue;
            frame[size_t(fy) * width + fx] = p ? (p->At(x, y) | 0xFF000000u) : kPlainFace;
        }
}

CPixelFont* PlayerSkin::Font() {
    if (!fontTried_) {
        // Set before loading, so a missing font is tried and logged only once.
        fontTried_ = true;
        auto font = std::make_unique<CPixelFont>();
        if (font->Load(folder_ + "/resbin/GBK12.bmp", kFontSize, kGbkRange, nullptr) == 0)
            font_ = std::move(font);
        else
            LogError("replay player: the title font resbin/GBK12.bmp cannot be read");
    }
    return font_.get();
}

int PlayerSkin::TextWidth(const std::string& gbk) {
    int w = 0;
    for (size_t i = 0; i < gbk.size(); ++i) {
        // A lead byte at the very end has no partner and counts as a half cell. DrawText steps by
        // the same rule, so both agree: one letter and one two-byte character take 6 + 12 = 18
        // pixels.
        if (IsLead(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size()) {
            w += kFontSize;
            ++i;
        } else {
            w += kHalfWidth;
        }
    }
    return w;
}

void PlayerSkin::DrawText(std::vector<uint32_t>& frame, int width, int height, const std::string& gbk,
                          const PanelRect& clip, uint32_t colour) {
    CPixelFont* font = Font();
    if (!font) return;
    int penX = clip.x;
    for (size_t i = 0; i < gbk.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(gbk[i]);
        unsigned code = c;
        int cellWidth = kHalfWidth;
        if (IsLead(c) && i + 1 < gbk.size()) {
            code = (unsigned(c) << 8) | static_cast<unsigned char>(gbk[++i]);
            cellWidth = kFontSize;
        }
        const uint8_t* cell = font->ReadCell(code);
        for (int y = 0; y < kFontSize; ++y)
            for (int x = 0; x < cellWidth; ++x) {
                // Rows of a cell are 12 pixels apart even for half-width characters, of which only
                // the first six columns are read.
                if (!cell[y * kFontSize + x]) continue;
                const int fx = penX + x, fy = clip.y + y;
                if (!clip.Contains(fx, fy) || fx >= width || fy >= height || fx < 0 || fy < 0) continue;
                frame[size_t(fy) * width + fx] = colour;
            }
        penX += cellWidth;
        // Ends once the next character would start beyond the rectangle; one that crosses the edge
        // has been cut pixel by pixel.
        if (penX >= clip.x + clip.width) break;
    }
}
