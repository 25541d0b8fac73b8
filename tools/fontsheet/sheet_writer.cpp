/*
 * Gives character codes a place in a grid of 191 by 129 cells and keeps the grid's pixels packed
 * at 1 or 4 bits, ready to be saved as an uncompressed BMP. CellOf yields cell numbers, not
 * pixels, so they must be multiplied by the cell size before they go to Set. Set and Get share one
 * buffer with the top row first; Encode copies it into a BMP image and Write puts that on disk.
 */
#include "tools/fontsheet/sheet_writer.h"

#include <cstdio>

namespace fontsheet {

// 0xB0A1 gives column 0xA1 - 0x40 = 97 and row 0xB0 - 0x81 + 3 = 50. Lead 0xFE lands on row 128,
// the last of kRows. On false, cell is left untouched.
bool CellOf(unsigned code, Cell* cell) {
    if (code < 256) {
        *cell = {static_cast<int>(code % kColumns), static_cast<int>(code / kColumns)};
        return true;
    }
    unsigned lead = code >> 8, trail = code & 0xFF;
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return false;
    *cell = {static_cast<int>(trail - 0x40), static_cast<int>(lead - 0x81 + 256 / kColumns + 2)};
    return true;
}

// Cells of 16 pixels need 3056 pixels, rounded up to 3072, so a 1-bit row takes 384 bytes. Later
// initialisers use width_, height_ and stride_, so the members must stay declared in this order.
Sheet::Sheet(int cellSize, int bitsPerPixel)
    : size_(cellSize),
      bits_(bitsPerPixel),
      width_((kColumns * cellSize + 31) & ~31),
      height_(kRows * cellSize),
      stride_(width_ * bitsPerPixel / 8),
      pixels_(static_cast<size_t>(stride_) * height_, 0) {}

void Sheet::Set(int x, int y, int value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t& b = pixels_[static_cast<size_t>(y) * stride_ + (bits_ == 1 ? x / 8 : x / 2)];
    if (bits_ == 1) {
        if (value) b |= static_cast<uint8_t>(0x80 >> (x % 8));
        else b &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    } else if (x % 2 == 0) {
        b = static_cast<uint8_t>((b & 0x0F) | ((value & 15) << 4));
    } else {
        b = static_cast<uint8_t>((b & 0xF0) | (value & 15));
    }
}

int Sheet::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    uint8_t b = pixels_[static_cast<size_t>(y) * stride_ + (bits_ == 1 ? x / 8 : x / 2)];
    if (bits_ == 1) return (b >> (7 - x % 8)) & 1;
    return x % 2 == 0 ? b >> 4 : b & 15;
}

std::vector<uint8_t> Sheet::Encode() const {
    const int colours = 1 << bits_;
    const uint32_t offset = 54 + 4 * colours;
    const uint32_t image = static_cast<uint32_t>(pixels_.size());
    std::vector<uint8_t> f(offset + image, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(f.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, width_);
    put32(22, height_);
    f[26] = 1;
    f[28] = static_cast<uint8_t>(bits_);
    put32(34, image);
    put32(38, 3780);
    put32(42, 3780);
    put32(46, colours);
    for (int i = 0; i < colours; ++i) {
        uint8_t g = static_cast<uint8_t>(colours == 2 ? i * 255 : i * 17);
        f[54 + 4 * i] = f[55 + 4 * i] = f[56 + 4 * i] = g;
    }
    for (int y = 0; y < height_; ++y) {
        // A positive height in a BMP header means bottom row first, so the last row is copied
        // first.
        const uint8_t* src = pixels_.data() + static_cast<size_t>(height_ - 1 - y) * stride_;
        std::copy(src, src + stride_, f.begin() + offset + static_cast<size_t>(y) * stride_);
    }
    return f;
}

bool Sheet::Write(const std::string& path) const {
    std::vector<uint8_t> bytes = Encode();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed after a short write too, and a failed flush
    // counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace fontsheet
