#pragma once
// The map's objects as the scene's map-object part sets read them: the
// frames of picture objects and of animated objects of the current map.
#include "gfx/avatar_part_set.h"

class IGameMap;
struct MapObjectInfo;

MapObjectView ToMapObjectView(const MapObjectInfo& info);

class MapObjectImages final : public IMapObjectImages {
public:
    explicit MapObjectImages(IGameMap& map) : map_(map) {}
    bool PrepareObject(int index) override;
    void ReleaseObject(int index) override;
    bool GetObjectInfo(int index, MapObjectView& out) override;
    bool GetObjectFrame(int index, int frame, MapObjectFrame& out) override;

private:
    IGameMap& map_;
};
