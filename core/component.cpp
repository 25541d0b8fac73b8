/*
 * Loads a component library by path, asks its exported entry point for a class factory and has
 * that make one object, reporting errors as result codes. The creating functions share one route
 * and differ in who keeps the library loaded: the caller's handle, or a process-wide list, guarded
 * by a mutex, from which a sweep drops libraries that report no more use. An object's code lives
 * in its library, so the object must be released before the library goes. The rest converts class
 * ids and length-prefixed UTF-16 strings to and from text.
 */
#include "core/component.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/text_util.h"
#include "platform/gbk.h"
#include "platform/process.h"

namespace {

// The libraries loaded with automatic freeing, kept until they say they are
// unused (what the system's component library cache does for Windows).
struct AutoFreed {
    std::mutex lock;
    std::vector<ComModule> modules;
};
AutoFreed& AutoFreedModules() {
    static AutoFreed instance;
    return instance;
}

HResult CreateFromLibrary(platform::DynamicLibrary& library, IUnknown* outer, const Clsid& clsid, const Iid& iid,
                          void** object) {
    auto getClassObject = library.Function<DllGetClassObjectFn>(kDllGetClassObject);
    if (!getClassObject) return kEFail;
    // Starts as null so that a library which reports success without giving a factory is caught
    // below and turned into kEFail.
    void* factoryPtr = nullptr;
    const HResult got = getClassObject(clsid, kIidIClassFactory, &factoryPtr);
    if (!factoryPtr) return got < 0 ? got : kEFail;
    auto* factory = static_cast<IClassFactory*>(factoryPtr);
    const HResult made = factory->CreateInstance(outer, iid, object);
    // The factory serves for one object only, so its reference is dropped whether or not
    // CreateInstance succeeded.
    factory->Release();
    return made;
}

HResult LoadAndCreate(ComModule* moduleOut, const std::string& path, IUnknown* outer, const Clsid& clsid,
                      const Iid& iid, void** object) {
    if (!object) return kEPointer;
    *object = nullptr;
    auto library = std::make_unique<platform::DynamicLibrary>();
    if (!library->Open(path)) return kEFail;
    // The library is handed over even when creation failed, so a caller may own a module without
    // an object; when Open fails, *moduleOut stays as it was.
    const HResult result = CreateFromLibrary(*library, outer, clsid, iid, object);
    *moduleOut = std::move(library);
    return result;
}

std::string LibraryPath(const char* dllName, const platform::DynamicLibrary* module) {
    char dir[1024];
    if (!GetModuleDir(dir, sizeof dir, module)) return std::string();
    return platform::MapLibraryName(dllName ? dllName : "", dir);
}

// UTF-8 to UTF-16; false for malformed input.
bool Utf8ToUtf16Strict(const std::string& in, std::u16string* out) {
    out->clear();
    for (size_t i = 0; i < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        char32_t cp;
        size_t n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
        else if ((c >> 3) == 30) cp = c & 0x07, n = 4;
        else return false;
        // Tested before the loop, so a sequence cut off at the end of the text is refused rather
        // than read past.
        if (i + n > in.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(in[i + k]);
            if ((t >> 6) != 2) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        i += n;
        if (cp >= 0x10000) {
            // Beyond 16 bits a code point becomes a surrogate pair: 0x1F600 leaves 0xF600, giving
            // 0xD83D and 0xDE00.
            cp -= 0x10000;
            out->push_back(char16_t(0xD800 + (cp >> 10)));
            out->push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out->push_back(char16_t(cp));
        }
    }
    return true;
}

bool Utf16ToUtf8Strict(const char16_t* in, size_t length, std::string* out) {
    out->clear();
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp < 0xDC00) {
            // A high surrogate must be followed by a low one; an unpaired one of either sort fails
            // the whole conversion and may leave out partly filled.
            if (i + 1 >= length || in[i + 1] < 0xDC00 || in[i + 1] >= 0xE000) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            return false;
        }
        if (cp < 0x80) {
            out->push_back(char(cp));
        } else if (cp < 0x800) {
            out->push_back(char(0xC0 | (cp >> 6)));
            out->push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out->push_back(char(0xE0 | (cp >> 12)));
            out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out->push_back(char(0xF0 | (cp >> 18)));
            out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool GetModuleDir(char* out, int size, const platform::DynamicLibrary* module) {
    if (!module) return GetModuleDir(out, size);
    if (!out || size <= 0) return false;
    out[0] = 0;
    if (!module->IsOpen()) return false;
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(module->Path(), ec);
    if (ec) return false;
    std::string dir = path.parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    // The terminating NUL needs a place too: with size 1024 the longest directory accepted has
    // 1023 characters, the final slash included.
    if (dir.size() >= static_cast<size_t>(size)) {
        SafeStrCopyCount(out, size, dir.c_str(), size - 1);
        return false;
    }
    SafeStrCopy(out, size, dir.c_str());
    return true;
}

HResult CreateComObjectFromDll(ComModule* moduleOut, const char* dllName, IUnknown* outer, const Clsid& clsid,
                               const Iid& iid, void** object, const platform::DynamicLibrary* module) {
    if (!moduleOut) return kEPointer;
    const std::string path = LibraryPath(dllName, module);
    if (path.empty()) {
        if (object) *object = nullptr;
        return kEFail;
    }
    return LoadAndCreate(moduleOut, path, outer, clsid, iid, object);
}

HResult CreateComObjectAutoFree(const char* dllName, IUnknown* outer, const Clsid& clsid, const Iid& iid,
                                void** object, const platform::DynamicLibrary* module) {
    ComModule held;
    const HResult result = CreateComObjectFromDll(&held, dllName, outer, clsid, iid, object, module);
    if (held) {
        AutoFreed& a = AutoFreedModules();
        std::lock_guard<std::mutex> guard(a.lock);
        // Listed only once creation is over, so a sweep on another thread cannot drop a library
        // still making its object. A library whose creation failed is listed too and waits for a
        // sweep.
        a.modules.push_back(std::move(held));
    }
    return result;
}

HResult CreateComObjectFromFullPath(ComModule* moduleOut, const char* path, IUnknown* outer, const Clsid& clsid,
                                    const Iid& iid, void** object) {
    if (!moduleOut) return kEPointer;
    return LoadAndCreate(moduleOut, path ? path : "", outer, clsid, iid, object);
}

void FreeComDll(ComModule* module) {
    // Objects from the library must have been released by now. A null pointer or an empty handle
    // is ignored.
    if (module && *module) module->reset();
}

int FreeUnusedComDlls() {
    AutoFreed& a = AutoFreedModules();
    std::lock_guard<std::mutex> guard(a.lock);
    std::vector<ComModule> kept;
    for (ComModule& m : a.modules) {
        // A library without this export can never say it is unused and so stays loaded. The call
        // runs under the lock, so it must not come back into the functions here that take it.
        auto canUnload = m->Function<DllCanUnloadNowFn>(kDllCanUnloadNow);
        if (canUnload && canUnload() == kSOk) continue;  // unloaded as it leaves the list
        kept.push_back(std::move(m));
    }
    // Libraries skipped above are still in the old list and go when it is replaced, under the
    // lock.
    a.modules = std::move(kept);
    return static_cast<int>(a.modules.size());
}

void FormatWin32Error(int code, char* out, int size) {
    if (!out || size <= 0) return;
    const std::string text = platform::SystemErrorText(code);
    // The code is shown as unsigned hex, so 10 starts with "a:" and -1 with "ffffffff:".
    SafeSprintf(out, size, "%x:%s", static_cast<unsigned>(code), text.c_str());
}

HResult ClsidToText(const Clsid& c, char* out, int size) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", c.data1, c.data2, c.data3,
                  c.data4[0], c.data4[1], c.data4[2], c.data4[3], c.data4[4], c.data4[5], c.data4[6], c.data4[7]);
    if (!out || size <= 0) return kEPointer;
    if (SafeStrCopy(out, size, text) != 0) {
        out[0] = 0;
        return kEInsufficientBuffer;
    }
    return kSOk;
}

HResult TextToClsid(Clsid* clsid, const char* text) {
    if (!clsid) return kEPointer;
    *clsid = Clsid{};
    // {8-4-4-4-12}: the digit groups and where the dashes stand.
    static const int kGroups[] = {8, 4, 4, 4, 12};
    // With the length fixed at 38, the loop below can step through digits and dashes without
    // testing for the end. *clsid is already zero and stays so on failure.
    if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') return kCoEClassString;
    uint8_t bytes[16];
    int byteCount = 0;
    const char* p = text + 1;
    for (int g = 0; g < 5; ++g) {
        if (g > 0 && *p++ != '-') return kCoEClassString;
        for (int k = 0; k < kGroups[g]; k += 2) {
            const int hi = HexValue(p[0]), lo = HexValue(p[1]);
            if (hi < 0 || lo < 0) return kCoEClassString;
            bytes[byteCount++] = static_cast<uint8_t>(hi << 4 | lo);
            p += 2;
        }
    }
    Clsid c;
    // The digits are in reading order, highest byte first: "{01020304-" gives data1 = 0x01020304
    // on a host of either byte order.
    c.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    c.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    c.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(c.data4, bytes + 8, 8);
    *clsid = c;
    return kSOk;
}

void BstrFree::operator()(char16_t* bstr) const {
    // bstr points at the characters; the allocation begins at the length prefix 4 bytes earlier.
    // It must come from malloc with that layout, as AnsiToBstr makes it.
    if (bstr) std::free(reinterpret_cast<uint8_t*>(bstr) - sizeof(uint32_t));
}

uint32_t BstrLength(const char16_t* bstr) {
    if (!bstr) return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(bstr) - sizeof(uint32_t), sizeof bytes);
    // The prefix counts bytes without the terminator, so "AB" stores 4 and gives 2.
    return bytes / 2;
}

Bstr AnsiToBstr(const char* text) {
    if (!text) return nullptr;
    std::u16string wide;
    if (!Utf8ToUtf16Strict(platform::GbkToUtf8(text), &wide)) return nullptr;
    const uint32_t bytes = static_cast<uint32_t>(wide.size() * 2);
    // Length prefix, characters and a two-byte terminator: "AB" takes 4 + 4 + 2 = 10 bytes.
    auto* block = static_cast<uint8_t*>(std::malloc(sizeof(uint32_t) + bytes + 2));
    if (!block) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    std::memcpy(block + sizeof bytes, wide.data(), bytes);
    block[sizeof bytes + bytes] = block[sizeof bytes + bytes + 1] = 0;
    return Bstr(reinterpret_cast<char16_t*>(block + sizeof bytes));
}

std::unique_ptr<char[]> BstrToAnsi(const char16_t* bstr) {
    if (!bstr) return nullptr;
    std::string utf8;
    // Goes by the stored length, not a terminator, so zeros inside the string are carried into the
    // UTF-8 text.
    if (!Utf16ToUtf8Strict(bstr, BstrLength(bstr), &utf8)) return nullptr;
    const std::string gbk = platform::Utf8ToGbk(utf8);
    auto out = std::make_unique<char[]>(gbk.size() + 1);
    std::memcpy(out.get(), gbk.c_str(), gbk.size() + 1);
    return out;
}
