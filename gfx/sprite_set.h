#pragma once
// Sprite sets: multi-frame pictures cut into a grid of Image pieces, read
// from the client's ".gsa" files or from GIFs.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gfx/bitmap.h"

class ByteReader;

struct SpriteSet {
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t totalWidth = 0, totalHeight = 0;
    int32_t columns = 0, rows = 0;  // ceil(total / cell), never stored in files
    int32_t frameCount = 0;
    // frameCount x rows x columns pieces, index column + columns x (row + rows
    // x frame); a null piece is empty.
    std::vector<ImagePtr> pieces;

    int PieceIndex(int frame, int row, int column) const { return column + columns * (row + rows * frame); }
    Image* GetPiece(int frame, int row, int column) const;
};
using SpriteSetPtr = std::unique_ptr<SpriteSet>;

// Largest piece edge, and the file header size.
constexpr int32_t kSpritePieceMaxEdge = 2048;
constexpr size_t kSpriteSetHeaderSize = 36;

// A new set with every piece empty; null unless both cell sizes are positive,
// the totals and the frame count are not negative and the piece table is of
// a sane size.
SpriteSetPtr CreateSpriteSet(int cellWidth, int cellHeight, int totalWidth, int totalHeight, int frameCount);
void FreeSpriteSet(SpriteSetPtr& set);

// By the last four characters of the path (case-sensitive): ".gsa" reads a
// sprite set file, ".gif" a GIF. Null for anything else or a failed load.
SpriteSetPtr LoadSpriteSet(const std::string& path);
// ".gsa" file through the file manager; null (with a logged error) on a fault.
SpriteSetPtr ReadSpriteSetFile(const std::string& path);
// The same from bytes in memory; name is used in log lines.
SpriteSetPtr ReadSpriteSetBytes(std::span<const uint8_t> bytes, const std::string& name);
bool IsSpriteSetFile(const std::string& path);

// The file image of a set; false for a set with an empty piece.
bool EncodeSpriteSet(const SpriteSet& set, std::vector<uint8_t>& out);
// Writes the set to a disk file: 1 on success, 0 for a null set, a file that
// cannot be created or an empty piece (nothing is written then).
int SaveSpriteSetFile(const std::string& path, const SpriteSet* set);
// Appends one piece record (16 zero bytes for a null piece).
// One piece record as stored in sprite set, map and avatar files: width,
// height, pitch, format, then the rows. A cut-short record, a size outside
// 0..2048, an unknown format or a pitch that does not fit the width fail the
// record; an empty record, or one memory cannot hold, gives a null piece.
struct PieceRecordHeader {
    int32_t width = 0, height = 0, pitch = 0, format = 0;
};
enum class PieceRecordResult { kOk, kCutShort, kBadSize, kBadFormat, kBadPitch };
// Without logging (avatar files fail silently).
PieceRecordResult ReadPieceRecord(ByteReader& in, ImagePtr& piece, PieceRecordHeader& header);
// The same with each failure logged under the file's name.
bool ReadSpritePiece(ByteReader& in, const std::string& name, ImagePtr& piece);
void WriteSpritePiece(std::vector<uint8_t>& out, const Image* piece);

// The GIF decoded afresh into a set of 4-4-4-4 pieces (see gif_sprite.cpp).
SpriteSetPtr LoadGifSpriteSet(const std::string& path);
SpriteSetPtr GifBytesToSpriteSet(std::span<const uint8_t> bytes, const std::string& name);
// The cell edge for a GIF picture: the square of 32..512 wasting least, or
// the whole picture when that edge covers it.
void ChooseGifCellSize(int width, int height, int& cellWidth, int& cellHeight);
