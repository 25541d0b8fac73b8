/*
 * Decodes GIF files into frame records of palette indices. Open checks the header, walks all
 * blocks once through CountFrames without unpacking pixels, and then either decodes every frame at
 * once or leaves that to NextFrame, one frame per call. Both ways go through ParseUntilFrame,
 * which reads blocks up to the next image and calls DecodeGifLzw and, for interlaced images,
 * Deinterlace. A graphic control extension waits in pending_ until the image it belongs to
 * arrives.
 */
#include "gfx/gif_decoder.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"

namespace {

constexpr int kMaxCodes = 4096;

// Skips data sub-blocks up to and including the 0 terminator.
bool SkipSubBlocks(ByteReader& in) {
    for (;;) {
        uint8_t size;
        if (!in.U8(size)) return false;
        if (size == 0) return true;
        if (!in.Skip(size)) return false;
    }
}

// Interlaced rows arrive in four passes; put them back in picture order.
void Deinterlace(std::vector<uint8_t>& pixels, int width, int height) {
    if (height < 2 || width < 1) return;
    std::vector<uint8_t> ordered(pixels.size());
    // With 10 rows the stream holds rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9; src walks
    // through them in that order while y gives the place in the picture.
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    size_t src = 0;
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < height; y += kStep[pass]) {
            std::memcpy(&ordered[static_cast<size_t>(y) * width], &pixels[src], static_cast<size_t>(width));
            src += static_cast<size_t>(width);
        }
    }
    pixels.swap(ordered);
}

}  // namespace

// pos enters at the code size byte and leaves just past the sub-block terminator. The result is
// true as well when the data ends early; the pixels not reached then keep the fill value.
bool DecodeGifLzw(std::span<const uint8_t> bytes, size_t& pos, int width, int height, uint8_t fill,
                  std::vector<uint8_t>& out, std::string& error) {
    ByteReader in(bytes);
    in.Seek(pos);
    uint8_t minSize;
    if (!in.U8(minSize)) {
        error = "file ends before the LZW code size";
        return false;
    }
    // A table of 4096 codes has room for the clear and end codes only up to 11.
    if (minSize < 1 || minSize > 11) {
        error = "LZW code size " + std::to_string(minSize) + " out of range";
        return false;
    }
    // Gather the sub-blocks into one run of bits.
    std::vector<uint8_t> data;
    for (;;) {
        uint8_t size;
        const uint8_t* block;
        if (!in.U8(size) || !in.View(size, block)) {
            error = "file ends inside the LZW data";
            return false;
        }
        if (size == 0) break;
        data.insert(data.end(), block, block + size);
    }
    // Set before any code is decoded, so bytes left over after the end code are passed over and
    // the caller goes on at the next block.
    pos = in.Pos();
    // Counted before the padding is added, so that the padding bits are never taken for codes.
    const size_t totalBits = data.size() * 8;
    data.resize(data.size() + 4, 0);  // lets a code be read as one 32-bit window

    const size_t outMax = static_cast<size_t>(width) * static_cast<size_t>(height);
    out.assign(outMax, fill);

    // Each code's string is stored as a link to its shorter prefix plus its last byte. first saves
    // walking the chain for the first byte, and length tells how much room the string needs.
    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t first[kMaxCodes];
    uint16_t length[kMaxCodes];
    // For a code size of 2 the literals are 0 to 3, clear is 4, end is 5, the first free entry is
    // 6 and codes start 3 bits wide.
    const int clear = 1 << minSize;
    const int end = clear + 1;
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = first[i] = static_cast<uint8_t>(i);
        length[i] = 1;
    }
    int codeSize = minSize + 1;
    int next = clear + 2;
    int prev = -1;
    size_t bit = 0;
    size_t outPos = 0;

    for (;;) {
        if (bit + static_cast<size_t>(codeSize) > totalBits) return true;  // data ran out: done
        const uint8_t* p = &data[bit >> 3];
        // Three bytes are enough: a code starts at most 7 bits into the first byte and is at most
        // 12 bits long, 19 bits in all.
        uint32_t window = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
        int code = static_cast<int>((window >> (bit & 7)) & ((1u << codeSize) - 1));
        bit += static_cast<size_t>(codeSize);

        if (code == clear) {
            codeSize = minSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        // Right after a clear code, or at the start, there is no previous string to extend, so the
        // code is written as a pixel and adds no table entry.
        if (prev < 0) {
            if (code > clear) {
                error = "first LZW code " + std::to_string(code) + " is not a literal";
                return false;
            }
            if (outPos >= outMax) {
                error = "LZW data overruns the frame";
                return false;
            }
            out[outPos++] = static_cast<uint8_t>(code);
            prev = code;
            continue;
        }
        if (code == end) return true;
        // A code equal to next is allowed: it names the entry about to be made. With code size 2,
        // the codes 4, 1, 6, 5 make entry 6 from the string of 1 plus its own first byte, and the
        // output is 1, 1, 1.
        if (code > next) {
            error = "LZW code " + std::to_string(code) + " is not in the table";
            return false;
        }
        if (next >= kMaxCodes) {
            error = "LZW table full without a clear code";
            return false;
        }
        // The new entry is the previous string plus the first byte of this
        // one; for the code being defined right now that is the previous
        // string's own first byte.
        prefix[next] = static_cast<uint16_t>(prev);
        suffix[next] = code == next ? first[prev] : first[code];
        first[next] = first[prev];
        length[next] = static_cast<uint16_t>(length[prev] + 1);
        ++next;

        size_t len = length[code];
        // outPos never exceeds outMax, so the subtraction cannot wrap.
        if (len > outMax - outPos) {
            error = "LZW data overruns the frame";
            return false;
        }
        int c = code;
        // The chain runs from the last byte to the first, so the string is filled in from its end.
        for (size_t i = len; i-- > 0;) {
            out[outPos + i] = suffix[c];
            c = prefix[c];
        }
        outPos += len;
        // The width grows as soon as the next free entry no longer fits: with 3-bit codes, when
        // next reaches 8. It stays at 12 bits from then on.
        if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        prev = code;
    }
}

bool GifDecoder::Fail(const std::string& why) {
    // The first reason is kept, so callers can pass error_ back through Fail, or add a vaguer
    // message, without losing the precise one.
    if (error_.empty()) error_ = why;
    return false;
}

// Reads blocks from pos up to and including the next image. pos moves on only for a frame or at
// the end, where running out of bytes counts the same as the trailer 0x3B. With decode false the
// pixels and the local colour table are left out of the record.
GifDecoder::Step GifDecoder::ParseUntilFrame(size_t& pos, GifFrameRecord& record, bool decode) {
    ByteReader in(bytes_);
    in.Seek(pos);
    for (;;) {
        uint8_t tag;
        if (!in.U8(tag) || tag == 0x3B) {
            pos = in.Pos();
            return Step::kEnd;
        }
        // Zero bytes between blocks are skipped as padding.
        if (tag == 0) continue;
        if (tag == 0x21) {
            uint8_t label;
            if (!in.U8(label)) return Fail("file ends inside an extension"), Step::kFail;
            if (label == 0xF9) {
                for (;;) {
                    uint8_t size;
                    const uint8_t* b;
                    if (!in.U8(size) || !in.View(size, b))
                        return Fail("file ends inside an extension"), Step::kFail;
                    if (size == 0) break;
                    // Sub-blocks of another size are passed over. A later extension replaces an
                    // earlier one that has not met its image yet.
                    if (size == 4) {
                        pending_ = GifFrameRecord{};
                        pending_.hasExtension = true;
                        // A flags byte of 0x09 gives disposal 2, no user input and a transparent
                        // index in use.
                        pending_.disposal = (b[0] >> 2) & 7;
                        pending_.userInput = (b[0] >> 1) & 1;
                        pending_.transparent = b[0] & 1;
                        pending_.delay = static_cast<uint16_t>(b[1] | b[2] << 8);
                        pending_.transparentIndex = b[3];
                        pendingSet_ = true;
                    }
                }
            } else if (label == 0x01 || label == 0xFE || label == 0xFF) {
                if (!SkipSubBlocks(in)) return Fail("file ends inside an extension"), Step::kFail;
            } else {
                return Fail("unknown extension label " + std::to_string(label)), Step::kFail;
            }
            continue;
        }
        if (tag != 0x2C) return Fail("unknown block " + std::to_string(tag)), Step::kFail;

        GifFrameRecord r;
        uint8_t packed;
        if (!in.U16(r.left) || !in.U16(r.top) || !in.U16(r.width) || !in.U16(r.height) || !in.U8(packed))
            return Fail("file ends inside an image descriptor"), Step::kFail;
        r.localTable = packed & 0x80;
        r.interlace = packed & 0x40;
        r.sort = packed & 0x20;
        // The low three bits hold an exponent: 7 means 256 colours and so 768 table bytes.
        r.localTableSize = 1 << ((packed & 7) + 1);
        if (r.localTable) {
            const uint8_t* t;
            // The view also moves the reader past the table, so it is needed even when only
            // counting.
            if (!in.View(static_cast<size_t>(r.localTableSize) * 3, t))
                return Fail("file ends inside a local colour table"), Step::kFail;
            if (decode) r.localTableRgb.assign(t, t + r.localTableSize * 3);
        }
        if (pendingSet_) {
            r.hasExtension = true;
            r.disposal = pending_.disposal;
            r.userInput = pending_.userInput;
            r.transparent = pending_.transparent;
            r.delay = pending_.delay;
            r.transparentIndex = pending_.transparentIndex;
            // The extension applies to one image only; the next one starts without it unless it
            // brings its own.
            pendingSet_ = false;
        }
        size_t at = in.Pos();
        if (!decode) {
            uint8_t minSize;
            if (!in.U8(minSize) || !SkipSubBlocks(in))
                return Fail("file ends inside the LZW data"), Step::kFail;
            pos = in.Pos();
            record = std::move(r);
            return Step::kFrame;
        }
        // Two 16-bit sides can multiply to more than 32 signed bits hold, hence the 64-bit
        // product. It is checked before DecodeGifLzw allocates the pixels.
        int64_t pixels = int64_t{r.width} * r.height;
        if (pixels > kGifMaxPixels) return Fail("frame of " + std::to_string(r.width) + "x" +
                                                std::to_string(r.height) + " is larger than " +
                                                std::to_string(kGifMaxPixels) + " pixels"), Step::kFail;
        // Adds up over calls, so decoding all frames is limited by their total; NextFrame sets it
        // back to 0 for each streamed frame.
        budget_ += pixels;
        if (budget_ > kGifMemoryBudget)
            return Fail("frames of " + std::to_string(budget_) + " pixels in total exceed the budget of " +
                        std::to_string(kGifMemoryBudget) + " bytes"), Step::kFail;
        // Pixels a short stream leaves out stay unseen: transparent when the
        // frame has a transparent index, else the background.
        uint8_t fill = r.transparent ? r.transparentIndex : screen_.background;
        std::string why;
        // Works on the copy at, so pos still points to the old place if the frame fails.
        if (!DecodeGifLzw(bytes_, at, r.width, r.height, fill, r.pixels, why))
            return Fail(why), Step::kFail;
        if (r.interlace) Deinterlace(r.pixels, r.width, r.height);
        pos = at;
        record = std::move(r);
        return Step::kFrame;
    }
}

// Gives 0 if any block up to the end is malformed, so one bad block makes Open refuse the whole
// file; the reason is then in error_.
int GifDecoder::CountFrames() {
    size_t pos = dataStart_;
    int count = 0;
    GifFrameRecord scratch;
    for (;;) {
        Step s = ParseUntilFrame(pos, scratch, false);
        if (s == Step::kFail) return 0;
        if (s == Step::kEnd) break;
        ++count;
    }
    // An extension after the last image would otherwise be applied to the first frame of the
    // decoding pass.
    pendingSet_ = false;
    return count;
}

// Without decodeAll the decoder keeps only a view of bytes, so the caller must keep them alive and
// unchanged until Close. opened_ is set last, so a failed Open leaves the decoder closed and ready
// for another try.
bool GifDecoder::Open(std::span<const uint8_t> bytes, bool decodeAll) {
    if (opened_) return Fail("decoder already open");
    Close();
    error_.clear();
    screen_ = GifScreenDescriptor{};
    bytes_ = bytes;
    ByteReader in(bytes);
    const uint8_t* sig;
    if (!in.View(3, sig) || std::memcmp(sig, "GIF", 3) != 0) return Fail("not a GIF file");
    if (!in.Bytes(version_, 3)) return Fail("not a GIF file");
    version_[3] = 0;
    // Compared as text: "87a" and "89a" pass, while "90a" is refused.
    if (std::memcmp(version_, "89a", 3) > 0) return Fail(std::string("GIF version ") + version_ + " not supported");
    uint8_t packed;
    if (!in.U16(screen_.width) || !in.U16(screen_.height) || !in.U8(packed) || !in.U8(screen_.background) ||
        !in.U8(screen_.aspect))
        return Fail("file ends inside the screen descriptor");
    screen_.globalTable = packed & 0x80;
    screen_.colourResolution = ((packed >> 4) & 7) + 1;
    screen_.sort = packed & 0x08;
    screen_.globalTableSize = 1 << ((packed & 7) + 1);
    if (screen_.globalTable) {
        const uint8_t* t;
        if (!in.View(static_cast<size_t>(screen_.globalTableSize) * 3, t))
            return Fail("file ends inside the global colour table");
        screen_.globalTableRgb.assign(t, t + screen_.globalTableSize * 3);
    }
    if (int64_t{screen_.width} * screen_.height > kGifMaxPixels)
        return Fail("screen of " + std::to_string(screen_.width) + "x" + std::to_string(screen_.height) +
                    " is larger than " + std::to_string(kGifMaxPixels) + " pixels");
    dataStart_ = streamPos_ = in.Pos();
    screen_.frameCount = CountFrames();
    if (screen_.frameCount == 0) return Fail(error_.empty() ? "no frames" : error_);

    if (decodeAll) {
        frames_.reserve(static_cast<size_t>(screen_.frameCount));
        // The second pass starts again at the first block, this time with pixels.
        size_t pos = dataStart_;
        for (int i = 0; i < screen_.frameCount; ++i) {
            GifFrameRecord r;
            if (ParseUntilFrame(pos, r, true) != Step::kFrame) {
                frames_.clear();
                return Fail(error_.empty() ? "frame missing" : error_);
            }
            frames_.push_back(std::move(r));
        }
        decodedAll_ = true;
        bytes_ = {};  // all in memory now
    }
    opened_ = true;
    return true;
}

// The frames repeat endlessly. With all frames decoded, the pointer stays valid until the decoder
// is closed; when streaming it points to current_, which the next call overwrites.
const GifFrameRecord* GifDecoder::NextFrame() {
    if (!opened_) return nullptr;
    if (decodedAll_) {
        if (frames_.empty()) return nullptr;
        const GifFrameRecord* r = &frames_[nextIndex_];
        // With three frames the index runs 0, 1, 2, 0.
        nextIndex_ = (nextIndex_ + 1) % frames_.size();
        return r;
    }
    budget_ = 0;  // one frame at a time in this mode
    // The first try may meet the end of the file; the second then starts over at the first frame.
    // Two ends in a row mean there is nothing to show, and the decoder closes.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Step s = ParseUntilFrame(streamPos_, current_, true);
        if (s == Step::kFrame) return &current_;
        if (s == Step::kFail) {
            Close();
            return nullptr;
        }
        streamPos_ = dataStart_;  // after the trailer comes the first frame again
        pendingSet_ = false;
    }
    Close();
    return nullptr;
}

// Leaves error_ and screen_ alone, so the reason for a failure in NextFrame can still be read
// after it has closed the decoder. Open relies on this call to set budget_ and pending state back
// before it parses.
void GifDecoder::Close() {
    frames_.clear();
    current_ = GifFrameRecord{};
    pendingSet_ = false;
    opened_ = false;
    decodedAll_ = false;
    nextIndex_ = 0;
    budget_ = 0;
    bytes_ = {};
}
