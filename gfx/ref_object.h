#pragma once
// Reference-counted base of everything that is handed around by pointer and
// released rather than deleted (sprite images, widgets, actors).
#include <cstdint>
#include <utility>

class RefObject {
public:
    RefObject() = default;
    RefObject(const RefObject&) = delete;
    RefObject& operator=(const RefObject&) = delete;

    // Takes one more reference.
    void AddRef() { ++refCount_; }
    // Gives one reference back; the last one destroys the object.
    void Release();
    int32_t GetRefCount() const { return refCount_; }

protected:
    virtual ~RefObject() = default;

private:
    // The creator owns the first reference. A plain integer: main thread only.
    int32_t refCount_ = 1;
};

// Holds one reference. Setting a new object takes its reference before the
// old one is released, so setting the same object again is safe.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    // Adopts the reference the caller holds (typically a fresh object).
    static RefPtr Adopt(T* object) {
        RefPtr p;
        p.object_ = object;
        return p;
    }
    // Takes a further reference on an object someone else holds.
    static RefPtr Share(T* object) {
        if (object) object->AddRef();
        return Adopt(object);
    }
    RefPtr(const RefPtr& other) : object_(other.object_) {
        if (object_) object_->AddRef();
    }
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    RefPtr& operator=(const RefPtr& other) {
        Reset(other.object_, true);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
            if (old) old->Release();
        }
        return *this;
    }
    ~RefPtr() {
        if (object_) object_->Release();
    }
    void Reset(T* object = nullptr, bool addRef = true) {
        if (object && addRef) object->AddRef();
        T* old = std::exchange(object_, object);
        if (old) old->Release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
