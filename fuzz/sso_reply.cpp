// The verifier's reply block and the sign-on notices, over arbitrary bytes:
// whatever parses writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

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
