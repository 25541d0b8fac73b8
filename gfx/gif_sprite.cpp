// GIF pictures as sprite sets.
#include "core/log.h"
#include "core/file_mgr.h"
#include "gfx/gif_image.h"
#include "gfx/pixel.h"
#include "gfx/sprite_set.h"

// Picks the square edge that wastes the least area when whole cells cover the picture. 100 x 60
// needs 4 x 2 cells of 32 or 2 x 1 of 64, 8192 pixels either way, and the tie goes to 64. If one
// cell covers the whole picture, as 64 does for 50 x 60, the cell shrinks to the picture's exact
// size.
void ChooseGifCellSize(int width, int height, int& cellWidth, int& cellHeight) {
    static const int kEdges[] = {32, 64, 128, 256, 512};
    int best = kEdges[0];
    int64_t bestWaste = INT64_MAX;
    for (int c : kEdges) {
        const int64_t waste = ((int64_t{width} + c - 1) / c) * ((int64_t{height} + c - 1) / c) * c * c -
                              int64_t{width} * height;
        if (waste <= bestWaste) {  // a later edge wins a tie
            bestWaste = waste;
            best = c;
        }
    }
    if (best >= width && best >= height) {
        cellWidth = width;
        cellHeight = height;
    } else {
        cellWidth = cellHeight = best;
    }
}

namespace {

// A null gif, as left by a failed decode, gives null, so the callers below pass the result on
// unchecked.
SpriteSetPtr GifToSpriteSet(const GifImage* gif, const std::string& name) {
    if (!gif || gif->frameCount <= 0) return nullptr;
    SpriteSetPtr set;
    std::vector<uint8_t> rgb, alpha;
    for (int i = 0; i < gif->frameCount; ++i) {
        int w = 0, h = 0;
        if (GifFrameToRgb(gif, i, w, h, rgb, alpha) != 0) {
            LogError("GIF %s: frame %d cannot be converted", name.c_str(), i);
            return nullptr;
        }
        // These pictures are kept as their negative.
        for (uint8_t& c : rgb) c = static_cast<uint8_t>(255 - c);
        // Laid out once, from the first frame: DecodeGifBytes gives each frame the screen's size,
        // so the same grid fits the later ones.
        if (!set) {
            int cw, ch;
            ChooseGifCellSize(w, h, cw, ch);
            set = CreateSpriteSet(cw, ch, w, h, gif->frameCount);
            if (!set) {
                LogError("GIF %s: %dx%d cannot be cut into pieces", name.c_str(), w, h);
                return nullptr;
            }
        }
        for (int r = 0; r < set->rows; ++r) {
            for (int c = 0; c < set->columns; ++c) {
                ImagePtr piece = MakeImage(set->cellWidth, set->cellHeight, kImage4444);
                if (!piece) return nullptr;
                // Piece (r, c) starts c cells right and r cells down: for 100 x 60 in cells of 64
                // the second piece starts at x = 64, with 36 picture columns left for it.
                ConvertRgbToImage(piece.get(), w, h, rgb.data(), c * set->cellWidth, r * set->cellHeight,
                                  alpha.data());
                set->pieces[static_cast<size_t>(set->PieceIndex(i, r, c))] = std::move(piece);
            }
        }
    }
    return set;
}

}  // namespace

SpriteSetPtr GifBytesToSpriteSet(std::span<const uint8_t> bytes, const std::string& name) {
    GifImagePtr gif = DecodeGifBytes(bytes, name);
    return GifToSpriteSet(gif.get(), name);
}

SpriteSetPtr LoadGifSpriteSet(const std::string& path) {
    GifImagePtr gif = DecodeGif(path);
    return GifToSpriteSet(gif.get(), path);
}
