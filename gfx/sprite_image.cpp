/*
 * Uploads the pieces of a sprite set as display surfaces and draws a frame as a grid of them. Both
 * constructors decode their source and pass the result to Upload, which fills the sizes and the
 * surface list that the other methods index. Drawing reads one group of settings shared by every
 * image, so a value set for one draw affects later ones until it is set back.
 */
#include "gfx/sprite_image.h"

#include "core/log.h"

namespace {

// One set of draw settings for all sprite images (main thread only).
struct SpriteDrawSettings {
    float scaleX = 1.0f, scaleY = 1.0f;
    // Only tested for null here, never dereferenced.
    const void* variant = nullptr;
    float rotation = 0.0f;
    int pivotX = 0, pivotY = 0;
};
SpriteDrawSettings g_settings;

}  // namespace

void SetSpriteScale(float factor) { g_settings.scaleX = g_settings.scaleY = factor; }
void SetSpriteScaleXY(float x, float y) {
    g_settings.scaleX = x;
    g_settings.scaleY = y;
}
void SetSpriteDrawFlag(const void* variant) { g_settings.variant = variant; }
void SetSpriteRotation(float degrees) { g_settings.rotation = degrees; }
void SetSpritePivot(int x, int y) {
    g_settings.pivotX = x;
    g_settings.pivotY = y;
}

SpriteImage::SpriteImage(IDisplay* display, const std::string& path) : display_(display) {
    Upload(LoadSpriteSet(path));
}

SpriteImage::SpriteImage(IDisplay* display, std::span<const uint8_t> gifBytes) : display_(display) {
    // Decoded straight from memory: no temporary file that another program
    // could swap or that the next image would overwrite.
    Upload(GifBytesToSpriteSet(gifBytes, "(memory gif)"));
}

void SpriteImage::Upload(SpriteSetPtr set) {
    // A failed load leaves every count at zero, so DrawFrame draws nothing.
    if (!set) return;
    columns_ = set->columns;
    rows_ = set->rows;
    width_ = set->totalWidth;
    height_ = set->totalHeight;
    pieceWidth_ = set->cellWidth;
    pieceHeight_ = set->cellHeight;
    frameCount_ = set->frameCount;
    // Slots match the set's pieces one to one; 0 marks a piece without a surface, as all are when
    // there is no display.
    surfaces_.assign(set->pieces.size(), 0);
    if (!display_) return;
    for (size_t i = 0; i < set->pieces.size(); ++i)
        if (set->pieces[i]) surfaces_[i] = display_->CreateSurfaceFromImage(set->pieces[i].get());
}

// The display has to outlive the image, because the surfaces are released through it.
SpriteImage::~SpriteImage() {
    if (!display_) return;
    for (int s : surfaces_)
        if (s != 0) display_->ReleaseSurface(s);
}

int SpriteImage::GetPieceSurface(int frame, int row, int column) const {
    if (frame < 0 || frame >= frameCount_ || row < 0 || row >= rows_ || column < 0 || column >= columns_) return 0;
    // Pieces are stored column by column within a row, row by row within a frame. With 3 columns
    // and 2 rows, frame 1, row 1, column 2 is 2 + 3 * (1 + 2 * 1) = 11.
    const size_t i = static_cast<size_t>(column + columns_ * (row + rows_ * frame));
    return i < surfaces_.size() ? surfaces_[i] : 0;
}

int SpriteImage::DrawFrame(int x, int y, unsigned colour, int frame) {
    if (frame < 0) return 0;
    if (frame >= frameCount_) return frameCount_;
    if (!display_) return 0;
    const SpriteDrawSettings& s = g_settings;
    unsigned flags = 0;
    // Scaling is flagged only when a factor differs from 1, and a variant adds the additive flag
    // in either case.
    if (s.scaleX != 1.0f || s.scaleY != 1.0f)
        flags = s.variant ? (kDrawScaled | kDrawAdditive) : kDrawScaled;
    else if (s.variant)
        flags = kDrawAdditive;
    if (s.rotation != 0.0f) flags |= kDrawRotated;
    display_->SetScale(s.scaleX, s.scaleY);
    display_->SetRotation(s.rotation);
    display_->SetPivot(static_cast<float>(s.pivotX), static_cast<float>(s.pivotY));
    // Steps are cut to whole pixels: a 25 pixel piece at scale 1.5 advances 37, not 37.5.
    const int stepX = static_cast<int>(static_cast<float>(pieceWidth_) * s.scaleX);
    const int stepY = static_cast<int>(static_cast<float>(pieceHeight_) * s.scaleY);
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < columns_; ++c) {
            const int surface = GetPieceSurface(frame, r, c);
            if (surface != 0) display_->DrawSurface(x + c * stepX, y + r * stepY, surface, flags, colour);
        }
    }
    // Puts the display back to neutral so that other draws are not scaled or turned; g_settings
    // itself keeps its values.
    display_->SetScale(1.0f, 1.0f);
    display_->SetRotation(0.0f);
    display_->SetPivot(0.0f, 0.0f);
    return frame;
}

// pieceIndex is the flat index that GetPieceSurface computes. A slot holding 0 is refused, as no
// surface is created here; true means the image was handed to the display.
bool SpriteImage::UploadPiece(int pieceIndex, int x, int y, const Image* image) {
    if (!display_ || pieceIndex < 0 || static_cast<size_t>(pieceIndex) >= surfaces_.size()) return false;
    const int surface = surfaces_[static_cast<size_t>(pieceIndex)];
    if (surface == 0) return false;
    display_->UpdateSurface(surface, x, y, image);
    return true;
}
