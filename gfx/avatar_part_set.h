#pragma once
// AvatarPartSet: one avatar resource (a part in one action, a template body
// action, a marker image) turned into display surfaces by direction, with
// anchors, hotspots and an optional companion resource drawn over each
// frame. Sets are shared through a cache keyed by id; they fill gradually
// within the frame's load budget so new characters never stall a frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/avatar_image.h"
#include "gfx/rect.h"

class AvatarLoader;
class IDisplay;
struct Image;

// One frame of a map object as the map's object images give it.
struct MapObjectFrame {
    int x = 0, y = 0;                          // picture position from the object's origin
    const Image* picture = nullptr;
    int mode = 0;                              // 2: a tile of a split picture
    const AvatarImageInfo* line = nullptr;     // ground line (animated objects only)
};

// What the scene needs of one map object's record.
struct MapObjectView {
    int left = 0, top = 0, elevation = 0;
    int width = 0, height = 0;
    int frameCount = 0, frameTime = 0;
    int resourceId = 0;
};

// The current map's object images (the map side installs an adapter). An
// object is prepared (its frames held) while a set copies it, then released.
class IMapObjectImages {
public:
    virtual bool PrepareObject(int index) = 0;
    virtual void ReleaseObject(int index) = 0;
    virtual bool GetObjectInfo(int index, MapObjectView& out) = 0;
    virtual bool GetObjectFrame(int index, int frame, MapObjectFrame& out) = 0;

protected:
    ~IMapObjectImages() = default;
};

// Opaque pixels of a picture, one bit each, row by row.
struct HitMask {
    int width = 0, height = 0;
    std::vector<uint32_t> words;
    bool Test(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        size_t bit = size_t(y) * size_t(width) + size_t(x);
        return (words[bit >> 5] >> (bit & 31)) & 1u;
    }
    void Set(int x, int y) {
        size_t bit = size_t(y) * size_t(width) + size_t(x);
        words[bit >> 5] |= 1u << (bit & 31);
    }
};
// The top alpha bit of every pixel.
std::unique_ptr<HitMask> BuildHitMask(const Image* picture);
// A w x h mask with each frame's picture copied in at its position, clipped.
std::unique_ptr<HitMask> BuildHitMaskFromFrames(int width, int height, const std::vector<MapObjectFrame>& frames);

struct AvatarFrameRecord {
    int left = 0, top = 0;
    int width = 0, height = 0;
    int surface = 0;
    int secondWidth = 0, secondHeight = 0;
    int secondSurface = 0;
    AvatarPoint points[8];
    int extra = 0;
    int anchorX = 0, anchorY = 0;
    int secondAnchorX = 0, secondAnchorY = 0;
};

struct AvatarFacing {
    int row = 0;
    bool mirror = false;
};

// Row and mirror flag of a facing angle for a direction mode (5, 2 or other).
AvatarFacing AvatarDirectionRowOf5(float angle);
AvatarFacing AvatarDirectionRowOf2(float angle);
AvatarFacing AvatarDirectionRow(float angle, int mode);

// number x 100 + variant for the hundreds kinds, the number alone otherwise.
int AvatarNumber(uint32_t id);

// Where sets get their pictures and surfaces, and the avatar resource list
// (world installs it). Without a list no body companion is used, and that is
// logged once.
void SetAvatarPartContext(AvatarLoader* loader, IDisplay* display);
using AvatarResListedFn = bool (*)(int32_t id);
void SetAvatarResListedCheck(AvatarResListedFn fn);
bool IsAvatarPartListed(int32_t id);
AvatarLoader* GetAvatarPartLoader();

class AvatarPartSet {
public:
    enum class LoadStage { NotStarted, MainFrames, CompanionFrames, Complete, Failed };

    AvatarPartSet(int id, bool mapObject);
    ~AvatarPartSet();
    AvatarPartSet(const AvatarPartSet&) = delete;
    AvatarPartSet& operator=(const AvatarPartSet&) = delete;

    void AddRef() { ++refCount_; }
    // At 0 the set leaves its cache and is destroyed.
    void Release();
    int RefCount() const { return refCount_; }

    void SetLoadId(int id);
    void MarkLoad(bool inView);
    // Copies frames within the budget; true once every frame is a surface.
    bool Load();
    // A map object's set: frames come from the map's object images.
    bool StartMapObject(IMapObjectImages* provider, int objectIndex, const MapObjectView& record);
    bool LoadMapObject();

    // Geometry, with position p, elevation e and the view-test flag f.
    Rect GetFrameBounds(int px, int py, int e, int f) const;
    Rect GetFacingBounds(float angle, int px, int py, int e, int f);
    Rect GetColumnRect(int px, int py, int e, int i) const;
    int GetColumnSortOffset(int i) const;
    int ColumnCount() const { return int(lineX_.size()); }
    const AvatarFrameRecord* GetFrameRecord(int row, int frame) const;
    AvatarPoint GetFramePoint(const AvatarFrameRecord& r, AvatarPoint p, bool mirror, bool second) const;
    AvatarPoint GetHotspot(int row, bool mirror, int frame, int k) const;

    // Drawing through the display (screen point of the foot).
    void DrawPart(int sx, int sy, int row, bool mirror, int frame, int style, uint32_t colour, uint32_t secondColour,
                  int column, bool forceBlend) const;
    void DrawFrame(const AvatarFrameRecord& r, int sx, int sy, int ox, int oy, bool mirror, int style, uint32_t c1,
                   uint32_t c2) const;
    void DrawCompanion(const AvatarFrameRecord& r, const AvatarFrameRecord& main, int sx, int sy, bool mirror,
                       bool forceBlend) const;
    void DrawTopLayer(int sx, int sy, const AvatarFrameRecord& top, int row, int frame, bool mirror, int style,
                      uint32_t colour) const;

    int id() const { return id_; }
    bool ready() const { return ready_; }
    LoadStage stage() const { return stage_; }
    int loadId() const { return loadId_; }
    int companionId() const { return companionId_; }
    int directionRows() const { return rows_; }
    int framesPerDirection() const { return framesPerDir_; }
    int companionFramesPerDirection() const { return companionFramesPerDir_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int anchorX() const { return anchorX_; }
    int anchorY() const { return anchorY_; }
    int viewMark() const { return viewMark_; }
    bool isMapObject() const { return mapObject_; }
    bool splitPicture() const { return splitPicture_; }
    const HitMask* hitMask() const { return hitMask_.get(); }

    int frameTime = 70;
    int companionBlend = 1;
    bool loops = true;

private:
    void CopyFrame(std::vector<AvatarFrameRecord>& array, int k, int framesPerDir, int id);
    void Destroy();
    void FailLoad(const char* why);
    void ComputeFacingBounds(int octant);

    int refCount_ = 1;
    int id_;
    bool mapObject_;
    int loadId_ = -1;
    int companionId_ = -1;
    int rows_ = 0;
    int framesPerDir_ = 0;
    int companionFramesPerDir_ = 0;
    int pointCount_ = 0;
    LoadStage stage_ = LoadStage::NotStarted;
    int nextFrame_ = 0;  // next main or companion frame to copy
    int viewMark_ = 0;
    bool ready_ = false;
    bool secondImage_ = false;
    bool optionFlag_ = false;
    bool placedByFrame_ = false;
    int width_ = 50, height_ = 100;
    int anchorX_ = 25, anchorY_ = 100;
    std::vector<AvatarFrameRecord> frames_;
    std::vector<AvatarFrameRecord> companionFrames_;
    struct FacingBox {
        bool computed = false;
        bool valid = false;
        int anchorX = 0, anchorY = 0, width = 0, height = 0;
    } facing_[8];
    int lineStep_ = 0;
    std::vector<int> lineX_, lineY_;
    // Map objects.
    IMapObjectImages* provider_ = nullptr;
    bool splitPicture_ = false;
    std::unique_ptr<HitMask> hitMask_;
};

// A reference to the cached set of the id, made (and for avatar sets given
// its load id) when none exists. Map-object sets are not loaded here.
AvatarPartSet* AcquirePartSet(int id, bool mapObject);
AvatarPartSet* FindPartSet(int id, bool mapObject);
int CountPartSets(bool mapObject);
