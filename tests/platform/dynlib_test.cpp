/*
 * Checks how a Windows library name is turned into a path and how the library at such a path is
 * opened, searched and moved. The tests use a real plugin for the good path and files made in a
 * temporary folder for failures and name mapping.
 */
#include <gtest/gtest.h>

#include "platform/dynlib.h"
#include "tests/support/test_support.h"

namespace {

const std::string kPluginDir = YX_TEST_PLUGIN_DIR;

TEST(DynamicLibrary, LoadsByMappedNameAndFindsSymbols) {
    std::string path = platform::MapLibraryName("testplug.dll", kPluginDir);
    EXPECT_EQ(path, kPluginDir + "/Testplug.so");
    platform::DynamicLibrary lib;
    ASSERT_TRUE(lib.Open(path)) << lib.Error();
    using Fn = int (*)(int);
    Fn answer = lib.Function<Fn>("TestPluginAnswer");
    ASSERT_NE(answer, nullptr) << lib.Error();
    // A call with a known result shows that the symbol was found and can be called through the
    // cast type.
    EXPECT_EQ(answer(20), 41);

    EXPECT_EQ(lib.Symbol("NoSuchExport"), nullptr);
    EXPECT_FALSE(lib.Error().empty());
    EXPECT_TRUE(lib.IsOpen());  // a missing symbol leaves the library usable

    // The move hands the open library over: lib ends up closed, and symbols are still found
    // through moved.
    platform::DynamicLibrary moved(std::move(lib));
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_NE(moved.Function<Fn>("TestPluginAnswer"), nullptr);
}

TEST(DynamicLibrary, MissingLibraryFailsCleanly) {
    yxtest::TempDir dir;
    platform::DynamicLibrary lib;
    EXPECT_FALSE(lib.Open(dir.str() + "/Absent.so"));
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_FALSE(lib.Error().empty());
    EXPECT_EQ(lib.Symbol("anything"), nullptr);
    // A file that is no library.
    yxtest::WriteFile(dir / "Broken.so", "not an ELF file");
    // The file exists, so this failure comes from loading it and not from finding it.
    EXPECT_FALSE(lib.Open(dir.str() + "/Broken.so"));
    EXPECT_FALSE(lib.Error().empty());
    EXPECT_FALSE(lib.Open(""));
}

TEST(DynamicLibrary, WindowsNamesMapCaseInsensitively) {
    yxtest::TempDir dir;
    // Empty files are enough, because the mapping looks at names and loads nothing.
    yxtest::WriteFile(dir / "Kestrix.so", "");
    yxtest::WriteFile(dir / "merlix.so", "");
    EXPECT_EQ(platform::MapLibraryName("kestrix.dll", dir.str()), dir.str() + "/Kestrix.so");
    EXPECT_EQ(platform::MapLibraryName("KESTRIX.DLL", dir.str()), dir.str() + "/Kestrix.so");
    // A file that exists keeps its own spelling, here a small first letter.
    EXPECT_EQ(platform::MapLibraryName("Merlix.dll", dir.str()), dir.str() + "/merlix.so");
    // With no match in the folder, the name is built: first letter capitalised and .dll replaced
    // by .so.
    EXPECT_EQ(platform::MapLibraryName("osprix.dll", dir.str()), dir.str() + "/Osprix.so");
    // The folder part of the Windows name is dropped, and the slash at the end of the directory is
    // not doubled.
    EXPECT_EQ(platform::MapLibraryName("sub\\osprix.dll", dir.str() + "/"), dir.str() + "/Osprix.so");
}

}  // namespace
