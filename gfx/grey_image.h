#pragma once
// Grey copies of pictures for the interface: item icons that cannot be used
// and greyed screen areas, kept as display surfaces in two caches (by item
// and by name) and dropped after ten seconds without use.
#include <cstdint>
#include <string>

#include "gfx/bitmap.h"

class AvatarLoader;
class IDisplay;

// The icon number of an item type, or -1 when there is no such item. The
// item tables live above the world graphics; they install this.
using GreyItemIconLookup = int (*)(int itemTypeId);
void SetGreyItemIconLookup(GreyItemIconLookup lookup);

constexpr int kGreyFallbackIcon = 4201;

// A 4-4-4-4 grey copy of a format 0 or 1 image (other formats: all
// transparent); null when it cannot be made.
ImagePtr MakeGreyImage(const Image* image);
// Surface handle, or 0. The key is the type id in the low 24 bits and the
// variant byte in the top 8.
int GetGreyItemIcon(IDisplay* display, AvatarLoader* loader, int itemTypeId, int variant);
// The grey icon of a skill at one level (an unlearned skill on the learning
// pages): the grey copy of its icon picture, cached by skill and level.
// Surface handle, or 0.
int GetGreySkillIcon(IDisplay* display, AvatarLoader* loader, int skillId, int level, int icon);
int FindGreyPicture(const std::string& name);
int GetGreyScreenPicture(IDisplay* display, const std::string& name, int x, int y, int width, int height);
// Releases entries unused for more than 10,000 ms; acts at most every 2,000 ms.
void SweepGreyImages(IDisplay* display);
void ClearGreyImages(IDisplay* display);
size_t GreyImageCount();
