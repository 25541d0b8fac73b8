#pragma once
// Everything painted in depth order on the map derives from SceneObject.
// Each frame the view is published, visible objects add their parts to the
// draw list, and DrawSceneList orders overlapping parts back to front, draws
// them and empties the list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/rect.h"

class SceneObject {
public:
    SceneObject();
    // An object that goes is no longer the selection or the player's sprite.
    virtual ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // {x, y, w, h} in map pixels; flag 1 when asked for the view test.
    virtual void GetBounds(Rect& out, int flag) = 0;
    virtual void GetPartBounds(Rect& out, int /*part*/) { GetBounds(out, 0); }
    virtual int GetPartCount() { return 1; }
    // Subtracted from the part's foot line when sorting.
    virtual int GetSortOffset(int mode, int part) = 0;
    virtual int HasShadow() = 0;
    // Draws one part; the screen point and "no extras" are read by avatar
    // sprites only (the draw list passes zeros).
    virtual void Draw(int part, int screenX, int screenY, int noExtras) = 0;
    virtual void Tick(int elapsedMs) = 0;
    // Map scenery: whether an opaque pixel covers the map point, and the
    // normal (1) / see-through (2) mode the draw list gives it.
    virtual bool ContainsPoint(int /*x*/, int /*y*/) { return false; }
    virtual void SetDrawMode(int /*mode*/) {}

    // Truncated to an even whole degree; outside [0, 360) becomes 0.
    void SetAngle(float degrees);
    // Vectors shorter than half a pixel leave the angle alone.
    void SetAngleFromVector(float dx, float dy);
    // Adds one entry per part when the bounds reach the view.
    void AddToDrawList();
    // Draws every part at its own position (overlays of avatar sprites).
    void DrawAllParts();

    int kind = 0;  // 0 character sprite, 1 map scenery, 2 timed object
    int x = 0;
    int y = 0;
    float angle = 0.0f;
    int elevation = 0;
    int layer = 0;
    // Creation order; breaks ties between equal foot lines and kinds so the
    // order is the same from run to run.
    uint64_t serial() const { return serial_; }

private:
    uint64_t serial_;
};

struct SceneDrawEntry {
    SceneObject* object = nullptr;
    int part = 0;
};

// Draws the shadow and the target marker under objects (the effect manager
// installs it). Until then nothing is drawn, and that is logged once.
class ISceneMarkers {
public:
    virtual ~ISceneMarkers() = default;
    virtual void DrawShadow(SceneObject& object) = 0;
    virtual void DrawTargetMarker(SceneObject& object, int markerKind) = 0;
};

// The shared state of the scene: main thread only.
struct SceneState {
    Rect view;                               // SceneView
    SceneObject* playerSprite = nullptr;     // ScenePlayerSprite
    SceneObject* selection = nullptr;        // SceneSelection
    int selectionMarker = 0;
    std::vector<SceneDrawEntry> drawList;    // SceneDrawList
};
SceneState& GetScene();
// Clears the selection (with its marker) and the player's sprite where they
// name the object: it leaves the scene.
void ForgetSceneObject(const SceneObject* object);
// The caller keeps ownership; null restores the logging stand-in.
void SetSceneMarkers(ISceneMarkers* markers);

constexpr int kMaxDrawEntries = 65535;
constexpr int kMaxDrawPairs = 65535;

// -1 paint A first, 1 paint A after B, 0 no order needed.
int CompareDrawOrder(SceneObject& a, int pa, SceneObject& b, int pb);

// The ordering pairs of the entries (1-based, painter first), in the order of
// the loop over i < j. The sweep finds overlaps by x; the all-pairs form is
// the plain reference. Both stop after kMaxDrawPairs pairs.
void CollectDrawPairs(const SceneDrawEntry* entries, int n, std::vector<int>& pairs);
void CollectDrawPairsAllPairs(const SceneDrawEntry* entries, int n, std::vector<int>& pairs);
// The bytes the draw list's ordering tables hold now.
size_t DrawTablesBytes();
// The entries the last CollectDrawPairs tested against another: its work,
// which follows the overlaps found, not the entries listed.
size_t DrawPairsWork();

// Topological order of entries 1..n; entries left on a cycle follow as -e.
// Returns the number of values written (always n).
int SortDrawOrder(int n, const int* pairs, int pairCount, int* out);

// Orders, draws and empties the frame's draw list.
void DrawSceneList();
