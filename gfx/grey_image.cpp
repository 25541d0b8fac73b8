/*
 * Makes 16-bit grey copies of item icons, skill icons and screen areas, uploads them as display
 * surfaces and keeps those in three caches. The GetGrey functions look in their cache first and
 * refresh the entry's last use; on a miss they build the picture through MakeGreyImage and store
 * the surface only if one was made, so a failure is tried again on the next call. SweepGreyImages
 * drops entries left unused and ClearGreyImages drops them all, so callers should ask again
 * instead of holding on to a surface number.
 */
#include "gfx/grey_image.h"

#include <map>

#include "core/avatar_id.h"
#include "core/log.h"
#include "display/include/display.h"
#include "gfx/avatar_loader.h"
#include "gfx/frame_clock.h"
#include "gfx/pixel.h"
#include "gfx/resource_id.h"

namespace {

constexpr uint32_t kSweepMs = 2000;
constexpr uint32_t kUnusedMs = 10000;

struct GreyEntry {
    uint32_t lastUse;
    int surface;
};

struct GreyCaches {
    std::map<uint32_t, GreyEntry> items;
    std::map<uint64_t, GreyEntry> skills;  // skill id << 8 | level
    std::map<std::string, GreyEntry> named;
    uint32_t lastSweep = 0;
    GreyItemIconLookup lookup = nullptr;
};

GreyCaches& Caches() {
    static GreyCaches c;
    return c;
}

// Stands in while no lookup is set. Its -1 makes GetGreyItemIcon return 0 without caching, so
// icons can still appear once a real lookup is set.
int NoItemLookup(int) {
    static bool noted = false;
    if (!noted) {
        noted = true;
        LogMessage("grey item icons: item tables not available");
    }
    return -1;
}

// The weights add up to 32768, so white stays 255 and the result fits a byte. Pure red gives 9798
// * 255 / 32768 = 76.
uint8_t GreyOf(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>((9798 * r + 19235 * g + 3735 * b) / 32768);
}

int SurfaceFromGrey(IDisplay* display, const Image* grey) {
    const int surface = display->CreateSurface(grey->width, grey->height, grey->format);
    if (surface) display->UpdateSurface(surface, 0, 0, grey);
    return surface;
}

// The grey copy of an icon picture as a surface (the fall-back icon for a
// missing one); 0 when it cannot be made.
int GreyIconSurface(IDisplay* display, AvatarLoader* loader, int icon) {
    uint32_t id = static_cast<uint32_t>(MakeAvatarId(kResKindItem, static_cast<unsigned>(icon)));
    if (!loader->Exists(id)) id = static_cast<uint32_t>(MakeAvatarId(kResKindItem, kGreyFallbackIcon));
    // The frame is read only between RequestNow and Release, and Release runs even if no frame or
    // piece turns up and surface stays 0.
    loader->RequestNow(id);
    int surface = 0;
    const FrameInfo* frame = loader->GetFrame(id, 0, 0);
    if (frame && frame->piece)
        if (ImagePtr grey = MakeGreyImage(frame->piece.get())) surface = SurfaceFromGrey(display, grey.get());
    loader->Release(id);
    return surface;
}

}  // namespace

void SetGreyItemIconLookup(GreyItemIconLookup lookup) { Caches().lookup = lookup; }

ImagePtr MakeGreyImage(const Image* image) {
    if (!image) return nullptr;
    ImagePtr grey = MakeImage(image->width, image->height, kImage4444);
    if (!grey) return nullptr;
    if (image->format != kImage1555 && image->format != kImage4444) return grey;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            uint8_t a, r, g, b;
            uint8_t alpha;
            if (image->format == kImage4444) {
                UnpackArgb4444(Pixel16(image, x, y), &a, &r, &g, &b);
                alpha = static_cast<uint8_t>(Pixel16(image, x, y) >> 12);
            } else {
                UnpackArgb1555(Pixel16(image, x, y), &a, &r, &g, &b);
                // The colour key of the old 16-bit pictures is transparent; the alpha bit is not used.
                alpha = (r == 32 && g == 128 && b == 144) ? 0 : 15;
            }
            // Four bits are kept and go into red, green and blue alike: grey 76 becomes 4, stored
            // as 0xF444 when opaque.
            const uint8_t v = GreyOf(r, g, b) >> 4;
            Pixel16(grey.get(), x, y) = static_cast<uint16_t>((alpha << 12) | (v << 8) | (v << 4) | v);
        }
    }
    return grey;
}

int GetGreyItemIcon(IDisplay* display, AvatarLoader* loader, int itemTypeId, int variant) {
    GreyCaches& c = Caches();
    // Type id in the low 24 bits, variant in the top 8: type 5, variant 2 gives 0x02000005. Type
    // ids must stay below 2^24, or two of them could share an entry.
    const uint32_t key = (static_cast<uint32_t>(itemTypeId) & 0xFFFFFF) | (static_cast<uint32_t>(variant & 0xFF) << 24);
    const uint32_t now = GetTick();
    auto hit = c.items.find(key);
    if (hit != c.items.end()) {
        hit->second.lastUse = now;
        return hit->second.surface;
    }
    if (!display || !loader) return 0;
    const int icon = (c.lookup ? c.lookup : NoItemLookup)(itemTypeId);
    if (icon < 0) return 0;
    const int surface = GreyIconSurface(display, loader, icon);
    if (surface) c.items[key] = {now, surface};
    return surface;
}

int GetGreySkillIcon(IDisplay* display, AvatarLoader* loader, int skillId, int level, int icon) {
    GreyCaches& c = Caches();
    // The uint32_t cast keeps a negative id from spreading its sign over the upper bits. Skill 300
    // at level 3 gives 300 * 256 + 3 = 76803. The icon is not part of the key, so the first one
    // used stays until its entry is dropped.
    const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(skillId)) << 8 | static_cast<uint8_t>(level);
    const uint32_t now = GetTick();
    auto hit = c.skills.find(key);
    if (hit != c.skills.end()) {
        hit->second.lastUse = now;
        return hit->second.surface;
    }
    if (!display || !loader || icon < 0) return 0;
    const int surface = GreyIconSurface(display, loader, icon);
    if (surface) c.skills[key] = {now, surface};
    return surface;
}

int FindGreyPicture(const std::string& name) {
    GreyCaches& c = Caches();
    auto hit = c.named.find(name);
    if (hit == c.named.end()) return 0;
    hit->second.lastUse = GetTick();
    return hit->second.surface;
}

int GetGreyScreenPicture(IDisplay* display, const std::string& name, int x, int y, int width, int height) {
    // The name alone identifies the picture: on a hit, position and size are ignored and the
    // earlier capture is returned.
    if (int surface = FindGreyPicture(name)) return surface;
    if (!display) return 0;
    Image* screen = display->GrabScreenImage(x, y, width, height);
    if (!screen) return 0;
    ImagePtr grey = MakeGreyImage(screen);
    DestroyImage(&screen);
    if (!grey) return 0;
    const int surface = SurfaceFromGrey(display, grey.get());
    if (surface) Caches().named[name] = {GetTick(), surface};
    return surface;
}

void SweepGreyImages(IDisplay* display) {
    GreyCaches& c = Caches();
    const uint32_t now = GetTick();
    // Unsigned subtraction stays right when the tick count wraps past 32 bits: from 0xFFFFFF00 to
    // 0x700 is 2048 ms, enough for a sweep.
    if (now - c.lastSweep < kSweepMs) return;
    c.lastSweep = now;
    auto sweep = [&](auto& cache) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (now - it->second.lastUse > kUnusedMs) {
                if (display) display->ReleaseSurface(it->second.surface);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    sweep(c.items);
    sweep(c.skills);
    sweep(c.named);
}

// The maps hold the surface numbers, so releasing has to come before clearing. The item lookup
// stays set.
void ClearGreyImages(IDisplay* display) {
    GreyCaches& c = Caches();
    for (auto& [key, e] : c.items)
        if (display) display->ReleaseSurface(e.surface);
    for (auto& [key, e] : c.skills)
        if (display) display->ReleaseSurface(e.surface);
    for (auto& [key, e] : c.named)
        if (display) display->ReleaseSurface(e.surface);
    c.items.clear();
    c.skills.clear();
    c.named.clear();
}

size_t GreyImageCount() { return Caches().items.size() + Caches().skills.size() + Caches().named.size(); }
