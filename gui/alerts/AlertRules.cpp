/*
 * Decides when price alerts fire, keeps them filed by contract behind one shared price
 * subscription, and formats, sends and erases stored orders. Filing fills two lists in step, the
 * alerts of each contract and the bare codes, and the codes go both to the host and to the set
 * that filters updates. A price update passes through that set to the firing test, which announces
 * and collects the alerts that fire. They are unfiled, erased from the settings' list and saved
 * only once the dispatch is over.
 */
#include "gui/alerts/AlertRules.h"

#include <algorithm>

#include "gui/common/ColumnTables.h"
#include "gui/common/ValueFormat.h"
#include "gui/services/orders/OrderActionHelper.h"

namespace dorvane::vexa::frontend {

namespace {

// Gives AlertsOf something to return by reference for a contract that has no alerts.
const PriceAlertBook::Alerts kNoAlerts;

// The stored order's one-click order.
constexpr int kStoredOrderKind = 2;
constexpr wchar_t kStoredOrderClass[] = L"SO";

}  // namespace

// The result is the market price that met the limit, not the limit: kind 1, condition 1, limit 20
// and a bid of 20.5 give 20.5.
std::optional<double> AlertFiringPrice(int kind, int condition, double limit,
                                       std::optional<double> last, std::optional<double> bid,
                                       std::optional<double> ask) {
    std::optional<double> price;
    switch (kind) {
        case 0:
            price = last;
            break;
        case 1:
            price = bid;
            break;
        case 2:
            price = ask;
            break;
        default:
            return std::nullopt;
    }
    if (!price) return std::nullopt;
    // Comparisons with NaN are false either way.
    if (condition == 0 && *price <= limit) return price;
    if (condition == 1 && *price >= limit) return price;
    return std::nullopt;
}

// The callback captures this, so the book has to stay at its address; the deleted copy operations
// keep it there.
PriceAlertBook::PriceAlertBook(Alerts& alerts, AlertHost& host)
    : alerts_(alerts),
      host_(host),
      prices_([this](unsigned, const std::wstring& code, const PriceSubscriptionSet::Price& p) {
          OnPriceChanged(code, p);
      }) {}

// One call is enough for any number of contracts because the host releases the whole key. The
// empty test guards front().
PriceAlertBook::~PriceAlertBook() {
    // The page's set is dropped with the page.
    if (subscribed_ && !contracts_.empty()) host_.unsubscribeAlertContract(contracts_.front());
}

// The pointer goes into filed_, so adding or erasing a contract invalidates it.
PriceAlertBook::Filed* PriceAlertBook::Find(const std::wstring& code) {
    for (Filed& filed : filed_)
        if (filed.code == code) return &filed;
    return nullptr;
}

// The reference is good only until filed_ changes, which is why a walk that can run foreign code
// copies the list first.
const PriceAlertBook::Alerts& PriceAlertBook::AlertsOf(const std::wstring& code) const {
    for (const Filed& filed : filed_)
        if (filed.code == code) return filed.alerts;
    return kNoAlerts;
}

void PriceAlertBook::Load() {
    for (std::size_t i = 0; i < alerts_.size(); ++i)
        if (alerts_[i]) AddAlert(alerts_[i], i + 1 == alerts_.size());
}

// Rebuilds the set from contracts_ instead of patching it, so the indexes are again 0, 1, 2 in
// filing order. No code occurs twice, since AddAlert lists a contract only when it first files it.
void PriceAlertBook::Subscribe() {
    prices_.Clear();
    unsigned index = 0;
    for (const std::wstring& code : contracts_) prices_.Add(code, index++);
    subscribedCount_ = contracts_.size();
    host_.subscribeAlertContracts(contracts_);
    subscribed_ = true;
}

void PriceAlertBook::AddAlert(const std::shared_ptr<PriceAlertEntry>& alert, bool resubscribe) {
    if (!alert) return;
    Filed* filed = Find(alert->contract);
    if (filed == nullptr) {
        filed_.push_back({alert->contract, {}});
        contracts_.push_back(alert->contract);
        // Find returned null, so the pointer is taken from the new element, after any reallocation
        // by push_back.
        filed = &filed_.back();
    }
    filed->alerts.push_back(alert);
    if (resubscribe) Subscribe();
}

// The caller must hold its own pointer to the alert, as Erase and OnPriceUpdate do, because alert
// is read again after the list has dropped its entry. An alert that is no longer filed changes
// nothing.
void PriceAlertBook::RemoveAlert(const PriceAlertEntry& alert) {
    Filed* filed = Find(alert.contract);
    if (filed == nullptr) return;
    auto& list = filed->alerts;
    const int id = alert.id;
    auto it = std::find_if(list.begin(), list.end(), [id](const auto& a) { return a->id == id; });
    if (it != list.end()) list.erase(it);
    // While the contract keeps an alert, the set of codes is unchanged and no new subscription is
    // needed.
    if (!list.empty()) return;
    const std::wstring code = alert.contract;
    // The pointer's distance from the start of the vector is the index to erase. From here on
    // filed and list are invalid, so only the copied code is used.
    filed_.erase(filed_.begin() + (filed - filed_.data()));
    // The search always finds the code, because a contract enters and leaves both lists together.
    contracts_.erase(std::find(contracts_.begin(), contracts_.end(), code));
    prices_.Clear();
    subscribedCount_ = 0;
    // With one alert each on A and B, removing B's subscribes A alone, and removing A's then
    // releases the key.
    if (contracts_.empty()) {
        host_.unsubscribeAlertContract(code);
        subscribed_ = false;
        return;
    }
    Subscribe();
}

void PriceAlertBook::Added(const std::shared_ptr<PriceAlertEntry>& alert) {
    AddAlert(alert, true);
    host_.saveAlertFile(kAlertFile);
}

bool PriceAlertBook::Erase(int id) {
    auto it = std::find_if(alerts_.begin(), alerts_.end(),
                           [id](const auto& a) { return a && a->id == id; });
    if (it == alerts_.end()) return false;
    // This copy keeps the alert alive past both erasures. RemoveAlert does not itself touch
    // alerts_, so the iterator still points at the entry.
    const std::shared_ptr<PriceAlertEntry> alert = *it;
    RemoveAlert(*alert);
    alerts_.erase(it);
    host_.saveAlertFile(kAlertFile);
    return true;
}

void PriceAlertBook::OnPriceChanged(const std::wstring& code,
                                    const PriceSubscriptionSet::Price& price) {
    const Alerts& list = AlertsOf(code);
    if (list.empty() || !price) return;
    const std::optional<double> last = price->getLastPrice();
    const std::optional<double> bid = price->getBidPrice(0);
    const std::optional<double> ask = price->getAskPrice(0);
    // Announcing may run other windows' handlers; walk a copy.
    const Alerts walk = list;
    for (const auto& alert : walk) {
        const std::optional<double> fired =
            AlertFiringPrice(alert->object, alert->compare ? 1 : 0, alert->price, last, bid, ask);
        if (!fired) continue;
        // Only noted here; OnPriceUpdate does the unfiling once the dispatch has returned.
        fired_.push_back(alert);
        host_.announceAlert(alert, *fired, host_.telephoneOf(alert->account));
    }
}

int PriceAlertBook::OnPriceUpdate(const PriceUpdateView& update) {
    fired_.clear();
    prices_.DispatchChanged(update);
    // The fired alerts leave after the walk, so the subscription set is not changed under it.
    Alerts fired;
    // The swap leaves fired_ empty and gives the loop a list of its own.
    fired.swap(fired_);
    for (const auto& alert : fired) {
        RemoveAlert(*alert);
        const int id = alert->id;
        auto it = std::find_if(alerts_.begin(), alerts_.end(),
                               [id](const auto& a) { return a && a->id == id; });
        // The alert may already be gone if an announcement led to its erasure, so a missing entry
        // is skipped here as it is in RemoveAlert.
        if (it != alerts_.end()) alerts_.erase(it);
    }
    // A fired alert must not come back after a crash.
    if (!fired.empty()) host_.saveAlertFile(kAlertFile);
    return static_cast<int>(fired.size());
}

std::wstring AlertCellText(const PriceAlertEntry& alert, int column) {
    std::wstring text;
    switch (column) {
        case 0:
            return alert.contract;
        case 1:
            TriggerPriceKindText(alert.object, text);
            // The same mapping of compare to 0 or 1 feeds the firing test, so the text shown
            // agrees with the rule applied.
            ConditionText(alert.compare ? 1 : 0, text);
            return text;
        case 2:
            return FormatOptionalDouble(alert.price, false);
        case 3:
            return alert.account;
        default:
            return text;
    }
}

std::wstring StoredOrderCellText(const StoredOrderEntry& order, int column) {
    switch (column) {
        case 0:
            return order.account;
        case 1:
            return order.contract;
        case 2:
            return FormatOptionalDouble(order.price, false);
        case 3:
            // The quantity appears in one column only: side 1 with 100 fills column 3 and leaves
            // column 4 empty. A side other than 0 or 1 leaves both empty.
            return order.side == 1 ? FormatOptionalInt(order.quantity, false) : std::wstring();
        case 4:
            return order.side == 0 ? FormatOptionalInt(order.quantity, false) : std::wstring();
        default:
            return {};
    }
}

int SendStoredOrder(const StoredOrderEntry& order, QuickOrderPlacer& placer, bool canEnterOrders) {
    // Checked before the placer is touched, so a refusal has no side effects.
    if (!canEnterOrders) return kOrderNotSent;
    // Filled by the placer but not passed on; callers see only the return value.
    int error = 0;
    return placer.PlaceQuickOrder(order.contract, order.account, kStoredOrderKind, order.side,
                                  FormatOptionalDouble(order.price, false), false, std::wstring(),
                                  FormatOptionalInt(order.quantity, false), 0, kStoredOrderClass,
                                  true, &error);
}

// Null entries are skipped. Unlike PriceAlertBook::Erase this saves nothing, so the caller has to
// write the file.
bool EraseStoredOrder(std::vector<std::shared_ptr<StoredOrderEntry>>& orders, int id) {
    auto it = std::find_if(orders.begin(), orders.end(),
                           [id](const auto& o) { return o && o->id == id; });
    if (it == orders.end()) return false;
    orders.erase(it);
    return true;
}

}  // namespace dorvane::vexa::frontend
