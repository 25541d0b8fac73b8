// A tiny component library for the loader tests: one class whose objects add
// two numbers, made by the library's class factory. Built twice: as
// Yxcalc.so and, without its factory export, as Yxnofactory.so.
#include <atomic>
#include <new>

#include "tests/core/component/calc_interface.h"

namespace {

std::atomic<int> g_objects{0};
std::atomic<int> g_locks{0};

// Counts itself in g_objects for as long as it lives. A new object holds no reference, so its
// maker has to take the first one, and the Release that reaches zero deletes it.
class Calc : public ICalc {
public:
    Calc() { ++g_objects; }
    ~Calc() override { --g_objects; }
    HResult QueryInterface(const Iid& iid, void** object) override {
        if (!object) return kEPointer;
        if (iid == kIidIUnknown || iid == kIidICalc) {
            AddRef();
            *object = static_cast<ICalc*>(this);
            return kSOk;
        }
        *object = nullptr;
        return kENoInterface;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        // Kept in a local because the object, refs_ included, is gone after the delete.
        const uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    int32_t Add(int32_t a, int32_t b) override { return a + b; }
    int32_t Objects() override { return g_objects.load(); }

private:
    std::atomic<uint32_t> refs_{0};
};

// One static object that is never deleted, so references are not counted: AddRef and Release
// return fixed numbers, and QueryInterface hands out the pointer without AddRef.
class Factory : public IClassFactory {
public:
    HResult QueryInterface(const Iid& iid, void** object) override {
        if (!object) return kEPointer;
        if (iid == kIidIUnknown || iid == kIidIClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return kSOk;
        }
        *object = nullptr;
        return kENoInterface;
    }
    uint32_t AddRef() override { return 2; }  // the factory lives as long as the library
    uint32_t Release() override { return 1; }
    HResult CreateInstance(IUnknown* outer, const Iid& iid, void** object) override {
        if (!object) return kEPointer;
        *object = nullptr;
        if (outer) return static_cast<HResult>(0x80040110u);  // no aggregation
        Calc* calc = new (std::nothrow) Calc;
        if (!calc) return kEOutOfMemory;
        // Holds the object while QueryInterface runs. On success the count goes 1, 2, 1 and the
        // last reference is the caller's; for an unknown iid it goes 1, 0 and Release deletes the
        // object.
        calc->AddRef();
        const HResult r = calc->QueryInterface(iid, object);
        calc->Release();
        return r;
    }
    HResult LockServer(int lock) override {
        g_locks += lock ? 1 : -1;
        return kSOk;
    }
};

Factory g_factory;

}  // namespace

#ifndef YX_NO_FACTORY
extern "C" __attribute__((visibility("default"))) HResult DllGetClassObject(const Clsid& clsid, const Iid& iid,
                                                                            void** object) {
    if (!object) return kEPointer;
    *object = nullptr;
    if (!(clsid == kClsidCalc)) return kClassENotAvailable;
    return g_factory.QueryInterface(iid, object);
}

extern "C" __attribute__((visibility("default"))) HResult DllCanUnloadNow() {
    // Unloading is allowed once no Calc lives and the lock calls balance; a factory pointer still
    // held does not count.
    return g_objects.load() == 0 && g_locks.load() == 0 ? kSOk : kSFalse;
}
#endif
