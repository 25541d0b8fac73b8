#pragma once
// Effect definitions: files under "effect/" holding one Python literal
// (read, never run) with a version, a list of layers and, from version 7, a
// loop mode and a parameter. Each layer shows the frames of one effect image
// along keyframes of position, scale, rotation, colour and alpha; with the
// path flag and 3 or more keyframes the position follows a smooth curve
// through every keyframe.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/effectpy/py_literal.h"
#include "gfx/ref_object.h"

class EffectImage;
class Effect;

// The picture row (from 1) an effect draws each of the eight facings with.
inline constexpr int kEffectFacingRows[8] = {1, 2, 3, 4, 3, 2, 1, 5};

struct EffectKeyframe {
    float time = 0;
    float x = 0, y = 0, z = 0;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;
    float red = 255, green = 255, blue = 255;
    float alpha = 1;
};
using EffectLayerState = EffectKeyframe;

struct EffectSegment {
    float c3 = 0, c2 = 0, c1 = 0, c0 = 0;
    float At(float t) const { return ((c3 * t + c2) * t + c1) * t + c0; }
};

class EffectLayer {
public:
    // Null (with the reason in error) when the tuple does not fit the version.
    static std::unique_ptr<EffectLayer> Build(const PyLiteral& tuple, int version, bool fromList, bool stream,
                                              std::string& error);
    ~EffectLayer();
    EffectLayer(const EffectLayer&) = delete;
    EffectLayer& operator=(const EffectLayer&) = delete;

    // The layer at time t (ms); time -1 when it is not shown.
    void Evaluate(EffectLayerState& out, int t) const;
    // Picks the image row of a facing 1..8.
    void SetDirection(int d);
    // The curve segments of the position (none when the keyframe times do
    // not rise strictly, or with fewer than 3 keyframes).
    void BuildSpline();

    int imageNumber = 0;
    std::string name;
    int reverse = 0;
    int frameTime = 0;
    int pathFlag = 0;
    int blend = 0;
    int directionCount = 1;
    int currentDirection = 1;
    bool fromList = false;
    bool stream = false;
    EffectImage* currentImage = nullptr;
    EffectImage* singleImage = nullptr;
    std::vector<EffectImage*> directionImages;
    std::vector<EffectKeyframe> keyframes;
    int startTime = 0, endTime = 0;
    int depth = 0;
    std::vector<EffectSegment> pathX, pathY, pathZ;
    int pivotX = 0, pivotY = 0;

private:
    EffectLayer() = default;
};

class EffectDef : public RefObject {
public:
    // Reads "effect/<name>" (or builds from the given list: version 9, images
    // not streamed). An unusable file gives no layers and one logged error.
    EffectDef(const std::string& name, const PyLiteral* list, bool stream);

    void Evaluate(Effect& effect) const;
    // Parses a whole definition value read with the file's header version.
    bool Parse(const PyLiteral& value, int headerVersion, bool fromList, bool stream, std::string& error);

    std::string name;
    std::vector<std::unique_ptr<EffectLayer>> layers;
    int length = 0;
    int loopMode = 0;
    int param = 0;
    int version = 0;

protected:
    ~EffectDef() override;
};

// The cached definition of the name with one more reference (the caller
// releases it), read or built on first use.
EffectDef* GetEffectDef(const std::string& name, const PyLiteral* list, bool stream);
size_t EffectDefCacheSize();

// The definition text of a file: every space, carriage return and line feed removed.
std::string StripEffectText(const std::vector<uint8_t>& bytes);
// The header version: up to 9 bytes from offset 1 read as atoi reads them.
int EffectHeaderVersion(const std::vector<uint8_t>& bytes);
