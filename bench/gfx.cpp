// Picture loading: a 20-frame 256x256 GIF decoded and composed, and a
// 64-frame sprite set read, from memory and from a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/file_mgr.h"
#include "gfx/gif_decoder.h"
#include "gfx/gif_image.h"
#include "core/byte_reader.h"
#include "gfx/sprite_set.h"

namespace {

// A plain GIF LZW encoder, enough to make realistic test data.
std::vector<uint8_t> EncodeLzw(const std::vector<uint8_t>& indices, int minSize) {
    // With minSize 8 the clear code is 256, the end code 257 and the first code free for a string
    // 258, and codes start 9 bits wide.
    const int clear = 1 << minSize;
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int accBits = 0, codeSize = minSize + 1, next = clear + 2;
    auto put = [&](int code) {
        // Codes are packed from the low bit up, so a new one goes above the bits still waiting. At
        // most 7 wait, so with a 12-bit code 19 bits are in use.
        acc |= uint32_t(code) << accBits;
        accBits += codeSize;
        while (accBits >= 8) {
            bytes.push_back(uint8_t(acc));
            acc >>= 8;
            accBits -= 8;
        }
    };
    std::unordered_map<uint32_t, int> table;
    put(clear);
    // The first index is read before the loop, so the input must hold at least one.
    int prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        // An index is under 256, so it fills the low 8 bits and each pair of prefix and index has
        // its own key.
        const uint32_t key = uint32_t(prefix) << 8 | indices[i];
        auto it = table.find(key);
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        put(prefix);
        table[key] = next++;
        // A decoder is one entry behind, so the width grows one entry late: at 9 bits, adding
        // entry 512 makes next 513, and only then do codes take 10 bits.
        if (next > (1 << codeSize) && codeSize < 12) ++codeSize;
        // Codes stop at 12 bits, so after entry 4095 the clear code goes out, still 12 bits wide,
        // before the table and width start again.
        if (next >= 4096) {
            put(clear);
            table.clear();
            codeSize = minSize + 1;
            next = clear + 2;
        }
        prefix = indices[i];
    }
    put(prefix);
    put(clear + 1);
    if (accBits) bytes.push_back(uint8_t(acc));
    std::vector<uint8_t> out{uint8_t(minSize)};
    // A sub-block's length is one byte, so 600 bytes become blocks of 255, 255 and 90; the zero
    // pushed afterwards ends the chain.
    for (size_t i = 0; i < bytes.size(); i += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
}

// 20 frames of 256x256 with 256 colours: a moving pattern with some noise.
const std::vector<uint8_t>& AnimatedGif() {
    static const std::vector<uint8_t> gif = [] {
        // Sizes are stored low byte first, so 0, 1 is 256. 0xF7 announces a global table of 256
        // colours, which the loop below must fill completely.
        std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a', 0, 1, 0, 1, 0xF7, 0, 0};
        for (int i = 0; i < 256; ++i) {
            g.push_back(uint8_t(i));
            g.push_back(uint8_t(255 - i));
            g.push_back(uint8_t(i * 7));
        }
        // The fixed seed gives the same bytes on each run, and it runs on across frames so their
        // noise differs.
        uint32_t seed = 12345;
        for (int f = 0; f < 20; ++f) {
            g.insert(g.end(), {0x21, 0xF9, 4, 0x04, 10, 0, 0, 0});  // disposal 1
            g.insert(g.end(), {0x2C, 0, 0, 0, 0, 0, 1, 0, 1, 0});
            std::vector<uint8_t> px(256 * 256);
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x) {
                    seed = seed * 1103515245 + 12345;
                    // About one pixel in eight gets noise, which breaks up the runs that LZW would
                    // otherwise pack into long strings. The sum wraps at 256.
                    const int noise = (seed >> 16) % 8 == 0 ? int(seed >> 24) : 0;
                    px[size_t(y) * 256 + x] = uint8_t(((x + f * 4) / 16 + (y / 16)) * 9 + noise);
                }
            }
            std::vector<uint8_t> lzw = EncodeLzw(px, 8);
            g.insert(g.end(), lzw.begin(), lzw.end());
        }
        g.push_back(0x3B);
        return g;
    }();
    return gif;
}

// 64 frames of 128x128 in 64x64 pieces of 4-4-4-4 pixels.
const std::vector<uint8_t>& SpriteSetFile() {
    static const std::vector<uint8_t> file = [] {
        SpriteSetPtr set = CreateSpriteSet(64, 64, 128, 128, 64);
        int n = 0;
        for (ImagePtr& piece : set->pieces) {
            piece = MakeImage(64, 64, 1);
            uint8_t* px = ImagePixels(piece.get());
            // The fill covers whole rows by pitch, and n shifts each piece's bytes by one from the
            // piece before.
            for (int i = 0; i < piece->pitch * piece->height; ++i) px[i] = uint8_t(i * 31 + n);
            ++n;
        }
        std::vector<uint8_t> bytes;
        if (!EncodeSpriteSet(*set, bytes)) std::abort();
        return bytes;
    }();
    return file;
}

void BM_DecodeGif20x256(benchmark::State& state) {
    const std::vector<uint8_t>& gif = AnimatedGif();
    for (auto _ : state) {
        GifImagePtr image = DecodeGifBytes(gif, "bench.gif");
        if (!image || image->frameCount != 20) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image);
    }
    // The rate counts compressed GIF bytes, not decoded pixels.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gif.size()));
}
BENCHMARK(BM_DecodeGif20x256)->Unit(benchmark::kMillisecond);

void BM_GifToSpriteSet20x256(benchmark::State& state) {
    const std::vector<uint8_t>& gif = AnimatedGif();
    for (auto _ : state) {
        SpriteSetPtr set = GifBytesToSpriteSet(gif, "bench.gif");
        if (!set) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(BM_GifToSpriteSet20x256)->Unit(benchmark::kMillisecond);

void BM_ReadSpriteSet64Frames(benchmark::State& state) {
    const std::vector<uint8_t>& file = SpriteSetFile();
    for (auto _ : state) {
        SpriteSetPtr set = ReadSpriteSetBytes(file, "bench.gsa");
        if (!set || set->frameCount != 64) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(set);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadSpriteSet64Frames)->Unit(benchmark::kMicrosecond);

void BM_LoadSpriteSetFile64Frames(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() / "yx_bench_64.gsa").string();
    const std::vector<uint8_t>& file = SpriteSetFile();
    // The file is written before the timed loop and removed after it, so only loading is measured.
    if (!WriteDiskFile(path, file.data(), file.size())) {
        state.SkipWithError("cannot write the file");
        return;
    }
    for (auto _ : state) {
        SpriteSetPtr set = LoadSpriteSet(path);
        if (!set) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(set);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadSpriteSetFile64Frames)->Unit(benchmark::kMicrosecond);

}  // namespace


namespace {
void BM_GifLzwOnly20x256(benchmark::State& state) {
    const std::vector<uint8_t>& gif = AnimatedGif();
    for (auto _ : state) {
        // A new decoder each pass means that no state carries over; no GifImage or sprite set is
        // asked for here.
        GifDecoder d;
        if (!d.Open(gif, true)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_GifLzwOnly20x256)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
