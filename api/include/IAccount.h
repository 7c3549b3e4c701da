/*
 * Declares read-only views of a trading account and of the user's profile, through which the
 * program reads records without knowing the classes behind them. Both are shared objects, and
 * their protected destructors stop callers from deleting one through the interface.
 */
#pragma once
// Trading accounts and the logged-in user's profile.

#include <cstdint>

#include "api/include/ApiTypes.h"

namespace dorvane::vexa::api {

// Every getter here can report an absent value, so check the presence flag before using the
// result.
class VEXA_API_INTERFACE IAccount : public qmx::ISharedObject {
public:
    virtual OptionalText getLocalCode() const = 0;
    virtual OptionalText getAccountName() const = 0;
    virtual OptionalText getAeCode() const = 0;
    virtual OptionalText getForeignCode() const = 0;
    virtual OptionalText getStatusLetter() const = 0;
    virtual OptionalText getForeignType() const = 0;
    virtual OptionalText getDoneOrderSecondText() const = 0;
    virtual OptionalText getTelephone() const = 0;
    virtual OptionalText getClientName() const = 0;
    // Has three outcomes: absent, present 0 and present nonzero. Testing the value alone would
    // merge the first two.
    virtual OptionalValue<std::uint8_t> isLocal() const = 0;
    virtual OptionalValue<std::uint8_t> getAnswerFlag() const = 0;

protected:
    ~IAccount() = default;
};

// These getters return plain numbers without a presence flag, so a caller cannot tell a missing
// value from a real 0.
class VEXA_API_INTERFACE IAccountProfile : public qmx::ISharedObject {
public:
    virtual std::int32_t getUserType() const = 0;
    virtual std::uint8_t getUserTypeFlag() const = 0;
    virtual std::uint8_t getPermission1() const = 0;
    virtual std::uint8_t getPermission2() const = 0;
    virtual std::uint8_t getPermission3() const = 0;
    virtual std::uint8_t getPermission4() const = 0;
    virtual std::uint8_t getPermission5() const = 0;
    virtual std::uint8_t getFixedFlag() const = 0;
    virtual std::uint8_t isSupervisor() const = 0;
    virtual std::int32_t getMaxDContract() const = 0;
    virtual std::int32_t getPermissionValue() const = 0;

protected:
    ~IAccountProfile() = default;
};

}  // namespace dorvane::vexa::api
