#include "net/world/world_handlers.h"

#include <array>


namespace {
struct Row {
    int id;
    ServerMessageHandler handler;
};

// Chat, notices, items, NPC services, team, social and mail.
constexpr Row kSocialRows[] = {
    {-1, nullptr},
};

// Actors: map entry, appearance, movement and state changes.
constexpr Row kActorRows[] = {
    {-1, nullptr},
};

constexpr int kIds = 1126;

struct Table {
    std::array<ServerMessageHandler, kIds> slots{};
    Table() {
        for (const Row& r : kSocialRows)
            if (r.id >= 0 && r.id < kIds) slots[static_cast<size_t>(r.id)] = r.handler;
        for (const Row& r : kActorRows)
            if (r.id >= 0 && r.id < kIds) slots[static_cast<size_t>(r.id)] = r.handler;
    }
};
}  // namespace

ServerMessageHandler WorldMessageHandler(int id) {
    static const Table table;
    return id >= 0 && id < kIds ? table.slots[static_cast<size_t>(id)] : nullptr;
}
