/*
 * Turns the raw frames of a GIF into full-screen pictures, and those into RGB with alpha.
 * DecodeGifBytes has GifDecoder unpack the whole file, checks the memory the result will take,
 * then lays the frames in order over one canvas that carries the picture from frame to frame.
 * Pixels stay palette indices throughout; a parallel entry number, kept once a second colour table
 * turns up, says which table an index reads. GifFrameToRgb resolves both into colours when a
 * caller asks for a frame.
 */
#include "gfx/gif_image.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/file_mgr.h"
#include "gfx/gif_decoder.h"

namespace {

// Copies at most 768 bytes behind the leading 3, so colour i sits at offset 1 + 3 * i. A
// four-colour table fills bytes 1 to 12 and the rest stay 0, which lets any 8-bit index be looked
// up without a range check.
std::shared_ptr<const GifPalette> MakePalette(const std::vector<uint8_t>& rgb) {
    auto p = std::make_shared<GifPalette>();
    p->fill(0);
    (*p)[0] = 3;
    std::memcpy(p->data() + 1, rgb.data(), std::min<size_t>(rgb.size(), 768));
    return p;
}

// The composed picture: palette indices and, per pixel, which colour table
// they belong to.
struct Plane {
    std::vector<uint8_t> index;
    std::vector<uint16_t> source;
};

// Copies a frame's indices into a screen-sized plane at its position,
// clipped to the screen; transparent pixels are skipped when it has them.
void DrawFrame(Plane& target, int screenW, int screenH, const GifFrameRecord& r, uint16_t source) {
    // Clips at the right edge: on a screen 100 wide, a frame at left 90 with width 20 keeps 10
    // columns. A left of 150 is first cut to 100, which leaves 0 and an early return.
    const int w = std::min<int>(r.width, screenW - std::min<int>(r.left, screenW));
    const int h = std::min<int>(r.height, screenH - std::min<int>(r.top, screenH));
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) {
        // Rows step by the frame's full width, not the clipped w; otherwise the rows of a clipped
        // frame would be read from the wrong place.
        const uint8_t* src = &r.pixels[static_cast<size_t>(y) * r.width];
        const size_t at = static_cast<size_t>(r.top + y) * screenW + r.left;
        for (int x = 0; x < w; ++x) {
            if (r.transparent && src[x] == r.transparentIndex) continue;
            target.index[at + x] = src[x];
            if (!target.source.empty()) target.source[at + x] = source;
        }
    }
}

void FillFrameRect(Plane& target, int screenW, int screenH, const GifFrameRecord& r, uint8_t value) {
    const int w = std::min<int>(r.width, screenW - std::min<int>(r.left, screenW));
    const int h = std::min<int>(r.height, screenH - std::min<int>(r.top, screenH));
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) {
        const size_t at = static_cast<size_t>(r.top + y) * screenW + r.left;
        std::memset(&target.index[at], value, static_cast<size_t>(w));
        // Cleared pixels show the background, whose colours come from entry 0, whichever table
        // drew them before.
        if (!target.source.empty()) std::fill_n(&target.source[at], w, uint16_t{0});
    }
}

}  // namespace

GifImagePtr DecodeGifBytes(std::span<const uint8_t> bytes, const std::string& name) {
    GifDecoder decoder;
    if (!decoder.Open(bytes, true)) {
        LogError("GIF %s: %s", name.c_str(), decoder.Error().c_str());
        return nullptr;
    }
    const GifScreenDescriptor& screen = decoder.Screen();
    const int W = screen.width, H = screen.height;
    const size_t screenPixels = static_cast<size_t>(W) * static_cast<size_t>(H);
    {
        // The composed frames come on top of the decoded indices.
        int64_t indexBytes = 0;
        int tables = screen.globalTable ? 1 : 0;
        for (const GifFrameRecord& r : decoder.Frames()) {
            indexBytes += static_cast<int64_t>(r.pixels.size());
            tables += r.localTable ? 1 : 0;
        }
        // One index byte a pixel, plus a two-byte source once there are two tables. At 640 x 480,
        // 300 full-screen frames with one table take 92,160,000 composed and as many decoded
        // bytes, which fits; with two tables the composed part triples and the file is refused.
        const int64_t perPixel = tables > 1 ? 3 : 1;
        const int64_t composed = static_cast<int64_t>(screenPixels) * screen.frameCount * perPixel;
        if (composed + indexBytes > kGifMemoryBudget) {
            LogError("GIF %s: %d frames of %dx%d need %lld bytes, over the budget of %lld", name.c_str(),
                     screen.frameCount, W, H, static_cast<long long>(composed + indexBytes),
                     static_cast<long long>(kGifMemoryBudget));
            return nullptr;
        }
    }

    auto image = std::make_unique<GifImage>();
    image->width = screen.width;
    image->height = screen.height;
    image->background = screen.background;
    image->frameCount = screen.frameCount;
    if (screen.globalTable) image->globalPalette = MakePalette(screen.globalTableRgb);

    const auto& records = decoder.Frames();
    // Entry 0 is pushed even when the global table is null, so that the first local table can take
    // its place below.
    image->palettes.push_back(image->globalPalette);
    // Sources are tracked only once a second colour table shows up; until
    // then every pixel belongs to the first.
    Plane canvas{std::vector<uint8_t>(screenPixels, screen.background), {}};
    for (size_t i = 0; i < records.size(); ++i) {
        const GifFrameRecord& r = records[i];
        auto frame = std::make_unique<GifFrame>();
        uint16_t source = 0;
        if (r.localTable) {
            frame->palette = MakePalette(r.localTableRgb);
            if (!image->palettes[0]) {
                image->palettes[0] = frame->palette;  // colours the background too
            } else {
                // Entry numbers are 16 bits wide: with 65,536 entries present the next number
                // would wrap to 0.
                if (image->palettes.size() > 0xFFFF) {
                    LogError("GIF %s: too many colour tables", name.c_str());
                    return nullptr;
                }
                image->palettes.push_back(frame->palette);
                source = static_cast<uint16_t>(image->palettes.size() - 1);
                // Everything drawn up to now used entry 0, so zeros describe it correctly.
                if (canvas.source.empty()) canvas.source.assign(screenPixels, 0);
            }
        } else {
            frame->palette = image->globalPalette;
        }
        if (!frame->palette) {
            LogError("GIF %s: frame %zu has no colour table", name.c_str(), i);
            return nullptr;
        }
        Plane out;
        if (r.hasExtension) {
            // An opening frame with transparency turns the whole canvas to its transparent index,
            // so the area it does not cover gets alpha 0 instead of the background colour.
            if (i == 0 && r.transparent) std::fill(canvas.index.begin(), canvas.index.end(), r.transparentIndex);
            switch (r.disposal) {
                case 0:
                case 1:
                    DrawFrame(canvas, W, H, r, source);
                    out = canvas;
                    break;
                // The copy is taken between drawing and clearing: this frame is shown whole, and
                // the next one starts with the rectangle back at the background.
                case 2:
                    DrawFrame(canvas, W, H, r, source);
                    out = canvas;
                    FillFrameRect(canvas, W, H, r, screen.background);
                    break;
                // Drawn on the copy only, so the next frame starts from the canvas as it was
                // before this one.
                case 3:
                    out = canvas;
                    DrawFrame(out, W, H, r, source);
                    break;
                default:
                    out = canvas;
                    break;
            }
        } else {
            // Without a control extension the frame lies over the picture so
            // far but does not become part of it.
            out = canvas;
            DrawFrame(out, W, H, r, source);
        }
        frame->pixels = std::move(out.index);
        frame->sources = std::move(out.source);
        frame->hasTransparency = true;
        frame->transparentIndex = r.transparentIndex;
        frame->delay = r.delay;
        frame->left = frame->top = 0;
        frame->width = screen.width;
        frame->height = screen.height;
        image->frames.push_back(std::move(frame));
    }
    return image;
}

GifImagePtr DecodeGif(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!ReadGameFileBytes(name, bytes)) {
        LogError("GIF %s: cannot open the file", name.c_str());
        return nullptr;
    }
    return DecodeGifBytes(bytes, name);
}

void FreeGif(GifImagePtr& image) { image.reset(); }

int GifFrameToRgb(const GifImage* image, int frame, int& width, int& height, std::vector<uint8_t>& rgb,
                  std::vector<uint8_t>& alpha) {
    if (!image || frame < 0 || frame >= image->frameCount || frame >= static_cast<int>(image->frames.size()))
        return -1;
    const GifFrame* f = image->frames[static_cast<size_t>(frame)].get();
    if (!f || !f->palette) return -1;
    width = f->width;
    height = f->height;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // width and height are already written when this fails; rgb and alpha are still untouched.
    if (f->pixels.size() < n) return -1;
    rgb.resize(n * 3);
    alpha.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t idx = f->pixels[i];
        const GifPalette* table = f->palette.get();
        if (i < f->sources.size() && f->sources[i] < image->palettes.size() && image->palettes[f->sources[i]])
            table = image->palettes[f->sources[i]].get();
        std::memcpy(&rgb[i * 3], table->data() + 1 + idx * 3, 3);
        alpha[i] = (f->hasTransparency && idx == f->transparentIndex) ? 0 : 255;
    }
    return 0;
}
