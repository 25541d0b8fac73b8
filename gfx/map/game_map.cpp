/*
 * Loads a map file section by section into one object, then answers queries about it and draws it
 * layer by layer. Load turns a name into a path and bytes, LoadBytes resets the state and runs
 * ReadBody, and a failed read clears whatever was filled in so far. The order of reads in ReadBody
 * is the file layout: version and section flags together decide which sections follow, so one read
 * too many or too few shifts everything behind it. Draw remembers its display, because Clear needs
 * it later to give surfaces back.
 */
#include "gfx/map/game_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/session_seed.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "display/include/display.h"
#include "core/file_mgr.h"
#include "gfx/avatar_loader.h"
#include "gfx/map/cloud_layer.h"
#include "platform/clock.h"
#include "gfx/image_surface.h"
#include "gfx/sprite_set.h"

namespace {

// A file is accepted only if both texts and kMapMagic match exactly.
const char kMapText[] = "Halvane Brindlecot Map File";
const char kMapAuthor[] = "By Tob(Parvelund).";


// Smallest sizes of records, to bound counts by the bytes left.
constexpr uint64_t kMinPiece = 16;
// Eight 32-bit and two 16-bit values make the 36 bytes of the old record; five more 32-bit values
// bring it to 56. Keep both sizes in step with ReadAnimRecord: the loops that call it ignore its
// result because Fits has already vouched for the bytes.
constexpr uint64_t kAnimRecordSize = 56;
constexpr uint64_t kOldAnimRecordSize = 36;
// Four 32-bit numbers and the 256-byte name: 16 + 256 = 272. Files up to version 0x20001 put 16
// more bytes in front, which ReadBody adds itself.
constexpr uint64_t kAreaRecordSize = 272;
constexpr uint64_t kSoundRecordSize = 24;

// Divides the bytes left instead of multiplying the count, so a huge count cannot overflow. With
// 100 bytes left and 24-byte records, 100 / 24 gives 4 and a count of 5 is refused. Zero and
// negative counts pass, so callers handle those themselves before they size a vector. Checking
// before the resize keeps a damaged count from allocating far beyond what the file could fill.
bool Fits(const ByteReader& in, int64_t count, uint64_t each) {
    return count <= 0 || uint64_t(count) <= in.Remaining() / each;
}

// The chain stops at the first failed read. Without full, the placement fields and the frame count
// are left untouched, and ReadBody calls LoadObjectFrames straight away for such files.
bool ReadAnimRecord(ByteReader& in, MapAnimRecord& r, bool full) {
    bool ok = in.I32(r.kept0) && in.I32(r.kept1) && in.I32(r.resourceId) && in.I32(r.anchorX) &&
              in.I32(r.anchorY) && in.I32(r.elevation) && in.I32(r.order) && in.I32(r.kept2) &&
              in.I16(r.frameIndex) && in.I16(r.frameTime);
    if (ok && full)
        ok = in.I32(r.left) && in.I32(r.top) && in.I32(r.width) && in.I32(r.height) && in.I32(r.frameCount);
    return ok;
}

}  // namespace

GameMapMgr::GameMapMgr(AvatarLoader* loader, int displayType)
    : displayType_(displayType), loader_(loader), gradients_(displayType) {
    // A loader passed in stays the property of the caller. Only one made here is marked as owned,
    // and if none could be made the flag stays false, so the destructor has nothing to destroy.
    if (!loader_) {
        loader_ = CreateImageLib();
        ownsLoader_ = loader_ != nullptr;
    }
}

// Clear must run before the image library goes, since it frees object frames and cached pieces
// through loader_. It also uses the display of the last Draw, which therefore has to outlive this
// object. The tile images are closed here separately because Clear leaves them open.
GameMapMgr::~GameMapMgr() {
    CloseTileImages();
    Clear();
    gradients_.Clear(display_);
    if (ownsLoader_) DestroyImageLib(loader_);
    loader_ = nullptr;
}

// Returns null when the memory for the object cannot be had, so callers must test the result.
GameMapMgr* CreateGameMapMgr(AvatarLoader* loader, int displayType) {
    return new (std::nothrow) GameMapMgr(loader, displayType);
}

void DestroyGameMapMgr(GameMapMgr* map) { delete map; }

// Returns the object to the state of having no map. It is run before each load, after a failed one
// and on destruction, so it must cope with members that are only partly filled. Version, flags and
// size are not reset and still show the last header read.
void GameMapMgr::Clear() {
    pieceCache_.Clear(display_, loader_);
    mask_.reset();
    pyramid_.reset();
    legacyTiles_.reset();
    if (background_) background_->Free(display_);
    background_.reset();
    if (smallMap_) smallMap_->Free(display_);
    smallMap_.reset();
    pictures_.clear();
    // Frames are freed through the loader while the records still exist; clearing the vector first
    // would lose track of them.
    for (MapAnimObject& a : anims_) FreeObjectFrames(a, loader_);
    anims_.clear();
    pieceAnims_.clear();
    if (clouds_) clouds_->Release(display_);
    clouds_.reset();
    pieceSplit_ = 0;
    cloud_ = MapCloudBlock();
    areas_.clear();
    sounds_.clear();
    tileGrid_.reset();
    colourField_.reset();
    gradients_.Clear(display_);
    regions_.clear();
    animCount_ = pictureCount_ = 0;
    elapsedTotal_ = 0;
    // These pointers refer to areas_ and sounds_, which were just emptied, so they must not
    // survive the call.
    info_.areaCount = info_.soundCount = 0;
    info_.areas = nullptr;
    info_.sounds = nullptr;
}

// Pads the number to at least four digits: 7 becomes "qw0007", and 12345 stays whole as "qw12345".
int GameMapMgr::LoadNumbered(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "qw%.4d", number);
    return Load(name);
}

// Returns 1 on success and 0 on failure. The previous map is dropped first, so after a failed load
// there is no old map to fall back on. A null name just unloads. The base path has no extension,
// because the companion files are found by adding their own to it.
int GameMapMgr::Load(const char* name) {
    Clear();
    info_.stateFlags = kMapInfoLoading;
    if (!name) return 0;
    const std::string base = std::string("map\\") + name;
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(base + ".gsm", bytes)) {
        LogError("map %s: cannot open %s.gsm", name, base.c_str());
        Clear();
        return 0;
    }
    return LoadBytes(bytes, base);
}

// Starts from a fresh MapInfo, so scales and flags of an earlier map cannot leak into this one.
// The base path doubles as the name shown in log messages.
int GameMapMgr::LoadBytes(const std::vector<uint8_t>& bytes, const std::string& basePath) {
    Clear();
    info_ = MapInfo();
    info_.stateFlags = kMapInfoLoading;
    ByteReader in(bytes.data(), bytes.size());
    if (!ReadBody(in, basePath, basePath.c_str())) {
        Clear();
        return 0;
    }
    return 1;
}

// Reads one picture object with its frames. The entries it builds point into the object itself, so
// the object must already sit at its final address; ReadBody sizes pictures_ completely before
// calling this.
bool GameMapMgr::ReadPictureObject(ByteReader& in, MapPictureObject& o, const char* name) {
    if (!in.I32(o.x) || !in.I32(o.y) || !in.I32(o.width) || !in.I32(o.height) || !in.I32(o.frameCount) ||
        !in.I32(o.sequenceValue) || !in.I32(o.sequenceLength)) {
        LogError("map %s: file ends inside a picture object", name);
        return false;
    }
    // Older files lack these five values and they stay 0. Later the first goes into each frame
    // entry and the second is reported as the order by GetObjectInfo.
    if (version_ >= 0x10001)
        for (int32_t& e : o.extra)
            if (!in.I32(e)) return false;
    // A frame takes at least 24 bytes: two 32-bit offsets and a piece of 16 bytes or more.
    // Negative counts are refused explicitly because Fits lets them through.
    if (o.sequenceLength < 0 || o.frameCount < 0 || !Fits(in, o.sequenceLength, 4) ||
        !Fits(in, o.frameCount, 8 + kMinPiece)) {
        LogError("map %s: picture object with %d frames and %d sequence values does not fit the file", name,
                 o.frameCount, o.sequenceLength);
        return false;
    }
    o.sequence.resize(size_t(o.sequenceLength));
    for (int32_t& s : o.sequence) in.I32(s);
    // Holds a bare pointer to the sequence data, so the sequence must not be resized after this.
    o.sequenceInfo = {o.sequenceValue, o.sequenceLength, o.sequence.data()};
    o.frames.resize(size_t(o.frameCount));
    o.entries.resize(size_t(o.frameCount));
    for (size_t i = 0; i < o.frames.size(); ++i) {
        MapPictureObject::Frame& f = o.frames[i];
        // A bad piece leaves the stream misaligned: the whole map fails.
        if (!in.I32(f.x) || !in.I32(f.y) || !ReadSpritePiece(in, name, f.picture)) return false;
        // The entry borrows the picture; the frame beside it stays the owner.
        o.entries[i] = {f.x, f.y, f.picture.get(), &o.sequenceInfo, o.extra[0], 0};
    }
    return true;
}

// Reads the whole file body in its fixed section order and returns false at the first section that
// is broken. It does not tidy up after itself: LoadBytes calls Clear on failure. A flag set in a
// file too old for its section is ignored without reading any bytes.
bool GameMapMgr::ReadBody(ByteReader& in, const std::string& base, const char* name) {
    std::string text, author;
    uint32_t magic, bodyOffset;
    if (!in.FixedText(32, text) || !in.FixedText(20, author) || !in.U32(magic) || !in.U32(version_) ||
        !in.U32(bodyOffset) || !in.U32(flags_) || !in.I32(width_) || !in.I32(height_) || !in.I32(pictureCount_)) {
        LogError("map %s: file ends inside the header", name);
        return false;
    }
    if (text != kMapText || author != kMapAuthor || magic != kMapMagic) {
        LogError("map %s: not a map file", name);
        return false;
    }
    // Older headers end before these fields, so they are zeroed first; otherwise values of the
    // previous map would remain.
    animCount_ = 0;
    tileDataSet_ = 0;
    for (int32_t& k : kept_) k = 0;
    bool ok = true;
    if (version_ >= 0x10002) ok = ok && in.I32(animCount_);
    if (version_ >= 0x10003)
        for (int32_t& k : kept_) ok = ok && in.I32(k);
    if (version_ >= 0x10007) ok = ok && in.I32(tileDataSet_);
    // The body is found through the offset in the header, not by assuming it follows the last
    // field read here.
    if (!ok || !in.Seek(bodyOffset)) {
        LogError("map %s: header cut short or body offset %u outside the file", name, bodyOffset);
        return false;
    }
    info_.width = width_;
    info_.height = height_;
    pyramid_ = std::make_unique<WalkPyramid>();

    if (flags_ & kMapHasMask) {
        mask_ = std::make_unique<MapMask>();
        // The companion mask wins over the inline one. Before version 0x20000 the inline block is
        // still in the stream and has to be skipped even when the companion loaded, or the next
        // section would start at the wrong byte. From 0x20000 on there is no inline block, so a
        // companion that does not load fails the map.
        const bool companion = LoadMaskFile(base + ".msk", *mask_);
        if (version_ < 0x20000) {
            if (companion ? !SkipMaskBlock(in) : !ReadMaskBlock(in, *mask_, name)) {
                LogError("map %s: inline walk mask is broken", name);
                return false;
            }
        } else if (!companion) {
            LogError("map %s: walk mask file %s.msk does not load", name, base.c_str());
            return false;
        }
    }

    if (version_ >= 0x10003 && (flags_ & kMapHasGround))
        EnsureTileImagesOpen();
    else
        CloseTileImages();

    if (flags_ & kMapHasBackground) {
        int32_t totalW, totalH, cellW, cellH, a, b;
        if (!in.I32(totalW) || !in.I32(totalH) || !in.I32(cellW) || !in.I32(cellH) || !in.I32(a) || !in.I32(b)) {
            LogError("map %s: file ends inside the background grid", name);
            return false;
        }
        // Cell sizes are divisors below, so zero must be refused here.
        if (cellW <= 0 || cellH <= 0 || totalW < 0 || totalH < 0) {
            LogError("map %s: background grid of %dx%d in cells of %dx%d refused", name, totalW, totalH, cellW,
                     cellH);
            return false;
        }
        // Rounds up so that a partly filled last cell counts: 1000 pixels in cells of 512 give
        // (1000 + 511) / 512 = 2 columns. The 64-bit arithmetic keeps both the rounding and the
        // product of columns and rows from overflowing.
        const int64_t cols = (int64_t{totalW} + cellW - 1) / cellW, rows = (int64_t{totalH} + cellH - 1) / cellH;
        if (!Fits(in, cols * rows, kMinPiece)) {
            LogError("map %s: background grid of %lldx%lld cells does not fit the file", name,
                     static_cast<long long>(cols), static_cast<long long>(rows));
            return false;
        }
        background_ = std::make_unique<ImageGrid>();
        background_->Resize(cellW, cellH, int(cols), int(rows));
        background_->userA = a;
        background_->userB = b;
        for (auto& row : background_->cells)
            for (ImageSurface& cell : row) {
                ImagePtr piece;
                if (!ReadSpritePiece(in, name, piece)) return false;
                // The cell takes over the raw picture. Clear calls Free on the grid before
                // dropping it.
                cell.image = piece.release();
            }
    }

    if (pictureCount_ > 0) {
        // 28 bytes are the seven 32-bit values each picture object starts with.
        if (!Fits(in, pictureCount_, 28)) {
            LogError("map %s: %d picture objects do not fit the file", name, pictureCount_);
            return false;
        }
        pictures_.resize(size_t(pictureCount_));
        for (MapPictureObject& o : pictures_)
            if (!ReadPictureObject(in, o, name)) return false;
    } else {
        // A negative count becomes 0, because object indices are computed by adding this count to
        // animCount_.
        pictureCount_ = 0;
    }

    if ((flags_ & kMapHasReserved) && !in.Skip(4)) return false;
    // The inline list is stepped over, 396 bytes per entry; regions are taken from the .prc
    // companion further down.
    if ((flags_ & kMapHasInlineRegions) && version_ < 0x20001) {
        int32_t count;
        if (!in.I32(count) || !Fits(in, count, 396) || (count > 0 && !in.Skip(size_t(count) * 396))) {
            LogError("map %s: inline region list does not fit the file", name);
            return false;
        }
    }

    int32_t pieceCount = 0, split = 0;
    if (version_ >= 0x10009 && !in.I32(pieceCount)) return false;
    if (version_ >= 0x20004 && !in.I32(split)) return false;
    if (pieceCount < 0) pieceCount = 0;
    // The split divides the list in two: entries before it are drawn with the back layer, the rest
    // with the ground. With 10 entries and a split of 3, entries 0 to 2 are behind and 3 to 9 are
    // in front. Files without a split get 0, so all of theirs belong to the ground.
    if (split < 0 || split > pieceCount || !Fits(in, pieceCount, kAnimRecordSize)) {
        LogError("map %s: piece animation list of %d with split %d refused", name, pieceCount, split);
        return false;
    }
    pieceAnims_.resize(size_t(pieceCount));
    for (MapPieceAnim& p : pieceAnims_) ReadAnimRecord(in, p.record, true);
    pieceSplit_ = split;

    if ((flags_ & kMapHasAnimObjects) && version_ >= 0x10002 && animCount_ > 0) {
        const bool full = version_ >= 0x10006;
        if (!Fits(in, animCount_, full ? kAnimRecordSize : kOldAnimRecordSize)) {
            LogError("map %s: %d animated objects do not fit the file", name, animCount_);
            return false;
        }
        anims_.resize(size_t(animCount_));
        for (MapAnimObject& a : anims_) ReadAnimRecord(in, a.record, full);
        // Older files leave the placement to the resource, derived now: the
        // picture is loaded at once (PrepareObject never retries these).
        if (!full)
            for (MapAnimObject& a : anims_) LoadObjectFrames(a, loader_, true);
    } else {
        // The header may announce objects whose section is not read. The count has to match
        // anims_, since lookups index the vector after checking only the count.
        animCount_ = 0;
    }

    if ((flags_ & kMapHasColourField) && version_ >= 0x20006) {
        colourField_ = std::make_unique<ColourFieldLayer>();
        if (colourField_->Read(in, name) < 0) return false;
    }

    if (flags_ & kMapHasGround) {
        if (version_ < 0x20006) {
            legacyTiles_ = std::make_unique<LegacyTileLayer>();
            if (!legacyTiles_->Load(in, tileDataSet_, name)) return false;
        } else {
            tileGrid_ = std::make_unique<TileGridLayer>();
            if (tileGrid_->Read(in, name) < 0) return false;
        }
    }

    // Reset even without a cloud section, because the back layer takes its fill colour from this
    // block whether or not there are clouds.
    cloud_ = MapCloudBlock();
    if ((flags_ & kMapHasClouds) && version_ >= 0x10004) {
        if (!in.U32(cloud_.backdrop) || !in.I32(cloud_.pictureSet) || !in.I32(cloud_.spacing) ||
            !in.I32(cloud_.direction) || !in.I32(cloud_.spread) || !in.I32(cloud_.sizeClass)) {
            LogError("map %s: file ends inside the cloud block", name);
            return false;
        }
        for (int32_t& u : cloud_.unused)
            if (!in.I32(u)) return false;
        const CloudValues values{cloud_.pictureSet, cloud_.spacing, cloud_.direction, cloud_.spread,
                                 cloud_.sizeClass};
        clouds_ = std::make_unique<CloudLayer>(values, width_, height_, loader_, ClockSeed(platform::NowMs()));
        clouds_->Setup();
        info_.stateFlags |= kMapInfoClouds;
    }

    // The small map is optional: a missing or unreadable file only leaves the flag off and the map
    // still loads.
    if (version_ >= 0x10001) {
        std::vector<uint8_t> smp;
        if (ReadGameFileBytes(base + ".smp", smp)) {
            smallMap_ = std::make_unique<SmallMap>();
            ByteReader sin(smp.data(), smp.size());
            const int read = smallMap_->Read(sin, (base + ".smp").c_str());
            if (read == 1) {
                info_.stateFlags |= kMapInfoSmallMap;
                if (smallMap_->mapWidth > 0 && smallMap_->mapHeight > 0) {
                    // Map pixels per small map pixel: a map 4096 wide with a small map 256 wide
                    // gives 16. The sizes are tested first to avoid dividing by zero.
                    smallMap_->scaleX = float(width_) / float(smallMap_->mapWidth);
                    smallMap_->scaleY = float(height_) / float(smallMap_->mapHeight);
                    info_.smallMapScaleX = smallMap_->scaleX;
                    info_.smallMapScaleY = smallMap_->scaleY;
                } else {
                    info_.stateFlags &= ~kMapInfoSmallMap;
                }
            } else {
                smallMap_.reset();
                info_.stateFlags &= ~kMapInfoSmallMap;
            }
        } else {
            info_.stateFlags &= ~kMapInfoSmallMap;
        }
    }

    if ((flags_ & kMapHasAreas) && version_ >= 0x10004) {
        int32_t unused[2], count;
        if (!in.I32(unused[0]) || !in.I32(unused[1]) || !in.I32(count)) return false;
        const uint64_t each = kAreaRecordSize + (version_ <= 0x20001 ? 16 : 0);
        if (!Fits(in, count, each)) {
            LogError("map %s: %d labelled areas do not fit the file", name, count);
            return false;
        }
        areas_.resize(count > 0 ? size_t(count) : 0);
        for (MapArea& a : areas_) {
            if (version_ <= 0x20001) in.Skip(16);
            in.I32(a.x);
            in.I32(a.y);
            in.I32(a.width);
            in.I32(a.height);
            in.Bytes(a.name, sizeof a.name);
            // Forces an end on names that fill all 256 bytes, so they can be used as C strings.
            a.name[sizeof a.name - 1] = 0;
        }
    }

    if ((flags_ & kMapHasSounds) && version_ >= 0x20000) {
        int32_t count;
        if (!in.I32(count) || !Fits(in, count, kSoundRecordSize)) {
            LogError("map %s: sound sources do not fit the file", name);
            return false;
        }
        sounds_.resize(count > 0 ? size_t(count) : 0);
        for (MapSound& s : sounds_) {
            in.I32(s.x);
            in.I32(s.y);
            in.I32(s.outerRadius);
            in.I32(s.innerRadius);
            in.I32(s.intervalMs);
            in.I32(s.soundId);
        }
    }

    LoadRegionFile(base + ".prc", regions_);

    // With a detailed small map the area count is reported as 0 although the areas stay loaded, so
    // users of MapInfo must go by the count and not by the pointer.
    info_.areaCount = HasDetailedSmallMap() ? 0 : static_cast<int32_t>(areas_.size());
    info_.areas = areas_.empty() ? nullptr : areas_.data();
    info_.soundCount = static_cast<int32_t>(sounds_.size());
    info_.sounds = sounds_.empty() ? nullptr : sounds_.data();

    // The size has to be set before Read, because the gradient layer uses it to leave out pieces
    // that lie outside the map.
    gradients_.SetMapSize(width_, height_);
    if ((flags_ & kMapHasGradients) && version_ >= 0x20005 && !gradients_.Read(in, name)) return false;
    return true;
}

// The total goes to the legacy tiles as their animation time and starts again at 0 with each map.
// The clouds get only the step.
void GameMapMgr::Advance(int elapsedMs) {
    elapsedTotal_ += static_cast<uint32_t>(elapsedMs);
    if (clouds_) clouds_->SetStep(elapsedMs);
}

// Pictures and animated objects share one index range, pictures first. With 3 pictures, index 4 is
// animated object 1. An index outside both leaves out untouched and returns false.
bool GameMapMgr::GetObjectInfo(int index, MapObjectInfo& out) {
    if (index < 0) return false;
    if (index < pictureCount_) {
        const MapPictureObject& o = pictures_[size_t(index)];
        out = {o.x, o.y, 0, o.width, o.height, o.frameCount, 0, 0, o.extra[1]};
        return true;
    }
    index -= pictureCount_;
    if (index < animCount_) {
        const MapAnimRecord& r = anims_[size_t(index)].record;
        // The frame time is read as a signed 16-bit value but means an unsigned one: a stored -1
        // is reported as 65535.
        out = {r.left, r.top, r.elevation, r.width, r.height, r.frameCount, int32_t(uint16_t(r.frameTime)),
               r.resourceId, r.order};
        return true;
    }
    return false;
}

// Rebuilds the list in a member vector, so the pointer handed out is good only until the next call
// to this or to GetInfo.
int GameMapMgr::BuildObjectList(const MapObjectInfo** out) {
    objectList_.clear();
    const int count = pictureCount_ + animCount_;
    objectList_.resize(size_t(count));
    for (int i = 0; i < count; ++i) GetObjectInfo(i, objectList_[size_t(i)]);
    if (out) *out = objectList_.empty() ? nullptr : objectList_.data();
    return count;
}

// Makes the frames of an object available before GetObjectFrame is used, loading them on first
// need. Pictures came with the map and are always ready. For files before 0x10006 it returns 1
// without looking at whether the load during ReadBody succeeded.
int GameMapMgr::PrepareObject(int index) {
    if (index < 0 || index >= pictureCount_ + animCount_) return 0;
    if (index < pictureCount_) return 1;
    MapAnimObject& a = anims_[size_t(index - pictureCount_)];
    if (version_ >= 0x10006 && !a.loaded && !LoadObjectFrames(a, loader_)) return 0;
    return 1;
}

void GameMapMgr::ReleaseObject(int index) {
    if (index < pictureCount_ || index >= pictureCount_ + animCount_) return;
    MapAnimObject& a = anims_[size_t(index - pictureCount_)];
    // Frames of older files stay until Clear, because PrepareObject would not load them again.
    if (version_ >= 0x10006) FreeObjectFrames(a, loader_);
}

const ObjectFrameEntry* GameMapMgr::GetObjectFrame(int index, int frame) {
    if (index < 0 || frame < 0) return nullptr;
    if (index < pictureCount_) {
        const MapPictureObject& o = pictures_[size_t(index)];
        return frame < o.frameCount ? &o.entries[size_t(frame)] : nullptr;
    }
    index -= pictureCount_;
    if (index >= animCount_) return nullptr;
    const MapAnimObject& a = anims_[size_t(index)];
    // The frame count comes from the file, while entries hold what was actually loaded; both
    // limits are needed to stay inside the vector.
    if (frame >= a.record.frameCount || size_t(frame) >= a.entries.size()) return nullptr;
    return &a.entries[size_t(frame)];
}

// The returned record is a member and is updated in place; a later load or Clear changes what the
// caller sees.
const MapInfo* GameMapMgr::GetInfo() {
    info_.objectCount = BuildObjectList(&info_.objects);
    return &info_;
}

bool GameMapMgr::HasDetailedSmallMap() { return smallMap_ && smallMap_->version >= kDetailedSmallMapVersion; }

// The leading :: picks the free function. Without it the member of the same name would hide it.
int GameMapMgr::FindRegionAt(int x, int y) { return ::FindRegionAt(regions_, x, y); }

// The first region with the id wins if there are duplicates. On a miss the outputs are set to 0,
// unlike GetSmallMapViewPos, which leaves them alone.
bool GameMapMgr::GetRegionPos(int id, int* x, int* y) {
    for (const MapRegion& r : regions_)
        if (r.id == id) {
            if (x) *x = r.x;
            if (y) *y = r.y;
            return true;
        }
    if (x) *x = 0;
    if (y) *y = 0;
    return false;
}

bool GameMapMgr::GetSmallMapViewPos(int* x, int* y) {
    if (!smallMap_) return false;
    if (x) *x = smallMap_->lastX;
    if (y) *y = smallMap_->lastY;
    return true;
}

void GameMapMgr::DrawSmallMap(int screenX, int screenY, int sourceX, int sourceY, int width, int height,
                              unsigned tint, float zoom, IDisplay& display, unsigned backdrop) {
    if (!smallMap_) return;
    smallMap_->Draw(screenX, screenY, sourceX, sourceY, width, height, tint, zoom, display, backdrop);
}

// Draws exactly one layer per call; an unknown value draws nothing. The back layer clears the
// display, so it has to be drawn before the others.
void GameMapMgr::Draw(int viewX, int viewY, int viewWidth, int viewHeight, int layer, IDisplay& display) {
    display_ = &display;
    const int split = pieceSplit_, count = static_cast<int>(pieceAnims_.size());
    switch (layer) {
        case kMapLayerBack:
            display.Clear(cloud_.backdrop & 0xFFFFFF);
            pieceCache_.Load(pieceAnims_, 0, split, viewX, viewY, viewWidth, viewHeight, display, loader_);
            pieceCache_.Draw(pieceAnims_, 0, split, viewX, viewY, viewWidth, viewHeight, display);
            break;
        case kMapLayerSky: {
            if (!clouds_) break;
            bool sky = false;
            // Clouds are drawn only when a tile in view shows sky. The version decides which tile
            // layer exists and so which one is asked.
            if (version_ >= 0x20006 && tileGrid_)
                sky = tileGrid_->HasSkyInView(viewX, viewY, viewX + viewWidth, viewY + viewHeight);
            else if (version_ < 0x20006 && legacyTiles_)
                sky = legacyTiles_->HasSky(display, width_, height_, viewX, viewY);
            if (sky) clouds_->Draw(viewX, viewY, display.GetWidth(), display.GetHeight(), display);
            break;
        }
        case kMapLayerGround:
            if (version_ >= 0x20006) {
                if (tileGrid_) tileGrid_->Draw(display, viewX, viewY, 1.0f, 1.0f, 0);
                if (colourField_) colourField_->Draw(display, viewX, viewY, 1.0f, 1.0f, 0);
            } else if (legacyTiles_ && !background_) {
                // A background picture grid covers the diamonds: drawn alone.
                legacyTiles_->Draw(display, viewX, viewY, elapsedTotal_);
            }
            if (background_) background_->Draw(viewX, viewY, &display);
            // Load comes before Draw with the same range and view, so that the pictures needed for
            // this view are requested before they are drawn.
            pieceCache_.Load(pieceAnims_, split, count, viewX, viewY, viewWidth, viewHeight, display, loader_);
            pieceCache_.Draw(pieceAnims_, split, count, viewX, viewY, viewWidth, viewHeight, display);
            break;
        case kMapLayerGradients:
            // Negated view coordinates turn map positions into screen positions: a rectangle at
            // 700 with the view at 500 lands at 700 - 500 = 200.
            if (version_ >= 0x20005) gradients_.Draw(display, -viewX, -viewY);
            break;
        default:
            break;
    }
}
