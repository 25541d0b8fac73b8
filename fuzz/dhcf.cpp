// Colour field blocks: read, drawn and written back.
#include "core/byte_reader.h"
#include "fuzz/map_inputs.h"
#include "gfx/map/colour_field.h"
#include "tests/gfx/fake_display.h"

namespace {

// A refused block must leave the field empty. An accepted one is drawn at two offsets and scales,
// then must write out and read back with the same VertexColumns.
void Check(const uint8_t* data, size_t size) {
    ColourFieldLayer field;
    ByteReader in(data, size);
    if (field.Read(in, "fuzz") != 0) {
        if (!field.Empty()) mapfuzz::Broken(__LINE__);
        return;
    }
    gfxtest::FakeDisplay display;
    field.Draw(display, -100, -50, 1.0f, 1.0f, 0);
    field.Draw(display, 300, 200, 0.5f, 2.0f, 0);
    ByteWriter out;
    if (field.Write(out) != 0) mapfuzz::Broken(__LINE__);
    ColourFieldLayer back;
    ByteReader again(out.Data(), out.Size());
    if (back.Read(again, "again") != 0 || back.VertexColumns() != field.VertexColumns()) mapfuzz::Broken(__LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    mapfuzz::Draw d(data, size);
    ColourFieldLayer f;
    if (f.Create(d.Small(200) - 100, d.Small(200) - 100, 1 + d.Small(900), 1 + d.Small(900), 64, 64) != 0)
        mapfuzz::Broken(__LINE__);
    for (int i = 0; i < 8; ++i) f.SetVertexColour(d.Small(16), d.Small(16), uint32_t(d.Int()));
    ByteWriter out;
    f.Write(out);
    std::vector<uint8_t> file = out.Take();
    // Flips the top bit of up to eight bytes, so Check also meets damage inside a block that Write
    // produced. The input byte modulo the file size picks the place: 200 in a 150-byte file hits
    // offset 50. The same place picked twice is restored.
    for (size_t i = 0; i < d.RestSize() && i < 8; ++i) file[size_t(d.Rest()[i]) % file.size()] ^= 0x80;
    Check(file.data(), file.size());
    return 0;
}
