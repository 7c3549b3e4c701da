#pragma once
// The list through which several entity objects cross the boundary at once.

#include <cstdint>

#include "api/include/ApiTypes.h"

namespace dorvane::vexa::api {

template <typename E>
class IObjectList;

template <typename T>
class VEXA_API_INTERFACE IObjectList<qmx::ZqSharedPtrT<T>> : public qmx::ISharedObject {
public:
    virtual std::uint32_t count() const = 0;
    // Releases every element; the list stays usable.
    virtual void clear() = 0;
    // The list takes its own reference; a null holder is stored as a null element.
    virtual void append(const qmx::ZqSharedPtrT<T>& element) = 0;
    // Copies the element into *out (the slot releases what it held): 0;
    // 0x8900000f for an index at or past the end; kErrNotReady for a null out.
    // The out slot is untouched on failure. Pass std::addressof(holder).
    virtual int item(std::uint32_t index, qmx::ZqSharedPtrT<T>* out) const = 0;

protected:
    ~IObjectList() = default;
};

// The list type of an element interface: ObjectList<IContract>.
template <typename T>
using ObjectList = IObjectList<qmx::ZqSharedPtrT<T>>;

}  // namespace dorvane::vexa::api
