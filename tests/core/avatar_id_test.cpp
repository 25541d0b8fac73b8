#include "core/avatar_id.h"

#include <gtest/gtest.h>

TEST(AvatarId, Keys) {
    struct Case {
        int kind;
        unsigned number;
        uint32_t key;
    };
    const Case cases[] = {
        {202, 1001, 0x00CA03E9u},      // item icon
        {204, 70000, 0x00CC1170u},     // number cut to 16 bits
        {200, 141, 0x29C80001u},       // units 41 on top, hundreds 1 below
        {211, 4201, 0x01D3002Au},
        {217, 99, 0x63D90000u},
        {203, 0, 0x00CB0000u},
        {201, 9000, 0x00C92328u},
        {201, 0x123456, 0x12C93456u},  // 24-bit number
        {201, 0xAB123456u, 0x12C93456u},
        {0x1CA, 5, 0x00CA0005u},       // kind keeps its low 8 bits
        {0, 0xFFFF, 0x0000FFFFu},
        {-1, 1, 0x00FF0001u},
        {200, 0xFFFFFFFFu, 0x5FC85C28u},  // 4294967295: units 95, hundreds cut to 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(static_cast<uint32_t>(MakeAvatarId(c.kind, c.number)), c.key) << c.number;
    }
    const int hundreds[] = {200, 203, 205, 206, 210, 211, 212, 213, 214, 215, 216, 217};
    for (int k : hundreds) EXPECT_TRUE(IsHundredsAvatarKind(k)) << k;
    for (int k : {201, 202, 204, 207, 208, 209, 218, 456}) EXPECT_FALSE(IsHundredsAvatarKind(k)) << k;
}
