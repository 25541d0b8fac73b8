/*
 * Prepares the slot-drop cases and turns what they cause into short strings that a case can
 * compare. SetUp puts the case's own answers and event sink in place, Drop runs one move through
 * CheckSlotDrop, and Said and Sent empty their record as they read it, so a second call tells only
 * what came since.
 */
#include "tests/gameapi/exchange/drop_fixture.h"

#include "core/byte_reader.h"
#include "gameapi/exchange/staging.h"
#include "gameapi/item_placement.h"
#include "world/client_info.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"

namespace apitest {

intptr_t DropEvents::DispatchGameEvent(uint32_t id, intptr_t a, intptr_t b) {
    raised.push_back(std::to_string(id) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    return 0;
}

intptr_t DropEvents::DispatchGameEvent(uint32_t id, const GameEventArgs& args) {
    // A null text1 prints as nothing, as in "1230(5,)", because a null pointer must not reach the
    // string append.
    raised.push_back(std::to_string(id) + "(" + std::to_string(args.a) + "," + (args.text1 ? args.text1 : "") + ")");
    return 0;
}

void DropTest::SetUp() {
    SlotsTest::SetUp();
    // Set after the base set-up, so that drop and dropEvents are the ones in place when the case
    // starts.
    SetWorldFeatures(&drop);
    SetGameEventSink(&dropEvents);
    ResetSlotDrop();
    ResetStaging();
    ClearSlotDropHandlers();
    ClearItemPlacements();
}

void DropTest::TearDown() {
    ResetSlotDrop();
    ResetStaging();
    ClearSlotDropHandlers();
    ClearItemPlacements();
    SlotsTest::TearDown();
}

bool DropTest::Drop(int fc, int fs, int tc, int ts, int amount) {
    DropRequest r;
    r.drag.type = fc;
    r.drag.index = fs;
    r.drag.count = amount;
    r.target.dragtype = tc;
    r.target.index = ts;
    r.rect[0] = 100;
    r.rect[1] = 200;
    r.rect[2] = 32;
    r.rect[3] = 32;
    return CheckSlotDrop(&r, amount);
}

std::string DropTest::Said() {
    std::string s;
    for (const std::string& l : dropEvents.lines) s += (s.empty() ? "" : "|") + l;
    dropEvents.lines.clear();
    return s;
}

std::vector<std::string> DropTest::Sent() {
    std::vector<std::string> out;
    for (const SentRequest& r : requests) out.push_back(std::to_string(r.id) + "/" + std::to_string(r.U8(0)));
    requests.clear();
    return out;
}

std::string DropTest::Key(const char* key) { return GetCLInfoText(key); }

void DropTest::Bind(CItem& item) {
    // ORs the bit into the present state value, so the other bits of the 16-bit word are kept.
    bytes::StoreLe16(item.MutableAttribs() + itemattr::kStateWord,
                     static_cast<uint16_t>(item.GetStateValue() | itemattr::kStateBound));
}

}  // namespace apitest
