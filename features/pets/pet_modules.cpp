/*
 * Makes the pet feature modules for the program's feature table and ties two of them to the map
 * entry. PetCircleModule wraps the circle: naming, installing and script binding pass through to
 * it, and its Install also claims the Pets entry block for the PetEntry it owns. When that block
 * arrives, the foster state is reset and the circle then takes its starting bytes.
 */
#include "features/pets/pet_modules.h"

#include "features/base/feature_modules.h"
#include "features/pets/foster_pvp.h"
#include "features/pets/pet_circle.h"
#include "features/pets/pet_grow.h"
#include "features/pets/pet_wake.h"
#include "net/map_enter.h"
#include "net/world/world_message_features.h"

namespace {

// The map entry: the circle's 90-byte state, and the foster state starts over.
class PetEntry final : public WorldMessageFeatures {
public:
    void LoadEntryModule(EntryModule module, const uint8_t* body, int length) override {
        if (module != EntryModule::Pets) return;
        // The reset stands before the length check, so the foster state starts over even when the
        // block is null or too short for the circle, which then keeps the state it had.
        if (FosterPvp* f = FosterPvp::Instance()) f->ResetFosterState();
        PetCircle* c = PetCircle::Instance();
        if (!c || !body || length < map_enter::kPetCircle + petcircle::kInitialSize) return;
        c->SetInitialState(body + map_enter::kPetCircle, petcircle::kInitialSize);
    }
};

class PetCircleModule final : public FeatureModule {
public:
    const char* Name() const override { return circle_.Name(); }
    void Install(FeatureModules& hub) override {
        circle_.Install(hub);
        hub.ClaimEntryModule(WorldMessageFeatures::EntryModule::Pets, entry_, Name());
    }
    void Register(ScriptHost& host) override { circle_.Register(host); }

private:
    PetCircle circle_;
    PetEntry entry_;
};

}  // namespace

std::unique_ptr<FeatureModule> MakePetSprite() { return std::make_unique<PetSprite>(); }
std::unique_ptr<FeatureModule> MakePetGrowMgr() { return std::make_unique<PetGrowMgr>(); }
std::unique_ptr<FeatureModule> MakePetArousal() { return std::make_unique<PetArousal>(); }
std::unique_ptr<FeatureModule> MakeFosterPvp() { return std::make_unique<FosterPvp>(); }
std::unique_ptr<FeatureModule> MakePetCircle() { return std::make_unique<PetCircleModule>(); }
