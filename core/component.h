#pragma once
// Component objects made by a library's own class factory, without any
// registration: a component library exports "DllGetClassObject" (and may
// export "DllCanUnloadNow"); we load it by path, ask it for the factory of a
// class id and let the factory make the object. Also the text forms of class
// ids, the UTF-16 strings (BSTR) such components take and give, and the text
// of a system error number. The voice chat loads its components this way.
//
// Threads: any thread; one module handle belongs to one owner.
#include <cstdint>
#include <memory>

#include "platform/dynlib.h"

using HResult = int32_t;
constexpr HResult kSOk = 0;
constexpr HResult kSFalse = 1;
constexpr HResult kENoInterface = static_cast<HResult>(0x80004002u);
constexpr HResult kEPointer = static_cast<HResult>(0x80004003u);
constexpr HResult kEFail = static_cast<HResult>(0x80004005u);
constexpr HResult kEOutOfMemory = static_cast<HResult>(0x8007000Eu);
constexpr HResult kEInsufficientBuffer = static_cast<HResult>(0x8007007Au);
constexpr HResult kClassENotAvailable = static_cast<HResult>(0x80040111u);
constexpr HResult kCoEClassString = static_cast<HResult>(0x800401F3u);

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0, data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const Guid&) const = default;
};
using Clsid = Guid;
using Iid = Guid;

// The root of every component interface: reference counting and the
// question for another interface of the same object.
class IUnknown {
public:
    virtual HResult QueryInterface(const Iid& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HResult CreateInstance(IUnknown* outer, const Iid& iid, void** object) = 0;
    virtual HResult LockServer(int lock) = 0;
};

inline constexpr Iid kIidIUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Iid kIidIClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// What a component library exports.
using DllGetClassObjectFn = HResult (*)(const Clsid& clsid, const Iid& iid, void** object);
using DllCanUnloadNowFn = HResult (*)();
inline constexpr const char* kDllGetClassObject = "DllGetClassObject";
inline constexpr const char* kDllCanUnloadNow = "DllCanUnloadNow";

// A loaded component library; freeing it unloads the library.
using ComModule = std::unique_ptr<platform::DynamicLibrary>;

// The folder of a loaded library (null: of the program), with a trailing
// '/', cut to size and terminated. False (and an empty buffer) when unknown.
bool GetModuleDir(char* out, int size, const platform::DynamicLibrary* module);

// Loads dllName from the folder of module (null: the program's folder;
// "voice.dll" finds "Voice.so") into *moduleOut and makes an object of the
// class through the library's factory. kEFail when the library or its
// factory function is missing; otherwise the factory's answer.
HResult CreateComObjectFromDll(ComModule* moduleOut, const char* dllName, IUnknown* outer, const Clsid& clsid,
                               const Iid& iid, void** object, const platform::DynamicLibrary* module);
// The same, with the library kept by the process until FreeUnusedComDlls
// finds it unused.
HResult CreateComObjectAutoFree(const char* dllName, IUnknown* outer, const Clsid& clsid, const Iid& iid,
                                void** object, const platform::DynamicLibrary* module);
// The same with the library's whole path.
HResult CreateComObjectFromFullPath(ComModule* moduleOut, const char* path, IUnknown* outer, const Clsid& clsid,
                                    const Iid& iid, void** object);
// Unloads the caller's library when one is held.
void FreeComDll(ComModule* module);
// Unloads the automatically freed libraries whose DllCanUnloadNow says so;
// returns how many stay loaded.
int FreeUnusedComDlls();

// "%x:%s": the error number and the system's text for it (empty when the
// system has none), cut to size and terminated.
void FormatWin32Error(int code, char* out, int size);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with capital hex digits.
// kEInsufficientBuffer (and an empty buffer) when it does not fit.
HResult ClsidToText(const Clsid& clsid, char* out, int size);
// The class id of such a text (either case); kCoEClassString when the text
// is not one, and *clsid is then cleared.
HResult TextToClsid(Clsid* clsid, const char* text);

// UTF-16 strings with their length in bytes in front, as components use them.
struct BstrFree {
    void operator()(char16_t* bstr) const;
};
using Bstr = std::unique_ptr<char16_t, BstrFree>;
// The number of UTF-16 units of a string (0 for null).
uint32_t BstrLength(const char16_t* bstr);
// GBK text to a new string; null for a null text or when memory runs out.
Bstr AnsiToBstr(const char* text);
// A string back to GBK text; null for a null string or one that is not valid
// UTF-16 (a lone surrogate).
std::unique_ptr<char[]> BstrToAnsi(const char16_t* bstr);
