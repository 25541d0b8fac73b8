/*
 * Turns a character code into an OpenGL display list that draws its outline glyph and then moves
 * on by its advance. List looks the code up in a map and calls Build the first time; Build
 * converts the code to Unicode, has FreeType walk the outline through MoveTo, LineTo, ConicTo and
 * CubicTo into flat contours, and feeds those to the GLU tessellator, whose callbacks issue the
 * triangles while the list is being compiled. List and DeleteLists therefore need the same context
 * current, while the FreeType handles live from constructor to destructor.
 */
#include "display/osprix/outline_font.h"

#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <deque>
#include <vector>

#include "display/fonts/display_log.h"
#include "display/osprix/gl_api.h"
#include "platform/gbk.h"

namespace osprix {

namespace {

using Point = std::array<GLdouble, 3>;

// An outline flattened into closed contours, in em units.
struct Contours {
    double scale = 1;  // 1 / units per em
    std::vector<std::vector<Point>> lines;
    // The pen position: the curve callbacks receive only control and end points, so they take
    // their start from here.
    Point last{};
    void Add(double x, double y) {
        last = {x, y, 0};
        lines.back().push_back(last);
    }
};

// Curves become this many straight pieces: plenty at the sizes text is drawn.
constexpr int kCurveSteps = 6;

int MoveTo(const FT_Vector* to, void* user) {
    auto& c = *static_cast<Contours*>(user);
    c.lines.emplace_back();
    c.Add(to->x * c.scale, to->y * c.scale);
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    auto& c = *static_cast<Contours*>(user);
    if (c.lines.empty()) c.lines.emplace_back();
    c.Add(to->x * c.scale, to->y * c.scale);
    return 0;
}

// The start point is copied first because Add overwrites last at each step. It is already in the
// contour, so the steps begin at 1; step 3 gives t = 0.5 and weights 0.25, 0.5, 0.25, and step 6
// lands exactly on the end point.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto& c = *static_cast<Contours*>(user);
    if (c.lines.empty()) c.lines.emplace_back();
    const Point p0 = c.last;
    const double cx = control->x * c.scale, cy = control->y * c.scale;
    const double x2 = to->x * c.scale, y2 = to->y * c.scale;
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
        c.Add(u * u * p0[0] + 2 * u * t * cx + t * t * x2, u * u * p0[1] + 2 * u * t * cy + t * t * y2);
    }
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto& c = *static_cast<Contours*>(user);
    if (c.lines.empty()) c.lines.emplace_back();
    const Point p0 = c.last;
    const double ax = c1->x * c.scale, ay = c1->y * c.scale, bx = c2->x * c.scale, by = c2->y * c.scale;
    const double x3 = to->x * c.scale, y3 = to->y * c.scale;
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
        c.Add(u * u * u * p0[0] + 3 * u * u * t * ax + 3 * u * t * t * bx + t * t * t * x3,
              u * u * u * p0[1] + 3 * u * u * t * ay + 3 * u * t * t * by + t * t * t * y3);
    }
    return 0;
}

// Tessellator callbacks: the triangles go straight into the list being made.
void APIENTRY TessBegin(GLenum type) { Gl().Begin(type); }
void APIENTRY TessVertex(void* data) {
    const auto* p = static_cast<const GLdouble*>(data);
    Gl().Vertex2f(static_cast<GLfloat>(p[0]), static_cast<GLfloat>(p[1]));
}
void APIENTRY TessEnd() { Gl().End(); }
// Called where edges cross or points merge. The new vertex must keep its address until the polygon
// ends, and a deque's push_back leaves earlier elements in place where a vector could move them.
void APIENTRY TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
    auto& extra = *static_cast<std::deque<Point>*>(user);
    extra.push_back({coords[0], coords[1], coords[2]});
    *out = extra.back().data();
}
void APIENTRY TessError(GLenum error) { displaylog::Error("outline text: the tessellator failed (%u)", error); }

}  // namespace

OutlineFont::OutlineFont(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        displaylog::Error("outline text: FreeType could not start");
        return;
    }
    // On failure library_ stays set, so the destructor still releases it; the null face_ makes
    // List return 0.
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
        face_ = nullptr;
        displaylog::Error("outline text: %s could not be opened", path.c_str());
        return;
    }
    FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
}

// The face goes first, because FT_Done_FreeType also destroys the faces still open in its library.
OutlineFont::~OutlineFont() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

void OutlineFont::DeleteLists() {
    for (const auto& [code, list] : lists_)
        if (list) Gl().DeleteLists(list, 1);
    lists_.clear();
}

GLuint OutlineFont::List(unsigned code) {
    if (!face_) return 0;
    auto it = lists_.find(code);
    if (it != lists_.end()) return it->second;
    const GLuint list = Build(code);
    // A 0 from a failed Build is remembered too, so that code is not tried again until DeleteLists
    // empties the map.
    lists_.emplace(code, list);
    return list;
}

GLuint OutlineFont::Build(unsigned code) {
    std::string gbk;
    // Splits the code back into its bytes: 0xB0A1 becomes 0xB0, 0xA1, while 0x41 stays a single
    // byte.
    if (code > 255) gbk.push_back(static_cast<char>(code >> 8));
    gbk.push_back(static_cast<char>(code & 255));
    const std::u16string units = platform::GbkToUtf16(gbk);
    const unsigned unicode = units.empty() ? 0 : units[0];
    const GLuint list = Gl().GenLists(1);
    if (!list) return 0;
    Contours contours;
    double advance = 0;
    const FT_UInt index = unicode ? FT_Get_Char_Index(face_, unicode) : 0;
    // Index 0 is the font's missing glyph, so it takes the branch below. Without scaling,
    // coordinates and advance come in font units and no pixel size has to be set.
    if (index && FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
        face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face_->units_per_EM > 0) {
        contours.scale = 1.0 / face_->units_per_EM;
        advance = face_->glyph->advance.x * contours.scale;
        FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
        FT_Outline_Decompose(&face_->glyph->outline, &funcs, &contours);
    } else if (face_->units_per_EM > 0) {
        // No outline (a space, or a character the font lacks): only the move.
        FT_UInt space = FT_Get_Char_Index(face_, ' ');
        if (space && FT_Load_Glyph(face_, space, FT_LOAD_NO_SCALE) == 0)
            advance = face_->glyph->advance.x / static_cast<double>(face_->units_per_EM);
    }
    Gl().NewList(list, GL_COMPILE);
    if (!contours.lines.empty()) {
        std::deque<Point> extra;
        GLUtesselator* tess = gluNewTess();
        if (tess) {
            using Callback = void(APIENTRY*)();
            gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<Callback>(TessBegin));
            gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<Callback>(TessVertex));
            gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Callback>(TessEnd));
            gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(TessCombine));
            gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<Callback>(TessError));
            // TrueType fills by the non-zero rule.
            gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
            gluTessNormal(tess, 0, 0, 1);
            gluTessBeginPolygon(tess, &extra);
            for (auto& line : contours.lines) {
                // Fewer than three points enclose no area.
                if (line.size() < 3) continue;
                gluTessBeginContour(tess);
                // The second pointer is what TessVertex gets back, so the contours must stay
                // unchanged until gluTessEndPolygon.
                for (Point& p : line) gluTessVertex(tess, p.data(), p.data());
                gluTessEndContour(tess);
            }
            gluTessEndPolygon(tess);
            gluDeleteTess(tess);
        }
    }
    // Recorded even when there are no triangles. With 2048 units per em, an advance of 1024 moves
    // 0.5, which DrawTextFormat's scale turns into 12 pixels at size 24.
    Gl().Translatef(static_cast<GLfloat>(advance), 0, 0);
    Gl().EndList();
    return list;
}

}  // namespace osprix
