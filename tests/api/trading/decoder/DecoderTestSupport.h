#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "api/trading/decoder/GatewayDecoderHub.h"
#include "tests/foundation/FixedDateClock.h"

namespace vexa_test {

namespace api = dorvane::vexa::api;
namespace entity = dorvane::vexa::api::entity;

// A reply text: the fields joined by the field separator.
inline std::wstring Reply(std::initializer_list<std::wstring_view> fields) {
    std::wstring text;
    bool first = true;
    for (std::wstring_view field : fields) {
        if (!first) text += L"~:~";
        text += field;
        first = false;
    }
    return text;
}

// Decodes through the instance's own delivery form and checks that form: a list handler is
// called at most once and never with an empty list; a record handler once per record.
template <typename T>
std::vector<T> Decode(std::int32_t layout, std::wstring_view text) {
    api::GatewayDecoderHub hub;
    std::vector<T> records;
    int calls = 0;
    if constexpr (api::ReplyInstance<T>::kDelivery == api::ReplyDelivery::List) {
        hub.decode<T>(layout, text, [&](const std::list<T>& list) {
            ++calls;
            EXPECT_FALSE(list.empty());
            records.assign(list.begin(), list.end());
        });
        EXPECT_LE(calls, 1);
    } else {
        hub.decode<T>(layout, text, [&](const T& record) {
            ++calls;
            records.push_back(record);
        });
        EXPECT_EQ(static_cast<std::size_t>(calls), records.size());
    }
    return records;
}

template <typename T>
void ExpectRecords(std::int32_t layout, std::wstring_view text, const std::vector<T>& expected) {
    SCOPED_TRACE(::testing::Message() << "layout " << layout);
    const std::vector<T> records = Decode<T>(layout, text);
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(records[i] == expected[i]) << "record " << i;
    }
}

// The clock fixed at noon on 15 June of a chosen year, local time, for the scope.
class ScopedYear {
public:
    explicit ScopedYear(int year) : clock_(year, 6, 15) {}

private:
    FixedDateClock clock_;
};

}  // namespace vexa_test
