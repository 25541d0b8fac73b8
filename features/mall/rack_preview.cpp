/*
 * Shows a picked mall good in the preview box, either on a figure dressed like the player or as
 * the item's picture. PreviewItem makes that choice, records it in showPicture_ and prepares the
 * actor or the item; DrawRackPreview later draws from this state and draws nothing while the
 * needed object is absent. The script functions reach the module through g_preview and do nothing,
 * or give 0, when there is none. The preview state is a separate switch: drawing and PreviewItem
 * do not look at it.
 */
#include "features/mall/rack_preview.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>

#include "core/log.h"
#include "features/base/feature_modules.h"
#include "gameapi/game_api.h"
#include "gfx/avatar_sprite.h"
#include "ui/script/script_host.h"
#include "world/actor/actor_template.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace mall {

namespace {

RackPreview* g_preview = nullptr;

constexpr int kDescPosition = 64, kDescProfessions = 604, kProfessions = 11, kDescGender = 616;
constexpr int kBodyLayer = 7, kWeaponLikeLayer = 3;
constexpr int kAttribHairStyle = 57, kAttribHairColor = 41, kHairPart = 3;
constexpr int kFigureLift = 25;
constexpr float kFigureFacing = 45.0f;
// Layers whose goods show as a picture even when worn.
constexpr int kPictureLayers[] = {2, 5, 6, 8, 10, 11};

int LuaRackPreview(lua_State*) {
    if (g_preview) g_preview->SetRackPreviewState(1);
    return 0;
}
int LuaGetRackPreviewStatus(lua_State* L) { return ApiPushInt(L, g_preview ? g_preview->previewState() : 0); }
int LuaCancelRackPreviewStatus(lua_State*) {
    if (g_preview) g_preview->SetRackPreviewState(0);
    return 0;
}
int LuaRackPreviewItem(lua_State* L) {
    const int id = ApiArgInt(L, 1);
    if (g_preview && id > 0) g_preview->PreviewItem(id);
    return 0;
}

}  // namespace

RackPreview::RackPreview() { g_preview = this; }
RackPreview::~RackPreview() {
    if (g_preview == this) g_preview = nullptr;
}

void RackPreview::Install(FeatureModules& hub) {
    hub.Claim(CursorGroup::MallPreview, *this, Name());
    hub.ClaimFeatureWidget(kPreviewWidgetKind, *this, Name());
}

void RackPreview::Register(ScriptHost& host) {
    host.RegisterGlobal("RackPreview", LuaRackPreview);
    host.RegisterGlobal("GetRackPreviewStatus", LuaGetRackPreviewStatus);
    host.RegisterGlobal("CancelRackPreviewStatus", LuaCancelRackPreviewStatus);
    host.RegisterGlobal("RackPreviewItem", LuaRackPreviewItem);
}

// Gives true when the press ended a preview, and false when none was on.
bool RackPreview::OnRightPress() {
    if (previewState_ == 0) return false;
    previewState_ = 0;
    return true;
}

// Reuses the actor while profession and gender stay the same; a change of the worn body item alone
// does not rebuild it, and PreviewItem sets all layers anew after the call. On failure the old
// actor is already gone.
bool RackPreview::MakeActor(int profession, int gender, int bodyItem) {
    if (actor_ && actorProfession_ == profession && actorGender_ == gender) return true;
    actor_.Reset();
    CActorTemplate* tmpl = g_pActorTemplates ? g_pActorTemplates->GetActorTemplate(GetBodyTemplateForItem(gender, bodyItem)) : nullptr;
    if (!tmpl) {
        LogError("rack preview: no body template for gender %d", gender);
        return false;
    }
    actor_ = RefPtr<PlayerActor>::Adopt(new PlayerActor(0, tmpl));
    actor_->SetGender(gender);
    actor_->SetProfession(profession);
    actorProfession_ = profession;
    actorGender_ = gender;
    ++actorsMade_;
    return true;
}

void RackPreview::PreviewItem(int id) {
    std::fill(std::begin(previewParts_), std::end(previewParts_), 0);
    const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDesc(id) : nullptr;
    CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    // Leaves with the parts zeroed but the earlier picture or figure still standing.
    if (!desc || !me) return;
    const CItem probe(id, kItemBag);
    const int profession = me->GetProfession(), gender = me->GetGender();
    const bool professionOk = profession >= 0 && profession < kProfessions && desc[kDescProfessions + profession] != 0;
    // The restriction byte: 0 suits everyone, 1 refuses gender 0, 2 refuses gender 1, and a higher
    // value refuses all.
    const int restrict = desc[kDescGender];
    const bool genderOk = restrict == 0 || (restrict == 1 && gender != 0) || (restrict == 2 && gender != 1);
    showPicture_ = true;
    if (probe.IsEquipment() && professionOk && genderOk && MakeActor(profession, gender, me->GetWornItem(kBodyLayer))) {
        // Positions count from 1 and layers from 0: position 8 gives layer 7, worn on the figure;
        // position 3 gives layer 2, which is in the picture list; position 15 gives layer 3.
        const int p = desc[kDescPosition];
        // Position 0 names no layer: such goods show their picture.
        const int layer = p >= 1 && p <= 12 ? p - 1 : p > 12 ? kWeaponLikeLayer : -1;
        const bool picture = layer < 0 || std::find(std::begin(kPictureLayers), std::end(kPictureLayers), layer) !=
                                              std::end(kPictureLayers);
        if (!picture) {
            showPicture_ = false;
            // The figure starts from what the player wears, with negative ids raised to 0; then
            // the good replaces its one layer.
            for (int i = 0; i < kPreviewLayers; ++i) previewParts_[i] = std::max(0, me->GetWornItem(i));
            previewParts_[layer] = id;
        }
    }
    if (showPicture_) {
        if (item_ && item_->id == id) return;
        item_ = std::make_unique<CItem>(id, kItemBag);
        item_->count = 1;
        return;
    }
    // Reached only after MakeActor succeeded, so actor_ is set here.
    for (int i = 0; i < kPreviewLayers; ++i) actor_->AvatarChange(i, previewParts_[i], 0);
    const int style = me->Attrib().GetValue(kAttribHairStyle), colour = me->Attrib().GetValue(kAttribHairColor);
    actor_->Attrib().SetValue(kAttribHairStyle, style);
    actor_->Attrib().SetValue(kAttribHairColor, colour);
    // Style and colour share one part number: style 3 with colour 4 gives 34.
    if (AvatarSprite* s = actor_->GetSprite()) s->SetPart(kHairPart, colour + 10 * style);
}

void RackPreview::DrawRackPreview(const Rect& r) {
    if (showPicture_) {
        if (!item_) return;
        AvatarSprite* s = item_->GetPictureImage();
        if (!s) s = item_->GetIconImage();
        if (!s) return;
        s->x = r.x + r.w / 2;
        // Half of height plus top offset: a box at y 100, 80 high, with a top offset of 10 puts
        // the picture at y 145.
        s->y = r.y + (s->GetTopOffset() + r.h) / 2;
        s->DrawAt(0, 0, -1, -1);
        return;
    }
    AvatarSprite* s = actor_ ? actor_->GetSprite() : nullptr;
    if (!s) return;
    s->x = r.x + r.w / 2;
    s->y = r.y + r.h - kFigureLift;
    s->SetAngle(kFigureFacing);
    s->DrawAt(0, static_cast<uint32_t>(-1), 0, 0);
}

void RackPreview::DrawFeatureWidget(int kind, const Rect& rect, uint32_t) {
    if (kind == kPreviewWidgetKind) DrawRackPreview(rect);
}

void RackPreview::ReleaseRackPreview() {
    // The images are given back through the item, so this must come before the item is dropped.
    if (item_) item_->ReleaseImages();
    item_.reset();
    actor_.Reset();
    actorProfession_ = actorGender_ = -1;
}

}  // namespace mall
