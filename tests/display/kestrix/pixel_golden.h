#pragma once
// Golden pictures of a 565 pixel buffer: the top-left width x height is
// compared pixel for pixel with an RGB PNG in goldenDir whose channels keep
// every bit, so it maps back exactly (YX_UPDATE_GOLDEN=1 writes it instead).
// A mismatch writes golden_actual_<name>.png into actualDir.
#include <filesystem>
#include <string>

namespace kestrix {
struct PixelBuffer;
}

namespace kestrix::test {

void ExpectPixelGolden(const std::filesystem::path& goldenDir, const std::string& name, const PixelBuffer& buffer,
                       int width, int height, const std::filesystem::path& actualDir);

}  // namespace kestrix::test
