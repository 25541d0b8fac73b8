/*
 * Turns a display image into packed RGB bytes, encodes them in memory as a JPEG or a 24-bit BMP,
 * and writes the finished bytes to disk. Both savers start with ImageToRgb24, so the encoders see
 * one pixel layout whatever the image format. SaveDisplayScreenshot sits on top: it grabs the
 * screen, picks a saver from the path and frees the grab.
 */
#include "gfx/screenshot.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "core/log.h"
#include "gfx/bitmap.h"
#include "gfx/bmp_file.h"
#include "core/file_mgr.h"
#include "core/file_path.h"
#include "gfx/pixel.h"
#include "gfx/tga_file.h"

bool ImageToRgb24(const Image* image, std::vector<uint8_t>& rgb, std::vector<uint8_t>* alpha) {
    // The product is widened to 64 bits so that two large sizes cannot overflow before they meet
    // the cap. A pitch shorter than one row of pixels is refused too.
    if (!image || image->width <= 0 || image->height <= 0 ||
        int64_t{image->width} * image->height > kPictureMaxPixels ||
        image->pitch < image->width * ImageBytesPerPixel(image->format))
        return false;
    const size_t n = static_cast<size_t>(image->width) * image->height;
    rgb.resize(n * 3);
    if (alpha) alpha->resize(n);
    // Runs without gaps, so row padding in the image never reaches the output: with width 4, pixel
    // (1, 2) has i = 9 and fills bytes 27 to 29.
    size_t i = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x, ++i) {
            uint8_t a, r, g, b;
            ReadImagePixel(image, x, y, &a, &r, &g, &b);
            rgb[i * 3] = r;
            rgb[i * 3 + 1] = g;
            rgb[i * 3 + 2] = b;
            if (alpha) (*alpha)[i] = a;
        }
    }
    return true;
}

namespace {

// The manager must stay the first member, because OnJpegError casts libjpeg's pointer to it back
// to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process; this one
// jumps back into CompressJpeg instead.
[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Kept free of objects with destructors: libjpeg leaves through longjmp.
bool CompressJpeg(int width, int height, const uint8_t* rgb, unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    // Gives 0 when first passed and 1 when OnJpegError jumps here. It has to come before the first
    // libjpeg call that can fail.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Reads in_color_space, so the input fields are set before it; it also resets the quality, so
    // jpeg_set_quality comes after.
    jpeg_set_defaults(&cinfo);
    cinfo.write_JFIF_header = TRUE;
    jpeg_set_quality(&cinfo, 70, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which ends the loop. With width 100,
        // scanline 2 starts at byte 600.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the last data and stores the final buffer and size for the caller.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool EncodeJpegRgb(int width, int height, const uint8_t* rgb, std::vector<uint8_t>& out) {
    out.clear();
    // 65500 is libjpeg's own limit for either side.
    if (!rgb || width <= 0 || height <= 0 || width > 65500 || height > 65500) return false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = CompressJpeg(width, height, rgb, &buffer, &size);
    if (ok && buffer) out.assign(buffer, buffer + size);
    // jpeg_mem_dest allocates with malloc, hence free rather than delete, and only after the copy.
    std::free(buffer);
    return ok && !out.empty();
}

int WriteJpegRgb(const std::string& path, int width, int height, const uint8_t* rgb) {
    std::vector<uint8_t> bytes;
    // Encoding comes first, so a picture that cannot be encoded leaves an existing file untouched.
    if (!EncodeJpegRgb(width, height, rgb, bytes)) return -1;
    return WriteDiskFile(path, bytes.data(), bytes.size()) ? 0 : -1;
}

int SaveScreenshotJpeg(const std::string& path, const Image* image) {
    std::vector<uint8_t> rgb;
    if (!ImageToRgb24(image, rgb)) {
        LogError("screenshot %s: no picture to save", path.c_str());
        return -1;
    }
    CreatePathDirs(path.c_str());
    if (WriteJpegRgb(path, image->width, image->height, rgb.data()) != 0) {
        LogError("screenshot %s: cannot be written", path.c_str());
        return -1;
    }
    return 0;
}

int SaveScreenshotBmp(const std::string& path, const Image* image) {
    std::vector<uint8_t> rgb, bytes;
    if (!ImageToRgb24(image, rgb)) {
        LogError("screenshot %s: no picture to save", path.c_str());
        return -1;
    }
    if (!EncodeBmp24(image->width, image->height, rgb.data(), bytes) ||
        !WriteDiskFile(path, bytes.data(), bytes.size(), true)) {
        LogError("screenshot %s: cannot be written", path.c_str());
        return -2;
    }
    return 0;
}

int SaveDisplayScreenshot(IDisplay* display, const std::string& path) {
    if (!display) return -1;
    Image* grab = display->GrabScreenImage(0, 0, display->GetWidth(), display->GetHeight());
    if (!grab) {
        LogError("screenshot %s: the display gave no picture", path.c_str());
        return -1;
    }
    // The length test keeps size() - 4 from wrapping on short paths. Only these two spellings
    // match: "a.Bmp" is saved as a JPEG.
    const bool bmp = path.size() >= 4 && (path.compare(path.size() - 4, 4, ".bmp") == 0 ||
                                          path.compare(path.size() - 4, 4, ".BMP") == 0);
    int r = bmp ? SaveScreenshotBmp(path, grab) : SaveScreenshotJpeg(path, grab);
    FreeBitmapBuffer(&grab);
    return r;
}
