#pragma once
// The 2D display's screen and blend arithmetic on the GL libraries: the
// picture is drawn into a 5-6-5 colour buffer of its own (a framebuffer
// object the size of the window's drawable), and one shader program reads
// the pixel under each fragment and computes the 2D display's integer
// blends on its 5- and 6-bit values, truncating after every blend as the
// 2D display does. Fixed-function blending rounds at 8 bits and cannot add
// with green carrying into red, so a picture drawn that way ends a step or
// two off the 2D display's in many pixels. At present the buffer is copied
// to the window. Both GL libraries share this; drivers without shaders,
// framebuffer objects or the framebuffer-fetch extension draw as before.
#include <GL/gl.h>

#include <cstdint>
#include <string>

namespace osprix {

// What a vertex's draw does (the first byte of its kind); the colour of the
// vertex is the caller's draw colour as it is (0xAARRGGBB).
enum class ScreenBlend : uint8_t {
    kGeneric = 0,   // GL's own blending, for draws the 2D display does not make
    kCover = 1,     // a picture by its alpha
    kFade = 2,      // a picture by its alpha times the colour's
    kTint = 3,      // a picture times the colour
    kLight = 4,     // a picture's light added, by the colour's alpha
    kTintLight = 5, // the tinted picture's light added
    kFill = 6,      // a translucent fill of the colour
    kSolid = 7,     // the colour as it is
    kLine = 8,      // a line pixel of the colour
    kPixel = 9,     // one pixel mixed at 8 bits
};
constexpr int kBlendCount = 10;

// How a texel is read: the image formats (0 1-5-5-5, 1 4-4-4-4, 2
// 8-8-8-8, whether stored as they are or widened to 8-8-8-8), and a glyph
// cell, whose alpha holds the 2D display's cover less one step.
constexpr uint8_t kTexelGlyph = 3;
// A glyph cell without the outline of the outlined kind: the glyph's own
// pixels, drawn over the outline drawn first.
constexpr uint8_t kTexelGlyphInner = 4;

// For kGeneric: the fixed-function state the draw stands for.
constexpr uint8_t kGenericTextured = 1;   // the colour times the texture
constexpr uint8_t kGenericReplace = 2;    // the texture alone
// Blend (from this bit on): 0 cover, 1 add by alpha, 2 the source times its
// alpha, 3 the lighter of both, 4 the source as it is, 5 add whole.
constexpr int kGenericBlendShift = 2;
constexpr uint8_t kGenericAdd = 1 << kGenericBlendShift;
constexpr uint8_t kGenericSourceOnly = 4 << kGenericBlendShift;
constexpr uint8_t kGenericAddWhole = 5 << kGenericBlendShift;
// Extra flags (fourth byte): the red term of the 2D display's scaled draws.
constexpr uint8_t kKindScaledRed = 1;

// The four bytes a vertex carries to the program.
struct DrawKind {
    uint8_t blend = 0, texel = 0, generic = 0, flags = 0;
    bool operator==(const DrawKind& o) const {
        return blend == o.blend && texel == o.texel && generic == o.generic && flags == o.flags;
    }
    bool operator!=(const DrawKind& o) const { return !(*this == o); }
};

constexpr DrawKind MakeKind(ScreenBlend blend, uint8_t texel = 0, uint8_t flags = 0) {
    return DrawKind{static_cast<uint8_t>(blend), texel, 0, flags};
}

// The kind of a picture drawn with the interface's draw flags (tex-env
// and blend bits) and colour, as the 2D display chooses its blit; draws the
// 2D display would show differently (replace, lighter of both, picture
// only) get GL's blending.
DrawKind PictureKind(unsigned flags, unsigned colour, int format, bool scaled);

class ScreenProgram {
public:
    ScreenProgram() = default;
    ~ScreenProgram() = default;
    ScreenProgram(const ScreenProgram&) = delete;
    ScreenProgram& operator=(const ScreenProgram&) = delete;

    // Makes the program on the current context (entry table loaded) and the
    // buffer at the drawable's size; false, with the reason logged once a
    // process, when the driver cannot, and the library then draws with
    // fixed-function blending. extensions: the context's extension string.
    bool Start(const std::string& extensions, int width, int height);
    // Deletes what Start made (the context current); nothing when inactive.
    void Stop();
    bool Active() const { return program_ != 0; }
    // A buffer of the drawable's new size (the picture is lost; frames
    // begin with a clear). Binds it.
    bool Resize(int width, int height);
    // The program and the buffer in use again (after another framebuffer
    // or program was used).
    void Bind() const;
    // Copies the buffer to the window's back buffer and binds the buffer
    // again; the caller swaps.
    void CopyToWindow() const;
    // The vertex attribute of the kind bytes.
    GLuint KindAttribute() const { return kKindAttribute; }
    // The blends are drawn by three programs (GL's, the pictures', the
    // plain colours'): the one of the next vertices in use. The caller draws
    // what waits first (a batch is drawn by one program).
    void Use(uint8_t blend);
    // Whether the program in use draws the blend.
    bool Draws(uint8_t blend) const { return GroupOf(blend) == current_; }
    // Sets the kind of immediate-mode vertices (Begin/End, display lists),
    // and its program; the caller has drawn what waited.
    void SetCurrentKind(const DrawKind& kind);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Tests: with false, Start refuses (the fixed-function path).
    static void Allow(bool allowed);

    static constexpr GLuint kKindAttribute = 6;  // one no driver gives a fixed-function array

private:
    GLuint Build(int blend, std::string* log);

    GLuint program_ = 0;  // the first of programs_ once all are made
    static constexpr int kProgramCount = 3;
    static constexpr int kGroupBlends[kProgramCount] = {0, 1, 6};
    static int GroupOf(uint8_t blend);
    GLuint programs_[kProgramCount] = {};
    uint8_t current_ = 0;
    GLuint framebuffer_ = 0, renderbuffer_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace osprix
