#pragma once
// Golden pictures of widget scenes: a 1555 screen grab compared pixel for
// pixel with a PNG in a golden folder (YX_UPDATE_GOLDEN=1 rewrites it). A
// mismatch writes golden_actual_<name>.png into actualDir (the working folder
// when empty).
#include <filesystem>
#include <string>

struct Image;

namespace uitest {

void ExpectGolden(const std::string& goldenDir, const std::string& name, const Image* image,
                  const std::filesystem::path& actualDir = {});

}  // namespace uitest
