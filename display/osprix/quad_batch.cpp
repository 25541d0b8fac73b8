#include "display/osprix/quad_batch.h"

#include <algorithm>
#include <cstring>

#include "display/osprix/gl_api.h"

namespace osprix {

namespace {
QuadBatch* g_current = nullptr;
}  // namespace

QuadClip ClipQuad(BatchVertex* q, const ClipBox& box) {
    // An upright rectangle: two x and two y values, each corner a different
    // pair; a texture coordinate equal wherever its axis's position is.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const bool sameX = q[i].x == q[j].x, sameY = q[i].y == q[j].y;
            if (sameX && sameY) return QuadClip::kNotRectangle;
            if (sameX && q[i].u != q[j].u) return QuadClip::kNotRectangle;
            if (sameY && q[i].v != q[j].v) return QuadClip::kNotRectangle;
            if (std::memcmp(q[i].colour, q[j].colour, sizeof q[i].colour) != 0) return QuadClip::kNotRectangle;
        }
    for (int i = 0; i < 4; ++i) {
        int sameX = 0, sameY = 0;  // corners sharing this one's x, y (itself included)
        for (int j = 0; j < 4; ++j) {
            sameX += q[j].x == q[i].x;
            sameY += q[j].y == q[i].y;
        }
        if (sameX != 2 || sameY != 2) return QuadClip::kNotRectangle;  // NaN, or not four corners
    }
    // One axis at a time: the low and high edge and their coordinates.
    auto cut = [](BatchVertex* c, float BatchVertex::*pos, float BatchVertex::*tex, float low, float high) {
        float p0 = c[0].*pos, p1 = p0, t0 = c[0].*tex, t1 = t0;
        for (int i = 1; i < 4; ++i)
            if (c[i].*pos != p0) p1 = c[i].*pos, t1 = c[i].*tex;
        if (p1 < p0) std::swap(p0, p1), std::swap(t0, t1);
        const float n0 = std::max(p0, low), n1 = std::min(p1, high);
        if (!(n0 < n1)) return false;
        const float slope = (t1 - t0) / (p1 - p0);
        // An edge that is not cut keeps its exact coordinate.
        const float m0 = n0 == p0 ? t0 : t0 + slope * (n0 - p0);
        const float m1 = n1 == p1 ? t1 : t0 + slope * (n1 - p0);
        for (int i = 0; i < 4; ++i) {
            const bool first = c[i].*pos == p0;
            c[i].*pos = first ? n0 : n1;
            c[i].*tex = first ? m0 : m1;
        }
        return true;
    };
    if (!cut(q, &BatchVertex::x, &BatchVertex::u, box.left, box.right)) return QuadClip::kGone;
    if (!cut(q, &BatchVertex::y, &BatchVertex::v, box.top, box.bottom)) return QuadClip::kGone;
    return QuadClip::kKept;
}

QuadBatch::~QuadBatch() {
    if (g_current == this) g_current = nullptr;
}

QuadBatch* QuadBatch::Current() { return g_current; }

BatchVertex* QuadBatch::Append(size_t n) {
    g_current = this;
    const size_t at = vertices_.size();
    vertices_.resize(at + n);
    return vertices_.data() + at;
}

void QuadBatch::Flush() {
    if (vertices_.empty()) return;
    const BatchVertex* v = vertices_.data();
    Gl().VertexPointer(2, GL_FLOAT, sizeof(BatchVertex), &v->x);
    Gl().TexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), &v->u);
    Gl().ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(BatchVertex), v->colour);
    if (kindAttribute >= 0)
        Gl().VertexAttribPointer(static_cast<GLuint>(kindAttribute), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex),
                                 v->kind);
    Gl().DrawArrays(mode_, 0, static_cast<GLsizei>(vertices_.size()));
    vertices_.clear();
    ++draws_;
    if (afterDraw) afterDraw();
}

}  // namespace osprix
