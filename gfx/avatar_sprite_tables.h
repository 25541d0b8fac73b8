#pragma once
// Drawing orders of an avatar sprite's parts for each of the 8 facings.
struct AvatarDrawOrder {
    int e[15];
};
extern const AvatarDrawOrder kAvatarOrderDefault[8];
extern const AvatarDrawOrder kAvatarOrderDriver[8];
// Multi-seat mounts, [seat][facing]: family A (templates 11862, 11866,
// 11885) and family B (11324, 11492).
extern const AvatarDrawOrder kAvatarOrderSeatsA[5][8];
extern const AvatarDrawOrder kAvatarOrderSeatsB[5][8];
