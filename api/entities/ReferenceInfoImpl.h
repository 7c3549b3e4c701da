#pragma once
// Location, default-contract, open-interest and trading-date objects.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/entities/EntitySupport.h"
#include "api/include/IObjectList.h"
#include "api/include/IReferenceInfo.h"
#include "api/records/ReferenceInfo.h"

namespace dorvane::vexa::frontend {

class LocationInfoImpl final : public qmx::ZqSharedObjectImplT<api::ILocationInfo> {
public:
    static qmx::ZqSharedPtrT<api::ILocationInfo> Create(
        std::shared_ptr<api::entity::VEXALocationInfo> record);

    OptionalText getName(std::int32_t language) const override;
    // What a login request carries of the location: its code and its address (the last text).
    void addressOf(std::wstring& code, std::wstring& address) const;

    ~LocationInfoImpl() override = default;

private:
    explicit LocationInfoImpl(std::shared_ptr<api::entity::VEXALocationInfo> record);

    std::shared_ptr<api::entity::VEXALocationInfo> m_record;
    TextSnapshots<3> m_texts;
};

class DefaultContractInfoImpl final : public qmx::ZqSharedObjectImplT<api::IDefaultContractInfo> {
public:
    static qmx::ZqSharedPtrT<api::IDefaultContractInfo> Create(std::wstring code);

    OptionalText getCode() const override { return OwnText(m_code); }

    ~DefaultContractInfoImpl() override = default;

private:
    explicit DefaultContractInfoImpl(std::wstring code) : m_code(std::move(code)) {}

    const std::wstring m_code;
};

class OpenInterestInfoImpl final : public qmx::ZqSharedObjectImplT<api::IOpenInterestInfo> {
public:
    static qmx::ZqSharedPtrT<api::IOpenInterestInfo> Create(
        std::shared_ptr<api::entity::OpenInterest> record);

    OptionalText getContractCode() const override;
    OptionalValue<std::int32_t> getOpenInterest() const override;

    ~OpenInterestInfoImpl() override = default;

private:
    explicit OpenInterestInfoImpl(std::shared_ptr<api::entity::OpenInterest> record);

    std::shared_ptr<api::entity::OpenInterest> m_record;
    TextSnapshots<1> m_texts;
};

class TradingDateImpl final : public qmx::ZqSharedObjectImplT<api::ITradingDate> {
public:
    // The concrete type, so that the list builder can raise the day.
    static qmx::ZqSharedPtrT<TradingDateImpl> Create(
        std::shared_ptr<api::entity::LastTradingDate> record);

    OptionalValue<std::int32_t> getDay() const override;
    OptionalValue<std::int32_t> getMonth() const override;
    OptionalValue<std::int32_t> getYear() const override;

    // Called by the list builder before the object is handed out.
    void setDayOverride(std::int32_t day) { m_dayOverride = day; }

    ~TradingDateImpl() override = default;

private:
    explicit TradingDateImpl(std::shared_ptr<api::entity::LastTradingDate> record);

    std::shared_ptr<api::entity::LastTradingDate> m_record;
    std::optional<std::int32_t> m_dayOverride;
};

// The trading dates of a commodity's records: one object per year and month,
// in date order, each showing the latest day among that month's records (its
// year and month come from the month's first record).
qmx::ZqSharedPtrT<api::IObjectList<qmx::ZqSharedPtrT<api::ITradingDate>>> CreateTradingDateList(
    const std::vector<std::shared_ptr<api::entity::LastTradingDate>>& records);

}  // namespace dorvane::vexa::frontend
