#pragma once
// The class factory and the DllGetClassObject answer shared by the voice
// component libraries (and the tests' recording ones): one class, made with
// one reference for the caller.
#include <new>

#include "core/component.h"

template <class T>
class SingleClassFactory final : public IClassFactory {
public:
    HResult QueryInterface(const Iid& iid, void** object) override {
        if (!object) return kEPointer;
        *object = iid == kIidIUnknown || iid == kIidIClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
        return *object ? kSOk : kENoInterface;
    }
    uint32_t AddRef() override { return 2; }  // lives as long as the library
    uint32_t Release() override { return 1; }
    HResult CreateInstance(IUnknown*, const Iid& iid, void** object) override {
        auto* made = new (std::nothrow) T;
        if (!made) return kEOutOfMemory;
        made->AddRef();
        const HResult r = made->QueryInterface(iid, object);
        made->Release();
        return r;
    }
    HResult LockServer(int) override { return kSOk; }

    // The library's DllGetClassObject for its one class.
    HResult GetClassObject(const Clsid& wanted, const Clsid& clsid, const Iid& iid, void** object) {
        if (!object) return kEPointer;
        *object = nullptr;
        if (!(clsid == wanted)) return kClassENotAvailable;
        return QueryInterface(iid, object);
    }
};
