// Arbitrary text as avatar/npc/_npc_.txt, read through the script host.
#include <cstddef>
#include <cstdint>

#include "fuzz/world_fuzz.h"
#include "world/actor/actor_template.h"

// Builds a fresh template table from the input on each run and reads what came out: the fields of
// each entry, then lookups that may find nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    worldfuzz::MakeWork("actor_templates");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::InWork in;
    worldfuzz::WriteBytes("avatar/npc/_npc_.txt", data, size);
    CActorTemplateTable table;
    int sum = 0;
    for (int i = 0; i < table.GetCount(); ++i) {
        const CActorTemplate* t = table.GetAt(i);
        sum += t->id + static_cast<int>(t->actions.size()) + (t->FindAction(0) != nullptr);
    }
    if (const CActorTemplate* t = table.GetActorTemplate(141)) sum += t->kind;
    // Ties the result to the sum, so the reads above are not dropped as unused.
    return sum == 0x7FFFFFFF;
}
