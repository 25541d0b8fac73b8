// Scenario files of the test server: any text through the parser, then each
// step's message and fields against the game's message descriptions, as a
// load does, writing into and comparing with records of their sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/net_fuzz_common.h"
#include "net/proto/codec.h"
#include "tools/testserver/scenario_fields.h"
#include "tools/testserver/scenario_script.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string image = FuzzGameCodecImage();
    if (CodecLoadBytes(image.data(), image.size()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    const Scenario sc = ParseScenario("fuzz", std::string(reinterpret_cast<const char*>(data), size));
    for (const ScenarioStep& step : sc.steps) {
        const bool server = step.kind != ScenarioStep::Kind::kExpect;
        const int id = step.kind == ScenarioStep::Kind::kEntry ? 2 : ScenarioMessageId(step.message, server);
        if (id < 0) continue;
        TypeMeta meta = server ? ServerMessageMeta(id) : ClientMessageMeta(id);
        // An exact-size record: a write or read past it is caught.
        std::vector<uint8_t> rec(static_cast<size_t>(meta.RecordSize()), 0);
        std::string why;
        for (const ScenarioField& f : step.fields) {
            WriteScenarioField(meta, rec, f, &why);
            MatchScenarioField(meta, rec.data(), static_cast<int>(rec.size()), f, &why);
        }
        ScenarioSentKey(id, rec.data(), static_cast<int>(rec.size()));
    }
    for (size_t i = 0; i < 3; ++i) sc.Login(i);
    return 0;
}
