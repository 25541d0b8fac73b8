// The verifier's reply block and the sign-on notices, over arbitrary bytes:
// whatever parses writes back to the same bytes. The bytes also go sealed
// under D and under the packet key: under D they open as they were, under
// the packet key only a refusal opens, and as they come they never open a
// key that was not sealed under D.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/cipher.h"
#include "core/random.h"
#include "fuzz/fuzz_check.h"
#include "net/proto/sso_component.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SsoBlock block;
    if (ParseSsoBlock(data, size, &block)) {
        FUZZ_CHECK(block.status >= 0 && block.status <= 255);
        FUZZ_CHECK(block.image.size() <= kSsoMaxImage);
        const std::vector<uint8_t> again = WriteSsoBlock(block);
        FUZZ_CHECK(again.size() <= size && std::vector<uint8_t>(data, data + again.size()) == again);
        SsoLoginEventFor(block.status);
    }
    // keys: D, then the packet key, as the request's builder hands them out.
    uint8_t keys[32];
    for (int i = 0; i < 32; ++i) keys[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<uint8_t> opened;
    const SsoSeal raw = OpenSsoBlock(data, size, keys, &opened);
    FUZZ_CHECK(raw == SsoSeal::kOpened || opened.empty());
    if (size <= 2048) {
        RandomGenerator rng(static_cast<uint32_t>(size));
        for (int under : {0, 16}) {
            std::vector<uint8_t> sealed(size + 17);
            int n = 0;
            TeaEncrypt(data, static_cast<int>(size), keys + under, sealed.data(), &n, rng);
            const SsoSeal seal = OpenSsoBlock(sealed.data(), static_cast<size_t>(n), keys, &opened);
            if (under == 0) {
                FUZZ_CHECK(seal == SsoSeal::kOpened && opened == std::vector<uint8_t>(data, data + size));
            } else if (size == 0) {
                FUZZ_CHECK(seal == SsoSeal::kUnreadable && opened.empty());
            } else if (data[0] == kSsoVerified) {
                FUZZ_CHECK(seal == SsoSeal::kKeyInTheOpen && opened.empty());
            } else {
                FUZZ_CHECK(seal == SsoSeal::kOpened && opened == std::vector<uint8_t>(data, data + size));
            }
        }
    }
    SsoComponent component(nullptr, nullptr, nullptr);
    if (auto params = component.Decode(data, size)) {
        std::vector<uint8_t> key;
        FUZZ_CHECK(params->GetBool("bSSO_Result_bSucceed"));
        FUZZ_CHECK(params->GetBuffer("SSO_Account_ServiceInfo", "buf16bytesGTKey_ST", &key) && key.size() == kSsoKeySize);
        params->GetInt("dwSSO_Account_dwAccountUin");
        FUZZ_CHECK(params->GetText("strSSO_In_Params_strInAccountValue").size() <= 255);
    }
    return 0;
}
