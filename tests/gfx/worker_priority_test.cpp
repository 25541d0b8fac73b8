// The image library's worker gives way to the frame loop: it lowers its own
// priority one step below that of the thread that made it, as soon as it
// starts.
#include <gtest/gtest.h>

#include <memory>

#include "gfx/avatar_loader.h"
#include "tests/gfx/thread_nice.h"

namespace {

TEST(WorkerPriority, TheAvatarLoadersWorkerRunsOneStepBelowItsMaker) {
    std::unique_ptr<AvatarLoader> loader;
    gfxtest::ExpectNewThreadOneStepBelow([&] { loader = std::make_unique<AvatarLoader>(); }, "avatar loader");
}

}  // namespace
