/*
 * Forwards a drawn buffer to the shared picture comparison, filling in this suite's golden folder
 * and the build folder.
 */
#include "tests/display/kestrix/kestrix_test_util.h"
#include "tests/display/kestrix/pixel_golden.h"

namespace kestrix::test {

void ExpectGolden(const std::string& name, const PixelBuffer& buffer, int width, int height) {
    ExpectPixelGolden(displaytest::SourceDir() / "tests/display/kestrix/golden", name, buffer, width, height,
                      displaytest::BuildDir());
}

}  // namespace kestrix::test
