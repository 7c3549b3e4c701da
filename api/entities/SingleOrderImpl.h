#pragma once
// The order record the GUI fills for every order action; the session's order
// path reads it and makes the client-library calls.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "api/entities/EntitySupport.h"
#include "api/include/IContract.h"
#include "api/include/ISingleOrder.h"

namespace dorvane::vexa::frontend {

// Values of the record's action field.
enum class OrderAction : std::int32_t {
    kNothing = 0,
    kPlace = 1,
    kStopOrder = 2,
    kCancel = 3,
    kWithdrawStopOrder = 4,
    kReInput = 5,
    kWithdrawThenStopOrder = 6,
    kWithdrawThenPlace = 7,
};

// Argument texts of the stop-order fields and the advisory flag.
const char* StopCompareSideText(std::int32_t stopCompareSide);            // 1 "B", 2 "A", else "L"
const char* StopCompareDirectionText(std::int32_t stopCompareDirection);  // 1 ">", else "<"
const char* AdvisoryText(bool advisory);                                  // "T" or "F"

// Every value the order path reads, copied out at once.
struct SingleOrderFields {
    std::int32_t action = 0;
    std::uint32_t quantity = 0;
    std::uint32_t side = 0;
    std::uint32_t orderType = 0;
    std::uint32_t ahft = 0;
    double price = 0.0;
    double stopPrice = 0.0;
    std::wstring orderNumber;
    std::wstring account;
    std::wstring ae;
    std::wstring inputSource = L"NC";
    bool advisory = false;
    std::wstring triggerContract;
    std::int32_t stopCompareSide = 0;
    std::int32_t stopCompareDirection = 0;
};

class SingleOrderImpl final : public qmx::ZqSharedObjectImplT<api::ISingleOrder> {
public:
    static qmx::ZqSharedPtrT<api::ISingleOrder> Create(qmx::ZqSharedPtrT<api::IContract> contract);

    void setAction(std::int32_t action) override;
    void setOrderNumber(const wchar_t* orderNumber) override;
    void setQuantity(std::uint32_t quantity) override;
    void setSide(std::uint32_t side) override;
    void setOrderType(std::uint32_t orderType) override;
    void setAhft(std::uint32_t ahft) override;
    void setPrice(double price) override;
    void setStopPrice(double stopPrice) override;
    void setAccount(const wchar_t* account) override;
    void setAe(const wchar_t* ae) override;
    void setInputSource(const wchar_t* inputSource) override;
    void setAdvisory(bool advisory) override;
    void setTriggerContract(const wchar_t* triggerContract) override;
    void setStopCompareSide(std::int32_t stopCompareSide) override;
    void setStopCompareDirection(std::int32_t stopCompareDirection) override;
    std::int32_t getAction() const override;
    OptionalText getOrderNumber() const override;
    OptionalValue<std::uint32_t> getQuantity() const override;
    OptionalValue<std::uint32_t> getSide() const override;
    OptionalValue<std::uint32_t> getOrderType() const override;
    OptionalValue<std::uint32_t> getAhft() const override;
    OptionalValue<double> getPrice() const override;
    OptionalValue<double> getStopPrice() const override;
    OptionalText getAccount() const override;
    OptionalText getAe() const override;
    OptionalText getContractCode() const override;

    // The record behind an interface pointer, or null for a null pointer or an
    // order record that this library did not make.
    static SingleOrderImpl* Of(api::ISingleOrder* order) {
        return dynamic_cast<SingleOrderImpl*>(order);
    }

    // For the order path: the contract and a consistent copy of all fields.
    const qmx::ZqSharedPtrT<api::IContract>& contract() const { return m_contract; }
    SingleOrderFields fields() const;

    ~SingleOrderImpl() override = default;

private:
    explicit SingleOrderImpl(qmx::ZqSharedPtrT<api::IContract> contract)
        : m_contract(std::move(contract)) {}
    void SetText(std::wstring SingleOrderFields::*member, const wchar_t* text);
    template <typename T>
    void Set(T SingleOrderFields::*member, T value);
    template <typename T>
    T Get(T SingleOrderFields::*member) const;

    const qmx::ZqSharedPtrT<api::IContract> m_contract;
    // The GUI writes the record while the session manager's thread may read it
    // (a record reused after it was placed); the lock keeps each read whole.
    mutable std::mutex m_mutex;
    SingleOrderFields m_fields;
    TextSnapshots<3> m_texts;
};

}  // namespace dorvane::vexa::frontend
