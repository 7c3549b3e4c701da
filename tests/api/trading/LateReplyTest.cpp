// Replies that reach the books late: the broker redelivers what it held when it restarts, and
// replies can wait behind a recovery. The gateway's history comes from the simulator's order
// engine, its replies and recovery answers fed to the manager as they arrive.

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/trading/decoder/GatewayDecoderHub.h"
#include "tests/api/trading/TradingTestSupport.h"
#include "tools/gatewaysim/OrderEngine.h"

namespace {

using namespace vexa_test;
using dorvane::vexa::api::AssetsSubscriptMessage;
using dorvane::vexa::api::GatewayDecoderHub;
using dorvane::vexa::api::kForeignOrderReplyMessage;
using dorvane::vexa::api::kLocalOrderReplyMessage;
namespace sim = vexa::gatewaysim;

constexpr const char* kUser = "TRADER";

sim::OrderEngineOptions EngineOptions() {
    sim::OrderEngineOptions options;
    options.localContracts = {"HSIZ6", "MHIH7"};
    options.foreignContracts = {{"CLZ26", "NYMEX"}};
    options.approvalAbove = 100;
    options.firstNumber = 1001;
    options.accountAe = {{"ACC1", "AE1"}, {"FACC1", "AE2"}};
    return options;
}

// The "|" text of a reply payload: its one item's field "P1", a (name, value) pair.
std::optional<std::string> ReplyText(const nlohmann::json& payload) {
    const auto& field = payload.at("items").at(0).at("fields").at(0);
    if (field.at(0) != "P1") return std::nullopt;
    return field.at(1).get<std::string>();
}

// A request body of `size` fields, empty but the ones given (index, text).
std::vector<std::string> Body(std::size_t size,
                              std::initializer_list<std::pair<std::size_t, std::string>> fields) {
    std::vector<std::string> body(size);
    for (const auto& [index, text] : fields) body.at(index) = text;
    return body;
}

// The manager beside the simulated gateway: every reply the gateway publishes is kept, in the
// order it was published, for the test to deliver (again) when it likes.
class GatewayBooks : public TradingFixture {
public:
    GatewayBooks()
        : engine(EngineOptions(), [this](const std::string& topic, const std::string& payload) {
              Published(topic, payload);
          }) {}

    // The local order placed (BUY at 20000), its number.
    std::string PlaceLocal(long long quantity) {
        return engine.PlaceLocal(kUser, "ACC1", "HSIZ6", 1, 20000, quantity);
    }
    // The foreign order placed (BUY at 71.5), its number: the one its first reply carries.
    std::string PlaceForeign(long long quantity) {
        const std::size_t before = replies.size();
        const auto body = Body(13, {{0, "FACC1"},
                                    {1, "CLZ26"},
                                    {3, "0"},
                                    {4, "1"},
                                    {5, "71.5"},
                                    {6, "0"},
                                    {7, std::to_string(quantity)},
                                    {9, "AE2"},
                                    {11, kUser}});
        EXPECT_EQ(engine.Answer(285, body).value_or(""), "1");
        if (replies.size() == before) return "";
        const std::wstring& text = replies[before].second;
        return ::vexa::platform::WideToUtf8(text.substr(0, text.find(L'|')));
    }
    // The amend's re-input of a local order (BUY at 20000), its number.
    std::string Reinput(long long quantity) {
        const auto body = Body(17, {{0, "ACC1"},
                                    {1, "HSIZ6"},
                                    {5, "1"},
                                    {6, "20000"},
                                    {7, std::to_string(quantity)},
                                    {8, "AE1"},
                                    {10, kUser},
                                    {13, "0"}});
        return engine.Answer(259, body).value_or("");
    }
    void Reduce(const std::string& number, long long lots) {
        EXPECT_EQ(engine.Answer(153, {number, std::to_string(lots), kUser}).value_or(""), "1");
    }
    void Decide(const std::string& number, bool approve) {
        EXPECT_EQ(engine.Answer(approve ? 131 : 130, {number, "", "SUP01"}).value_or(""), "1");
    }
    void WithdrawForeign(const std::string& number) {
        EXPECT_EQ(engine.Answer(221, {kUser, number}).value_or(""), "1");
    }
    void Trade(const std::string& number, long long lots) {
        EXPECT_TRUE(engine.Trade(number, lots));
    }

    // The replies published since the last call reach the manager, in order.
    void DeliverNew() {
        for (; m_delivered < replies.size(); ++m_delivered) Deliver(m_delivered);
    }
    // Reply `index` (0 the first the gateway published) reaches the manager.
    void Deliver(std::size_t index) {
        auto message = std::make_shared<AssetsSubscriptMessage>(replies.at(index).first,
                                                                replies.at(index).second, L"ALL");
        manager.Handle(&message);
    }
    // The recovery of both books, as the session manager runs it: foreign first.
    void Recover() {
        GatewayDecoderHub decoder;
        const auto foreign = engine.Answer(276, {kUser}).value_or("");
        decoder.decode<entity::FFAllOrder_By_UserIdResponse>(
            276, ::vexa::platform::Utf8ToWide(foreign),
            [this](const std::list<entity::FFAllOrder_By_UserIdResponse>& records) {
                manager.recoverForeignOrders(records);
            });
        const auto local = engine.Answer(244, {kUser}).value_or("");
        decoder.decode<entity::RecoverOrders_VEXA_AHFTRespsonse>(
            244, ::vexa::platform::Utf8ToWide(local),
            [this](const std::list<entity::RecoverOrders_VEXA_AHFTRespsonse>& records) {
                manager.recoverLocalOrders(records);
            });
    }

    int DroppedLines() const {
        int n = 0;
        for (const auto& line : logger.Lines())
            if (line.rfind("AssetsManager|order reply dropped|", 0) == 0) ++n;
        return n;
    }

    // (message type, text) of every reply published, once each (the topic of every account).
    std::vector<std::pair<std::int32_t, std::wstring>> replies;
    sim::OrderEngine engine;

private:
    void Published(const std::string& topic, const std::string& payload) {
        const bool local = topic == sim::OrderEngine::ReplyTopic(true, "ALL");
        if (!local && topic != sim::OrderEngine::ReplyTopic(false, "ALL")) return;
        const auto text = ReplyText(nlohmann::json::parse(payload));
        ASSERT_TRUE(text.has_value()) << payload;
        replies.emplace_back(local ? kLocalOrderReplyMessage : kForeignOrderReplyMessage,
                             ::vexa::platform::Utf8ToWide(*text));
    }

    std::size_t m_delivered = 0;
};

// Orders the gateway finished. Their replies were delivered in order, and then, with or without
// a recovery after them, one of them comes again: a broker's redelivery after its restart, or a
// reply that waited behind the recovery. The books stay as they were and the GUI is told
// nothing. Numbers: the engine counts orders and trades from 1001.
TEST(LateReplyTest, AFinishedOrderIsNeverTakenBackByALateReply) {
    struct History {
        const char* what;
        std::function<void(GatewayBooks&)> make;
        const char* lists;  // the lists once it is delivered (and after a recovery)
    };
    const History histories[] = {
        {"filled",  // 1001 OS, trade 1002 DN
         [](GatewayBooks& g) { g.Trade(g.PlaceLocal(1), 1); }, "1[] 2[] 3[1002] 4[] 5[] 6[] 7[]"},
        {"withdrawn",  // 1001 OS, 1001 WD
         [](GatewayBooks& g) { g.Reduce(g.PlaceLocal(1), 1); }, "1[] 2[] 3[1001] 4[] 5[] 6[] 7[]"},
        {"rejected",  // 1001 PA, 1001 RJ
         [](GatewayBooks& g) { g.Decide(g.PlaceLocal(150), false); },
         "1[] 2[] 3[1001] 4[] 5[] 6[] 7[]"},
        {"approved and filled",  // 1001 PA, 1001 OS, trade 1002 DN
         [](GatewayBooks& g) {
             const std::string n = g.PlaceLocal(150);
             g.Decide(n, true);
             g.Trade(n, 150);
         },
         "1[] 2[] 3[1002] 4[] 5[] 6[] 7[]"},
        {"partly filled, the rest withdrawn",  // 1001 OS, trade 1002 DN 1 lot, 1001 WD
         [](GatewayBooks& g) {
             const std::string n = g.PlaceLocal(3);
             g.Trade(n, 1);
             g.Reduce(n, 2);
         },
         "1[] 2[] 3[1001,1002] 4[] 5[] 6[] 7[]"},
        {"foreign, withdrawn",  // 1001 OS, 1001 WD
         [](GatewayBooks& g) { g.WithdrawForeign(g.PlaceForeign(2)); },
         "1[] 2[] 3[] 4[] 5[] 6[] 7[1001]"},
        {"foreign, partly filled, the rest withdrawn",  // 1001 OS, fill 1002 DN, 1001 WD
         [](GatewayBooks& g) {
             const std::string n = g.PlaceForeign(3);
             g.Trade(n, 1);
             g.WithdrawForeign(n);
         },
         "1[] 2[] 3[] 4[] 5[] 6[] 7[1001,1002]"},
    };
    enum Late { kSameAgain, kOlderWorking, kOlderFill };
    struct Row {
        const char* what;
        Late late;
    };
    const Row rows[] = {
        {"the last reply again", kSameAgain},
        {"its first, working reply", kOlderWorking},
        {"its first fill", kOlderFill},
    };
    for (const History& h : histories) {
        for (const bool recovered : {false, true}) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(h.what) + (recovered ? ", recovered" : "") + ": " +
                             row.what);
                GatewayBooks g;
                h.make(g);
                g.DeliverNew();
                if (recovered) g.Recover();
                ASSERT_EQ(g.Lists({1, 2, 3, 4, 5, 6, 7}), h.lists);
                g.Drain();
                std::size_t late = 0;
                if (row.late == kSameAgain) late = g.replies.size() - 1;
                if (row.late == kOlderFill) {
                    // The first trade record: its number is not the order's (1001).
                    late = 1;
                    while (late < g.replies.size() &&
                           g.replies[late].second.rfind(L"1001|", 0) == 0) {
                        ++late;
                    }
                    if (late == g.replies.size()) continue;  // the order never traded
                }
                const int droppedBefore = g.DroppedLines();
                g.Deliver(late);
                EXPECT_EQ(Ops(g.Drain()), "none");
                EXPECT_EQ(g.Lists({1, 2, 3, 4, 5, 6, 7}), h.lists);
                // A reply older than the books is logged as dropped; a repeat of the books' own
                // state is the change filter's, silently.
                const bool older = row.late == kOlderWorking;
                EXPECT_EQ(g.DroppedLines() - droppedBefore, older ? 1 : 0);
            }
        }
    }
}

// Every transition the gateway makes still reaches the books and the GUI: an approval (PA to
// OS), a partial fill, the rest withdrawn, a re-input after a withdrawal (a new number), with
// recoveries between.
TEST(LateReplyTest, EveryGenuineTransitionStillApplies) {
    GatewayBooks g;
    const std::string first = g.PlaceLocal(150);  // 1001 PA
    g.DeliverNew();
    EXPECT_EQ(Ops(g.Drain()), "1001 PA 150/0 <- none");
    g.Decide(first, true);
    g.DeliverNew();
    EXPECT_EQ(Ops(g.Drain()), "1001 OS 150/0 <- 1001 PA 150/0");
    g.Recover();
    g.Drain();
    g.Trade(first, 150);  // trade 1002
    g.DeliverNew();
    EXPECT_EQ(Ops(g.Drain()), "1002 DN 150/150 <- none");
    EXPECT_EQ(g.Lists({1, 2, 3, 4}), "1[] 2[] 3[1002] 4[]");

    const std::string second = g.PlaceLocal(5);  // 1003 OS
    g.Trade(second, 2);                          // trade 1004: 2 of the 5 open lots
    g.Reduce(second, 3);                         // 1003 WD, 2 traded
    const std::string again = g.Reinput(3);      // the amend's re-input: 1005 OS
    g.DeliverNew();
    EXPECT_EQ(Ops(g.Drain()),
              "1003 OS 5/0 <- none; 1004 DN 5/2 <- none; 1003 WD 5/2 <- 1003 OS 5/0; "
              "1005 OS 3/0 <- none");
    EXPECT_EQ(again, "1005");
    g.Recover();
    EXPECT_EQ(g.Lists({1, 2, 3, 4}), "1[] 2[1005] 3[1002,1003,1004] 4[]");
    g.Drain();
    g.Reduce(again, 1);  // 1005 OS, 2 lots: the change filter's, as before
    g.Reduce(again, 2);  // 1005 WD
    g.DeliverNew();
    EXPECT_EQ(Ops(g.Drain()), "1005 WD 2/0 <- 1005 OS 3/0");

    const std::string foreign = g.PlaceForeign(4);  // 1006 OS
    g.Trade(foreign, 1);                            // fill 1007: 3 lots left open
    g.WithdrawForeign(foreign);                     // 1006 WD, 1 traded
    g.DeliverNew();
    EXPECT_EQ(Ops(g.Drain()),
              "1006 OS 4/0 <- none; 1007 DN 1/0 <- none; 1006 WD 4/1 <- 1006 OS 3/0");
    EXPECT_EQ(g.DroppedLines(), 0);
}

// A foreign order traded in part stays outstanding with the lots still open at the gateway (a
// foreign fill carries its own lots as its quantity), whether the books saw its fills arrive or
// recovered them, and a fill delivered again is not taken twice; the last lot traded ends it.
TEST(LateReplyTest, AForeignOrderTradedInPartStaysOutstandingWithItsOpenLots) {
    enum Step { kTrade1, kTrade2, kDeliver, kRecover, kRedeliverLast };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        long long open;  // its lots in the outstanding list; 0: not listed
        const char* lists;
    };
    const Case cases[] = {
        {"1 of 3 traded", {kTrade1, kDeliver}, 2, "5[] 6[1001] 7[1002]"},
        {"1 of 3, then 2 more", {kTrade1, kDeliver, kTrade2, kDeliver}, 0, "5[] 6[] 7[1002,1003]"},
        {"1, 1, then 1 more",
         {kTrade1, kDeliver, kTrade1, kDeliver, kTrade1, kDeliver},
         0,
         "5[] 6[] 7[1002,1003,1004]"},
        {"1 of 3, recovered", {kTrade1, kRecover}, 2, "5[] 6[1001] 7[1002]"},
        {"1 of 3 delivered, then recovered",
         {kTrade1, kDeliver, kRecover},
         2,
         "5[] 6[1001] 7[1002]"},
        {"1 of 3, its fill delivered again",
         {kTrade1, kDeliver, kRedeliverLast},
         2,
         "5[] 6[1001] 7[1002]"},
        {"1 of 3 recovered, its fill delivered again",
         {kTrade1, kDeliver, kRecover, kRedeliverLast},
         2,
         "5[] 6[1001] 7[1002]"},
        {"1 of 3 recovered, then 1 more",
         {kTrade1, kRecover, kTrade1, kDeliver},
         1,
         "5[] 6[1001] 7[1002,1003]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GatewayBooks g;
        const std::string order = g.PlaceForeign(3);  // 1001 OS, 3 lots
        ASSERT_EQ(order, "1001");
        g.DeliverNew();
        for (Step step : c.steps) {
            switch (step) {
                case kTrade1:
                    g.Trade(order, 1);
                    break;
                case kTrade2:
                    g.Trade(order, 2);
                    break;
                case kDeliver:
                    g.DeliverNew();
                    break;
                case kRecover:
                    g.DeliverNew();
                    g.Recover();
                    break;
                case kRedeliverLast:
                    g.Deliver(g.replies.size() - 1);
                    break;
            }
        }
        EXPECT_EQ(g.Lists({5, 6, 7}), c.lists);
        const auto outstanding = g.manager.listSnapshot(6);
        const auto listed = outstanding.find(L"1001");
        EXPECT_EQ(listed == outstanding.end() ? 0 : listed->second->quantity.value_or(0), c.open);
        // The book holds what the list shows, and the order's other values are its own.
        if (listed != outstanding.end()) {
            EXPECT_EQ(g.manager.bookSnapshot(false).at(L"1001"), listed->second);
            EXPECT_EQ(listed->second->status, L"OS");
            EXPECT_EQ(listed->second->price, 71.5);
        }
    }
}

}  // namespace
