// Fill functions of the account and login reply records.
#include <array>
#include <string_view>

#include "api/trading/decoder/GatewayDecoderHub.h"
#include "api/trading/decoder/RecordFields.h"
#include "api/util/TextParse.h"

namespace dorvane::vexa::api {

using detail::RecordFields;

namespace {

// The members are views of string literals, which live as long as the program, so a row can be
// handed out by reference and its names copied later without any ownership question.
struct LocationNames {
    std::wstring_view code;
    std::wstring_view simplified;
    std::wstring_view traditional;
};

// Chinese names of the server locations by their code; any other code is "other".
constexpr std::array<LocationNames, 3> kLocationNames{{
    {L"HK", L"香港", L"香港"},
    {L"GZ", L"广州", L"廣州"},
    {L"SH", L"上海", L"上海"},
}};
// This row stays outside the table so that the search cannot match it by its code; it is reached
// only when the loop in NamesOfLocation runs out of rows.
constexpr LocationNames kOtherLocation{L"", L"其它", L"其它"};

// Compares the whole code exactly, so "hk" or "HK " with a trailing blank falls through to the
// "other" names. The result refers to a constant with static lifetime and is valid for unknown
// codes too, so callers need no check.
const LocationNames& NamesOfLocation(std::wstring_view code) {
    for (const LocationNames& names : kLocationNames) {
        if (names.code == code) return names;
    }
    return kOtherLocation;
}

}  // namespace

// Reads fixed character positions of the whole text and ignores starts and fieldCount. The text
// "1|T" with a record end of 3 gives user type 1 and a true flag. A false result makes CutRecords
// drop the record, so the handler does not see it.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::UserTypeResponse& r) {
    // The rule reads the reply text, not the field: only a record ending at character 3 of a
    // text at least that long is examined.
    if (recordEnd != 3 || text.size() < 3) return false;
    switch (text[0]) {
        case L'0': r.userType = 0; break;
        case L'1': r.userType = 1; break;
        case L'2': r.userType = 2; break;
        // Another first character rejects the record before the flag is set, so no user type is
        // made up for it.
        default: return false;
    }
    // Only a capital T sets the flag; this test does not go through ParseBoolText as the account
    // marks do. The character at position 1 is not looked at.
    r.userTypeFlag = text[2] == L'T';
    return true;
}

// The two Chinese names do not come from the reply but are looked up by its location code. Fields
// 2 and 3 are not read.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::VEXALocationResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.integer(0, r.id);
    f.text(1, r.code);
    r.name = detail::TrimTextEnd(f.view(4));
    // Needs r.code, so field 1 must have been read before this line.
    const LocationNames& names = NamesOfLocation(r.code);
    r.nameSimplified = names.simplified;
    r.nameTraditional = names.traditional;
    f.text(5, r.text5);
    f.text(6, r.text6);
    return true;
}

// A record without a message is refused, and the identifier is then not read. Field 1 may be empty
// without that effect.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetMessageResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.message);
    if (r.message.empty()) return false;
    f.text(1, r.identifier);
    return true;
}

// Five flags come first and the level follows at index 5. The record is kept whatever the fields
// hold.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::PermissionResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.flag(0, r.permission1);
    f.flag(1, r.permission2);
    f.flag(2, r.permission3);
    f.flag(3, r.permission4);
    f.flag(4, r.permission5);
    f.integer(5, r.permissionLevel);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetAcctResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    // The code carries two one-character marks; a field too short for them leaves the code,
    // the state and the flag at their defaults.
    const std::wstring_view account = f.view(0);
    // The size test also protects the subtractions: they are unsigned, so for a shorter field
    // size() - 2 would wrap and substr would throw for a start past the end. The field "1234567AT"
    // gives the code "1234567", the letter "A" and the flag text "T". A field of exactly two
    // characters gives an empty code.
    if (account.size() >= 2) {
        r.localCode = account.substr(0, account.size() - 2);
        r.statusLetter = account.substr(account.size() - 2, 1);
        r.answerFlag = ParseBoolText(account.substr(account.size() - 1));
    }
    f.text(1, r.accountName);
    f.text(2, r.aeCode);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetAcctResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.foreignCode);
    f.text(1, r.accountName);
    f.text(2, r.aeCode);
    // The type carries a one-character mark; an empty field leaves both at their defaults.
    const std::wstring_view type = f.view(3);
    // On an empty field size() - 1 would wrap and the second substr would throw. The field "XYT"
    // gives the type "XY" and the flag text "T"; a single character is taken as the mark and
    // leaves the type empty.
    if (!type.empty()) {
        r.foreignType = type.substr(0, type.size() - 1);
        r.answerFlag = ParseBoolText(type.substr(type.size() - 1));
    }
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::CMESubscriptionResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.exchangeCode);
    f.integer(1, r.subscription);
    return true;
}

// Reading starts at index 1; field 0 takes up a place in the record but is not stored.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::TwoFA_CheckUserExistResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(1, r.text1);
    f.text(2, r.text2);
    return true;
}

// Here the record is the string itself, taken from field 0. An empty field still counts as a
// record.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   std::wstring& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetDoneOrderInfoResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.account);
    f.text(1, r.notifyContact);
    f.text(2, r.telephone);
    return true;
}

}  // namespace dorvane::vexa::api
