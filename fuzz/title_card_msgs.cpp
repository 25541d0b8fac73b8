// Byte 0 picks the input, the rest is its body: 0 a title change (28 sub 6
// after its sub-type), 1 the title lists (28 sub 9), 2 the ordinary-title
// block of the entry data, 3 an album message (90 sub 22 after its
// sub-type), 4 a bare card list. Every list then stays inside its capacity,
// every title and card lookup answers, and nothing reads past a body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "features/status/ancient_cards.h"
#include "features/status/titles.h"
#include "fuzz/fuzz_check.h"

namespace {
struct StatusModules {
    TitleMgr titles;
    AncientCardMgr cards;
};
StatusModules& M() {
    static StatusModules m;
    return m;
}

void CheckTitles(TitleMgr& t) {
    FUZZ_CHECK(t.ordinaryTitles().size() <= static_cast<size_t>(titles::kMaxOrdinary));
    FUZZ_CHECK(t.honourTitles().size() <= static_cast<size_t>(titles::kMaxHonour));
    FUZZ_CHECK(t.attributeTitles().size() <= static_cast<size_t>(titles::kMaxAttribute));
    for (int selector : {0, 1, 2}) {
        const auto ids = t.SelectedIds(selector);
        for (int16_t id : ids) FUZZ_CHECK(t.TitleName(id).size() < titles::kNameWidth);
    }
    const int pos = t.CurrentPosition();
    FUZZ_CHECK(pos >= 1);
    for (const TimedTitle& e : t.honourTitles()) FUZZ_CHECK(!TitleMgr::ExpiryText(e.expiry).empty());
    for (int i = -1; i <= static_cast<int>(t.attributeTitles().size()); ++i) (void)t.NatureAbility(i);
}

void CheckCards(AncientCardMgr& c) {
    for (const AncientCardList* l : {&c.current(), &c.previous()}) {
        FUZZ_CHECK(l->cardCount >= 0 && l->cardCount <= ancientcards::kMaxCards);
        FUZZ_CHECK(l->suitCount >= 0 && l->suitCount <= ancientcards::kMaxSuits);
    }
    for (int slot = -1; slot <= 256; slot += 7) {
        (void)c.IsNew(slot);
        std::string tip;
        (void)c.GetTypeText(ancientcards::kTooltipType, slot, tip);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    StatusModules& m = M();
    // The body in a buffer of its own size, so a read past it is caught.
    const std::vector<uint8_t> body(data + 1, data + size);
    const uint8_t* b = body.empty() ? nullptr : body.data();
    const int n = static_cast<int>(body.size());
    switch (data[0] % 5) {
    case 0: m.titles.OnTitleUpdate(b, n); break;
    case 1: m.titles.SetTitleLists(b, n); break;
    case 2: m.titles.SetOrdinaryTitles(b, n); break;
    case 3: m.cards.OnMessage(b, n); break;
    default: m.cards.SetInitialList(b, n); break;
    }
    m.cards.dialogType = size > 1 ? data[1] & 1 : 1;
    CheckTitles(m.titles);
    CheckCards(m.cards);
    return 0;
}
