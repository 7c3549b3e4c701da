#pragma once
// Reference counting for framework objects: the implementation base
// ZqSharedObjectImplT and the intrusive pointer ZqSharedPtrT.
//
// A new object has count 0; whoever creates it wraps it in a ZqSharedPtrT at
// once (count 1). Creators hand objects out through `T**` out-parameters with
// one reference for the caller and write nothing on failure.

#include <cstdint>
#include <new>
#include <utility>

#include "framework/ISharedObject.h"
#include "framework/ZqResult.h"

// From the platform layer (framework/ZqPlatform.h).
std::int32_t zq_atomic_increment(std::int32_t* value);
std::int32_t zq_atomic_decrement(std::int32_t* value);

namespace qmx {

template <typename I>
class ZqSharedObjectImplT : public I {
public:
    ZqSharedObjectImplT() = default;
    ZqSharedObjectImplT(const ZqSharedObjectImplT&) = delete;
    ZqSharedObjectImplT& operator=(const ZqSharedObjectImplT&) = delete;

    int AddRef() override { return zq_atomic_increment(&m_refCount); }

    int Release() override {
        const int count = zq_atomic_decrement(&m_refCount);
        if (count == 0) DeleteThis();
        return count;
    }

    virtual ~ZqSharedObjectImplT() = default;

    virtual void DeleteThis() { delete this; }

private:
    std::int32_t m_refCount = 0;
};

template <typename T>
class ZqSharedPtrT;

// Lets a function with a `T**` out-parameter write straight into a smart
// pointer: `factory->CreateObject(&ptr)`. While the call runs the pointer is
// null, so a callee that reads its out-parameter sees no object rather than
// one it does not own. At the end of the full expression: when the callee
// wrote an object (which carries its own reference, even when it is the same
// object again), the object held before is released once; when it wrote
// nothing (or null), the pointer holds its object again, unreleased.
template <typename T>
class ZqSharedPtrOutRef {
public:
    explicit ZqSharedPtrOutRef(ZqSharedPtrT<T>& owner)
        : m_owner(owner), m_previous(std::exchange(owner.m_p, nullptr)) {}
    ZqSharedPtrOutRef(const ZqSharedPtrOutRef&) = delete;
    ZqSharedPtrOutRef& operator=(const ZqSharedPtrOutRef&) = delete;

    ~ZqSharedPtrOutRef() {
        if (m_owner.m_p == nullptr) {
            m_owner.m_p = m_previous;
        } else if (m_previous != nullptr) {
            m_previous->Release();
        }
    }

    operator T**() const { return &m_owner.m_p; }  // NOLINT(google-explicit-constructor)

private:
    ZqSharedPtrT<T>& m_owner;
    T* m_previous;
};

template <typename T>
class QMX_INTERFACE ZqSharedPtrT {
public:
    ZqSharedPtrT() = default;
    ZqSharedPtrT(T* p) : m_p(p) {  // NOLINT(google-explicit-constructor)
        if (m_p != nullptr) m_p->AddRef();
    }
    ZqSharedPtrT(const ZqSharedPtrT& other) : ZqSharedPtrT(other.m_p) {}
    ZqSharedPtrT(ZqSharedPtrT&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}

    ZqSharedPtrT& operator=(const ZqSharedPtrT& other) {
        ZqSharedPtrT copy(other);
        Swap(copy);
        return *this;
    }
    ZqSharedPtrT& operator=(ZqSharedPtrT&& other) noexcept {
        ZqSharedPtrT moved(std::move(other));
        Swap(moved);
        return *this;
    }

    virtual ~ZqSharedPtrT() {
        if (m_p != nullptr) m_p->Release();
        m_p = nullptr;
    }

    void Swap(ZqSharedPtrT& other) noexcept { std::swap(m_p, other.m_p); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    bool IsNull() const { return m_p == nullptr; }
    explicit operator bool() const { return m_p != nullptr; }

    bool operator==(const ZqSharedPtrT& other) const { return m_p == other.m_p; }

    // Writes the held pointer (null included) with one added reference.
    int CopyTo(T** out) const {
        if (m_p != nullptr) m_p->AddRef();
        *out = m_p;
        return 0;
    }

    ZqSharedPtrOutRef<T> operator&() { return ZqSharedPtrOutRef<T>(*this); }

private:
    friend class ZqSharedPtrOutRef<T>;
    T* m_p = nullptr;
};

// The pointer kind used for factory interfaces; it behaves as ZqSharedPtrT.
template <typename T>
class ZqFactorySharedPtrT : public ZqSharedPtrT<T> {
public:
    using ZqSharedPtrT<T>::ZqSharedPtrT;
    ZqFactorySharedPtrT() = default;
    ZqFactorySharedPtrT(const ZqFactorySharedPtrT&) = default;
    ZqFactorySharedPtrT(ZqFactorySharedPtrT&&) noexcept = default;
    ZqFactorySharedPtrT& operator=(const ZqFactorySharedPtrT&) = default;
    ZqFactorySharedPtrT& operator=(ZqFactorySharedPtrT&&) noexcept = default;
    ~ZqFactorySharedPtrT() override = default;
    using ZqSharedPtrT<T>::operator&;
};

// The creator pattern: allocate, hold, hand out one reference for the caller.
// Returns 0, or kZqErrOutOfMemory (writing nothing) when allocation fails.
template <typename Impl, typename I, typename... Args>
int ZqCreateObject(I** out, Args&&... args) {
    Impl* raw = new (std::nothrow) Impl(std::forward<Args>(args)...);
    if (raw == nullptr) return kZqErrOutOfMemory;
    ZqSharedPtrT<I> held(raw);
    return held.CopyTo(out);
}

}  // namespace qmx
