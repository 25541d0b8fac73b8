#pragma once
// Golden pictures of the 2D display's 565 back buffer: the top-left width x
// height is compared pixel for pixel with an RGB PNG (YX_UPDATE_GOLDEN=1
// writes it instead). A mismatch writes golden_actual_<name>.png into
// actualDir.
#include <filesystem>
#include <string>

namespace kestrix {
class CDisplayDDraw;
}

namespace gfxtest {

void ExpectBackBufferGolden(const std::filesystem::path& goldenDir, const std::string& name,
                            kestrix::CDisplayDDraw& display, int width, int height,
                            const std::filesystem::path& actualDir);

}  // namespace gfxtest
