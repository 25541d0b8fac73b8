#pragma once
// The pixel-font sheet layout and a BMP writer for it.
//
// A sheet holds cells of size x size pixels, 191 to a row (trail bytes 0x40
// to 0xFE). Codes below 256 sit at row code / 191, column code % 191; a GBK
// pair lead:trail at row lead - 0x81 + 3, column trail - 0x40. Rows are stored
// bottom-up; 1-bit sheets (plain fonts) and 4-bit sheets (smooth fonts, 16
// grey levels) use widths that are multiples of 32 so rows need no padding.
#include <cstdint>
#include <string>
#include <vector>

namespace fontsheet {

constexpr int kColumns = 191;
constexpr int kRows = 129;

struct Cell {
    int column, row;
};
// Where a code lives; false for codes no cell holds.
bool CellOf(unsigned code, Cell* cell);

class Sheet {
public:
    Sheet(int cellSize, int bitsPerPixel);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // value: 0/1 for 1-bit sheets, 0..15 for 4-bit ones.
    void Set(int x, int y, int value);
    int Get(int x, int y) const;
    std::vector<uint8_t> Encode() const;
    bool Write(const std::string& path) const;

private:
    int size_, bits_, width_, height_, stride_;
    std::vector<uint8_t> pixels_;  // top row first while drawing
};

}  // namespace fontsheet
