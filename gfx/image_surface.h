#pragma once
// An Image paired with the display surface made from it, and a grid of such
// pairs that draws a large picture cell by cell, uploading each cell the
// first time it comes into view.
#include <cstdint>
#include <vector>

#include "display/include/display.h"

struct ImageSurface {
    Image* image = nullptr;
    int surface = 0;

    // Forgets both without freeing anything.
    void Clear() {
        image = nullptr;
        surface = 0;
    }
    bool CreateImage(int width, int height, int format);
    void FreeImage();
    void ReleaseSurface(IDisplay* display);
};

// Fills the pair's image from RGB bytes and an optional alpha mask (see
// ConvertRgbToImage); nothing when it has no image.
void ConvertRgbToImage(ImageSurface* target, int srcWidth, int srcHeight, const uint8_t* rgb, int srcX,
                       int srcY, const uint8_t* alpha);

struct ImageGrid {
    int32_t userA = 0, userB = 0;  // kept for the grid's creator
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t columns = 0, rows = 0;
    std::vector<std::vector<ImageSurface>> cells;  // rows x columns

    ImageGrid() = default;
    ImageGrid(const ImageGrid&) = delete;
    ImageGrid& operator=(const ImageGrid&) = delete;
    ~ImageGrid();

    // Sizes the grid; every cell starts without image or surface.
    void Resize(int cellW, int cellH, int cols, int rowCount);
    // Draws the cells the view (viewX, viewY, display size) touches.
    void Draw(int viewX, int viewY, IDisplay* display);
    // Releases every surface and image and drops the cells.
    void Free(IDisplay* display);

private:
    IDisplay* lastDisplay_ = nullptr;
};
