#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the shared GUI helpers read of the API library's objects. The shell adapts the
// library's entity interfaces to these; tests implement them directly. A getter that the
// entity may not have returns an empty optional.
namespace dorvane::vexa::frontend {

using OptionalText = std::optional<std::wstring>;

class ExchangeView {
public:
    virtual ~ExchangeView() = default;
    virtual std::wstring getCode() const = 0;
};

class CommodityView {
public:
    virtual ~CommodityView() = default;
    virtual std::wstring getCode() const = 0;
    // nullptr when the commodity has no exchange.
    virtual std::shared_ptr<const ExchangeView> getExchange() const = 0;
    virtual std::optional<bool> isLocal() const = 0;
    // 1 simplified Chinese, 2 traditional Chinese, any other value English.
    virtual std::wstring getName(int language) const = 0;
    virtual std::optional<std::int32_t> getContractSize() const = 0;
};

class ContractView {
public:
    virtual ~ContractView() = default;
    virtual std::wstring getCode() const = 0;
    // nullptr when the contract has no commodity.
    virtual std::shared_ptr<const CommodityView> getCommodity() const = 0;
    virtual std::wstring getCommodityCode() const = 0;
    virtual wchar_t getType() const = 0;  // 'F' futures, 'C' call, 'P' put
    virtual int getMonth() const = 0;
    virtual int getYear() const = 0;
    virtual int getSecondMonth() const = 0;
    virtual std::optional<std::uint8_t> hasSecondMonth() const = 0;
    virtual std::optional<bool> isWeekly() const = 0;
    virtual OptionalText getName(int language) const = 0;
    virtual std::optional<bool> isStockFuture() const = 0;
    virtual std::optional<double> getPriceStep() const = 0;
};

class AccountView {
public:
    virtual ~AccountView() = default;
    virtual OptionalText getId() const = 0;
    virtual OptionalText getName() const = 0;
    virtual OptionalText getAECode() const = 0;
    virtual OptionalText getForeignId() const = 0;
    virtual OptionalText getStatus() const = 0;
};

class OrderView {
public:
    virtual ~OrderView() = default;
    virtual OptionalText getOrderNo() const = 0;
    virtual OptionalText getReferenceNo() const = 0;
    virtual OptionalText getContractCode() const = 0;
    virtual OptionalText getAccountId() const = 0;
    virtual OptionalText getOrderTime() const = 0;
    virtual OptionalText getStatus() const = 0;
    virtual std::optional<std::int32_t> getSide() const = 0;  // 1 bid (buy), 0 ask (sell)
    virtual std::optional<std::int32_t> getOrderType() const = 0;
    virtual OptionalText getOrderTypeName(int language) const = 0;
    virtual std::optional<std::int32_t> getQuantity() const = 0;
    virtual std::optional<double> getPrice() const = 0;
    virtual std::optional<double> getExecutedPrice() const = 0;
    virtual OptionalText getExecutedTime() const = 0;
    virtual OptionalText getInputer() const = 0;
    virtual OptionalText getWithdrawnBy() const = 0;
    virtual OptionalText getMessage() const = 0;
    virtual std::optional<std::int32_t> getSession() const = 0;  // 0 T, other T+1
    // The order book's extra fields; a view that does not carry them reads them as absent.
    virtual std::optional<std::int32_t> getFilledQuantity() const { return std::nullopt; }
    virtual OptionalText getAECode() const { return std::nullopt; }
    virtual std::optional<bool> isLocal() const { return std::nullopt; }
    virtual std::optional<double> getStopPrice() const { return std::nullopt; }
};

class MarginCallView {
public:
    virtual ~MarginCallView() = default;
    virtual OptionalText getType() const = 0;
    virtual OptionalText getAccountId() const = 0;
    virtual OptionalText getCurrency() const = 0;
    virtual OptionalText getRemark() const = 0;
    virtual OptionalText getInputBy() const = 0;
    virtual OptionalText getUpdateTime() const = 0;
    virtual std::optional<double> getBalanceCF() const = 0;
    virtual std::optional<double> getPL() const = 0;
    virtual std::optional<double> getEquity() const = 0;
    virtual std::optional<double> getInitialMargin() const = 0;
    virtual std::optional<double> getMaintenanceMargin() const = 0;
    virtual std::optional<double> getMaintenanceExcess() const = 0;
    virtual std::optional<double> getNetOptionValue() const = 0;
    virtual std::optional<bool> getOptionPosition() const = 0;
    virtual std::optional<bool> getShowEveryDay() const = 0;
};

// One contract's price record as the price store held it when the update was made; it never
// changes. Depth levels run 0 (best) to 4; any other level is absent.
class PriceDetailView {
public:
    virtual ~PriceDetailView() = default;
    // Grows with every change of the contract's record.
    virtual std::uint64_t getVersion() const = 0;
    virtual std::wstring getCode() const = 0;
    virtual std::optional<double> getBestBid() const = 0;
    virtual std::optional<double> getBestAsk() const = 0;
    virtual std::optional<double> getLastPrice() const = 0;
    virtual std::optional<double> getOpenPrice() const = 0;
    virtual std::optional<double> getHighPrice() const = 0;
    virtual std::optional<double> getLowPrice() const = 0;
    virtual std::optional<double> getPreviousClose() const = 0;
    // Last price less previous close.
    virtual std::optional<double> getChange() const = 0;
    virtual std::optional<std::int32_t> getTurnover() const = 0;
    virtual std::optional<std::int32_t> getVolume() const = 0;
    // The best price is "AO" (at auction).
    virtual std::optional<bool> getBidIsAo() const = 0;
    virtual std::optional<bool> getAskIsAo() const = 0;
    virtual std::optional<double> getBidPrice(unsigned level) const = 0;
    virtual std::optional<double> getAskPrice(unsigned level) const = 0;
    virtual std::optional<std::int32_t> getBidQuantity(unsigned level) const = 0;
    virtual std::optional<std::int32_t> getAskQuantity(unsigned level) const = 0;
    // Feed fields kept under their feed ids.
    virtual std::optional<std::int32_t> getF002() const = 0;
    virtual std::optional<std::int32_t> getF004() const = 0;
    virtual std::optional<std::int32_t> getF005() const = 0;
    virtual std::optional<double> getF047() const = 0;
    virtual std::wstring getF000Text() const = 0;
    virtual std::wstring getF040Text() const = 0;
    virtual std::wstring getF201Text() const = 0;
};

// The object a price-update event carries.
class PriceUpdateView {
public:
    virtual ~PriceUpdateView() = default;
    // The price of `code` (compared exactly), or nullptr when the update has none.
    virtual std::shared_ptr<const PriceDetailView> findPrice(const std::wstring& code) const = 0;
    // Each price the update carries, in its order: its code (valid during the call) and its
    // position for priceAt. A code listed twice is found by findPrice at its first position.
    virtual void forEachCode(
        const std::function<void(std::wstring_view code, std::size_t position)>& visit) const = 0;
    // The price at `position`, or nullptr when there is none.
    virtual std::shared_ptr<const PriceDetailView> priceAt(std::size_t position) const = 0;
};

// The agent's account look-up.
class AccountDirectory {
public:
    virtual ~AccountDirectory() = default;
    // nullptr when the agent does not know the account.
    virtual std::shared_ptr<const AccountView> getAccount(const std::wstring& id) const = 0;
};

}  // namespace dorvane::vexa::frontend
