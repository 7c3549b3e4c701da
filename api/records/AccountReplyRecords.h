#pragma once
#include <cstdint>
#include <string>

// Records decoded from the answers about the user and the accounts, fetched at login and
// during the data load. The comment after a member names the reply field that fills it.
namespace dorvane::vexa::api::entity {

// The kind of user (GetUserType). Only a reply of exactly three characters whose first is
// "0", "1" or "2" gives a record; the flag is its third character being "T".
struct UserTypeResponse {
    std::int32_t userType = 1;
    bool userTypeFlag = false;

    bool operator==(const UserTypeResponse&) const = default;
};

// One server location offered at login (GetVEXALocationInfo_QMX).
struct VEXALocationResponse {
    std::int32_t id = 0;           // 0
    std::wstring code;             // 1
    std::wstring name;             // 4, trailing white space removed
    std::wstring nameSimplified;   // by code
    std::wstring nameTraditional;  // by code
    std::wstring text5;            // 5
    std::wstring text6;            // 6

    bool operator==(const VEXALocationResponse&) const = default;
};

// One message for the user (GetMessageC); records with an empty message are not delivered.
struct GetMessageResponse {
    std::wstring message;     // 0
    std::wstring identifier;  // 1, shown in brackets before the message

    bool operator==(const GetMessageResponse&) const = default;
};

// The user's permissions (GetPermission).
struct PermissionResponse {
    bool permission1 = false;          // 0
    bool permission2 = false;          // 1
    bool permission3 = false;          // 2
    bool permission4 = false;          // 3
    bool permission5 = false;          // 4
    std::int32_t permissionLevel = 0;  // 5

    bool operator==(const PermissionResponse&) const = default;
};

// One local account (GetAcct). Field 0 is the account code followed by two one-character
// marks: the account state and the answer flag.
struct GetAcctResponse {
    std::wstring localCode;     // 0 without its last two characters
    std::wstring accountName;   // 1
    std::wstring aeCode;        // 2
    std::wstring statusLetter;  // second-to-last character of 0
    bool answerFlag = false;    // last character of 0 is "T" or "1"

    bool operator==(const GetAcctResponse&) const = default;
};

// One foreign account (FFGetAcct). Field 3 is the account type followed by a one-character
// mark.
struct FFGetAcctResponse {
    std::wstring foreignCode;  // 0
    std::wstring accountName;  // 1
    std::wstring aeCode;       // 2
    std::wstring foreignType;  // 3 without its last character
    bool answerFlag = false;   // last character of 3 is "T" or "1"

    bool operator==(const FFGetAcctResponse&) const = default;
};

// One line of the CME subscription answer (GetCMESubscription; one header field).
struct CMESubscriptionResponse {
    std::wstring exchangeCode;      // 0
    std::int32_t subscription = 0;  // 1

    bool operator==(const CMESubscriptionResponse&) const = default;
};

// The answer of the two-factor user check (TwoFA_CheckUserExist); field 0 is not read.
struct TwoFA_CheckUserExistResponse {
    std::wstring text1;  // 1
    std::wstring text2;  // 2

    bool operator==(const TwoFA_CheckUserExistResponse&) const = default;
};

// Contact data of one account (GetDoneOrderInfo).
struct GetDoneOrderInfoResponse {
    std::wstring account;        // 0
    std::wstring notifyContact;  // 1
    std::wstring telephone;      // 2

    bool operator==(const GetDoneOrderInfoResponse&) const = default;
};

}  // namespace dorvane::vexa::api::entity
