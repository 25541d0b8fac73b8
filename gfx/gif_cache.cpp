/*
 * Hands out decoded GIFs by raw pointer while keeping ownership in slots_ or loose_. Get looks for
 * a live slot with the name and decodes only on a miss; Release finds the owner again by comparing
 * pointers, so each Get needs one matching Release.
 */
#include "gfx/gif_cache.h"

uint32_t GifNameHash(const char* name) {
    uint32_t h = 0;
    for (uint32_t i = 0; name && name[i]; ++i) {
        // Bytes from 0x80 up count as negative, and the arithmetic wraps at 32 bits. For "A" the
        // sum is 65 and h becomes 65 * -17 modulo 2^32 before the final XOR.
        int32_t ch = static_cast<signed char>(name[i]);
        uint32_t sum = h + (i + 1) * static_cast<uint32_t>(ch);
        h = (sum % 0x8000000Bu) * static_cast<uint32_t>(-17);
    }
    return h ^ 0x12345678u;
}

GifImage* GifCache::Get(const std::string& name, bool bypass) {
    if (bypass) {
        GifImagePtr image = DecodeGif(name);
        if (!image) return nullptr;
        loose_.push_back(std::move(image));
        return loose_.back().get();
    }
    const uint32_t hash = GifNameHash(name.c_str());
    Slot* freeSlot = nullptr;
    Slot* hit = nullptr;
    for (Slot& s : slots_) {
        if (s.refCount == 0)
            freeSlot = &s;
        else if (s.hash == hash && s.name == name)
            hit = &s;
    }
    if (hit) {
        ++hit->refCount;
        return hit->image.get();
    }
    GifImagePtr image = DecodeGif(name);
    if (!image) return nullptr;
    GifImage* result = image.get();
    // With no free slot, or a name over 255 bytes, the image goes to loose_, where later calls
    // cannot find it and decode again.
    if (freeSlot && name.size() <= kMaxNameLength) {
        freeSlot->name = name;
        freeSlot->hash = hash;
        freeSlot->refCount = 1;
        freeSlot->image = std::move(image);
    } else {
        loose_.push_back(std::move(image));
    }
    return result;
}

void GifCache::Release(GifImage*& image) {
    if (!image) return;
    for (Slot& s : slots_) {
        if (s.refCount > 0 && s.image.get() == image) {
            if (--s.refCount == 0) s = Slot{};
            image = nullptr;
            return;
        }
    }
    for (auto it = loose_.begin(); it != loose_.end(); ++it) {
        if (it->get() == image) {
            loose_.erase(it);
            break;
        }
    }
    image = nullptr;
}

void GifCache::Clear() {
    for (Slot& s : slots_) s = Slot{};
    loose_.clear();
}

int GifCache::RefCount(const GifImage* image) const {
    for (const Slot& s : slots_)
        if (s.refCount > 0 && s.image.get() == image) return s.refCount;
    for (const auto& p : loose_)
        if (p.get() == image) return 1;
    return 0;
}
