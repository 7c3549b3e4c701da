#include "tools/gatewaysim/OrderEngine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "tools/gatewaysim/ReplyScript.h"

namespace vexa::gatewaysim {
namespace {

constexpr const char* kSeparator = "~:~";

// Request Tags the engine answers.
enum Tag : std::int32_t {
    kQuoteRequest = 169,
    kMarginCalculator = 121,
    kRejectOrder = 130,
    kApproveOrder = 131,
    kSupervisorEquity = 132,
    kSmsNotify = 136,
    kMonitorStop = 105,
    kWithdrawStop = 107,
    kReduceOrder = 153,
    kAvgPrice = 168,
    kRollTrade = 206,
    kForeignEquity = 220,
    kForeignWithdraw = 221,
    kAllBalance = 240,
    kStopEntry = 241,
    kRecoverStops = 243,
    kRecoverLocal = 244,
    kForeignPositions = 249,
    kSupervisorRollBalance = 256,
    kReinputLocal = 259,
    kSupervisorBalance = 261,
    kForeignAllowance = 268,
    kRecoverForeign = 276,
    kSmsMarginCall = 277,
    kMarginCallRemark = 278,
    kMarginCalls = 283,
    kPlaceLocal = 284,
    kPlaceForeign = 285,
};

// Body fields of the local order requests (place, re-input, stop entry).
enum LocalField : std::size_t {
    kLAccount = 0,
    kLContract = 1,
    kLSide = 5,
    kLPrice = 6,
    kLQuantity = 7,
    kLAe = 8,
    kLInputBy = 10,
    kLOrderType = 13,
    kLUniqueKey = 14,
    kLFieldCount = 17,
};

// Body fields of the foreign place.
enum ForeignField : std::size_t {
    kFAccount = 0,
    kFContract = 1,
    kFOrderType = 3,
    kFSide = 4,
    kFPrice = 5,
    kFStopPrice = 6,
    kFQuantity = 7,
    kFAe = 9,
    kFInputBy = 11,
    kFFieldCount = 13,
};

// Body fields of the stop monitor.
enum MonitorField : std::size_t {
    kMNumber = 0,
    kMAccount = 1,
    kMTrigger = 2,
    kMTriggerPrice = 3,
    kMCompareSide = 4,
    kMCompareTarget = 5,
    kMContract = 6,
    kMPrice = 7,
    kMQuantity = 8,
    kMSide = 9,
    kMInputBy = 10,
    kMFieldCount = 11,
};

const std::string& FieldAt(const std::vector<std::string>& body, std::size_t i) {
    static const std::string empty;
    return i < body.size() ? body[i] : empty;
}

std::optional<long long> Integer(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> Number(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string Decimal(double value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

std::string Money(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string TimeOfDay() {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::CurrentClock().Now());
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    return buffer;
}

// Date and time of day, as the gateway stamps a margin call.
std::string DateTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::CurrentClock().Now());
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

std::string Join(const std::vector<std::string>& fields, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) text += separator;
        text += fields[i];
    }
    return text;
}

// The texts of an answer split at "~:~".
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(kSeparator, from);
        fields.push_back(
            text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 3;
    }
    return fields;
}

// Month letters of futures codes, January first.
int MonthOfLetter(char letter) {
    static constexpr const char* kLetters = "FGHJKMNQUVXZ";
    const char* at = std::char_traits<char>::find(kLetters, 12, letter);
    return at == nullptr ? 0 : static_cast<int>(at - kLetters) + 1;
}

}  // namespace

struct OrderEngine::Order {
    bool local = true;
    std::string number;
    std::string reference;
    std::string account;
    std::string contract;
    std::string time;
    std::string status;
    std::string ae;
    std::string inputBy;
    std::string withdrawnBy;
    std::string message;
    int side = 0;
    int orderType = 0;
    double price = 0;
    double stopPrice = 0;
    long long quantity = 0;
    long long traded = 0;
    std::optional<double> executedPrice;
    std::string executedTime;

    // The "|" reply and the recovery record share the local field order.
    std::vector<std::string> LocalFields() const {
        return {number,
                account,
                contract,
                time,
                std::to_string(side),
                Decimal(price),
                std::to_string(quantity),
                std::to_string(traded),
                executedTime,
                status,
                ae,
                reference,
                executedPrice ? Decimal(*executedPrice) : std::string(),
                "",
                inputBy,
                withdrawnBy,
                std::to_string(orderType),
                message,
                "0"};
    }
    // A foreign fill (a record referring to its order) carries its lots as its quantity and
    // leaves the traded field 0, as the foreign gateway does: a foreign done record that traded
    // is the filled order itself, which the order lists leave out in favour of its fills.
    std::vector<std::string> ForeignReplyFields() const {
        const bool fill = number != reference;
        return {number,
                reference,
                "",
                "",
                "0",
                "0",
                contract,
                status,
                std::to_string(side),
                std::to_string(quantity),
                std::to_string(fill ? 0 : traded),
                Decimal(price),
                Decimal(executedPrice.value_or(0)),
                std::to_string(orderType),
                executedTime,
                "",
                time,
                message,
                account,
                inputBy,
                withdrawnBy,
                ae,
                Decimal(stopPrice)};
    }
    // The foreign recovery record: the reply's fields, the account moved up to third.
    std::vector<std::string> ForeignRecoveryFields() const {
        std::vector<std::string> r = ForeignReplyFields();
        return {r[0],  r[1],  r[18], r[2],  r[3],  r[4],  r[5],  r[6],  r[7],  r[8],  r[9], r[10],
                r[11], r[12], r[13], r[14], r[15], r[16], r[17], r[19], r[20], r[21], r[22]};
    }
};

struct OrderEngine::Stop {
    std::string number;
    std::string account;
    std::string trigger;
    double triggerPrice = 0;
    std::string compareSide;    // ">" or "<"
    std::string compareTarget;  // "L", "B" or "A"
    std::string status;         // "" until monitored, then "SO", "SP" or "SW"
    std::string contract;
    double price = 0;
    long long quantity = 0;
    int side = 0;
    int orderType = 0;
    std::string ae;
    std::string inputBy;

    std::vector<std::string> RecoveryFields() const {
        return {number,
                account,
                trigger,
                Decimal(triggerPrice),
                compareSide,
                compareTarget,
                status,
                contract,
                Decimal(price),
                std::to_string(quantity),
                std::to_string(side),
                inputBy,
                "0"};
    }
    // Its "|" reply in the local form.
    std::vector<std::string> ReplyFields(const std::string& time) const {
        Order shown;
        shown.number = number;
        shown.reference = number;
        shown.account = account;
        shown.contract = contract;
        shown.time = time;
        shown.status = status;
        shown.side = side;
        shown.price = price;
        shown.quantity = quantity;
        shown.ae = ae;
        shown.inputBy = inputBy;
        shown.orderType = orderType;
        return shown.LocalFields();
    }
};

struct OrderEngine::State {
    OrderEngineOptions options;
    Publish publish;
    std::mutex lock;
    // Replies made under `lock` and not yet published, oldest first. They are published outside
    // it, one publisher at a time (`deliverLock`), so the broker's latency is on nobody's answer
    // and the replies still leave in the order they were made.
    std::vector<std::pair<std::string, std::string>> outbox;
    std::mutex deliverLock;
    long long next = 0;
    // Every order and trade record by number, and the numbers in the order they were made.
    std::map<std::string, Order> orders;
    std::vector<std::string> sequence;
    std::map<std::string, Stop> stops;
    std::map<std::string, std::string> uniqueKeys;  // unique key -> order number
    std::map<std::string, double> prices;
    // The last remark saved for each account (Tag 278), shown with its margin call.
    struct Remark {
        std::string text, inputBy, showEveryDay;
    };
    std::map<std::string, Remark> remarks;

    std::string Fresh() { return std::to_string(next++); }

    // A reply goes to every topic a user who may see the order subscribes: a client its
    // account's, an AE its AE code's, staff every account's ("ALL"). The AE is the account's as
    // the reference data names it, else the one the request gave.
    void PublishReply(bool local, const std::string& account, const std::string& requestAe,
                      const std::string& reply) {
        if (!publish) return;
        const std::string payload = ReplyPayload(reply);
        outbox.emplace_back(ReplyTopic(local, account), payload);
        const auto known = options.accountAe.find(account);
        const std::string& ae = known != options.accountAe.end() ? known->second : requestAe;
        if (!ae.empty() && ae != account && ae != "ALL") {
            outbox.emplace_back(ReplyTopic(local, ae), payload);
        }
        outbox.emplace_back(ReplyTopic(local, "ALL"), payload);
    }
    void Send(const Order& order) {
        PublishReply(order.local, order.account, order.ae,
                     Join(order.local ? order.LocalFields() : order.ForeignReplyFields(), "|"));
    }
    void Send(const Stop& stop) {
        PublishReply(true, stop.account, stop.ae, Join(stop.ReplyFields(TimeOfDay()), "|"));
    }
    // Not under `lock`.
    void Deliver() {
        std::lock_guard<std::mutex> publishing(deliverLock);
        for (;;) {
            std::vector<std::pair<std::string, std::string>> batch;
            {
                std::lock_guard<std::mutex> guard(lock);
                batch.swap(outbox);
            }
            if (batch.empty()) return;
            for (const auto& [topic, payload] : batch) publish(topic, payload);
        }
    }

    Order& Add(Order order) {
        const std::string number = order.number;
        sequence.push_back(number);
        return orders.insert_or_assign(number, std::move(order)).first->second;
    }

    // Fills `order` whole when the last price reaches its limit.
    void TryFill(Order& order) {
        if (order.status != "OS") return;
        auto price = prices.find(order.contract);
        if (price == prices.end()) return;
        const double last = price->second;
        const bool reaches =
            order.price == 0 || (order.side == 1 ? order.price >= last : order.price <= last);
        if (!reaches) return;
        const std::string time = TimeOfDay();
        // An order partly traded before trades only its other lots, all that was open: its
        // trade record's quantity and traded lots are both those lots.
        const long long taken = order.quantity - order.traded;
        order.status = "DN";
        order.traded = order.quantity;
        order.executedPrice = last;
        order.executedTime = time;
        Order trade = order;
        trade.number = Fresh();
        trade.reference = order.number;
        trade.quantity = taken;
        trade.traded = taken;
        Send(Add(std::move(trade)));
    }

    std::string Place(Order order) {
        order.number = Fresh();
        order.reference = order.number;
        order.time = TimeOfDay();
        order.status =
            order.local && options.approvalAbove > 0 && order.quantity > options.approvalAbove
                ? "PA"
                : "OS";
        Order& added = Add(std::move(order));
        Send(added);
        const std::string number = added.number;
        TryFill(added);
        return number;
    }

    // The checks every place and stop entry passes: account, contract, quantity, side, price.
    bool Acceptable(bool local, const std::string& account, const std::string& contract,
                    std::optional<long long> quantity, std::optional<long long> side,
                    std::optional<double> price) const {
        if (account.empty()) return false;
        if (local ? options.localContracts.count(contract) == 0
                  : options.foreignContracts.count(contract) == 0) {
            return false;
        }
        if (!quantity || *quantity < 1 || *quantity > options.maxQuantity) return false;
        if (!side || (*side != 0 && *side != 1)) return false;
        return price && *price >= 0;
    }

    Order* FindOpen(const std::string& number, bool local) {
        auto it = orders.find(number);
        if (it == orders.end() || it->second.local != local) return nullptr;
        const std::string& status = it->second.status;
        return status == "OS" || status == "PA" ? &it->second : nullptr;
    }

    // ---- order actions

    std::string PlaceLocal(const std::vector<std::string>& b, bool keyed) {
        if (b.size() < kLFieldCount) return "0";
        const auto quantity = Integer(b[kLQuantity]);
        const auto side = Integer(b[kLSide]);
        const auto price = Number(b[kLPrice]);
        if (!Acceptable(true, b[kLAccount], b[kLContract], quantity, side, price)) return "0";
        const std::string& key = b[kLUniqueKey];
        if (keyed && !key.empty()) {
            if (auto seen = uniqueKeys.find(key); seen != uniqueKeys.end()) return seen->second;
        }
        Order order;
        order.account = b[kLAccount];
        order.contract = b[kLContract];
        order.side = static_cast<int>(*side);
        order.price = *price;
        order.quantity = *quantity;
        order.ae = b[kLAe];
        order.inputBy = b[kLInputBy];
        order.orderType = static_cast<int>(Integer(b[kLOrderType]).value_or(0));
        const std::string number = Place(std::move(order));
        if (keyed && !key.empty()) uniqueKeys.emplace(key, number);
        return number;
    }

    std::string PlaceForeign(const std::vector<std::string>& b) {
        if (b.size() < kFFieldCount) return "0";
        const auto quantity = Integer(b[kFQuantity]);
        const auto side = Integer(b[kFSide]);
        const auto price = Number(b[kFPrice]);
        if (!Acceptable(false, b[kFAccount], b[kFContract], quantity, side, price)) return "0";
        Order order;
        order.local = false;
        order.account = b[kFAccount];
        order.contract = b[kFContract];
        order.side = static_cast<int>(*side);
        order.price = *price;
        order.stopPrice = Number(b[kFStopPrice]).value_or(0);
        order.quantity = *quantity;
        order.ae = b[kFAe];
        order.inputBy = b[kFInputBy];
        order.orderType = static_cast<int>(Integer(b[kFOrderType]).value_or(0));
        Place(std::move(order));
        return "1";
    }

    // Reduces a local order by the quantity given: whole, it is withdrawn.
    std::string Reduce(const std::vector<std::string>& b) {
        const auto by = Integer(FieldAt(b, 1));
        Order* order = FindOpen(FieldAt(b, 0), true);
        if (order == nullptr || !by || *by < 1) return "0";
        if (*by >= order->quantity - order->traded) {
            order->status = "WD";
            order->withdrawnBy = FieldAt(b, 2);
        } else {
            order->quantity -= *by;
        }
        Send(*order);
        return "1";
    }

    std::string WithdrawForeign(const std::vector<std::string>& b) {
        Order* order = FindOpen(FieldAt(b, 1), false);
        if (order == nullptr) return "0";
        order->status = "WD";
        order->withdrawnBy = FieldAt(b, 0);
        Send(*order);
        return "1";
    }

    std::string EnterStop(const std::vector<std::string>& b) {
        if (b.size() < kLFieldCount) return "0";
        const auto quantity = Integer(b[kLQuantity]);
        const auto side = Integer(b[kLSide]);
        const auto price = Number(b[kLPrice]);
        if (!Acceptable(true, b[kLAccount], b[kLContract], quantity, side, price)) return "0";
        Stop stop;
        stop.number = Fresh();
        stop.account = b[kLAccount];
        stop.contract = b[kLContract];
        stop.side = static_cast<int>(*side);
        stop.price = *price;
        stop.quantity = *quantity;
        stop.ae = b[kLAe];
        stop.inputBy = b[kLInputBy];
        stop.orderType = static_cast<int>(Integer(b[kLOrderType]).value_or(0));
        const std::string number = stop.number;
        stops.emplace(number, std::move(stop));
        return number;
    }

    std::string Monitor(const std::vector<std::string>& b) {
        if (b.size() < kMFieldCount) return "F";
        auto it = stops.find(b[kMNumber]);
        const auto triggerPrice = Number(b[kMTriggerPrice]);
        const std::string& side = b[kMCompareSide];
        const std::string& target = b[kMCompareTarget];
        if (it == stops.end() || !it->second.status.empty() || it->second.account != b[kMAccount] ||
            options.localContracts.count(b[kMTrigger]) == 0 || !triggerPrice ||
            (side != ">" && side != "<") || (target != "L" && target != "B" && target != "A")) {
            return "F";
        }
        Stop& stop = it->second;
        stop.trigger = b[kMTrigger];
        stop.triggerPrice = *triggerPrice;
        stop.compareSide = side;
        stop.compareTarget = target;
        stop.status = "SO";
        Send(stop);
        Fire(stop);
        return "T";
    }

    std::string WithdrawStop(const std::vector<std::string>& b) {
        auto it = stops.find(FieldAt(b, 0));
        if (it == stops.end() || it->second.status != "SO" || it->second.account != FieldAt(b, 1)) {
            return "F";
        }
        // Told once as "SW", then gone: the recovery lists only stop orders that still stand.
        it->second.status = "SW";
        Send(it->second);
        stops.erase(it);
        return "T";
    }

    // A monitored stop order whose trigger the price reached becomes an order. It stays listed
    // as fired ("SP") for the rest of the day: a client that was away learns from the gateway
    // that it fired rather than guessing from the books; it never fires or withdraws again.
    void Fire(Stop& stop) {
        if (stop.status != "SO") return;
        auto price = prices.find(stop.trigger);
        if (price == prices.end()) return;
        const double last = price->second;
        if (stop.compareSide == ">" ? last < stop.triggerPrice : last > stop.triggerPrice) return;
        stop.status = "SP";
        Send(stop);
        Order order;
        order.account = stop.account;
        order.contract = stop.contract;
        order.side = stop.side;
        order.price = stop.price;
        order.quantity = stop.quantity;
        order.ae = stop.ae;
        order.inputBy = stop.inputBy;
        order.orderType = stop.orderType;
        // Its message names the stop that placed it.
        order.message = "Stop " + stop.number;
        Place(std::move(order));
    }

    std::string Decide(const std::vector<std::string>& b, bool approve) {
        auto it = orders.find(FieldAt(b, 0));
        if (it == orders.end() || it->second.status != "PA") return "0";
        Order& order = it->second;
        order.status = approve ? "OS" : "RJ";
        // A decision without a message leaves the order's own (a fired stop's order names it).
        if (!FieldAt(b, 1).empty()) order.message = FieldAt(b, 1);
        if (!approve) order.withdrawnBy = FieldAt(b, 2);
        Send(order);
        TryFill(order);
        return "1";
    }

    // ---- recovery

    // The user's orders, and a supervisor's the orders of the logins it supervises too.
    std::string RecoverLocal(const std::vector<std::string>& b) {
        const std::string& user = FieldAt(b, 0);
        const auto supervised = options.supervisedLogins.find(user);
        const auto visible = [&](const Order& order) {
            return order.inputBy == user || (supervised != options.supervisedLogins.end() &&
                                             supervised->second.count(order.inputBy) != 0);
        };
        std::vector<std::string> records;
        for (const std::string& number : sequence) {
            const Order& order = orders.at(number);
            if (order.local && visible(order)) {
                records.push_back(Join(order.LocalFields(), kSeparator));
            }
        }
        return Join(records, kSeparator);
    }

    std::string RecoverForeign(const std::vector<std::string>& b) {
        std::vector<std::string> records;
        for (const std::string& number : sequence) {
            const Order& order = orders.at(number);
            if (!order.local && order.inputBy == FieldAt(b, 0)) {
                records.push_back(Join(order.ForeignRecoveryFields(), kSeparator));
            }
        }
        return Join(records, kSeparator);
    }

    // The accounts come as one text, "A1','A2" (the peer's list format), or a single code.
    std::string RecoverStops(const std::vector<std::string>& b) {
        std::set<std::string> accounts;
        const std::string text = FieldAt(b, 0);
        for (std::size_t from = 0;;) {
            const std::size_t at = text.find("','", from);
            accounts.insert(text.substr(from, at == std::string::npos ? at : at - from));
            if (at == std::string::npos) break;
            from = at + 3;
        }
        std::vector<std::string> records;
        for (const auto& [number, stop] : stops) {
            if (!stop.status.empty() && accounts.count(stop.account) != 0) {
                records.push_back(Join(stop.RecoveryFields(), kSeparator));
            }
        }
        return Join(records, kSeparator);
    }

    // ---- positions and balances

    struct Position {
        long long bought = 0, sold = 0;
        double boughtValue = 0, soldValue = 0;
        long long Net() const { return bought - sold; }
        double BoughtPrice() const { return bought > 0 ? boughtValue / bought : 0; }
        double SoldPrice() const { return sold > 0 ? soldValue / sold : 0; }
        // The break-even price of the lots still open: at it the day's P/L on the contract is
        // nil. 0 when flat.
        double NetPrice() const {
            const long long net = Net();
            return net != 0 ? (boughtValue - soldValue) / static_cast<double>(net) : 0;
        }
        // Points gained on the bought and sold lots at `last`: (last - net price) x net, the
        // closed lots' gain included.
        double ProfitLoss(double last) const {
            return (last * bought - boughtValue) + (soldValue - last * sold);
        }
    };

    // The account's positions by contract, from its trade records.
    std::map<std::string, Position> Positions(bool local, const std::string& account) const {
        std::map<std::string, Position> positions;
        for (const auto& [number, order] : orders) {
            if (order.local != local || order.account != account ||
                order.number == order.reference || order.status != "DN") {
                continue;
            }
            Position& p = positions[order.contract];
            const double value = order.executedPrice.value_or(order.price) * order.traded;
            if (order.side == 1) {
                p.bought += order.traded;
                p.boughtValue += value;
            } else {
                p.sold += order.traded;
                p.soldValue += value;
            }
        }
        return positions;
    }

    double Last(const std::string& contract, double otherwise) const {
        auto it = prices.find(contract);
        return it != prices.end() ? it->second : otherwise;
    }

    // The points gained on a position at the contract's last price; without one, at its net
    // price (nothing gained on the open lots).
    double Points(const std::string& contract, const Position& p) const {
        return p.ProfitLoss(Last(contract, p.NetPrice()));
    }

    // Money of one point of one lot; a product without a value counts one a point.
    double PointValue(bool local, const std::string& contract) const {
        if (local) {
            // "HSIZ6", "HSI25600L6", "HSIZ6/F7": the longest product the code begins with.
            std::size_t longest = 0;
            double value = 1;
            for (const auto& [product, perPoint] : options.localPointValues) {
                if (product.size() > longest && contract.starts_with(product)) {
                    longest = product.size();
                    value = perPoint;
                }
            }
            return value;
        }
        std::string product;
        if (auto series = options.foreignOptions.find(contract);
            series != options.foreignOptions.end()) {
            product = series->second.commodity;
        } else {
            // "ESH27", "ESH27/M27": the code less its month letter and year digits.
            const std::string leg = contract.substr(0, contract.find('/'));
            product = leg.size() > 3 ? leg.substr(0, leg.size() - 3) : leg;
        }
        auto it = options.foreignPointValues.find(product);
        return it != options.foreignPointValues.end() ? it->second : 1;
    }

    double MarginOf(const std::string& contract) const {
        auto it = options.margins.find(contract);
        return it != options.margins.end() ? it->second : options.defaultMargin;
    }

    // P/L in money and margin of an account's positions.
    struct Figures {
        double profitLoss = 0, margin = 0;
    };
    Figures LocalFigures(const std::string& account) const {
        Figures f;
        for (const auto& [contract, p] : Positions(true, account)) {
            f.profitLoss += Points(contract, p) * PointValue(true, contract);
            f.margin += MarginOf(contract) * static_cast<double>(std::llabs(p.Net()));
        }
        return f;
    }

    std::string AvgPrices(const std::vector<std::string>& b) {
        std::vector<std::string> records;
        for (const auto& [contract, p] : Positions(true, FieldAt(b, 0))) {
            records.push_back(
                Join({contract, std::to_string(p.bought), std::to_string(p.sold),
                      std::to_string(p.Net()), Decimal(p.BoughtPrice()), Decimal(p.SoldPrice()),
                      Decimal(p.NetPrice()), Money(Points(contract, p))},
                     kSeparator));
        }
        return Join(records, kSeparator);
    }

    // One currency line of a balance, in money.
    struct Line {
        double cheque = 0, transfer = 0, cash = 0, profitLoss = 0, margin = 0;
        double Balance() const { return cheque + transfer + cash; }
        double Equity() const { return Balance() + profitLoss; }
    };
    // The local products trade in HKD: every P/L and margin is on this line.
    Line LocalHkdLine(const std::string& account) const {
        const Figures f = LocalFigures(account);
        return {options.localCheque, options.localCashTransfer, options.localCash, f.profitLoss,
                f.margin};
    }

    // Per currency: cheque, cash transfer, balance brought forward, P/L, allowance (equity less
    // margin), margin limit (the equity), margin and an empty field. The USD line holds cash
    // only; the "BASE_HKD" line is the HKD line plus the USD line in HKD.
    std::string AllBalance(const std::vector<std::string>& b) {
        auto join = [](const char* currency, const Line& l) {
            return Join(
                {currency, Money(l.cheque), Money(l.transfer), Money(l.cash), Money(l.profitLoss),
                 Money(l.Equity() - l.margin), Money(l.Equity()), Money(l.margin), ""},
                kSeparator);
        };
        const Line hkd = LocalHkdLine(FieldAt(b, 0));
        const double rate = options.foreignRateToHkd;
        const Line usd{0, 0, options.localUsdCash, 0, 0};
        const Line base{hkd.cheque + usd.cheque * rate, hkd.transfer + usd.transfer * rate,
                        hkd.cash + usd.cash * rate, hkd.profitLoss + usd.profitLoss * rate,
                        hkd.margin + usd.margin * rate};
        return Join({join("HKD", hkd), join("USD", usd), join("BASE_HKD", base)}, kSeparator);
    }

    // In USD.
    Figures ForeignFigures(const std::string& account) const {
        Figures f;
        for (const auto& [contract, p] : Positions(false, account)) {
            f.profitLoss += Points(contract, p) * PointValue(false, contract);
            f.margin += options.defaultMargin * static_cast<double>(std::llabs(p.Net()));
        }
        return f;
    }

    // The excess of the equity over the margin in HKD: the "BASE_HKD" line's, the currency the
    // client names the allowance in.
    std::string ForeignAllowance(const std::vector<std::string>& b) {
        const Figures f = ForeignFigures(FieldAt(b, 0));
        return Join(
            {Money((options.foreignCash + f.profitLoss - f.margin) * options.foreignRateToHkd),
             "1"},
            kSeparator);
    }

    // Per currency: balance CF, unrealized P/L, equity, initial margin, maintenance margin
    // (one margin table here: the same) and the excess over it; then the base-currency line.
    std::string ForeignEquity(const std::vector<std::string>& b) {
        const Figures f = ForeignFigures(FieldAt(b, 0));
        const double equity = options.foreignCash + f.profitLoss;
        auto line = [&](const char* currency, double rate) {
            return Join({FieldAt(b, 0), currency, Money(options.foreignCash * rate),
                         Money(f.profitLoss * rate), Money(equity * rate), Money(f.margin * rate),
                         Money(f.margin * rate), Money((equity - f.margin) * rate)},
                        kSeparator);
        };
        return Join({line("USD", 1), line("BASE_HKD", options.foreignRateToHkd)}, kSeparator);
    }

    std::string ForeignPositions(const std::vector<std::string>& b) {
        if (FieldAt(b, 1) == "2") return ForeignOptionPositions(FieldAt(b, 0));
        if (FieldAt(b, 1) != "1") return "";
        std::vector<std::string> records;
        for (const auto& [contract, p] : Positions(false, FieldAt(b, 0))) {
            if (options.foreignOptions.count(contract) != 0) continue;
            // "ESH27": commodity, month letter, two year digits.
            std::string commodity = contract, month, year;
            if (contract.size() >= 4) {
                commodity = contract.substr(0, contract.size() - 3);
                month = std::to_string(MonthOfLetter(contract[contract.size() - 3]));
                year = "20" + contract.substr(contract.size() - 2);
            }
            auto exchange = options.foreignContracts.find(contract);
            records.push_back(
                Join({exchange != options.foreignContracts.end() ? exchange->second : std::string(),
                      commodity, year, month, std::to_string(p.bought), std::to_string(p.sold), "0",
                      Decimal(p.BoughtPrice()), Decimal(p.SoldPrice()), Decimal(p.NetPrice()),
                      Money(Points(contract, p) * PointValue(false, contract)), ""},
                     kSeparator));
        }
        return Join(records, kSeparator);
    }

    // Exchange, commodity, call or put, strike, year, month, bought, sold, bought price, sold
    // price, P/L in points.
    std::string ForeignOptionPositions(const std::string& account) const {
        std::vector<std::string> records;
        for (const auto& [contract, p] : Positions(false, account)) {
            auto series = options.foreignOptions.find(contract);
            if (series == options.foreignOptions.end()) continue;
            const ForeignOptionSeries& o = series->second;
            records.push_back(
                Join({o.exchange, o.commodity, o.type, o.strike, "20" + o.year, o.month,
                      std::to_string(p.bought), std::to_string(p.sold), Decimal(p.BoughtPrice()),
                      Decimal(p.SoldPrice()), Money(Points(contract, p))},
                     kSeparator));
        }
        return Join(records, kSeparator);
    }

    // The legs of a spread order, local or foreign ("ESH27/M27": ESH27 and ESM27; "HSIZ6/F7":
    // HSIZ6 and HSIF7), by the number of the order or of its fill: contract, price, lots
    // bought, lots sold.
    std::string RollTrade(const std::vector<std::string>& b) const {
        auto it = orders.find(FieldAt(b, 0));
        if (it == orders.end()) return "";
        const Order& order = it->second;
        const std::size_t slash = order.contract.find('/');
        const std::size_t tail = order.contract.size() - slash - 1;
        if (slash == std::string::npos || tail == 0 || tail >= slash) return "";
        const std::string near = order.contract.substr(0, slash);
        const std::string far = near.substr(0, slash - tail) + order.contract.substr(slash + 1);
        const double spread = order.executedPrice.value_or(order.price);
        const double nearPrice = Last(near, 0);
        const std::string lots = std::to_string(order.traded > 0 ? order.traded : order.quantity);
        // Buying the spread buys the near leg and sells the far one.
        const bool buy = order.side == 1;
        return Join({near, Decimal(nearPrice), buy ? lots : "0", buy ? "0" : lots, far,
                     Decimal(nearPrice - spread), buy ? "0" : lots, buy ? lots : "0"},
                    kSeparator);
    }

    // Local accounts whose margin is above their equity, in the decoded layout: type "LF",
    // account, currency, balance CF, P/L, equity, initial margin, maintenance margin (one margin
    // table here: the same), excess, update time, option position, show every day, an unused
    // text, remark, an unused figure, input by and net option value.
    std::string MarginCalls() {
        std::set<std::string> accounts;
        for (const auto& [number, order] : orders) {
            if (order.local) accounts.insert(order.account);
        }
        const std::string now = DateTime();
        std::vector<std::string> records;
        for (const std::string& account : accounts) {
            const Line hkd = LocalHkdLine(account);
            if (hkd.margin <= hkd.Equity()) continue;
            const auto remark = remarks.find(account);
            const Remark saved = remark != remarks.end() ? remark->second : Remark{"", "", "F"};
            records.push_back(Join({"LF", account, "HKD", Money(hkd.Balance()),
                                    Money(hkd.profitLoss), Money(hkd.Equity()), Money(hkd.margin),
                                    Money(hkd.margin), Money(hkd.Equity() - hkd.margin), now, "F",
                                    saved.showEveryDay, "", saved.text, "0", saved.inputBy, "0"},
                                   kSeparator));
        }
        return Join(records, kSeparator);
    }

    // Account, option position, show every day, method, remark, E/M ratio, login: kept for the
    // account's next margin call. "1" saved, "0" without an account.
    std::string SaveRemark(const std::vector<std::string>& b) {
        const std::string& account = FieldAt(b, 0);
        if (account.empty()) return "0";
        remarks[account] = Remark{FieldAt(b, 4), FieldAt(b, 6), FieldAt(b, 2) == "T" ? "T" : "F"};
        return "1";
    }

    // "code~:~a~:~b~:~type~:~" per position: the margin of |a - b| lots each.
    std::string MarginOfPositions(const std::vector<std::string>& b) {
        const std::vector<std::string> fields = Split(FieldAt(b, 1));
        double margin = 0;
        for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
            const long long lots =
                Integer(fields[i + 1]).value_or(0) - Integer(fields[i + 2]).value_or(0);
            margin += MarginOf(fields[i]) * static_cast<double>(std::llabs(lots));
        }
        return Money(margin);
    }

    // The HKD line of the balance: cheque, cash transfer, cash, P/L, allowance, margin limit,
    // margin and the margin with outstanding orders (here the margin).
    std::string SupervisorBalance(const std::vector<std::string>& b) {
        const Line hkd = LocalHkdLine(FieldAt(b, 0));
        return Join({Money(hkd.cheque), Money(hkd.transfer), Money(hkd.cash), Money(hkd.profitLoss),
                     Money(hkd.Equity() - hkd.margin), Money(hkd.Equity()), Money(hkd.margin),
                     Money(hkd.margin)},
                    kSeparator);
    }
};

OrderEngine::OrderEngine(OrderEngineOptions options, Publish publish)
    : m_state(std::make_unique<State>()) {
    m_state->options = std::move(options);
    m_state->publish = std::move(publish);
    m_state->next = m_state->options.firstNumber;
}

OrderEngine::~OrderEngine() = default;

bool OrderEngine::Handles(std::int32_t tag) {
    switch (tag) {
        case kQuoteRequest:
        case kMarginCalculator:
        case kRejectOrder:
        case kApproveOrder:
        case kSupervisorEquity:
        case kSmsNotify:
        case kMonitorStop:
        case kWithdrawStop:
        case kReduceOrder:
        case kAvgPrice:
        case kRollTrade:
        case kForeignEquity:
        case kForeignWithdraw:
        case kAllBalance:
        case kStopEntry:
        case kRecoverStops:
        case kRecoverLocal:
        case kForeignPositions:
        case kSupervisorRollBalance:
        case kReinputLocal:
        case kSupervisorBalance:
        case kForeignAllowance:
        case kRecoverForeign:
        case kSmsMarginCall:
        case kMarginCallRemark:
        case kMarginCalls:
        case kPlaceLocal:
        case kPlaceForeign:
            return true;
        default:
            return false;
    }
}

std::optional<std::string> OrderEngine::Answer(std::int32_t tag,
                                               const std::vector<std::string>& body,
                                               bool holdReplies) {
    std::optional<std::string> answer = AnswerHeld(tag, body);
    if (!holdReplies) m_state->Deliver();
    return answer;
}

void OrderEngine::DeliverReplies() {
    m_state->Deliver();
}

std::optional<std::string> OrderEngine::AnswerHeld(std::int32_t tag,
                                                   const std::vector<std::string>& body) {
    State& s = *m_state;
    std::lock_guard<std::mutex> guard(s.lock);
    switch (tag) {
        case kPlaceLocal:
            return s.PlaceLocal(body, true);
        case kReinputLocal:
            return s.PlaceLocal(body, true);
        case kPlaceForeign:
            return s.PlaceForeign(body);
        case kReduceOrder:
            return s.Reduce(body);
        case kForeignWithdraw:
            return s.WithdrawForeign(body);
        case kStopEntry:
            return s.EnterStop(body);
        case kMonitorStop:
            return s.Monitor(body);
        case kWithdrawStop:
            return s.WithdrawStop(body);
        case kApproveOrder:
            return s.Decide(body, true);
        case kRejectOrder:
            return s.Decide(body, false);
        case kRecoverLocal:
            return s.RecoverLocal(body);
        case kRecoverForeign:
            return s.RecoverForeign(body);
        case kRecoverStops:
            return s.RecoverStops(body);
        case kAvgPrice:
            return s.AvgPrices(body);
        case kAllBalance:
            return s.AllBalance(body);
        case kForeignAllowance:
            return s.ForeignAllowance(body);
        case kForeignEquity:
            return s.ForeignEquity(body);
        case kForeignPositions:
            return s.ForeignPositions(body);
        case kRollTrade:
            return s.RollTrade(body);
        case kMarginCalls:
            return s.MarginCalls();
        case kMarginCalculator:
            return s.MarginOfPositions(body);
        case kSupervisorBalance:
        case kSupervisorRollBalance:
            return s.SupervisorBalance(body);
        case kSupervisorEquity:
            return Join({"1000000", "5000000", "0"}, kSeparator);
        case kSmsNotify:
        case kSmsMarginCall:
            return std::string("true");
        case kMarginCallRemark:
            return s.SaveRemark(body);
        case kQuoteRequest:
            return std::string("T");
        default:
            return std::nullopt;
    }
}

void OrderEngine::OnLogin(const std::string& user) {
    State& s = *m_state;
    std::lock_guard<std::mutex> guard(s.lock);
    std::erase_if(s.uniqueKeys, [&s, &user](const auto& entry) {
        const auto order = s.orders.find(entry.second);
        return order == s.orders.end() || order->second.inputBy == user;
    });
}

void OrderEngine::OnPrice(const std::string& feedCode, double last) {
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        auto named = s.options.feedCodes.find(feedCode);
        const std::string& contract = named != s.options.feedCodes.end() ? named->second : feedCode;
        s.prices[contract] = last;
        for (auto& [number, stop] : s.stops) {
            if (stop.trigger == contract) s.Fire(stop);
        }
        // Numbers of the orders to try first: a fill adds a record to the book.
        std::vector<std::string> open;
        for (const auto& [number, order] : s.orders) {
            if (order.contract == contract && order.status == "OS") open.push_back(number);
        }
        for (const std::string& number : open) s.TryFill(s.orders.at(number));
    }
    s.Deliver();
}

std::string OrderEngine::PlaceLocal(const std::string& inputBy, const std::string& account,
                                    const std::string& contract, int side, double price,
                                    long long quantity) {
    State& s = *m_state;
    std::string number = "0";
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.Acceptable(true, account, contract, quantity, side, price)) return number;
        Order order;
        order.account = account;
        order.contract = contract;
        order.side = side;
        order.price = price;
        order.quantity = quantity;
        order.inputBy = inputBy;
        number = s.Place(std::move(order));
    }
    s.Deliver();
    return number;
}

bool OrderEngine::Trade(const std::string& number, long long lots) {
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.orders.find(number);
        if (it == s.orders.end() || it->second.status != "OS" || lots < 1) return false;
        Order& order = it->second;
        const long long open = order.quantity - order.traded;
        const long long taken = std::min(lots, open);
        const std::string time = TimeOfDay();
        order.traded += taken;
        if (order.traded == order.quantity) order.status = "DN";
        order.executedPrice = order.price;
        order.executedTime = time;
        Order trade = order;
        trade.number = s.Fresh();
        trade.reference = order.number;
        trade.status = "DN";
        // A local fill's quantity is what was open before it, so the library drops the order
        // from the working list only when the fill takes all of it; a foreign fill's is its lots.
        trade.quantity = order.local ? open : taken;
        trade.traded = taken;
        s.Send(s.Add(std::move(trade)));
    }
    s.Deliver();
    return true;
}

long long PlaceOrderBurst(OrderEngine& engine, const std::string& inputBy,
                          const std::string& account, const std::string& contract, long long count,
                          int rate, const std::atomic<bool>* stop) {
    if (rate <= 0) return 0;
    const auto period = std::chrono::nanoseconds(1000000000LL / rate);
    auto next = std::chrono::steady_clock::now();
    long long placed = 0;
    for (long long i = 0; i < count; ++i) {
        if (stop != nullptr && stop->load()) break;
        std::this_thread::sleep_until(next);
        next += period;
        if (engine.PlaceLocal(inputBy, account, contract, 1, 1, 1) != "0") ++placed;
    }
    return placed;
}

std::string OrderEngine::ReplyTopic(bool local, const std::string& account) {
    return std::string(local ? "\\RealTime\\FUTADVNET\\" : "\\RealTime\\FFADVNET\\") + account;
}

std::string OrderEngine::ReplyPayload(const std::string& reply) {
    nlohmann::json item = {{"type", 2}, {"fields", nlohmann::json::array({{"P1", reply}})}};
    return nlohmann::json({{"status", 2}, {"items", {item}}})
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void ReadReferenceData(const ReplyScript& script, OrderEngineOptions& options) {
    auto answer = [&](std::int32_t tag) {
        return script.HasTag(tag) ? Split(script.StepsFor(tag).front().text)
                                  : std::vector<std::string>();
    };
    const std::vector<std::string> local = answer(164);
    for (std::size_t i = 0; i + 2 < local.size(); i += 3) options.localContracts.insert(local[i]);
    std::map<std::string, std::string> exchanges;
    for (const std::string& entry : answer(223)) {
        // "[CME]ESH27;"
        const std::size_t close = entry.find(']');
        if (entry.empty() || entry[0] != '[' || close == std::string::npos) continue;
        std::string code = entry.substr(close + 1);
        if (!code.empty() && code.back() == ';') code.pop_back();
        exchanges[code] = entry.substr(1, close - 1);
    }
    for (const std::string& code : answer(224)) {
        if (code.empty()) continue;
        auto exchange = exchanges.find(code);
        const std::string& market = exchange != exchanges.end() ? exchange->second : "";
        options.foreignContracts[code] = market;
        // The foreign futures feed names "<exchange><code without '/'>R".
        std::string joined = code;
        if (const std::size_t slash = joined.find('/'); slash != std::string::npos)
            joined.erase(slash, 1);
        options.feedCodes[market + joined + "R"] = code;
    }
    const std::vector<std::string> series = answer(232);
    for (std::size_t i = 0; i + 18 < series.size(); i += 19) {
        // Fields: exchange, commodity, year, month, type, strike, "[O]<feed>", code, ...
        const std::string& code = series[i + 7];
        if (code.empty()) continue;
        options.foreignContracts[code] = series[i];
        options.foreignOptions[code] = {series[i],     series[i + 1], series[i + 4],
                                        series[i + 5], series[i + 2], series[i + 3]};
        std::string feed = series[i + 6];
        if (!feed.empty()) feed.erase(0, 1);
        if (const std::size_t close = feed.find(']'); close != std::string::npos)
            feed.erase(close, 1);
        options.feedCodes[feed] = code;
    }
    // Exchange, commodity, value per point, currency, rate.
    const std::vector<std::string> values = answer(265);
    bool rateRead = false;
    for (std::size_t i = 0; i + 4 < values.size(); i += 5) {
        if (auto value = Number(values[i + 2]); value && *value > 0)
            options.foreignPointValues[values[i + 1]] = *value;
        if (rateRead || values[i + 3] != "USD") continue;
        if (auto rate = Number(values[i + 4]); rate && *rate > 0) {
            options.foreignRateToHkd = *rate;
            rateRead = true;
        }
    }
    // Product and multiplier; the index products come as "HS", "HH" and "MH", as the
    // client's reference store reads them. A product without one takes its lot size.
    const std::vector<std::string> multipliers = answer(152);
    for (std::size_t i = 0; i + 1 < multipliers.size(); i += 2) {
        std::string product = multipliers[i];
        if (product == "HS" || product == "HH" || product == "MH") product += 'I';
        if (auto value = Number(multipliers[i + 1]); value && *value > 0)
            options.localPointValues[product] = *value;
    }
    const std::vector<std::string> lots = answer(129);
    for (std::size_t i = 0; i + 1 < lots.size(); i += 2) {
        if (auto value = Number(lots[i + 1]); value && *value > 0)
            options.localPointValues.emplace(lots[i], *value);
    }
    // Accounts and their AE codes: GetAcct records are code (with two marks), name, AE;
    // FFGetAcct records code, name, AE, type. Every line of either Tag counts.
    const auto accounts = [&](std::int32_t tag, std::size_t width, bool marked) {
        if (!script.HasTag(tag)) return;
        for (const ReplyStep& step : script.StepsFor(tag)) {
            const std::vector<std::string> fields = Split(step.text);
            for (std::size_t i = 0; i + 2 < fields.size(); i += width) {
                std::string code = fields[i];
                if (marked) code = code.size() > 2 ? code.substr(0, code.size() - 2) : "";
                if (!code.empty() && !fields[i + 2].empty())
                    options.accountAe[code] = fields[i + 2];
            }
        }
    };
    accounts(158, 3, true);
    accounts(216, 4, false);
    // Supervisors: the users a CheckSupervisor line (Tag 166) names with "T"; each supervises
    // the logins of SUV_GetAllLogin_AHFT (Tag 254).
    std::set<std::string> supervised;
    for (const std::string& login : answer(254)) {
        if (!login.empty()) supervised.insert(login);
    }
    for (const std::string& user : script.NamedUsers(166)) {
        const std::vector<ReplyStep> steps = script.MatchingSteps(166, {user});
        if (!supervised.empty() && !steps.empty() && steps.front().text == "T")
            options.supervisedLogins[user] = supervised;
    }
    const std::vector<std::string> margins = answer(210);
    for (std::size_t i = 0; i + 1 < margins.size(); i += 2) {
        // The table carries each margin as a debit; the engine works with its size.
        if (auto margin = Number(margins[i + 1])) options.margins[margins[i]] = std::fabs(*margin);
    }
}

}  // namespace vexa::gatewaysim
