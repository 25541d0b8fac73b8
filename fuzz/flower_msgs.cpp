// 90 sub 23 bodies (after their sub-type byte) into the real flower module,
// then every getter: the notice queue, the list rows of the six ranking
// kinds and the queue's pending notice. Nothing reads past a body and the
// rows stay within their cells.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "features/items/flowers.h"
#include "fuzz/fuzz_check.h"

namespace {
FlowerMgr& Flowers() {
    static FlowerMgr m;
    return m;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FlowerMgr& f = Flowers();
    // The body in a buffer of its own size, so a read past it is caught.
    const std::vector<uint8_t> body(data, data + size);
    f.OnMessage(body.empty() ? nullptr : body.data(), static_cast<int>(body.size()));
    for (const FlowerNotice& n : f.received()) FUZZ_CHECK(n.sender.size() < static_cast<size_t>(flowers::kNameField) + 1);
    for (int kind = flowers::kFirstRankKind - 1; kind <= flowers::kFirstRankKind + flowers::kRankKinds; ++kind)
        for (int i = -1; i <= flowers::kRankRows; ++i) {
            ListRow row;
            if (f.GetListRow(kind, i, row)) FUZZ_CHECK(std::strlen(row.text[0]) < sizeof row.text[0]);
        }
    f.ShowRecvFlowerDlg();
    f.NotifyPendingFlowers();
    // Keep the queue bounded over a long run.
    if (f.received().size() > 64) f.OnRunEnd();
    if (size > 0 && data[0] == 0) (void)f.GetRecvFlowerListSize();
    return 0;
}
