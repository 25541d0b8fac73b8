#pragma once
// The game events the character and skill pages raise, as "1124 1317 ...".
#include <cstdint>
#include <string>
#include <utility>

#include "tests/gameapi/slots/slots_fixture.h"

namespace apitest {

class PageEvents : public SlotEvents {
public:
    intptr_t DispatchGameEvent(uint32_t id, intptr_t, intptr_t) override {
        raised += std::to_string(id) + " ";
        return 0;
    }
    std::string Take() { return std::exchange(raised, ""); }
    std::string raised;
};

}  // namespace apitest
