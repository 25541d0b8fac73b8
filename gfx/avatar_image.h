#pragma once
// Avatar image files ("YxF\x1a" "DIMG", .gsn and .gso): multi-direction,
// multi-frame pictures named by a resource id (gfx/resource_id.h), with the
// reader, the writer and AvatarImage, the loaded picture the avatar loader
// keeps per id.
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/bitmap.h"

constexpr uint32_t kAvatarMagic = 0x1A467859;  // "YxF\x1a"
constexpr uint32_t kAvatarTag = 0x474D4944;    // "DIMG"
constexpr int32_t kAvatarVersionFirst = 0x10000;
constexpr int32_t kAvatarVersionLast = 0x10005;
constexpr int32_t kAvatarHeaderSize = 36;
constexpr int kAvatarSplitEdge = 256;     // large object pictures are cut into tiles of this edge
constexpr int kAvatarFrameModeTile = 2;   // mode word of the tiles of a split picture
constexpr int kAvatarMaxHotspots = 7;
constexpr int kAvatarMaxPicturePoints = 5;

struct AvatarPoint {
    int32_t x = 0, y = 0;
};

// One frame. The piece is drawn at (nLeft, nTop) from the frame origin;
// users take the anchor from anchorX/Y when the picture's playerPart flag is
// set, otherwise from the picture's anchor minus nLeft and nTop.
struct FrameInfo {
    int32_t nLeft = 0, nTop = 0;
    ImagePtr piece;
    ImagePtr second;
    int32_t mode = 0;
    int32_t anchorX = 0, anchorY = 0;
    int32_t secondAnchorX = 0, secondAnchorY = 0;
    AvatarPoint hotspots[kAvatarMaxHotspots];
    int32_t extra = 0;
};

struct AvatarImageInfo {
    int32_t width = 0, height = 0;
    int32_t anchorX = 0, anchorY = 0;
    int32_t lineStep = 0;        // ground-line spacing; 0 when the points carry x values
    int32_t linePointCount = 0;
    std::vector<int32_t> lineY, lineX, lineMid;
};

struct AvatarDirectionInfo {
    int32_t frames = 0, a = 0, b = 0;
};

class AvatarImage {
public:
    AvatarImage() = default;
    explicit AvatarImage(uint32_t resourceId) : id(resourceId) {}
    AvatarImage(const AvatarImage&) = delete;
    AvatarImage& operator=(const AvatarImage&) = delete;

    // Reads the file of the id through the file manager: 1 on success; 0 with
    // the id cleared on a missing or bad file (nothing is logged: many ids
    // are asked for speculatively).
    int Load();
    // The same over the bytes of a file; kind decides splitting and the
    // player-part flag (the id's kind when taken from a file).
    int LoadBytes(std::span<const uint8_t> bytes);
    // Direction <= 0: the whole picture to ResourcePath(id) (through a
    // temporary file that replaces the old one only when the bytes differ).
    // Direction d >= 1: that direction alone to the path of the id whose
    // variant is d. 1 on success, 0 on failure.
    int Save(int32_t version, int direction = 0);
    // The file bytes Save would write (direction as for Save); false when the
    // direction cannot be written.
    bool Encode(int32_t version, int direction, std::vector<uint8_t>& out) const;

    void Free();
    // Frees what is not in use (pieces whose reserved word is 0); 1 when
    // everything went.
    int TryFree();

    // Ground-line editing.
    void MakeLine(int step);
    void SetLinePoint(int index, int y);
    void ComputeBounds(int* left, int* top, int* right, int* bottom);
    int HitLine(int x, int y, int tolerance, bool force) const;

    // Loads on the first reference; 0 when that load fails.
    int AddRef();
    int Release();

    int32_t version = kAvatarVersionLast;
    uint32_t id = 0;
    int32_t useCount = 0;
    char path[256] = {};
    int32_t frameCount = 0, directionCount = 0, framesPerDirection = 0;
    std::vector<FrameInfo> m_FrameInfo;
    AvatarImageInfo info;
    int32_t optionFlag = 0, pointCount = 0, secondImageFlag = 0;
    bool playerPart = false;
    int32_t pictPointCount = 0;
    AvatarPoint pictPoints[kAvatarMaxPicturePoints];
    std::vector<AvatarDirectionInfo> directions;
    uint32_t lastUse = 0;
};

// 36 zero bytes with magic, tag, version 0x10005 and header size 36.
void InitAvatarHeader(uint8_t header[kAvatarHeaderSize]);
