#pragma once
// Helpers of the wire-layer suites: schemas built by yxtypelib at test time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "net/proto/typelib.h"
#include "tests/support/test_support.h"

namespace prototest {

inline std::string Tool() { return std::string(YX_TOOLS_DIR) + "/yxtypelib"; }

// Runs yxtypelib with the arguments; its exit code (stderr into errFile when given).
inline int RunTool(const std::string& args, const std::string& errFile = "") {
    std::string cmd = "\"" + Tool() + "\" " + args + (errFile.empty() ? " >/dev/null 2>&1" : " >/dev/null 2>\"" + errFile + "\"");
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Builds the schema text with the tool and returns the image bytes (empty and
// a test failure when the tool refused it).
inline std::string BuildImage(const yxtest::TempDir& dir, const std::string& xml, const std::string& name = "schema") {
    const std::string src = (dir / (name + ".xml")).string(), bin = (dir / (name + ".bin")).string();
    yxtest::WriteFile(src, xml);
    const std::string err = (dir / (name + ".err")).string();
    int rc = RunTool("build \"" + src + "\" \"" + bin + "\"", err);
    EXPECT_EQ(rc, 0) << yxtest::ReadFile(err);
    if (rc != 0) return {};
    return yxtest::ReadFile(bin);
}

inline std::unique_ptr<TypeLib> Load(const std::string& image) {
    std::string why;
    auto lib = TypeLibLoadBytes(image.data(), image.size(), &why);
    EXPECT_TRUE(lib) << why;
    return lib;
}

inline std::string Hex(const void* p, size_t n) {
    static const char* k = "0123456789abcdef";
    std::string s;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        s += k[b[i] >> 4];
        s += k[b[i] & 15];
    }
    return s;
}

}  // namespace prototest
