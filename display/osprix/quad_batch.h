#pragma once
// Quads waiting to be drawn in one call. A software renderer pays for every
// draw call and state change far more than for the vertices, so each GL
// library collects the quads that share a texture and a state here and
// draws them together from client arrays (position, texture coordinate and
// colour enabled by the owner) just before the state changes, the screen is
// read or shown, or a texture is written or deleted.
#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace osprix {

// A corner: screen position, texture coordinate, colour (red, green, blue,
// alpha) and the draw's kind for the blend program (screen_program.h).
struct BatchVertex {
    float x, y, u, v;
    uint8_t colour[4];
    uint8_t kind[4] = {0, 0, 0, 0};
};

// A colour 0xAARRGGBB as a vertex's bytes.
inline void SetVertexColour(BatchVertex& v, unsigned argb) {
    v.colour[0] = static_cast<uint8_t>(argb >> 16);
    v.colour[1] = static_cast<uint8_t>(argb >> 8);
    v.colour[2] = static_cast<uint8_t>(argb);
    v.colour[3] = static_cast<uint8_t>(argb >> 24);
}

// A rectangle quads are cut to, in the batch's screen units.
struct ClipBox {
    float left, top, right, bottom;
};

enum class QuadClip {
    kKept,          // drawn (cut where it crossed the box)
    kGone,          // nothing of it is inside
    kNotRectangle,  // left as it was: to be clipped some other way
};

// Cuts a quad to the box in place, so that a clip change needs no change of
// GL state (a draw call each on a software renderer). Only a quad whose four
// corners are an upright rectangle, whose texture coordinate u follows x
// alone and v y alone, and of one colour is cut: its cut edges take the
// coordinates the rasteriser would have interpolated there, so the same
// pixels show. The corners keep their order (and so the diagonal).
QuadClip ClipQuad(BatchVertex* corners, const ClipBox& box);

class QuadBatch {
public:
    // mode: how the vertices are drawn (GL_QUADS: four a quad; GL_TRIANGLES:
    // six, which keeps the diagonal the caller chose).
    explicit QuadBatch(GLenum mode) : mode_(mode) {}
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Room for n more vertices at the end of the batch.
    BatchVertex* Append(size_t n);
    bool Empty() const { return vertices_.empty(); }
    // Draws what waits in one call (the owner's context current) and
    // empties the batch; then afterDraw, when set.
    void Flush();
    // Empties the batch without drawing (the context is gone).
    void Drop() { vertices_.clear(); }
    // Draw calls made so far.
    uint32_t Draws() const { return draws_; }
    // Called after each draw: a draw from a colour array leaves GL's current
    // colour undefined.
    std::function<void()> afterDraw;
    // The attribute the kind bytes go to; -1 without the blend program.
    GLint kindAttribute = -1;

    // The batch that last took quads (tests reading the screen themselves
    // draw it first); null when it is gone.
    static QuadBatch* Current();

private:
    GLenum mode_;
    std::vector<BatchVertex> vertices_;
    uint32_t draws_ = 0;
};

}  // namespace osprix
