#pragma once
// Golden pictures of widget scenes: a 1555 screen grab compared pixel for
// pixel with a PNG in a golden folder (YX_UPDATE_GOLDEN=1 rewrites it). A
// mismatch writes golden_actual_<name>.png beside the test run.
#include <string>

struct Image;

namespace uitest {

void ExpectGolden(const std::string& goldenDir, const std::string& name, const Image* image);

}  // namespace uitest
