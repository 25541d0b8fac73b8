// Avatar description files over any bytes: depth lists, frame events and the
// depth sort that reads them.
#include <cstddef>
#include <cstdint>

#include "gfx/avatar_desc.h"

// Parses the input as one of nine description kinds, then runs the depth sort and event lookup
// over each action, with frames from -1 to 97.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int k = data[0] % 9;
    // Descriptions outlive an input, so both are reset to keep one input's result free of the
    // last.
    GetAvatarDescription(0) = AvatarDescription{};
    GetAvatarDescription(1) = AvatarDescription{};
    ParseAvatarDescriptionText(k, reinterpret_cast<const char*>(data + 1), size - 1);
    for (int gender = -1; gender <= 1; ++gender) {
        for (int action = 0; action < kAvatarActions; ++action) {
            for (int frame = -1; frame < 101; frame += 7) {
                int order[15] = {6, 7, 9, 4, 0, 3, 2, 1, 5, 8, 10, 11, 12, 13, 14};
                // Nine values are given; entries 9 to 14 become false.
                bool present[15] = {true, true, true, true, true, true, true, true, true};
                SortPartsByDepth(order, action, frame & 7, frame, present, gender);
                AvatarFrameEvent(action, frame, gender);
            }
        }
    }
    return 0;
}
