#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "api/trading/decoder/ReplyInstances.h"
#include "api/trading/decoder/ReplyLayouts.h"

// Cuts the client library's reply texts into typed records and hands them to a handler that
// the caller binds, on the caller's thread and before decode returns. Reply texts come from
// the gateway and, for order replies, from the messaging broker: every position below is
// checked against the text, and a field that does not convert leaves its member at its
// default.
//
// Wide text is wchar_t (UTF-32 here) where the gateway sends UTF-16: lengths and positions
// count characters. They equal UTF-16 units for every text in the Basic Multilingual Plane;
// a character beyond it counts once here and twice there, which matters only to the rules
// that look at fixed character positions (the three-character user type, the account marks,
// the brackets of foreign contract codes).
namespace dorvane::vexa::api {

// Positions of the fields of one record: field i starts at entry i and ends at the record end
// when it is the last field, else at entry i + 1 minus the separator length.
using FieldStarts = std::array<std::int32_t, kMaxRecordFields>;

enum class ReplyDelivery { List, Record };

template <typename T>
struct ReplyInstance;  // only the record types of the instance list are decodable

#define VEXA_REPLY_INSTANCE_TRAITS(Type, Form, ...)                     \
    template <>                                                         \
    struct ReplyInstance<Type> {                                        \
        static constexpr ReplyDelivery kDelivery = ReplyDelivery::Form; \
        static constexpr std::int32_t kLayouts[] = {__VA_ARGS__};       \
    };
VEXA_REPLY_DECODE_INSTANCES(VEXA_REPLY_INSTANCE_TRAITS)
#undef VEXA_REPLY_INSTANCE_TRAITS

// The handler of a decode: the whole list of accepted records (list form, never called with an
// empty list) or one accepted record per call (record form).
template <typename T>
using ReplyHandler =
    std::conditional_t<ReplyInstance<T>::kDelivery == ReplyDelivery::List,
                       std::function<void(const std::list<T>&)>, std::function<void(const T&)>>;

class GatewayDecoderHub {
public:
    // Decodes `length` characters of `text` by layout `layoutId`. Returns -1, without calling
    // the handler, when no layout has that id; otherwise the position where the text's last
    // field starts. A null text or a negative length is taken as an empty text.
    template <typename T>
    std::int32_t decode(std::int32_t layoutId, const wchar_t* text, std::int32_t length,
                        const ReplyHandler<T>& handler) const;
    template <typename T>
    std::int32_t decode(std::int32_t layoutId, std::wstring_view text,
                        const ReplyHandler<T>& handler) const;

    // The first layout row with this id, or null.
    static const ReplyLayout* findLayout(std::int32_t layoutId);

    // The first position p, start <= p <= length - 3, where "~:~" stands; -1 when none.
    static std::int32_t findSeparator(const wchar_t* text, std::int32_t start, std::int32_t length);
    // The first position p, start <= p < length, holding "|"; -1 when none or start < 0.
    static std::int32_t findBar(const wchar_t* text, std::int32_t start, std::int32_t length);

    // Field readers: each resets its target, then fills it when `index` is below the field
    // count. readText and readFlag answer whether the field exists, readInt and readReal
    // whether it converted. readOptionalReal leaves its target alone when the field is
    // missing and otherwise sets it to the conversion (absent when not a number).
    static bool readText(std::wstring_view text, std::int32_t recordEnd, const FieldStarts& starts,
                         std::int32_t fieldCount, std::int32_t index, std::int32_t separatorLength,
                         std::wstring& target);
    static bool readInt(std::wstring_view text, std::int32_t recordEnd, const FieldStarts& starts,
                        std::int32_t fieldCount, std::int32_t index, std::int32_t separatorLength,
                        std::int32_t& target);
    static bool readReal(std::wstring_view text, std::int32_t recordEnd, const FieldStarts& starts,
                         std::int32_t fieldCount, std::int32_t index, std::int32_t separatorLength,
                         double& target);
    static bool readFlag(std::wstring_view text, std::int32_t recordEnd, const FieldStarts& starts,
                         std::int32_t fieldCount, std::int32_t index, std::int32_t separatorLength,
                         bool& target);
    static bool readOptionalReal(std::wstring_view text, std::int32_t recordEnd,
                                 const FieldStarts& starts, std::int32_t fieldCount,
                                 std::int32_t index, std::int32_t separatorLength,
                                 std::optional<double>& target);

    // Fill functions: set a default-constructed record from the fields of one record and
    // answer whether it is accepted. The "~:~" records, one overload each.
#define VEXA_REPLY_FILL_DECLARATION(Type, ...)                             \
    static bool fillRecord(std::wstring_view text, std::int32_t recordEnd, \
                           const FieldStarts& starts, std::int32_t fieldCount, Type& record);
    VEXA_REPLY_DECODE_INSTANCES(VEXA_REPLY_FILL_DECLARATION)
#undef VEXA_REPLY_FILL_DECLARATION
    // The two "|" order replies; they accept every text.
    static bool fillRecord(std::wstring_view text, std::int32_t recordEnd,
                           const FieldStarts& starts, std::int32_t fieldCount,
                           entity::LocalOrderReply& record);
    static bool fillRecord(std::wstring_view text, std::int32_t recordEnd,
                           const FieldStarts& starts, std::int32_t fieldCount,
                           entity::ForeignOrderReply& record);

    // Splits an order-reply text at "|" into `starts` and returns the field count. Only the
    // first kMaxRecordFields fields are kept; the last kept field then runs to the end of the
    // text (no order reply reads that far).
    static std::int32_t splitBarFields(std::wstring_view text, FieldStarts& starts);
    // Split and fill in one step, as the order-reply handlers and the replay use it.
    static bool decodeOrderReply(std::wstring_view text, entity::LocalOrderReply& record);
    static bool decodeOrderReply(std::wstring_view text, entity::ForeignOrderReply& record);

    // Whether every number field of an order reply holds a number as it stands: a whole,
    // finite value within its type's range (ParseExactIntText, ParseFiniteDoubleText; the
    // readers above saturate or take "nan"). An empty or missing field counts as absent. On
    // false, `badField` is the first field that is not a number.
    static bool orderReplyNumbersValid(std::wstring_view text, bool local, std::int32_t& badField);

    // Record handler for the foreign allowance: the holder keeps the last record decoded.
    static void storeAllowance(entity::FFGetAllowanceResponse& holder,
                               const entity::FFGetAllowanceResponse& record);
};

#define VEXA_REPLY_DECODE_EXTERN(Type, ...)                                                       \
    extern template std::int32_t GatewayDecoderHub::decode<Type>(                                 \
        std::int32_t, const wchar_t*, std::int32_t, const ReplyHandler<Type>&) const;             \
    extern template std::int32_t GatewayDecoderHub::decode<Type>(std::int32_t, std::wstring_view, \
                                                                 const ReplyHandler<Type>&) const;
VEXA_REPLY_DECODE_INSTANCES(VEXA_REPLY_DECODE_EXTERN)
#undef VEXA_REPLY_DECODE_EXTERN

}  // namespace dorvane::vexa::api
