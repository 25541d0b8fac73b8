#include "gfx/bitmap.h"

// One implementation of the block functions lives with the display
// libraries (display/image); the client's own names forward to it.

Image* CreateBitmapBuffer(int width, int height, int format) { return CreateImage(width, height, format); }

void FreeBitmapBuffer(Image** image) {
    if (image) DestroyImage(image);
}

Image* CloneBitmapBuffer(const Image* image) { return DuplicateImage(image); }

void ClearBitmapBuffer(Image* image) { ClearImage(image); }

void BlitImageClipped(Image* target, int x, int y, const Image* source) { BltImage(target, x, y, source); }
