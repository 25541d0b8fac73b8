#pragma once
// Screenshot files: a display image turned into 24-bit RGB and written as a
// JPEG (or a BMP).
#include <cstdint>
#include <string>
#include <vector>

#include "display/include/display.h"

// RGB bytes (R first, rows top first) of any Image format, and optionally its
// alpha bytes. False for a null image or bad sizes.
bool ImageToRgb24(const Image* image, std::vector<uint8_t>& rgb, std::vector<uint8_t>* alpha = nullptr);

// The JPEG file of an RGB picture (quality 70, baseline, JFIF header).
bool EncodeJpegRgb(int width, int height, const uint8_t* rgb, std::vector<uint8_t>& out);
// 0 written; -1 no pixels, bad sizes or a file that cannot be created.
int WriteJpegRgb(const std::string& path, int width, int height, const uint8_t* rgb);

// Writes the image as a JPEG / BMP file, creating the folders of the path.
// 0 on success, negative on failure (also logged).
int SaveScreenshotJpeg(const std::string& path, const Image* image);
int SaveScreenshotBmp(const std::string& path, const Image* image);
// Grabs the whole screen from the display and saves it by the path's ending
// (".bmp" for BMP, else JPEG).
int SaveDisplayScreenshot(IDisplay* display, const std::string& path);
