/*
 * Moves pictures from memory to the display and gives both kinds of storage back. A grid cell goes
 * from image to surface at its first visible draw, and from then on the surface is the sole copy.
 * ImageGrid::Draw remembers its display, and Resize and the destructor release through it, so that
 * display must outlive the grid's cells or Free must run before it goes.
 */
#include "gfx/image_surface.h"

#include "gfx/bitmap.h"
#include "gfx/pixel.h"

bool ImageSurface::CreateImage(int width, int height, int format) {
    image = CreateBitmapBuffer(width, height, format);
    return image != nullptr;
}

void ImageSurface::FreeImage() { FreeBitmapBuffer(&image); }

void ImageSurface::ReleaseSurface(IDisplay* display) {
    // Without a display the handle is only forgotten, not released.
    if (surface != 0 && display) display->ReleaseSurface(surface);
    surface = 0;
}

void ConvertRgbToImage(ImageSurface* target, int srcWidth, int srcHeight, const uint8_t* rgb, int srcX,
                       int srcY, const uint8_t* alpha) {
    if (!target || !target->image) return;
    ConvertRgbToImage(target->image, srcWidth, srcHeight, rgb, srcX, srcY, alpha);
}

ImageGrid::~ImageGrid() {
    // Surfaces belong to the display that made them; without it only the
    // memory copies can be given back.
    Free(lastDisplay_);
}

void ImageGrid::Resize(int cellW, int cellH, int cols, int rowCount) {
    Free(lastDisplay_);
    cellWidth = cellW;
    cellHeight = cellH;
    columns = cols > 0 ? cols : 0;
    rows = rowCount > 0 ? rowCount : 0;
    cells.assign(static_cast<size_t>(rows), std::vector<ImageSurface>(static_cast<size_t>(columns)));
}

void ImageGrid::Draw(int viewX, int viewY, IDisplay* display) {
    if (!display || cellWidth <= 0 || cellHeight <= 0) return;
    lastDisplay_ = display;
    const int width = display->GetWidth(), height = display->GetHeight();
    // Both ends are inclusive and c1 is rounded up, so a column just past the edge may be visited.
    // With cells of 256, viewX 100 and width 800, c0 is 0 and c1 is 1155 / 256 = 4.
    const int c0 = viewX / cellWidth, c1 = (viewX + width + cellWidth - 1) / cellWidth;
    const int r0 = viewY / cellHeight, r1 = (viewY + height + cellHeight - 1) / cellHeight;
    for (int r = r0; r <= r1; ++r) {
        // Free drops the cells but leaves rows and columns as they were, so the vector sizes are
        // tested too.
        if (r < 0 || r >= rows || static_cast<size_t>(r) >= cells.size()) continue;
        for (int c = c0; c <= c1; ++c) {
            if (c < 0 || c >= columns || static_cast<size_t>(c) >= cells[r].size()) continue;
            ImageSurface& cell = cells[r][c];
            if (cell.surface == 0 && cell.image) {
                cell.surface = display->CreateSurfaceFromImage(cell.image);
                cell.FreeImage();
            }
            if (cell.surface != 0)
                display->DrawSurface(c * cellWidth - viewX, r * cellHeight - viewY, cell.surface, 0, kNoTint);
        }
    }
}

void ImageGrid::Free(IDisplay* display) {
    for (auto& row : cells) {
        for (ImageSurface& cell : row) {
            cell.ReleaseSurface(display);
            cell.FreeImage();
        }
    }
    cells.clear();
}
