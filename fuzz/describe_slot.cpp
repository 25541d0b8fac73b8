// Random records through the tooltip texts: the input is a 678-byte item
// description, a 402-byte skill record, a 120-byte card and the rest as the
// 180-byte attribute block; the item lies as equipment, a consumable, a
// card, the pet egg and a soul item in the bags, the skill in its list.
// DescribeSlotThing, the three tips and the seven soul texts must keep every
// output terminated and within its buffer; the line writers likewise.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "gameapi/describe/describe_slot.h"
#include "gameapi/describe/line_writers.h"
#include "gameapi/describe/soul_info.h"
#include "gameapi/describe/text_out.h"
#include "gameapi/describe/tooltips.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/skill/skill_mgr.h"

namespace {

constexpr int kCardSize = 120;
constexpr int kGuard = 32;

// An item whose description record comes from the input.
class RecordItem : public CItem {
public:
    RecordItem(int itemId, const uint8_t* record) : CItem(itemId, kItemBag, NoRecord{}) {
        SetRecord(record, kItemDescSize);
        count = 1;
    }
};

// One output buffer with a guard behind it.
struct Guarded {
    explicit Guarded(int bytesWanted) : size(bytesWanted), bytes(new char[static_cast<size_t>(bytesWanted) + kGuard]) {
        std::memset(bytes.get(), 0x5A, static_cast<size_t>(size) + kGuard);
    }
    void Check() const {
        FUZZ_CHECK(strnlen(bytes.get(), static_cast<size_t>(size)) < static_cast<size_t>(size));
        for (int i = size; i < size + kGuard; ++i) FUZZ_CHECK(bytes[static_cast<size_t>(i)] == 0x5A);
    }
    int size;
    std::unique_ptr<char[]> bytes;
};

void Describe(int container, int slot, const uint8_t* flags) {
    Guarded name(1 + flags[0] % 64), desc(1 + flags[1] * 16), body(1 + flags[2] * 16);
    DescribeRequest r;
    r.name = name.bytes.get(), r.nameSize = name.size;
    r.desc = desc.bytes.get(), r.descSize = desc.size;
    r.body = body.bytes.get(), r.bodySize = body.size;
    r.container = container, r.slot = slot, r.prefix = flags[3] & 1, r.brief = flags[3] & 2;
    DescribeSlotThing(r);
    name.Check();
    desc.Check();
    body.Check();
    FUZZ_CHECK(r.holes >= 0 && r.holes <= 15 && (r.centre == 0 || r.centre == 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kItemDescSize + kSkillDescSize + kCardSize + 4) return 0;
    WorldMsgFuzz();
    if (!g_pItemMgr || !g_pSkillMgr) return 0;
    const uint8_t* desc = data;
    const uint8_t* skillRecord = desc + kItemDescSize;
    const uint8_t* card = skillRecord + kSkillDescSize;
    const uint8_t* flags = card + kCardSize;
    const uint8_t* block = flags + 4;
    const size_t blockSize = size - (block - data);

    g_pItemMgr->CreateContainers();
    constexpr int kPlaces[][3] = {{3, 0, 1002}, {3, 1, 24640}, {1, 0, 3001}, {2, 0, 6001}, {24, 0, kPetItemId}, {5, 3, 1001}};
    for (const auto& p : kPlaces) {
        CItemContainer* c = g_pItemMgr->GetContainer(p[0]);
        if (!c) continue;
        CItem* item = c->PutAt(p[1], std::make_unique<RecordItem>(p[2], desc));
        if (!item) continue;
        uint8_t attribs[kItemAttribSize + 1] = {1};
        std::memcpy(attribs + 1, block, blockSize < kItemAttribSize ? blockSize : kItemAttribSize);
        item->SetAttribs(attribs, sizeof attribs);
    }
    for (const auto& p : kPlaces) {
        Describe(p[0], p[1], flags);
        const TooltipText tip = BuildTooltip(p[0], p[1], flags[0], flags[1]);
        FUZZ_CHECK(tip.desc.size() < 4096 && tip.name.size() < 256);
        const InfotipText info = BuildInfotip(p[0], p[1]);
        FUZZ_CHECK(info.desc.size() < 1024 && info.property.size() < 1024);
        (void)BuildCompareTip(p[0], p[1]);
        for (int part = 0; part < kSoulMemberCount; ++part)
            FUZZ_CHECK(GetSoulPartInfo(static_cast<SoulItemKind>(part), p[0], p[1], flags[2] & 1).size() < 4096);
    }

    // The skill record as a skill of the lists, and the item writers.
    CSkill skill(10002, skillRecord);
    skill.s.level = static_cast<int8_t>(flags[0]);
    skill.s.learned = flags[1] & 1;
    skill.s.extraValue = static_cast<int8_t>(flags[2]) * 100;
    for (int container : {100, 119, 102}) {
        Guarded name(1 + flags[0] % 64), text(1 + flags[1] * 16), body(1 + flags[2] * 16);
        DescribeRequest r;
        r.name = name.bytes.get(), r.nameSize = name.size;
        r.desc = text.bytes.get(), r.descSize = text.size;
        r.body = body.bytes.get(), r.bodySize = body.size;
        r.container = container, r.brief = flags[3] & 2;
        DescribeSkill(r, skill);
        name.Check();
        text.Check();
        body.Check();
    }
    if (const CItem* sword = g_pItemMgr->GetItem(3, 0)) {
        Guarded out(1 + flags[3] * 8);
        TextOut w(out.bytes.get(), out.size);
        WriteAttackAndAttribs(w, *sword);
        WriteHoleLines(w, *sword, 10);
        WriteRequirementLines(w, *sword, flags[0] & 1);
        out.Check();
    }
    std::string cardLines;
    WriteCardAttribs(cardLines, card);
    return 0;
}
