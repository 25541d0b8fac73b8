// The current map's lazily made objects and its ambient sounds: objects and
// sounds near the view live, those out of it are freed after a while so a
// player walking back and forth does not rebuild them every step.
#include <cmath>

#include "gfx/avatar_sprite.h"
#include "gfx/map/game_map.h"
#include "gfx/map/map_object_images.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/map/map_state.h"

namespace {

// Milliseconds between two ticks of the wrapping device clock.
uint32_t Since(uint32_t now, uint32_t then) { return now - then; }

}  // namespace

void GameData::UpdateMapObjects(const MapViewRect& view, uint32_t ms) {
    GameMapState& m = *map_;
    if (!m.table || !m.table->objects || !m.objectImages) return;
    const uint32_t now = services_.GetTick();
    // The arena's spectators look beyond the view; there is no arena yet.
    const int marginX = 0, marginY = 0;
    const size_t count = std::min(m.objects.size(), size_t(m.table->objectCount > 0 ? m.table->objectCount : 0));
    for (size_t i = 0; i < count; ++i) {
        const MapObjectInfo& o = m.table->objects[i];
        MapObjectSlot& slot = m.objects[i];
        const int64_t top = int64_t(o.top) - o.elevation;
        const bool out = o.left > int64_t(view.x) + view.width + marginX || top > int64_t(view.y) + view.height + marginY ||
                         int64_t(o.left) + o.width < int64_t(view.x) - marginX ||
                         top + o.height < int64_t(view.y) - marginY;
        if (out) {
            if (slot.object && Since(now, slot.lastSeen) > kMapKeepMs) slot.object.reset();
            slot.visible = false;
            continue;
        }
        if (!slot.object) {
            slot.object = std::make_unique<AvatarSprite>();
            slot.object->InitMapObject(m.objectImages.get(), static_cast<int>(i), ToMapObjectView(o));
        }
        slot.lastSeen = now;
        slot.object->Tick(static_cast<int>(ms));
        slot.visible = true;
    }
}

void GameData::AddMapObjectsToDrawList() {
    for (MapObjectSlot& slot : map_->objects)
        if (slot.visible && slot.object) slot.object->AddToDrawList();
}

// 1 inside the inner radius, fading to 0 at the outer one. A source whose
// two radii are equal has no fade: it is heard fully inside and not outside.
float AmbientVolume(int distance, int inner, int outer) {
    if (outer == inner) return distance <= inner ? 1.0f : 0.0f;
    const float v = 1.0f - float(distance - inner) / float(outer - inner);
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

void GameData::UpdateAmbientSounds(const MapViewRect&, uint32_t ms) {
    GameMapState& m = *map_;
    if (!m.table || !m.table->sounds) return;
    const uint32_t now = services_.GetTick();
    int32_t px = 0, py = 0;
    GetMapPlayerPosition(px, py);
    const size_t count = std::min(m.sounds.size(), size_t(m.table->soundCount > 0 ? m.table->soundCount : 0));
    for (size_t i = 0; i < count; ++i) {
        const MapSound& src = m.table->sounds[i];
        AmbientSoundSlot& slot = m.sounds[i];
        const double dx = double(px) - src.x, dy = double(py) - src.y;
        const int distance = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        const float volume = AmbientVolume(distance, src.innerRadius, src.outerRadius);
        if (volume <= 0.0f) {
            if (slot.handle != -1 && Since(now, slot.lastAudible) > kMapKeepMs) {
                services_.StopSound(slot.handle);
                slot.handle = -1;
            }
            slot.playing = false;
            continue;
        }
        // A source with a repeat interval plays once and again after the
        // interval; one without loops.
        const int count1 = src.intervalMs ? 1 : 0;
        if (slot.handle == -1) {
            slot.handle = services_.PlaySound(src.soundId, count1, volume);
            slot.elapsed = 0;
        } else if (src.intervalMs && !services_.IsSoundPlaying(slot.handle)) {
            slot.elapsed += ms;
            if (slot.elapsed >= uint32_t(src.intervalMs)) {
                slot.handle = services_.PlaySound(src.soundId, 1, volume);
                slot.elapsed = 0;
            }
        }
        if (slot.handle != -1) services_.SetSoundVolume(slot.handle, volume);
        slot.playing = true;
        slot.lastAudible = now;
    }
}
