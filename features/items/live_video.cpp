/*
 * Plays a media stream in a small window over the UI, which Lua scripts can open, move and close.
 * The script functions have no object of their own and reach the window through one global pointer
 * that the constructor sets. Toggle opens the player, Tick polls it for a stop, and Draw makes the
 * image and the display surface when first needed. An address must be set, by Register or
 * SetAddress, before Toggle can open anything. Close gives up the surface but keeps the player
 * object and the image for the next opening.
 */
#include "features/items/live_video.h"

#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "display/include/display.h"
#include "display/include/image.h"
#include "features/base/feature_context.h"
#include "features/base/script_names.h"
#include "features/items/radio.h"
#include "gameapi/game_api.h"
#include "platform/media_player.h"
#include "ui/script/script_host.h"
#include "gameapi/ui_event_fire.h"
#include "uires/ui_event_ids.h"
#include "world/game_event.h"

using namespace livevideo;

// The header repeats the event number so that it need not include the UI event ids; this stops the
// build if the two drift apart.
static_assert(kEvFailed == kUiOnLiveVideoFailed);

namespace {

CLiveVideoWnd* g_live = nullptr;

// Whether a BGRA frame has any pixel that is not black.
bool HasColour(const uint8_t* bgra, int pixels) {
    // The fourth byte of each pixel is left out of the test, so an opaque black pixel (0, 0, 0,
    // 255) still counts as black.
    for (int i = 0; i < pixels; ++i)
        if (bgra[4 * i] | bgra[4 * i + 1] | bgra[4 * i + 2]) return true;
    return false;
}

int LuaInitYxLive(lua_State* L) {
    // Toggle also returns true when it closes an open window, so the message and the event below
    // come only from a failed opening or a missing window object.
    const bool ok = g_live && g_live->Toggle(ApiArgInt(L, 1), ApiArgInt(L, 2));
    if (!ok) {
        ShowSysMsgText("Yx视频打开失败, 请下载并安装Yx直播后再打开!");
        FireGameUiEvent(kEvFailed, UiEventArgs::Of(0));
    }
    return 0;
}
// Quitting only closes: a toggle here would open the window again when it
// had closed by itself.
int LuaQuitYxLive(lua_State*) {
    if (g_live && g_live->IsOpen()) {
        g_live->Close();
        LogMessage("LiveVideo: the window is closed");
    }
    return 0;
}
int LuaSetYxLivePos(lua_State* L) {
    if (g_live) g_live->SetPosition(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}

constexpr ScriptName kNames[] = {
    {"SetYxLivePos", LuaSetYxLivePos},
    {"InitYxLive", LuaInitYxLive},
    {"QuitYxLive", LuaQuitYxLive},
};

}  // namespace

CLiveVideoWnd::CLiveVideoWnd() { g_live = this; }
CLiveVideoWnd::~CLiveVideoWnd() {
    // Close must come first: it stops the player and hands back the surface while the members are
    // still alive.
    Close();
    if (image_) DestroyImage(&image_);
    // The pointer is cleared only if it still names this object, so destroying an older window
    // does not cut scripts off from a newer one.
    if (g_live == this) g_live = nullptr;
}
CLiveVideoWnd* CLiveVideoWnd::Instance() { return g_live; }

void CLiveVideoWnd::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    address_ = radio::ReadMediaConfig(radio::kConfigFile, "live");
}

bool CLiveVideoWnd::Toggle(int x, int y) {
    if (open_) {
        Close();
        LogMessage("LiveVideo: the window is closed");
        return true;
    }
    if (address_.empty()) {
        LogError("live video not available: no live= address in media.cfg");
        return false;
    }
    if (!player_) player_ = platform::MediaPlayer::Create();
    if (!player_) return false;
    if (!player_->Open(address_, kWidth, kHeight) || !player_->Play()) {
        // A player that opened but would not play is closed again, while the object stays for the
        // next try. open_ is still false, so Tick and Draw keep ignoring it.
        player_->Close();
        LogMessage("LiveVideo: %s cannot be played", address_.c_str());
        return false;
    }
    open_ = true;
    x_ = x;
    y_ = y;
    shownFrame_ = 0;
    pictureShown_ = false;
    return true;
}

bool CLiveVideoWnd::SetPosition(int x, int y) {
    if (!open_) return false;
    x_ = x;
    y_ = y;
    return true;
}

// Can be called when nothing is open: each step then finds nothing to release.
void CLiveVideoWnd::Close() {
    if (player_) player_->Close();
    open_ = false;
    ReleaseSurface();
}

uint64_t CLiveVideoWnd::frames() const { return player_ ? player_->frameCount() : 0; }

void CLiveVideoWnd::ReleaseSurface() {
    if (surface_) {
        // With no display left, the handle is simply forgotten.
        if (IDisplay* d = FeatureDisplay()) d->ReleaseSurface(surface_);
        surface_ = 0;
    }
    // Back to 0 so that a newly created surface does not pass for one that already holds the
    // current frame.
    shownFrame_ = 0;
}

void CLiveVideoWnd::OnRunEnd() {
    // The surface belonged to this run's display, which is going.
    surface_ = 0;
    // With the handle already zeroed, Close stops the player without passing a dead surface to a
    // display. image_ is not tied to the display here and lives on until the destructor.
    Close();
    player_.reset();
}

void CLiveVideoWnd::Tick(uint32_t) {
    if (!open_ || !player_) return;
    std::vector<platform::MediaEvent> events;
    player_->Poll(events);
    for (const platform::MediaEvent& e : events) {
        if (e.state != platform::MediaState::Stopped) continue;
        if (e.error.empty())
            LogMessage("LiveVideo: the stream ended; the window closes");
        else
            LogMessage("LiveVideo: the stream failed: %s; the window closes", e.error.c_str());
        Close();
        // The page learns the window is no longer open, as when it could not open.
        FireGameUiEvent(kEvFailed, UiEventArgs::Of(0));
        // Leaving at once means one stop gives one event, even if more stop events were polled in
        // the same batch.
        return;
    }
}

void CLiveVideoWnd::Draw(WorldDrawStage stage) {
    if (stage != WorldDrawStage::AfterUi || !open_ || !player_) return;
    IDisplay* d = FeatureDisplay();
    const uint8_t* pixels = nullptr;
    int w = 0, h = 0;
    if (!d || !player_->LatestFrame(pixels, w, h) || w != kWidth || h != kHeight) return;
    if (!image_) image_ = CreateImage(kWidth, kHeight, kImage8888);
    if (!image_) return;
    if (!surface_) surface_ = d->CreateSurface(kWidth, kHeight, kImage8888);
    if (!surface_) return;
    // The copy and upload run only when the frame count has moved: at count 12 with shownFrame_
    // 12, the surface is drawn again as it is.
    if (shownFrame_ != player_->frameCount()) {
        std::memcpy(ImagePixels(image_), pixels, static_cast<size_t>(kWidth) * kHeight * 4);
        d->UpdateSurface(surface_, 0, 0, image_);
        shownFrame_ = player_->frameCount();
        // Said once a window: the stream's picture reached the screen (a
        // wrong pipeline shows nothing or black frames).
        if (!pictureShown_ && HasColour(pixels, kWidth * kHeight)) {
            pictureShown_ = true;
            LogMessage("LiveVideo: a %dx%d picture is drawn at (%d, %d)", kWidth, kHeight, x_, y_);
        }
    }
    d->DrawSurface(x_, y_, surface_, 0, 0xFFFFFFFFu);
}
