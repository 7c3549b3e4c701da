/*
 * Wraps reference-data records that may change while they are in use, so the record fields are
 * read under the record's own lock. Texts are copied out under that lock and then given to a
 * snapshot store in the object, while numbers are returned directly. A null record is replaced by
 * an empty one at construction. The trading-date list merges several records into one object per
 * month and raises its day before the list is returned.
 */
#include "api/entities/ReferenceInfoImpl.h"

#include <cstdio>
#include <map>
#include <utility>

#include "api/entities/ObjectListImpl.h"

namespace dorvane::vexa::frontend {

using api::RecordReadLock;
using api::entity::LastTradingDate;
using api::entity::OpenInterest;
using api::entity::VEXALocationInfo;

qmx::ZqSharedPtrT<api::ILocationInfo> LocationInfoImpl::Create(
    std::shared_ptr<VEXALocationInfo> record) {
    return qmx::ZqSharedPtrT<api::ILocationInfo>(new LocationInfoImpl(std::move(record)));
}

LocationInfoImpl::LocationInfoImpl(std::shared_ptr<VEXALocationInfo> record)
    : m_record(record ? std::move(record) : std::make_shared<VEXALocationInfo>()) {}

void LocationInfoImpl::addressOf(std::wstring& code, std::wstring& address) const {
    // Code and address are copied under one lock, so the pair belongs to the same state of the
    // record.
    RecordReadLock lock(m_record->lock);
    code = m_record->code;
    address = m_record->text6;
}

OptionalText LocationInfoImpl::getName(std::int32_t language) const {
    std::wstring name;
    {
        // The inner block limits the lock to the copy; storing the snapshot needs only the local
        // string.
        RecordReadLock lock(m_record->lock);
        name = NameOf(*m_record, language);
    }
    // Each language index has its own slot, so asking for another language uses another snapshot.
    return m_texts.Keep(LanguageIndex(language), std::move(name));
}

qmx::ZqSharedPtrT<api::IDefaultContractInfo> DefaultContractInfoImpl::Create(std::wstring code) {
    return qmx::ZqSharedPtrT<api::IDefaultContractInfo>(
        new DefaultContractInfoImpl(std::move(code)));
}

qmx::ZqSharedPtrT<api::IOpenInterestInfo> OpenInterestInfoImpl::Create(
    std::shared_ptr<OpenInterest> record) {
    return qmx::ZqSharedPtrT<api::IOpenInterestInfo>(new OpenInterestInfoImpl(std::move(record)));
}

OpenInterestInfoImpl::OpenInterestInfoImpl(std::shared_ptr<OpenInterest> record)
    : m_record(record ? std::move(record) : std::make_shared<OpenInterest>()) {}

OptionalText OpenInterestInfoImpl::getContractCode() const {
    std::wstring code;
    {
        RecordReadLock lock(m_record->lock);
        code = m_record->code;
    }
    return m_texts.Keep(0, std::move(code));
}

OptionalValue<std::int32_t> OpenInterestInfoImpl::getOpenInterest() const {
    RecordReadLock lock(m_record->lock);
    return FromOptional(m_record->openInterest);
}

qmx::ZqSharedPtrT<TradingDateImpl> TradingDateImpl::Create(
    std::shared_ptr<LastTradingDate> record) {
    return qmx::ZqSharedPtrT<TradingDateImpl>(new TradingDateImpl(std::move(record)));
}

TradingDateImpl::TradingDateImpl(std::shared_ptr<LastTradingDate> record)
    : m_record(record ? std::move(record) : std::make_shared<LastTradingDate>()) {}

OptionalValue<std::int32_t> TradingDateImpl::getDay() const {
    // A raised day hides the record's day from then on, even if the record changes later. Without
    // one, the getter follows the record.
    if (m_dayOverride) return api::PresentValue(*m_dayOverride);
    RecordReadLock lock(m_record->lock);
    return FromOptional(m_record->day);
}

OptionalValue<std::int32_t> TradingDateImpl::getMonth() const {
    RecordReadLock lock(m_record->lock);
    return FromOptional(m_record->month);
}

OptionalValue<std::int32_t> TradingDateImpl::getYear() const {
    RecordReadLock lock(m_record->lock);
    return FromOptional(m_record->year);
}

qmx::ZqSharedPtrT<api::IObjectList<qmx::ZqSharedPtrT<api::ITradingDate>>> CreateTradingDateList(
    const std::vector<std::shared_ptr<LastTradingDate>>& records) {
    // The map both finds the month's object and gives the list its order.
    std::map<std::string, qmx::ZqSharedPtrT<TradingDateImpl>> byMonth;
    for (const auto& record : records) {
        if (!record) continue;
        std::int32_t year = 0;
        std::int32_t month = 0;
        std::optional<std::int32_t> day;
        {
            // The lock ends with this block, before getDay below locks a record again. That
            // matters when the same record appears twice in the input.
            RecordReadLock lock(record->lock);
            year = record->year.value_or(0);
            month = record->month.value_or(0);
            day = record->day;
        }
        char key[32];
        // Zero padding makes text order match date order for four-digit years: 2025 and 3 give
        // "2025_03", which sorts before "2025_12". Missing parts count as 0, so a record without
        // year and month falls under "0000_00".
        std::snprintf(key, sizeof key, "%04d_%02d", year, month);
        auto found = byMonth.find(key);
        if (found == byMonth.end()) {
            byMonth.emplace(key, TradingDateImpl::Create(record));
            continue;
        }
        const OptionalValue<std::int32_t> current = found->second->getDay();
        // For days 15, 28 and 20 in one month, the first creates the object, 28 raises it and 20
        // changes nothing. A record without a day never overrides, but any day beats a missing
        // one.
        if (day && (!current.HasValue() || *day > current.value))
            found->second->setDayOverride(*day);
    }
    auto list = api::CreateObjectList<api::ITradingDate>();
    for (const auto& entry : byMonth)
        list->append(qmx::ZqSharedPtrT<api::ITradingDate>(entry.second.Get()));
    return list;
}

}  // namespace dorvane::vexa::frontend
