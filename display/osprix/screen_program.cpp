/*
 * Draws into an offscreen 5-6-5 buffer with shaders that read the pixel below and blend it
 * themselves, or declines and leaves the caller to fixed-function drawing. Start builds one
 * program for each blend group, gets the buffer through Resize and turns GL's blending off; Stop
 * turns it on again and also clears up after a Start that failed half way. program_ doubles as the
 * active flag: while it is zero, Resize, Bind, Use, CopyToWindow and SetCurrentKind return at
 * once. PictureKind packs a draw's flags into four bytes, the first of which picks both the
 * program (GroupOf) and the branch inside it.
 */
#include "display/osprix/screen_program.h"

#include <atomic>
#include <vector>

#include "display/fonts/display_log.h"
#include "display/include/display.h"
#include "display/include/image.h"
#include "display/osprix/gl_api.h"

#ifndef GL_RGB565
#define GL_RGB565 0x8D62
#endif

namespace osprix {

namespace {

// Read only by Start, so a change leaves a program that is already running alone until the next
// Start.
std::atomic<bool> g_allowed{true};
std::atomic<bool> g_told{false};

// Said once a process: every display made later falls back the same way.
void TellFallback(const char* why, const char* detail = "") {
    // exchange hands back the old value, so when two threads get here together just one of them
    // logs.
    if (g_told.exchange(true)) return;
    displaylog::Error("drawing with fixed-function blending, a step off the 2D display's colours: %s%s", why,
                      detail);
}

// The kind bytes arrive normalised to 0-1, so times 255 plus a half restores them: 7 comes in as
// 7/255 and goes out as 7.5, cut to 7. The output is flat because a kind is a set of codes, and
// interpolating between corners would make codes nobody sent. gl_ClipVertex is written so that
// user clip planes still work with a vertex shader in use.
const char* const kVertexShader = R"(#version 130
in vec4 yxKind;
flat out ivec4 kind;
out vec4 colour;
out vec2 uv;
void main() {
    kind = ivec4(yxKind * 255.0 + 0.5);
    colour = gl_Color;
    uv = gl_MultiTexCoord0.xy;
    gl_ClipVertex = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = ftransform();
}
)";

// The 2D display's kernels, pixel by pixel: the screen is 5-6-5 (screen,
// read from the buffer as it is), pictures are 5-6-5 with a cover of 0-32,
// and every product is cut, never rounded. Three programs are made from it
// (BLEND, defined before this text: 0 GL's blending, 1 the pictures' blends,
// 6 the plain colours'): a software renderer runs every branch of a shader
// for every pixel, and pays for every draw, so the blends are grouped.
const char* const kFragmentShader = R"(
uniform sampler2D picture;
flat in ivec4 kind;
in vec4 colour;
in vec2 uv;
inout vec4 screen;

ivec4 Bytes(vec4 v) { return ivec4(floor(v * 255.0 + 0.5)); }

int Sat(int v) { return min(v, 65535); }

// x / 255 for 0 <= x < 65535 without a division (a software renderer
// divides lane by lane).
int Div255(int x) { return (x + 1 + (x >> 8)) >> 8; }
ivec3 Div255(ivec3 x) { return (x + 1 + (x >> 8)) >> 8; }

void main() {
    ivec3 d = ivec3(floor(screen.rgb * vec3(31.0, 63.0, 31.0) + 0.5));
    int D = d.r * 2048 + d.g * 32 + d.b;
    ivec4 c = Bytes(colour);  // the draw colour: red, green, blue, alpha
    ivec3 o;
#if BLEND == 0
    vec4 src = colour;
    if ((kind.z & 1) != 0) {
        vec4 t = texture(picture, uv);
        src = (kind.z & 2) != 0 ? t : t * colour;
    }
    int mode = kind.z >> 2;
    vec3 dst = screen.rgb;
    vec3 rgb = mode == 0 ? src.rgb * src.a + dst * (1.0 - src.a)
             : mode == 1 ? min(src.rgb * src.a + dst, vec3(1.0))
             : mode == 2 ? src.rgb * src.a
             : mode == 3 ? max(src.rgb, dst)
             : mode == 4 ? src.rgb : min(src.rgb + dst, vec3(1.0));
    screen = vec4(rgb, 1.0);
    return;
#elif BLEND >= 6
    ivec3 s = ivec3(c.r >> 3, c.g >> 2, c.b >> 3);
    int blend = kind.x;
    if (blend == 6) {
        int a5 = c.a >> 3, w = 32 - a5;
        o = ((s * a5) >> 5) + ((d * w) >> 5);
    } else if (blend == 7) {
        o = s;
    } else if (blend == 8) {
        int a5 = c.a >> 3;
        o = d + (((s - d) * a5) >> 5);
    } else {
        ivec3 old = ivec3(d.r << 3, d.g << 2, d.b << 3);
        ivec3 m = Div255(old * (255 - c.a)) + Div255(c.rgb * c.a);
        o = ivec3(m.r >> 3, m.g >> 2, m.b >> 3);
    }
#else
    // The texel as the 2D display converts the picture.
    ivec4 t = Bytes(texture(picture, uv));
    ivec3 s;
    int a;
    if (kind.y == 0) {
        s = ivec3(t.r >> 3, (t.g >> 3) << 1, t.b >> 3);
        a = t.a >= 128 ? 32 : 0;
    } else if (kind.y == 1) {
        s = ivec3((t.r >> 4) << 1, (t.g >> 4) << 2, (t.b >> 4) << 1);
        a = ((t.a >> 4) * 33) >> 4;
    } else if (kind.y == 2) {
        s = ivec3(t.r >> 3, t.g >> 2, t.b >> 3);
        a = (t.a * 33) >> 8;
    } else {
        s = ivec3(t.r >> 3, t.g >> 2, t.b >> 3);
        a = t.a == 0 ? 0 : Div255(t.a * 32 + 127) + 1;
        // The glyph without its outline (the outline's texels are black).
        if (kind.y == 4 && t.r + t.g + t.b == 0) a = 0;
    }
    if (a == 0) discard;
    int S = s.r * 2048 + s.g * 32 + s.b;
    int tR = c.r >> 3, tG = c.g >> 2, tB = c.b >> 3;
    int blend = kind.x;
    // The cover with alpha a (times the colour's alpha for a fade or a
    // tint) of the source, tinted for a tint; or its light added.
    int ap = blend == 1 ? a : (a * c.a) >> 8;
    if (blend <= 3) {
        int w = 32 - ap;
        ivec3 T = blend == 3 ? ivec3((((S >> 10) * tR) >> 6), (s.g * tG) >> 6, (s.b * tB) >> 5) : s;
        int g = T.g + (((d.g - T.g) * w) >> 5);
        int b = T.b + (((d.b - T.b) * w) >> 5);
        int sterm = blend == 3 ? 2048 * T.r : (kind.w & 1) != 0 ? S - s.b : S;
        int head = blend == 3 ? 64 * T.r : S >> 5;
        int r = ((((D >> 5) - head) * w + sterm) & 65535) >> 11;
        o = ivec3(r, g, b);
    } else if (blend == 4) {
        o = ivec3(Sat(D + (S >> 5) * ap) >> 11, Sat(((D * 32) & 65535) + 32 * s.g * ap) >> 10,
                  Sat(d.b * 2048 + 64 * s.b * ap) >> 11);
    } else {
        o = ivec3(Sat(D + (S >> 10) * tR * ap) >> 11, Sat(((D * 32) & 65535) + ((s.g * tG) >> 1) * ap) >> 10,
                  Sat(d.b * 2048 + 2 * s.b * tB * ap) >> 11);
    }
#endif
    screen = vec4(vec3(o) * vec3(1.0 / 31.0, 1.0 / 63.0, 1.0 / 31.0), 1.0);
}
)";

// Returns 0 on failure. The driver's message reaches log only when compiling fails; if no shader
// object could be made, log stays as it was. The caller owns the returned shader.
GLuint Compile(GLenum type, const char* source, std::string* log) {
    const GLuint shader = Gl().CreateShader(type);
    if (!shader) return 0;
    Gl().ShaderSource(shader, 1, &source, nullptr);
    Gl().CompileShader(shader);
    GLint ok = 0;
    Gl().GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        Gl().GetShaderInfoLog(shader, sizeof text - 1, nullptr, text);
        *log = text;
        Gl().DeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// The colour chooses among the integer blends: 0xFFFFFFFF gives kCover, 0x80FFFFFF kFade and
// 0xFF804020 kTint. With the additive flag the first two both become kLight, whose shader branch
// multiplies by the colour's alpha anyway, and the last becomes kTintLight.
DrawKind PictureKind(unsigned flags, unsigned colour, int format, bool scaled) {
    const unsigned env = flags & kDrawTexEnvMask, blend = flags & kDrawBlendMask;
    // A texture environment or a blend other than plain cover and additive has no integer kernel
    // in the shader, so it takes the generic path; k.blend keeps its default 0, which is kGeneric.
    if (env != 0 || (blend != 0 && blend != kDrawAdditive)) {
        DrawKind k;
        // The two blend bits move down to 0-3 and then above the two texture flags: a blend of
        // 0x20 becomes 2 and is stored as 8, and the shader's kind.z >> 2 reads 2 again.
        k.generic = static_cast<uint8_t>(kGenericTextured | (env == 1 ? kGenericReplace : 0) |
                                         ((blend >> 4 & 3) << kGenericBlendShift));
        return k;
    }
    const bool add = blend == kDrawAdditive;
    ScreenBlend b;
    if (colour == 0xFFFFFFFFu) b = add ? ScreenBlend::kLight : ScreenBlend::kCover;
    else if ((colour & 0x00FFFFFFu) != 0x00FFFFFFu) b = add ? ScreenBlend::kTintLight : ScreenBlend::kTint;
    else b = add ? ScreenBlend::kLight : ScreenBlend::kFade;
    // The scaled cover's red term leaves out the source's blue bits.
    const bool scaledRed = scaled && (b == ScreenBlend::kCover || b == ScreenBlend::kFade);
    // The format becomes the texel byte, which selects how the shader cuts the texture's channels.
    // With format 1 an opaque texel has a4 = 15, so its cover is (15 * 33) >> 4 = 30 of 32 and
    // 2/32 of the screen stays; a fade with alpha 128 makes that (30 * 128) >> 8 = 15.
    return MakeKind(b, static_cast<uint8_t>(format), scaledRed ? kKindScaledRed : 0);
}

void ScreenProgram::Allow(bool allowed) { g_allowed = allowed; }

// Makes the program of one blend group, with blend as the BLEND value that the shader text tests.
// Returns 0 with nothing left behind on failure; on success the new program is left in use.
GLuint ScreenProgram::Build(int blend, std::string* log) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, log);
    if (!vs) return 0;
    // GLSL wants #version ahead of everything else and #extension ahead of the code, so both are
    // put in front here and the shared text carries neither.
    const std::string source = std::string("#version 130\n#extension GL_EXT_shader_framebuffer_fetch : require\n") +
                               "#define BLEND " + std::to_string(blend) + "\n" + kFragmentShader;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, source.c_str(), log);
    if (!fs) {
        Gl().DeleteShader(vs);
        return 0;
    }
    const GLuint program = Gl().CreateProgram();
    Gl().AttachShader(program, vs);
    Gl().AttachShader(program, fs);
    // An attribute's location is fixed at linking, so this has to come before LinkProgram; the
    // same number then serves all three programs and the vertex array need not be set up again on
    // a switch.
    Gl().BindAttribLocation(program, kKindAttribute, "yxKind");
    Gl().LinkProgram(program);
    // GL keeps a deleted shader for as long as it is attached, so the program still owns both and
    // they go when it is deleted.
    Gl().DeleteShader(vs);
    Gl().DeleteShader(fs);
    GLint linked = 0;
    Gl().GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char text[1024] = {};
        Gl().GetProgramInfoLog(program, sizeof text - 1, nullptr, text);
        *log = text;
        Gl().DeleteProgram(program);
        return 0;
    }
    // Uniform1i writes to the program in use, hence UseProgram first. The plain colours' program
    // doesn't sample the picture, so its location may be -1, which GL ignores.
    Gl().UseProgram(program);
    Gl().Uniform1i(Gl().GetUniformLocation(program, "picture"), 0);
    return program;
}

bool ScreenProgram::Start(const std::string& extensions, int width, int height) {
    // A second Start, perhaps after the drawable changed, begins from nothing and doesn't leak the
    // earlier programs and buffer.
    Stop();
    if (!g_allowed) return false;
    if (!Gl().HasPrograms()) {
        TellFallback("the driver has no shaders or framebuffer objects");
        return false;
    }
    if (extensions.find("GL_EXT_shader_framebuffer_fetch") == std::string::npos) {
        TellFallback("the driver cannot read the screen in a shader (GL_EXT_shader_framebuffer_fetch)");
        return false;
    }
    // Every blend's program now: a driver that cannot make one draws none.
    std::string log;
    for (int group = 0; group < kProgramCount; ++group) {
        programs_[group] = Build(kGroupBlends[group], &log);
        if (!programs_[group]) {
            Stop();
            TellFallback("the blend program cannot be made: ", log.c_str());
            return false;
        }
    }
    // Set only once all three programs exist, and before Resize, which refuses to work while it is
    // zero.
    program_ = programs_[0];
    current_ = 0;
    Gl().UseProgram(program_);
    if (!Resize(width, height)) {
        Stop();
        return false;
    }
    // The program computes every blend: GL's blending and dithering stay off.
    Gl().Disable(GL_BLEND);
    Gl().Disable(GL_DITHER);
    Gl().EnableVertexAttribArray(kKindAttribute);
    return true;
}

// The clamp turns a 0 x 0 drawable into 1 x 1, since a framebuffer with an empty attachment is not
// complete. An unchanged size only binds again and so keeps the picture; a new size gives the
// renderbuffer fresh storage with undefined contents.
bool ScreenProgram::Resize(int width, int height) {
    if (!program_) return false;
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    if (framebuffer_ && width == width_ && height == height_) {
        Bind();
        return true;
    }
    if (!framebuffer_) Gl().GenFramebuffers(1, &framebuffer_);
    if (!renderbuffer_) Gl().GenRenderbuffers(1, &renderbuffer_);
    Gl().BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    Gl().BindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    Gl().RenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, width, height);
    Gl().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    if (Gl().CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Gl().BindFramebuffer(GL_FRAMEBUFFER, 0);
        TellFallback("the driver cannot draw into a 5-6-5 buffer");
        return false;
    }
    width_ = width, height_ = height;
    return true;
}

void ScreenProgram::Bind() const {
    if (!program_) return;
    Gl().BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Takes the group chosen last by Use, not program_, so that current_ and the program GL really
    // uses stay in step.
    Gl().UseProgram(programs_[current_]);
}

// Must agree with kGroupBlends and the shader's #if: kGeneric goes to 0, 1-5 (kCover to
// kTintLight) to 1, and 6 and up (kFill onwards) to 2. A new blend needs its place in all three.
int ScreenProgram::GroupOf(uint8_t blend) { return blend == 0 ? 0 : blend < 6 ? 1 : 2; }

void ScreenProgram::Use(uint8_t blend) {
    const int group = GroupOf(blend);
    // Going from kFill to kLine stays in group 2 and costs no GL call; going from kFill to kCover
    // switches programs.
    if (!program_ || group == current_) return;
    current_ = static_cast<uint8_t>(group);
    Gl().UseProgram(programs_[group]);
}

void ScreenProgram::Stop() {
    // The GL state is put back only if the program was active, while the loop below also deletes
    // programs from a Start that stopped part way. Everything is zeroed at the end, so a second
    // call finds nothing to do.
    if (program_) {
        Gl().DisableVertexAttribArray(kKindAttribute);
        Gl().UseProgram(0);
        Gl().Enable(GL_BLEND);
    }
    for (GLuint& p : programs_) {
        if (p) Gl().DeleteProgram(p);
        p = 0;
    }
    current_ = 0;
    if (framebuffer_) {
        Gl().BindFramebuffer(GL_FRAMEBUFFER, 0);
        Gl().DeleteFramebuffers(1, &framebuffer_);
    }
    if (renderbuffer_) Gl().DeleteRenderbuffers(1, &renderbuffer_);
    program_ = framebuffer_ = renderbuffer_ = 0;
    width_ = height_ = 0;
}

void ScreenProgram::CopyToWindow() const {
    if (!program_) return;
    Gl().BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    Gl().BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // Both rectangles have the same size, so pixels are copied one to one without filtering.
    Gl().BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // GL_FRAMEBUFFER sets the read and the draw binding together; without this the next draws
    // would land in the window.
    Gl().BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void ScreenProgram::SetCurrentKind(const DrawKind& k) {
    if (!program_) return;
    Use(k.blend);
    // The byte order is the shader's kind.x to kind.w. The Nub form normalises the bytes, which
    // the vertex shader's times 255 undoes.
    Gl().VertexAttrib4Nub(kKindAttribute, k.blend, k.texel, k.generic, k.flags);
}

}  // namespace osprix
