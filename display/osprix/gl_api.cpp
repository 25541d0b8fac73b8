#include "display/osprix/gl_api.h"

#include <SDL.h>

namespace osprix {
namespace {

GlApi& Table() {
    static GlApi api;
    return api;
}

void APIENTRY NoBlendEquation(GLenum) {}

}  // namespace

GlApi& Gl() { return Table(); }

bool LoadGlApi(const char** missing) {
    GlApi api;
    bool ok = true;
#define OSPRIX_GL_LOAD(name, ret, params)                                                             \
    api.name = reinterpret_cast<ret(APIENTRY*) params>(SDL_GL_GetProcAddress("gl" #name));            \
    if (!api.name && ok) {                                                                            \
        ok = false;                                                                                   \
        if (missing) *missing = "gl" #name;                                                           \
    }
    OSPRIX_GL_ENTRIES(OSPRIX_GL_LOAD)
#undef OSPRIX_GL_LOAD
    if (!ok) return false;
    api.BlendEquation = reinterpret_cast<void(APIENTRY*)(GLenum)>(SDL_GL_GetProcAddress("glBlendEquation"));
    if (!api.BlendEquation) api.BlendEquation = NoBlendEquation;
    Table() = api;
    return true;
}

GlApi SetGlApi(const GlApi& api) {
    GlApi old = Table();
    Table() = api;
    return old;
}

}  // namespace osprix
