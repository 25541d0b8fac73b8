/*
 * Tests how ComponentLoader finds the path of the framework library, what it prints when it gets
 * no factory, and the ini parser. RecordingModules takes the place of the platform's module
 * functions and notes the paths asked for, so no real library is opened. The module functions and
 * the program folder are set through global calls and outlive a loader, so the tests put them back
 * when done.
 */
#include "core/component_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/core_test_util.h"

namespace {

// Load refuses after noting the path, which leads CreateFactory into its load failure. With loaded
// set, FindLoaded returns a handle instead, and the null from CreateComponent gives the other
// failure.
class RecordingModules final : public IComponentModules {
public:
    // A non-null pointer is enough as the handle, since the other methods here ignore it.
    void* FindLoaded(const char*) override { return loaded ? this : nullptr; }
    void* Load(const char* path) override {
        loads.push_back(path);
        return nullptr;
    }
    Component* CreateComponent(void*, int) override { return nullptr; }
    bool HasCreateComponent(void*) override { return true; }
    bool loaded = false;
    std::vector<std::string> loads;
};

}  // namespace

TEST(ComponentLoader, ModulePaths) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name in the folder, text
        std::string want;                                         // {dir} is the program folder
    };
    // In the loop case odd redirects land in a.ini and even ones in b.ini, so stopping after the
    // eighth leaves b.ini and its /b.dll. Without an ini file the DLL name is empty, and the
    // wanted path is just the folder and a backslash.
    const Case cases[] = {
        {"no ini file", {}, "{dir}\\"},
        {"absolute DLL", {{"Quillon.ini", "[361]\nDLL = /opt/q/Morrowit.dll \n"}}, "/opt/q/Morrowit.dll"},
        {"default folder", {{"Quillon.ini", "[361]\nDLL=Morrowit.dll\n[DefaultValue]\nDllPath=/opt/f\n"}},
         "/opt/f\\Morrowit.dll"},
        {"relative default folder", {{"Quillon.ini", "[361]\nDLL=m.dll\n[DefaultValue]\nDllPath=lib\n"}},
         "{dir}\\lib\\m.dll"},
        {"default folder switched off",
         {{"Quillon.ini", "[361]\nDLL=m.dll\nNotUseDefaultDllPath=1\n[DefaultValue]\nDllPath=/opt/f\n"}},
         "{dir}\\m.dll"},
        {"relative redirect, not followed further",
         {{"Quillon.ini", "[Redirect]\nPath=sub.ini\n[361]\nDLL=/wrong.dll\n"},
          {"sub.ini", "[Redirect]\nPath=/elsewhere.ini\n[361]\nDLL=/right.dll\n"}},
         "/right.dll"},
        {"absolute redirect loop stops",
         {{"Quillon.ini", "[Redirect]\nPath={dir}/a.ini\n"},
          {"a.ini", "[Redirect]\nPath={dir}/b.ini\n[361]\nDLL=/a.dll\n"},
          {"b.ini", "[redirect]\npath={dir}/a.ini\n[361]\nDLL=/b.dll\n"}},
         "/b.dll"},  // eight redirects followed, then the loader stops where it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        yxtest::TempDir dir;
        // Serves the ini texts and the wanted path alike. The search starts over after each
        // replacement and ends because the folder's own name holds no {dir}.
        auto fill = [&](std::string s) {
            for (size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, dir.str());
            return s;
        };
        for (const auto& f : c.files) yxtest::WriteFile(dir / f.first, fill(f.second));
        ComponentLoader::SetProgramFolder(dir.str());
        RecordingModules modules;
        SetComponentModules(&modules);
        testing::internal::CaptureStderr();
        ComponentLoader loader;
        loader.CreateFactory(nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        // modules is local to this pass, so the global pointer to it is cleared before the ASSERT
        // below can leave the test.
        SetComponentModules(nullptr);
        EXPECT_EQ(loader.Factory(), nullptr);
        ASSERT_EQ(modules.loads.size(), 1u);
        EXPECT_EQ(modules.loads[0], fill(c.want));
        // The message names Morrowit.dll in every case, even where the ini picks another library.
        EXPECT_NE(err.find("[Quillon_Error] Load Morrowit.dll Fail.\n"), std::string::npos);
    }
    ComponentLoader::SetProgramFolder("");
}

TEST(ComponentLoader, LoadedModuleAndMissingFramework) {
    yxtest::TempDir dir;
    ComponentLoader::SetProgramFolder(dir.str());
    RecordingModules modules;
    modules.loaded = true;
    SetComponentModules(&modules);
    testing::internal::CaptureStderr();
    ComponentLoader loader;
    loader.CreateFactory("Quillon.ini");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(modules.loads.empty());  // no ini was read, nothing loaded
    EXPECT_NE(err.find("[Quillon_Error] CreateComponent(ComponentId=361) return null.\n"), std::string::npos);
    EXPECT_NE(err.find("[Quillon_Error] Create ComponentFactory in Morrowit.dll Fail\n"), std::string::npos);
    // The platform has no framework at all: the layer says so.
    SetComponentModules(nullptr);
    testing::internal::CaptureStderr();
    // The same loader is asked again after its first failure, and the output is compared whole, so
    // an extra message would fail the test.
    loader.CreateFactory(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Quillon_Error] Load Morrowit.dll Fail.\n");
    EXPECT_EQ(loader.Factory(), nullptr);
    ComponentLoader::SetProgramFolder("");
}

TEST(ComponentLoader, ProfileText) {
    ProfileText p;
    p.Parse("; note\r\n[One]\r\nkey = \t value \t\r\nbroken line\r\n[two\r\n=novalue\r\nKEY2=x\r\n[Three]\r\nlong=" +
            std::string(300, 'v') + "\r\n");
    EXPECT_EQ(p.Get("one", "KEY"), "value");
    EXPECT_EQ(p.Get("One", "missing", "dflt"), "dflt");
    EXPECT_EQ(p.Get("one", "key2"), "x");  // an unclosed section line is skipped
    // Cut to 259 characters unless the caller names a larger size, as the next line does with
    // 1024.
    EXPECT_EQ(p.Get("Three", "long").size(), 259u);
    EXPECT_EQ(p.Get("Three", "long", "", 1024).size(), 300u);
    EXPECT_TRUE(ComponentLoader::IsAbsolutePath("C:\\x"));
    EXPECT_TRUE(ComponentLoader::IsAbsolutePath("\\x"));
    EXPECT_TRUE(ComponentLoader::IsAbsolutePath("/x"));
    EXPECT_FALSE(ComponentLoader::IsAbsolutePath("x\\y"));
    EXPECT_FALSE(ComponentLoader::IsAbsolutePath(""));
}
