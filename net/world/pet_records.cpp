/*
 * Keeps a pet's stats in step between three places: the byte record in its item, the attribute
 * block petAttribs of the item manager, and the pet's actor on the map. Summoning reads the record
 * into the block, lays the message's changes over it, writes the result back and then hands the
 * record to the actor. Renaming and putting away work on the selected pet, so they depend on the
 * selection that SummonPet made. The pet value, attribute 44, travels beside the record because
 * the record has no field for it.
 */
#include "net/world/pet_records.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "net/map_enter.h"
#include "net/world/msg_body.h"
#include "ov_cs_layout.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_attrib.h"
#include "world/skill/skill_mgr.h"

namespace {

// Attribute types in the order their i32 values lie in the record: entry k is at kValues + 4k, so
// type 58 (k = 1) is read at byte 19. Reading and writing share this table, so reordering it would
// change what existing records mean.
constexpr int kValueTypes[] = {42, 58, 59, 61, 9, 45, 33, 34, 35, 36, 43};
// The same for the 16-bit values at kPairs + 2k: type 3 (k = 1) sits at bytes 65 and 66.
constexpr int kPairTypes[] = {1, 3, 5, 7};
constexpr int kPetContainer = 24;
constexpr int kAttribEntrySize = 26;
// A summoned pet's profession field marks it as the player's own.
constexpr int kOwnPetProfession = 200;

// The high byte comes first here, unlike the little-endian i32 values: bytes {1, 44} give 1 * 256
// + 44 = 300.
int32_t PairValue(const uint8_t* pair) { return pair[0] << 8 | pair[1]; }

}  // namespace

// The map entry's pet list carries the same record.
static_assert(petrec::kSize == map_enter::kPetSize && petrec::kTemplate == map_enter::kPetTemplate);
static_assert(petrec::kValues == map_enter::kPetValues && petrec::kPairs == map_enter::kPetPairs);
static_assert(petrec::kName == ov_cs::MapEnterPet::name && petrec::kNameSize == ov_cs::MapEnterPet::name_count);
static_assert(petrec::kSkillCount == map_enter::kPetSkillCount && petrec::kSkills == map_enter::kPetSkillKinds);

// From actor_msg_common.h, whose own body reader clashes with this file's.
int32_t ServerCoord(int32_t v);

void PetRecordToAttribs(const uint8_t* record, CRPGAttrib& attributes) {
    for (size_t k = 0; k < std::size(kValueTypes); ++k)
        attributes.SetValue(kValueTypes[k], bytes::LoadLeI32(record + petrec::kValues + 4 * static_cast<int>(k)));
    for (size_t k = 0; k < std::size(kPairTypes); ++k)
        attributes.SetValue(kPairTypes[k], PairValue(record + petrec::kPairs + 2 * static_cast<int>(k)));
}

void CopyPetStats(uint8_t* record, const CRPGAttrib& attributes) {
    for (size_t k = 0; k < std::size(kValueTypes); ++k)
        bytes::StoreLe32(record + petrec::kValues + 4 * static_cast<int>(k), static_cast<uint32_t>(attributes.GetValue(kValueTypes[k])));
    for (size_t k = 0; k < std::size(kPairTypes); ++k) {
        // A pair holds only 16 unsigned bits, so the value is limited before it is split. Without
        // that 65536 would be stored as 0; now it becomes 65535, and -5 becomes 0.
        const int32_t v = std::clamp<int32_t>(attributes.GetValue(kPairTypes[k]), 0, 0xFFFF);
        record[petrec::kPairs + 2 * k] = static_cast<uint8_t>(v >> 8);
        record[petrec::kPairs + 2 * k + 1] = static_cast<uint8_t>(v & 0xFF);
    }
}

// Attribute 44 is in neither type table, so PetRecordToAttribs leaves it alone and the caller
// passes it separately.
void GivePetRecordToActor(const uint8_t* record, Actor& pet, int32_t petValue) {
    PetRecordToAttribs(record, pet.Attrib());
    pet.Attrib().SetValue(44, petValue);
}

int ApplyPetAttribList(CRPGAttrib& attributes, const MsgBody& list) {
    const int n = list.Entries(list.I16(0), 2, kAttribEntrySize, 256);
    for (int i = 0; i < n; ++i) {
        const int e = 2 + i * kAttribEntrySize;
        // An entry starts with a 16-bit type and an i32 value at +2; the other 20 of its 26 bytes
        // are not used. The value replaces the old one rather than adding to it, so for a repeated
        // type the last entry counts.
        attributes.SetValue(list.U16(e), list.I32(e + 2));
    }
    return n;
}

int32_t PetMonsterId(const CItem& pet) { return bytes::LoadLeI32(pet.Attribs() + petrec::kTemplate); }

void LoadPetSkillBar(const uint8_t* record) {
    if (!g_pSkillMgr) return;
    // The bar is a count byte followed by two bytes per skill, of which the second stays 0. Skills
    // 4 and 9 become {2, 4, 0, 9, 0}. A null record gives a count of 0, which empties the bar.
    uint8_t bar[1 + 2 * petrec::kMaxSkills] = {};
    const int n = record ? std::clamp<int>(record[petrec::kSkillCount], 0, petrec::kMaxSkills) : 0;
    bar[0] = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) bar[1 + 2 * i] = record[petrec::kSkills + i];
    g_pSkillMgr->LoadActiveSkillBar(bar, sizeof bar);
}

CItem* SummonPet(const PetSummon& s, const MsgBody& attribList) {
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!mp || !g_pItemMgr || !g_pActorMgr) return nullptr;
    // The slot of the pet that is out now, or -1. It has to be found before SelectPet below
    // changes the selection, since it later decides whether the skill bar is cleared.
    const int activeSlot = [] {
        CItemContainer* c = g_pItemMgr->GetContainer(kPetContainer);
        const CItem* active = g_pItemMgr->GetSelectedPet();
        for (int i = 0; c && active && i < c->GetCapacity(); ++i)
            if (c->GetAt(i) == active) return i;
        return -1;
    }();
    // This must come before SelectPet too: afterwards GetSelectedPet would return the new pet
    // instead of the one being replaced.
    if (CItem* before = g_pItemMgr->GetSelectedPet()) before->count = 1;
    CItem* pet = g_pItemMgr->SelectPet(s.slot);
    if (!pet) return nullptr;
    uint8_t* record = pet->MutableAttribs();
    const int32_t templateId = bytes::LoadLeI32(record + petrec::kTemplate);
    Actor* actor = g_pActorMgr->FindActor(s.actorId);
    if (IsPetGroupTemplate(templateId)) {
        // An actor already known under this id is kept if it has the right kind; otherwise one is
        // created. A pet group gets its bodies here and skips the stats and skill bar of the
        // ordinary branch.
        if (!actor || actor->GetKind() != kActorPetGroup) actor = g_pActorMgr->CreateActor(s.actorId, kActorPetGroup, templateId, 0, s.form);
        if (actor) static_cast<PetGroupActor*>(actor)->CreateBodies(MapPetGroupBodyTemplate(templateId), std::clamp(s.form, 0, 16));
    } else {
        // Another pet than the one out: its skill bar goes first.
        if (activeSlot != s.slot) LoadPetSkillBar(nullptr);
        CRPGAttrib& a = g_pItemMgr->petAttribs;
        // The order decides which value wins: an empty block, then the record, then the kept pet
        // value, then the message's changes. If the record has 5 for type 42 and the list says 6,
        // both block and record end with 6.
        a = CRPGAttrib();
        PetRecordToAttribs(record, a);
        a.SetValue(44, g_pItemMgr->petValue);
        ApplyPetAttribList(a, attribList);
        CopyPetStats(record, a);
        // The list may have changed attribute 44, so the kept value is taken back from the block
        // before the actor receives it.
        g_pItemMgr->petValue = a.GetValue(44);
        LoadPetSkillBar(record);
        if (!actor || actor->GetKind() != kActorPet) actor = templateId > 0 ? g_pActorMgr->CreateActor(s.actorId, kActorPet, templateId, 0, s.form) : nullptr;
        if (actor) {
            GivePetRecordToActor(record, *actor, g_pItemMgr->petValue);
            actor->SetProfession(kOwnPetProfession);
        }
    }
    // The pet stays selected and is still returned without an actor, so the caller goes on as
    // after a normal summon.
    if (!actor) {
        LogError("pet summon: no actor for pet template %d", templateId);
        return pet;
    }
    // The pet is given the player's own move speed, whatever its record says.
    actor->Attrib().SetValue(27, mp->GetMoveSpeed());
    actor->SetPosition(ServerCoord(s.x), ServerCoord(s.y));
    // The message carries half the angle: 90 is set as 180.
    actor->SetDirection(static_cast<float>(s.direction * 2));
    mp->SetPetActor(actor->GetId());
    return pet;
}

void RenamePet(const char* name) {
    CItem* pet = g_pItemMgr ? g_pItemMgr->GetSelectedPet() : nullptr;
    if (!pet) return;
    // Eleven bytes of name and its terminator.
    constexpr int kNameBytes = 12;
    char text[kNameBytes] = {};
    TruncateText(text, kNameBytes, name ? name : "", false);
    uint8_t* record = pet->MutableAttribs();
    // The whole field is zeroed first, so a shorter name leaves no tail of the old one. At most 11
    // of the 16 bytes are then filled, which keeps a terminator in place.
    std::memset(record + petrec::kName, 0, petrec::kNameSize);
    std::memcpy(record + petrec::kName, text, std::strlen(text));
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    Actor* actor = mp && g_pActorMgr ? g_pActorMgr->FindActor(mp->GetPetId()) : nullptr;
    if (!actor) return;
    GivePetRecordToActor(record, *actor, g_pItemMgr->petValue);
    // An empty name clears the record's field but leaves the name the actor already shows.
    if (text[0]) actor->SetName(text);
}

void PutAwayPet(int mode) {
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!mp) return;
    mp->SetPetActor(0);
    // A rider gets off the pet that goes.
    if (mp->GetMountId() != 0) mp->SetMount(0, 0, false);
    if (g_pItemMgr) {
        // Mode 2 has to remove the item while the pet is still selected, because after
        // SelectPet(-1) nothing tells which slot it was in.
        if (mode == 2)
            if (CItem* pet = g_pItemMgr->GetSelectedPet())
                if (CItemContainer* c = g_pItemMgr->GetContainer(kPetContainer))
                    for (int s = 0; s < c->GetCapacity(); ++s)
                        if (c->GetAt(s) == pet) {
                            c->RemoveAt(s);
                            break;
                        }
        g_pItemMgr->SelectPet(-1);
    }
    LoadPetSkillBar(nullptr);
}
