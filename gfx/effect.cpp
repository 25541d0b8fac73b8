/*
 * Plays effects and draws their frames. An Effect takes a shared EffectDef, moves its own clock in
 * Advance and lets the definition fill one EffectLayerState per layer; DrawLayer then turns a
 * state into a frame number and a screen position for EffectImage::DrawFrame. Images are shared
 * through a cache keyed by avatar id and get their pixels from the loader set with
 * SetEffectContext, which must be called before anything can load or draw. A plain image owns one
 * surface per frame, while a streamed one keeps the loader's pixels and uploads the wanted frame
 * into a single surface at each draw.
 */
#include "gfx/effect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "display/include/display.h"
#include "gfx/avatar_loader.h"
#include "gfx/frame_clock.h"

namespace {

// Borrowed pointers: nothing here deletes them. Image destructors still call both, so the objects
// must outlive the images, or be replaced by null first.
AvatarLoader* g_loader = nullptr;
IDisplay* g_display = nullptr;

constexpr unsigned kDrawScaleRotate = kDrawScaled | kDrawRotated;
constexpr unsigned kBlendAdd = kDrawAdditive;
constexpr unsigned kBlendOther = 0x30;
constexpr unsigned kMarkColour = 0xFF0000FF;
// Charged to the frame's load budget for each streamed surface, whatever its size.
constexpr uint32_t kStreamSurfaceCost = 4096;

// The map holds plain pointers and no reference of its own, so an image lives as long as its users
// hold it; its destructor removes the entry.
std::map<uint32_t, EffectImage*>& ImageCache() {
    static std::map<uint32_t, EffectImage*> cache;
    return cache;
}

}  // namespace

void SetEffectContext(AvatarLoader* loader, IDisplay* display) {
    g_loader = loader;
    g_display = display;
}

// ---- EffectImage ----

EffectImage::~EffectImage() {
    Unload();
    auto it = ImageCache().find(avatarId);
    // Erases the entry only when it points to this object, as a different image may be cached
    // under the same id.
    if (it != ImageCache().end() && it->second == this) ImageCache().erase(it);
}

// May return with loaded still false when a streamed image has to wait. The draw methods call it
// again, so loading is retried at the next draw.
void EffectImage::Load() {
    if (loaded || !g_loader) return;
    if (stream) {
        // Streamed images wait for the loader and for room in the frame's budget.
        if (GetLoadBudget().Exhausted() || !g_loader->Request(avatarId)) return;
    } else {
        g_loader->RequestNow(avatarId);
    }
    // Set before the lookups, so an image the loader has no information about is not requested
    // again at each draw.
    loaded = true;
    if (const AvatarImageInfo* info = g_loader->GetInfo(avatarId)) {
        width = info->width;
        height = info->height;
        pivotX = info->anchorX;
        pivotY = info->anchorY;
    }
    if (stream && g_display) {
        // One surface serves all frames of a streamed image, so it is sized from the whole image
        // and not from a single frame.
        sharedSurface = g_display->CreateSurface(width + 8, height + 8, kImage4444);
        GetLoadBudget().Add(kStreamSurfaceCost);
    }
    rows = g_loader->GetDirectionCount(avatarId);
    frameCount = g_loader->GetFrameCount(avatarId);
    framesPerRow = g_loader->GetFramesPerDirection(avatarId, 0);
    frames.assign(static_cast<size_t>(std::max(frameCount, 0)), EffectFrame{});
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < framesPerRow; ++c) {
            // Frames are stored row by row: with 6 per row, row 2 and column 3 give index 15.
            // Cells beyond the reported frame count are skipped.
            const size_t index = static_cast<size_t>(r) * static_cast<size_t>(framesPerRow) + static_cast<size_t>(c);
            if (index >= frames.size()) continue;
            const FrameInfo* info = g_loader->GetFrame(avatarId, r, c);
            if (!info) continue;
            EffectFrame& f = frames[index];
            f.x = info->nLeft;
            f.y = info->nTop;
            // Points into the loader's copy. A streamed image keeps using it until Unload releases
            // that copy; a plain image needs it only to create the surface.
            f.pixels = info->piece.get();
            f.width = f.pixels ? f.pixels->width : 0;
            f.height = f.pixels ? f.pixels->height : 0;
            if (!stream && f.pixels && g_display) f.surface = g_display->CreateSurfaceFromImage(f.pixels);
        }
    }
    if (!stream) {
        // The surfaces hold the pixels now; the loader may unload its copy.
        for (EffectFrame& f : frames) f.pixels = nullptr;
        // Balances the RequestNow above, which is why Unload does not release plain images again.
        g_loader->Release(avatarId);
    }
}

// Leaves the sizes and the id alone, so Load can fill the object again. The loader is released
// only for a streamed image that did load.
void EffectImage::Unload() {
    if (!stream) {
        for (EffectFrame& f : frames) {
            if (f.surface && g_display) g_display->ReleaseSurface(f.surface);
            f.surface = 0;
        }
    } else {
        if (sharedSurface && g_display) g_display->ReleaseSurface(sharedSurface);
        sharedSurface = 0;
        if (loaded && g_loader) g_loader->Release(avatarId);
    }
    frames.clear();
    loaded = false;
}

void EffectImage::Reload(uint32_t id) {
    // Must run before the id changes, because Unload releases the loader's copy under the current
    // avatarId.
    Unload();
    avatarId = id;
    Load();
}

void EffectImage::GetSize(int* w, int* h, int* px, int* py) const {
    if (w) *w = width;
    if (h) *h = height;
    if (px) *px = pivotX;
    if (py) *py = pivotY;
}

void EffectImage::DrawFrame(int f, int x, int y, const EffectLayerState& state, const EffectLayer& layer, bool mirror,
                            bool mark) {
    if (!loaded) Load();
    if (!loaded || !g_display || frameCount <= 0) return;
    // Plays backwards: of 8 frames, frame 0 becomes 7.
    if (layer.reverse) f = frameCount - f - 1;
    if (layer.fromList && layer.directionCount > 1) {
        // A layer from a list has all its facings in one image. With 40 frames and 5 directions a
        // row has 8 frames, so frame 10 in table row 3 becomes 8 * 2 + 10 % 8 = 18.
        const int perRow = frameCount / layer.directionCount;
        if (perRow <= 0) return;
        const int d = std::clamp(layer.currentDirection, 1, 8);
        const int row = kEffectFacingRows[d - 1] - 1;
        f = perRow * row + f % perRow;
    }
    if (f < 0 || f >= static_cast<int>(frames.size())) return;
    const EffectFrame& fr = frames[static_cast<size_t>(f)];
    if (fr.width == 0 || fr.height == 0) return;
    if (stream) {
        if (!fr.pixels || !sharedSurface) return;
        // Needed at each draw, since another frame may have been put into the shared surface
        // meanwhile.
        g_display->UpdateSurface(sharedSurface, 0, 0, fr.pixels);
    } else if (!fr.surface) {
        return;
    }
    const int ox = layer.pivotX, oy = layer.pivotY;
    // The pivot is measured from the frame's own top-left corner: image pivot 50, layer offset 0
    // and frame offset 30 give 20.
    float px = static_cast<float>(pivotX + ox - fr.x), py = static_cast<float>(pivotY + oy - fr.y);
    g_display->SetPivot(px, py);
    g_display->SetScale(state.scaleX, state.scaleY);
    g_display->SetRotation(state.rotation);
    // Alpha runs from 0 to 1 and is scaled, so 0.5 becomes 127; the colours are used unscaled. The
    // masks keep an out-of-range value from spilling into the neighbouring channel.
    const unsigned colour = (static_cast<unsigned>(static_cast<int>(state.alpha * 255)) & 0xFF) << 24 |
                            (static_cast<unsigned>(static_cast<int>(state.red)) & 0xFF) << 16 |
                            (static_cast<unsigned>(static_cast<int>(state.green)) & 0xFF) << 8 |
                            (static_cast<unsigned>(static_cast<int>(state.blue)) & 0xFF);
    unsigned flags = kDrawScaleRotate;
    if (layer.blend == 1) flags |= kBlendAdd;
    else if (layer.blend != 0) flags |= kBlendOther;
    // Mirroring moves the pivot to the opposite side of the frame: width 60, frame offset 30,
    // image pivot 50 and px 20 give 60 - 40 + 20 = 40. Layers with one direction look the same
    // from each facing and are not mirrored.
    if (mirror && layer.directionCount > 1) {
        flags |= kDrawMirror;
        px = static_cast<float>(fr.width + 2 * (fr.x - pivotX)) + px;
        g_display->SetPivot(px, py);
    }
    g_display->DrawSurface(x + ox, y + oy, stream ? sharedSurface : fr.surface, flags, colour);
    // Back to neutral values, because DrawPlain sets only the pivot and relies on no scale or
    // rotation being left over.
    g_display->SetPivot(0, 0);
    g_display->SetRotation(0);
    g_display->SetScale(1, 1);
    if (mark) {
        const int mx = x + ox, my = y + oy;
        g_display->DrawLine(mx - 1, my, mx + 2, my, kMarkColour);
        g_display->DrawLine(mx, my - 1, mx, my + 2, kMarkColour);
    }
}

void EffectImage::DrawPlain(int f, int x, int y, unsigned flags) {
    if (!loaded) Load();
    if (!loaded || !g_display || frames.empty()) return;
    // The double modulo also wraps negative numbers: with 5 frames, -1 becomes 4.
    const EffectFrame& fr = frames[static_cast<size_t>(((f % static_cast<int>(frames.size())) + static_cast<int>(frames.size())) %
                                                       static_cast<int>(frames.size()))];
    if (fr.width == 0 || fr.height == 0) return;
    if (stream) {
        if (!fr.pixels || !sharedSurface) return;
        g_display->UpdateSurface(sharedSurface, 0, 0, fr.pixels);
    }
    g_display->SetPivot(static_cast<float>(pivotX - fr.x), static_cast<float>(pivotY - fr.y));
    g_display->DrawSurface(x, y, stream ? sharedSurface : fr.surface, flags, 0xFFFFFFFFu);
    g_display->SetPivot(0, 0);
}

// The stream flag matters only when the image is created; a later caller gets the cached image in
// the mode it already has. Each call must be matched by a Release.
EffectImage* GetEffectImage(uint32_t avatarId, bool stream) {
    auto it = ImageCache().find(avatarId);
    if (it != ImageCache().end()) {
        it->second->AddRef();
        return it->second;
    }
    EffectImage* image = new EffectImage(avatarId, stream);
    // Cached even if Load has to wait, so others asking for the id share the pending image.
    ImageCache()[avatarId] = image;
    image->Load();
    return image;
}

size_t EffectImageCacheSize() { return ImageCache().size(); }

// ---- Effect ----

Effect::Effect(const std::string& name, bool stream) : definition(GetEffectDef(name, nullptr, stream)) { Start(); }

Effect::Effect(const std::string& name, const PyLiteral& list) : definition(GetEffectDef(name, &list, false)) { Start(); }

// Advancing by 0 evaluates the layers at clock 0, so the states are filled before the first tick.
void Effect::Start() {
    states.assign(definition ? definition->layers.size() : 0, EffectLayerState{});
    Advance(0);
}

Effect::~Effect() {
    if (definition) definition->Release();
}

// Gives null for a missing definition or an index out of range; the public methods rely on this as
// their range check.
const EffectLayer* Effect::Layer(int i) const {
    if (!definition || i < 0 || i >= static_cast<int>(definition->layers.size())) return nullptr;
    return definition->layers[static_cast<size_t>(i)].get();
}

int Effect::GetLayerCount() const { return definition ? static_cast<int>(definition->layers.size()) : 0; }

int Effect::Advance(int ms) {
    if (!definition || definition->layers.empty()) return 0;
    clock += ms;
    // A loopOverride of 0 or more replaces the definition's mode, -1 leaves it in force.
    const int mode = loopOverride >= 0 ? loopOverride : definition->loopMode;
    const int length = definition->length;
    if (mode == 1) {
        // Wraps around: with length 1000, clock 1050 becomes 50.
        clock = length > 0 ? clock % length : 0;
    } else if (mode == 2) {
        // Holds the last moment, 999 for length 1000. In this mode and in mode 1 the clock stays
        // below a positive length, so IsFinished remains false; in other modes it runs past the
        // end.
        if (clock >= length) clock = length - 1;
    }
    definition->Evaluate(*this);
    return 1;
}

bool Effect::IsFinished() const { return clock >= GetLength(); }

void Effect::SetDirection(int d) {
    if (d < 1 || d > 8) return;
    direction = d;
    if (!definition) return;
    for (auto& layer : definition->layers) layer->SetDirection(d);
}

void Effect::DrawLayer(int viewX, int viewY, int i, bool markPivot) {
    const EffectLayer* layer = Layer(i);
    if (!layer || static_cast<size_t>(i) >= states.size()) return;
    // The image follows this effect's facing (the definition is shared).
    if (layer->currentDirection != direction) const_cast<EffectLayer*>(layer)->SetDirection(direction);
    EffectImage* image = layer->currentImage;
    if (!image) return;
    if (!image->loaded) image->Load();
    if (!image->loaded) return;
    const EffectLayerState& state = states[static_cast<size_t>(i)];
    if (state.time < 0 || layer->frameTime <= 0 || image->frameCount <= 0) return;
    // Counts from the layer's start: time 450, start 200 and 100 per frame give frame 2. The
    // modulo repeats the image for as long as the layer lasts.
    const int frame = (static_cast<int>(state.time - layer->startTime) / layer->frameTime) % image->frameCount;
    const int sx = x + static_cast<int>(state.x) - viewX;
    // Depth is halved and height lifts the picture: y 100 and z 20 end up 30 below the effect's
    // position.
    const int sy = y + static_cast<int>(state.y * 0.5f - state.z) - viewY;
    const bool mirror = direction == 5 || direction == 6 || direction == 7;
    image->DrawFrame(frame, sx, sy, state, *layer, mirror, markPivot);
}

// Scales and rotates the four image corners around the image pivot and returns the box around
// them, in the effect's own coordinates without a view offset. An unknown layer or one without an
// image gives an empty Rect.
void Effect::GetLayerRect(Rect& out, int i) const {
    out = Rect{};
    const EffectLayer* layer = Layer(i);
    if (!layer || !layer->currentImage || static_cast<size_t>(i) >= states.size()) return;
    const EffectImage* image = layer->currentImage;
    const EffectLayerState& s = states[static_cast<size_t>(i)];
    const float w = static_cast<float>(image->width), h = static_cast<float>(image->height);
    float cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
    const double radians = s.rotation * 0.017453292;
    const float cs = static_cast<float>(std::cos(radians)), sn = static_cast<float>(std::sin(radians));
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int k = 0; k < 4; ++k) {
        float px = (cx[k] - image->pivotX) * s.scaleX, py = (cy[k] - image->pivotY) * s.scaleY;
        if (s.rotation != 0) {
            const float rx = cs * px - sn * py, ry = cs * py + sn * px;
            px = rx;
            py = ry;
        }
        // The first corner initialises all four limits, so the zeros above do not widen the box.
        if (k == 0 || px < minX) minX = px;
        if (k == 0 || px > maxX) maxX = px;
        if (k == 0 || py < minY) minY = py;
        if (k == 0 || py > maxY) maxY = py;
    }
    const int ax = static_cast<int>(s.x), ay = static_cast<int>(s.y * 0.5f - s.z);
    out.x = static_cast<int>(minX + ax) + x;
    out.y = static_cast<int>(minY + ay) + y;
    // Counts both edge pixels: corners from -50 to 50 give a width of 101.
    out.w = static_cast<int>(maxX - minX + 1);
    out.h = static_cast<int>(maxY - minY + 1);
}

int Effect::GetLayerDepth(int i) const {
    const EffectLayer* layer = Layer(i);
    return layer ? layer->depth : 0;
}

int Effect::GetParam() const { return definition ? definition->param : 0; }
int Effect::GetLoopMode() const { return definition ? definition->loopMode : 0; }
int Effect::GetLength() const { return definition ? definition->length : 0; }

// An index without a state yields the effect's own position.
void Effect::GetLayerPoint(int& px, int& py, int i) const {
    px = x;
    py = y;
    if (i < 0 || static_cast<size_t>(i) >= states.size()) return;
    const EffectLayerState& s = states[static_cast<size_t>(i)];
    px = x + static_cast<int>(s.x);
    py = y + static_cast<int>(s.y * 0.5f - s.z);
}

bool Effect::IsLayerFinished(int i) const {
    const EffectLayer* layer = Layer(i);
    // A missing layer counts as finished, so waiting on a bad index ends at once.
    return !layer || clock >= layer->endTime;
}

bool Effect::HasDirectionalLayer() const {
    if (!definition) return false;
    for (const auto& layer : definition->layers)
        if (layer->directionCount > 1) return true;
    return false;
}

void Effect::GetLayerPivotPoint(int i, int* px, int* py) const {
    const EffectLayer* layer = Layer(i);
    if (px) *px = x + (layer ? layer->pivotX : 0);
    if (py) *py = y + (layer ? layer->pivotY : 0);
}

// The offset is written into the shared definition, so it applies to each effect playing it.
void Effect::SetLayerPivotOffset(int i, int ox, int oy) {
    const EffectLayer* layer = Layer(i);
    if (!layer) return;
    const_cast<EffectLayer*>(layer)->pivotX = ox;
    const_cast<EffectLayer*>(layer)->pivotY = oy;
}

Effect* NewEffect(const std::string& name, bool stream) { return new (std::nothrow) Effect(name, stream); }

Effect* NewEffectFromList(const std::string& name, const PyLiteral& list) {
    return new (std::nothrow) Effect(name, list);
}

void DeleteEffect(Effect*& effect) {
    delete effect;
    effect = nullptr;
}
