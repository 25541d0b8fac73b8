#pragma once
// The live-video window: a 330 x 270 picture of the stream named by
// media.cfg's "live=", drawn at (x, y) over the UI. InitYxLive toggles it,
// QuitYxLive closes it, SetYxLivePos moves it. A failed open leaves nothing
// behind; a stream error later closes the window (logged).
#include <cstdint>
#include <memory>
#include <string>

#include "features/base/feature_module.h"

struct Image;
namespace platform {
class MediaPlayer;
}

namespace livevideo {
inline constexpr int kWidth = 330, kHeight = 270;
inline constexpr int kEvFailed = 146;
}  // namespace livevideo

class CLiveVideoWnd final : public FeatureModule {
public:
    CLiveVideoWnd();
    ~CLiveVideoWnd() override;

    const char* Name() const override { return "LiveVideo"; }
    void Register(ScriptHost& host) override;
    void Tick(uint32_t ms) override;
    void Draw(WorldDrawStage stage) override;
    void OnRunEnd() override;

    // Closes an open window (true); else opens one at (x, y): true when the
    // stream's pipeline was built and set playing.
    bool Toggle(int x, int y);
    // Moves an open window; whether one is open.
    bool SetPosition(int x, int y);
    void Close();
    bool IsOpen() const { return open_; }
    int x() const { return x_; }
    int y() const { return y_; }
    void SetAddress(const std::string& address) { address_ = address; }
    const std::string& address() const { return address_; }
    platform::MediaPlayer* player() const { return player_.get(); }
    // Frames taken from the stream since the window opened.
    uint64_t frames() const;

private:
    void ReleaseSurface();

    std::unique_ptr<platform::MediaPlayer> player_;
    std::string address_;
    bool open_ = false;
    int x_ = 0, y_ = 0;
    int surface_ = 0;
    uint64_t shownFrame_ = 0;
    bool pictureShown_ = false;  // a frame with colour drawn since the window opened
    Image* image_ = nullptr;
};
