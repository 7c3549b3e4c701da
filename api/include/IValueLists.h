#pragma once
// Lists of plain values, and the parameter list of a position evaluation.

#include <cstdint>

#include "api/include/ApiTypes.h"
#include "api/include/IObjectList.h"
#include "api/include/IPosition.h"

namespace dorvane::vexa::api {

class VEXA_API_INTERFACE IUnicodeStringList : public qmx::ISharedObject {
public:
    virtual std::uint32_t count() const = 0;
    virtual void clear() = 0;
    // Copies the text to the end; a null text is ignored.
    virtual void append(const wchar_t* text) = 0;
    // The list's own copy, valid until the list is cleared, appended to or
    // destroyed; absent at or past the end.
    virtual OptionalText item(std::uint32_t index) const = 0;

protected:
    ~IUnicodeStringList() = default;
};

class VEXA_API_INTERFACE IUnsignedIntList : public qmx::ISharedObject {
public:
    virtual std::uint32_t count() const = 0;
    virtual void clear() = 0;
    virtual void append(std::uint32_t value) = 0;
    virtual OptionalValue<std::uint32_t> item(std::uint32_t index) const = 0;

protected:
    ~IUnsignedIntList() = default;
};

class VEXA_API_INTERFACE IPositionEvalParamList
    : public IObjectList<qmx::ZqSharedPtrT<ITradePosition>> {
public:
    // 0, or kErrInvalidEvalEntry for a null code or a negative number (the list
    // is then unchanged).
    virtual int addPosition(const wchar_t* contractCode, std::int32_t number1,
                            std::int32_t number2) = 0;

protected:
    ~IPositionEvalParamList() = default;
};

}  // namespace dorvane::vexa::api
