/*
 * Finds the factory module named by an ini file, loads it through a replaceable module layer and
 * asks it for the component factory. CreateFactory drives the work: the ini name becomes a path,
 * redirects in that file are followed, the final ini gives the module path, and the layer loads
 * it. The ini is read again for each key, and paths are cut or pieces left out to fit the caller's
 * buffer. The module layer and the program folder are process-wide state behind the static
 * methods.
 */
#include "core/component_loader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/fs.h"
#include "platform/process.h"

namespace {

// The layer in use until SetComponentModules gives another, so g_modules is never null; with it
// Load gives null and CreateFactory ends without a factory.
class NoModules final : public IComponentModules {
public:
    void* FindLoaded(const char*) override { return nullptr; }
    void* Load(const char*) override { return nullptr; }
    Component* CreateComponent(void*, int) override { return nullptr; }
    bool HasCreateComponent(void*) override { return false; }
};

NoModules g_noModules;
IComponentModules* g_modules = &g_noModules;
// While this is empty, ProgramFolder() asks the platform and keeps the answer here.
std::string g_programFolder;

// Only A to Z are folded, whatever the locale; other bytes must match exactly.
bool SameNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// Appends as much of piece as fits: a piece that would not fit is left out.
void AppendBounded(std::string& out, const std::string& piece, int size) {
    // The strict comparison keeps a byte for the terminator: with size 260 and 250 bytes in out, a
    // piece of 9 is added and a piece of 10 is dropped whole.
    if (static_cast<int>(out.size() + piece.size()) < size) out += piece;
}

void CopyOut(const std::string& s, char* out, int size) {
    if (!out || size <= 0) return;
    // Unlike AppendBounded this cuts the text, to size - 1 bytes, so that the terminator fits.
    size_t n = s.size() < static_cast<size_t>(size - 1) ? s.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

std::string ProgramFolder() {
    if (g_programFolder.empty()) g_programFolder = platform::ProgramFolder();
    return g_programFolder;
}

// An unreadable file, a missing key and an empty value all come back as an empty string, which the
// callers take as not set.
std::string ReadKey(const std::string& iniPath, const char* section, const char* key, int size) {
    ProfileText ini;
    if (!ini.Load(iniPath)) return "";
    return ini.Get(section, key, "", size);
}

// value beside path: path up to its last '\' (else '/'), or path and '\'.
std::string Beside(const std::string& path, const std::string& value, int size) {
    // A '/' counts only when there is no '\' at all, so "/opt/app\Quillon.ini" is cut after
    // "/opt/app\".
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind('/');
    std::string out;
    if (cut == std::string::npos) {
        AppendBounded(out, path, size);
        AppendBounded(out, "\\", size);
    } else {
        AppendBounded(out, path.substr(0, cut + 1), size);
    }
    AppendBounded(out, value, size);
    return out;
}

}  // namespace

// Keeps the pointer without taking ownership, so the object must live as long as it is set here.
void SetComponentModules(IComponentModules* modules) { g_modules = modules ? modules : &g_noModules; }

// ---- ProfileText ----

void ProfileText::Parse(const std::string& text) {
    // Each call replaces the earlier entries; keys before the first header get an empty section
    // name.
    entries_.clear();
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Trim removes only blanks and tabs, so the '\r' of a Windows line end has to go first.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            // A header without ']' leaves the section unchanged, and the keys after it count for
            // the previous one.
            if (close != std::string::npos) section = Trim(t.substr(1, close - 1));
            continue;
        }
        // The first '=' splits the line: "a = b=c" gives key "a" and value "b=c".
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(t.substr(0, eq));
        if (key.empty()) continue;
        entries_.push_back({section, key, Trim(t.substr(eq + 1))});
    }
}

bool ProfileText::Load(const std::string& path) {
    std::string resolved;
    std::string bytes;
    if (!platform::ResolvePath(path, &resolved) || !platform::IsRegularFile(resolved) ||
        !platform::ReadWholeFile(resolved, &bytes)) {
        // Entries of an earlier load are dropped too, so Get gives its default after a failure.
        entries_.clear();
        return false;
    }
    Parse(bytes);
    return true;
}

std::string ProfileText::Get(const char* section, const char* key, const char* def, int size) const {
    std::string value = def ? def : "";
    for (const Entry& e : entries_) {
        // The first match wins when a key is repeated; an empty value counts as found and replaces
        // the default.
        if (SameNoCase(e.section, section) && SameNoCase(e.key, key)) {
            value = e.value;
            break;
        }
    }
    // The cut applies to the default as well; a size of 0 or less means no cut.
    if (size > 0 && static_cast<int>(value.size()) > size - 1) value.resize(static_cast<size_t>(size - 1));
    return value;
}

// ---- ComponentLoader ----

bool ComponentLoader::IsAbsolutePath(const char* path) {
    return path && (std::strchr(path, ':') || path[0] == '\\' || path[0] == '/');
}

void ComponentLoader::SetProgramFolder(const std::string& folder) { g_programFolder = folder; }

void ComponentLoader::DebugPrint(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::fputs(text, stderr);
}

void ComponentLoader::ResolveIniPath(const char* iniName, char* out, int size) {
    std::string path;
    if (iniName && *iniName) {
        if (IsAbsolutePath(iniName)) {
            path = iniName;
        } else {
            path = ProgramFolder() + "\\" + iniName;
            if (path.size() > 259) path.resize(259);
        }
    } else {
        path = ProgramFolder() + "\\Quillon.ini";
    }
    FollowRedirect(path.c_str(), out, size);
}

void ComponentLoader::FollowRedirect(const char* path, char* out, int size) {
    std::string current = path ? path : "";
    // Absolute redirects chain; a loop among them must not run forever.
    for (int step = 0; step <= kComponentRedirectLimit; ++step) {
        // Each pass looks in the file reached so far; when it has no Path or cannot be read, that
        // file is the answer.
        std::string value = ReadKey(current, "Redirect", "Path", 260);
        if (value.empty()) break;
        // A relative target is placed beside the current file and ends the chain; a redirect
        // inside it is not read.
        if (!IsAbsolutePath(value.c_str())) {
            current = Beside(current, value, size);
            break;
        }
        // Here eight absolute redirects have been followed and a ninth was found: it is reported
        // and dropped, and the file reached by the eighth is used.
        if (step == kComponentRedirectLimit) {
            DebugPrint("[Quillon_Error] Too many redirects at %s\n", current.c_str());
            break;
        }
        current = value;
    }
    CopyOut(current, out, size);
}

void ComponentLoader::ResolveModulePath(const char* iniPath, char* out, int size) {
    const std::string ini = iniPath ? iniPath : "";
    std::string value = ReadKey(ini, "361", "DLL", 1024);
    if (IsAbsolutePath(value.c_str()) && static_cast<int>(value.size()) < size) {
        CopyOut(value, out, size);
        return;
    }
    std::string noDefault = ReadKey(ini, "361", "NotUseDefaultDllPath", 260);
    // Only a value starting with '1' turns the default folder off.
    if (noDefault.empty() || noDefault[0] != '1') {
        std::string folder = ReadKey(ini, "DefaultValue", "DllPath", 260);
        std::string joined;
        if (!folder.empty()) {
            AppendBounded(joined, folder, size);
            AppendBounded(joined, "\\", size);
        }
        AppendBounded(joined, value, size);
        // With DLL=Morrowit.dll and DllPath=D:\lib the joined path is absolute and final. With
        // DllPath=bin it is "bin\Morrowit.dll", which for the ini "C:\app\Quillon.ini" becomes
        // "C:\app\bin\Morrowit.dll" below.
        if (IsAbsolutePath(joined.c_str())) {
            CopyOut(joined, out, size);
            return;
        }
        value = joined;
    }
    CopyOut(Beside(ini, value, size), out, size);
}

void* ComponentLoader::LoadFactoryModule(const char* iniName) {
    // A module already in the process is taken as it is, and no ini file is read.
    if (void* loaded = g_modules->FindLoaded("Morrowit.dll")) return loaded;
    char iniPath[260];
    ResolveIniPath(iniName, iniPath, sizeof iniPath);
    char modulePath[260];
    ResolveModulePath(iniPath, modulePath, sizeof modulePath);
    return g_modules->Load(modulePath);
}

Component* ComponentLoader::CreateComponentById(void* module, int id) {
    // Asked first so that a missing export and a null result give different messages.
    if (!g_modules->HasCreateComponent(module)) {
        DebugPrint("[Quillon_Error] Can't find CreateComponent().\n");
        return nullptr;
    }
    Component* c = g_modules->CreateComponent(module, id);
    if (!c) DebugPrint("[Quillon_Error] CreateComponent(ComponentId=%u) return null.\n", static_cast<unsigned>(id));
    return c;
}

void ComponentLoader::CreateFactory(const char* iniName) {
    // Cleared first, so Factory() is null after a failure even when an earlier call succeeded.
    factory_ = nullptr;
    void* module = LoadFactoryModule(iniName);
    if (!module) {
        DebugPrint("[Quillon_Error] Load Morrowit.dll Fail.\n");
        return;
    }
    factory_ = CreateComponentById(module, kComponentFactoryId);
    if (!factory_) DebugPrint("[Quillon_Error] Create ComponentFactory in Morrowit.dll Fail\n");
}
