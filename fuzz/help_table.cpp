// Arbitrary bytes as help records (whole records of the help size) and as
// hint records of a size taken from the first byte; then every search over
// them, checking each answer stays inside the built lists.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "world/client_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    ClientInfo info;
    const int hintSize = data[0];
    info.SetHints(data + 1, size - 1, hintSize);
    for (int id = -2; id < 40; ++id) {
        const char* hint = info.GetHintText(id);
        if (hint) FUZZ_CHECK(std::strlen(hint) < static_cast<size_t>(hintSize));
    }

    // Help records: the input repeated so even short inputs make whole records.
    std::string records;
    while (records.size() < ClientInfo::kHelpRecordSize * 3) records.append(reinterpret_cast<const char*>(data), size);
    info.BuildHelp(reinterpret_cast<const uint8_t*>(records.data()), records.size(), ClientInfo::kHelpRecordSize);
    const int count = info.HelpCount();
    FUZZ_CHECK(count <= static_cast<int>(records.size() / ClientInfo::kHelpRecordSize));
    int32_t out[8];
    for (int i = -1; i <= count; ++i) {
        FUZZ_CHECK(info.GetHelpTitle(i) != nullptr);
        FUZZ_CHECK(std::strlen(info.GetHelpText(i)) < 1025);
        const int n = info.GetHelpPath(i, out, 8);
        FUZZ_CHECK(n >= 0 && n <= 8);
        for (int prof : {-1, 2, 7}) {
            const int k = info.GetHelpChildren(out, 8, i, prof);
            FUZZ_CHECK(k >= 0 && k <= 8);
            // The root's children are the topics, any other node's its entries.
            for (int j = 0; j < k; ++j) FUZZ_CHECK(info.IsHelpEntry(out[j]) == (i != -1));
        }
    }
    const std::string pattern(reinterpret_cast<const char*>(data + 1), size - 1 < 4 ? size - 1 : 4);
    for (int start : {-1, 0, 1, count - 1, count + 5}) {
        const int found = info.FindHelp(pattern.c_str(), start);
        FUZZ_CHECK(found == 0 || info.IsHelpEntry(found));
    }
    return 0;
}
