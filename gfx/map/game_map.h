/*
 * Declares the map interface, the class that implements it and the plain records it hands out.
 * Most results are borrowed: pointers in MapInfo, object lists and frame entries refer to storage
 * inside the map object and end with the next load or Clear. Callers normally load a map, fetch
 * its info, prepare the objects they need, then call Advance and Draw for each frame. The
 * accessors at the end of the public part expose the parsed data directly, without copying it.
 */
#pragma once
// The one map object of the client: loads a map file with its companions,
// answers questions about it and draws its layers.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/map/colour_field.h"
#include "gfx/map/gradient_layer.h"
#include "gfx/map/legacy_tiles.h"
#include "gfx/map/map_companion.h"
#include "gfx/map/map_objects.h"
#include "gfx/map/tile_grid.h"
#include "gfx/map/walk_pyramid.h"

// Forward declarations are enough for the unique_ptr members only because the constructor and
// destructor are defined in the source file, where these types are complete.
class AvatarLoader;
class ByteReader;
class CloudLayer;
class IDisplay;
struct ImageGrid;

// Compared as a 32-bit number read from the header, next to the two identifying texts.
constexpr uint32_t kMapMagic = 0x4D0C9868;

// Section flags of the map header.
enum : uint32_t {
    // A flag alone does not guarantee its section: ReadBody also checks the version for many of
    // them. Sounds, for example, need 0x20000 and gradients need 0x20005.
    kMapHasMask = 0x1,
    kMapHasBackground = 0x2,
    kMapHasReserved = 0x4,
    kMapHasInlineRegions = 0x10,
    kMapHasGround = 0x20,
    kMapHasAnimObjects = 0x80,
    kMapHasClouds = 0x100,
    kMapHasAreas = 0x200,
    kMapHasSounds = 0x400,
    kMapHasGradients = 0x800,
    kMapHasColourField = 0x1000,
};

// MapInfo state flags.
enum : uint32_t { kMapInfoClouds = 0x1, kMapInfoLoading = 0x2, kMapInfoSmallMap = 0x4 };

// Draw layers.
enum : int { kMapLayerSky = 1, kMapLayerGround = 2, kMapLayerBack = 16, kMapLayerGradients = 32 };

struct MapArea {
    int32_t x = 0, y = 0, width = 0, height = 0;
    // The last byte is forced to 0 after reading, so at most 255 characters are usable.
    char name[256] = {};
};

struct MapSound {
    int32_t x = 0, y = 0, outerRadius = 0, innerRadius = 0, intervalMs = 0, soundId = 0;
};

// One common form for both kinds of object. Pictures have no elevation, frame time or resource, so
// those fields are 0 for them.
struct MapObjectInfo {
    int32_t left, top, elevation, width, height, frameCount, frameTime, resourceId, order;
};

// A picture object owns its images through frames, while entries are the ready-made view handed
// out by GetObjectFrame.
struct MapPictureObject {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t frameCount = 0, sequenceValue = 0, sequenceLength = 0;
    int32_t extra[5] = {};
    std::vector<int32_t> sequence;
    struct Frame {
        int32_t x = 0, y = 0;
        ImagePtr picture;
    };
    std::vector<Frame> frames;
    // Each entry holds the address of this member, so moving the object after it has been read
    // would leave the entries pointing at the old place.
    ObjectSequence sequenceInfo;
    std::vector<ObjectFrameEntry> entries;
};

// The counts and pointers go together: check the count first, since a pointer can be null when its
// list is empty.
struct MapInfo {
    uint32_t stateFlags = 0;
    int32_t width = 0, height = 0;
    float smallMapScaleX = 0, smallMapScaleY = 0;
    int32_t objectCount = 0;
    const MapObjectInfo* objects = nullptr;
    int32_t areaCount = 0;
    const MapArea* areas = nullptr;
    int32_t soundCount = 0;
    const MapSound* sounds = nullptr;
};

// The cloud and backdrop block as read.
struct MapCloudBlock {
    // Used as the fill colour of the back layer with its top byte masked off; it applies even when
    // no clouds are drawn.
    uint32_t backdrop = 0;
    int32_t pictureSet = 0, spacing = 0, direction = 0, spread = 0, sizeClass = 0;
    int32_t unused[5] = {};
};

// The legacy tile field as the map tool writes it (12-byte cells).
struct LegacyTileField {
    int32_t columns = 0, rows = 0, set = 0, baseSlot = 0;
    std::vector<uint8_t> cells;  // columns x rows x 12 bytes
};

class IGameMap {
public:
    virtual void Draw(int viewX, int viewY, int viewWidth, int viewHeight, int layer, IDisplay& display) = 0;
    virtual void Advance(int elapsedMs) = 0;
    virtual int Load(const char* name) = 0;
    virtual int LoadNumbered(int number) = 0;
    virtual const MapMask* GetMask() = 0;
    virtual WalkPyramid* GetWalkPyramid() = 0;
    virtual void Clear() = 0;
    virtual bool GetObjectInfo(int index, MapObjectInfo& out) = 0;
    virtual int BuildObjectList(const MapObjectInfo** out) = 0;
    virtual int PrepareObject(int index) = 0;
    virtual void ReleaseObject(int index) = 0;
    virtual const ObjectFrameEntry* GetObjectFrame(int index, int frame) = 0;
    virtual const MapInfo* GetInfo() = 0;
    virtual void DrawSmallMap(int screenX, int screenY, int sourceX, int sourceY, int width, int height,
                              unsigned tint, float zoom, IDisplay& display, unsigned backdrop) = 0;
    virtual bool HasDetailedSmallMap() = 0;
    virtual int FindRegionAt(int x, int y) = 0;
    virtual bool GetRegionPos(int id, int* x, int* y) = 0;
    virtual bool GetSmallMapViewPos(int* x, int* y) = 0;

protected:
    // Protected and not virtual, so a map cannot be deleted through the interface. Use
    // DestroyGameMapMgr on the concrete type.
    ~IGameMap() = default;
};

class GameMapMgr : public IGameMap {
public:
    // displayType 0 is the 2D display (the gradient worker runs only then).
    // Without a loader the map makes and owns its own image library.
    GameMapMgr(AvatarLoader* loader, int displayType);
    virtual ~GameMapMgr();
    // Copying is ruled out because the object owns images, surfaces and possibly the loader, each
    // of which must be freed once.
    GameMapMgr(const GameMapMgr&) = delete;
    GameMapMgr& operator=(const GameMapMgr&) = delete;

    void Draw(int viewX, int viewY, int viewWidth, int viewHeight, int layer, IDisplay& display) override;
    void Advance(int elapsedMs) override;
    int Load(const char* name) override;
    int LoadNumbered(int number) override;
    // Null when the map has no mask section or no map is loaded.
    const MapMask* GetMask() override { return mask_.get(); }
    // Made anew for every map, with or without a mask; null after Clear.
    WalkPyramid* GetWalkPyramid() override { return pyramid_.get(); }
    void Clear() override;
    bool GetObjectInfo(int index, MapObjectInfo& out) override;
    int BuildObjectList(const MapObjectInfo** out) override;
    int PrepareObject(int index) override;
    void ReleaseObject(int index) override;
    const ObjectFrameEntry* GetObjectFrame(int index, int frame) override;
    const MapInfo* GetInfo() override;
    void DrawSmallMap(int screenX, int screenY, int sourceX, int sourceY, int width, int height, unsigned tint,
                      float zoom, IDisplay& display, unsigned backdrop) override;
    bool HasDetailedSmallMap() override;
    int FindRegionAt(int x, int y) override;
    bool GetRegionPos(int id, int* x, int* y) override;
    bool GetSmallMapViewPos(int* x, int* y) override;

    // Loads a map from bytes already in memory; companions are looked up
    // through basePath ("map\name"). Used by Load and by tools and fuzzing.
    int LoadBytes(const std::vector<uint8_t>& bytes, const std::string& basePath);

    uint32_t Version() const { return version_; }
    uint32_t Flags() const { return flags_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const int32_t* KeptValues() const { return kept_; }
    const MapCloudBlock& CloudBlock() const { return cloud_; }
    const std::vector<MapPictureObject>& PictureObjects() const { return pictures_; }
    const std::vector<MapAnimObject>& AnimObjects() const { return anims_; }
    const std::vector<MapPieceAnim>& PieceAnims() const { return pieceAnims_; }
    int PieceSplit() const { return pieceSplit_; }
    const std::vector<MapArea>& Areas() const { return areas_; }
    const std::vector<MapSound>& Sounds() const { return sounds_; }
    const std::vector<MapRegion>& Regions() const { return regions_; }
    const SmallMap* GetSmallMap() const { return smallMap_.get(); }
    const ImageGrid* Background() const { return background_.get(); }
    const ColourFieldLayer* ColourField() const { return colourField_.get(); }
    const TileGridLayer* TileGrid() const { return tileGrid_.get(); }
    // Files from version 0x20006 on use TileGrid instead, so at most one of the two is present.
    const TileField* LegacyTiles() const { return legacyTiles_ ? legacyTiles_->Field() : nullptr; }
    GradientLayer& Gradients() { return gradients_; }
    const CloudLayer* Clouds() const { return clouds_.get(); }
    uint32_t ElapsedTotal() const { return elapsedTotal_; }

private:
    bool ReadBody(ByteReader& in, const std::string& basePath, const char* name);
    bool ReadPictureObject(ByteReader& in, MapPictureObject& object, const char* name);

    const int displayType_;
    uint32_t flags_ = 0;
    int32_t width_ = 0, height_ = 0;
    uint32_t version_ = 0;
    // Header values from version 0x10003 on. They do not influence loading or drawing here and can
    // only be read back through KeptValues.
    int32_t kept_[5] = {};
    int32_t tileDataSet_ = 0;
    // Together these two form the object index range. They must equal the sizes of pictures_ and
    // anims_ after a successful load.
    int32_t animCount_ = 0, pictureCount_ = 0;
    std::unique_ptr<MapMask> mask_;
    std::unique_ptr<WalkPyramid> pyramid_;
    std::unique_ptr<LegacyTileLayer> legacyTiles_;
    std::unique_ptr<ImageGrid> background_;
    std::vector<MapPictureObject> pictures_;
    std::vector<MapAnimObject> anims_;
    MapCloudBlock cloud_;
    std::unique_ptr<SmallMap> smallMap_;
    std::vector<MapPieceAnim> pieceAnims_;
    // Stays within 0 and the size of pieceAnims_; ReadBody refuses a file that breaks this.
    int pieceSplit_ = 0;
    std::vector<MapArea> areas_;
    std::vector<MapSound> sounds_;
    MapInfo info_;
    std::vector<MapRegion> regions_;
    PieceAnimCache pieceCache_;
    std::unique_ptr<CloudLayer> clouds_;
    // Borrowed unless ownsLoader_ is set.
    AvatarLoader* loader_ = nullptr;
    bool ownsLoader_ = false;
    GradientLayer gradients_;
    std::unique_ptr<TileGridLayer> tileGrid_;
    std::unique_ptr<ColourFieldLayer> colourField_;
    // Backs the object pointer in info_ and is refilled by BuildObjectList.
    std::vector<MapObjectInfo> objectList_;
    // Not owned. It is null until the first Draw and is needed by Clear to release surfaces.
    IDisplay* display_ = nullptr;  // the display of the last Draw
    uint32_t elapsedTotal_ = 0;
};


GameMapMgr* CreateGameMapMgr(AvatarLoader* loader, int displayType);
void DestroyGameMapMgr(GameMapMgr* map);
