#pragma once
// Running effects: an Effect plays an EffectDef at a position with its own
// clock, loop mode and facing; EffectImage holds the frames of one effect
// avatar image with their display surfaces, shared by every layer showing it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "display/include/image.h"
#include "gfx/effect_def.h"
#include "gfx/rect.h"
#include "gfx/ref_object.h"

class AvatarLoader;
class IDisplay;

// The image library and the display effects load from and draw to; set by
// the effect manager's owner. Without them nothing loads or draws.
void SetEffectContext(AvatarLoader* loader, IDisplay* display);

struct EffectFrame {
    int x = 0, y = 0, width = 0, height = 0;
    const Image* pixels = nullptr;
    int surface = 0;
};

class EffectImage : public RefObject {
public:
    EffectImage(uint32_t id, bool streamed) : avatarId(id), stream(streamed) {}

    void Load();
    void Unload();
    void Reload(uint32_t id);
    void DrawFrame(int f, int x, int y, const EffectLayerState& state, const EffectLayer& layer, bool mirror, bool mark);
    void GetSize(int* w, int* h, int* px, int* py) const;
    void DrawPlain(int f, int x, int y, unsigned flags);

    uint32_t avatarId;
    int rows = 0, framesPerRow = 0, frameCount = 0;
    std::vector<EffectFrame> frames;
    int width = 0, height = 0, pivotX = 0, pivotY = 0;
    bool stream;
    bool loaded = false;
    int sharedSurface = 0;

protected:
    ~EffectImage() override;
};

// The cached image of an effect avatar id with one more reference.
EffectImage* GetEffectImage(uint32_t avatarId, bool stream);
size_t EffectImageCacheSize();

class Effect {
public:
    Effect(const std::string& name, bool stream);
    Effect(const std::string& name, const PyLiteral& list);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    int GetLayerCount() const;
    // Moves the clock; 0 when there is nothing to play.
    int Advance(int ms);
    bool IsFinished() const;
    void SetDirection(int d);
    void DrawLayer(int viewX, int viewY, int layer, bool markPivot);
    void GetLayerRect(Rect& out, int layer) const;
    int GetLayerDepth(int layer) const;
    int GetParam() const;
    int GetLoopMode() const;
    int GetLength() const;
    void GetLayerPoint(int& px, int& py, int layer) const;
    bool IsLayerFinished(int layer) const;
    bool HasDirectionalLayer() const;
    void GetLayerPivotPoint(int layer, int* px, int* py) const;
    void SetLayerPivotOffset(int layer, int ox, int oy);

    EffectDef* definition = nullptr;
    int x = 0, y = 0;
    int clock = 0;
    int direction = 1;
    int value = 0;
    int loopOverride = -1;
    std::vector<EffectLayerState> states;

private:
    void Start();
    const EffectLayer* Layer(int i) const;
};

Effect* NewEffect(const std::string& name, bool stream);
Effect* NewEffectFromList(const std::string& name, const PyLiteral& list);
void DeleteEffect(Effect*& effect);
