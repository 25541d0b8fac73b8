#pragma once
// 1-bit and 16-grey BMP pictures kept whole in memory.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrix {

class MonoBitmap {
public:
    // A blank picture; the width is rounded up to a multiple of 32 pixels.
    bool Create(int colours, int width, int height);
    // Reads a BMP file; false (logged) when it is missing or its header does
    // not describe a 1- or 4-bit picture inside the file.
    bool Load(const std::string& path);
    bool LoadMemory(const std::vector<uint8_t>& bytes, std::string* error);
    bool Save(const std::string& path) const;
    // 0 outside the picture.
    int GetPixel(int x, int y) const;
    void SetPixel(int x, int y, int c);

    int Colours() const { return colours_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int RowBytes() const { return rowBytes_; }
    const std::vector<uint8_t>& FileImage() const { return file_; }

private:
    uint8_t* PixelByte(int x, int y);
    int colours_ = 0, width_ = 0, height_ = 0, rowBytes_ = 0;
    size_t pixelOffset_ = 0;
    std::vector<uint8_t> file_;
};

}  // namespace kestrix
