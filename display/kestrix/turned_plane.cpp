/*
 * Makes a scaled and turned copy of a plane around a pivot. The source corners are carried forward
 * to size the new plane, then each target pixel is carried back to the source to fetch its colour
 * and alpha. Working backwards leaves no holes when the picture grows. The pivot's place in the
 * result is kept in the plane's x and y.
 */
#include "display/kestrix/turned_plane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrix {

namespace {
constexpr double kDegreesToRadians = 0.017453292519943295;
}

bool NeedsTurn(float degrees) {
    if (!std::isfinite(degrees)) return false;
    // The rest keeps the sign of degrees and stays within a turn, so 359.9995 and -359.9995 are
    // both caught by the second test as no turn.
    const float rest = std::fmod(degrees, 360.0f);
    return std::fabs(rest) > 0.001f && std::fabs(std::fabs(rest) - 360.0f) > 0.001f;
}

std::unique_ptr<SurfacePlane> BuildTurnedPlane(const PixelBuffer& src, const TurnParams& t) {
    if (!src.pixels || !src.alpha || src.width <= 0 || src.height <= 0) return nullptr;
    // Written as a negated test so that a NaN scale fails too.
    if (!(t.scaleX > 0.0f && t.scaleY > 0.0f) || !std::isfinite(t.scaleX) || !std::isfinite(t.scaleY)) return nullptr;
    if (!std::isfinite(t.pivotX) || !std::isfinite(t.pivotY) || !std::isfinite(t.degrees)) return nullptr;
    const double radians = static_cast<double>(t.degrees) * kDegreesToRadians;
    const double c = std::cos(radians), s = std::sin(radians);
    const double sx = t.scaleX, sy = t.scaleY;

    // The source rectangle's corners around the pivot, scaled, then turned.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const double cornersX[4] = {0, double(src.width), double(src.width), 0};
    const double cornersY[4] = {0, 0, double(src.height), double(src.height)};
    for (int k = 0; k < 4; ++k) {
        const double px = (cornersX[k] - t.pivotX) * sx, py = (cornersY[k] - t.pivotY) * sy;
        const double rx = c * px - s * py, ry = s * px + c * py;
        // The first corner seeds the box; starting from 0 would stretch it to the pivot even when
        // that lies outside the picture.
        if (k == 0 || rx < minX) minX = rx;
        if (k == 0 || rx > maxX) maxX = rx;
        if (k == 0 || ry < minY) minY = ry;
        if (k == 0 || ry > maxY) maxY = ry;
    }
    // Rounded outwards to whole pixels: a 10 x 10 source turned 45 degrees about (5, 5) spans
    // -7.07 to 7.07, giving left -8, width 16 and out.x 8.
    const double left = std::floor(minX), top = std::floor(minY);
    const double w = std::ceil(maxX) - left, h = std::ceil(maxY) - top;
    if (!(w >= 1 && h >= 1 && w <= kMaxTurnedEdge && h <= kMaxTurnedEdge)) return nullptr;
    const int width = static_cast<int>(w), height = static_cast<int>(h);

    auto plane = std::make_unique<SurfacePlane>();
    if (plane->Allocate(width, height) != 0) return nullptr;
    PixelBuffer& out = *plane->Record();
    out.value = 255;
    out.x = static_cast<int32_t>(-left);
    out.y = static_cast<int32_t>(-top);
    // Source coordinates move by a fixed step along a target row.
    const double stepU = c / sx, stepV = -s / sy;
    const double w0 = src.width, h0 = src.height;
    for (int i = 0; i < height; ++i) {
        uint16_t* row = out.Row(i);
        uint8_t* alphaRow = out.AlphaRow(i);
        // Target pixels that map outside the source are skipped below and must already have alpha
        // 0.
        std::memset(row, 0, static_cast<size_t>(out.pitch));
        std::memset(alphaRow, 0, static_cast<size_t>(out.pitch / 2));
        // Back from the first target pixel's centre to the source: turn back, unscale.
        const double dy = top + i + 0.5, dx = left + 0.5;
        // At scale 2 without a turn, with pivot and left 0, u runs 0.25, 0.75, 1.25, so each
        // source column is taken twice.
        const double u0 = (c * dx + s * dy) / sx + t.pivotX;
        const double v0 = (c * dy - s * dx) / sy + t.pivotY;
        for (int j = 0; j < width; ++j) {
            // From the row's start, not summed, so no error builds up along the row.
            const double u = u0 + j * stepU, v = v0 + j * stepV;
            // Tested before the casts, which cut towards zero: -0.4 would otherwise pass as column
            // 0.
            if (u < 0 || v < 0 || u >= w0 || v >= h0) continue;
            const int su = static_cast<int>(u), sv = static_cast<int>(v);
            row[j] = src.Row(sv)[su];
            alphaRow[j] = src.AlphaRow(sv)[su];
        }
    }
    return plane;
}

}  // namespace kestrix
