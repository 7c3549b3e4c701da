#pragma once
// The simulator's order book: it answers the order, stop-order, recovery, position, balance,
// approval and margin-call requests as the gateway does, and publishes each accepted change of
// an order as the back end does, as an order reply ("P1", fields joined by "|") on the
// account's topic, its AE code's topic and the topic of every account ("ALL"). Orders fill against
// the last price it was told of (OnPrice).
//
// Requests come as their body fields in field order, each as text (numbers in decimal). It is
// driven from the simulator's IO thread and the price feed's thread at once: every call locks.
//
// Rules:
//   - a place is accepted when the contract is one the reference data names as tradable, the
//     quantity is 1 to maxQuantity, the side 0 (sell) or 1 (buy) and the price not negative;
//     a local place whose unique key was seen before in its user's login gets the first order's
//     number again and places nothing;
//   - each accepted order gets a fresh number (one counter for orders, trades and stop orders)
//     and is published "OS", or "PA" when its quantity is above approvalAbove (local only);
//   - an "OS" order fills at once, whole, when a price is known and a buy is at or above it or
//     a sell at or below it (price 0: at any price), and later when the price moves there: the
//     fill is a trade record "DN" with a number of its own and the order's number as reference;
//   - a local trade record's traded lots are its fill's own and its quantity the order's lots
//     open just before it (a whole fill: both the order's lots), so it equals the traded lots
//     only when the fill completes the order; a foreign trade record's quantity is its lots;
//   - a stop order fires when its trigger contract's price reaches the trigger price in the
//     stated direction: it is published "SP" and its order is placed; a withdrawn one is
//     published "SW"; either then leaves the stop-order recovery (Tag 243), which lists only
//     the stop orders that still stand;
//   - the local recovery (Tag 244) holds the orders the user input and, for a supervisor, those
//     of the logins it supervises (supervisedLogins: the users a Tag 166 line names with "T",
//     over the logins of Tag 254);
//   - a position's net price is its break-even price, (bought value - sold value) / net
//     quantity, so that (last - net price) x net is the day's P/L on the contract, closed lots
//     included; the local position answer (Tag 168) gives that P/L in points;
//   - foreign positions (Tag 249) are the futures (kind 1) or the option series (kind 2) of the
//     account's fills, the futures' P/L in money (points times the commodity's value per
//     point); the foreign equity (Tag 220) is one USD line and its "BASE_HKD" value, the
//     allowance (Tag 268) that line's excess in HKD;
//   - every balance figure is money: a P/L in points is times the product's value per point;
//   - the local balance (Tag 240) is an HKD line (cash, cheques, transfers, the fills' P/L and
//     margin), a USD line of cash only and their sum in HKD, the "BASE_HKD" line; the
//     supervisor's balance (Tag 261) is that HKD line;
//   - the roll-trade query (Tag 206) of a spread order or its fill gives the two legs: the near
//     leg at its last price, the far leg at that price less the spread's, the order's lots
//     bought on one leg and sold on the other as its side says;
//   - the margin calls (Tag 283) are the local accounts whose margin is above their equity (the
//     balance's HKD line: its balance, P/L and equity), in the layout the client decodes; a remark
//     saved for an account (Tag 278) comes back in its margin call with its login and "show every
//     day" flag, the last one kept.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexa::gatewaysim {

class ReplyScript;

// A foreign option series as FFGetOptionContract (Tag 232) lists it.
struct ForeignOptionSeries {
    std::string exchange, commodity, type, strike, year, month;  // year: two digits
};

struct OrderEngineOptions {
    std::set<std::string> localContracts;
    // Foreign code -> its exchange; the option series are foreign codes too.
    std::map<std::string, std::string> foreignContracts;
    std::map<std::string, ForeignOptionSeries> foreignOptions;
    // The last part of a feed topic -> the contract it prices, where the two differ
    // ("CMEESH27R" -> "ESH27", "OLOH27C6000" -> "LOB27_6000C").
    std::map<std::string, std::string> feedCodes;
    double foreignRateToHkd = 7.78;  // USD to HKD, for the "BASE_HKD" equity line
    // Money of one price point of one lot: by local product ("HSI", the code's leading
    // letters) and by foreign commodity ("ES"). A product without one counts one a point.
    std::map<std::string, double> localPointValues;
    std::map<std::string, double> foreignPointValues;
    // Local margin per lot by contract; contracts without a row take defaultMargin.
    std::map<std::string, double> margins;
    double defaultMargin = 10000;
    double localCash = 1000000;  // each local account's cash, HKD
    // Each local account's uncleared cheques and cash transferred in, HKD, and its USD cash:
    // the balance answer's HKD, USD and "BASE_HKD" lines.
    double localCheque = 20000;
    double localCashTransfer = 5000;
    double localUsdCash = 10000;
    double foreignCash = 100000;  // each foreign account's cash, USD
    long long maxQuantity = 1000;
    long long approvalAbove = 100;  // 0: no order awaits approval
    long long firstNumber = 1001;
    // Account code (local or foreign) -> its AE code, for the AE's reply topic.
    std::map<std::string, std::string> accountAe;
    // Supervisor login -> the logins it supervises: its local recovery (Tag 244) holds their
    // orders as well as its own.
    std::map<std::string, std::set<std::string>> supervisedLogins;
};

// Reads the contracts and margins out of the reference answers of a reply script: local codes
// from GetContracts (Tag 164), foreign codes from FFGetTradableContract (Tag 224) with their
// exchanges from FFGetDefaultContract (Tag 223), option series from FFGetOptionContract
// (Tag 232), the USD rate and the foreign values per point from FFGetValPerPoint_WithEx (Tag 265),
// the local ones from GetContractMultiplier (Tag 152, else the lot size of
// GetStockFutureLotSize, Tag 129), margins from GetMarginTable (Tag 210), the accounts' AE codes
// from GetAcct (Tag 158) and FFGetAcct (Tag 216), the supervisors from CheckSupervisor (Tag 166)
// and SUV_GetAllLogin_AHFT (Tag 254).
void ReadReferenceData(const ReplyScript& script, OrderEngineOptions& options);

class OrderEngine {
public:
    using Publish = std::function<void(const std::string& topic, const std::string& payload)>;

    OrderEngine(OrderEngineOptions options, Publish publish);
    ~OrderEngine();
    OrderEngine(const OrderEngine&) = delete;
    OrderEngine& operator=(const OrderEngine&) = delete;

    // Whether the engine answers requests with this Tag.
    static bool Handles(std::int32_t tag);
    // The answer text to a request with `tag` and these body fields; nothing for a Tag it does
    // not answer. With `holdReplies` the order replies it makes wait until DeliverReplies, so
    // that a caller can write its answer first; they still leave in the order they were made.
    std::optional<std::string> Answer(std::int32_t tag, const std::vector<std::string>& body,
                                      bool holdReplies = false);
    // Publishes the replies made and not yet published, in the order they were made.
    void DeliverReplies();
    // A fresh login of `user` (not a reconnection's): the client numbers its unique keys from 1
    // again, so the keys of that user's earlier orders no longer name a resend.
    void OnLogin(const std::string& user);
    // The last price of a contract (or of the contract a feed code names): fills and fires
    // what it reaches.
    void OnPrice(const std::string& contract, double last);
    // Places a local order as a place request by `inputBy` does (the same checks, its reply
    // published); its number, or "0" when refused.
    std::string PlaceLocal(const std::string& inputBy, const std::string& account,
                           const std::string& contract, int side, double price, long long quantity);
    // A counterparty takes `lots` of an open ("OS") order at the order's own price, at most what
    // is left of it: a trade record of those lots is published (local: its quantity the lots
    // open before it), and the order is done once nothing is left. False when the order is not
    // open.
    bool Trade(const std::string& number, long long lots);

    // The topic of an account's order replies, and one reply's payload.
    static std::string ReplyTopic(bool local, const std::string& account);
    static std::string ReplyPayload(const std::string& reply);

private:
    std::optional<std::string> AnswerHeld(std::int32_t tag, const std::vector<std::string>& body);

    struct Order;
    struct Stop;
    struct State;
    std::unique_ptr<State> m_state;
};

// A burst of order replies: `count` one-lot buys at price 1 (they rest) by `inputBy` for a local
// account, one every 1/rate s, each published as it is placed. Stops early once `stop` is set;
// the number placed.
long long PlaceOrderBurst(OrderEngine& engine, const std::string& inputBy,
                          const std::string& account, const std::string& contract, long long count,
                          int rate, const std::atomic<bool>* stop = nullptr);

}  // namespace vexa::gatewaysim
