/*
 * Parses effect definitions written as Python tuples and computes the state of their layers at a
 * given time. The EffectDef constructor reads a file or takes a ready list, and Parse checks the
 * outer tuple and has EffectLayer::Build check and convert each layer, which takes references on
 * its images. While playing, EffectDef::Evaluate passes the effect's clock to each layer, which
 * interpolates between keyframes. Definitions are shared by name through a cache, and one that
 * fails to parse still exists, but without layers.
 */
#include "gfx/effect_def.h"

#include <cstdlib>
#include <map>

#include "core/avatar_id.h"
#include "core/file_mgr.h"
#include "core/log.h"
#include "gfx/effect.h"
#include "gfx/resource_id.h"

namespace {

// Plain pointers without a reference; the EffectDef destructor takes its own entry out.
std::map<std::string, EffectDef*>& Cache() {
    static std::map<std::string, EffectDef*> cache;
    return cache;
}

// Tuple access in the manner of the old argument parser: exact lengths and
// kinds; float fields also take integers.
const PyLiteral* Tuple(const PyLiteral& v, size_t n) {
    // Null for a wrong kind or length, so callers can test the shape and go on with one pointer.
    return v.kind == PyLiteral::kTuple && v.items.size() == n ? &v : nullptr;
}
bool Int(const PyLiteral& v, int& out) {
    if (v.kind != PyLiteral::kInt || v.i < INT32_MIN || v.i > INT32_MAX) return false;
    out = static_cast<int>(v.i);
    return true;
}
bool Float(const PyLiteral& v, float& out) {
    if (!v.IsNumber()) return false;
    out = static_cast<float>(v.Number());
    return true;
}
// The number of targets is also the exact tuple length required.
bool Floats(const PyLiteral& v, std::initializer_list<float*> outs) {
    const PyLiteral* t = Tuple(v, outs.size());
    if (!t) return false;
    size_t i = 0;
    for (float* o : outs)
        if (!Float(t->items[i++], *o)) return false;
    return true;
}
bool OneInt(const PyLiteral& v, int& out) {
    const PyLiteral* t = Tuple(v, 1);
    return t && Int(t->items[0], out);
}

// Can leave k partly filled on failure; Build then discards the whole layer.
bool ReadKeyframe(const PyLiteral& v, EffectKeyframe& k) {
    const PyLiteral* t = Tuple(v, 2);
    if (!t || !Float(t->items[0], k.time)) return false;
    const PyLiteral* body = Tuple(t->items[1], 5);
    return body && Floats(body->items[0], {&k.x, &k.y, &k.z}) && Floats(body->items[1], {&k.scaleX, &k.scaleY}) &&
           Float(body->items[2], k.rotation) && Floats(body->items[3], {&k.red, &k.green, &k.blue}) &&
           Float(body->items[4], k.alpha);
}

// The coefficients of the quadratic through three points.
void Quadratic(double t0, double v0, double t1, double v1, double t2, double v2, double& a, double& b, double& c) {
    // Newton's divided differences, so the three times must differ. The points (0,0), (1,1) and
    // (2,4) give slopes 1 and 3, hence a = 1, b = 0 and c = 0.
    const double d01 = (v1 - v0) / (t1 - t0), d12 = (v2 - v1) / (t2 - t1);
    a = (d12 - d01) / (t2 - t0);
    b = d01 - a * (t0 + t1);
    c = v0 - a * t0 * t0 - b * t0;
}

uint32_t EffectAvatarId(int number) { return static_cast<uint32_t>(MakeAvatarId(kResKindMagic, static_cast<unsigned>(number))); }

}  // namespace

std::string StripEffectText(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (uint8_t b : bytes)
        if (b != ' ' && b != '\r' && b != '\n') text += static_cast<char>(b);
    return text;
}

int EffectHeaderVersion(const std::vector<uint8_t>& bytes) {
    char head[10] = {};
    // Starts at byte 1 to step over the opening bracket: "(9,[" gives 9, as atoi stops at the
    // comma. Text without a leading number gives 0, which Parse refuses. The tenth char stays 0 as
    // terminator.
    for (size_t i = 1; i < bytes.size() && i <= 9; ++i) head[i - 1] = static_cast<char>(bytes[i]);
    return std::atoi(head);
}

// ---- EffectLayer ----

std::unique_ptr<EffectLayer> EffectLayer::Build(const PyLiteral& tuple, int version, bool fromList, bool stream,
                                                std::string& error) {
    std::unique_ptr<EffectLayer> layer(new EffectLayer);
    layer->fromList = fromList;
    layer->stream = stream;
    const PyLiteral* outer = Tuple(tuple, 2);
    // Version 5 has no direction count, versions 6 to 8 add it, and version 9 adds the pivot pair
    // as a sixth item.
    const size_t headLength = version == 5 ? 4 : version == 9 ? 6 : 5;
    const PyLiteral* head = outer ? Tuple(outer->items[0], headLength) : nullptr;
    const PyLiteral* info = head ? Tuple(head->items[1], version >= 8 ? 4 : 3) : nullptr;
    // The null tests must come first, since the later terms read through head and info. Depth
    // exists from version 8 on.
    if (!head || !info || !Int(head->items[0], layer->imageNumber) || info->items[0].kind != PyLiteral::kStr ||
        !Int(info->items[1], layer->reverse) || !Int(info->items[2], layer->frameTime) ||
        (version >= 8 && !Int(info->items[3], layer->depth)) || !OneInt(head->items[2], layer->blend) ||
        !OneInt(head->items[3], layer->pathFlag)) {
        error = "a layer does not have the shape of its version";
        return nullptr;
    }
    layer->name = info->items[0].s;
    if (version >= 6 && !Int(head->items[4], layer->directionCount)) {
        error = "a layer's direction count is not an integer";
        return nullptr;
    }
    if (version == 9) {
        const PyLiteral* pivot = Tuple(head->items[5], 2);
        if (!pivot || !Int(pivot->items[0], layer->pivotX) || !Int(pivot->items[1], layer->pivotY)) {
            error = "a layer's pivot is not two integers";
            return nullptr;
        }
    }
    const PyLiteral& frames = outer->items[1];
    if (frames.kind != PyLiteral::kList && frames.kind != PyLiteral::kTuple) {
        error = "a layer's keyframes are not a list";
        return nullptr;
    }
    layer->keyframes.resize(frames.items.size());
    for (size_t i = 0; i < frames.items.size(); ++i)
        if (!ReadKeyframe(frames.items[i], layer->keyframes[i])) {
            error = "a keyframe does not have the shape (t,(x,y,z),(sx,sy),r,(red,green,blue),alpha)";
            return nullptr;
        }
    if (layer->keyframes.empty()) {
        // Parse compares this exact text to skip the layer instead of refusing the definition, so
        // both places must change together.
        error = "a layer without keyframes";
        return nullptr;
    }
    // A layer with one image takes it now. Otherwise the slots stay null until SetDirection asks
    // for a facing; five are enough because facings 5 to 7 are drawn mirrored.
    if (layer->directionCount < 2 || fromList) {
        layer->singleImage = GetEffectImage(EffectAvatarId(layer->imageNumber), stream);
        layer->currentImage = layer->singleImage;
    } else {
        layer->directionImages.assign(static_cast<size_t>(std::min(layer->directionCount, 5)), nullptr);
    }
    // The keyframes are not sorted here: first and last are taken as the time limits, and
    // Evaluate's search also expects rising times.
    layer->startTime = static_cast<int>(layer->keyframes.front().time);
    layer->endTime = static_cast<int>(layer->keyframes.back().time);
    layer->BuildSpline();
    return layer;
}

EffectLayer::~EffectLayer() {
    // currentImage is not released, as it only repeats one of the pointers released here.
    if (singleImage) singleImage->Release();
    for (EffectImage* image : directionImages)
        if (image) image->Release();
}

void EffectLayer::SetDirection(int d) {
    if (d < 1 || d > 8) return;
    currentDirection = d;
    // All facings are in the one image, so the number is enough; DrawFrame picks the row from it.
    if (fromList) return;
    if (directionCount <= 1) {
        currentImage = singleImage;
        return;
    }
    int row = kEffectFacingRows[d - 1];
    // A facing whose row the layer does not have uses the first row.
    if (row > static_cast<int>(directionImages.size())) row = 1;
    EffectImage*& image = directionImages[static_cast<size_t>(row - 1)];
    // Loaded at the first use of a facing and kept until the layer goes. The row goes above the
    // low 16 bits: image 12 and row 3 give 12 + 3 * 65536 = 196620.
    if (!image) image = GetEffectImage(EffectAvatarId(imageNumber | (row << 16)), stream);
    currentImage = image;
}

void EffectLayer::BuildSpline() {
    pathX.clear();
    pathY.clear();
    pathZ.clear();
    const size_t n = keyframes.size();
    // A quadratic needs three points. With fewer, the paths stay empty and Evaluate moves in
    // straight lines.
    if (n < 3) return;
    // Whole-number times must strictly rise, otherwise the divisions below could be by zero; the
    // paths stay empty then too.
    for (size_t i = 0; i + 1 < n; ++i)
        if (!(static_cast<int>(keyframes[i + 1].time) > static_cast<int>(keyframes[i].time))) return;
    auto axis = [&](float EffectKeyframe::*value, std::vector<EffectSegment>& out) {
        std::vector<double> a(n - 2), b(n - 2), c(n - 2);
        for (size_t i = 0; i + 2 < n; ++i) {
            const EffectKeyframe &k0 = keyframes[i], &k1 = keyframes[i + 1], &k2 = keyframes[i + 2];
            Quadratic(static_cast<int>(k0.time), k0.*value, static_cast<int>(k1.time), k1.*value, static_cast<int>(k2.time),
                      k2.*value, a[i], b[i], c[i]);
        }
        out.resize(n - 1);
        auto quadratic = [&](size_t q) {
            return EffectSegment{0, static_cast<float>(a[q]), static_cast<float>(b[q]), static_cast<float>(c[q])};
        };
        // The outer segments have only one quadratic that covers them. With 5 keyframes there are
        // 3 quadratics and 4 segments: segment 0 uses the first, segment 3 the last, and 1 and 2
        // are blends.
        out[0] = quadratic(0);
        out[n - 2] = quadratic(n - 3);
        for (size_t i = 1; i + 2 < n; ++i) {
            const double ti = keyframes[i].time, tn = keyframes[i + 1].time, d = tn - ti;
            // The cubic ((tn - t) * q[i-1] + (t - ti) * q[i]) / d, multiplied out by powers of t.
            // It follows the earlier quadratic at the segment's start and moves over to the later
            // one by its end.
            out[i] = {static_cast<float>((a[i] - a[i - 1]) / d),
                      static_cast<float>((tn * a[i - 1] - b[i - 1] + b[i] - ti * a[i]) / d),
                      static_cast<float>((tn * b[i - 1] - c[i - 1] + c[i] - ti * b[i]) / d),
                      static_cast<float>((tn * c[i - 1] - ti * c[i]) / d)};
        }
    };
    axis(&EffectKeyframe::x, pathX);
    axis(&EffectKeyframe::y, pathY);
    axis(&EffectKeyframe::z, pathZ);
}

void EffectLayer::Evaluate(EffectLayerState& out, int t) const {
    const float ft = static_cast<float>(t);
    // Finds the first keyframe at or after t.
    size_t k = 0;
    while (k < keyframes.size() && !(ft <= keyframes[k].time)) ++k;
    // Outside the layer's time span the state is marked with time -1, which makes DrawLayer skip
    // it. Reading front() relies on Build refusing layers without keyframes.
    if (k == keyframes.size() || (k == 0 && ft < keyframes[0].time)) {
        out = keyframes.front();
        out.time = -1;
        return;
    }
    if (ft == keyframes[k].time) {
        out = keyframes[k];
        return;
    }
    const EffectKeyframe &j = keyframes[k - 1], &n = keyframes[k];
    // k is at least 1 here. Between times 100 and 200, t = 125 gives f = 0.25, so a scale going
    // from 1 to 2 is 1.25.
    const float f = (ft - j.time) / (n.time - j.time);
    auto mix = [f](float a, float b) { return (1 - f) * a + f * b; };
    out.time = ft;
    out.x = mix(j.x, n.x);
    out.y = mix(j.y, n.y);
    out.z = mix(j.z, n.z);
    out.scaleX = mix(j.scaleX, n.scaleX);
    out.scaleY = mix(j.scaleY, n.scaleY);
    out.rotation = mix(j.rotation, n.rotation);
    out.red = mix(j.red, n.red);
    out.green = mix(j.green, n.green);
    out.blue = mix(j.blue, n.blue);
    out.alpha = mix(j.alpha, n.alpha);
    // The curve replaces only the position; scale, rotation, colour and alpha stay linear. Segment
    // k - 1 runs from keyframe k - 1 to k.
    if (pathFlag && !pathX.empty()) {
        out.x = pathX[k - 1].At(ft);
        out.y = pathY[k - 1].At(ft);
        out.z = pathZ[k - 1].At(ft);
    }
}

// ---- EffectDef ----

EffectDef::EffectDef(const std::string& defName, const PyLiteral* list, bool stream) : name(defName) {
    std::string error;
    if (list) {
        // Wraps the bare list as (9, list), so its layers are read in the version 9 shape. Header
        // version 6 is passed because it expects two items and no loop tuple, which leaves the
        // loop mode at 0.
        PyLiteral value;
        value.kind = PyLiteral::kTuple;
        value.items.resize(2);
        value.items[0].kind = PyLiteral::kInt;
        value.items[0].i = 9;
        value.items[1] = *list;
        if (!Parse(value, 6, true, false, error)) LogError("effect %s: %s", name.c_str(), error.c_str());
        return;
    }
    std::vector<uint8_t> file;
    if (!ReadGameFileBytes("effect/" + name, file)) {
        LogError("effect %s: file missing", name.c_str());
        return;
    }
    // Taken from the raw bytes, separately from the version item that Parse reads out of the
    // tuple.
    const int header = EffectHeaderVersion(file);
    PyLiteral value;
    if (!ReadPyLiteral(StripEffectText(file), value, error) || !Parse(value, header, false, stream, error)) {
        layers.clear();
        LogError("effect %s: %s", name.c_str(), error.c_str());
    }
}

// Two versions are at work: headerVersion decides the shape of the outer tuple and its loop item,
// while the version inside the tuple decides the shape of the layers.
bool EffectDef::Parse(const PyLiteral& value, int headerVersion, bool fromList, bool stream, std::string& error) {
    layers.clear();
    length = loopMode = param = 0;
    if (headerVersion < 5 || headerVersion > 9) {
        error = "version " + std::to_string(headerVersion) + " is not 5 to 9";
        return false;
    }
    const PyLiteral* top = Tuple(value, headerVersion >= 7 ? 3 : 2);
    if (!top || !Int(top->items[0], version)) {
        error = "the definition is not a (version, layers, ...) tuple";
        return false;
    }
    if (version < 5 || version > 9) {
        error = "layer version " + std::to_string(version) + " is not 5 to 9";
        return false;
    }
    // From 8 on the third item is (loop, parameter), in 7 it is (loop,), and earlier headers keep
    // the zeros set above.
    if (headerVersion >= 8) {
        const PyLiteral* loop = Tuple(top->items[2], 2);
        if (!loop || !Int(loop->items[0], loopMode) || !Int(loop->items[1], param)) {
            error = "the loop tuple is not (loop, parameter)";
            return false;
        }
    } else if (headerVersion == 7 && !OneInt(top->items[2], loopMode)) {
        error = "the loop tuple is not (loop,)";
        return false;
    }
    const PyLiteral& list = top->items[1];
    if (list.kind != PyLiteral::kList) {
        error = "the layers are not a list";
        return false;
    }
    for (const PyLiteral& item : list.items) {
        std::unique_ptr<EffectLayer> layer = EffectLayer::Build(item, version, fromList, stream, error);
        if (!layer) {
            // One bad layer makes the whole file unusable, as a failed parse did.
            if (error == "a layer without keyframes") continue;
            layers.clear();
            return false;
        }
        layers.push_back(std::move(layer));
    }
    // The definition lasts until its latest layer ends, and Effect::Advance wraps or holds the
    // clock at this length.
    for (const auto& layer : layers) length = std::max(length, layer->endTime);
    return true;
}

void EffectDef::Evaluate(Effect& effect) const {
    // Bounded by both sizes, so an effect with fewer states than layers is not written past its
    // end.
    for (size_t i = 0; i < layers.size() && i < effect.states.size(); ++i) layers[i]->Evaluate(effect.states[i], effect.clock);
}

EffectDef::~EffectDef() {
    auto it = Cache().find(name);
    // Another definition may hold the name, so only an entry for this object is erased.
    if (it != Cache().end() && it->second == this) Cache().erase(it);
}

// The name alone is the key: list and stream count only when the definition is created, and a
// later call with a different list gets the cached one. A definition that failed to parse is
// shared the same way while in use.
EffectDef* GetEffectDef(const std::string& name, const PyLiteral* list, bool stream) {
    auto it = Cache().find(name);
    if (it != Cache().end()) {
        it->second->AddRef();
        return it->second;
    }
    EffectDef* def = new EffectDef(name, list, stream);
    Cache()[name] = def;
    return def;
}

size_t EffectDefCacheSize() { return Cache().size(); }
