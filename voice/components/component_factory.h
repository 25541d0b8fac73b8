#pragma once
// What the voice component libraries (and the tests' recording ones) share:
// the reference count, the QueryInterface answer, and the class factory and
// DllGetClassObject answer for one class, made with one reference for the
// caller.
#include <atomic>
#include <initializer_list>
#include <new>

#include "core/component.h"

// One interface an object offers: its id and the object seen as it.
struct OfferedInterface {
    const Iid& iid;
    void* object;
};

// QueryInterface from the interfaces offered: the one asked for, with a
// reference taken through self; IUnknown answers as the first one.
inline HResult AnswerQuery(IUnknown* self, const Iid& iid, void** object, std::initializer_list<OfferedInterface> offered) {
    if (!object) return kEPointer;
    for (const OfferedInterface& o : offered)
        if (iid == o.iid || (iid == kIidIUnknown && &o == offered.begin())) {
            self->AddRef();
            *object = o.object;
            return kSOk;
        }
    *object = nullptr;
    return kENoInterface;
}

// A component class over its interfaces, counting its references: the
// object is deleted at its last Release.
template <class Self, class... Interfaces>
class CountedComponent : public Interfaces... {
public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t left = --refs_;
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }

private:
    std::atomic<uint32_t> refs_{0};
};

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
