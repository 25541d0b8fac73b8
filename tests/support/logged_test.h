#pragma once
// A test fixture whose client log is a fresh file of its own, so cases can
// check what was logged (and LogError's once-only texts start clean).
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "tests/support/test_support.h"

namespace yxtest {

class LoggedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientLog::ResetErrorTexts();
        ASSERT_TRUE(ClientLog::Open((dir_ / "client.log").string()));
    }
    void TearDown() override { ClientLog::Close(); }
    std::string Log() { return ReadFile(dir_ / "client.log"); }
    TempDir dir_;
};

}  // namespace yxtest
