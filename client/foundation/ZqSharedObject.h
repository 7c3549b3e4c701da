#pragma once
// The foundation library's object model: intrusively reference-counted objects
// held through ZqSharedPtrT. A new object has count 0; its creator takes the
// first reference right after `new`, and the last Release deletes it.

#include <atomic>
#include <cstdint>
#include <utility>

namespace ZqL {

class ZqSharedObject {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;

protected:
    ~ZqSharedObject() = default;
};

template <typename Interface = ZqSharedObject>
class ZqSharedObjectImplT : public Interface {
public:
    ZqSharedObjectImplT() = default;
    ZqSharedObjectImplT(const ZqSharedObjectImplT&) = delete;
    ZqSharedObjectImplT& operator=(const ZqSharedObjectImplT&) = delete;

    int AddRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    int Release() override {
        const int n = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0) Destroy();
        return n;
    }

    virtual ~ZqSharedObjectImplT() = default;

    virtual void Destroy() { delete this; }

    // The current count; for diagnostics and tests only.
    int RefCount() const { return m_refCount.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int32_t> m_refCount{0};
};

template <typename T>
class ZqSharedPtrT {
public:
    ZqSharedPtrT() noexcept = default;
    ZqSharedPtrT(T* p) noexcept : m_p(p) {  // NOLINT(google-explicit-constructor)
        if (m_p) m_p->AddRef();
    }
    ZqSharedPtrT(const ZqSharedPtrT& other) noexcept : ZqSharedPtrT(other.m_p) {}
    ZqSharedPtrT(ZqSharedPtrT&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <typename U>
    ZqSharedPtrT(const ZqSharedPtrT<U>& other) noexcept : ZqSharedPtrT(other.Get()) {}

    ~ZqSharedPtrT() { reset(); }

    // AddRef the new pointee before releasing the old one, so that assigning the
    // held pointer to itself never frees it.
    ZqSharedPtrT& operator=(T* p) noexcept {
        if (p) p->AddRef();
        T* old = std::exchange(m_p, p);
        if (old) old->Release();
        return *this;
    }
    ZqSharedPtrT& operator=(const ZqSharedPtrT& other) noexcept { return *this = other.m_p; }
    ZqSharedPtrT& operator=(ZqSharedPtrT&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(m_p, std::exchange(other.m_p, nullptr));
            if (old) old->Release();
        }
        return *this;
    }

    void reset() noexcept {
        T* old = std::exchange(m_p, nullptr);
        if (old) old->Release();
    }

    T* Get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    friend bool operator==(const ZqSharedPtrT& a, const ZqSharedPtrT& b) { return a.m_p == b.m_p; }
    friend bool operator==(const ZqSharedPtrT& a, std::nullptr_t) { return a.m_p == nullptr; }

private:
    T* m_p = nullptr;
};

}  // namespace ZqL
