/*
 * Lets GUI tests run without the real API library, windows or dialogs. The entity fakes answer the
 * view interfaces straight from public members that a test fills in, and unset optionals stand for
 * data that has not arrived. FakeBridge sends messages synchronously through a real MessageRouter
 * to subscribed windows and keeps records for the test to inspect. RecordingPresenter does the
 * same for message dialogs, and ScopedPresenter installs one globally and puts the former one
 * back.
 */
#pragma once
// Small stand-ins for the API library's objects as the views see them, the event bridge, the
// edit fields and the message dialogs.
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/common/EntityViews.h"
#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/UserMessages.h"

namespace vexa_test {

using namespace dorvane::vexa::frontend;

struct FakeExchange : ExchangeView {
    std::wstring code;
    std::wstring getCode() const override { return code; }
};

struct FakeCommodity : CommodityView {
    std::wstring code;
    // Null until a test sets it, and getExchange then returns null too, so code under test meets a
    // commodity without an exchange.
    std::shared_ptr<FakeExchange> exchange;
    std::optional<bool> local;
    std::map<int, std::wstring> names;  // by language
    std::optional<std::int32_t> contractSize;
    std::wstring getCode() const override { return code; }
    std::shared_ptr<const ExchangeView> getExchange() const override { return exchange; }
    std::optional<bool> isLocal() const override { return local; }
    // Languages other than 1 and 2 use the entry for 0, so 7 reads names[0]. A missing entry gives
    // an empty string; there is no second fallback from 1 or 2 to 0.
    std::wstring getName(int language) const override {
        auto it = names.find(language == 1 || language == 2 ? language : 0);
        return it == names.end() ? std::wstring() : it->second;
    }
    std::optional<std::int32_t> getContractSize() const override { return contractSize; }
};

// Members are independent and nothing is derived. Setting commodity does not fill commodityCode,
// and setting secondMonth does not set secondMonthFlag, so a test has to set each value the code
// under test reads.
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
    // Unlike the commodity's getName, this looks up the exact language and reports a missing name
    // as nullopt, which keeps "no name" apart from an empty name.
    OptionalText getName(int language) const override {
        auto it = names.find(language);
        return it == names.end() ? std::nullopt : OptionalText(it->second);
    }
    std::optional<bool> isStockFuture() const override { return stockFuture; }
    std::optional<double> getPriceStep() const override { return priceStep; }
};

// A new account has every text unset, which callers can tell from a text that is present but
// empty.
struct FakeAccount : AccountView {
    OptionalText id, name, aeCode, foreignId, status;
    OptionalText getId() const override { return id; }
    OptionalText getName() const override { return name; }
    OptionalText getAECode() const override { return aeCode; }
    OptionalText getForeignId() const override { return foreignId; }
    OptionalText getStatus() const override { return status; }
};

// Getters read the members at the time of the call, so a test that keeps its shared pointer can
// change an order after handing it over and the holder sees the new values.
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
    // An unset name matters to callers: the CSV export prints the order type's number in that
    // case.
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

// The figures are not calculated from one another. A test that needs, say, equity to agree with
// balanceCF and pl must set all of them consistently.
struct FakeMarginCall : MarginCallView {
    OptionalText type, accountId, currency, remark, inputBy, updateTime;
    std::optional<double> balanceCF, pl, equity, initialMargin, maintenanceMargin,
        maintenanceExcess, netOptionValue;
    std::optional<bool> optionPosition, showEveryDay;
    OptionalText getType() const override { return type; }
    OptionalText getAccountId() const override { return accountId; }
    OptionalText getCurrency() const override { return currency; }
    OptionalText getRemark() const override { return remark; }
    OptionalText getInputBy() const override { return inputBy; }
    OptionalText getUpdateTime() const override { return updateTime; }
    std::optional<double> getBalanceCF() const override { return balanceCF; }
    std::optional<double> getPL() const override { return pl; }
    std::optional<double> getEquity() const override { return equity; }
    std::optional<double> getInitialMargin() const override { return initialMargin; }
    std::optional<double> getMaintenanceMargin() const override { return maintenanceMargin; }
    std::optional<double> getMaintenanceExcess() const override { return maintenanceExcess; }
    std::optional<double> getNetOptionValue() const override { return netOptionValue; }
    std::optional<bool> getOptionPosition() const override { return optionPosition; }
    std::optional<bool> getShowEveryDay() const override { return showEveryDay; }
};

struct FakeAccounts : AccountDirectory {
    std::map<std::wstring, std::shared_ptr<FakeAccount>> accounts;
    // Mutable because getAccount is const. It counts lookups that find nothing as well, so a test
    // can check how often the directory is asked.
    mutable int lookups = 0;
    // Adding an id again replaces the entry with a new object; code that still holds the pointer
    // from an earlier lookup keeps the old account and its old name.
    void add(const std::wstring& id, const std::wstring& name) {
        auto account = std::make_shared<FakeAccount>();
        account->id = id;
        account->name = name;
        accounts[id] = account;
    }
    // Returns the stored object itself and not a copy, so later edits through the accounts map
    // show up in pointers already handed out.
    std::shared_ptr<const AccountView> getAccount(const std::wstring& id) const override {
        ++lookups;
        auto it = accounts.find(id);
        return it == accounts.end() ? nullptr : it->second;
    }
};

// A price record: every field a public member; depth levels 0 to 4.
struct FakePrice : PriceDetailView {
    // Nothing here raises the version when a field changes. A test that models a newer record sets
    // a new value itself.
    std::uint64_t version = 1;
    std::wstring code;
    std::optional<double> bid, ask, last, open, high, low, previousClose, change, f047;
    std::optional<std::int32_t> turnover, volume, f002, f004, f005;
    std::optional<bool> bidIsAo, askIsAo;
    // Separate from bid and ask above: setting bidPrices[0] does not change getBestBid, and the
    // reverse holds too.
    std::array<std::optional<double>, 5> bidPrices{}, askPrices{};
    std::array<std::optional<std::int32_t>, 5> bidQuantities{}, askQuantities{};
    std::wstring f000, f040, f201;
    std::uint64_t getVersion() const override { return version; }
    std::wstring getCode() const override { return code; }
    std::optional<double> getBestBid() const override { return bid; }
    std::optional<double> getBestAsk() const override { return ask; }
    std::optional<double> getLastPrice() const override { return last; }
    std::optional<double> getOpenPrice() const override { return open; }
    std::optional<double> getHighPrice() const override { return high; }
    std::optional<double> getLowPrice() const override { return low; }
    std::optional<double> getPreviousClose() const override { return previousClose; }
    std::optional<double> getChange() const override { return change; }
    std::optional<std::int32_t> getTurnover() const override { return turnover; }
    std::optional<std::int32_t> getVolume() const override { return volume; }
    std::optional<bool> getBidIsAo() const override { return bidIsAo; }
    std::optional<bool> getAskIsAo() const override { return askIsAo; }
    // The bound check keeps a level of 5 or more from reading past the array and reports it as no
    // value. As the level is unsigned, a negative argument turns into a huge one and ends up here
    // as well.
    std::optional<double> getBidPrice(unsigned level) const override {
        return level < 5 ? bidPrices[level] : std::nullopt;
    }
    std::optional<double> getAskPrice(unsigned level) const override {
        return level < 5 ? askPrices[level] : std::nullopt;
    }
    std::optional<std::int32_t> getBidQuantity(unsigned level) const override {
        return level < 5 ? bidQuantities[level] : std::nullopt;
    }
    std::optional<std::int32_t> getAskQuantity(unsigned level) const override {
        return level < 5 ? askQuantities[level] : std::nullopt;
    }
    std::optional<std::int32_t> getF002() const override { return f002; }
    std::optional<std::int32_t> getF004() const override { return f004; }
    std::optional<std::int32_t> getF005() const override { return f005; }
    std::optional<double> getF047() const override { return f047; }
    std::wstring getF000Text() const override { return f000; }
    std::wstring getF040Text() const override { return f040; }
    std::wstring getF201Text() const override { return f201; }
};

// Holds prices in a map sorted by code, and that order defines the positions that forEachCode
// gives out and priceAt takes.
struct FakeUpdate : PriceUpdateView {
    std::map<std::wstring, std::shared_ptr<FakePrice>> prices;
    std::shared_ptr<const PriceDetailView> findPrice(const std::wstring& code) const override {
        auto it = prices.find(code);
        return it == prices.end() ? nullptr : it->second;
    }
    // Positions count from 0 in code order and hold only while the map's keys stay the same: with
    // B and C stored, C is at 1, and adding A moves it to 2. The view passed to the visitor points
    // at the map's key, so a visitor that keeps the code beyond the entry's life has to copy it.
    void forEachCode(
        const std::function<void(std::wstring_view, std::size_t)>& visit) const override {
        std::size_t position = 0;
        for (const auto& entry : prices) visit(entry.first, position++);
    }
    // Walks the map from its start, so it must use the same order as forEachCode. With three
    // prices, position 2 is the last one and 3 gives null.
    std::shared_ptr<const PriceDetailView> priceAt(std::size_t position) const override {
        if (position >= prices.size()) return nullptr;
        return std::next(prices.begin(), static_cast<std::ptrdiff_t>(position))->second;
    }
};

// The bridge of one test, on the test's thread: windows get real handles from the router;
// subscriptions (the first mask of a window wins), broadcasts, posts and main-view notices are
// recorded; sends reach the subscribed windows at once, posts wait for DeliverPosted.
class FakeBridge : public EventBridge {
public:
    MessageRouter router;
    MessageRouter& windows() override { return router; }
    // emplace leaves an existing entry alone: subscribing a window with mask 1 and then with mask
    // 2 keeps 1. To change a mask the window must be unsubscribed first. The result is 0 in both
    // cases.
    int subscribe(WindowHandle window, unsigned mask) override {
        masks.emplace(window, mask);
        return 0;
    }
    void unsubscribe(WindowHandle window) override { masks.erase(window); }
    // The message carries a pointer to the caller's string. That works because Send returns only
    // after the handlers have run; a handler that needs the account later must copy the text.
    void broadcastAccountChanged(const std::wstring& account) override {
        accountsChanged.push_back(account);
        accountKinds.push_back(kAccountSettled);
        Send(WM_VEXA_ACCOUNT_CHANGED, reinterpret_cast<WParam>(account.c_str()), kAccountSettled);
    }
    // Uses the same message as a settled account, with the LParam telling the two apart. Both
    // methods push to accountsChanged and accountKinds together, so index i in one belongs to
    // index i in the other.
    void broadcastAccountTyped(const std::wstring& text) override {
        accountsChanged.push_back(text);
        accountKinds.push_back(kAccountTyped);
        Send(WM_VEXA_ACCOUNT_CHANGED, reinterpret_cast<WParam>(text.c_str()), kAccountTyped);
    }
    void broadcastSettingsChanged(int kind) override {
        broadcasts.push_back(static_cast<WParam>(kind));
        Send(WM_VEXA_SETTINGS_CHANGED, static_cast<WParam>(kind));
    }
    // Forwarded to windows but not recorded, so a test of hot keys has to observe the receiving
    // window.
    void broadcastHotKey(WParam key, LParam data) override { Send(WM_VEXA_HOTKEY, key, data); }
    // Stored twice on purpose: posts is the lasting history, while queue is emptied by
    // DeliverPosted. No window sees the change until that call.
    void postOrderRulesChanged(int kind) override {
        posts.push_back(static_cast<WParam>(kind));
        queue.push_back(static_cast<WParam>(kind));
    }
    // The notices to the main view end in the notices list and are not routed to any window,
    // subscribed or not.
    void notifyMainContractSelected(const std::wstring& code) override {
        Notice(WM_VEXA_MAIN_SELECT_CONTRACT, code);
    }
    void notifyMainContractPrice(const std::wstring& text, int choice) override {
        Notice(WM_VEXA_MAIN_SELECT_CONTRACT_PRICE, text, choice);
    }
    void notifyMainOrderUpdated(WindowHandle window) override {
        Notice(WM_VEXA_MAIN_ORDER_UPDATED, {}, 0, window);
    }
    void notifyMainRequestQuote(const std::wstring& code) override {
        Notice(WM_VEXA_MAIN_REQUEST_QUOTE, code);
    }
    // The closed notices differ in their message and carry the handle of the closed window, so a
    // test can check which window reported it.
    void notifyMainDoneWizardClosed(WindowHandle w) override {
        Notice(WM_VEXA_DONE_WIZARD_CLOSED, {}, 0, w);
    }
    void notifyMainOCOWizardClosed(WindowHandle w) override {
        Notice(WM_VEXA_OCO_WIZARD_CLOSED, {}, 0, w);
    }
    void notifyMainDonePositionClosed(WindowHandle w) override {
        Notice(WM_VEXA_DONE_POSITION_CLOSED, {}, 0, w);
    }
    void notifyMainContractInfoClosed(WindowHandle w) override {
        Notice(WM_VEXA_CONTRACT_INFO_CLOSED, {}, 0, w);
    }
    void notifyMainWatchDogClosed(WindowHandle w) override {
        Notice(WM_VEXA_WATCHDOG_CLOSED, {}, 0, w);
    }
    void notifyMainAccumTradeClosed(WindowHandle w) override {
        Notice(WM_VEXA_ACCUM_TRADE_CLOSED, {}, 0, w);
    }
    void notifyMainFastTradeClosed(WindowHandle w) override {
        Notice(WM_VEXA_FAST_TRADE_CLOSED, {}, 0, w);
    }
    void notifyMainQuickTradeClosed(WindowHandle w) override {
        Notice(WM_VEXA_QUICK_TRADE_CLOSED, {}, 0, w);
    }
    void notifyMainToggleNavigator() override { Notice(WM_VEXA_MAIN_TOGGLE_NAVIGATOR); }

    // Every window subscribed to the message's bit handles it.
    void Send(unsigned message, WParam wParam, LParam lParam = 0) {
        // Handlers may subscribe or unsubscribe while the loop runs, which could invalidate an
        // iterator into masks. Looping over a copy avoids that; it also means a window removed by
        // an earlier handler still gets this message sent to its handle, and one added meanwhile
        // waits for the next.
        const auto copy = masks;
        for (const auto& [window, mask] : copy)
            if (mask & EventBitOf(message)) router.sendMessage(window, message, wParam, lParam);
    }
    // Takes each entry off the queue before sending it, so a handler may post again. The new entry
    // joins the end and is delivered in this same call, which therefore returns only once handlers
    // stop posting.
    void DeliverPosted() {
        while (!queue.empty()) {
            const WParam wParam = queue.front();
            queue.pop_front();
            Send(WM_VEXA_ORDER_RULES_CHANGED, wParam);
        }
    }

    // The defaults mark the parts a notice does not use: a contract selection leaves choice at 0
    // and window at kNoWindow.
    struct MainNotice {
        unsigned message = 0;
        std::wstring text;
        int choice = 0;
        WindowHandle window = kNoWindow;
    };
    std::map<WindowHandle, unsigned> masks;
    // Holds the kinds of settings broadcasts alone; account changes have their own two lists.
    std::vector<WParam> broadcasts;
    std::vector<WParam> posts;
    std::vector<std::wstring> accountsChanged;  // both kinds, in order
    std::vector<LParam> accountKinds;           // kAccountSettled or kAccountTyped of each
    std::deque<WParam> queue;
    std::vector<MainNotice> notices;

private:
    void Notice(unsigned message, std::wstring text = {}, int choice = 0,
                WindowHandle window = kNoWindow) {
        notices.push_back({message, std::move(text), choice, window});
    }
};

// Records every message and answers with a fixed button.
struct RecordingPresenter : UserMessagePresenter {
    std::vector<std::wstring> shown;
    // Shared by the yes/no box, the confirm dialog and the info dialog. A test changes it between
    // calls to play another button.
    int answer = kIdYes;
    // Ignores answer, as a box with a single button can only return OK. The caption is dropped and
    // only the text is recorded.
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
    // Must stay declared before previous: members are initialised in declaration order, so the
    // presenter is fully built by the time its address is installed.
    RecordingPresenter presenter;
    UserMessagePresenter* previous;
    ScopedPresenter() : previous(SetUserMessagePresenter(&presenter)) {}
    // Runs before the presenter member is destroyed, so the global pointer never refers to a dead
    // object. Nested scopes have to end in reverse order, as local variables do, for the right
    // presenter to come back.
    ~ScopedPresenter() { SetUserMessagePresenter(previous); }
};

}  // namespace vexa_test
