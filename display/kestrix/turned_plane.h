#pragma once
// A surface plane turned (and scaled) about its pivot for one draw. The 2D
// blitters only move pixels along rows, so a turned draw first resamples the
// plane into a fresh one whose anchor is where the pivot lands.
#include <memory>

#include "display/kestrix/pixel_buffer.h"

namespace kestrix {

// Largest edge of a turned picture; a bigger one is not drawn.
constexpr int kMaxTurnedEdge = 4096;

struct TurnParams {
    float pivotX = 0, pivotY = 0;  // turning centre in source pixels
    float scaleX = 1, scaleY = 1;  // applied before the turn
    float degrees = 0;             // clockwise on screen (y grows downwards)
};

// True when a draw with these degrees changes anything (whole turns do not).
bool NeedsTurn(float degrees);

// The source turned about its pivot into a new plane whose anchor is the
// pivot's place (nearest-pixel sampling; colour and alpha alike). Null when
// nothing would be visible, the scale is not positive or the result would
// exceed kMaxTurnedEdge on either side.
std::unique_ptr<SurfacePlane> BuildTurnedPlane(const PixelBuffer& source, const TurnParams& turn);

}  // namespace kestrix
