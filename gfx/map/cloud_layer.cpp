/*
 * Places clouds on a jittered grid and moves them as the view is drawn. Setup takes a loader
 * reference for each picture it finds and creates the clouds; each Draw advances them by the last
 * SetStep value, then draws those in view, making a picture's surface at its first use. Release
 * gives back references and surfaces, and the destructor calls it with the display of the last
 * Draw, so loader and display must still exist then. Setup only clears the lists, so a layer
 * already set up needs Release first.
 */
#include "gfx/map/cloud_layer.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "display/include/display.h"
#include "gfx/avatar_loader.h"

CloudLayer::CloudLayer(const CloudValues& values, int mapWidth, int mapHeight, AvatarLoader* loader, uint32_t seed)
    : values_(values), mapWidth_(mapWidth), mapHeight_(mapHeight), loader_(loader), random_(seed) {
    // The class indexes kSpeeds, so a value from outside is forced into 0 to 2.
    values_.sizeClass = std::clamp(values_.sizeClass, 0, 2);
}

CloudLayer::~CloudLayer() { Release(display_); }

void CloudLayer::Release(IDisplay* display) {
    for (int& s : surfaces_) {
        if (s && display) display->ReleaseSurface(s);
        s = 0;
    }
    if (loader_)
        for (uint32_t id : pictures_) loader_->Release(id);
    pictures_.clear();
    surfaces_.clear();
    clouds_.clear();
    step_ = 0;
}

int CloudLayer::Setup() {
    pictures_.clear();
    surfaces_.clear();
    clouds_.clear();
    if (!loader_) return 0;
    // The set number fills the top byte: set 3 gives 0x032F0000. Picture numbers go up to 10000
    // and fit the low 16 bits, so the OR below does not disturb the rest.
    const uint32_t base = (uint32_t(values_.pictureSet) << 24) | 0x2F0000u;
    for (int block = 1; block <= 9901 && int(pictures_.size()) < kMaxPictures; block += 100) {
        for (int n = block; n < block + 100; ++n) {
            const uint32_t id = base | uint32_t(n);
            // The first missing number ends only its block of 100; the search goes on at the next
            // block, so 1 to 5 and 101 to 103 are all found.
            if (loader_->RequestNow(id) <= 0) break;
            if (int(pictures_.size()) >= kMaxPictures) {
                // The list is full: the reference just taken goes back.
                loader_->Release(id);
                LogError("cloud set %d has more than %d pictures; the rest are not used", values_.pictureSet,
                         kMaxPictures);
                break;
            }
            pictures_.push_back(id);
        }
    }
    surfaces_.assign(pictures_.size(), 0);
    if (pictures_.empty()) return 0;
    const int spacing = values_.spacing;
    if (spacing <= 0) return 1;  // no grid: no clouds
    // Rounded up in 64 bits: a spacing near INT_MAX overflows int.
    const int columns = static_cast<int>((int64_t{kWindowWidth} + spacing - 1) / spacing);
    // With a spacing of 300 there are 1899 / 300 = 6 columns and 1499 / 300 = 4 rows, hence 24
    // clouds.
    const int rows = static_cast<int>((int64_t{kWindowHeight} + spacing - 1) / spacing);
    const int speedBase = kSpeeds[values_.sizeClass];
    for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < columns; ++k) {
            Cloud c;
            // One cloud per grid cell, shifted at random, keeps the cover even. The order of the
            // Next() calls decides what a given seed produces.
            c.homeX = k * spacing + random_.Next() % spacing + kWindowLeft;
            c.homeY = j * spacing + random_.Next() % spacing + kWindowTop;
            c.x = c.homeX;
            c.y = c.homeY;
            c.speed = speedBase / 4 + random_.Next() % speedBase;
            c.phase = random_.Next() % 5000;
            c.pictureIndex = random_.Next() % int(pictures_.size());
            c.pictureId = pictures_[size_t(c.pictureIndex)];
            c.secondPhase = random_.Next() % 1000;
            const int spread = values_.spread;
            // An angle: a direction near INT_MAX wraps rather than overflows.
            c.direction = static_cast<int>(int64_t{values_.direction} + (spread > 0 ? random_.Next() % spread - spread / 2 : 0));
            c.sizeFactor = float((random_.Next() % 1000 + 1000) * 0.0005);
            c.pulseRate = float((random_.Next() % 4000 + 1000) * 0.0000001);
            clouds_.push_back(c);
        }
    }
    return 1;
}

void CloudLayer::Advance(Cloud& c, int elapsed, int viewX, int viewY) const {
    c.travelTime += elapsed;
    // The position is worked out from home and total travel time, so rounding errors do not add
    // up. A speed of 50 over 4000 ms gives 200000 * 0.00025 = 50 pixels.
    const double distance = double(int(int64_t(c.travelTime) * c.speed)) * 0.00025;
    const double angle = c.direction * 0.017453292222222222;
    c.x = c.homeX + static_cast<int>(std::cos(angle) * distance);
    c.y = c.homeY + static_cast<int>(std::sin(angle) * distance);
    // The cosine plus 1 lies in 0 to 2, so opacity stays within 0 to 254 and fits the top byte of
    // the colour. It also drives the size: scaleValue runs from 4000 to 4996.
    const int opacity = static_cast<int>(
        (std::cos((c.secondPhase + c.phase + c.travelTime) * (c.speed * 0.005263158) * c.pulseRate) + 1.0) * 127);
    c.colour = (uint32_t(opacity) << 24) | 0xFFFFFFu;
    c.scaleValue = opacity * 1000 / 255 + 4000;
    bool wrapped = false;
    // Each axis is measured from the view, so clouds follow it: an offset of -401 becomes 1199,
    // and 1601 becomes -399. After a far jump of the view it can take several calls to bring a
    // cloud back.
    if (c.x - viewX < kWindowLeft) {
        c.x += kWindowWidth;
        wrapped = true;
    }
    if (c.x - viewX > kWindowWidth) {
        c.x = c.x - kWindowWidth + kWindowLeft;
        wrapped = true;
    }
    if (c.y - viewY < kWindowTop) {
        c.y += kWindowHeight;
        wrapped = true;
    }
    if (c.y - viewY > kWindowHeight) {
        c.y = c.y - kWindowHeight + kWindowTop;
        wrapped = true;
    }
    // The wrapped place becomes the new home; otherwise the next call would compute from the old
    // home and undo the shift.
    if (wrapped) {
        c.homeX = c.x;
        c.homeY = c.y;
        c.travelTime = 0;
    }
}

void CloudLayer::Draw(int viewX, int viewY, int width, int height, IDisplay& display) {
    display_ = &display;
    for (Cloud& c : clouds_) Advance(c, step_, viewX, viewY);
    if (!loader_) return;
    for (Cloud& c : clouds_) {
        const AvatarImageInfo* info = loader_->GetInfo(c.pictureId);
        if (!info) continue;
        if (!(c.x + info->width >= viewX && viewX + width >= c.x && c.y + info->height >= viewY &&
              viewY + height >= c.y))
            continue;
        // surfaces_ runs parallel to pictures_, so clouds with the same picture share one surface.
        // A 0 here is tried again at the next draw.
        int& surface = surfaces_[size_t(c.pictureIndex)];
        if (!surface) {
            const FrameInfo* f = loader_->GetFrame(c.pictureId, 0, 0);
            if (f && f->piece) surface = display.CreateSurfaceFromImage(f->piece.get());
            if (!surface) continue;
        }
        const float s = float(c.scaleValue * c.sizeFactor * 0.0002);
        display.SetScale(s, s);
        display.DrawSurface(c.x - viewX, c.y - viewY, surface, 0x10400, c.colour);
        // The scale is display state and would otherwise carry over to whatever is drawn next.
        display.SetScale(1.0f, 1.0f);
    }
}
