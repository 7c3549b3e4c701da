/*
 * Cuts gateway reply texts into typed records and hands them to the caller's handler before decode
 * returns. A layout found by its id says how many leading fields to skip and how many make a
 * record; the text is split at "~:~", and the fillRecord overload of the record type picks its
 * fields by index. Order replies go another way: one text is one record, split at bars without a
 * layout. Both ways describe a record by field starts, a field count and a record end, which are
 * 32-bit offsets into the whole text.
 */
#include "api/trading/decoder/GatewayDecoderHub.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <span>
#include <utility>

#include "api/trading/decoder/RecordFields.h"
#include "api/util/TextParse.h"

namespace dorvane::vexa::api {

namespace detail {

// Returns no value when the record has no such field, and an empty view when the field exists but
// holds nothing. In "ab~:~cd" with starts 0 and 5, two fields and a record end of 7, field 0 ends
// at 5 - 3 = 2 and gives "ab", and field 1 runs to 7 and gives "cd". The view points into the text
// and must not outlive it.
std::optional<std::wstring_view> FieldView(std::wstring_view text, std::int32_t recordEnd,
                                           const FieldStarts& starts, std::int32_t fieldCount,
                                           std::int32_t index, std::int32_t separatorLength) {
    const std::int32_t count = std::min(fieldCount, kMaxRecordFields);
    if (index < 0 || index >= count) return std::nullopt;
    const std::int64_t size = static_cast<std::int64_t>(text.size());
    // A field ends where the separator before the next start begins. The last field has no next
    // start, so the record end closes it.
    std::int64_t end = index == count - 1
                           ? recordEnd
                           : static_cast<std::int64_t>(starts[index + 1]) - separatorLength;
    // The end is clamped first because it is the upper bound for the begin below. A start behind
    // the end thus gives an empty field instead of a negative length.
    end = std::clamp<std::int64_t>(end, 0, size);
    const std::int64_t begin = std::clamp<std::int64_t>(starts[index], 0, end);
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// Text made up only of white space becomes empty. What counts as white space follows the C locale,
// as iswspace does.
std::wstring TrimTextEnd(std::wstring_view text) {
    std::size_t end = text.size();
    while (end > 0 && std::iswspace(static_cast<std::wint_t>(text[end - 1])) != 0) --end;
    return std::wstring(text.substr(0, end));
}

}  // namespace detail

namespace {

// Runs the cut of one text: header fields skipped, complete groups filled and handed to
// `deliver`, a trailing incomplete group dropped. Returns where the last field starts.
template <typename T, typename Deliver>
std::int32_t CutRecords(const ReplyLayout& layout, std::wstring_view text, Deliver&& deliver) {
    const wchar_t* const data = text.data();
    const auto length = static_cast<std::int32_t>(text.size());
    FieldStarts starts{};
    std::int32_t separators = 0;
    std::int32_t position = 0;
    std::int32_t collected = 0;
    // The count goes back to 0 for the next record, which overwrites the starts from the front.
    // Each record begins as a fresh value, so a field its fill function skips keeps its default,
    // not the value of the record before. When the fill returns false, only this record is lost
    // and the cut goes on.
    auto completeRecord = [&](std::int32_t recordEnd) {
        collected = 0;
        T record{};
        if (GatewayDecoderHub::fillRecord(text, recordEnd, starts, layout.fieldsPerRecord,
                                          record)) {
            deliver(std::move(record));
        }
    };
    // With one header field and two fields per record, "h~:~a~:~b" runs so: the first separator
    // closes the header, the second stores start 4 for "a", and the rest after the loop stores
    // start 8 for "b" and completes the record at 9. The result is 8.
    while (position < length) {
        const std::int32_t separator = GatewayDecoderHub::findSeparator(data, position, length);
        if (separator < 0) break;
        ++separators;
        if (separators > layout.skipFields) {
            starts[collected++] = position;
            if (collected == layout.fieldsPerRecord) completeRecord(separator);
        }
        position = separator + kFieldSeparatorLength;
    }
    // The rest of the text is the last field; it joins the current record even when it would
    // have been a header field.
    if (position <= length) {
        // When the text is empty or ends with a separator, position equals length and the last
        // field is empty but still counts. An empty text can therefore complete a record if the
        // layout has one field per record.
        starts[collected++] = position;
        if (collected == layout.fieldsPerRecord) completeRecord(length);
    }
    return position;
}

// Caps the size before the cast, which would otherwise turn a very large size into a wrong or
// negative length.
std::int32_t ClampedLength(std::wstring_view text) {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
}

// A negative length cast to an unsigned size would become huge, so it is treated like a null
// pointer: both give an empty text, which is then decoded as such and not reported as an error.
std::wstring_view AsView(const wchar_t* text, std::int32_t length) {
    if (text == nullptr || length <= 0) return {};
    return {text, static_cast<std::size_t>(length)};
}

}  // namespace

// Returns -1 for an unknown layout id, without calling the handler; otherwise the start of the
// last field. That result does not tell whether a record was delivered.
template <typename T>
std::int32_t GatewayDecoderHub::decode(std::int32_t layoutId, std::wstring_view text,
                                       const ReplyHandler<T>& handler) const {
    const ReplyLayout* layout = findLayout(layoutId);
    if (layout == nullptr) return -1;
    // Positions are 32-bit; a longer text is decoded as far as they reach.
    text = text.substr(0, static_cast<std::size_t>(ClampedLength(text)));
    // The delivery kind is fixed by the record type at compile time. List types collect the whole
    // reply and make one call, or none if no record was filled; other types get one call per
    // record, in text order, while the text is still being cut.
    if constexpr (ReplyInstance<T>::kDelivery == ReplyDelivery::List) {
        std::list<T> records;
        const std::int32_t result =
            CutRecords<T>(*layout, text, [&](T&& record) { records.push_back(std::move(record)); });
        if (!records.empty() && handler) handler(records);
        return result;
    } else {
        return CutRecords<T>(*layout, text, [&](T&& record) {
            if (handler) handler(record);
        });
    }
}

template <typename T>
std::int32_t GatewayDecoderHub::decode(std::int32_t layoutId, const wchar_t* text,
                                       std::int32_t length, const ReplyHandler<T>& handler) const {
    return decode<T>(layoutId, AsView(text, length), handler);
}

// The bodies of the decode templates are in this source file, so other units can link only against
// the types instantiated here. A new record type must be added to the instance list as well as
// given a fillRecord overload. The variadic part takes up further list arguments that are not
// needed here.
#define VEXA_REPLY_DECODE_INSTANTIATION(Type, ...)                                         \
    template std::int32_t GatewayDecoderHub::decode<Type>(                                 \
        std::int32_t, const wchar_t*, std::int32_t, const ReplyHandler<Type>&) const;      \
    template std::int32_t GatewayDecoderHub::decode<Type>(std::int32_t, std::wstring_view, \
                                                          const ReplyHandler<Type>&) const;
VEXA_REPLY_DECODE_INSTANCES(VEXA_REPLY_DECODE_INSTANTIATION)
#undef VEXA_REPLY_DECODE_INSTANTIATION

const ReplyLayout* GatewayDecoderHub::findLayout(std::int32_t layoutId) {
    // The first row with the id wins. The result points into the table and is not owned by the
    // caller.
    for (const ReplyLayout& row : kReplyLayouts) {
        if (row.id == layoutId) return &row;
    }
    return nullptr;
}

// Returns the offset of the first "~:~" at or after start, counted from the beginning of the text,
// or -1. The caller goes on behind the match, so in "a~:~:~b" only the separator at 1 counts and
// the next field is ":~b".
std::int32_t GatewayDecoderHub::findSeparator(const wchar_t* text, std::int32_t start,
                                              std::int32_t length) {
    if (text == nullptr || start < 0) return -1;
    // The bound keeps p + 2 inside the text; for a text shorter than a separator it is negative
    // and the loop does not run.
    for (std::int32_t p = start; p <= length - kFieldSeparatorLength; ++p) {
        if (text[p] == L'~' && text[p + 1] == L':' && text[p + 2] == L'~') return p;
    }
    return -1;
}

std::int32_t GatewayDecoderHub::findBar(const wchar_t* text, std::int32_t start,
                                        std::int32_t length) {
    if (text == nullptr || start < 0) return -1;
    for (std::int32_t p = start; p < length; ++p) {
        if (text[p] == kBarSeparator) return p;
    }
    return -1;
}

// The target is cleared first, so after a false result it is empty and holds no earlier value. An
// empty field also leaves it empty but returns true.
bool GatewayDecoderHub::readText(std::wstring_view text, std::int32_t recordEnd,
                                 const FieldStarts& starts, std::int32_t fieldCount,
                                 std::int32_t index, std::int32_t separatorLength,
                                 std::wstring& target) {
    target.clear();
    const auto field =
        detail::FieldView(text, recordEnd, starts, fieldCount, index, separatorLength);
    if (!field) return false;
    target.assign(*field);
    return true;
}

// A missing field and a text ParseIntText refuses both leave 0 and return false, so only the
// result tells them from a real 0. readReal follows the same rule.
bool GatewayDecoderHub::readInt(std::wstring_view text, std::int32_t recordEnd,
                                const FieldStarts& starts, std::int32_t fieldCount,
                                std::int32_t index, std::int32_t separatorLength,
                                std::int32_t& target) {
    target = 0;
    const auto field =
        detail::FieldView(text, recordEnd, starts, fieldCount, index, separatorLength);
    if (!field) return false;
    const std::optional<std::int32_t> value = ParseIntText(*field);
    if (!value) return false;
    target = *value;
    return true;
}

bool GatewayDecoderHub::readReal(std::wstring_view text, std::int32_t recordEnd,
                                 const FieldStarts& starts, std::int32_t fieldCount,
                                 std::int32_t index, std::int32_t separatorLength, double& target) {
    target = 0.0;
    const auto field =
        detail::FieldView(text, recordEnd, starts, fieldCount, index, separatorLength);
    if (!field) return false;
    const std::optional<double> value = ParseDoubleText(*field);
    if (!value) return false;
    target = *value;
    return true;
}

// True means only that the field exists; the value itself is in the target.
bool GatewayDecoderHub::readFlag(std::wstring_view text, std::int32_t recordEnd,
                                 const FieldStarts& starts, std::int32_t fieldCount,
                                 std::int32_t index, std::int32_t separatorLength, bool& target) {
    target = false;
    const auto field =
        detail::FieldView(text, recordEnd, starts, fieldCount, index, separatorLength);
    if (!field) return false;
    target = ParseBoolText(*field);
    return true;
}

// Unlike the other readers this one does not reset the target: a missing field leaves the caller's
// value in place. A field that exists but does not parse empties the optional and still returns
// true.
bool GatewayDecoderHub::readOptionalReal(std::wstring_view text, std::int32_t recordEnd,
                                         const FieldStarts& starts, std::int32_t fieldCount,
                                         std::int32_t index, std::int32_t separatorLength,
                                         std::optional<double>& target) {
    const auto field =
        detail::FieldView(text, recordEnd, starts, fieldCount, index, separatorLength);
    if (!field) return false;
    target = ParseDoubleText(*field);
    return true;
}

// "A|B|C" gives the starts 0, 2 and 4 and the count 3. The count is at least 1, since an empty
// text is one empty field.
std::int32_t GatewayDecoderHub::splitBarFields(std::wstring_view text, FieldStarts& starts) {
    starts.fill(0);
    const std::int32_t length = ClampedLength(text);
    std::int32_t position = 0;
    std::int32_t count = 0;
    // The last entry is kept for the field after the last "|" collected.
    while (position < length && count < kMaxRecordFields - 1) {
        const std::int32_t bar = findBar(text.data(), position, length);
        if (bar < 0) break;
        starts[count++] = position;
        position = bar + kBarSeparatorLength;
    }
    // A bar at the very end puts this start at the text length, which makes an empty last field.
    // If the loop stopped at its limit, the remaining bars stay inside this last field.
    starts[count] = position;
    return count + 1;
}

// One text is one record, so its end is the end of the text. The record is reset before the fill,
// so a reused object carries nothing over from an earlier reply, even when the fill returns false.
bool GatewayDecoderHub::decodeOrderReply(std::wstring_view text, entity::LocalOrderReply& record) {
    FieldStarts starts;
    const std::int32_t count = splitBarFields(text, starts);
    record = entity::LocalOrderReply{};
    return fillRecord(text, ClampedLength(text), starts, count, record);
}

bool GatewayDecoderHub::decodeOrderReply(std::wstring_view text,
                                         entity::ForeignOrderReply& record) {
    FieldStarts starts;
    const std::int32_t count = splitBarFields(text, starts);
    record = entity::ForeignOrderReply{};
    return fillRecord(text, ClampedLength(text), starts, count, record);
}

// Integers are checked before reals, so badField is the first failure in that order and not always
// the lowest index: a local reply with bad fields 5 and 16 reports 16. On success badField is not
// touched. The index lists must be kept in step with the fields the fill functions read.
bool GatewayDecoderHub::orderReplyNumbersValid(std::wstring_view text, bool local,
                                               std::int32_t& badField) {
    // The integer and real fields of the two reply forms (see their fill functions).
    static constexpr std::int32_t kLocalIntegers[] = {4, 6, 7, 16, 18};
    static constexpr std::int32_t kLocalReals[] = {5, 12};
    static constexpr std::int32_t kForeignIntegers[] = {4, 5, 8, 9, 10, 13};
    static constexpr std::int32_t kForeignReals[] = {11, 12, 22};
    FieldStarts starts;
    const std::int32_t count = splitBarFields(text, starts);
    const std::int32_t end = ClampedLength(text);
    auto valid = [&](std::int32_t index, bool real) {
        const auto field = detail::FieldView(text, end, starts, count, index, kBarSeparatorLength);
        // A missing or empty field passes; only a text that is present and does not parse counts
        // as bad.
        if (!field || field->empty()) return true;
        return real ? ParseFiniteDoubleText(*field).has_value()
                    : ParseExactIntText(*field).has_value();
    };
    for (const std::int32_t i : local ? std::span<const std::int32_t>(kLocalIntegers)
                                      : std::span<const std::int32_t>(kForeignIntegers)) {
        if (!valid(i, false)) {
            badField = i;
            return false;
        }
    }
    for (const std::int32_t i : local ? std::span<const std::int32_t>(kLocalReals)
                                      : std::span<const std::int32_t>(kForeignReals)) {
        if (!valid(i, true)) {
            badField = i;
            return false;
        }
    }
    return true;
}

// Copies just these two values; whatever else the holder contains stays as it was.
void GatewayDecoderHub::storeAllowance(entity::FFGetAllowanceResponse& holder,
                                       const entity::FFGetAllowanceResponse& record) {
    holder.allowance = record.allowance;
    holder.multiple = record.multiple;
}

}  // namespace dorvane::vexa::api
