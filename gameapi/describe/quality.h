#pragma once
// An equipment piece's quality (its filled attribute holes) and the palette
// number its name and links are drawn in.
#include <cstdint>

class CItem;

// The gem holes an item has entries for: its count kept within the socket
// entries (a count past them would read the fields that follow).
int GemHoleCount(const CItem& item);
// Hole i's entry {int16 gem or attribute id, uint8 value}, 0 <= i < GemHoleCount.
const uint8_t* GemHoleEntry(const CItem& item, int i);

// Palette numbers of qualities 0..6: 12, 13, 14, 15, 16, 17, 28; any other 12.
int GetQualityColorCode(int quality);
// With the identified-holes flag (state bit 0x20): the filled entries among
// the first min(3, holes) plus the holes beyond three; else the hole count.
int GetItemQuality(const CItem& item);
