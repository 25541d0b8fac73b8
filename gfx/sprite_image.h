#pragma once
// A multi-frame picture from a ".gsa" or ".gif" file kept on the display as
// one surface per piece, and the module-wide settings its draws apply.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "display/include/display.h"
#include "gfx/ref_object.h"
#include "gfx/sprite_set.h"

class SpriteImage : public RefObject {
public:
    // Loads the sprite set and uploads every piece; a path that does not load
    // gives an image with no frames, which draws nothing.
    SpriteImage(IDisplay* display, const std::string& path);
    // The same from GIF data in memory.
    SpriteImage(IDisplay* display, std::span<const uint8_t> gifBytes);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetFrameCount() const { return frameCount_; }
    int GetColumns() const { return columns_; }
    int GetRows() const { return rows_; }
    // The step between pieces: piece (row, column) is drawn at
    // (column * width, row * height) from the frame's top-left, unscaled.
    int GetPieceWidth() const { return pieceWidth_; }
    int GetPieceHeight() const { return pieceHeight_; }
    // Surface of a piece, 0 when there is none.
    int GetPieceSurface(int frame, int row, int column) const;

    int Draw(int x, int y, int frame) { return DrawFrame(x, y, kNoTint, frame); }
    // Draws frame n with its top-left at (x, y), applying the module-wide
    // scale, draw flag, rotation and pivot. 0 for a negative frame, the frame
    // count for one at or beyond it.
    int DrawFrame(int x, int y, unsigned colour, int frame);
    // Copies an image into an existing piece surface at (x, y).
    bool UploadPiece(int pieceIndex, int x, int y, const Image* image);
    // A sprite image keeps no pixels after the upload.
    int QueryPoint(int, int) const { return -1; }

protected:
    ~SpriteImage() override;

private:
    void Upload(SpriteSetPtr set);

    IDisplay* display_ = nullptr;
    std::vector<int> surfaces_;
    int columns_ = 0, rows_ = 0;
    int width_ = 0, height_ = 0;
    int pieceWidth_ = 0, pieceHeight_ = 0;
    int frameCount_ = 0;
};

// Module-wide draw settings: callers set a value, draw, and set it back.
void SetSpriteScale(float factor);
void SetSpriteScaleXY(float x, float y);
void SetSpriteDrawFlag(const void* variant);  // not null: draws add flag 0x10
void SetSpriteRotation(float degrees);
void SetSpritePivot(int x, int y);
