// Locations, default contracts, open interest and trading dates.

#include <gtest/gtest.h>

#include "api/entities/ReferenceInfoImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

// Checks the small reference objects: location names, default contracts, open interest and last
// trading dates. For the dates, this helper builds one record and Dates runs a set of them through
// CreateTradingDateList, turning the result into plain values that can be compared. The order of
// that list is part of what is checked. The open interest test differs in that it changes a shared
// record after wrapping it and expects the new value.
std::shared_ptr<entity::LastTradingDate> Date(int year, int month, int day) {
    auto date = std::make_shared<entity::LastTradingDate>();
    date->year = year;
    date->month = month;
    date->day = day;
    return date;
}

// The defaulted comparison covers all three parts, which lets whole vectors be compared with
// EXPECT_EQ.
struct YearMonthDay {
    int year, month, day;
    bool operator==(const YearMonthDay&) const = default;
};

std::vector<YearMonthDay> Dates(
    const std::vector<std::shared_ptr<entity::LastTradingDate>>& records) {
    auto list = frontend::CreateTradingDateList(records);
    std::vector<YearMonthDay> dates;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::ITradingDate> date;
        // A fatal ASSERT is not possible here, since GoogleTest allows it only in functions that
        // return void.
        EXPECT_EQ(list->item(i, std::addressof(date)), 0);
        // Reads the values without asking whether they are present, so it relies on every listed
        // entry having all three parts.
        dates.push_back({date->getYear().value, date->getMonth().value, date->getDay().value});
    }
    return dates;
}

TEST(LocationInfoTest, NameByLanguage) {
    auto record = std::make_shared<entity::VEXALocationInfo>();
    record->code = L"HK";
    record->name = L"Hong Kong";
    record->nameSimplified = L"香港 s";
    record->nameTraditional = L"香港 t";
    auto location = frontend::LocationInfoImpl::Create(record);
    // Only 1 and 2 choose a Chinese name. Every other number tried, including -1 and 3, falls back
    // to the plain name.
    const std::pair<std::int32_t, const wchar_t*> cases[] = {
        {0, L"Hong Kong"}, {3, L"Hong Kong"}, {-1, L"Hong Kong"}, {1, L"香港 s"}, {2, L"香港 t"}};
    for (const auto& [language, expected] : cases)
        EXPECT_EQ(TextOf(location->getName(language)), expected);
}

TEST(ReferenceInfoTest, DefaultContractAndOpenInterest) {
    auto defaultContract = frontend::DefaultContractInfoImpl::Create(L"HSIZ4");
    EXPECT_EQ(TextOf(defaultContract->getCode()), L"HSIZ4");
    auto record = std::make_shared<entity::OpenInterest>();
    record->code = L"HSIZ4";
    auto openInterest = frontend::OpenInterestInfoImpl::Create(record);
    EXPECT_EQ(TextOf(openInterest->getContractCode()), L"HSIZ4");
    EXPECT_TRUE(Absent(openInterest->getOpenInterest()));
    {
        // The object shares this record, so the change is made under the record's write lock. The
        // inner block releases the lock before the getter below runs.
        api::RecordWriteLock lock(record->lock);
        record->openInterest = 1234;
    }
    EXPECT_TRUE(Holds(openInterest->getOpenInterest(), 1234));
}

TEST(TradingDateTest, OneEntryPerMonthWithTheLatestDay) {
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<entity::LastTradingDate>> records;
        std::vector<YearMonthDay> expected;
    };
    // Entries are grouped by year and month, and the highest day wins in whichever order the
    // records arrive. Months sort as numbers: February comes before October, although "10" would
    // precede "2" as text.
    const Case cases[] = {
        {"27 then 28", {Date(2024, 3, 27), Date(2024, 3, 28)}, {{2024, 3, 28}}},
        {"28 then 27", {Date(2024, 3, 28), Date(2024, 3, 27)}, {{2024, 3, 28}}},
        {"date order across a year",
         {Date(2024, 1, 30), Date(2023, 12, 28)},
         {{2023, 12, 28}, {2024, 1, 30}}},
        {"months in key order",
         {Date(2024, 10, 30), Date(2024, 2, 27), Date(2024, 10, 31)},
         {{2024, 2, 27}, {2024, 10, 31}}},
        {"no records", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Dates(c.records), c.expected);
    }
}

TEST(TradingDateTest, OverrideWinsOverTheRecordsDay) {
    auto record = Date(2024, 3, 27);
    auto date = frontend::TradingDateImpl::Create(record);
    EXPECT_TRUE(Holds(date->getDay(), 27));
    // Replaces the day alone; month and year still come from the record.
    date->setDayOverride(29);
    EXPECT_TRUE(Holds(date->getDay(), 29));
    EXPECT_TRUE(Holds(date->getMonth(), 3));
    EXPECT_TRUE(Holds(date->getYear(), 2024));
}

}  // namespace
}  // namespace dorvane::vexa::test
