#include "display/osprix/quad_batch.h"

#include "display/osprix/gl_api.h"

namespace osprix {

namespace {
QuadBatch* g_current = nullptr;
}  // namespace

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
    Gl().DrawArrays(mode_, 0, static_cast<GLsizei>(vertices_.size()));
    vertices_.clear();
    ++draws_;
    if (afterDraw) afterDraw();
}

}  // namespace osprix
