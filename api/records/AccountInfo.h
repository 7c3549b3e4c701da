#pragma once
// Account records of the reference store and the logged-in user's profile
// block. The store creates and rewrites them under their own lock; the account
// and profile objects handed to the GUI read them under the same lock.

#include <cstdint>
#include <string>

#include "api/util/RecordLock.h"

namespace dorvane::vexa::api::entity {

struct AccountInfo {
    std::wstring localCode;
    std::wstring detail1;  // the account name
    std::wstring detail2;  // the account executive's code
    std::wstring foreignCode;
    std::wstring state;         // one character; "A" is an active account
    std::wstring foreignState;  // type text of a foreign account
    std::wstring notifyContact;
    std::wstring telephone;
    std::wstring linkedDetail;  // the client name
    bool local = false;
    bool accountFlag = false;

    RecordLock lock;
};

struct AccountProfile {
    std::int32_t userType = 1;
    bool userTypeFlag = false;
    bool permission1 = false;
    bool permission2 = false;
    bool permission3 = false;
    bool permission4 = false;
    bool permission5 = false;
    std::uint8_t reservedFlag = 1;
    bool supervisor = false;
    std::int32_t maxOrderQuantity = 5;
    std::int32_t permissionLevel = 0;

    RecordLock lock;
};

}  // namespace dorvane::vexa::api::entity
