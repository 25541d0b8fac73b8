// The pet modules' server messages on the demo world: the wake list (56),
// the pet data, arousal dialog and slot (43 subs 4-6), foster PVP (90 sub
// 12), the pet circle (90 sub 26) and the map entry's circle block. Byte 0
// picks the input, byte 1 fills the pet bag's flags first; after each input
// every pet script getter answers with arguments inside and outside range.
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/pets/foster_pvp.h"
#include "features/pets/pet_circle.h"
#include "features/pets/pet_data.h"
#include "features/pets/pet_grow.h"
#include "features/pets/pet_wake.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/world_msgs_common.h"
#include "ui/script/script_host.h"
#include "world/item/item.h"
#include "world/item/item_container.h"

namespace {

struct PetModules {
    FeatureModules hub;
    PetGrowMgr* grow = new PetGrowMgr();
    PetSprite* sprite = new PetSprite();
    PetArousal* arousal = new PetArousal();
    PetCircle* circle = new PetCircle();
    FosterPvp* foster = new FosterPvp();
    PetModules() {
        for (FeatureModule* m : std::initializer_list<FeatureModule*>{grow, sprite, arousal, circle, foster})
            hub.Add(std::unique_ptr<FeatureModule>(m));
        hub.Install();
        if (ScriptHost* host = g_pGameData->scriptHost()) hub.RegisterAll(*host);
    }
};

PetModules& PetFuzzModules() {
    // Never destroyed, like the world it works on.
    static PetModules& m = *new PetModules;
    return m;
}

// Pets in the first slots, their blocks from the input: monsters, flags and
// identity words the circle compares.
void FillPetBag(const uint8_t* data, size_t size) {
    CItemContainer* bag = pets::Container(pets::kPetBag);
    if (!bag) return;
    const int pets = size > 0 ? data[0] % 4 : 0;
    bag->ClearRange(0, bag->GetCapacity());
    for (int i = 0; i < pets; ++i) {
        CItem* p = bag->SetAt(i, kPetItemId, kItemBag, 1);
        if (!p) continue;
        const size_t n = std::min<size_t>(size, pets::kBlockSize);
        std::copy_n(data, n, p->MutableAttribs());
        p->MutableAttribs()[petrec::kUnhatched] = static_cast<uint8_t>(i == 2);
    }
}

void AskEveryGetter(PetModules& m) {
    const PetCircle& c = *m.circle;
    FUZZ_CHECK(c.own().loadedCount >= 0 && c.own().loadedCount <= petcircle::kHoles);
    FUZZ_CHECK(c.others().loadedCount >= 0 && c.others().loadedCount <= petcircle::kHoles);
    for (int s = -1; s <= 10; ++s) (void)m.hub.GetPetCircleMonster(s);
    const CItemContainer* wake = pets::Container(pets::kWakeList);
    FUZZ_CHECK(!wake || wake->CountFilled() <= petwake::kWakeListSlots);
    FUZZ_CHECK(m.arousal->successChance() >= 0 && m.arousal->successChance() <= 100);
    FUZZ_CHECK(m.arousal->successChance() + m.arousal->failChance() == 100 || m.arousal->failChance() == 0);
    FosterCosts costs;
    if (m.foster->Costs(costs))
        for (int i = 0; i < foster::kAttrs; ++i) FUZZ_CHECK(costs.color[i] >= 0);
    ScriptHost* host = g_pGameData->scriptHost();
    if (!host) return;
    host->DoString(
        "GetPetCircleInfo() GetOthersPetCircleInfo() GetPetCircleHasCenterPet() GetOthersPetCircleHasCenterPet() "
        "GetPetCircleIsActive() PetCircleIsCanReJiachi() PetCircleIsInJiachi() GetMyPetCount() SendAttrNumAndTime() "
        "GetPetMaxNumber() GetNewPVPAttr() GetNewPVPAttrDesc() CanPetSpriteBeChanged() "
        "for i = -1, 11 do GetPetNameAt(i) ThePetIsLoad(i) PetCircleIsCanLoad(i) GetPetCircleIsCanUnload(i) "
        "ShenweiAttr(i) OthersShenweiAttr(i) GetOthersPetAttr(i, 0) ShowPetCircleAttr(i) GetPetItemInfo(i) "
        "GetPetAttr(24, i, 0) GetChatPetAttr(29, i) LoadPetCircle(i, i) end "
        "PreJIACHIPetCircle() JIACHIMONEY_PetCircleInfo() ChoosePetCircleAttr(1) GetPetCircleClear() "
        "WakePet(0) SendArousalPkg() PetChangeSprite()");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    WorldMsgFuzz();
    PetModules& m = PetFuzzModules();
    FillPetBag(data + 1, size - 1);
    std::vector<uint8_t> body(data + 2, data + size);
    WorldMsgFuzzWorld& w = WorldMsgFuzz();
    const int n = static_cast<int>(body.size());
    switch (data[0] % 6) {
    case 0: w.client->Dispatch(56, body.data(), n); break;
    case 1:
    case 2:
        // Message 43 with its pet-module operations 4..6 first.
        if (!body.empty()) body[0] = static_cast<uint8_t>(4 + body[0] % 3);
        w.client->Dispatch(43, body.data(), n);
        break;
    case 3: body.insert(body.begin(), 12); w.client->Dispatch(90, body.data(), n + 1); break;
    case 4: body.insert(body.begin(), 26); w.client->Dispatch(90, body.data(), n + 1); break;
    default: m.circle->SetInitialState(body.data(), n); break;
    }
    AskEveryGetter(m);
    return 0;
}
