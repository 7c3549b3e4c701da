// The order request path: every action, local and foreign, down to the exact client-library
// calls and the one result each posts.
#include <gtest/gtest.h>

#include "tests/api/session/SessionTestSupport.h"

namespace dorvane::vexa::api::test {
namespace {

using Strings = std::vector<std::string>;
using Answers = std::vector<std::pair<std::string, std::string>>;

// Drives one order at a time through a logged-in session. Order() builds an order with fixed
// fields, Place() dispatches it, and the test then reads the client-library calls and the single
// "placed success|kind|stop|code" event. Fresh() starts over with a new session, which also
// restarts the count behind the unique order keys; expected calls with a key ending in 1 rely on
// that.
class OrderPathTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        Fresh();
    }
    // The default name has twelve letters, two more than a unique key takes over, so the cut shows
    // in every local call. The login comes last because it needs the link.
    void Fresh(const std::wstring& user = L"ABCDEFGHIJKL") {
        Build(false);
        Connect();
        LogIn(user);
    }
    // The fields have values that can be told apart in the recorded calls: the limit price 23000.5
    // is printed as 23000.500000 and the stop price as 22900.000000. The stop comparison and the
    // advisory flag are left unset, which gives <, L and F in the expected texts.
    static qmx::ZqSharedPtrT<ISingleOrder> Order(std::int32_t action, bool local, char type = 'F',
                                                 const wchar_t* number = L"123") {
        auto order = frontend::SingleOrderImpl::Create(
            MakeContract(local ? L"HSIZ6" : L"ESZ26", type, local));
        order->setAction(action);
        order->setAccount(L"ACC1");
        order->setSide(1);
        order->setPrice(23000.5);
        order->setStopPrice(22900);
        order->setQuantity(2);
        order->setAe(L"AE1");
        order->setOrderType(3);
        order->setAhft(4);
        order->setInputSource(L"QT");
        // Names the existing order for cancelling and withdrawing. It is a text that must parse as
        // a number; 12a stops those actions.
        order->setOrderNumber(number);
        // Differs from the traded contract, so that a mix-up of the two shows in the monitor call.
        order->setTriggerContract(L"HSIF7");
        return order;
    }
    // The kind has no part in the calls. It comes back unchanged as the second field of the
    // result.
    void Place(const qmx::ZqSharedPtrT<ISingleOrder>& order, std::int32_t kind = 4) {
        Dispatch(std::make_shared<SessionMessage>(
            std::make_shared<SessionMessage::UserPlaceOrderRequest>(order, kind)));
    }
};

// Arguments as the Part lists them, with the user ABCDEFGHIJKL and its password "secret".
const std::string kLocalPlace =
    "InputOrder_MultiCurr_AHFT_NEW(ACC1|HSIZ6|12|2026|HKFE_F|1|23000.500000|2|AE1|1|ABCDEFGHIJKL|1|"
    "secret|3|ABCDEFGHIJ1|QT|4|F)";
// The same seventeen arguments as the place call, without the advisory flag at its end.
const std::string kLocalReinput =
    "ReInputOrder_MultiCurr_AHFT(ACC1|HSIZ6|12|2026|HKFE_F|1|23000.500000|2|AE1|1|ABCDEFGHIJKL|1|"
    "secret|3|ABCDEFGHIJ1|QT|4)";
const std::string kLocalStop =
    "InputStopOrder_MultiCurr_AHFT(ACC1|HSIZ6|12|2026|HKFE_F|1|23000.500000|2|AE1|1|ABCDEFGHIJKL|1|"
    "secret|3|ABCDEFGHIJ1|QT|4)";
// The leading 9 is the answer to the stop entry, not the order's own number 123, so this text fits
// only tests that script 9. The contract watched comes first, the one traded after the comparison.
const std::string kMonitor =
    "MonitorStopOrder(9|ACC1|HSIF7|22900.000000|<|L|HSIZ6|23000.500000|2|1|ABCDEFGHIJKL)";
const std::string kWithdrawStop = "WithdrawMonitorStopOrder(123|ACC1|HSIZ6|ABCDEFGHIJKL)";
// A foreign order carries both prices in one call, and neither the password nor a unique key.
const std::string kForeignPlace =
    "FFInputOrder_NEW(ACC1|ESZ26|2026|3|1|23000.500000|22900.000000|2|1|AE1|1|ABCDEFGHIJKL|F)";

TEST_F(OrderPathTest, EveryActionLocalAndForeign) {
    struct Case {
        const char* name;
        std::int32_t action;
        bool local;
        Answers answers;
        // The exact calls in their order. An empty list means that nothing may be sent.
        Strings calls;
        std::string result;  // success|kind|stop|code
    };
    // The code is the number the entry export answered, or 0 where none was reached. Locally 5 is
    // a success while 0 and -1 are refusals; for a foreign order 1 is the success and 7 a refusal
    // that keeps its code. A stop entered as 9 but not monitored fails and still reports 9.
    // Combined actions go on only after a withdrawal answered T. Foreign stop actions and the
    // foreign withdraw-then-place fail without a call.
    const Case cases[] = {
        {"place", 1, true, {{"InputOrder_MultiCurr_AHFT_NEW", "5"}}, {kLocalPlace}, "1|4|0|5"},
        {"place refused",
         1,
         true,
         {{"InputOrder_MultiCurr_AHFT_NEW", "0"}},
         {kLocalPlace},
         "0|4|0|0"},
        {"place foreign", 1, false, {{"FFInputOrder_NEW", "1"}}, {kForeignPlace}, "1|4|0|1"},
        {"place foreign refused",
         1,
         false,
         {{"FFInputOrder_NEW", "7"}},
         {kForeignPlace},
         "0|4|0|7"},
        {"stop order",
         2,
         true,
         {{"InputStopOrder_MultiCurr_AHFT", "9"}, {"MonitorStopOrder", "T"}},
         {kLocalStop, kMonitor},
         "1|4|1|9"},
        {"stop order not monitored",
         2,
         true,
         {{"InputStopOrder_MultiCurr_AHFT", "9"}, {"MonitorStopOrder", ""}},
         {kLocalStop, kMonitor},
         "0|4|1|9"},
        {"stop order refused",
         2,
         true,
         {{"InputStopOrder_MultiCurr_AHFT", "-1"}},
         {kLocalStop},
         "0|4|1|-1"},
        {"stop order foreign", 2, false, {}, {}, "0|4|1|0"},
        {"cancel", 3, true, {{"ReduceOrder", "1"}}, {"ReduceOrder(123|2|ABCDEFGHIJKL)"}, "1|4|0|1"},
        {"cancel foreign",
         3,
         false,
         {{"FFWithdrawOrder", "1"}},
         {"FFWithdrawOrder(ABCDEFGHIJKL|123)"},
         "1|4|0|1"},
        {"withdraw stop", 4, true, {{"WithdrawMonitorStopOrder", "T"}}, {kWithdrawStop}, "1|4|1|0"},
        {"withdraw stop foreign", 4, false, {}, {}, "0|4|1|0"},
        {"re-input", 5, true, {{"ReInputOrder_MultiCurr_AHFT", "4"}}, {kLocalReinput}, "1|4|0|4"},
        {"re-input foreign", 5, false, {{"FFInputOrder_NEW", "1"}}, {kForeignPlace}, "1|4|0|1"},
        {"withdraw then stop",
         6,
         true,
         {{"WithdrawMonitorStopOrder", "T"},
          {"InputStopOrder_MultiCurr_AHFT", "9"},
          {"MonitorStopOrder", "T"}},
         {kWithdrawStop, kLocalStop, kMonitor},
         "1|4|1|9"},
        {"withdraw refused, no stop",
         6,
         true,
         {{"WithdrawMonitorStopOrder", "F"}},
         {kWithdrawStop},
         "0|4|1|0"},
        {"withdraw then stop foreign", 6, false, {}, {}, "0|4|1|0"},
        {"withdraw then place",
         7,
         true,
         {{"WithdrawMonitorStopOrder", "T"}, {"InputOrder_MultiCurr_AHFT_NEW", "5"}},
         {kWithdrawStop, kLocalPlace},
         "1|4|0|5"},
        {"withdraw then place foreign", 7, false, {}, {}, "0|4|0|0"},
        {"unknown action", 9, true, {}, {}, "0|4|0|0"},
    };
    for (const Case& c : cases) {
        // Needed for every row, since the expected local calls hold the key ABCDEFGHIJ1, the first
        // of a session.
        Fresh();
        for (const auto& [name, answer] : c.answers) Script(name, answer);
        Place(Order(c.action, c.local));
        EXPECT_EQ(Calls(), c.calls) << c.name;
        // Comparing the whole list also shows that a combined action posts one result and not one
        // for each step.
        EXPECT_EQ(Events(), Strings{"placed " + c.result}) << c.name;
    }
    EXPECT_EQ(m_log.Raw().find("secret"), std::string::npos);  // the login password
}

// Separates two ways of sending nothing: action 0 posts no result at all, while an order number
// that does not parse posts a failure, so the host is not left waiting.
TEST_F(OrderPathTest, NothingForActionZeroOrAnUnparsedOrderNumber) {
    Place(Order(0, true));
    EXPECT_EQ(Events(), Strings{});
    // The four actions that refer to an existing order. For 6 and 7 the bad number also has to
    // hold back the new order.
    for (const std::int32_t action : {3, 4, 6, 7}) {
        Place(Order(action, true, 'F', L"12a"));
        EXPECT_EQ(Calls(), Strings{}) << action;
        // The stop flag follows the action even in a failure: 0 for 3 and 7, 1 for 4 and 6.
        EXPECT_EQ(Events(), Strings{std::string("placed 0|4|") +
                                    (action == 3 || action == 7 ? "0" : "1") + "|0"})
            << action;
    }
}

TEST_F(OrderPathTest, UniqueKeysCountLocalOrdersOnly) {
    Place(Order(1, true));
    Place(Order(1, false));
    Place(Order(5, true));
    // A refused stop still uses up a key. The refusal also keeps MonitorStopOrder from being
    // called, whose line has no fifteenth argument to read below.
    Script("InputStopOrder_MultiCurr_AHFT", "0");
    Place(Order(2, true));
    Strings keys;
    for (const std::string& line : Calls()) {
        // Foreign lines begin with FF and have no key; the order between the two local ones must
        // not advance the count.
        if (line.rfind("FF", 0) == 0) continue;
        // The unique key is the 15th argument.
        std::size_t at = line.find('(');
        // Starts at the parenthesis and moves on by fourteen separators, which ends on the one
        // before the fifteenth argument. The key is the text from there to the next separator.
        for (int i = 0; i < 14; ++i) at = line.find('|', at + 1);
        keys.push_back(line.substr(at + 1, line.find('|', at + 1) - at - 1));
    }
    // Each key is the first ten letters of the user name followed by the count.
    EXPECT_EQ(keys, (Strings{"ABCDEFGHIJ1", "ABCDEFGHIJ2", "ABCDEFGHIJ3"}));

    // A name shorter than ten letters is used whole, and the new session counts from 1 again.
    Fresh(L"ABCD");
    Place(Order(1, true));
    EXPECT_NE(Calls().at(0).find("|ABCD1|"), std::string::npos);
}

TEST_F(OrderPathTest, ClassCodeAndDelta) {
    struct Case {
        char type;
        std::uint32_t side;
        const char* classAndDelta;  // "class|...|user|delta"
    };
    const Case cases[] = {
        {'P', 1, "HKFE_P"}, {'P', 0, "HKFE_P"}, {'C', 1, "HKFE_C"},
        {'C', 0, "HKFE_C"}, {'F', 1, "HKFE_F"},
    };
    // Read in step with the cases by index, so a row added there needs its value here. For P the
    // value is the reverse of the side, for C it equals the side, and the F row has 1.
    const int deltas[] = {0, 1, 1, 0, 1};
    int i = 0;
    for (const Case& c : cases) {
        auto order = Order(1, true, c.type);
        order->setSide(c.side);
        Place(order);
        const std::string call = Calls().at(0);
        // Spans the class code to the password, so the value is checked in its place. The first
        // row looks for |HKFE_P|1|23000.500000|2|AE1|1|ABCDEFGHIJKL|0|secret|.
        const std::string expected =
            std::string("|") + c.classAndDelta + "|" + std::to_string(c.side) +
            "|23000.500000|2|AE1|1|ABCDEFGHIJKL|" + std::to_string(deltas[i]) + "|secret|";
        EXPECT_NE(call.find(expected), std::string::npos) << call;
        Events();
        ++i;
    }
}

TEST_F(OrderPathTest, StopFieldsAndKindComeBack) {
    auto order = Order(2, true);
    order->setStopCompareDirection(1);
    order->setStopCompareSide(2);
    order->setAdvisory(true);
    Script("InputStopOrder_MultiCurr_AHFT", "9");
    Script("MonitorStopOrder", "T");
    // An unusual kind, to show that the value in the result is the request's own and not a
    // default.
    Place(order, 200);
    const Strings calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    // Direction 1 becomes > and side 2 becomes A, directly after the stop price.
    EXPECT_NE(calls[1].find("|22900.000000|>|A|HSIZ6|"), std::string::npos) << calls[1];
    EXPECT_EQ(Events(), Strings{"placed 1|200|1|9"});
}

TEST_F(OrderPathTest, StopComparisonAndAdvisoryTexts) {
    struct Case {
        std::int32_t side;
        std::int32_t direction;
        const char* texts;  // "Comp_Side|Comp_Target"
    };
    // Direction 1 gives > and the others here give <. Side 1 gives B, side 2 gives A, and values
    // outside these, 3 and -1, fall back to L.
    const Case cases[] = {{1, 1, "|>|B|"}, {2, 0, "|<|A|"}, {3, 2, "|<|L|"}, {-1, -1, "|<|L|"}};
    for (const Case& c : cases) {
        auto order = Order(2, true);
        order->setStopCompareSide(c.side);
        order->setStopCompareDirection(c.direction);
        // The entry has to be accepted, or the monitor call that carries the texts would not be
        // made.
        Script("InputStopOrder_MultiCurr_AHFT", "9");
        Place(order);
        const Strings calls = Calls();
        ASSERT_EQ(calls.size(), 2u) << c.side;
        EXPECT_NE(calls[1].find(std::string("|22900.000000") + c.texts), std::string::npos)
            << calls[1];
        Events();
    }

    // The advisory flag goes with the place calls, local and foreign.
    for (const bool local : {true, false}) {
        auto order = Order(1, local);
        order->setAdvisory(true);
        Place(order);
        const Strings calls = Calls();
        ASSERT_EQ(calls.size(), 1u) << local;
        // The flag is the last argument of both place calls, so the last three characters are
        // enough.
        EXPECT_EQ(calls[0].substr(calls[0].size() - 3), "|T)") << calls[0];
        Events();
    }
}

// Three outcomes for every kind of request, by when the link drops: before the send nothing goes
// and the result says so; after the send and before the answer the outcome is unknown (never a
// refusal, whatever step got no answer); once answered, the answer holds.
TEST_F(OrderPathTest, AnOrderWhoseAnswerNeverCameIsUnknownNotRefused) {
    const std::string notSent = std::to_string(kOrderNotSentLinkDown);
    const std::string unknown = std::to_string(kOrderAnswerUnknown);
    // The number of the value is printed in the failure text: 0, 1 or 2 after "drop".
    enum Drop { kBeforeSend, kBeforeAnswer, kAfterAnswer };
    struct Case {
        const char* name;
        std::int32_t action;
        bool local;
        Drop drop;
        Answers answers;
        const char* silent;  // the export whose answer never comes
        std::size_t calls;   // calls made
        std::string result;  // success|kind|stop|code
    };
    const Answers stop = {{"InputStopOrder_MultiCurr_AHFT", "9"}, {"MonitorStopOrder", "T"}};
    // A step counts as unknown when its export gives no answer, which is not the same as an empty
    // one. With MonitorStopOrder silent the result carries the unknown code, although the entry
    // had answered 9; an empty answer in the test of every action is a failure that keeps the 9.
    // In combined actions the call count shows where the action stopped: 1 at the withdrawal, 2 at
    // the entry after it.
    const Case cases[] = {
        {"place", 1, true, kBeforeSend, {}, "", 0, "0|4|0|" + notSent},
        {"place",
         1,
         true,
         kBeforeAnswer,
         {},
         "InputOrder_MultiCurr_AHFT_NEW",
         1,
         "0|4|0|" + unknown},
        {"place",
         1,
         true,
         kAfterAnswer,
         {{"InputOrder_MultiCurr_AHFT_NEW", "5"}},
         "",
         1,
         "1|4|0|5"},
        {"place refused",
         1,
         true,
         kAfterAnswer,
         {{"InputOrder_MultiCurr_AHFT_NEW", "0"}},
         "",
         1,
         "0|4|0|0"},
        {"place foreign", 1, false, kBeforeAnswer, {}, "FFInputOrder_NEW", 1, "0|4|0|" + unknown},
        {"place foreign", 1, false, kAfterAnswer, {{"FFInputOrder_NEW", "1"}}, "", 1, "1|4|0|1"},
        {"cancel (an amend's first step)", 3, true, kBeforeSend, {}, "", 0, "0|4|0|" + notSent},
        {"cancel (an amend's first step)",
         3,
         true,
         kBeforeAnswer,
         {},
         "ReduceOrder",
         1,
         "0|4|0|" + unknown},
        {"cancel (an amend's first step)",
         3,
         true,
         kAfterAnswer,
         {{"ReduceOrder", "1"}},
         "",
         1,
         "1|4|0|1"},
        {"cancel foreign", 3, false, kBeforeAnswer, {}, "FFWithdrawOrder", 1, "0|4|0|" + unknown},
        {"re-input (an amend's second step)",
         5,
         true,
         kBeforeAnswer,
         {},
         "ReInputOrder_MultiCurr_AHFT",
         1,
         "0|4|0|" + unknown},
        {"re-input (an amend's second step)",
         5,
         true,
         kAfterAnswer,
         {{"ReInputOrder_MultiCurr_AHFT", "4"}},
         "",
         1,
         "1|4|0|4"},
        {"stop entry", 2, true, kBeforeSend, {}, "", 0, "0|4|1|" + notSent},
        {"stop entry",
         2,
         true,
         kBeforeAnswer,
         {},
         "InputStopOrder_MultiCurr_AHFT",
         1,
         "0|4|1|" + unknown},
        {"stop entry, its monitor unanswered",
         2,
         true,
         kBeforeAnswer,
         {{"InputStopOrder_MultiCurr_AHFT", "9"}},
         "MonitorStopOrder",
         2,
         "0|4|1|" + unknown},
        {"stop entry", 2, true, kAfterAnswer, stop, "", 2, "1|4|1|9"},
        {"stop withdrawal", 4, true, kBeforeSend, {}, "", 0, "0|4|1|" + notSent},
        {"stop withdrawal",
         4,
         true,
         kBeforeAnswer,
         {},
         "WithdrawMonitorStopOrder",
         1,
         "0|4|1|" + unknown},
        {"stop withdrawal",
         4,
         true,
         kAfterAnswer,
         {{"WithdrawMonitorStopOrder", "T"}},
         "",
         1,
         "1|4|1|0"},
        {"stop withdrawal refused",
         4,
         true,
         kAfterAnswer,
         {{"WithdrawMonitorStopOrder", "F"}},
         "",
         1,
         "0|4|1|0"},
        // A combined action stops at the step whose answer never came.
        {"withdraw then place",
         7,
         true,
         kBeforeAnswer,
         {},
         "WithdrawMonitorStopOrder",
         1,
         "0|4|0|" + unknown},
        {"withdraw then place",
         7,
         true,
         kBeforeAnswer,
         {{"WithdrawMonitorStopOrder", "T"}},
         "InputOrder_MultiCurr_AHFT_NEW",
         2,
         "0|4|0|" + unknown},
        {"withdraw then stop",
         6,
         true,
         kBeforeAnswer,
         {{"WithdrawMonitorStopOrder", "T"}},
         "InputStopOrder_MultiCurr_AHFT",
         2,
         "0|4|1|" + unknown},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + " / drop " + std::to_string(c.drop);
        Fresh();
        for (const auto& [export_, answer] : c.answers) Script(export_, answer);
        // Plays the drop between send and answer: the call is recorded, but nothing comes back.
        // The link state itself is not changed for these rows.
        if (c.silent[0] != '\0') Silent(c.silent);
        if (c.drop == kBeforeSend) {
            // Takes the link down before the order is placed. The state's own events and calls are
            // then discarded, so the count below holds only what the order sent.
            m_session->onGatewayState(std::make_shared<entity::GatewayStateMessage>(false, false));
            Events();
            Calls();
        }
        Place(Order(c.action, c.local));
        EXPECT_EQ(Calls().size(), c.calls) << name;
        if (c.drop == kAfterAnswer) {
            // Comes after Place() has returned, so the answer is already in. The loss must neither
            // change the result nor add a second one.
            m_session->onGatewayState(std::make_shared<entity::GatewayStateMessage>(false, false));
        }
        Strings events = Events();
        // Leaves only order results, since a link change posts events of its own. The comparison
        // then requires exactly one.
        std::erase_if(events, [](const std::string& e) { return e.rfind("placed ", 0) != 0; });
        EXPECT_EQ(events, Strings{"placed " + c.result}) << name;
        Script(c.silent[0] != '\0' ? c.silent : "LogData", "");
    }
}

}  // namespace
}  // namespace dorvane::vexa::api::test
