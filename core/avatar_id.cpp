/*
 * Packs a resource kind and number into one 32-bit key by one of three layouts, chosen by the
 * kind.
 */
#include "core/avatar_id.h"

namespace {
constexpr int kHundredsKinds[] = {200, 203, 205, 206, 210, 211, 212, 213, 214, 215, 216, 217};
// Kind 201 keeps a 24-bit number.
constexpr int kWideKind = 201;
}  // namespace

bool IsHundredsAvatarKind(int kind) {
    for (int k : kHundredsKinds) {
        if (k == kind) return true;
    }
    return false;
}

int MakeAvatarId(int kind, unsigned number) {
    uint32_t key;
    if (IsHundredsAvatarKind(kind)) {
        // Kind 200 and number 1234 give 0x22C8000C: units 34 on top, then the kind, then 12
        // hundreds.
        key = ((number % 100u) & 0xFFu) << 24 | (static_cast<uint32_t>(kind) & 0xFFu) << 16 |
              ((number / 100u) & 0xFFFFu);
    } else if (kind == kWideKind) {
        key = ((number >> 16) & 0xFFu) << 24 | 0xC9u << 16 | (number & 0xFFFFu);
    } else {
        key = (static_cast<uint32_t>(kind) & 0xFFu) << 16 | (number & 0xFFFFu);
    }
    return static_cast<int>(key);
}
