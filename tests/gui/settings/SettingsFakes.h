#pragma once
// Stand-ins for the event bridge, the agent, the quick orders and the search dialogs of the
// settings windows.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Fakes.h"
#include "gui/common/EventBridge.h"
#include "gui/settings/SettingsContext.h"

namespace vexa_test {

using namespace dorvane::vexa::frontend;

// Keeps the subscribers and their masks; sends at once, queues posts until DeliverPosted.
class FakeBridge : public EventBridge {
public:
    void subscribe(EventWindow* window, unsigned mask) override { masks[window] = mask; }
    void unsubscribe(EventWindow* window) override { masks.erase(window); }
    void broadcastSettingsChanged(WParam wParam) override {
        broadcasts.push_back(wParam);
        Send(WM_VEXA_SETTINGS_CHANGED, wParam);
    }
    void postOrderRulesChanged(WParam wParam) override {
        posts.push_back(wParam);
        queue.push_back(wParam);
    }
    static unsigned BitOf(unsigned message) {
        switch (message) {
            case WM_VEXA_PRICE_UPDATE:
                return kEventPriceUpdate;
            case WM_VEXA_ORDER_UPDATE:
                return kEventOrderUpdate;
            case WM_VEXA_SETTINGS_CHANGED:
                return kEventSettingsChanged;
            case WM_VEXA_ORDER_RULES_CHANGED:
                return kEventOrderRulesChanged;
            case WM_VEXA_HOTKEY:
                return kEventHotKey;
            default:
                return 0;
        }
    }
    // Every window subscribed to the message's bit handles it.
    void Send(unsigned message, WParam wParam) {
        const auto copy = masks;
        for (const auto& [window, mask] : copy)
            if (mask & BitOf(message)) window->OnEventMessage(message, wParam, 0);
    }
    void DeliverPosted() {
        while (!queue.empty()) {
            const WParam wParam = queue.front();
            queue.pop_front();
            Send(WM_VEXA_ORDER_RULES_CHANGED, wParam);
        }
    }
    std::map<EventWindow*, unsigned> masks;
    std::vector<WParam> broadcasts;
    std::vector<WParam> posts;
    std::deque<WParam> queue;
};

struct FakePrice : PriceDetailView {
    std::uint64_t version = 1;
    std::optional<double> bid, ask, last;
    std::uint64_t getVersion() const override { return version; }
    std::optional<double> getBidPrice() const override { return bid; }
    std::optional<double> getAskPrice() const override { return ask; }
    std::optional<double> getLastPrice() const override { return last; }
};

struct FakeUpdate : PriceUpdateView {
    std::map<std::wstring, std::shared_ptr<FakePrice>> prices;
    std::shared_ptr<const PriceDetailView> findPrice(const std::wstring& code) const override {
        auto it = prices.find(code);
        return it == prices.end() ? nullptr : it->second;
    }
};

class FakeSettingsAgent : public SettingsAgent {
public:
    // A futures contract that qualifies for the hot keys.
    void AddFutures(const std::wstring& code, double priceStep = 1) {
        auto contract = std::make_shared<FakeContract>();
        contract->code = code;
        contract->priceStep = priceStep;
        contracts[code] = contract;
        flags[code] = {'Y', 'Y', 'F'};
    }
    void AddAccount(const std::wstring& id) {
        auto account = std::make_shared<FakeAccount>();
        account->id = id;
        accounts[id] = account;
    }
    std::shared_ptr<const ContractView> getContract(const std::wstring& code) override {
        auto it = contracts.find(code);
        return it == contracts.end() ? nullptr : it->second;
    }
    bool getContractFlags(const std::wstring& code, ContractFlags& out) override {
        auto it = flags.find(code);
        if (it == flags.end()) return false;
        out = it->second;
        return true;
    }
    std::shared_ptr<const AccountView> getAccount(const std::wstring& id) override {
        auto it = accounts.find(id);
        return it == accounts.end() ? nullptr : it->second;
    }
    void subscribeContract(const std::wstring& code, const std::wstring& kind, int) override {
        calls.push_back(L"sub " + code + L" " + kind);
    }
    void unsubscribeContract(const std::wstring& code, const std::wstring& kind) override {
        calls.push_back(L"unsub " + code + L" " + kind);
    }
    void subscribeContracts(const std::vector<std::wstring>& codes,
                            const std::wstring& kind) override {
        std::wstring call = L"subs " + kind;
        for (const auto& code : codes) call += L" " + code;
        calls.push_back(call);
    }
    std::map<std::wstring, std::shared_ptr<FakeContract>> contracts;
    std::map<std::wstring, ContractFlags> flags;
    std::map<std::wstring, std::shared_ptr<FakeAccount>> accounts;
    std::vector<std::wstring> calls;
};

struct QuickOrderCall {
    std::wstring contract, account;
    int kind = 0, side = 0;
    std::wstring price;
    bool checkStop = false;
    std::wstring stopPrice, quantity;
    int tPlus1 = 0;
    std::wstring orderType;
    bool confirm = false;
};

class FakeQuickOrders : public QuickOrderPlacer {
public:
    int PlaceQuickOrder(const std::wstring& contract, const std::wstring& account, int kind,
                        int side, const std::wstring& price, bool checkStop,
                        const std::wstring& stopPrice, const std::wstring& quantity, int tPlus1,
                        const std::wstring& orderType, bool confirm, int* error) override {
        calls.push_back({contract, account, kind, side, price, checkStop, stopPrice, quantity,
                         tPlus1, orderType, confirm});
        if (error) *error = 0;
        return 0;
    }
    std::vector<QuickOrderCall> calls;
};

// Answers with the account or contract set; none means the user cancelled.
class FakeSearchDialogs : public SearchDialogs {
public:
    bool RunAccountSearch(std::shared_ptr<const AccountView>& chosen) override {
        chosen = account;
        return account != nullptr;
    }
    bool RunContractSearch(bool, std::shared_ptr<const ContractView>& chosen) override {
        chosen = contract;
        return contract != nullptr;
    }
    std::shared_ptr<const AccountView> account;
    std::shared_ptr<const ContractView> contract;
};

// The application's settings for one test, with a temporary per-user folder.
struct SettingsWorld {
    explicit SettingsWorld(std::wstring folder, AccountProfileLimits limits = {100, true})
        : context(settings, rules, std::move(folder), limits, &agent, &orders, &search) {}
    UserSettings settings;
    OrderRuleStore rules;
    FakeSettingsAgent agent;
    FakeQuickOrders orders;
    FakeSearchDialogs search;
    FakeBridge bridge;
    SettingsContext context;
};

}  // namespace vexa_test
