#pragma once
// Soft cloud pictures scattered over a window around the view, drifting,
// pulsing and wrapping around; drawn where a map shows sky.
#include <cstdint>
#include <vector>

#include "core/random.h"

class AvatarLoader;
class IDisplay;

struct CloudValues {
    int32_t pictureSet = 0, spacing = 0, direction = 0, spread = 0, sizeClass = 0;
};

struct Cloud {
    int phase = 0;
    int travelTime = 0;
    int speed = 0;
    int homeX = 0, homeY = 0;
    int x = 0, y = 0;
    int scaleValue = 1000;
    uint32_t pictureId = 0;
    int pictureIndex = 0;
    int secondPhase = 0;
    uint32_t colour = 0xFFFFFF;
    int direction = 0;
    float sizeFactor = 0;
    float pulseRate = 0;
};

class CloudLayer {
public:
    static constexpr int kWindowWidth = 1600, kWindowHeight = 1200;
    static constexpr int kWindowLeft = -400, kWindowTop = -300;
    static constexpr int kMaxPictures = 256;
    static constexpr int kSpeeds[3] = {50, 150, 250};

    // The generator is the layer's own, seeded here (the map passes the time).
    CloudLayer(const CloudValues& values, int mapWidth, int mapHeight, AvatarLoader* loader, uint32_t seed);
    virtual ~CloudLayer();
    CloudLayer(const CloudLayer&) = delete;
    CloudLayer& operator=(const CloudLayer&) = delete;

    // Collects the set's pictures and places the clouds: 0 without pictures.
    int Setup();
    void SetStep(int elapsedMs) { step_ = elapsedMs; }
    void Draw(int viewX, int viewY, int width, int height, IDisplay& display);
    // Releases surfaces through the display given (may be null).
    void Release(IDisplay* display);

    void Advance(Cloud& cloud, int elapsed, int viewX, int viewY) const;
    const std::vector<Cloud>& Clouds() const { return clouds_; }
    std::vector<Cloud>& MutableClouds() { return clouds_; }
    const std::vector<uint32_t>& Pictures() const { return pictures_; }

private:
    CloudValues values_;
    int mapWidth_, mapHeight_;
    AvatarLoader* loader_;
    RandomGenerator random_;
    std::vector<Cloud> clouds_;
    std::vector<uint32_t> pictures_;
    std::vector<int> surfaces_;
    int step_ = 0;
    IDisplay* display_ = nullptr;
};
