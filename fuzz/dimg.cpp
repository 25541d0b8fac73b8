// Avatar image files come from archives and the disk: any bytes must load to
// a consistent picture or be refused. Each input is also fed behind a real
// header so the frame records are reached.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "gfx/avatar_image.h"

namespace {

void Check(const uint8_t* data, size_t size, uint32_t id) {
    AvatarImage a(id);
    if (!a.LoadBytes({data, size})) return;
    FUZZ_CHECK(a.frameCount == static_cast<int32_t>(a.m_FrameInfo.size()));
    FUZZ_CHECK(a.directionCount == static_cast<int32_t>(a.directions.size()));
    for (const FrameInfo& f : a.m_FrameInfo) {
        if (!f.piece) continue;
        const Image* p = f.piece.get();
        FUZZ_CHECK(p->pitch == p->width * ImageBytesPerPixel(p->format));
        volatile uint8_t last = ImagePixels(p)[size_t(p->pitch) * p->height - 1];
        (void)last;
    }
    std::vector<uint8_t> again;
    if (a.Encode(a.version, 0, again)) {
        AvatarImage b(id);
        FUZZ_CHECK(b.LoadBytes(again) == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size, 0x00C90001);
    if (size < 4) return 0;
    ByteWriter w;
    w.U32(kAvatarMagic);
    w.U32(kAvatarTag);
    w.I32(0x10000 + data[0] % 6);
    w.I32(36);
    w.I32(data[1] % 8);
    w.I32(data[2] % 4);
    w.I32(0);
    w.I32(data[3] % 9);
    w.I32(data[0] & 0x80 ? 1 : 0);
    w.Bytes(data + 4, size - 4);
    // An object kind, so large pictures are split.
    Check(w.Data(), w.Size(), 0x01030001);
    return 0;
}
