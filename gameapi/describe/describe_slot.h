#pragma once
// The one builder of the texts a tooltip shows for whatever lies in an item
// slot: equipment, a pet egg, a consumable, a collectible, a card, a skill
// or a shortcut to one of them. Each output is cut to its buffer and always
// terminated.
#include <cstdint>
#include <string>

class CItem;

struct DescribeRequest {
    char* name = nullptr;  // the name line
    int nameSize = 0;
    char* desc = nullptr;  // the thing's own description
    int descSize = 0;
    char* body = nullptr;  // the long coloured text
    int bodySize = 0;
    int holes = 0;         // out: hole lines written
    int container = 0, slot = 0;
    uint8_t prefix = 0;    // equipment names start with their quality colour
    int centre = 1;        // out: 0 when the text centres its own name (skills)
    int brief = 0;         // skills: only the name and the description
};

// The name a piece goes by in its tooltip and its links: the name a
// named-item soul gives it, else its own.
std::string DisplayName(const CItem& item);

// Describes (container, slot); the thing described, null when nothing is
// (no main player, containers 103..118 and from 122, an empty slot).
CItem* DescribeSlotThing(DescribeRequest& request);
// Describes a thing that lies at (request.container, request.slot) or is
// shown there (a worn piece to compare, the selected pet).
CItem* DescribeThing(DescribeRequest& request, CItem* thing);

// The texts of one skill into the request (the full or the simple form).
void DescribeSkill(DescribeRequest& request, const class CSkill& skill);
