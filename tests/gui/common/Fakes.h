#pragma once
// Small stand-ins for the API library's objects, the edit fields and the message dialogs.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/common/EntityViews.h"
#include "gui/common/UserMessages.h"

namespace vexa_test {

using namespace dorvane::vexa::frontend;

struct FakeExchange : ExchangeView {
    std::wstring code;
    std::wstring getCode() const override { return code; }
};

struct FakeCommodity : CommodityView {
    std::wstring code;
    std::shared_ptr<FakeExchange> exchange;
    std::optional<bool> local;
    std::map<int, std::wstring> names;  // by language
    std::optional<std::int32_t> contractSize;
    std::wstring getCode() const override { return code; }
    std::shared_ptr<const ExchangeView> getExchange() const override { return exchange; }
    std::optional<bool> isLocal() const override { return local; }
    std::wstring getName(int language) const override {
        auto it = names.find(language == 1 || language == 2 ? language : 0);
        return it == names.end() ? std::wstring() : it->second;
    }
    std::optional<std::int32_t> getContractSize() const override { return contractSize; }
};

struct FakeContract : ContractView {
    std::wstring code;
    std::shared_ptr<FakeCommodity> commodity;
    std::wstring commodityCode;
    wchar_t type = L'F';
    int month = 0;
    int year = 0;
    int secondMonth = 0;
    std::optional<std::uint8_t> secondMonthFlag;
    std::optional<bool> weekly;
    std::map<int, std::wstring> names;
    std::optional<bool> stockFuture;
    std::optional<double> priceStep;
    std::wstring getCode() const override { return code; }
    std::shared_ptr<const CommodityView> getCommodity() const override { return commodity; }
    std::wstring getCommodityCode() const override { return commodityCode; }
    wchar_t getType() const override { return type; }
    int getMonth() const override { return month; }
    int getYear() const override { return year; }
    int getSecondMonth() const override { return secondMonth; }
    std::optional<std::uint8_t> hasSecondMonth() const override { return secondMonthFlag; }
    std::optional<bool> isWeekly() const override { return weekly; }
    OptionalText getName(int language) const override {
        auto it = names.find(language);
        return it == names.end() ? std::nullopt : OptionalText(it->second);
    }
    std::optional<bool> isStockFuture() const override { return stockFuture; }
    std::optional<double> getPriceStep() const override { return priceStep; }
};

struct FakeAccount : AccountView {
    OptionalText id, name, aeCode, foreignId, status;
    OptionalText getId() const override { return id; }
    OptionalText getName() const override { return name; }
    OptionalText getAECode() const override { return aeCode; }
    OptionalText getForeignId() const override { return foreignId; }
    OptionalText getStatus() const override { return status; }
};

struct FakeOrder : OrderView {
    OptionalText orderNo, referenceNo, contractCode, accountId, orderTime, status;
    std::optional<std::int32_t> side, orderType, quantity, session;
    std::map<int, std::wstring> typeNames;
    std::optional<double> price, executedPrice;
    OptionalText executedTime, inputer, withdrawnBy, message;
    OptionalText getOrderNo() const override { return orderNo; }
    OptionalText getReferenceNo() const override { return referenceNo; }
    OptionalText getContractCode() const override { return contractCode; }
    OptionalText getAccountId() const override { return accountId; }
    OptionalText getOrderTime() const override { return orderTime; }
    OptionalText getStatus() const override { return status; }
    std::optional<std::int32_t> getSide() const override { return side; }
    std::optional<std::int32_t> getOrderType() const override { return orderType; }
    OptionalText getOrderTypeName(int language) const override {
        auto it = typeNames.find(language);
        return it == typeNames.end() ? std::nullopt : OptionalText(it->second);
    }
    std::optional<std::int32_t> getQuantity() const override { return quantity; }
    std::optional<double> getPrice() const override { return price; }
    std::optional<double> getExecutedPrice() const override { return executedPrice; }
    OptionalText getExecutedTime() const override { return executedTime; }
    OptionalText getInputer() const override { return inputer; }
    OptionalText getWithdrawnBy() const override { return withdrawnBy; }
    OptionalText getMessage() const override { return message; }
    std::optional<std::int32_t> getSession() const override { return session; }
};

struct FakeMarginCall : MarginCallView {
    OptionalText type, accountId, currency, remark, inputBy;
    std::optional<double> balanceCF, pl, equity, initialMargin, maintenanceMargin,
        maintenanceExcess, netOptionValue;
    OptionalText getType() const override { return type; }
    OptionalText getAccountId() const override { return accountId; }
    OptionalText getCurrency() const override { return currency; }
    OptionalText getRemark() const override { return remark; }
    OptionalText getInputBy() const override { return inputBy; }
    std::optional<double> getBalanceCF() const override { return balanceCF; }
    std::optional<double> getPL() const override { return pl; }
    std::optional<double> getEquity() const override { return equity; }
    std::optional<double> getInitialMargin() const override { return initialMargin; }
    std::optional<double> getMaintenanceMargin() const override { return maintenanceMargin; }
    std::optional<double> getMaintenanceExcess() const override { return maintenanceExcess; }
    std::optional<double> getNetOptionValue() const override { return netOptionValue; }
};

struct FakeAccounts : AccountDirectory {
    std::map<std::wstring, std::shared_ptr<FakeAccount>> accounts;
    mutable int lookups = 0;
    void add(const std::wstring& id, const std::wstring& name) {
        auto account = std::make_shared<FakeAccount>();
        account->id = id;
        account->name = name;
        accounts[id] = account;
    }
    std::shared_ptr<const AccountView> getAccount(const std::wstring& id) const override {
        ++lookups;
        auto it = accounts.find(id);
        return it == accounts.end() ? nullptr : it->second;
    }
};

// Records every message and answers with a fixed button.
struct RecordingPresenter : UserMessagePresenter {
    std::vector<std::wstring> shown;
    int answer = kIdYes;
    int messageBoxOk(const std::wstring&, const std::wstring& text) override {
        shown.push_back(text);
        return kIdOk;
    }
    int messageBoxYesNo(const std::wstring&, const std::wstring& text) override {
        shown.push_back(text);
        return answer;
    }
    int confirmDialog(const std::wstring& text) override {
        shown.push_back(text);
        return answer;
    }
    int infoDialog(const std::wstring& text) override {
        shown.push_back(text);
        return answer;
    }
};

// Installs a presenter for the life of the object.
struct ScopedPresenter {
    RecordingPresenter presenter;
    UserMessagePresenter* previous;
    ScopedPresenter() : previous(SetUserMessagePresenter(&presenter)) {}
    ~ScopedPresenter() { SetUserMessagePresenter(previous); }
};

}  // namespace vexa_test
