// The gradient rectangles' worker of the 2D display gives way to the frame
// loop: it lowers its own priority one step below that of the thread that
// made the layer, as soon as it starts.
#include <gtest/gtest.h>

#include <memory>

#include "gfx/map/gradient_layer.h"
#include "tests/gfx/thread_nice.h"

namespace {

TEST(GradientWorkerPriority, TheWorkerOfThe2DDisplayRunsOneStepBelowItsMaker) {
    std::unique_ptr<GradientLayer> layer;
    gfxtest::ExpectNewThreadOneStepBelow([&] { layer = std::make_unique<GradientLayer>(0); }, "gradient layer");
}

}  // namespace
