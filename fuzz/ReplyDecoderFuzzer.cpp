// Reply decoding of arbitrary text under every layout: every record type is decoded with the
// chosen layout (so each fill function also meets field counts it was not written for), and
// the text is read as both "|" order replies.
//
// Input: the first byte chooses the layout row (values past the table choose an unknown id);
// every further byte is one character, with two byte values standing for a Chinese character
// and for a character beyond the Basic Multilingual Plane.

#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>

#include "api/trading/decoder/GatewayDecoderHub.h"

namespace {

namespace api = dorvane::vexa::api;
namespace entity = dorvane::vexa::api::entity;

void Check(bool condition) {
    if (!condition) std::abort();
}

// What a delivered record must satisfy whatever the text was.
template <typename T>
void CheckRecord(const T&) {}
void CheckRecord(const entity::UserTypeResponse& r) {
    Check(r.userType >= 0 && r.userType <= 2);
}
void CheckRecord(const entity::RecoverStopOrders_AHFTResponse& r) {
    Check(r.compareDirection == 0 || r.compareDirection == 1);
    Check(r.compareSide >= 0 && r.compareSide <= 2);
    Check(r.status == L"SO" || r.status == L"SP" || r.status == L"SW");
}
void CheckRecord(const entity::GetMessageResponse& r) {
    Check(!r.message.empty());
}

template <typename T>
void DecodeAs(std::int32_t layout, const std::wstring& text) {
    api::GatewayDecoderHub hub;
    std::int32_t result = 0;
    if constexpr (api::ReplyInstance<T>::kDelivery == api::ReplyDelivery::List) {
        result = hub.decode<T>(layout, text, [](const std::list<T>& records) {
            Check(!records.empty());
            for (const T& record : records) CheckRecord(record);
        });
    } else {
        result = hub.decode<T>(layout, text, [](const T& record) { CheckRecord(record); });
    }
    if (api::GatewayDecoderHub::findLayout(layout) == nullptr) {
        Check(result == -1);
    } else {
        Check(result >= 0 && result <= static_cast<std::int32_t>(text.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t row = data[0];
    const std::int32_t layout = row < api::kReplyLayouts.size()
                                    ? api::kReplyLayouts[row].id
                                    : static_cast<std::int32_t>(1000 + row);
    std::wstring text;
    text.reserve(size - 1);
    for (std::size_t i = 1; i < size; ++i) {
        switch (data[i]) {
            case 0xFE:
                text += L'\u9999';
                break;
            case 0xFF:
                text += static_cast<wchar_t>(0x1F600);
                break;
            default:
                text += static_cast<wchar_t>(data[i]);
                break;
        }
    }

#define VEXA_FUZZ_DECODE(Type, ...) DecodeAs<Type>(layout, text);
    VEXA_REPLY_DECODE_INSTANCES(VEXA_FUZZ_DECODE)
#undef VEXA_FUZZ_DECODE

    api::FieldStarts starts;
    const std::int32_t count = api::GatewayDecoderHub::splitBarFields(text, starts);
    Check(count >= 1 && count <= api::kMaxRecordFields);
    for (std::int32_t i = 1; i < count; ++i) Check(starts[i] > starts[i - 1]);
    entity::LocalOrderReply local;
    Check(api::GatewayDecoderHub::decodeOrderReply(text, local));
    entity::ForeignOrderReply foreign;
    Check(api::GatewayDecoderHub::decodeOrderReply(text, foreign));
    return 0;
}
