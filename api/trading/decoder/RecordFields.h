#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/trading/decoder/GatewayDecoderHub.h"

// Internal to the decoder: the fields of one record as the fill functions read them.
namespace dorvane::vexa::api::detail {

// The characters of field `index`, or nothing when the record has no such field. Positions are
// clamped to the text, so a table that does not match the text cannot read outside it.
std::optional<std::wstring_view> FieldView(std::wstring_view text, std::int32_t recordEnd,
                                           const FieldStarts& starts, std::int32_t fieldCount,
                                           std::int32_t index, std::int32_t separatorLength);

// The text without the white space at its end; leading white space stays.
std::wstring TrimTextEnd(std::wstring_view text);

// One record's fields with the readers bound, so that a fill function reads like its table.
class RecordFields {
public:
    RecordFields(std::wstring_view text, std::int32_t recordEnd, const FieldStarts& starts,
                 std::int32_t fieldCount, std::int32_t separatorLength)
        : text_(text),
          recordEnd_(recordEnd),
          starts_(starts),
          fieldCount_(fieldCount),
          separatorLength_(separatorLength) {}

    void text(std::int32_t index, std::wstring& target) const {
        GatewayDecoderHub::readText(text_, recordEnd_, starts_, fieldCount_, index,
                                    separatorLength_, target);
    }
    void integer(std::int32_t index, std::int32_t& target) const {
        GatewayDecoderHub::readInt(text_, recordEnd_, starts_, fieldCount_, index,
                                   separatorLength_, target);
    }
    void real(std::int32_t index, double& target) const {
        GatewayDecoderHub::readReal(text_, recordEnd_, starts_, fieldCount_, index,
                                    separatorLength_, target);
    }
    void flag(std::int32_t index, bool& target) const {
        GatewayDecoderHub::readFlag(text_, recordEnd_, starts_, fieldCount_, index,
                                    separatorLength_, target);
    }
    void optionalReal(std::int32_t index, std::optional<double>& target) const {
        GatewayDecoderHub::readOptionalReal(text_, recordEnd_, starts_, fieldCount_, index,
                                            separatorLength_, target);
    }
    // The raw field; empty when the record has no such field.
    std::wstring_view view(std::int32_t index) const {
        return FieldView(text_, recordEnd_, starts_, fieldCount_, index, separatorLength_)
            .value_or(std::wstring_view());
    }

private:
    std::wstring_view text_;
    std::int32_t recordEnd_;
    const FieldStarts& starts_;
    std::int32_t fieldCount_;
    std::int32_t separatorLength_;
};

}  // namespace dorvane::vexa::api::detail
