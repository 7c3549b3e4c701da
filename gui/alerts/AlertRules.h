#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/common/EntityViews.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/settings/SettingsEntries.h"

// The rules of the "Alert + SO" page without its window: the alerts filed by contract with
// their one price subscription, the firing rule, and the texts and sending of stored orders.
// GUI thread only.
namespace dorvane::vexa::frontend {

class QuickOrderPlacer;

inline constexpr int kTextAlertTab = 5123;
inline constexpr int kTextAlertTitle = 5890;
inline constexpr int kTextStoredOrderTitle = 5891;
inline constexpr int kTextCondition = 5892;
inline constexpr int kTextPriceKind = 5893;
inline constexpr int kTextAddAndSave = 5894;
inline constexpr int kTextStoredOrderExists = 5902;
inline constexpr int kTextAlertExists = 5903;
inline constexpr int kTextChangeStoredOrder = 5904;
inline constexpr int kTextChangeAlert = 5905;
inline constexpr int kTextAlertNotification = 5906;
inline constexpr int kTextAreYouSure = 5403;
inline constexpr int kTextContract = 5135;
inline constexpr int kTextAccount = 5105;
inline constexpr int kTextSearch = 5242;
inline constexpr int kTextCompare = 5500;
inline constexpr int kTextLimitPrice = 5507;
inline constexpr int kTextChange = 5415;
inline constexpr int kTextCancel = 5416;
inline constexpr int kTextEnterOrder = 5256;
inline constexpr int kTextPrice = 5244;
inline constexpr int kTextQuantity = 5249;
inline constexpr int kTextBuySell = 5409;
inline constexpr int kTextBidQuantity = 5103;
inline constexpr int kTextAskQuantity = 5104;

// The key the alert contracts are subscribed under.
inline constexpr wchar_t kAlertSubscriptionKey[] = L"PAP";
// AlertOrder.ini and StoredOrder.ini (ApplicationController::saveAlertFile).
inline constexpr int kAlertFile = 0;
inline constexpr int kStoredOrderFile = 1;

// The price an alert fires at for this record: the last price (kind 0), the best bid (1) or
// the best ask (2) when present and meeting the condition ("<=" 0, ">=" 1, equality in both);
// nothing for another kind or condition, an absent price, or a comparison with NaN.
std::optional<double> AlertFiringPrice(int kind, int condition, double limit,
                                       std::optional<double> last, std::optional<double> bid,
                                       std::optional<double> ask);

// What the alert book asks of the program.
class AlertHost {
public:
    virtual ~AlertHost() = default;
    // Subscribes exactly these codes under "PAP" (one call; the key's set is replaced).
    virtual void subscribeAlertContracts(const std::vector<std::wstring>& codes) = 0;
    // Releases the "PAP" key (`code` is the contract whose last alert went).
    virtual void unsubscribeAlertContract(const std::wstring& code) = 0;
    // The account's telephone number; empty when unknown.
    virtual std::wstring telephoneOf(const std::wstring& account) = 0;
    // Opens the notice of a fired alert and plays the sound.
    virtual void announceAlert(const std::shared_ptr<PriceAlertEntry>& alert, double price,
                               const std::wstring& telephone) = 0;
    // Writes AlertOrder.ini (kAlertFile) or StoredOrder.ini (kStoredOrderFile).
    virtual void saveAlertFile(int kind) = 0;
};

// The alerts of the settings' list filed by contract. Every alert contract is subscribed under
// "PAP" as one set; a price update fires each alert of its contract whose condition holds, in
// filing order, and a fired alert leaves the page, the settings' list and AlertOrder.ini at once.
class PriceAlertBook {
public:
    using Alerts = std::vector<std::shared_ptr<PriceAlertEntry>>;

    // Both not owned; they outlive the book.
    PriceAlertBook(Alerts& alerts, AlertHost& host);
    // Releases the subscription.
    ~PriceAlertBook();
    PriceAlertBook(const PriceAlertBook&) = delete;
    PriceAlertBook& operator=(const PriceAlertBook&) = delete;

    // Files every alert of the list; one subscription call covers them all (none without alerts).
    void Load();
    // Files `alert` under its contract; with `resubscribe` the whole set is subscribed again.
    void AddAlert(const std::shared_ptr<PriceAlertEntry>& alert, bool resubscribe);
    // Unfiles the alert with that entry's id; the set is subscribed again without its contract
    // when that was its last alert, or released when no alert is left.
    void RemoveAlert(const PriceAlertEntry& alert);

    // A new alert the list already took (UserSettings::addPriceAlert, which keeps the cap):
    // filed, subscribed and saved.
    void Added(const std::shared_ptr<PriceAlertEntry>& alert);
    // Unfiles the alert with `id`, erases it from the list and saves; false when none has it.
    bool Erase(int id);

    // Runs the firing rule over the update; returns how many alerts fired.
    int OnPriceUpdate(const PriceUpdateView& update);

    // The contracts with alerts, in the order they were first filed.
    const std::vector<std::wstring>& Contracts() const { return contracts_; }
    // The alerts of a contract (empty when none).
    const Alerts& AlertsOf(const std::wstring& code) const;
    // The subscription set passes this many codes on.
    std::size_t SubscribedCount() const { return subscribedCount_; }

private:
    struct Filed {
        std::wstring code;
        Alerts alerts;
    };
    Filed* Find(const std::wstring& code);
    void Subscribe();
    void OnPriceChanged(const std::wstring& code, const PriceSubscriptionSet::Price& price);

    Alerts& alerts_;
    AlertHost& host_;
    std::vector<Filed> filed_;
    std::vector<std::wstring> contracts_;
    PriceSubscriptionSet prices_;
    std::size_t subscribedCount_ = 0;
    bool subscribed_ = false;
    Alerts fired_;
};

// Cell texts of the alert list: contract, kind and condition as one word ("Last<="), limit,
// account. Empty for another column.
std::wstring AlertCellText(const PriceAlertEntry& alert, int column);
// Cell texts of the stored-order list: account, contract, price, quantity under "BQ" for a buy
// (side 1) or under "AQ" for a sell (side 0).
std::wstring StoredOrderCellText(const StoredOrderEntry& order, int column);

// The stored order's one-click order: kind 2, class "SO", the prompts on. 0 when the agent took
// it; kOrderNotSent (0x83000001) when `canEnterOrders` is false, nothing being sent.
int SendStoredOrder(const StoredOrderEntry& order, QuickOrderPlacer& placer, bool canEnterOrders);
// Erases the entry with `id`; false when none has it.
bool EraseStoredOrder(std::vector<std::shared_ptr<StoredOrderEntry>>& orders, int id);

}  // namespace dorvane::vexa::frontend
