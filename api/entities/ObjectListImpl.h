/*
 * Keeps shared pointers in the order they were appended and serves them by index through the list
 * interface. The base template holds the behaviour for whichever list interface is given, and
 * ObjectListImpl is the ready-made list for the plain one, made through CreateObjectList. The list
 * takes no lock of its own.
 */
#pragma once
// The one implementation of the object lists handed to the GUI.

#include <cstdint>
#include <memory>
#include <vector>

#include "api/include/IObjectList.h"
#include "framework/ZqResult.h"

namespace dorvane::vexa::api {

// The list behaviour over any interface that extends IObjectList<ZqSharedPtrT<T>>.
template <typename Interface, typename T>
class ObjectListImplBase : public qmx::ZqSharedObjectImplT<Interface> {
public:
    using Holder = qmx::ZqSharedPtrT<T>;

    std::uint32_t count() const override { return static_cast<std::uint32_t>(m_elements.size()); }

    void clear() override { m_elements.clear(); }

    void append(const Holder& element) override { m_elements.push_back(element); }

    // Indexes run from 0 to count() - 1. On either error `*out` is left untouched.
    int item(std::uint32_t index, Holder* out) const override {
        if (out == nullptr) return kErrNotReady;
        if (index >= m_elements.size()) return qmx::kZqErrPastEnd;
        *out = m_elements[index];
        return 0;
    }

    ~ObjectListImplBase() override = default;

protected:
    ObjectListImplBase() = default;

private:
    std::vector<Holder> m_elements;
};

// Declared without a body, so a list of anything but ZqSharedPtrT elements does not compile.
template <typename E>
class ObjectListImpl;

template <typename T>
class ObjectListImpl<qmx::ZqSharedPtrT<T>> final
    : public ObjectListImplBase<IObjectList<qmx::ZqSharedPtrT<T>>, T> {
public:
    using ListInterface = IObjectList<qmx::ZqSharedPtrT<T>>;

    static qmx::ZqSharedPtrT<ListInterface> Create() {
        return qmx::ZqSharedPtrT<ListInterface>(new ObjectListImpl());
    }

    ~ObjectListImpl() override = default;

private:
    // Private, so that a list starts out in the shared pointer Create returns.
    ObjectListImpl() = default;
};

template <typename T>
qmx::ZqSharedPtrT<ObjectList<T>> CreateObjectList() {
    return ObjectListImpl<qmx::ZqSharedPtrT<T>>::Create();
}

}  // namespace dorvane::vexa::api
