/*
 * Looks up OpenGL functions through SDL at run time and keeps their pointers in one process-wide
 * table. Loading fills a local table and copies it over the shared one only once every required
 * entry is found, so a failed load leaves the earlier pointers in force.
 */
#include "display/osprix/gl_api.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace osprix {
namespace {

GlApi& Table() {
    static GlApi api;
    return api;
}

void APIENTRY NoBlendEquation(GLenum) {}

}  // namespace

GlApi& Gl() { return Table(); }

bool GlApi::HasPrograms() const {
    bool all = true;
#define OSPRIX_GL_PRESENT(name, ret, params) all = all && name != nullptr;
    OSPRIX_GL_PROGRAM_ENTRIES(OSPRIX_GL_PRESENT)
#undef OSPRIX_GL_PRESENT
    return all;
}

// Major times ten plus minor: "4.6.0" gives 46. Null, or text not starting with digits, a dot and
// a digit, gives 0.
int ParseGlVersion(const char* version) {
    if (!version) return 0;
    const char* p = version;
    if (*p < '0' || *p > '9') return 0;
    long major = std::strtol(p, const_cast<char**>(&p), 10);
    if (*p != '.' || p[1] < '0' || p[1] > '9') return 0;
    long minor = std::strtol(p + 1, nullptr, 10);
    // A minor above 9 would carry into the major: "3.12" gives 39, not 42.
    if (major > 1000 || minor > 9) minor = std::min(minor, 9L);
    return static_cast<int>(std::min(major, 1000L) * 10 + minor);
}

bool LoadGlApi(const char** missing) {
    GlApi api;
    bool ok = true;
// Only the first absent name is reported.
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
    // Callers need no null test; blending then keeps GL's default, addition.
    if (!api.BlendEquation) api.BlendEquation = NoBlendEquation;
// These may stay null without failing the load; HasPrograms checks them.
#define OSPRIX_GL_LOAD_OPTIONAL(name, ret, params) \
    api.name = reinterpret_cast<ret(APIENTRY*) params>(SDL_GL_GetProcAddress("gl" #name));
    OSPRIX_GL_PROGRAM_ENTRIES(OSPRIX_GL_LOAD_OPTIONAL)
#undef OSPRIX_GL_LOAD_OPTIONAL
    api.ClipControl = reinterpret_cast<void(APIENTRY*)(GLenum, GLenum)>(SDL_GL_GetProcAddress("glClipControl"));
    Table() = api;
    return true;
}

GlApi SetGlApi(const GlApi& api) {
    GlApi old = Table();
    Table() = api;
    return old;
}

}  // namespace osprix
