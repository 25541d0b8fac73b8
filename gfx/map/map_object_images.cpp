/*
 * Passes a game map's objects on to readers that know only the view types: each call goes straight
 * to the map, and object records are copied field by field into the view structures.
 */
#include "gfx/map/map_object_images.h"

#include "gfx/map/game_map.h"

MapObjectView ToMapObjectView(const MapObjectInfo& info) {
    MapObjectView v;
    v.left = info.left;
    v.top = info.top;
    v.elevation = info.elevation;
    v.width = info.width;
    v.height = info.height;
    v.frameCount = info.frameCount;
    v.frameTime = info.frameTime;
    v.resourceId = info.resourceId;
    return v;
}

bool MapObjectImages::PrepareObject(int index) { return map_.PrepareObject(index) != 0; }

void MapObjectImages::ReleaseObject(int index) { map_.ReleaseObject(index); }

bool MapObjectImages::GetObjectInfo(int index, MapObjectView& out) {
    MapObjectInfo info;
    if (!map_.GetObjectInfo(index, info)) return false;
    out = ToMapObjectView(info);
    return true;
}

bool MapObjectImages::GetObjectFrame(int index, int frame, MapObjectFrame& out) {
    const ObjectFrameEntry* e = map_.GetObjectFrame(index, frame);
    if (!e) return false;
    // The resource id decides below whether there is a ground line, so the object's info is needed
    // too. out is written only after both lookups succeed.
    MapObjectInfo info;
    if (!map_.GetObjectInfo(index, info)) return false;
    out.x = e->x;
    out.y = e->y;
    out.picture = e->picture;
    out.mode = e->value;
    // Picture objects point at their sequence; only animated objects (those
    // with a resource) carry a ground line.
    out.line = info.resourceId ? static_cast<const AvatarImageInfo*>(e->data) : nullptr;
    return true;
}
