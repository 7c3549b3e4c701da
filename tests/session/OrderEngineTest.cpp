// The simulator's order book in process: what it accepts and refuses, the numbers it gives,
// the order replies it publishes (fields by the gateway's reply layouts), when orders fill and
// stop orders fire, and what recovery, positions and balances answer.
#include "tools/gatewaysim/OrderEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/foundation/ZqPath.h"
#include "tools/gatewaysim/ReplyScript.h"

namespace {

using vexa::gatewaysim::OrderEngine;
using vexa::gatewaysim::OrderEngineOptions;
using vexa::gatewaysim::ReplyScript;
using Fields = std::vector<std::string>;

constexpr int kPlaceLocal = 284, kReinput = 259, kPlaceForeign = 285, kReduce = 153,
              kForeignWithdraw = 221, kStopEntry = 241, kMonitor = 105, kStopWithdraw = 107,
              kApprove = 131, kReject = 130, kRecoverLocal = 244, kRecoverForeign = 276,
              kRecoverStops = 243, kAvgPrice = 168;

Fields Split(const std::string& text, const std::string& separator) {
    Fields fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        fields.push_back(text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos) return fields;
        from = at + separator.size();
    }
}

struct Reply {
    std::string topic;
    Fields fields;  // the "P1" text cut at "|"
};

class OrderEngineTest : public ::testing::Test {
protected:
    OrderEngineTest() {
        OrderEngineOptions options;
        options.localContracts = {"HSIZ6", "HHIZ6"};
        options.foreignContracts = {{"ESH27", "CME"}};
        options.margins = {{"HSIZ6", 132500}};
        options.localCash = 1000000;
        options.localCheque = 20000;
        options.localCashTransfer = 5000;
        options.localUsdCash = 10000;
        options.foreignRateToHkd = 7.8;
        options.maxQuantity = 1000;
        options.approvalAbove = 100;
        options.firstNumber = 1001;
        Start(options);
    }

    void Start(const OrderEngineOptions& options) {
        replies.clear();
        engine = std::make_unique<OrderEngine>(
            options, [this](const std::string& topic, const std::string& payload) {
                // Each reply also goes to its AE's topic and to every account's topic ("ALL");
                // the cases below follow the account's copy.
                if (topic.ends_with("\\AE01") || topic.ends_with("\\ALL")) return;
                const auto json = nlohmann::json::parse(payload);
                EXPECT_EQ(json["status"], 2);
                EXPECT_EQ(json["items"][0]["type"], 2);
                EXPECT_EQ(json["items"][0]["fields"][0][0], "P1");
                replies.push_back(
                    {topic, Split(json["items"][0]["fields"][0][1].get<std::string>(), "|")});
            });
    }

    // A local place, re-input or stop entry in the request's field order.
    static Fields Local(const std::string& contract, const std::string& side,
                        const std::string& price, const std::string& quantity,
                        const std::string& key = "", const std::string& account = "A12345") {
        return {account, contract,  "12", "2026", "HKFE_F", side, price, quantity, "AE01",
                "1",     "trader1", "1",  "pw",   "2",      key,  "",    "0",      "F"};
    }
    static Fields Foreign(const std::string& contract, const std::string& side,
                          const std::string& price, const std::string& quantity) {
        return {"F012345", contract, "27",   "2", side,      price, "0",
                quantity,  "1",      "AE01", "1", "trader1", "F"};
    }
    std::string Ask(int tag, const Fields& body) { return engine->Answer(tag, body).value(); }

    std::unique_ptr<OrderEngine> engine;
    std::vector<Reply> replies;
};

TEST_F(OrderEngineTest, PlacesAreAcceptedOrRefusedByContractQuantitySideAndPrice) {
    struct Case {
        const char* what;
        int tag;
        Fields body;
        bool accepted;
    };
    const Case cases[] = {
        {"local", kPlaceLocal, Local("HSIZ6", "1", "25630", "1"), true},
        {"local sell, largest quantity", kPlaceLocal, Local("HHIZ6", "0", "9128", "1000"), true},
        {"re-input", kReinput, Local("HSIZ6", "1", "25630", "2"), true},
        {"unknown contract", kPlaceLocal, Local("HSIX9", "1", "25630", "1"), false},
        {"foreign contract on the local call", kPlaceLocal, Local("ESH27", "1", "1", "1"), false},
        {"quantity 0", kPlaceLocal, Local("HSIZ6", "1", "25630", "0"), false},
        {"negative quantity", kPlaceLocal, Local("HSIZ6", "1", "25630", "-3"), false},
        {"quantity above the largest", kPlaceLocal, Local("HSIZ6", "1", "25630", "1001"), false},
        {"side 2", kPlaceLocal, Local("HSIZ6", "2", "25630", "1"), false},
        {"negative price", kPlaceLocal, Local("HSIZ6", "1", "-1", "1"), false},
        {"no account", kPlaceLocal, Local("HSIZ6", "1", "25630", "1", "", ""), false},
        {"short request", kPlaceLocal, {"A12345", "HSIZ6"}, false},
        {"foreign", kPlaceForeign, Foreign("ESH27", "1", "6000.25", "2"), true},
        {"local contract on the foreign call", kPlaceForeign, Foreign("HSIZ6", "1", "1", "1"),
         false},
        {"foreign quantity 0", kPlaceForeign, Foreign("ESH27", "1", "6000", "0"), false},
        {"stop entry, unknown contract", kStopEntry, Local("HSIX9", "1", "25630", "1"), false},
    };
    long long next = 1001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t published = replies.size();
        const std::string answer = Ask(c.tag, c.body);
        if (!c.accepted) {
            // The refusals of the order calls: local 0 or less, foreign anything but 1.
            EXPECT_EQ(answer, "0");
            EXPECT_EQ(replies.size(), published);
            continue;
        }
        ASSERT_EQ(replies.size(), published + 1);
        const Reply& reply = replies.back();
        const bool local = c.tag != kPlaceForeign;
        // Local: the order number is the answer; foreign: 1, the number comes in the reply.
        EXPECT_EQ(answer, local ? std::to_string(next) : "1");
        EXPECT_EQ(reply.fields[0], std::to_string(next));
        if (local) {
            ASSERT_EQ(reply.fields.size(), 19u);
            EXPECT_EQ(reply.topic, "\\RealTime\\FUTADVNET\\A12345");
            EXPECT_EQ(reply.fields[1], "A12345");
            EXPECT_EQ(reply.fields[2], c.body[1]);
            // Above 100 lots a local order awaits approval.
            EXPECT_EQ(reply.fields[9], std::stoll(c.body[7]) > 100 ? "PA" : "OS");
            EXPECT_EQ(reply.fields[11], reply.fields[0]);  // an order is its own reference
            EXPECT_EQ(reply.fields[14], "trader1");
        } else {
            ASSERT_EQ(reply.fields.size(), 23u);
            EXPECT_EQ(reply.topic, "\\RealTime\\FFADVNET\\F012345");
            EXPECT_EQ(reply.fields[6], "ESH27");
            EXPECT_EQ(reply.fields[7], "OS");
            EXPECT_EQ(reply.fields[9], "2");
            EXPECT_EQ(reply.fields[11], "6000.25");
            EXPECT_EQ(reply.fields[18], "F012345");
        }
        ++next;
    }
}

TEST_F(OrderEngineTest, AResentUniqueKeyGetsTheFirstNumberAndPlacesNothing) {
    const std::string first = Ask(kPlaceLocal, Local("HSIZ6", "1", "25630", "1", "trader11"));
    EXPECT_EQ(Ask(kPlaceLocal, Local("HSIZ6", "1", "25630", "1", "trader11")), first);
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_NE(Ask(kPlaceLocal, Local("HSIZ6", "1", "25630", "1", "trader12")), first);
}

// The client starts its keys again at every login ("<user>1", "<user>2", ...): a key names a
// resent order only within one login, and a reconnection's login keeps it.
TEST_F(OrderEngineTest, AUniqueKeyHoldsWithinOneLoginOfItsUser) {
    const std::string first = Ask(kPlaceLocal, Local("HSIZ6", "1", "25630", "1", "trader11"));
    engine->OnLogin("someone else");
    EXPECT_EQ(Ask(kPlaceLocal, Local("HSIZ6", "1", "25630", "1", "trader11")), first);
    EXPECT_EQ(replies.size(), 1u);
    // trader1 logs in anew: its first key again is a new order, and is one again from then on.
    engine->OnLogin("trader1");
    const std::string again = Ask(kPlaceLocal, Local("HSIZ6", "1", "25630", "1", "trader11"));
    EXPECT_NE(again, first);
    EXPECT_EQ(replies.size(), 2u);
    EXPECT_EQ(Ask(kPlaceLocal, Local("HSIZ6", "1", "25630", "1", "trader11")), again);
    EXPECT_EQ(replies.size(), 2u);
}

TEST_F(OrderEngineTest, LimitOrdersFillWholeWhenThePriceReachesThem) {
    engine->OnPrice("HSIZ6", 25600);
    struct Case {
        const char* side;
        const char* price;
        bool fills;
    };
    const Case cases[] = {{"1", "25601", true}, {"1", "25600", true}, {"1", "25599", false},
                          {"0", "25599", true}, {"0", "25600", true}, {"0", "25601", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.side) + " at " + c.price);
        replies.clear();
        const std::string number = Ask(kPlaceLocal, Local("HSIZ6", c.side, c.price, "3"));
        ASSERT_EQ(replies.size(), c.fills ? 2u : 1u);
        if (!c.fills) continue;
        const Fields& trade = replies[1].fields;
        EXPECT_NE(trade[0], number);   // the trade has a number of its own
        EXPECT_EQ(trade[11], number);  // and refers to the order
        EXPECT_EQ(trade[9], "DN");
        EXPECT_EQ(trade[6], "3");
        EXPECT_EQ(trade[7], "3");
        EXPECT_EQ(trade[12], "25600");
    }
    // The resting buy at 25599 fills when the price comes down to it; the sell at 25601 rests.
    replies.clear();
    engine->OnPrice("HSIZ6", 25599);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].fields[9], "DN");
    EXPECT_EQ(replies[0].fields[4], "1");
    // No price of its own: another contract rests.
    replies.clear();
    Ask(kPlaceLocal, Local("HHIZ6", "1", "99999", "1"));
    EXPECT_EQ(replies.size(), 1u);
}

// A counterparty taking part of a resting order: a trade record of those lots, the order open
// with the rest until nothing is left; a done or unknown order is not traded. A local trade
// record's quantity is the lots open before it, so it equals its traded lots only on the fill
// that completes the order (the one that takes the order off the working list).
TEST_F(OrderEngineTest, ATradeTakesPartOfAnOpenOrderAtItsPrice) {
    const std::string number = Ask(kPlaceLocal, Local("HSIZ6", "1", "25000", "5"));
    const auto orderRecord = [&] {
        const Fields all = Split(Ask(kRecoverLocal, {"trader1"}), "~:~");
        return Fields(all.begin(), all.begin() + 19);  // the order, before its trades
    };
    struct Case {
        long long lots;
        const char *open, *taken, *traded, *status;
    };
    const Case cases[] = {
        {2, "5", "2", "2", "OS"}, {1, "3", "1", "3", "OS"}, {5, "2", "2", "5", "DN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lots);
        replies.clear();
        EXPECT_TRUE(engine->Trade(number, c.lots));
        ASSERT_EQ(replies.size(), 1u);
        const Fields& trade = replies[0].fields;
        EXPECT_NE(trade[0], number);
        EXPECT_EQ(trade[11], number);
        EXPECT_EQ(trade[9], "DN");
        EXPECT_EQ(trade[6], c.open);
        EXPECT_EQ(trade[7], c.taken);
        EXPECT_EQ(trade[12], "25000");
        // The recovery lists the trade record as it was published.
        const Fields all = Split(Ask(kRecoverLocal, {"trader1"}), "~:~");
        ASSERT_GE(all.size(), 38u);
        EXPECT_EQ(all[all.size() - 19 + 6], c.open);
        EXPECT_EQ(all[all.size() - 19 + 7], c.taken);
        const Fields order = orderRecord();
        EXPECT_EQ(order[0], number);
        EXPECT_EQ(order[7], c.traded);
        EXPECT_EQ(order[9], c.status);
    }
    replies.clear();
    EXPECT_FALSE(engine->Trade(number, 1));
    EXPECT_FALSE(engine->Trade("999999", 1));
    EXPECT_TRUE(replies.empty());
}

// The simulator writes its answer before the order replies of the request go to the broker.
TEST_F(OrderEngineTest, HeldRepliesWaitForDeliveryAndLeaveInTheOrderTheyWereMade) {
    const std::string first =
        engine->Answer(kPlaceLocal, Local("HSIZ6", "1", "25600", "1"), true).value();
    EXPECT_TRUE(replies.empty());
    engine->DeliverReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].fields[0], first);
    EXPECT_EQ(replies[0].fields[9], "OS");

    // A price that fills both orders while the second one's reply is held: that reply still
    // leaves before any fill of its order.
    replies.clear();
    const std::string second =
        engine->Answer(kPlaceLocal, Local("HSIZ6", "1", "25600", "2"), true).value();
    engine->OnPrice("HSIZ6", 25600);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].fields[0], second);
    EXPECT_EQ(replies[0].fields[9], "OS");
    std::set<std::string> filled;
    for (std::size_t i = 1; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].fields[9], "DN");
        filled.insert(replies[i].fields[11]);
    }
    EXPECT_EQ(filled, (std::set<std::string>{first, second}));
    replies.clear();
    engine->DeliverReplies();
    EXPECT_TRUE(replies.empty());
}

TEST_F(OrderEngineTest, CancelReducesOrWithdrawsAnOpenOrderOnce) {
    const std::string number = Ask(kPlaceLocal, Local("HSIZ6", "1", "25000", "5"));
    replies.clear();
    // Part of it: the order stays, smaller.
    EXPECT_EQ(Ask(kReduce, {number, "2", "trader1"}), "1");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].fields[9], "OS");
    EXPECT_EQ(replies[0].fields[6], "3");
    // The rest: withdrawn by the user.
    EXPECT_EQ(Ask(kReduce, {number, "3", "trader1"}), "1");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].fields[9], "WD");
    EXPECT_EQ(replies[1].fields[15], "trader1");
    for (const Fields& refused :
         {Fields{number, "1", "trader1"}, Fields{"999999", "1", "t"}, Fields{"x", "1", "t"}}) {
        EXPECT_EQ(Ask(kReduce, refused), "0") << refused[0];
    }
    const std::string open = Ask(kPlaceLocal, Local("HSIZ6", "1", "25000", "5"));
    EXPECT_EQ(Ask(kReduce, {open, "0", "trader1"}), "0");
    // A local number is not a foreign order.
    EXPECT_EQ(Ask(kForeignWithdraw, {"trader1", open}), "0");

    EXPECT_EQ(Ask(kPlaceForeign, Foreign("ESH27", "0", "7000", "1")), "1");
    const std::string foreign = replies.back().fields[0];
    EXPECT_EQ(Ask(kForeignWithdraw, {"trader1", foreign}), "1");
    EXPECT_EQ(replies.back().fields[7], "WD");
    EXPECT_EQ(replies.back().fields[1], foreign);  // a withdrawal keeps its own reference
    EXPECT_EQ(Ask(kForeignWithdraw, {"trader1", foreign}), "0");
}

TEST_F(OrderEngineTest, StopOrdersAreMonitoredWithdrawnOrFiredOnce) {
    const std::string stop = Ask(kStopEntry, Local("HSIZ6", "1", "25700", "2"));
    EXPECT_EQ(stop, "1001");
    EXPECT_TRUE(replies.empty());  // nothing until it is monitored
    const Fields monitor = {stop,    "A12345", "HSIZ6", "25650", ">",      "L",
                            "HSIZ6", "25700",  "2",     "1",     "trader1"};
    EXPECT_EQ(Ask(kMonitor, monitor), "T");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].fields[0], stop);
    EXPECT_EQ(replies[0].fields[9], "SO");
    EXPECT_EQ(Ask(kMonitor, monitor), "F");  // once

    // Recovered as a 13-field record.
    const Fields record = Split(Ask(kRecoverStops, {"A12345"}), "~:~");
    EXPECT_EQ(record, (Fields{stop, "A12345", "HSIZ6", "25650", ">", "L", "SO", "HSIZ6", "25700",
                              "2", "1", "trader1", "0"}));
    // The client asks for all its accounts in one text, "A1','A2".
    EXPECT_EQ(Split(Ask(kRecoverStops, {"B67890','A12345"}), "~:~"), record);
    EXPECT_EQ(Ask(kRecoverStops, {"B67890"}), "");

    EXPECT_EQ(Ask(kStopWithdraw, {stop, "A12345", "HSIZ6", "trader1"}), "T");
    EXPECT_EQ(replies.back().fields[9], "SW");
    // Withdrawn, it is no longer among the account's stop orders: a client would list it as
    // working beside the one that replaced it.
    EXPECT_EQ(Ask(kRecoverStops, {"A12345"}), "");
    EXPECT_EQ(Ask(kStopWithdraw, {stop, "A12345", "HSIZ6", "trader1"}), "F");
    EXPECT_EQ(Ask(kStopWithdraw, {"777", "A12345", "HSIZ6", "trader1"}), "F");

    // Another one fires when the price rises to its trigger: "SP", then its order.
    const std::string second = Ask(kStopEntry, Local("HSIZ6", "1", "25700", "2"));
    Fields rising = monitor;
    rising[0] = second;
    EXPECT_EQ(Ask(kMonitor, rising), "T");
    replies.clear();
    engine->OnPrice("HSIZ6", 25649);
    EXPECT_TRUE(replies.empty());
    engine->OnPrice("HSIZ6", 25650);
    ASSERT_GE(replies.size(), 2u);
    EXPECT_EQ(replies[0].fields[9], "SP");
    EXPECT_EQ(replies[1].fields[9], "OS");
    EXPECT_EQ(replies[1].fields[6], "2");
    // Its order names the stop that placed it (the message field).
    EXPECT_EQ(replies[1].fields[17], "Stop " + second);
    // Fired, it stays listed as fired for the rest of the day (a client that was away learns
    // that it fired), and it can no longer be withdrawn nor fire again.
    Fields fired = record;
    fired[0] = second;
    fired[6] = "SP";
    EXPECT_EQ(Split(Ask(kRecoverStops, {"A12345"}), "~:~"), fired);
    EXPECT_EQ(Ask(kStopWithdraw, {second, "A12345", "HSIZ6", "trader1"}), "F");
    replies.clear();
    engine->OnPrice("HSIZ6", 25660);
    EXPECT_TRUE(replies.empty());

    // One monitored where the price already is fires at once, listed as fired too.
    engine->OnPrice("HSIZ6", 25700);
    const std::string third = Ask(kStopEntry, Local("HSIZ6", "1", "25700", "1"));
    rising[0] = third;
    EXPECT_EQ(Ask(kMonitor, rising), "T");
    const Fields listed = Split(Ask(kRecoverStops, {"A12345"}), "~:~");
    ASSERT_EQ(listed.size(), 26u);
    EXPECT_EQ(listed[13], third);
    EXPECT_EQ(listed[19], "SP");
}

TEST_F(OrderEngineTest, LargeLocalOrdersAwaitApproval) {
    const std::string number = Ask(kPlaceLocal, Local("HSIZ6", "1", "25000", "101"));
    EXPECT_EQ(replies.back().fields[9], "PA");
    EXPECT_EQ(Ask(kApprove, {number, "Approved by sup - ok", "sup"}), "1");
    EXPECT_EQ(replies.back().fields[9], "OS");
    EXPECT_EQ(Ask(kApprove, {number, "again", "sup"}), "0");
    const std::string other = Ask(kPlaceLocal, Local("HSIZ6", "1", "25000", "200"));
    EXPECT_EQ(Ask(kReject, {other, "Rejected by sup - no", "sup"}), "1");
    EXPECT_EQ(replies.back().fields[9], "RJ");
    EXPECT_EQ(Ask(kReject, {"42", "x", "sup"}), "0");
}

TEST_F(OrderEngineTest, RecoveryPositionsAndBalancesComeFromTheOrdersSeen) {
    engine->OnPrice("HSIZ6", 100);
    Ask(kPlaceLocal, Local("HSIZ6", "1", "100", "2"));   // bought 2 at 100
    Ask(kPlaceLocal, Local("HSIZ6", "0", "90", "1"));    // sold 1 at 100
    Ask(kPlaceLocal, Local("HHIZ6", "1", "9000", "1"));  // rests
    Ask(kPlaceLocal, Local("HSIZ6", "1", "1", "1", "", "B67890"));
    Ask(kPlaceForeign, Foreign("ESH27", "1", "6000", "1"));

    // Local recovery: every order and trade input by the user, 19 fields each.
    const Fields local = Split(Ask(kRecoverLocal, {"trader1"}), "~:~");
    ASSERT_EQ(local.size(), 19u * 6);
    EXPECT_EQ(local[9], "DN");          // the first order, filled
    EXPECT_EQ(local[19 + 11], "1001");  // its trade
    EXPECT_EQ(local[4 * 19 + 9], "OS");
    EXPECT_EQ(Ask(kRecoverLocal, {"someone"}), "");
    // Foreign recovery: 23 fields, the account third.
    const Fields foreign = Split(Ask(kRecoverForeign, {"trader1", "1"}), "~:~");
    ASSERT_EQ(foreign.size(), 23u);
    EXPECT_EQ(foreign[2], "F012345");
    EXPECT_EQ(foreign[7], "ESH27");
    EXPECT_EQ(foreign[8], "OS");

    // Positions: contract, bought, sold, net, bought price, sold price, net price, profit.
    EXPECT_EQ(Split(Ask(kAvgPrice, {"A12345", "F"}), "~:~"),
              (Fields{"HSIZ6", "2", "1", "1", "100", "100", "100", "0.00"}));
    engine->OnPrice("HSIZ6", 110);
    EXPECT_EQ(Split(Ask(kAvgPrice, {"A12345", "F"}), "~:~").back(), "10.00");
    // Balance, a line per currency: cheque, cash transfer, cash, P/L, allowance (equity less
    // margin), equity, margin. HKD: 20,000 + 5,000 + 1,000,000 + 10 of P/L, the margin of the
    // net lot; USD: cash alone; BASE_HKD: both, the USD at 7.8 (10,000 USD = 78,000 HKD).
    const Fields balance = Split(Ask(240, {"A12345"}), "~:~");
    ASSERT_EQ(balance.size(), 27u);
    EXPECT_EQ(Fields(balance.begin(), balance.begin() + 9),
              (Fields{"HKD", "20000.00", "5000.00", "1000000.00", "10.00", "892510.00",
                      "1025010.00", "132500.00", ""}));
    EXPECT_EQ(
        Fields(balance.begin() + 9, balance.begin() + 18),
        (Fields{"USD", "0.00", "0.00", "10000.00", "0.00", "10000.00", "10000.00", "0.00", ""}));
    EXPECT_EQ(Fields(balance.begin() + 18, balance.end()),
              (Fields{"BASE_HKD", "20000.00", "5000.00", "1078000.00", "10.00", "970510.00",
                      "1103010.00", "132500.00", ""}));

    // A supervisor recovers the orders of the logins it supervises as well as its own.
    OrderEngineOptions supervised;
    supervised.localContracts = {"HSIZ6"};
    supervised.supervisedLogins = {{"sup", {"trader1", "trader3"}}};
    Start(supervised);
    Ask(kPlaceLocal, Local("HSIZ6", "1", "1", "1"));
    Fields byOther = Local("HSIZ6", "1", "1", "2");
    byOther[10] = "trader2";
    Ask(kPlaceLocal, byOther);
    Fields bySup = Local("HSIZ6", "1", "1", "3");
    bySup[10] = "sup";
    Ask(kPlaceLocal, bySup);
    const auto quantities = [&](const std::string& user) {
        const Fields fields = Split(Ask(kRecoverLocal, {user}), "~:~");
        Fields out;
        for (std::size_t i = 6; i < fields.size(); i += 19) out.push_back(fields[i]);
        return out;
    };
    EXPECT_EQ(quantities("sup"), (Fields{"1", "3"}));
    EXPECT_EQ(quantities("trader1"), (Fields{"1"}));
    EXPECT_EQ(quantities("trader2"), (Fields{"2"}));
}

// "No rows" is an empty answer for every list query of an account without orders, fills or
// stops; a position closed out stays as a flat row (net 0).
TEST_F(OrderEngineTest, ListsWithoutRowsAreEmptyAnswersAndAClosedPositionIsFlat) {
    const struct {
        const char* what;
        int tag;
        Fields body;
    } empty[] = {
        {"stop orders", kRecoverStops, {"A12345"}},
        {"positions", kAvgPrice, {"A12345", "F"}},
        {"day-trade positions", kAvgPrice, {"A12345", "T"}},
        {"foreign futures positions", 249, {"F012345", "1"}},
        {"foreign option positions", 249, {"F012345", "2"}},
        {"margin calls", 283, {"trader1", "2", "T", ""}},
        {"local recovery", kRecoverLocal, {"trader1"}},
        {"foreign recovery", kRecoverForeign, {"trader1", "1"}},
    };
    for (const auto& c : empty) EXPECT_EQ(Ask(c.tag, c.body), "") << c.what;

    engine->OnPrice("HSIZ6", 100);
    Ask(kPlaceLocal, Local("HSIZ6", "1", "100", "1"));
    Ask(kPlaceLocal, Local("HSIZ6", "0", "100", "1"));
    EXPECT_EQ(Split(Ask(kAvgPrice, {"A12345", "F"}), "~:~"),
              (Fields{"HSIZ6", "1", "1", "0", "100", "100", "0", "0.00"}));
}

// A foreign fill is a done record of its own, for the lots it filled, that refers to its order
// and leaves the traded field 0: a foreign done record that traded is the filled order itself,
// which the order lists leave out in favour of its fills.
TEST_F(OrderEngineTest, AForeignFillIsADoneRecordOfItsLotsWithNothingTraded) {
    engine->OnPrice("ESH27", 6000);
    Ask(kPlaceForeign, Foreign("ESH27", "1", "6001", "2"));
    ASSERT_EQ(replies.size(), 2u);
    const Fields& order = replies[0].fields;
    const Fields& fill = replies[1].fields;
    EXPECT_EQ(order[7], "OS");
    EXPECT_NE(fill[0], order[0]);
    EXPECT_EQ(fill[1], order[0]);
    EXPECT_EQ(fill[7], "DN");
    EXPECT_EQ(fill[9], "2");
    EXPECT_EQ(fill[10], "0");
    EXPECT_EQ(fill[12], "6000");

    // Recovered: the order done with its 2 lots traded, then its fill with none.
    const Fields records = Split(Ask(kRecoverForeign, {"trader1", "1"}), "~:~");
    ASSERT_EQ(records.size(), 23u * 2);
    EXPECT_EQ((Fields{records[0], records[8], records[10], records[11]}),
              (Fields{order[0], "DN", "2", "2"}));
    EXPECT_EQ(
        (Fields{records[23], records[23 + 1], records[23 + 8], records[23 + 10], records[23 + 11]}),
        (Fields{fill[0], order[0], "DN", "2", "0"}));
    // The position still holds the 2 lots bought.
    const Fields position = Split(Ask(249, {"F012345", "1"}), "~:~");
    ASSERT_GE(position.size(), 6u);
    EXPECT_EQ(position[4], "2");
}

// Foreign futures, a spread and an option series priced by their feed codes; what the
// foreign positions of both kinds, the equity lines and the roll-trade query answer.
TEST_F(OrderEngineTest, ForeignOptionFillsSpreadLegsAndEquityLines) {
    OrderEngineOptions options;
    options.foreignContracts = {{"ESH27", "CME"}, {"ESH27/M27", "CME"}, {"ESC27_60000C", "CME"}};
    options.foreignOptions = {{"ESC27_60000C", {"CME", "ES", "C", "60000", "27", "3"}}};
    options.feedCodes = {
        {"CMEESH27R", "ESH27"}, {"CMEESH27M27R", "ESH27/M27"}, {"OESH27C60000", "ESC27_60000C"}};
    options.defaultMargin = 1000;
    options.foreignCash = 100000;
    options.foreignRateToHkd = 7.8;
    options.firstNumber = 1001;
    Start(options);
    const int kRollTrade = 206, kForeignEquity = 220, kForeignPositions = 249;

    // Prices come in under the feed's names.
    engine->OnPrice("CMEESH27R", 6000);
    engine->OnPrice("OESH27C60000", 218);
    engine->OnPrice("CMEESH27M27R", 60);
    Ask(kPlaceForeign, Foreign("ESC27_60000C", "1", "220", "2"));  // 1001, filled 1002
    Ask(kPlaceForeign, Foreign("ESC27_60000C", "0", "210", "1"));  // 1003, filled 1004
    Ask(kPlaceForeign, Foreign("ESH27", "1", "6000", "1"));        // 1005, filled 1006
    Ask(kPlaceForeign, Foreign("ESH27/M27", "1", "61", "3"));      // 1007, filled 1008
    Ask(kPlaceForeign, Foreign("ESH27/M27", "0", "70", "2"));      // 1009, rests
    Ask(kPlaceForeign, Foreign("ESH27", "1", "1", "1"));           // 1010, rests
    engine->OnPrice("OESH27C60000", 228);

    // Options: exchange, commodity, call/put, strike, year, month, bought, sold, bought price,
    // sold price, P/L in points ((228 - 218) * 2 - (228 - 218) * 1).
    EXPECT_EQ(Split(Ask(kForeignPositions, {"F012345", "2"}), "~:~"),
              (Fields{"CME", "ES", "C", "60000", "2027", "3", "2", "1", "218", "218", "10.00"}));
    // Futures: no option series among them.
    const Fields futures = Split(Ask(kForeignPositions, {"F012345", "1"}), "~:~");
    ASSERT_GE(futures.size(), 12u);
    EXPECT_EQ((Fields{futures[1], futures[2], futures[3], futures[4]}),
              (Fields{"ES", "2027", "3", "1"}));
    for (const std::string& field : futures) EXPECT_EQ(field.find("ESC27"), std::string::npos);
    EXPECT_EQ(Ask(kForeignPositions, {"F012345", "3"}), "");
    EXPECT_EQ(Ask(kForeignPositions, {"nobody", "2"}), "");

    // Equity: account, currency, balance CF, P/L, equity, initial and maintenance margin,
    // excess; USD, then the same in HKD. Margin: 1 + 1 + 3 net lots of 1000.
    const Fields equity = Split(Ask(kForeignEquity, {"F012345"}), "~:~");
    ASSERT_EQ(equity.size(), 16u);
    EXPECT_EQ(Fields(equity.begin(), equity.begin() + 8),
              (Fields{"F012345", "USD", "100000.00", "10.00", "100010.00", "5000.00", "5000.00",
                      "95010.00"}));
    EXPECT_EQ(Fields(equity.begin() + 8, equity.end()),
              (Fields{"F012345", "BASE_HKD", "780000.00", "78.00", "780078.00", "39000.00",
                      "39000.00", "741078.00"}));

    // Roll trade of the filled spread, by the order's number or its fill's: bought on the
    // near leg at its last price, sold on the far one at that price less the spread.
    const Fields bought{"ESH27", "6000", "3", "0", "ESM27", "5940", "0", "3"};
    EXPECT_EQ(Split(Ask(kRollTrade, {"1007"}), "~:~"), bought);
    EXPECT_EQ(Split(Ask(kRollTrade, {"1008"}), "~:~"), bought);
    // A resting sell: its own price and lots, sold near, bought far.
    EXPECT_EQ(Split(Ask(kRollTrade, {"1009"}), "~:~"),
              (Fields{"ESH27", "6000", "0", "2", "ESM27", "5930", "2", "0"}));
    for (const char* none : {"1005", "1010", "9999", ""})
        EXPECT_EQ(Ask(kRollTrade, {none}), "") << none;
}

// The local done list opens the legs of a local spread: the far leg's code takes the spread's
// month and year from after the "/", one year digit here.
TEST_F(OrderEngineTest, RollTradeGivesTheLegsOfALocalSpread) {
    OrderEngineOptions options;
    options.localContracts = {"HSIZ6", "HSIF7", "HSIZ6/F7"};
    options.maxQuantity = 100;
    options.firstNumber = 1001;
    Start(options);
    engine->OnPrice("HSIZ6", 25630);
    engine->OnPrice("HSIZ6/F7", 42);
    const std::string sold = Ask(kPlaceLocal, Local("HSIZ6/F7", "0", "40", "2"));  // fills 1002
    EXPECT_EQ(Split(Ask(206, {sold}), "~:~"),
              (Fields{"HSIZ6", "25630", "0", "2", "HSIF7", "25588", "2", "0"}));
    EXPECT_EQ(Ask(206, {"1002"}), Ask(206, {sold}));
    EXPECT_EQ(Ask(206, {Ask(kPlaceLocal, Local("HSIZ6", "1", "25630", "1"))}), "");
}

// The margin calls in the client's decoded layout: type, account, currency, balance CF, P/L,
// equity, IM, MM, excess, update time, option position, show every day, an unused text,
// remark, an unused figure, input by, net option value; the equity is the balance's (cash,
// cheques and transfers with the P/L). A saved remark comes back with them.
TEST_F(OrderEngineTest, MarginCallsListAccountsShortOfMarginWithTheirSavedRemark) {
    constexpr int kMarginCalls = 283, kRemark = 278;
    engine->OnPrice("HSIZ6", 100);
    Ask(kPlaceLocal, Local("HSIZ6", "1", "100", "7"));  // 7 x 132500 = 927500: covered
    Ask(kPlaceLocal, Local("HSIZ6", "1", "100", "2", "", "B67890"));
    EXPECT_EQ(Ask(kMarginCalls, {"trader1", "2", "T", ""}), "");
    Ask(kPlaceLocal, Local("HSIZ6", "1", "100", "1"));  // 8 lots: 1060000 over 1025000

    Fields call = Split(Ask(kMarginCalls, {"trader1", "2", "T", ""}), "~:~");
    ASSERT_EQ(call.size(), 17u) << Ask(kMarginCalls, {"trader1", "2", "T", ""});
    EXPECT_EQ((Fields(call.begin(), call.begin() + 9)),
              (Fields{"LF", "A12345", "HKD", "1025000.00", "0.00", "1025000.00", "1060000.00",
                      "1060000.00", "-35000.00"}));
    EXPECT_EQ(call[9].size(), 19u) << call[9];  // "YYYY-MM-DD hh:mm:ss"
    EXPECT_EQ((Fields(call.begin() + 10, call.end())), (Fields{"F", "F", "", "", "0", "", "0"}));

    // Account, option position, show every day, method, remark, ratio, login.
    EXPECT_EQ(Ask(kRemark, {"A12345", "F", "T", "SMS", "called twice", "1.2", "sup1"}), "1");
    EXPECT_EQ(Ask(kRemark, {"", "F", "T", "SMS", "no account", "1.2", "sup1"}), "0");
    call = Split(Ask(kMarginCalls, {"trader1", "2", "T", ""}), "~:~");
    ASSERT_EQ(call.size(), 17u);
    EXPECT_EQ(call[11], "T");
    EXPECT_EQ(call[13], "called twice");
    EXPECT_EQ(call[15], "sup1");
    // The last one is kept.
    Ask(kRemark, {"A12345", "F", "F", "Handled", "paid in", "1.2", "sup2"});
    call = Split(Ask(kMarginCalls, {"trader1", "2", "T", ""}), "~:~");
    ASSERT_EQ(call.size(), 17u);
    EXPECT_EQ((Fields{call[11], call[13], call[15]}), (Fields{"F", "paid in", "sup2"}));
}

// One account's book at one moment and what every figure query answers for it, worked by hand
// (HSI: 50 HKD a point; margin 132,500 a net lot; cheques 20,000, transfers 5,000, cash
// 1,000,000 HKD and 10,000 USD at 7.8). A position's net price is its break-even price, so that
// (last - net price) x net is the day's P/L on the contract; every balance figure is money.
TEST_F(OrderEngineTest, FiguresOfAnAccountAreTheDaysPointsAndTheirMoney) {
    struct Fill {
        const char* side;  // "1" buy, "0" sell
        int price;
        int lots;
    };
    const struct {
        const char* what;
        std::vector<Fill> fills;
        int last;
        Fields position;    // Tag 168
        Fields hkd;         // Tag 240, the HKD line
        Fields supervisor;  // Tag 261
        Fields marginCall;  // Tag 283, to the excess; empty: none
    } cases[] = {
        {"long 1 at 25615 after three round trips that made 525 points: the day 528",
         {{"1", 25540, 1},
          {"0", 25718, 1},
          {"1", 25543, 1},
          {"0", 25718, 1},
          {"1", 25546, 1},
          {"0", 25718, 1},
          {"1", 25615, 1}},
         25618,
         {"HSIZ6", "4", "3", "1", "25561", "25718", "25090", "528.00"},
         {"HKD", "20000.00", "5000.00", "1000000.00", "26400.00", "918900.00", "1051400.00",
          "132500.00", ""},
         {"20000.00", "5000.00", "1000000.00", "26400.00", "918900.00", "1051400.00", "132500.00",
          "132500.00"},
         {}},
        {"short 1 at 25635 after a 263-point round trip: the day 261",
         {{"1", 25538, 1}, {"0", 25801, 1}, {"0", 25635, 1}},
         25637,
         {"HSIZ6", "1", "2", "-1", "25538", "25718", "25898", "261.00"},
         {"HKD", "20000.00", "5000.00", "1000000.00", "13050.00", "905550.00", "1038050.00",
          "132500.00", ""},
         {"20000.00", "5000.00", "1000000.00", "13050.00", "905550.00", "1038050.00", "132500.00",
          "132500.00"},
         {}},
        {"flat after an 84-point loss: no margin, the allowance is the equity",
         {{"1", 25600, 1}, {"0", 25516, 1}},
         25530,
         {"HSIZ6", "1", "1", "0", "25600", "25516", "0", "-84.00"},
         {"HKD", "20000.00", "5000.00", "1000000.00", "-4200.00", "1020800.00", "1020800.00",
          "0.00", ""},
         {"20000.00", "5000.00", "1000000.00", "-4200.00", "1020800.00", "1020800.00", "0.00",
          "0.00"},
         {}},
        {"long 8 at 25630, 30 points down: short of margin",
         {{"1", 25630, 8}},
         25600,
         {"HSIZ6", "8", "0", "8", "25630", "0", "25630", "-240.00"},
         {"HKD", "20000.00", "5000.00", "1000000.00", "-12000.00", "-47000.00", "1013000.00",
          "1060000.00", ""},
         {"20000.00", "5000.00", "1000000.00", "-12000.00", "-47000.00", "1013000.00", "1060000.00",
          "1060000.00"},
         {"LF", "A12345", "HKD", "1025000.00", "-12000.00", "1013000.00", "1060000.00",
          "1060000.00", "-47000.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OrderEngineOptions options;
        options.localContracts = {"HSIZ6"};
        options.margins = {{"HSIZ6", 132500}};
        options.localPointValues = {{"HSI", 50}};
        options.foreignRateToHkd = 7.8;
        Start(options);
        for (const Fill& fill : c.fills) {
            // Each fills whole at the last price.
            engine->OnPrice("HSIZ6", fill.price);
            Ask(kPlaceLocal,
                Local("HSIZ6", fill.side, std::to_string(fill.price), std::to_string(fill.lots)));
        }
        engine->OnPrice("HSIZ6", c.last);
        EXPECT_EQ(Split(Ask(kAvgPrice, {"A12345", "F"}), "~:~"), c.position);
        const Fields balance = Split(Ask(240, {"A12345"}), "~:~");
        ASSERT_EQ(balance.size(), 27u);
        EXPECT_EQ(Fields(balance.begin(), balance.begin() + 9), c.hkd);
        // The "BASE_HKD" line: the same P/L and margin, the USD cash at 7.8 beside the HKD.
        EXPECT_EQ(balance[18], "BASE_HKD");
        EXPECT_EQ(balance[18 + 3], "1078000.00");
        EXPECT_EQ(balance[18 + 4], c.hkd[4]);
        EXPECT_EQ(balance[18 + 7], c.hkd[7]);
        EXPECT_EQ(Split(Ask(261, {"A12345"}), "~:~"), c.supervisor);
        const std::string calls = Ask(283, {"trader1", "2", "T", ""});
        if (c.marginCall.empty()) {
            EXPECT_EQ(calls, "");
        } else {
            const Fields call = Split(calls, "~:~");
            ASSERT_EQ(call.size(), 17u) << calls;
            EXPECT_EQ(Fields(call.begin(), call.begin() + 9), c.marginCall);
        }
    }
}

// A foreign account's futures P/L is money in USD (ES: 50 a point); its allowance is the excess
// of its "BASE_HKD" line, in HKD as the client names it.
TEST_F(OrderEngineTest, ForeignFiguresAreMoneyAndTheAllowanceIsTheBaseLinesExcess) {
    OrderEngineOptions options;
    options.foreignContracts = {{"ESH27", "CME"}};
    options.foreignPointValues = {{"ES", 50}};
    options.defaultMargin = 1000;
    options.foreignCash = 100000;
    options.foreignRateToHkd = 7.8;
    Start(options);
    engine->OnPrice("ESH27", 6000);
    Ask(kPlaceForeign, Foreign("ESH27", "1", "6000", "3"));
    engine->OnPrice("ESH27", 6020);
    Ask(kPlaceForeign, Foreign("ESH27", "0", "6020", "1"));
    engine->OnPrice("ESH27", 6010);
    // Bought 3 at 6000, sold 1 at 6020: long 2, break-even (18000 - 6020) / 2 = 5990; at 6010
    // 40 points, 2,000 USD.
    EXPECT_EQ(
        Split(Ask(249, {"F012345", "1"}), "~:~"),
        (Fields{"CME", "ES", "2027", "3", "3", "1", "0", "6000", "6020", "5990", "2000.00", ""}));
    const Fields equity = Split(Ask(220, {"F012345"}), "~:~");
    ASSERT_EQ(equity.size(), 16u);
    EXPECT_EQ(Fields(equity.begin(), equity.begin() + 8),
              (Fields{"F012345", "USD", "100000.00", "2000.00", "102000.00", "2000.00", "2000.00",
                      "100000.00"}));
    EXPECT_EQ(Fields(equity.begin() + 8, equity.end()),
              (Fields{"F012345", "BASE_HKD", "780000.00", "15600.00", "795600.00", "15600.00",
                      "15600.00", "780000.00"}));
    EXPECT_EQ(Split(Ask(268, {"F012345"}), "~:~"), (Fields{"780000.00", "1"}));
}

TEST(ReferenceDataTest, ContractsAndMarginsComeFromTheReferenceAnswers) {
    ReplyScript script;
    std::string error;
    ASSERT_TRUE(script.ParseFile(ZqL::ZqGetProgramDir() + "ReferenceReplies.txt", &error)) << error;
    OrderEngineOptions options;
    vexa::gatewaysim::ReadReferenceData(script, options);
    EXPECT_EQ(options.localContracts.count("HSIZ6"), 1u);
    EXPECT_EQ(options.localContracts.count("HSI25600L6"), 1u);
    EXPECT_EQ(options.localContracts.count("25630"), 0u);  // a price, not a code
    EXPECT_EQ(options.foreignContracts.at("ESH27"), "CME");
    EXPECT_EQ(options.foreignContracts.at("LMECA3M"), "LME");
    EXPECT_EQ(options.foreignContracts.count("ESM27"), 0u);  // quote-only
    EXPECT_EQ(options.foreignContracts.at("ESH27/M27"), "CME");
    EXPECT_EQ(options.margins.at("HSIZ6"), 132500);
    // The option series trade, priced under their feed codes; the futures under theirs.
    EXPECT_EQ(options.foreignContracts.at("LOB27_6000C"), "CME");
    EXPECT_EQ(options.foreignContracts.at("ESO27_60000P"), "CME");
    const auto& es = options.foreignOptions.at("ESR27_64750P");
    EXPECT_EQ((Fields{es.exchange, es.commodity, es.type, es.strike, es.year, es.month}),
              (Fields{"CME", "ES", "P", "64750", "27", "6"}));
    std::size_t esSeries = 0;
    for (const auto& [code, series] : options.foreignOptions) esSeries += series.commodity == "ES";
    EXPECT_EQ(esSeries, 40u * 2 * 2);  // 40 strikes, calls and puts, two months
    EXPECT_EQ(options.feedCodes.at("OESH27C60000"), "ESC27_60000C");
    EXPECT_EQ(options.feedCodes.at("OLOH27P6000"), "LON27_6000P");
    EXPECT_EQ(options.feedCodes.at("CMEESH27R"), "ESH27");
    EXPECT_EQ(options.feedCodes.at("CMEESH27M27R"), "ESH27/M27");
    EXPECT_EQ(options.feedCodes.at("LMELMECA3MR"), "LMECA3M");
    EXPECT_EQ(options.foreignRateToHkd, 7.78);
    // Money of a point: the index products' multipliers, a stock future's lot size, the
    // foreign commodities' values.
    EXPECT_EQ(options.localPointValues.at("HSI"), 50);
    EXPECT_EQ(options.localPointValues.at("MHI"), 10);
    EXPECT_EQ(options.localPointValues.at("TCH"), 100);
    EXPECT_EQ(options.foreignPointValues.at("ES"), 50);
    EXPECT_EQ(options.foreignPointValues.at("CL"), 1000);
    // The users a CheckSupervisor line names with T supervise the logins of Tag 254.
    const std::map<std::string, std::set<std::string>> supervised = {{"SUP01", {"DEMO01"}}};
    EXPECT_EQ(options.supervisedLogins, supervised);
}

// A user subscribes the order replies of its accounts (a client), of its AE codes (an AE) or of
// every account (staff): each reply goes to all three topics, so none of them misses an order.
TEST(OrderEngineTopicsTest, EachReplyGoesToItsAccountItsAeAndEveryAccountsTopic) {
    ReplyScript script;
    std::string error;
    ASSERT_TRUE(script.ParseFile(ZqL::ZqGetProgramDir() + "ReferenceReplies.txt", &error)) << error;
    OrderEngineOptions options;
    vexa::gatewaysim::ReadReferenceData(script, options);
    // The AE codes of the accounts the reference data names (GetAcct, FFGetAcct).
    EXPECT_EQ(options.accountAe.at("A12345"), "AE01");
    EXPECT_EQ(options.accountAe.at("B67890"), "AE02");
    EXPECT_EQ(options.accountAe.at("F012345"), "AE01");
    std::vector<std::string> topics;
    OrderEngine engine(options, [&topics](const std::string& topic, const std::string&) {
        topics.push_back(topic);
    });
    using V = std::vector<std::string>;
    struct Case {
        const char* what;
        int tag;
        Fields body;
        V topics;
    };
    // The request's AE field is left empty: the gateway knows each account's AE itself.
    const Case cases[] = {
        {"local A12345",
         kPlaceLocal,
         {"A12345", "HSIZ6", "12", "2026", "HKFE_F", "1", "1", "1", "", "1", "DEMO01", "1", "pw",
          "2", "", "NC", "0", "F"},
         {"\\RealTime\\FUTADVNET\\A12345", "\\RealTime\\FUTADVNET\\AE01",
          "\\RealTime\\FUTADVNET\\ALL"}},
        {"local B67890",
         kPlaceLocal,
         {"B67890", "HSIZ6", "12", "2026", "HKFE_F", "1", "1", "1", "", "1", "DEMO01", "1", "pw",
          "2", "", "NC", "0", "F"},
         {"\\RealTime\\FUTADVNET\\B67890", "\\RealTime\\FUTADVNET\\AE02",
          "\\RealTime\\FUTADVNET\\ALL"}},
        {"foreign F012345",
         kPlaceForeign,
         {"F012345", "ESH27", "27", "2", "1", "1", "0", "1", "1", "", "1", "DEMO01", "F"},
         {"\\RealTime\\FFADVNET\\F012345", "\\RealTime\\FFADVNET\\AE01",
          "\\RealTime\\FFADVNET\\ALL"}},
        // An account the reference data does not name: the request's AE.
        {"local, AE from the request",
         kPlaceLocal,
         {"Z99999", "HSIZ6", "12", "2026", "HKFE_F", "1", "1", "1", "AE09", "1", "DEMO01", "1",
          "pw", "2", "", "NC", "0", "F"},
         {"\\RealTime\\FUTADVNET\\Z99999", "\\RealTime\\FUTADVNET\\AE09",
          "\\RealTime\\FUTADVNET\\ALL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        topics.clear();
        EXPECT_NE(engine.Answer(c.tag, c.body).value(), "0");
        EXPECT_EQ(topics, c.topics);
    }
}

TEST(ReplyScriptTest, UserAndPassLinesAnswerOnlyTheirRequests) {
    std::istringstream in(
        "0 | P\n"
        "0 user=bob | F\n"
        "0 user=sam | S\n"
        "282 user=ann pass=246810 | T\n"
        "282 user=ann | Suspend\n"
        "281 user=ann | first\n"
        "281 user=ann | second\n");
    ReplyScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(in, &error)) << error;
    auto texts = [&](int tag, const Fields& body) {
        std::vector<std::string> out;
        for (const auto& step : script.MatchingSteps(tag, body)) out.push_back(step.text);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(texts(0, {"ann", "pw"}), V{"P"});
    EXPECT_EQ(texts(0, {"bob", "pw"}), V{"F"});
    EXPECT_EQ(texts(0, {"sam"}), V{"S"});
    EXPECT_EQ(texts(282, {"ann", "246810"}), V{"T"});
    EXPECT_EQ(texts(282, {"ann", "111111"}), V{"Suspend"});
    EXPECT_TRUE(texts(282, {"bob", "246810"}).empty());  // answered as if it had no line
    EXPECT_EQ(texts(281, {"ann"}), (V{"first", "second"}));
    // The lines without conditions, as before.
    ASSERT_EQ(script.StepsFor(0).size(), 1u);
    EXPECT_EQ(script.StepsFor(0)[0].text, "P");
    EXPECT_EQ(script.StepsFor(282)[0].text, "");
}

}  // namespace
