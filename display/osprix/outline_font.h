#pragma once
// The outline glyphs of DrawTextFormat: each character of the game's
// TrueType font is cut into triangles once and kept as a display list, in em
// units with y up, ending with a move by the glyph's advance, so a text is
// the lists of its characters called one after another.
#include <GL/gl.h>

#include <cstddef>
#include <string>
#include <unordered_map>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace osprix {

class OutlineFont {
public:
    // Opens the font file; a missing or unreadable file leaves the font
    // empty (text drawn with it shows nothing; the reason is logged once).
    explicit OutlineFont(const std::string& path);
    ~OutlineFont();
    OutlineFont(const OutlineFont&) = delete;
    OutlineFont& operator=(const OutlineFont&) = delete;

    bool IsOpen() const { return face_ != nullptr; }
    // The display list of a GBK code (a byte, or lead * 256 + trail); made
    // on first use in the current context. 0 when the font is not open.
    GLuint List(unsigned code);
    size_t Count() const { return lists_.size(); }
    // Deletes the lists; the context they were made in must be current.
    void DeleteLists();

private:
    GLuint Build(unsigned code);

    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    std::unordered_map<unsigned, GLuint> lists_;
};

}  // namespace osprix
