#pragma once
// Lists walked with an internal cursor: MoveFirst, then while HasCurrent:
// GetCurrent, MoveNext (or RemoveCurrent to drop the element and step on).
// The cursor is on an element or at the end; Append never moves it.

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx {

template <typename T>
class QMX_INTERFACE IZqForwardList : public ISharedObject {
public:
    virtual std::uint32_t GetCount() = 0;
    virtual void Clear() = 0;
    virtual int Append(T* item) = 0;
    virtual void MoveFirst() = 0;
    virtual bool IsEnd() = 0;
    virtual bool HasCurrent() = 0;
    virtual void MoveNext() = 0;
    // kZqErrPastEnd at the end.
    virtual int GetCurrent(T** item) = 0;
    virtual int RemoveCurrent() = 0;

protected:
    ~IZqForwardList() = default;
};

class QMX_INTERFACE IZqList : public ISharedObject {
public:
    virtual std::uint32_t GetCount() = 0;
    virtual void Clear() = 0;
    virtual int Append(ISharedObject* item) = 0;
    virtual void MoveFirst() = 0;
    virtual bool IsEnd() = 0;
    virtual bool HasCurrent() = 0;
    virtual void MoveNext() = 0;
    virtual int GetCurrent(ISharedObject** item) = 0;
    virtual int RemoveCurrent() = 0;
    // Removes the first element that is `item` (kZqErrNotFound when none); a
    // cursor on an element that is `item` first steps to the next one.
    virtual int Remove(ISharedObject* item) = 0;

protected:
    ~IZqList() = default;
};

}  // namespace qmx
