#pragma once
// Order detail (a live view over one order of the order books), the order
// view (a sortable list of details) and the stop order detail (a copy).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/entities/EntitySupport.h"
#include "api/include/IOrderDetail.h"
#include "api/records/OrderInfo.h"
#include "api/records/TradingReplyRecords.h"

namespace dorvane::vexa::frontend {

class OrderDetailImpl final : public qmx::ZqSharedObjectImplT<api::IOrderDetail> {
public:
    // Null record: an order whose fields are all empty.
    static qmx::ZqSharedPtrT<api::IOrderDetail> Create(
        std::shared_ptr<api::entity::OrderInfo> record, qmx::ZqSharedPtrT<api::IContract> contract);

    int getContract(qmx::ZqSharedPtrT<api::IContract>* out) const override;
    OptionalText getOrderNumber() const override;
    OptionalText getReferenceNumber() const override;
    OptionalText getContractCode() const override;
    OptionalText getText4() const override;
    OptionalText getText5() const override;
    OptionalText getStatus() const override;
    OptionalValue<std::int32_t> getInteger1() const override;
    OptionalValue<std::int32_t> getOrderTypeId() const override;
    OptionalText getOrderTypeName(std::int32_t language) const override;
    OptionalValue<std::int32_t> getInteger3() const override;
    OptionalValue<std::int32_t> getInteger4() const override;
    OptionalValue<double> getNumber1() const override;
    OptionalValue<double> getNumber2() const override;
    OptionalText getText7() const override;
    OptionalText getText8() const override;
    OptionalText getText9() const override;
    OptionalText getText10() const override;
    OptionalText getText11() const override;
    OptionalValue<bool> getIsLocal() const override;
    OptionalValue<std::int32_t> getInteger5() const override;
    OptionalText getText12() const override;
    OptionalText getText13() const override;
    OptionalText getText14() const override;
    OptionalText getText15() const override;
    OptionalValue<std::int32_t> getInteger6() const override;
    OptionalValue<std::int32_t> getInteger7() const override;
    OptionalValue<double> getNumber3() const override;
    OptionalValue<double> getNumber4() const override;

    ~OrderDetailImpl() override = default;

    // Appends the order number (or the order time, Text5) as the view sorts by it: read once
    // under the record's lock, without the getters' kept copy.
    void AppendSortKey(bool byOrderNumber, std::wstring& keys) const;

private:
    OrderDetailImpl(std::shared_ptr<api::entity::OrderInfo> record,
                    qmx::ZqSharedPtrT<api::IContract> contract);
    template <typename T>
    T Read(T api::entity::OrderInfo::*member) const;
    OptionalText Text(std::size_t field, std::wstring api::entity::OrderInfo::*member) const;
    OptionalValue<std::int32_t> Integer(
        std::optional<std::uint32_t> api::entity::OrderInfo::*member) const;

    std::shared_ptr<api::entity::OrderInfo> m_record;
    qmx::ZqSharedPtrT<api::IContract> m_contract;
    TextSnapshots<18> m_texts;
};

// The name of an order type for a language: the auction order's fixed names
// for id 3, else the name of the first entry with that id in the exchange of
// the contract's commodity; absent when there is none.
std::optional<std::wstring> OrderTypeName(
    const std::shared_ptr<api::entity::ContractInfo>& contract,
    std::optional<std::int32_t> orderTypeId, std::int32_t language);

// Sort kinds of the order view.
enum class OrderSortKind : std::int32_t {
    kOrderNumberAscending = 0,
    kOrderNumberDescending = 1,
    kSecondKeyAscending = 2,
    kSecondKeyDescending = 3,
};

class OrderDetailViewImpl final : public qmx::ZqSharedObjectImplT<api::IOrderDetailView> {
public:
    // The concrete type, for the trading data manager that fills it.
    static qmx::ZqSharedPtrT<OrderDetailViewImpl> Create();

    std::uint32_t count() const override { return static_cast<std::uint32_t>(m_details.size()); }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IOrderDetail>* out) const override;
    void sort(std::int32_t kind) override;

    void reserve(std::size_t count) {
        m_details.reserve(count);
        m_numberAt.reserve(count);
        m_numbers.reserve(count * 16);
    }
    void append(const qmx::ZqSharedPtrT<api::IOrderDetail>& detail) {
        m_details.push_back(detail);
        m_numbered = false;
    }
    // With the order number the detail reads, as its owner already holds it: a sort by order
    // number takes the numbers from here instead of reading every order's record.
    void append(const qmx::ZqSharedPtrT<api::IOrderDetail>& detail, const std::wstring& number);

    ~OrderDetailViewImpl() override = default;

private:
    OrderDetailViewImpl() = default;

    std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> m_details;
    // Every detail's order number, when each came with one: null-ended texts, and the offset of
    // each detail's number, in the details' order.
    bool m_numbered = true;
    std::wstring m_numbers;
    std::vector<std::size_t> m_numberAt;
};

class StopOrderDetailImpl final : public qmx::ZqSharedObjectImplT<api::IStopOrderDetail> {
public:
    static qmx::ZqSharedPtrT<api::IStopOrderDetail> Create(
        const api::entity::RecoverStopOrders_AHFTResponse& record);

    OptionalText getOrderNumber() const override { return OwnText(m_record.orderNumber); }
    OptionalText getAccount() const override { return OwnText(m_record.account); }
    OptionalText getTriggerContract() const override { return OwnText(m_record.triggerContract); }
    OptionalText getOrderContract() const override { return OwnText(m_record.orderContract); }
    OptionalValue<double> getTriggerPrice() const override {
        return api::PresentValue(m_record.triggerPrice);
    }
    std::int32_t getCompareDirection() const override { return m_record.compareDirection; }
    std::int32_t getCompareSide() const override { return m_record.compareSide; }
    OptionalText getStatus() const override { return OwnText(m_record.status); }
    OptionalValue<double> getOrderPrice() const override {
        return api::PresentValue(m_record.orderPrice);
    }
    OptionalValue<std::int32_t> getQuantity() const override {
        return api::PresentValue(m_record.quantity);
    }
    OptionalValue<std::int32_t> getSide() const override {
        return api::PresentValue(m_record.side);
    }
    OptionalText getInputBy() const override { return OwnText(m_record.inputBy); }
    OptionalValue<std::int32_t> getLastInteger() const override {
        return api::PresentValue(m_record.lastInteger);
    }

    ~StopOrderDetailImpl() override = default;

private:
    explicit StopOrderDetailImpl(const api::entity::RecoverStopOrders_AHFTResponse& record)
        : m_record(record) {}

    const api::entity::RecoverStopOrders_AHFTResponse m_record;
};

}  // namespace dorvane::vexa::frontend
