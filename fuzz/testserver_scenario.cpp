// Scenario files of the test server: any text through the parser, then each
// step's and each reply's message and fields against the game's message
// descriptions, as a load does, writing into and comparing with records of
// their sizes.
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
    // The replies: the request's fields matched against a request record,
    // the message's fields written into one of its size.
    for (const ScenarioReply& r : sc.replies) {
        const int requestId = ScenarioMessageId(r.request, false), messageId = ScenarioMessageId(r.message, true);
        if (requestId < 0 || messageId < 0) continue;
        const TypeMeta request = ClientMessageMeta(requestId), message = ServerMessageMeta(messageId);
        std::vector<uint8_t> asked(static_cast<size_t>(request.RecordSize()), 0), answer(static_cast<size_t>(message.RecordSize()), 0);
        std::string why;
        for (const ScenarioField& f : r.match) MatchScenarioField(request, asked.data(), static_cast<int>(asked.size()), f, &why);
        for (const ScenarioField& f : r.fields) WriteScenarioField(message, answer, f, &why);
    }
    for (size_t i = 0; i < 3; ++i) sc.Login(i);
    return 0;
}
