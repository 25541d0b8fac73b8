/*
 * Assembles the bytes of a GIF from frame descriptions: signature, screen descriptor and optional
 * global table, then for each frame an optional graphic control extension, an image descriptor, an
 * optional local table and LZW data, with a trailer at the end. Indices go through the LZW writer
 * unless a frame brings its own raw data, which is copied in as it stands. Sizes, offsets and
 * indices are not checked, so a test can describe a broken file as easily as a sound one.
 */
#pragma once
// Builds GIF files byte by byte for the decoder tests, including ones no
// sane encoder would write.
#include <cstdint>
#include <string>
#include <vector>

namespace gfxtest {

// LZW data (code size byte, sub-blocks, terminator) that sends every index as
// a literal code. clearEvery > 0 sends a clear code after that many codes so
// the table never grows past it; 0 never clears. Extra codes are appended
// after the indices (before the end code) when given.
inline std::vector<uint8_t> LiteralLzw(int minSize, const std::vector<uint8_t>& indices, int clearEvery,
                                       bool endCode = true, const std::vector<int>& extraCodes = {}) {
    const int clear = 1 << minSize;
    std::vector<uint8_t> bits;
    uint32_t acc = 0;
    int accBits = 0;
    int codeSize = minSize + 1;
    int next = clear + 2;
    bool firstAfterClear = true;
    // Packs codes low bit first: a new code goes above the bits still waiting in acc, and full
    // bytes leave from the bottom. At most 7 bits wait between calls.
    auto put = [&](int code) {
        acc |= static_cast<uint32_t>(code) << accBits;
        accBits += codeSize;
        while (accBits >= 8) {
            bits.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            accBits -= 8;
        }
    };
    // Counts table entries as the decoder will, to know when codes widen. With minSize 2, next
    // starts at 6; the first code after a clear adds no entry, the second makes next 7, the third
    // makes it 8, so the fourth is sent in 4 bits.
    auto emit = [&](int code) {
        put(code);
        if (code == clear) {
            codeSize = minSize + 1;
            next = clear + 2;
            firstAfterClear = true;
            return;
        }
        if (firstAfterClear) {
            firstAfterClear = false;
            return;
        }
        ++next;
        if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
    };
    emit(clear);
    int sinceClear = 0;
    std::vector<int> codes(indices.begin(), indices.end());
    codes.insert(codes.end(), extraCodes.begin(), extraCodes.end());
    for (int c : codes) {
        if (clearEvery > 0 && sinceClear == clearEvery) {
            emit(clear);
            sinceClear = 0;
        }
        emit(c);
        ++sinceClear;
    }
    // Goes through put, not emit, because the end code adds no table entry.
    if (endCode) put(clear + 1);
    if (accBits > 0) bits.push_back(static_cast<uint8_t>(acc));

    std::vector<uint8_t> out{static_cast<uint8_t>(minSize)};
    for (size_t i = 0; i < bits.size(); i += 255) {
        size_t n = std::min<size_t>(255, bits.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), bits.begin() + static_cast<long>(i), bits.begin() + static_cast<long>(i + n));
    }
    out.push_back(0);
    return out;
}

struct GifFrameShape {
    int left = 0, top = 0, width = 0, height = 0;
    // In stored order: an interlaced frame needs its rows already arranged by pass.
    std::vector<uint8_t> indices;
    std::vector<uint8_t> localPalette;  // RGB triples; empty = none
    bool interlace = false;
    bool gce = false;
    int disposal = 0;
    bool transparent = false;
    int transparentIndex = 0;
    int minSize = 2;
    std::vector<uint8_t> rawLzw;  // replaces the generated data when set
};

inline void Put16(std::vector<uint8_t>& v, int x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

// Size field n for a table of 2 << n entries: 0 for up to 2 colours, 1 for 4, 2 for 5, 7 for 256.
inline int TableBits(size_t colours) {
    int bits = 0;
    while ((2u << bits) < colours) ++bits;
    return bits;
}

inline std::vector<uint8_t> BuildGif(int width, int height, const std::vector<uint8_t>& globalPalette,
                                     const std::vector<GifFrameShape>& frames, int background = 0,
                                     const char* version = "89a") {
    std::vector<uint8_t> g{'G', 'I', 'F'};
    g.insert(g.end(), version, version + 3);
    Put16(g, width);
    Put16(g, height);
    const size_t globalColours = globalPalette.size() / 3;
    int gbits = TableBits(globalColours);
    g.push_back(static_cast<uint8_t>((globalColours ? 0x80 : 0) | 0x70 | gbits));
    g.push_back(static_cast<uint8_t>(background));
    g.push_back(0);
    if (globalColours) {
        g.insert(g.end(), globalPalette.begin(), globalPalette.end());
        // Pads with zeros to the size the field promises: 3 colours take 9 bytes, the table 12, so
        // 3 bytes are added.
        g.resize(g.size() + (size_t(2) << gbits) * 3 - globalPalette.size(), 0);
    }
    for (const GifFrameShape& f : frames) {
        if (f.gce) {
            g.insert(g.end(), {0x21, 0xF9, 4});
            g.push_back(static_cast<uint8_t>((f.disposal & 7) << 2 | (f.transparent ? 1 : 0)));
            g.insert(g.end(), {10, 0});
            g.push_back(static_cast<uint8_t>(f.transparentIndex));
            g.push_back(0);
        }
        g.push_back(0x2C);
        Put16(g, f.left);
        Put16(g, f.top);
        Put16(g, f.width);
        Put16(g, f.height);
        const size_t localColours = f.localPalette.size() / 3;
        int lbits = TableBits(localColours);
        g.push_back(static_cast<uint8_t>((localColours ? 0x80 | lbits : 0) | (f.interlace ? 0x40 : 0)));
        if (localColours) {
            g.insert(g.end(), f.localPalette.begin(), f.localPalette.end());
            g.resize(g.size() + (size_t(2) << lbits) * 3 - f.localPalette.size(), 0);
        }
        // Clears after 1 index for minSize 2 and after 5 for minSize 3, soon enough that codes
        // keep their starting width.
        std::vector<uint8_t> lzw = f.rawLzw.empty() ? LiteralLzw(f.minSize, f.indices, (1 << f.minSize) - 3) : f.rawLzw;
        g.insert(g.end(), lzw.begin(), lzw.end());
    }
    g.push_back(0x3B);
    return g;
}

}  // namespace gfxtest
