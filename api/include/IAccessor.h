#pragma once
// Feeds named reply texts into the API library as if they had just been fetched (the replay of
// a saved message export).

#include <cstdint>

#include "api/include/ApiTypes.h"

namespace dorvane::vexa::api {

class VEXA_API_INTERFACE IAccessor : public qmx::ISharedObject {
public:
    // `name` is the call name (compared exactly), `text` the reply as NUL-terminated UTF-8;
    // `length` is not used. Unknown names are ignored. Always 0.
    virtual int deliver(const char* name, const char* text, std::int32_t length) = 0;

protected:
    ~IAccessor() = default;
};

}  // namespace dorvane::vexa::api
