#pragma once
// The mall's try-on preview: a cursor mode in which a picked good is shown
// in the mall's preview box (custom-draw kind 41) — equipment the player may
// wear on a copy of the player's own character, anything else as the item's
// picture. The copy is made again only when the profession or gender changed.
#include <cstdint>
#include <memory>

#include "features/base/feature_module.h"
#include "gameapi/widget_hooks.h"
#include "gfx/ref_object.h"
#include "world/world_features.h"

class CItem;
class PlayerActor;

namespace mall {

inline constexpr int kPreviewWidgetKind = 41;
inline constexpr int kPreviewLayers = 18;

class RackPreview final : public FeatureModule, public WorldFeatures, public CursorModes {
public:
    RackPreview();
    ~RackPreview() override;

    const char* Name() const override { return "RackPreview"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterRackPreviewFuncs
    // The right press leaves the preview cursor.
    bool OnRightPress() override;
    void OnRunEnd() override { ReleaseRackPreview(); }

    bool IsRackPreviewOn() const { return previewState_ == 1; }
    void SetRackPreviewState(int value) { previewState_ = value; }
    int previewState() const { return previewState_; }
    void PreviewItem(int id);
    void DrawRackPreview(const Rect& rect);
    void ReleaseRackPreview();

    bool showPicture() const { return showPicture_; }
    const int32_t* previewParts() const { return previewParts_; }
    PlayerActor* previewActor() const { return actor_.get(); }
    const CItem* previewItem() const { return item_.get(); }
    // Made for the player's profession and gender, how many times.
    int actorsMade() const { return actorsMade_; }

    // CursorModes, WorldFeatures.
    bool MallPreview() override { return IsRackPreviewOn(); }
    void DrawFeatureWidget(int kind, const Rect& rect, uint32_t colour) override;

private:
    bool MakeActor(int profession, int gender, int bodyItem);

    int previewState_ = 0;
    int32_t previewParts_[kPreviewLayers] = {};
    bool showPicture_ = false;
    RefPtr<PlayerActor> actor_;
    int actorProfession_ = -1, actorGender_ = -1;
    std::unique_ptr<CItem> item_;
    int actorsMade_ = 0;
};

}  // namespace mall
