#pragma once
// The other-player view: whose equipment the view window shows (asked with
// request 50, answered by message 50 into container 6), that player's level
// and family, a live read-only table of the viewed actor's details for the
// window, and the viewed avatar drawn in the window's kind-18 widget. The
// actor is found by name at every read and draw, never kept: the player may
// leave the view area at any time.
#include <cstdint>
#include <string>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class Actor;
struct GameEventArgs;

namespace otherplayer {
inline constexpr int kViewed = 6;          // the viewed player's items
inline constexpr int kNameMax = 31;        // the name's visible limit (char[32])
inline constexpr int kFamilyMax = 15;      // char[16]
inline constexpr int kQueryView = 16;      // the view window is open
inline constexpr uint32_t kEventEquip = 1342;
inline constexpr int kWidgetAvatar = 18;
inline constexpr float kAvatarAngle = 45.0f;
}  // namespace otherplayer

// The viewed name as ShowEquipOther stores it (the first 31 characters of a
// longer name), without asking the server: the time-limited items call it
// before they ask for another player's data.
void SetOtherPlayerName(const char* name);

class OtherPlayerView final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    OtherPlayerView();
    ~OtherPlayerView() override;
    static OtherPlayerView* Instance();

    const char* Name() const override { return "OtherPlayer"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterOtherPlayerFuncs

    void ShowEquipOther(const char* name);
    void SetOtherPlayerName(const char* name);
    void SetOtherPlayerLevel(int32_t level) { level_ = level; }
    void SetOtherPlayerFamily(const char* family);
    // Message 50: container 6 refilled from its two item lists, then the
    // level, the family and OnOtherPlayerEquip.
    void OnViewEquip(const uint8_t* body, int length);
    void OnOtherPlayerEquip();
    static void OnOtherPlayerEvent(uint32_t id, const GameEventArgs& args);
    // The viewed actor (null when that player is not in view).
    Actor* FindOtherPlayerActor() const;
    void DrawOtherPlayerAvatar(const Rect& rect);

    const std::string& name() const { return name_; }
    const std::string& family() const { return family_; }
    int32_t level() const { return level_; }
    bool drawn() const { return drawn_; }

    // WorldFeatures
    void DrawFeatureWidget(int kind, const Rect& rect, uint32_t colour) override;
    // WorldMessageFeatures
    void RefreshOtherPlayer(const char* name) override;

private:
    std::string name_, family_;
    int32_t level_ = 0;
    bool drawn_ = false;
};
