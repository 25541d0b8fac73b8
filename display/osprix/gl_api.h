/*
 * Names each OpenGL function once, in two macro lists that take another macro as their argument,
 * and expands those lists into a struct of typed function pointers. Drawing code reaches the
 * driver by calling a member of the struct that Gl() returns, so Gl().Clear(mask) is an indirect
 * call through a pointer. The pointers start null, so a context has to be current and LoadGlApi
 * has to succeed, or a test table has to be put in, before the first draw. Because the surface
 * code asks Gl() afresh at each call and keeps no pointer, a replaced table takes effect from the
 * next call on. The second list stands apart because its entries may stay null on a working
 * driver, and callers have to ask before using them.
 */
#pragma once
// Every OpenGL call of the library goes through this one table of entry
// points, filled from the current context with SDL_GL_GetProcAddress. Tests
// put in a table of their own to watch the calls.
#include <GL/gl.h>

namespace osprix {

// name, return type, parameter list
#define OSPRIX_GL_ENTRIES(X)                                                                       \
    X(GetString, const GLubyte*, (GLenum))                                                         \
    X(GetError, GLenum, ())                                                                        \
    X(Viewport, void, (GLint, GLint, GLsizei, GLsizei))                                            \
    X(MatrixMode, void, (GLenum))                                                                  \
    X(LoadIdentity, void, ())                                                                      \
    X(Ortho, void, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))                   \
    X(ShadeModel, void, (GLenum))                                                                  \
    X(ClearColor, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                      \
    X(ClearDepth, void, (GLdouble))                                                                \
    X(Clear, void, (GLbitfield))                                                                   \
    X(Enable, void, (GLenum))                                                                      \
    X(Disable, void, (GLenum))                                                                     \
    X(Hint, void, (GLenum, GLenum))                                                                \
    X(BlendFunc, void, (GLenum, GLenum))                                                           \
    X(PixelStorei, void, (GLenum, GLint))                                                          \
    X(Color4ub, void, (GLubyte, GLubyte, GLubyte, GLubyte))                                        \
    X(Color4f, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                         \
    X(Begin, void, (GLenum))                                                                       \
    X(End, void, ())                                                                               \
    X(Vertex2f, void, (GLfloat, GLfloat))                                                          \
    X(TexCoord2f, void, (GLfloat, GLfloat))                                                        \
    X(GenTextures, void, (GLsizei, GLuint*))                                                       \
    X(DeleteTextures, void, (GLsizei, const GLuint*))                                              \
    X(BindTexture, void, (GLenum, GLuint))                                                         \
    X(TexImage2D, void, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)) \
    X(TexSubImage2D, void, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)) \
    X(TexParameteri, void, (GLenum, GLenum, GLint))                                                \
    X(TexEnvi, void, (GLenum, GLenum, GLint))                                                      \
    X(PrioritizeTextures, void, (GLsizei, const GLuint*, const GLclampf*))                         \
    X(CopyTexSubImage2D, void, (GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei))      \
    X(ReadPixels, void, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                   \
    X(ClipPlane, void, (GLenum, const GLdouble*))                                                  \
    X(RasterPos2i, void, (GLint, GLint))                                                           \
    X(PixelZoom, void, (GLfloat, GLfloat))                                                         \
    X(PixelTransferi, void, (GLenum, GLint))                                                       \
    X(PixelTransferf, void, (GLenum, GLfloat))                                                     \
    X(DrawPixels, void, (GLsizei, GLsizei, GLenum, GLenum, const void*))                           \
    X(PushAttrib, void, (GLbitfield))                                                              \
    X(PopAttrib, void, ())                                                                         \
    X(PushMatrix, void, ())                                                                        \
    X(PopMatrix, void, ())                                                                         \
    X(Translatef, void, (GLfloat, GLfloat, GLfloat))                                               \
    X(Scalef, void, (GLfloat, GLfloat, GLfloat))                                                   \
    X(Rotatef, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                         \
    X(GenLists, GLuint, (GLsizei))                                                                 \
    X(NewList, void, (GLuint, GLenum))                                                             \
    X(EndList, void, ())                                                                           \
    X(CallList, void, (GLuint))                                                                    \
    X(DeleteLists, void, (GLuint, GLsizei))                                                        \
    X(Finish, void, ())                                                                            \
    X(GetIntegerv, void, (GLenum, GLint*))                                                         \
    X(Scissor, void, (GLint, GLint, GLsizei, GLsizei))                                             \
    X(TexEnvfv, void, (GLenum, GLenum, const GLfloat*))                                            \
    X(EnableClientState, void, (GLenum))                                                           \
    X(DisableClientState, void, (GLenum))                                                          \
    X(VertexPointer, void, (GLint, GLenum, GLsizei, const void*))                                  \
    X(TexCoordPointer, void, (GLint, GLenum, GLsizei, const void*))                                \
    X(ColorPointer, void, (GLint, GLenum, GLsizei, const void*))                                   \
    X(DrawArrays, void, (GLenum, GLint, GLsizei))

// Shaders and framebuffer objects (GL 3.0 and later): the exact 2D
// arithmetic draws with them; null where the driver lacks them, and the
// libraries then draw with fixed-function blending.
#define OSPRIX_GL_PROGRAM_ENTRIES(X)                                                               \
    X(CreateShader, GLuint, (GLenum))                                                              \
    X(ShaderSource, void, (GLuint, GLsizei, const GLchar* const*, const GLint*))                   \
    X(CompileShader, void, (GLuint))                                                               \
    X(GetShaderiv, void, (GLuint, GLenum, GLint*))                                                 \
    X(GetShaderInfoLog, void, (GLuint, GLsizei, GLsizei*, GLchar*))                                \
    X(DeleteShader, void, (GLuint))                                                                \
    X(CreateProgram, GLuint, ())                                                                   \
    X(AttachShader, void, (GLuint, GLuint))                                                        \
    X(BindAttribLocation, void, (GLuint, GLuint, const GLchar*))                                   \
    X(LinkProgram, void, (GLuint))                                                                 \
    X(GetProgramiv, void, (GLuint, GLenum, GLint*))                                                \
    X(GetProgramInfoLog, void, (GLuint, GLsizei, GLsizei*, GLchar*))                               \
    X(UseProgram, void, (GLuint))                                                                  \
    X(DeleteProgram, void, (GLuint))                                                               \
    X(GetUniformLocation, GLint, (GLuint, const GLchar*))                                          \
    X(Uniform1i, void, (GLint, GLint))                                                             \
    X(EnableVertexAttribArray, void, (GLuint))                                                     \
    X(DisableVertexAttribArray, void, (GLuint))                                                    \
    X(VertexAttribPointer, void, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))         \
    X(VertexAttrib4Nub, void, (GLuint, GLubyte, GLubyte, GLubyte, GLubyte))                        \
    X(GenFramebuffers, void, (GLsizei, GLuint*))                                                   \
    X(BindFramebuffer, void, (GLenum, GLuint))                                                     \
    X(DeleteFramebuffers, void, (GLsizei, const GLuint*))                                          \
    X(GenRenderbuffers, void, (GLsizei, GLuint*))                                                  \
    X(BindRenderbuffer, void, (GLenum, GLuint))                                                    \
    X(RenderbufferStorage, void, (GLenum, GLenum, GLsizei, GLsizei))                               \
    X(DeleteRenderbuffers, void, (GLsizei, const GLuint*))                                         \
    X(FramebufferRenderbuffer, void, (GLenum, GLenum, GLenum, GLuint))                             \
    X(CheckFramebufferStatus, GLenum, (GLenum))                                                    \
    X(BlitFramebuffer, void, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum))

// Holds nothing but function pointers, so copying it copies addresses and owns no GL object or
// context. That is what lets SetGlApi hand the previous table back by value: a test can keep the
// result and pass it in again to restore the real calls. A default-made table is null throughout,
// and calling through a null member is undefined behaviour, so a test table has to set each entry
// that the code under test reaches. Check HasPrograms() before using a shader or framebuffer
// entry, and compare ClipControl with null on its own, as it belongs to neither list.
struct GlApi {
// Turns one list row into one member that starts null: X(Viewport, void, (GLint, GLint, GLsizei,
// GLsizei)) becomes void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr. A row's
// parameter list carries its own parentheses, which keep its commas from splitting it into further
// macro arguments and also serve as the parentheses of the pointer type. APIENTRY has to stay in
// the type: on 32-bit Windows, OpenGL functions use a calling convention other than the C++
// default, and a call through a pointer without it would upset the stack. The macro is undefined
// again after use, so it doesn't leak into the files that include this header.
#define OSPRIX_GL_MEMBER(name, ret, params) ret(APIENTRY* name) params = nullptr;
    // A row added to either list becomes a member here with no further edit, and its type is
    // exactly what the row says. The compiler checks callers against that type but can't check the
    // type against the driver's function, so a wrong parameter in a row still builds and then
    // passes bad arguments at run time. Choose the list with care: a row in the second one counts
    // towards HasPrograms(), so a driver without that function would make the whole group report
    // as absent. BlendEquation and ClipControl are written out by hand below, so code that expands
    // the lists doesn't reach them and has to deal with them separately.
    OSPRIX_GL_ENTRIES(OSPRIX_GL_MEMBER)
    OSPRIX_GL_PROGRAM_ENTRIES(OSPRIX_GL_MEMBER)
#undef OSPRIX_GL_MEMBER
    // Absent from some drivers: a function that does nothing stands in.
    void(APIENTRY* BlendEquation)(GLenum) = nullptr;
    // GL 4.5 (and ARB_clip_control): null where the driver lacks it.
    void(APIENTRY* ClipControl)(GLenum, GLenum) = nullptr;
    // True when every entry of OSPRIX_GL_PROGRAM_ENTRIES was found.
    bool HasPrograms() const;
};

// The table in use.
GlApi& Gl();
// Fills the table from the current context; false (with the first missing
// name in missing) when an entry point is absent.
bool LoadGlApi(const char** missing);
// Replaces the table (tests); returns the previous one.
GlApi SetGlApi(const GlApi& api);

// What a driver's version string means: 10 x major + minor ("4.5 ..." is 45,
// "1.2.1" is 12); 0 when it starts with no "<digits>.<digits>".
int ParseGlVersion(const char* version);
// The lowest version the library draws with (1.2).
constexpr int kLowestGlVersion = 12;

}  // namespace osprix
