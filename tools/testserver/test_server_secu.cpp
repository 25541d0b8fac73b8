// The test server's password verifier (the sign-on component's command 130)
// and its property lock (message 52 in, 53 out).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/byte_reader.h"
#include "core/cipher.h"
#include "core/md5.h"
#include "core/random.h"
#include "net/proto/codec.h"
#include "net/proto/sso_component.h"
#include "tools/testserver/test_server.h"

namespace {

constexpr int kKeyCount = 62;
constexpr int kKeyImageMax = 300;

// The lock's password characters: a-z 0..25, A-Z 26..51, 0-9 52..61.
std::vector<uint8_t> Mapped(const std::string& password) {
    // Yields one byte per character and drops whatever follows the sixteenth: "aZ9" gives 0, 51,
    // 61. A character outside the three ranges is its byte minus 97 modulo 256, so '_' (95) gives
    // 254.
    std::vector<uint8_t> out;
    for (char c : password.substr(0, 16)) {
        if (c >= 'a' && c <= 'z') out.push_back(static_cast<uint8_t>(c - 'a'));
        else if (c >= 'A' && c <= 'Z') out.push_back(static_cast<uint8_t>(26 + c - 'A'));
        else if (c >= '0' && c <= '9') out.push_back(static_cast<uint8_t>(52 + c - '0'));
        else out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) - 97));
    }
    return out;
}

}  // namespace

// Builds the set aside and swaps it in under mutex_ once all 62 files have passed, so a missing,
// empty or over 300-byte file leaves the former images in use.
bool TestServer::LoadKeyImages(const std::string& folder) {
    std::vector<std::vector<uint8_t>> images;
    for (int i = 0; i < kKeyCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/%02d.gif", i);
        std::ifstream f(folder + name, std::ios::binary);
        if (!f) return false;
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (bytes.empty() || bytes.size() > kKeyImageMax) return false;
        images.push_back(std::move(bytes));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    keyImages_ = std::move(images);
    return true;
}

// The caller's buffer must reach offset 4109. For an account without a lock both bytes stay as the
// caller set them.
void TestServer::WriteLockBytes(uint32_t account, uint8_t* loginResult) const {
    auto it = config_.locks.find(account);
    if (it == config_.locks.end()) return;
    loginResult[4108] = 1;
    loginResult[4109] = static_cast<uint8_t>(it->second.level);
}

// An empty result means there is no record to answer with. The request has its kind in byte 0, the
// session in bytes 1 to 4, the password's length in byte 5 and its mapped characters from byte 6.
std::vector<uint8_t> TestServer::SecuAnswer(uint32_t account, const uint8_t* rec, int length, SecuExchange* exchange) {
    auto it = config_.locks.find(account);
    if (length < 1 || it == config_.locks.end()) return {};
    TypeMeta meta = ServerMessageMeta(53);
    std::vector<uint8_t> out(meta ? static_cast<size_t>(meta.RecordSize()) : 0, 0);
    // The pictures end at 18 + 62 * 302 = 18742 bytes, so this check keeps the writes below inside
    // the record; an empty out, when message 53 has no description, ends here too.
    if (out.size() < 18 + kKeyCount * (2 + kKeyImageMax)) return {};
    auto put = [&](int at, int32_t v) { bytes::StoreLe32(out.data() + at, static_cast<uint32_t>(v)); };
    auto refuse = [&](const std::string& why) {
        std::lock_guard<std::mutex> lock(mutex_);
        echo_.push_back("[SecuRefused]: " + why);
    };
    const int32_t session = length >= 5 ? static_cast<int32_t>(bytes::LoadLe32(rec + 1)) : 0;
    put(4, -1);
    switch (rec[0]) {
    case 20: {
        // The key map names no held request: the client's box asks as for
        // the server's own question, and its password comes as 23.
        put(0, 2);
        // Each key map moves the session on, from 0 to 7 to 14, so an answer made for an earlier
        // key map no longer matches.
        exchange->session += 7;
        exchange->ownQuestion = true;
        put(12, exchange->session);
        std::lock_guard<std::mutex> lock(mutex_);
        if (keyImages_.size() == kKeyCount) {
            bytes::StoreLe16(out.data() + 16, 1);
            for (int i = 0; i < kKeyCount; ++i) {
                // Entries have a fixed stride of 302 bytes: entry 1 starts at 320, however short
                // picture 0 is.
                uint8_t* e = out.data() + 18 + i * (2 + kKeyImageMax);
                bytes::StoreLe16(e, static_cast<uint16_t>(keyImages_[i].size()));
                std::memcpy(e + 2, keyImages_[i].data(), keyImages_[i].size());
            }
        }
        return out;
    }
    case 21:
    case 22:
    case 25:
        // Set-up, change and level: only with the session of the last key map.
        if (length < 6 || session != exchange->session)
            refuse("request " + std::to_string(rec[0]) + " with session " + std::to_string(session) + ", the key map gave " +
                   std::to_string(exchange->session));
        return {};
    case 23:
    case 24: {
        // Six bytes of head and 16 of password: with the length capped at 16, the comparison stays
        // inside the record.
        if (length < 22) return {};
        const std::vector<uint8_t> want = Mapped(it->second.password);
        const int n = std::min<int>(rec[5], 16);
        // After our key map the answer is 23; 24 answers only a password the
        // client asked for without one.
        const bool asked = (rec[0] == 23) == exchange->ownQuestion;
        if (!asked) refuse(std::string("a password as ") + (rec[0] == 23 ? "23 where 24 was asked" : "24 where 23 was asked"));
        if (session != exchange->session) refuse("a password with session " + std::to_string(session));
        const bool right = asked && session == exchange->session && n == static_cast<int>(want.size()) &&
                           std::equal(want.begin(), want.end(), rec + 6);
        // A right password ends the question, so the next one must come as 24 until another key
        // map is asked for. After a wrong one, 23 is still expected with the same session.
        if (right) exchange->ownQuestion = false;
        put(0, right ? 0 : 1);
        return out;
    }
    default: return {};
    }
}
