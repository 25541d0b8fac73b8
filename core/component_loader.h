#pragma once
// The component framework's loader: finds the factory module through the
// framework's ini file (with its redirects and default folder) and asks it for
// the component factory. The framework itself does not exist on this
// platform: the layer below reports every module as not available, so the
// callers take their no-browser path, while the ini rules stay ours.
#include <string>
#include <vector>

constexpr int kComponentFactoryId = 361;
constexpr int kBrowserComponentId = 383;
constexpr int kComponentRedirectLimit = 8;  // absolute redirects followed at most

// A Windows profile file: [section] lines and key=value lines. Section and
// key names compare without regard to letter case; values lose leading and
// trailing blanks and tabs. Bad lines are skipped.
class ProfileText {
public:
    void Parse(const std::string& text);
    bool Load(const std::string& path);  // false when the file cannot be read
    // The value, cut to size - 1 bytes as a 'size'-byte buffer would hold it;
    // def when the key is missing.
    std::string Get(const char* section, const char* key, const char* def = "", int size = 260) const;

private:
    struct Entry {
        std::string section, key, value;
    };
    std::vector<Entry> entries_;
};

struct Component;  // an outside object; none exist here

// Loads modules by path; the framework's modules are not available here.
class IComponentModules {
public:
    virtual ~IComponentModules() = default;
    virtual void* FindLoaded(const char* name) = 0;  // already in the process
    virtual void* Load(const char* path) = 0;
    virtual Component* CreateComponent(void* module, int id) = 0;  // null: no export or null result
    virtual bool HasCreateComponent(void* module) = 0;
};
void SetComponentModules(IComponentModules* modules);  // null: none available

class ComponentLoader {
public:
    // Loads the factory module and creates the factory (none on failure).
    void CreateFactory(const char* iniName);
    Component* Factory() const { return factory_; }

    static void* LoadFactoryModule(const char* iniName);
    static Component* CreateComponentById(void* module, int id);
    static void ResolveIniPath(const char* iniName, char* out, int size);
    static void FollowRedirect(const char* path, char* out, int size);
    static void ResolveModulePath(const char* iniPath, char* out, int size);
    // The framework's only report: a line on standard error (the debugger
    // output of the original), at most 1023 characters.
    static void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // A path with ':' or starting with '\' or '/'.
    static bool IsAbsolutePath(const char* path);
    // The program's folder for these paths (tests point it elsewhere).
    static void SetProgramFolder(const std::string& folder);

private:
    Component* factory_ = nullptr;
};
