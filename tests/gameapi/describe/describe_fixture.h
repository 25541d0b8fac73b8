#pragma once
// Tooltip cases: the slot cases' world with the card, limit and item-function
// tables too, a profession-1 player with two learned skills, and the demo
// pieces put together as the server would send them.
#include <string>

#include "tests/gameapi/slots/slots_fixture.h"

class CItem;

namespace apitest {

class DescribeTest : public SlotsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void Learn(int id, int level);
    // The bronze sword with the identified holes (47 +10, 19 +5, 118 +3), a
    // tiger card and an empty hole, at (container, slot).
    CItem* GiveRichSword(int container, int slot);
    // Compares text (GBK) with golden/tooltips/<name>.txt (UTF-8); with
    // YX_UPDATE_GOLDEN set the file is written instead.
    void ExpectGolden(const std::string& name, const std::string& gbk);
};

// The three outputs and the hole count of one description, as one text.
std::string DescribeAll(int container, int slot, bool prefix, bool brief);
// The same for one skill object shown in container.
std::string DescribeSkillText(const class CSkill& skill, int container, bool brief);

}  // namespace apitest
