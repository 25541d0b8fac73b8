#include "gameapi/cipher_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cipher.h"
#include "core/login_key.h"

namespace {

struct Box {
    std::vector<char> bytes;
    int32_t length = 0;
};

Box Encipher(const std::string& text, int room) {
    Box b;
    b.bytes.assign(static_cast<size_t>(room) + 32, '\x5A');
    UiCipherRecord r;
    r.text = text.c_str();
    r.length = static_cast<int32_t>(text.size());
    r.output = b.bytes.data();
    r.capacity = room;
    HookEncipherText(r);
    b.length = r.capacity;
    return b;
}

TEST(CipherHooks, RoundTripUnderTheLoginKey) {
    SetLoginKey("0123456789abcdef", 16);
    const std::string password = "密码pass";
    Box c = Encipher(password, 1024);
    ASSERT_EQ(c.length, TeaEncryptedLength(static_cast<int>(password.size())));
    char out[64];
    UiCipherRecord r;
    r.text = c.bytes.data();
    r.length = c.length;
    r.output = out;
    r.capacity = sizeof out;
    ASSERT_EQ(HookDecipherText(r), 1);
    EXPECT_EQ(r.capacity, static_cast<int32_t>(password.size()));
    EXPECT_EQ(std::string(out), password);
    // Another key does not give the text back.
    SetLoginKey("fedcba9876543210", 16);
    r.capacity = sizeof out;
    EXPECT_EQ(HookDecipherText(r), 0);
    EXPECT_EQ(r.capacity, 0);
    SetLoginKey(nullptr, 0);
}

TEST(CipherHooks, RefusesTextsThatWouldOverrunAndKeepsTheTerminator) {
    SetLoginKey("k", 1);
    const std::string text(20, 'x');
    const int need = TeaEncryptedLength(20);
    Box tooSmall = Encipher(text, need - 1);
    EXPECT_EQ(tooSmall.length, 0);
    EXPECT_EQ(tooSmall.bytes[0], '\x5A');  // nothing written
    Box fits = Encipher(text, need);
    ASSERT_EQ(fits.length, need);
    EXPECT_EQ(fits.bytes[static_cast<size_t>(need)], '\x5A');

    // Deciphering into exactly the text's size: the last byte of the room
    // ends the text, which is cut by one, and nothing past the room is touched.
    char out[21];
    std::memset(out, 'Q', sizeof out);
    UiCipherRecord r;
    r.text = fits.bytes.data();
    r.length = fits.length;
    r.output = out;
    r.capacity = 20;
    ASSERT_EQ(HookDecipherText(r), 1);
    EXPECT_EQ(std::string(out), std::string(19, 'x'));
    EXPECT_EQ(r.capacity, 20);
    EXPECT_EQ(out[20], 'Q');
    // A room smaller than the text is still refused.
    r.capacity = 19;
    EXPECT_EQ(HookDecipherText(r), 0);
    EXPECT_EQ(r.capacity, 0);
    r.capacity = 21;
    ASSERT_EQ(HookDecipherText(r), 1);
    EXPECT_EQ(r.capacity, 20);
    EXPECT_EQ(out[20], '\0');

    // Empty input: empty text and length 0.
    r.length = 0;
    r.capacity = 21;
    EXPECT_EQ(HookDecipherText(r), 1);
    EXPECT_EQ(r.capacity, 0);
    EXPECT_STREQ(out, "");
    SetLoginKey(nullptr, 0);
}

}  // namespace
