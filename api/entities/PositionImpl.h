/*
 * Declares four immutable wrapper classes, each of which turns a record into the interface that
 * API callers see. Constructors are private, so objects come from the static Create functions and
 * live in shared pointers from the start. No setters exist and the getters take no lock, which
 * works only as long as nobody changes a record after it has been handed over. Optional record
 * fields pass through FromOptional, plain ones through PresentValue, and strings through OwnText.
 */
#pragma once
// Positions, trade-position legs, balance lines and margin-call entries.

#include <cstdint>
#include <memory>
#include <string>

#include "api/entities/EntitySupport.h"
#include "api/include/IPosition.h"
#include "api/records/PositionInfo.h"
#include "api/records/TradingReplyRecords.h"

namespace dorvane::vexa::frontend {

// One position seen through up to two sources, a record that is always there and a contract that
// may be missing. Whether m_contract is set decides where the codes, month and year come from, and
// it never changes after construction.
class PositionImpl final : public qmx::ZqSharedObjectImplT<api::IPosition> {
public:
    // A local position, merged with its contract's reference data.
    static qmx::ZqSharedPtrT<api::IPosition> Create(
        std::shared_ptr<api::entity::PositionInfo> record,
        qmx::ZqSharedPtrT<api::IContract> contract);
    // A foreign position: no contract object, the display code given here.
    static qmx::ZqSharedPtrT<api::IPosition> Create(
        std::shared_ptr<api::entity::PositionInfo> record, std::wstring displayCode);

    int getContract(qmx::ZqSharedPtrT<api::IContract>* out) const override;
    // The three quantities come from the record whether or not there is a contract, and nothing is
    // computed here: the net quantity is the stored one, not bought minus sold.
    OptionalValue<std::int32_t> getLongQuantity() const override {
        return FromOptional(m_record->boughtQuantity);
    }
    OptionalValue<std::int32_t> getShortQuantity() const override {
        return FromOptional(m_record->soldQuantity);
    }
    OptionalValue<std::int32_t> getNetQuantity() const override {
        return FromOptional(m_record->netQuantity);
    }
    // Read from the contract's commodity, so it is empty when the contract or its commodity is
    // missing.
    OptionalValue<std::int32_t> getMultiplier() const override;
    // The numbered getters map to record fields by position: 1 is the bought price, 2 the sold
    // price, 3 the net price and 4 the profit or loss. Swapping two of them would still compile,
    // as all have the same type.
    OptionalValue<double> getNumber1() const override {
        return FromOptional(m_record->boughtPrice);
    }
    OptionalValue<double> getNumber2() const override { return FromOptional(m_record->soldPrice); }
    OptionalValue<double> getNumber3() const override { return FromOptional(m_record->netPrice); }
    OptionalValue<double> getNumber4() const override { return FromOptional(m_record->profitLoss); }
    // Asked of the contract itself and not of its commodity, unlike the multiplier, the rate and
    // the lot size.
    OptionalValue<double> getValueB() const override;
    OptionalValue<double> getRate() const override;
    OptionalText getRateLabel() const override;
    OptionalValue<std::int32_t> getLotSize() const override;
    OptionalText getContractCode() const override;
    OptionalText getExchangeCode() const override;
    OptionalText getProductCode() const override;
    OptionalText getStrikeText() const override;
    // Taken from the record even when a contract is present, unlike the other code texts.
    OptionalText getText5() const override { return OwnText(m_record->productType); }
    OptionalText getMonth() const override;
    OptionalText getYear() const override;
    // Prefers the code given at creation and otherwise returns what getContractCode returns.
    OptionalText getDisplayCode() const override;

    ~PositionImpl() override = default;

private:
    // Replaces a null record with an empty one, which is why the inline getters above may
    // dereference m_record directly.
    PositionImpl(std::shared_ptr<api::entity::PositionInfo> record,
                 qmx::ZqSharedPtrT<api::IContract> contract, std::wstring displayCode);
    // Looks the commodity up again at each call; the result is empty when there is no contract.
    qmx::ZqSharedPtrT<api::ICommodity> Commodity() const;

    // Built once by the trading data manager and only read afterwards.
    std::shared_ptr<const api::entity::PositionInfo> m_record;
    // Empty for a foreign position. Holding it here also keeps the contract alive as long as the
    // position.
    qmx::ZqSharedPtrT<api::IContract> m_contract;
    // Month and year of the contract as text, filled by the constructor only when a contract was
    // given.
    std::wstring m_monthText;
    std::wstring m_yearText;
    // Empty for a position created with a contract.
    std::wstring m_displayCode;
};

// A leg with two possible origins behind one interface. If m_record is set, the values come from
// it; if not, they come from the three fields below it.
class TradePositionImpl final : public qmx::ZqSharedObjectImplT<api::ITradePosition> {
public:
    // An evaluation entry made by the GUI.
    static qmx::ZqSharedPtrT<api::ITradePosition> Create(std::wstring contractCode,
                                                         std::int32_t number1,
                                                         std::int32_t number2);
    // A leg of a roll-trade answer. Null record: an entry with an empty code and zeros.
    static qmx::ZqSharedPtrT<api::ITradePosition> CreateFromRecord(
        std::shared_ptr<const api::entity::TradePositionInfo> record);

    OptionalText getContractCode() const override;
    // Only a record can supply a price; an entry made from a code and two numbers reports 0.0.
    OptionalValue<double> getPrice() const override;
    OptionalValue<std::int32_t> getNumber1() const override;
    OptionalValue<std::int32_t> getNumber2() const override;

    ~TradePositionImpl() override = default;

private:
    TradePositionImpl(std::shared_ptr<const api::entity::TradePositionInfo> record,
                      std::wstring contractCode, std::int32_t number1, std::int32_t number2);

    // Null only for entries made by Create, since CreateFromRecord puts an empty record in place
    // of a null one.
    std::shared_ptr<const api::entity::TradePositionInfo> m_record;
    // The code and the two numbers are read only while m_record is null. CreateFromRecord leaves
    // them empty and zero.
    std::wstring m_contractCode;
    std::int32_t m_number1;
    std::int32_t m_number2;
};

// One balance line over a shared record. The amounts are passed on as stored, with no sums or
// checks between them.
class BalanceImpl final : public qmx::ZqSharedObjectImplT<api::IBalance> {
public:
    // Null record: an empty balance line.
    static qmx::ZqSharedPtrT<api::IBalance> Create(
        std::shared_ptr<const api::entity::BalanceInfo> record);

    OptionalText getLabel() const override { return OwnText(m_record->key); }
    // The amount numbers follow a fixed order of record fields: 1 cheque, 2 cash transfer, 3 base
    // balance, 4 floating profit or loss, 5 allowance, 6 margin limit, 7 margin, then balance8 to
    // balance10 under their own numbers.
    OptionalValue<double> getAmount1() const override { return FromOptional(m_record->cheque); }
    OptionalValue<double> getAmount2() const override {
        return FromOptional(m_record->cashTransfer);
    }
    OptionalValue<double> getAmount3() const override {
        return FromOptional(m_record->baseBalance);
    }
    OptionalValue<double> getAmount4() const override { return FromOptional(m_record->floatingPL); }
    OptionalValue<double> getAmount5() const override { return FromOptional(m_record->allowance); }
    OptionalValue<double> getAmount6() const override {
        return FromOptional(m_record->marginLimit);
    }
    OptionalValue<double> getAmount7() const override { return FromOptional(m_record->margin); }
    OptionalValue<double> getAmount8() const override { return FromOptional(m_record->balance8); }
    OptionalValue<double> getAmount9() const override { return FromOptional(m_record->balance9); }
    OptionalValue<double> getAmount10() const override { return FromOptional(m_record->balance10); }

    ~BalanceImpl() override = default;

private:
    // Expects a non-null record; Create sees to that before calling.
    explicit BalanceImpl(std::shared_ptr<const api::entity::BalanceInfo> record)
        : m_record(std::move(record)) {}

    std::shared_ptr<const api::entity::BalanceInfo> m_record;
};

// Unlike the classes above, this one holds its record by value, so there is no null case to
// handle.
class MarginCallDetailImpl final : public qmx::ZqSharedObjectImplT<api::IMarginCallDetail> {
public:
    static qmx::ZqSharedPtrT<api::IMarginCallDetail> Create(
        const api::entity::GetMarginCallList_WithNetOptValueResponse& record);

    OptionalText getText1() const override { return OwnText(m_record.text1); }
    OptionalText getText2() const override { return OwnText(m_record.text2); }
    OptionalText getText3() const override { return OwnText(m_record.text3); }
    OptionalText getText4() const override { return OwnText(m_record.text4); }
    OptionalText getText5() const override { return OwnText(m_record.text5); }
    OptionalText getText6() const override { return OwnText(m_record.text6); }
    OptionalText getText7() const override { return OwnText(m_record.text7); }
    // Figures 1 and 8 are optional in the record and may be empty. Figures 2 to 7 and the two
    // flags go through PresentValue, so a zero or false there is reported as a value.
    OptionalValue<double> getFigure1() const override { return FromOptional(m_record.figure1); }
    OptionalValue<double> getFigure2() const override {
        return api::PresentValue(m_record.figure2);
    }
    OptionalValue<double> getFigure3() const override {
        return api::PresentValue(m_record.figure3);
    }
    OptionalValue<double> getFigure4() const override {
        return api::PresentValue(m_record.figure4);
    }
    OptionalValue<double> getFigure5() const override {
        return api::PresentValue(m_record.figure5);
    }
    OptionalValue<double> getFigure6() const override {
        return api::PresentValue(m_record.figure6);
    }
    OptionalValue<double> getFigure7() const override {
        return api::PresentValue(m_record.figure7);
    }
    OptionalValue<double> getFigure8() const override { return FromOptional(m_record.figure8); }
    OptionalValue<bool> getFlag1() const override { return api::PresentValue(m_record.flag1); }
    OptionalValue<bool> getFlag2() const override { return api::PresentValue(m_record.flag2); }

    ~MarginCallDetailImpl() override = default;

private:
    explicit MarginCallDetailImpl(
        const api::entity::GetMarginCallList_WithNetOptValueResponse& record)
        : m_record(record) {}

    // A const copy, so what the getters return cannot change during the object's life.
    const api::entity::GetMarginCallList_WithNetOptValueResponse m_record;
};

}  // namespace dorvane::vexa::frontend
