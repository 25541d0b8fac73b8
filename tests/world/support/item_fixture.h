#pragma once
// A world case with the demo item tables and an item manager whose 59
// containers exist.
#include <memory>

#include "tests/world/support/world_fixture.h"
#include "world/item/item_mgr.h"

namespace worldtest {

class ItemTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        UseGameFiles({"resbin/ov_desc.bin", "resbin/ov_itemrange.bin", "resbin/ov_card.bin", "resbin/ov_combine.bin",
                      "resbin/ov_refine.bin", "resbin/ov_enchase.bin", "resbin/ov_attrlimit.bin",
                      "resbin/ov_exceptdesc.bin"});
        mgr = std::make_unique<ItemMgr>();
        mgr->CreateContainers();
    }
    void TearDown() override {
        mgr.reset();
        WorldTest::TearDown();
    }
    CItemContainer& C(int index) { return *mgr->GetContainer(index); }

    std::unique_ptr<ItemMgr> mgr;
};

}  // namespace worldtest
