/*
 * Keeps a list of colour gradient rectangles and draws them in one of two ways. For displayType 0,
 * large rectangles are cut into pieces, a worker thread renders each piece to a picture, and a
 * later Draw turns the picture into a surface; a piece therefore appears some frames after it
 * first comes into view. Other display types get shaded polygons directly and need no thread. The
 * entries, the queue and the generation counter are shared with the worker under lock_, while
 * calls to the display are left to Draw and Clear.
 */
#include "gfx/map/gradient_layer.h"

#include <algorithm>
#include <climits>

#include "gfx/frame_clock.h"
#include "core/byte_reader.h"
#include "core/log.h"
#include "display/include/display.h"
#include "gfx/pixel.h"
#include "platform/clock.h"
#include "platform/thread.h"

// Blends red, green and blue one by one and takes the top byte from the first colour. The result
// is cut down, not rounded: from 0xFF000000 to 0x00FFFFFF at 0.5 each channel is 127.5 and becomes
// 127, giving 0xFF7F7F7F. The caller must keep t between 0 and 1, as it is not clamped here.
uint32_t BlendGradient(uint32_t first, uint32_t second, double t) {
    uint32_t out = first & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((first >> shift) & 0xFF), b = static_cast<int>((second >> shift) & 0xFF);
        const int v = static_cast<int>(a + (b - a) * t);
        out |= (static_cast<uint32_t>(v) & 0xFF) << shift;
    }
    return out;
}

// Directions 0 and 1 run left to right and right to left, 2 and 3 top to bottom and bottom to top.
// The last step stops just short of the second colour: at a height of 4 the blend values are 0,
// 0.25, 0.5 and 0.75. Other directions paint nothing.
ImagePtr RenderGradient(int width, int height, uint32_t first, uint32_t second, int direction) {
    ImagePtr image = MakeImage(width, height, kImage8888);
    if (!image) return image;
    if (direction == 2 || direction == 3) {
        for (int i = 0; i < height; ++i) {
            const uint32_t c = BlendGradient(first, second, double(i) / height);
            const int row = direction == 2 ? i : height - 1 - i;
            for (int x = 0; x < width; ++x) Pixel32(image.get(), x, row) = c;
        }
    } else if (direction == 0 || direction == 1) {
        // All rows are alike, so one line is blended and then copied; the blending is done width
        // times rather than once per pixel.
        std::vector<uint32_t> line(static_cast<size_t>(width));
        for (int i = 0; i < width; ++i)
            line[static_cast<size_t>(direction == 0 ? i : width - 1 - i)] =
                BlendGradient(first, second, double(i) / width);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Pixel32(image.get(), x, y) = line[static_cast<size_t>(x)];
    }
    return image;
}

GradientLayer::GradientLayer(int displayType) : displayType_(displayType) {
    // Started in the body, when all members already exist, because Work uses the lock and the
    // queue at once.
    if (displayType_ == 0) worker_ = platform::StartThread([this] { Work(); });
}

GradientLayer::~GradientLayer() {
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Set under the lock so that the worker cannot check the flag, miss the change and
            // then go to sleep for good.
            stop_ = true;
        }
        signal_.notify_all();
        // The worker sees the stop flag between rectangles, not inside one:
        // the join waits at most for the render of one piece (512 x 512 at
        // most), short enough; it is never killed.
        worker_.join();
    }
    // Surfaces belong to the display that made them; the map object clears
    // the layer through that display before it is destroyed.
    entries_.clear();
}

namespace {

// The pieces [first, last) of a cut rectangle at `at` of `extent` pixels that
// reach into [0, limit) (a limit of 0 or less: all of them).
void PieceRange(int32_t at, int64_t pieces, int32_t limit, int64_t& first, int64_t& last) {
    constexpr int64_t kPiece = GradientLayer::kPieceSize;
    // With at = -1300, a limit of 1000 and pieces of 512, first is 1300 / 512 = 2, as pieces 0 and
    // 1 end left of 0. The end is (1000 + 1300 + 511) / 512 = 5, as piece 5 would start at 1260.
    // Both are capped by the number of pieces, and a rectangle wholly outside gives an empty
    // range. The 64-bit negation also holds for the smallest 32-bit value.
    first = 0;
    last = pieces;
    if (limit <= 0) return;
    if (at < 0) first = std::min<int64_t>(pieces, -int64_t{at} / kPiece);
    last = at >= limit ? 0 : std::min<int64_t>(pieces, (int64_t{limit} - at + kPiece - 1) / kPiece);
}

}  // namespace

// Returns false only when the list is full; pieces added before that point stay. A rectangle
// dropped for another reason still returns true, so Read carries on.
bool GradientLayer::Append(const GradientRect& r) {
    if (displayType_ != 0) {
        if (entries_.size() >= kMaxEntries) return false;
        entries_.push_back({r.x, r.y, r.width, r.height, r.first, r.second, r.direction, 1, nullptr, 0, 0});
        return true;
    }
    // The worker reads entries_ too, and push_back may move the whole vector.
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.size() >= kMaxEntries) return false;
    if (r.width <= kPieceSize && r.height <= kPieceSize) {
        entries_.push_back({r.x, r.y, r.width, r.height, r.first, r.second, r.direction, 1, nullptr, 0, 0});
        return true;
    }
    if (r.direction > 3) return true;  // cannot be cut: dropped
    // Counts in 64 bits: a width near INT32_MAX overflows the rounding up.
    const int64_t cols = (int64_t{r.width} + kPieceSize - 1) / kPieceSize;
    const int64_t rows = (int64_t{r.height} + kPieceSize - 1) / kPieceSize;
    int64_t col0, col1, row0, row1;
    // Only pieces that touch the map are kept, which stops a huge rectangle from filling the list
    // with parts nobody can see.
    PieceRange(r.x, cols, mapWidth_, col0, col1);
    PieceRange(r.y, rows, mapHeight_, row0, row1);
    const bool horizontal = r.direction < 2;
    for (int64_t row = row0; row < row1; ++row) {
        for (int64_t col = col0; col < col1; ++col) {
            if (entries_.size() >= kMaxEntries) return false;
            const int64_t ox = col * kPieceSize, oy = row * kPieceSize;
            GradientRect p;
            p.x = static_cast<int32_t>(r.x + ox);
            p.y = static_cast<int32_t>(r.y + oy);
            p.width = static_cast<int32_t>(std::min<int64_t>(kPieceSize, r.width - ox));
            p.height = static_cast<int32_t>(std::min<int64_t>(kPieceSize, r.height - oy));
            p.direction = r.direction;
            // Each piece's colours come from the start of the whole
            // rectangle; reversed directions are reversed per piece.
            const int64_t off = horizontal ? ox : oy, total = horizontal ? r.width : r.height;
            const bool last = horizontal ? col == cols - 1 : row == rows - 1;
            // For direction 0 and a width of 1200, the second piece starts at 512 / 1200. Because
            // rendering stops one step before its second colour, the next piece begins exactly
            // where this one would have arrived and no seam shows.
            p.first = BlendGradient(r.first, r.second, double(off) / double(total));
            // The last piece ends on the true second colour; adding a full piece size there could
            // push the blend past 1, as in 1536 / 1200.
            p.second = last ? r.second : BlendGradient(r.first, r.second, double(off + kPieceSize) / double(total));
            entries_.push_back({p.x, p.y, p.width, p.height, p.first, p.second, p.direction, 1, nullptr, 0, 0});
        }
    }
    return true;
}

bool GradientLayer::Read(ByteReader& in, const char* name) {
    int32_t count;
    if (!in.I32(count)) {
        LogError("map %s: file ends before the gradient rectangles", name);
        return false;
    }
    if (count <= 0) return true;
    // 25 bytes per rectangle: six 32-bit values and one byte for the direction. The product is
    // taken in 64 bits and cannot overflow. After this check the reads in the loop need no test.
    if (uint64_t(count) * 25 > in.Remaining()) {
        LogError("map %s: %d gradient rectangles do not fit the file", name, count);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        GradientRect r;
        in.I32(r.x);
        in.I32(r.y);
        in.I32(r.width);
        in.I32(r.height);
        in.U32(r.first);
        in.U32(r.second);
        in.U8(r.direction);
        if (r.width < 0 || r.height < 0 || int64_t{r.x} + r.width > INT32_MAX ||
            int64_t{r.y} + r.height > INT32_MAX) {
            LogError("map %s: gradient rectangle %d at %d,%d size %dx%d refused", name, i, r.x, r.y, r.width,
                     r.height);
            // All 25 bytes have been consumed by now, so skipping one bad rectangle keeps the
            // stream aligned.
            continue;
        }
        if (!Append(r)) {
            LogError("map %s: more than %zu gradient pieces; rectangles from %d on dropped", name, kMaxEntries, i);
            // Steps over what is left so the reader ends behind the section: of 10 rectangles, a
            // stop at index 3 leaves 6 x 25 = 150 bytes. The map still loads, with fewer
            // gradients.
            in.Skip(size_t(count - 1 - i) * 25);
            break;
        }
    }
    return true;
}

// Writes the layout that Read expects. Disabled entries are left out, so they are counted first.
// Rectangles that were cut are written as their separate pieces.
void GradientLayer::Write(ByteWriter& out) const {
    uint32_t count = 0;
    for (const GradientRect& r : entries_) count += r.enabled ? 1 : 0;
    out.U32(count);
    for (const GradientRect& r : entries_) {
        if (!r.enabled) continue;
        out.I32(r.x);
        out.I32(r.y);
        out.I32(r.width);
        out.I32(r.height);
        out.U32(r.first);
        out.U32(r.second);
        out.U8(r.direction);
    }
}

// The offsets are added to map positions to get screen positions, in 64 bits so that far-off
// rectangles do not wrap around into view.
void GradientLayer::Draw(IDisplay& display, int offsetX, int offsetY) {
    const int screenW = display.GetWidth(), screenH = display.GetHeight();
    if (displayType_ != 0) {
        for (const GradientRect& e : entries_) {
            if (!e.enabled) continue;
            const int64_t x = int64_t{e.x} + offsetX, y = int64_t{e.y} + offsetY;
            if (x > screenW || y > screenH || x + e.width <= 0 || y + e.height <= 0) continue;
            // Corners go clockwise from the top left, and the colours below follow the same order.
            // Direction 0 therefore gives the first colour to corners 0 and 3, the left edge.
            const float pts[8] = {float(x), float(y), float(x + e.width), float(y),
                                  float(x + e.width), float(y + e.height), float(x), float(y + e.height)};
            unsigned c[4] = {0, 0, 0, 0};
            const unsigned a = e.first, b = e.second;
            switch (e.direction) {
                case 0: c[0] = a; c[1] = b; c[2] = b; c[3] = a; break;
                case 1: c[0] = b; c[1] = a; c[2] = a; c[3] = b; break;
                case 2: c[0] = a; c[1] = a; c[2] = b; c[3] = b; break;
                case 3: c[0] = b; c[1] = b; c[2] = a; c[3] = a; break;
                default: break;
            }
            display.DrawPolygonShaded(4, pts, c);
        }
        return;
    }
    visible_.clear();
    const uint32_t now = GetTick();
    bool wake = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        GradientRect& e = entries_[i];
        if (!e.enabled) continue;
        const int64_t x = int64_t{e.x} + offsetX, y = int64_t{e.y} + offsetY;
        if (x > screenW || y > screenH || x + e.width <= 0 || y + e.height <= 0) {
            // A surface is kept for a while after its piece leaves the view, so scrolling back
            // does not render it again. The time counts from the last Draw in which it was
            // visible.
            if (e.surface && now - e.lastUse > kKeepSurfaceMs) {
                display.ReleaseSurface(e.surface);
                // The worker looks at this field to decide whether a piece still needs rendering,
                // so it is changed under the lock.
                std::lock_guard<std::mutex> hold(lock_);
                e.surface = 0;
            }
            continue;
        }
        if (e.surface) {
            e.lastUse = now;
            visible_.push_back(static_cast<int>(i));
            continue;
        }
        std::lock_guard<std::mutex> hold(lock_);
        // A finished picture is handed to the display and then freed, so a piece holds either a
        // picture or a surface. If no surface could be made, the picture is gone as well and a
        // later Draw queues the piece again.
        if (e.image) {
            const int s = display.CreateSurface(e.image->width, e.image->height, e.image->format);
            if (s) display.UpdateSurface(s, 0, 0, e.image.get());
            e.image.reset();
            e.surface = s;
            e.lastUse = now;
            if (s) visible_.push_back(static_cast<int>(i));
        } else if (std::find(queue_.begin(), queue_.end(), static_cast<int>(i)) == queue_.end()) {
            queue_.push_back(static_cast<int>(i));
            wake = true;
        }
    }
    if (wake) signal_.notify_one();
    // Drawn after the loop and in list order, so where rectangles overlap the later one is on top.
    for (int i : visible_) {
        const GradientRect& e = entries_[static_cast<size_t>(i)];
        display.DrawSurface(static_cast<int>(int64_t{e.x} + offsetX), static_cast<int>(int64_t{e.y} + offsetY),
                            e.surface, 0, kNoTint);
    }
}

// Must be given the display that made the surfaces. After this, indices held by the worker no
// longer mean anything, which is what the generation counter is for.
void GradientLayer::Clear(IDisplay* display) {
    for (GradientRect& e : entries_)
        if (e.surface && display) display->ReleaseSurface(e.surface);
    std::lock_guard<std::mutex> hold(lock_);
    ++generation_;  // a rendering in progress is dropped when it finishes
    queue_.clear();
    entries_.clear();
    visible_.clear();
}

// Both tests are needed: a piece being rendered has already left the queue.
bool GradientLayer::Idle() {
    std::lock_guard<std::mutex> hold(lock_);
    return queue_.empty() && !busy_;
}

// Holds the lock all the time except while rendering, so Draw is never blocked for the length of a
// render.
void GradientLayer::Work() {
    // Rendering large gradients never delays the frame.
    if (!platform::LowerThreadPriority()) LogError("gradient layer: the worker runs at normal priority");
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        signal_.wait(hold, [this] { return stop_ || !queue_.empty(); });
        // Checked before the queue, so pieces still waiting are given up at shutdown.
        if (stop_) return;
        const int index = queue_.front();
        queue_.pop_front();
        if (index < 0 || static_cast<size_t>(index) >= entries_.size()) continue;
        const GradientRect& e = entries_[static_cast<size_t>(index)];
        // Draw can queue a piece again while it is being rendered, because its index has left the
        // queue by then. This check drops the second request.
        if (e.image || e.surface) continue;
        // Copy what the rendering needs; the entry may go away meanwhile.
        const int w = e.width, h = e.height, dir = e.direction;
        const uint32_t first = e.first, second = e.second;
        const uint64_t generation = generation_;
        busy_ = true;
        hold.unlock();
        ImagePtr image = RenderGradient(w, h, first, second, dir);
        if (image) DitherTo555(image.get());
        hold.lock();
        busy_ = false;
        if (stop_) return;
        // If Clear ran during the render, the same index may now belong to a rectangle of another
        // map. Comparing generations keeps the old picture from being put there.
        if (generation == generation_ && static_cast<size_t>(index) < entries_.size()) {
            GradientRect& target = entries_[static_cast<size_t>(index)];
            if (!target.image && !target.surface) target.image = std::move(image);
        }
    }
}
