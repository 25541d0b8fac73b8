/*
 * Writes a surface out as an avatar image file and reads such a file back. Both directions walk
 * the same little-endian sequence: signature, version and header size, fourteen header words, row
 * bytes and frame count, pixel rows, three closing words. The sequence is spelled out separately
 * in each function, so a change to one has to be matched in the other.
 */
#include "display/kestrix/surface_file.h"

#include "core/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace kestrix {

std::vector<uint8_t> EncodeSurfaceFile(const SurfaceRecord& record) {
    const int w = std::max(record.width, 0), h = std::max(record.height, 0);
    std::vector<uint8_t> b;
    // 92 is everything but pixels: 8 signature, 8 version and header size, 56 header words, 8
    // frame layout, 12 trailer.
    b.reserve(92 + static_cast<size_t>(w) * h * 2);
    // The literal is split because D is a hex digit and would otherwise join the escape before it.
    const char magic[] = "YxF\x1a" "DIMG";
    b.insert(b.end(), magic, magic + 8);
    for (uint32_t v : {0x00010001u, 24u, 1u, 1u}) bytes::AppendLe32(b, v);
    bytes::AppendLe32(b, w);
    bytes::AppendLe32(b, h);
    bytes::AppendLe32(b, w / 2);
    bytes::AppendLe32(b, h / 2);
    for (uint32_t v : {16u, 1u, 0u, 0u, 0u, 0u}) bytes::AppendLe32(b, v);
    bytes::AppendLe32(b, w);
    bytes::AppendLe32(b, h);
    bytes::AppendLe32(b, w * 2);
    bytes::AppendLe32(b, 1);
    // Without a picture, or beyond the plane's edges, pixels are written as 0, so the data still
    // matches the size in the header.
    const PixelBuffer* p = record.HasPicture() ? record.base->Record() : nullptr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t out = 0;
            if (p && x < p->width && y < p->height) {
                uint32_t c = p->Row(y)[x], a = p->AlphaRow(y)[x];
                uint32_t r4 = (c >> 12) & 15, g4 = (c >> 7) & 15, b4 = (c >> 1) & 15;
                // Alpha 32 is held to 31 first: 31 >> 1 is 15, but 32 >> 1 is 16, which four bits
                // cannot hold.
                uint32_t a4 = std::min<uint32_t>(a, 31) >> 1;
                out = static_cast<uint16_t>((a4 << 12) | (r4 << 8) | (g4 << 4) | b4);
            }
            b.push_back(static_cast<uint8_t>(out));
            b.push_back(static_cast<uint8_t>(out >> 8));
        }
    for (uint32_t v : {1u, 0u, 0u}) bytes::AppendLe32(b, v);
    return b;
}

bool DecodeSurfaceFile(const uint8_t* data, size_t size, SurfaceFile* out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (!data) return fail("no data");
    ByteReader r(data, size);
    const uint8_t* magic = nullptr;
    if (!r.View(8, magic) || std::memcmp(magic, "YxF\x1a" "DIMG", 8) != 0) return fail("not an avatar image file");
    uint32_t version, headerSize, v[14];
    if (!r.U32(version) || !r.U32(headerSize)) return fail("header cut short");
    if (version != 0x00010001u || headerSize != 24) return fail("unsupported version");
    for (auto& x : v)
        if (!r.U32(x)) return fail("header cut short");
    // v: 1, 1, width, height, cx, cy, bits, 1, 0, 0, 0, 0, frame width, frame height
    uint32_t width = v[2], height = v[3];
    if (v[6] != 16) return fail("not 16 bits per pixel");
    // Bounding both edges here keeps width * 2 below from wrapping.
    if (width > 16384 || height > 16384) return fail("picture too large");
    if (v[12] != width || v[13] != height) return fail("frame size differs from the picture");
    uint32_t rowBytes, frames;
    if (!r.U32(rowBytes) || !r.U32(frames)) return fail("frame header cut short");
    if (rowBytes != width * 2 || frames != 1) return fail("unsupported frame layout");
    uint64_t pixelBytes = static_cast<uint64_t>(rowBytes) * height;
    // Checked before the resize, so a short file cannot cause a large allocation.
    if (r.Remaining() < pixelBytes) return fail("pixels cut short");
    out->width = static_cast<int32_t>(width);
    out->height = static_cast<int32_t>(height);
    out->pixels.resize(static_cast<size_t>(width) * height);
    const uint8_t* p = nullptr;
    r.View(static_cast<size_t>(pixelBytes), p);
    for (size_t i = 0; i < out->pixels.size(); ++i) out->pixels[i] = bytes::LoadLe16(p + 2 * i);
    // The picture is already in out by now, so out counts only when the result is true.
    uint32_t t0, t1, t2;
    if (!r.U32(t0) || !r.U32(t1) || !r.U32(t2)) return fail("trailer cut short");
    return true;
}

}  // namespace kestrix
