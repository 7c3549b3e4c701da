#pragma once
// A counted test object that records its destruction.

#include "framework/ZqSharedPtr.h"

namespace qmx::test {

class IProbe : public ISharedObject {
public:
    virtual int Tag() = 0;

protected:
    ~IProbe() = default;
};

class ProbeImpl : public ZqSharedObjectImplT<IProbe> {
public:
    explicit ProbeImpl(int* destroyed, int tag = 0) : m_destroyed(destroyed), m_tag(tag) {}
    ~ProbeImpl() override { ++*m_destroyed; }
    int Tag() override { return m_tag; }

private:
    int* m_destroyed;
    int m_tag;
};

// The current reference count, read without changing it.
inline int RefCount(ISharedObject* object) {
    object->AddRef();
    return object->Release();
}

}  // namespace qmx::test
