#pragma once
// A small cache of decoded GIFs: 32 slots keyed by a hash of the file name,
// each shared by reference count. Every image it hands out, cached or not,
// stays owned by the cache until it is released.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gif_image.h"

uint32_t GifNameHash(const char* name);

class GifCache {
public:
    static constexpr int kSlots = 32;
    static constexpr size_t kMaxNameLength = 255;

    GifCache() = default;
    GifCache(const GifCache&) = delete;
    GifCache& operator=(const GifCache&) = delete;

    // bypass: decode afresh and touch no slot. Otherwise a hit shares the
    // slot's image; a miss decodes and keeps the result in a free slot when
    // there is one. Null when the decode fails.
    GifImage* Get(const std::string& name, bool bypass);
    // Gives one reference back and nulls the caller's pointer; the last one
    // frees the image (and clears its slot).
    void Release(GifImage*& image);
    // Frees every image and clears every slot.
    void Clear();

    int RefCount(const GifImage* image) const;

private:
    struct Slot {
        std::string name;
        uint32_t hash = 0;
        int32_t refCount = 0;
        GifImagePtr image;
    };
    std::array<Slot, kSlots> slots_;
    std::vector<GifImagePtr> loose_;  // images handed out without a slot
};
