// Order requests whose answer was lost, settled against the books as the API library really holds
// them (the simulator's order engine behind the agent, the library's own AssetsManager for the
// books): the order windows and the main view's hub as the program has them, the trader's view
// read off the windows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LibraryBooks.h"
#include "OrderTestSupport.h"
#include "QtTestApp.h"
#include "StubWindows.h"
#include "gui/common/Folders.h"
#include "gui/common/LocalizedText.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controller/MainUXMessageHub.h"
#include "gui/orders/windows/OrderProgressReportFrm.h"
#include "gui/services/orders/RequestLedger.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

constexpr int kProgressStatusLabel = 1214;

// The steady clock the hub reads the late answer's grace by.
struct StepClock : ::vexa::platform::Clock {
    StepClock() : previous(::vexa::platform::SetClock(this)) {}
    ~StepClock() override { ::vexa::platform::SetClock(previous); }
    std::uint64_t SteadyMilliseconds() override { return ms; }
    // The wall clock moves with it: a later run reads the late answer's grace by it.
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    }
    std::uint64_t ms = 1000;
    ::vexa::platform::Clock* previous;
};

// The order world with an application controller; each case makes its own session (books,
// ledger, hub and windows).
class SentRequests : public ::testing::Test {
public:  // the sessions below use the world
    SentRequests() {
        TestApp();
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
        w.executor.setMainWindow(main.handle());
        w.agent->AddAccount(L"F-ACC1", false);
    }
    ~SentRequests() override { Requests().Clear(); }

    // A request as the order service sends it: noted in the ledger, then handed to the agent.
    // `more` sets what else it carries (a stop's trigger).
    qmx::ZqSharedPtrT<api::ISingleOrder> Send(
        int action, bool local, int side, double price, long long lots,
        const std::wstring& number = {}, const std::function<void(FakeSingleOrder&)>& more = {}) {
        auto order = MakeApi<FakeSingleOrder>();
        order->action = action;
        order->contractCode = local ? L"HSIZ4" : L"CLF25";
        order->account = local ? L"ACC1" : L"F-ACC1";
        order->ae = L"AE7";
        order->side = static_cast<std::uint32_t>(side);
        order->price = price;
        order->quantity = static_cast<std::uint32_t>(lots);
        if (!number.empty()) order->orderNumber = number;
        if (more) more(*order);
        const qmx::ZqSharedPtrT<api::ISingleOrder> request(order.Get());
        Requests().NoteSend(*w.agent, request);
        EXPECT_EQ(w.agent->placeOrder(request, 1), 0);
        return request;
    }

    StepClock clock;  // before anything that reads it starts
    // The hub makes real progress windows, as the program installs them; `made` keeps them.
    void MakeWindows(MainUXMessageHub& hub,
                     std::vector<std::shared_ptr<OrderProgressReportFrm>>& made) {
        hub.setProgressWindowMaker(
            [this, &made](const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                          bool sent) -> std::shared_ptr<IOrderProgressReportFrm> {
                auto window = MakePopupWindow<OrderProgressReportFrm>(controller, w.executor, order,
                                                                      false, sent, false);
                window->CreateModeless();
                made.push_back(window);
                return window;
            });
    }

    TempDir data;
    TempDir config;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", config.path().string()};
    OrderWorld w;
    ApplicationController controller;
    StubWindow main{w.router};
};

// One session of the program: its own books (the gateway and the library's books behind the
// agent), a fresh ledger, the main view's hub with real progress windows, the link up.
struct Session {
    explicit Session(SentRequests& test, PendingAmendSender* amends = nullptr,
                     LibraryBooksOptions options = {})
        : agent(*test.w.agent), books(options), hub(test.controller, test.w.executor, amends) {
        books.Attach(agent);
        Requests().Clear();
        test.MakeWindows(hub, made);
        test.w.executor.onGatewayState(true, false);
    }
    ~Session() {
        for (const auto& open :
             std::vector(hub.progressWindows().begin(), hub.progressWindows().end()))
            hub.closeProgressWindow(open->GetSafeHwnd());
        books.Detach();
    }
    // The library's answers and replies as the main view passes them on, withdrawals too.
    void Answer() {
        for (const auto& placed : books.TakeAnswers()) hub.onOrderPlaced(*placed);
    }
    void DeliverWithWithdrawals() {
        for (const PostedReply& r : books.DeliverAll()) {
            hub.onOrderUpdate(r.current);
            if (TextOrEmpty(r.current->getStatus()) == L"WD") hub.onOrderWithdrawn(*r.current);
        }
    }
    FakeAgent& agent;
    LibraryBooks books;
    MainUXMessageHub hub;
    std::vector<std::shared_ptr<OrderProgressReportFrm>> made;
};

// A BUY 3 @20000 sent, answered and listed: the Working list's rows (the one order).
auto RestingBuy(SentRequests& test, Session& s) {
    test.Send(1, true, 1, 20000, 3);
    s.Answer();
    s.DeliverWithWithdrawals();
    return s.books.Details(true, 1);
}

enum class Market { kLocal, kForeign };
enum class Loss {
    kLinkDropped,  // the link dropped after the send: answer and replies lost
    kTimedOut,     // the call timed out with the link up; the replies were lost too
    kBookedLate,   // the gateway books it only after the program's first recovery
};
enum class Held {
    kWorking,
    kPartlyFilled,
    kFullyFilled,
    kWithdrawn,
    kAbsent,
    kTwoLookAlikes,  // its order and another entered after the send with the same values
};

const char* Name(Market m) {
    return m == Market::kLocal ? "local" : "foreign";
}
const char* Name(Loss l) {
    return l == Loss::kLinkDropped ? "link dropped" : l == Loss::kTimedOut ? "timed out" : "late";
}
const char* Name(Held h) {
    static const char* names[] = {"working",   "partly filled", "fully filled",
                                  "withdrawn", "absent",        "two look-alikes"};
    return names[static_cast<int>(h)];
}

// A BUY 3 @P whose answer was lost, an earlier BUY 3 @P listed at its send, by when the answer
// was lost and what the books then hold. Held in any state: the window closes (the order lists
// show it). Absent: "Not sent" only once the books can tell (a recovery past the grace still
// misses it). Two new look-alikes: told, never guessed. Never sent again.
TEST_F(SentRequests, ALostAnswerIsSettledByTheLibrarysBooks) {
    const std::wstring notReached = LoadLocalizedString(kTextOrderNotReached);
    const std::wstring ambiguous = LoadLocalizedString(kTextOrderAmbiguous);
    const std::wstring linkLost = LoadLocalizedString(kTextOrderNotConfirmed);
    const std::wstring noAnswer = LoadLocalizedString(kTextOrderNoAnswerInTime);
    struct Case {
        Market market;
        Loss loss;
        Held held;
    };
    std::vector<Case> cases;
    for (Market m : {Market::kLocal, Market::kForeign})
        for (Loss l : {Loss::kLinkDropped, Loss::kTimedOut, Loss::kBookedLate})
            for (Held h : {Held::kWorking, Held::kPartlyFilled, Held::kFullyFilled,
                           Held::kWithdrawn, Held::kAbsent, Held::kTwoLookAlikes})
                cases.push_back({m, l, h});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.market)) + " / " + Name(c.loss) + " / " + Name(c.held));
        // A fresh session: its own books, ledger and hub.
        const bool local = c.market == Market::kLocal;
        const double price = local ? 20000 : 70;
        const std::string contract = local ? "HSIZ4" : "CLF25";
        Session s(*this);
        LibraryBooks& session = s.books;
        MainUXMessageHub& run = s.hub;
        auto& made = s.made;
        const int placesBefore = w.agent->CountCalls(L"placeOrder");
        const int recoveriesBefore = w.agent->CountCalls(L"recoverOrders");

        // An order of the same values entered elsewhere (another terminal of the same login):
        // the gateway gets it, the program's ledger never heard of it.
        const auto elsewhere = [&] {
            if (local) return session.PlaceByHand(1, price, 3, contract);
            session.SetFate(Fate::Answered);
            auto order = MakeApi<FakeSingleOrder>();
            order->action = 1;
            order->contractCode = L"CLF25";
            order->account = L"F-ACC1";
            order->ae = L"AE7";
            order->side = 1u;
            order->price = price;
            order->quantity = 3u;
            w.agent->placeOrder(qmx::ZqSharedPtrT<api::ISingleOrder>(order.Get()), 1);
            const auto answers = session.TakeAnswers();
            return answers.size() == 1 && answers[0]->success.value_or(false) ? std::string("1")
                                                                              : std::string("0");
        };
        // The earlier look-alike, listed when the request goes.
        ASSERT_NE(elsewhere(), "0");
        for (const PostedReply& r : session.DeliverAll()) run.onOrderUpdate(r.current);

        const bool arrives = c.held != Held::kAbsent;
        session.SetFate(!arrives                      ? Fate::NeverArrived
                        : c.loss == Loss::kBookedLate ? Fate::Late
                                                      : Fate::AnswerLost);
        Send(1, local, 1, price, 3);
        if (c.loss == Loss::kLinkDropped) w.executor.onGatewayState(false, false);
        for (const auto& placed : session.TakeAnswers()) run.onOrderPlaced(*placed);
        ASSERT_EQ(made.size(), 1u);
        const auto window = made[0];
        const auto status = [&] {
            for (const auto& open : run.progressWindows())
                if (open.get() == window.get())
                    return window->Label(kProgressStatusLabel)->text().toStdWString();
            return std::wstring(L"closed");
        };
        // What is true at once: the link was lost, or the server did not answer in time.
        EXPECT_EQ(status(), c.loss == Loss::kLinkDropped ? linkLost : noAnswer);
        session.DropPending();
        if (c.loss == Loss::kLinkDropped) w.executor.onGatewayState(true, false);
        const auto recover = [&] {
            session.RecoverLocal();
            session.RecoverForeign();
            run.onOrderRecovery(true);
        };
        if (c.loss == Loss::kBookedLate && arrives) {
            // The program's first recovery comes before the gateway books it.
            recover();
            EXPECT_NE(status(), notReached);
            EXPECT_NE(status(), L"closed");
            const std::string late = session.BookLate();  // a foreign one's: "0" (no number)
            if (local) {
                ASSERT_NE(late, "0");
            }
            session.DropPending();
        }
        // The engine numbers orders and trades from 1001 on one counter: the look-alike took
        // 1001 (a foreign place's answer carries no number).
        const std::string number = "1002";
        if (local && arrives) {
            ASSERT_EQ(session.Numbers().back(), number);
        }
        switch (c.held) {
            case Held::kWorking:
            case Held::kAbsent:
                break;
            case Held::kPartlyFilled:
                ASSERT_TRUE(session.Trade(number, 1));
                break;
            case Held::kFullyFilled:
                ASSERT_TRUE(session.Trade(number, 3));
                break;
            case Held::kWithdrawn:
                // The trader's cancel from the order list, answered.
                session.SetFate(Fate::Answered);
                Send(3, local, 1, price, 3, ::vexa::platform::Utf8ToWide(number));
                session.TakeAnswers();
                break;
            case Held::kTwoLookAlikes:
                ASSERT_NE(elsewhere(), "0");
                break;
        }
        session.DropPending();
        recover();
        if (c.held == Held::kAbsent) {
            // A recovery within the grace cannot tell yet; the first one past it can.
            EXPECT_NE(status(), notReached);
            EXPECT_NE(status(), L"closed");
            clock.ms += kLateAnswerGraceMs;
            recover();
        }
        const std::wstring expected = c.held == Held::kAbsent          ? notReached
                                      : c.held == Held::kTwoLookAlikes ? ambiguous
                                                                       : L"closed";
        EXPECT_EQ(status(), expected);
        if (!local && c.held == Held::kPartlyFilled) {
            // Still working at the gateway: listed outstanding with the 2 lots left open.
            long long open = 0;
            for (const ListedOrder& listed : session.List(false, 1))
                if (listed.number == number) open = listed.quantity;
            EXPECT_EQ(open, 2);
        }
        // Nothing sent again; a call that timed out asked the books at once.
        const int others = (local ? 0 : 1 + (c.held == Held::kTwoLookAlikes ? 1 : 0)) +
                           (c.held == Held::kWithdrawn ? 1 : 0);
        EXPECT_EQ(w.agent->CountCalls(L"placeOrder") - placesBefore, 1 + others);
        if (c.loss != Loss::kLinkDropped) {
            EXPECT_GE(w.agent->CountCalls(L"recoverOrders") - recoveriesBefore, 1);
        }
    }
}

// A window whose answer was lost closes on its own order only: not on another price's order,
// nor on a fill of a look-alike entered before it was sent.
TEST_F(SentRequests, AWindowClosesOnItsOwnOrdersReplyOnly) {
    Session s(*this);
    LibraryBooks& session = s.books;
    MainUXMessageHub& run = s.hub;
    const auto deliver = [&] {
        for (const PostedReply& r : session.DeliverAll()) run.onOrderUpdate(r.current);
    };
    // A look-alike resting before the send (1001), then the lost BUY 1 @20002 (1002).
    ASSERT_EQ(session.PlaceByHand(1, 20002, 1), "1001");
    deliver();
    session.SetFate(Fate::AnswerLost);
    Send(1, true, 1, 20002, 1);
    for (const auto& placed : session.TakeAnswers()) run.onOrderPlaced(*placed);
    ASSERT_EQ(run.progressWindows().size(), 1u);
    const std::vector<std::string> numbers = session.Numbers();
    ASSERT_EQ(numbers.back(), "1002");
    // Its own reply is held back by the broker; other orders' replies come first.
    const std::size_t ownReplies = session.Pending();
    std::vector<PostedReply> own;
    for (std::size_t i = 0; i < ownReplies; ++i) own.push_back(*session.DeliverNext());
    ASSERT_EQ(session.PlaceByHand(1, 20001, 1), "1003");  // another price
    deliver();
    EXPECT_EQ(run.progressWindows().size(), 1u) << "closed by another price's order";
    ASSERT_TRUE(session.Trade("1001", 1));  // the earlier look-alike fills
    deliver();
    EXPECT_EQ(run.progressWindows().size(), 1u) << "closed by an earlier look-alike's fill";
    // Its own reply cannot be told from a look-alike's entered since: the books settle it.
    for (const PostedReply& r : own) run.onOrderUpdate(r.current);
    EXPECT_EQ(run.progressWindows().size(), 1u) << "closed by a reply with no number known";
    session.RecoverLocal();
    session.RecoverForeign();
    run.onOrderRecovery(true);
    EXPECT_TRUE(run.progressWindows().empty()) << "its order in the books";
}

// A window whose answer was lost with the link is settled by the books only: a look-alike BUY
// entered elsewhere while the link is down (its own number, the same values) answers live, and
// the lost BUY's window stays; the recovery then finds two candidates and says so.
TEST_F(SentRequests, ALookAlikesLiveReplyNeverClosesAWindowWhoseAnswerWasLost) {
    Session s(*this);
    LibraryBooks& session = s.books;
    MainUXMessageHub& run = s.hub;
    session.SetFate(Fate::AnswerLost);
    Send(1, true, 1, 20001, 1);
    w.executor.onGatewayState(false, false);
    for (const auto& placed : session.TakeAnswers()) run.onOrderPlaced(*placed);
    ASSERT_EQ(run.progressWindows().size(), 1u);
    const auto window = s.made[0];
    session.DropPending();
    ASSERT_EQ(session.PlaceByHand(1, 20001, 1), "1002");
    for (const PostedReply& r : session.DeliverAll()) run.onOrderUpdate(r.current);
    ASSERT_EQ(run.progressWindows().size(), 1u) << "closed by a look-alike's reply";
    w.executor.onGatewayState(true, false);
    session.RecoverLocal();
    session.RecoverForeign();
    run.onOrderRecovery(true);
    ASSERT_EQ(run.progressWindows().size(), 1u);
    EXPECT_EQ(window->Label(kProgressStatusLabel)->text().toStdWString(),
              LoadLocalizedString(kTextOrderAmbiguous));
}

// "Not confirmed" says the link was lost whenever it went down after the send, though it is up
// again when the unknown answer is handled, or it drops while the window waits.
TEST_F(SentRequests, ALostAnswerSaysTheLinkWasLostWhenItWentDownAfterTheSend) {
    const std::wstring linkLost = LoadLocalizedString(kTextOrderNotConfirmed);
    for (bool backBeforeAnswer : {true, false}) {
        SCOPED_TRACE(backBeforeAnswer ? "back before the answer" : "down after the answer");
        Session s(*this);
        LibraryBooks& session = s.books;
        MainUXMessageHub& run = s.hub;
        session.SetFate(Fate::AnswerLost);
        Send(1, true, 1, 20003, 1);
        clock.ms += 1;
        if (backBeforeAnswer) {
            run.onGatewayState(false);
            run.onGatewayState(true);
        }
        for (const auto& placed : session.TakeAnswers()) run.onOrderPlaced(*placed);
        if (!backBeforeAnswer) run.onGatewayState(false);
        ASSERT_EQ(run.progressWindows().size(), 1u);
        EXPECT_EQ(s.made[0]->Label(kProgressStatusLabel)->text().toStdWString(), linkLost);
        session.DropPending();
    }
}

// A foreign place answers no order number; its order is told by what the books listed when it
// was sent. Its reply may be handled before its answer: the window still finds it, at once or at
// the next recovery, never taking it for an order listed before.
TEST_F(SentRequests, AForeignOrdersReplyBeforeItsAnswerEndsItsWindow) {
    for (bool recoverFirst : {false, true}) {
        SCOPED_TRACE(recoverFirst ? "a recovery before its reply is offered" : "its reply");
        Session s(*this);
        LibraryBooks& session = s.books;
        MainUXMessageHub& run = s.hub;
        auto& made = s.made;
        Send(1, false, 1, 70, 3);
        // Its reply reaches the books (and the hub) before the answer reaches the program.
        const auto replies = session.DeliverAll();
        ASSERT_FALSE(replies.empty());
        if (!recoverFirst)
            for (const PostedReply& r : replies) run.onOrderUpdate(r.current);
        for (const auto& placed : session.TakeAnswers()) run.onOrderPlaced(*placed);
        ASSERT_EQ(made.size(), 1u);
        if (recoverFirst) {
            session.RecoverForeign();
            run.onOrderRecovery(true);
        }
        EXPECT_TRUE(run.progressWindows().empty());
    }
}

// Whatever a progress window's status line says of a lost answer is shown whole: the window
// makes room for it (no line cut off at the window's edge, none elided).
TEST_F(SentRequests, TheStatusTextsOfALostAnswerFitTheirWindow) {
    Requests().Clear();
    const int texts[] = {kTextOrderNotConfirmed, kTextOrderNoAnswerInTime, kTextOrderNotReached,
                         kTextOrderAmbiguous};
    for (int id : texts) {
        const std::wstring text = LoadLocalizedString(id);
        SCOPED_TRACE(::vexa::platform::WideToUtf8(text));
        auto order = MakeApi<FakeSingleOrder>();
        order->action = 1;
        order->contractCode = L"HSIZ4";
        order->account = L"ACC1";
        order->side = 1u;
        order->price = 20000;
        order->quantity = 3u;
        OrderProgressReportFrm window(controller, w.executor,
                                      qmx::ZqSharedPtrT<api::ISingleOrder>(order.Get()), false,
                                      true, false);
        window.CreateModeless();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.ShowStatusText(text);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !window.isHidden(); }));
        QCoreApplication::processEvents();
        QLabel* label = window.Label(kProgressStatusLabel);
        ASSERT_EQ(label->text().toStdWString(), text);
        const QRect room = label->contentsRect();
        const QRect needed =
            QFontMetrics(label->font())
                .boundingRect(room, Qt::TextWordWrap | label->alignment(), label->text());
        EXPECT_LE(needed.height(), room.height()) << "lines cut off at the bottom";
        EXPECT_LE(needed.width(), room.width()) << "cut off at the side";
        // The label lies inside the window.
        EXPECT_TRUE(
            window.rect().contains(QRect(label->mapTo(&window, QPoint(0, 0)), label->size())));
        window.grab().save(QString::fromStdString(std::string(VEXA_SCREENSHOT_DIR) +
                                                  "/lost-answer-" + std::to_string(id) + ".png"));
        window.DestroyWindow();
    }
}

// A BUY 3 @20000 whose answer was lost (an earlier look-alike listed at its send) when the trader
// exits (or the program crashes): the exit names it; the next start's first answered recovery
// settles it from the books as the library lists them then, with the same rule, and tells what it
// became in one box, once. An ambiguous one stays so when one of its look-alikes is withdrawn
// meanwhile (it was ambiguous at the time): told once, it is no longer named at exit.
TEST_F(SentRequests, AnUnknownOutcomeAtExitIsSettledFromTheBooksAtTheNextStart) {
    const std::wstring head = LoadLocalizedString(kTextCarriedSettled);
    const std::wstring line = L"BUY 3 @ 20000 HSIZ4 ACC1: ";
    const auto with = [](int id, const std::wstring& number) {
        std::wstring text = LoadLocalizedString(id);
        text.replace(text.find(L"%1"), 2, number);
        return text;
    };
    struct Case {
        const char* what;
        Held held;
        bool withdrawnLookAlike;
        std::wstring told;
        // Started again at once; the gateway books it only after that start's first recovery.
        bool soon = false;
    };
    const Case cases[] = {
        {"working", Held::kWorking, false, with(kTextCarriedHeld, L"1002")},
        {"filled", Held::kFullyFilled, false, with(kTextCarriedFilled, L"1002")},
        {"nothing", Held::kAbsent, false, LoadLocalizedString(kTextCarriedNotReached)},
        {"two look-alikes", Held::kTwoLookAlikes, false,
         LoadLocalizedString(kTextCarriedAmbiguous)},
        {"two look-alikes, one withdrawn since", Held::kTwoLookAlikes, true,
         LoadLocalizedString(kTextCarriedAmbiguous)},
        {"booked late, started again at once", Held::kWorking, false,
         with(kTextCarriedHeld, L"1002"), true},
    };
    // What the exit question names (the main frame's text); the program then ends without
    // writing anything more, as after a crash.
    const auto exitAsked = [] { return Requests().DescribeUnknown(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s(*this);
        LibraryBooks& session = s.books;
        std::filesystem::remove(
            std::filesystem::path(JoinPath(controller.getUserFolder(), kUnansweredFileName)));
        const int placesBefore = w.agent->CountCalls(L"placeOrder");
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
        ASSERT_EQ(session.PlaceByHand(1, 20000, 3), "1001");
        for (const PostedReply& r : session.DeliverAll()) s.hub.onOrderUpdate(r.current);
        session.SetFate(c.held == Held::kAbsent ? Fate::NeverArrived
                        : c.soon                ? Fate::Late
                                                : Fate::AnswerLost);
        Send(1, true, 1, 20000, 3);
        w.executor.onGatewayState(false, false);
        for (const auto& placed : session.TakeAnswers()) s.hub.onOrderPlaced(*placed);
        session.DropPending();
        const std::wstring asked = exitAsked();
        EXPECT_NE(asked.find(L"BUY 3 @ 20000 HSIZ4 ACC1"), std::wstring::npos) << "told at exit";

        // The next start, long after (or at once): a new program, the gateway as it was left.
        if (!c.soon) clock.ms += kLateAnswerGraceMs;
        session.Restart();
        Requests().Clear();
        MainUXMessageHub next(controller, w.executor, nullptr);
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
        w.executor.onGatewayState(true, false);
        if (c.held == Held::kFullyFilled) {
            ASSERT_TRUE(session.Trade("1002", 3));
        }
        if (c.held == Held::kTwoLookAlikes) {
            ASSERT_EQ(session.PlaceByHand(1, 20000, 3), "1003");
        }
        if (c.withdrawnLookAlike) {
            session.SetFate(Fate::Answered);
            Send(3, true, 1, 20000, 3, L"1003");
            session.TakeAnswers();
        }
        session.DropPending();
        w.Shown().clear();
        const auto recover = [&] {
            session.RecoverLocal();
            session.RecoverForeign();
            next.onOrderRecovery(true);
            RunQueuedBoxes();
        };
        if (c.soon) {
            // Within the late answer's grace the books cannot tell yet: nothing is told, and
            // the recoveries go on.
            recover();
            EXPECT_TRUE(w.Shown().empty());
            EXPECT_TRUE(next.anyUnknown());
            ASSERT_EQ(session.BookLate(), "1002");
            session.DropPending();
            clock.ms += kLateAnswerGraceMs;
        }
        for (int recovery = 0; recovery < 2; ++recovery) recover();
        ASSERT_EQ(w.Shown().size(), 1u) << "one box, once";
        EXPECT_EQ(w.Shown()[0], head + L"\n" + line + c.told);
        EXPECT_FALSE(next.anyUnknown());
        const std::wstring again = exitAsked();
        EXPECT_EQ(again.find(L"BUY 3 @ 20000 HSIZ4 ACC1"), std::wstring::npos) << again;
        EXPECT_EQ(w.agent->CountCalls(L"placeOrder") - placesBefore,
                  1 + (c.withdrawnLookAlike ? 1 : 0))
            << "nothing sent again";
    }
}

// The hub's re-input of an amend, through the order service (as the program installs it).
struct ServiceAmends : PendingAmendSender {
    explicit ServiceAmends(OrderActionHelper& orders) : helper(orders) {}
    int SendPendingAmend(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                         std::optional<double> price, std::optional<double> stopPrice,
                         std::int32_t quantity) override {
        return helper.SendPendingAmend(order, price, stopPrice, quantity);
    }
    OrderActionHelper& helper;
};

// An amend of a working BUY 3 @20000 to @20010, by what became of its cancel and what withdrew
// the order: the new price goes only once its own cancel was accepted, or (its answer lost) the
// books show the order withdrawn by the program with no later cancel of it. A refused cancel is
// told and leaves nothing behind: a later withdrawal (the trader's own Cancel) places nothing.
// A cancel whose answer was lost and whose order the books past the grace still list working
// never reached the gateway: the amend is told not sent and dropped; one whose order the books
// list filled likewise, told so, at once. A dealer's withdrawal is never the amend's, nor is the
// trader's own later Cancel. A re-input the lost link could not carry goes once it is back.
TEST_F(SentRequests, AnAmendsNewPriceGoesOnlyAfterItsOwnCancel) {
    enum class Then {
        kNothing,
        kTraderCancels,    // the trader's own Cancel of the order (answered)
        kBooksTell,        // recoveries before and after the late answer's grace, then the
                           // trader's own Cancel
        kDealerWithdraws,  // a dealer withdraws the order before the cancel is answered
        kRepliesLost,      // the withdrawal's reply is lost too: only a recovery shows it
        kDealerUnheard,    // a dealer's withdrawal whose reply is lost, then a recovery
        kLinkLostReinput,  // the link is lost as the re-input goes, then back
        kFills,            // the market fills the order, then a recovery (within the grace)
        kFillsUnheard,     // the same, the fill's replies lost too
        kTraderFirst,      // the trader's own Cancel withdraws the order before the cancel is
                           // answered
    };
    struct Case {
        const char* what;
        Fate cancel;  // the amend's cancel
        Then then;
        bool replyFirst;  // the withdrawal's reply comes before the cancel's answer
        int reinputs;     // re-inputs sent, each at the new price
        bool placed;      // the books end with the order at the new price
        int told;         // what the trader hears of the amend (0: nothing)
    };
    const Case cases[] = {
        {"accepted", Fate::Answered, Then::kNothing, false, 1, true, 0},
        {"accepted, its withdrawal heard first", Fate::Answered, Then::kNothing, true, 1, true, 0},
        {"refused, then the trader's cancel", Fate::Refused, Then::kTraderCancels, false, 0, false,
         kTextAmendNotSent},
        {"answer lost, withdrawn by it", Fate::AnswerLost, Then::kNothing, false, 1, true, 0},
        {"never arrived (answer lost), then the trader's cancel", Fate::NeverArrived,
         Then::kTraderCancels, false, 0, false, kTextAmendWithdrawnByLaterCancel},
        {"never arrived, the books past the grace list it working", Fate::NeverArrived,
         Then::kBooksTell, false, 0, false, kTextAmendNotReached},
        {"answer lost, a dealer withdrew the order first", Fate::Held, Then::kDealerWithdraws,
         false, 0, false, kTextAmendWithdrawnByOther},
        {"accepted, the link lost under its re-input", Fate::Answered, Then::kLinkLostReinput,
         false, 2, true, 0},
        {"answer and withdrawal lost, the books show it withdrawn by it", Fate::AnswerLost,
         Then::kRepliesLost, false, 1, true, 0},
        {"answer lost, a dealer's withdrawal shown by the books only", Fate::Held,
         Then::kDealerUnheard, false, 0, false, kTextAmendWithdrawnByOther},
        {"answer lost, the trader's own cancel withdrew the order first", Fate::Held,
         Then::kTraderFirst, false, 0, false, kTextAmendWithdrawnByLaterCancel},
        {"never arrived, the order filled meanwhile", Fate::NeverArrived, Then::kFills, false, 0,
         false, kTextAmendOrderFilled},
        {"never arrived, the order filled unheard", Fate::NeverArrived, Then::kFillsUnheard, false,
         0, false, kTextAmendOrderFilled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceAmends amends(w.Helper());
        Session s(*this, &amends);
        LibraryBooks& session = s.books;
        w.Shown().clear();
        const auto deliver = [&s] { s.DeliverWithWithdrawals(); };
        const auto answer = [&s] { s.Answer(); };
        const auto recover = [&] {
            session.RecoverLocal();
            session.RecoverForeign();
            s.hub.onOrderRecovery(true);
        };
        // The trader's own Cancel of the order, answered.
        const auto traderCancels = [&] {
            session.SetFate(Fate::Answered);
            const auto still = session.Details(true, 1);
            ASSERT_EQ(still.size(), 1u);
            ASSERT_EQ(w.Helper().CancelOrder(still[0], false), 0);
            answer();
            deliver();
        };
        const auto working = RestingBuy(*this, s);
        ASSERT_EQ(working.size(), 1u);
        const std::string number = session.List(true, 1).at(0).number;
        const std::size_t sentBefore = w.SentOrders().size();

        if (c.then == Then::kLinkLostReinput)
            session.SetFates({c.cancel, Fate::NotSent});
        else
            session.SetFate(c.cancel);
        TestField price(L"20010"), current(L"3"), wanted(L"3");
        ASSERT_EQ(w.Helper().AmendOrder(working[0], price, nullptr, current, wanted), 0);
        if (c.then == Then::kDealerWithdraws || c.then == Then::kDealerUnheard) {
            // While the cancel is still on its way; the cancel then finds nothing open and its
            // answer is lost.
            ASSERT_TRUE(session.WithdrawByHand(number, "DLR01"));
            if (c.then == Then::kDealerWithdraws) deliver();
            session.Release(Fate::AnswerLost);
        }
        if (c.then == Then::kTraderFirst) {
            traderCancels();
            session.Release(Fate::AnswerLost);
        }
        if (c.then == Then::kRepliesLost || c.then == Then::kDealerUnheard) session.DropPending();
        if (c.replyFirst) deliver();
        answer();
        deliver();
        switch (c.then) {
            case Then::kNothing:
            case Then::kTraderFirst:
                break;
            case Then::kTraderCancels:
                traderCancels();
                break;
            case Then::kBooksTell: {
                // Before the grace the books cannot tell: nothing is told yet.
                recover();
                RunQueuedBoxes();
                EXPECT_EQ(std::count(w.Shown().begin(), w.Shown().end(),
                                     LoadLocalizedString(kTextAmendNotReached)),
                          0)
                    << "told before the books can tell";
                clock.ms += kLateAnswerGraceMs + 1;
                recover();
                traderCancels();
                break;
            }
            case Then::kDealerWithdraws:
            case Then::kRepliesLost:
            case Then::kDealerUnheard:
                recover();
                answer();
                deliver();
                break;
            case Then::kLinkLostReinput:
                // The main view hears the loss after the re-input was told not sent.
                w.executor.onGatewayState(false, false);
                s.hub.onGatewayState(false);
                session.SetFate(Fate::Answered);
                w.executor.onGatewayState(true, false);
                s.hub.onGatewayState(true);
                recover();
                answer();
                deliver();
                recover();
                break;
            case Then::kFills:
            case Then::kFillsUnheard:
                session.Price("HSIZ4", 19990);
                if (c.then == Then::kFills)
                    deliver();
                else
                    session.DropPending();
                recover();
                break;
        }
        // What went last is answered and listed.
        answer();
        deliver();
        RunQueuedBoxes();
        const auto sent = w.SentOrders();
        int reinputs = 0;
        for (std::size_t i = sentBefore; i < sent.size(); ++i)
            if (sent[i]->action == kRequestReinput) {
                ++reinputs;
                EXPECT_EQ(sent[i]->price, std::optional<double>(20010));
            }
        EXPECT_EQ(reinputs, c.reinputs);
        int atNewPrice = 0;
        for (const ListedOrder& row : session.List(true, 1)) atNewPrice += row.price == 20010;
        EXPECT_EQ(atNewPrice, c.placed ? 1 : 0) << "orders working at the new price";
        for (const int id : {kTextAmendNotSent, kTextAmendNotReached, kTextAmendWithdrawnByOther,
                             kTextAmendOrderFilled, kTextAmendWithdrawnByLaterCancel}) {
            EXPECT_EQ(std::count(w.Shown().begin(), w.Shown().end(), LoadLocalizedString(id)),
                      id == c.told ? 1 : 0)
                << "text " << id;
        }
    }
}

// An amend whose cancel withdrew the order and whose answer was lost, by when the order's
// withdrawal and the unknown answer are heard against the link's loss (the library may hand over
// the answer before the main view hears that the link is down): the link's loss never forgets the
// amend, and its new price goes once, after the link is back and the books were read, never into
// a link that cannot carry it. With the link up (the call timed out) it goes once the books were
// read. A session the gateway ended forgets it: a withdrawal heard after that places nothing.
TEST_F(SentRequests, AnAmendOutlivesTheLinkItsCancelAnswerWasLostWith) {
    struct Case {
        const char* what;
        bool linkLost;         // else the call timed out with the link up
        bool withdrawalFirst;  // heard before the link went down, else while it is down
        bool answerFirst;      // the unknown answer heard before the link's loss
        bool sessionEnded;     // the gateway ended the session (forced logout)
        bool placed;
    };
    const Case cases[] = {
        {"withdrawal, link lost, answer", true, true, false, false, true},
        {"withdrawal, answer, link lost", true, true, true, false, true},
        {"link lost, answer, withdrawal", true, false, false, false, true},
        {"answer, link lost, withdrawal", true, false, true, false, true},
        {"withdrawal, answer timed out", false, true, true, false, true},
        {"session ended, answer, withdrawal", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceAmends amends(w.Helper());
        Session s(*this, &amends);
        const auto working = RestingBuy(*this, s);
        ASSERT_EQ(working.size(), 1u);
        const std::size_t sentBefore = w.SentOrders().size();
        s.books.SetFate(Fate::AnswerLost);
        TestField price(L"20010"), current(L"3"), wanted(L"3");
        ASSERT_EQ(w.Helper().AmendOrder(working[0], price, nullptr, current, wanted), 0);
        if (c.withdrawalFirst) s.DeliverWithWithdrawals();
        // The library's link is gone: whatever goes now is told not sent.
        if (c.linkLost) s.books.SetFate(Fate::NotSent);
        if (c.answerFirst) s.Answer();  // the cancel's answer is unknown
        if (c.linkLost) {
            // As the main view hears the link's loss.
            w.executor.onGatewayState(false, c.sessionEnded);
            s.hub.onGatewayState(false, c.sessionEnded);
        }
        if (!c.answerFirst) s.Answer();
        if (!c.withdrawalFirst) s.DeliverWithWithdrawals();
        s.Answer();
        const std::size_t linkBack = w.SentOrders().size();
        s.books.SetFate(Fate::Answered);
        if (c.linkLost) {
            w.executor.onGatewayState(true, false);
            s.hub.onGatewayState(true);
        }
        s.books.RecoverLocal();
        s.books.RecoverForeign();
        s.hub.onOrderRecovery(true);
        s.Answer();
        s.DeliverWithWithdrawals();
        s.hub.onOrderRecovery(true);
        s.Answer();
        s.DeliverWithWithdrawals();
        const auto reinputs = [this](std::size_t from, std::size_t to) {
            std::vector<std::optional<double>> prices;
            const auto sent = w.SentOrders();
            for (std::size_t i = from; i < std::min(to, sent.size()); ++i)
                if (sent[i]->action == kRequestReinput) prices.push_back(sent[i]->price);
            return prices;
        };
        if (c.linkLost) {
            EXPECT_EQ(reinputs(sentBefore, linkBack), std::vector<std::optional<double>>{})
                << "sent into the lost link";
        }
        // The first request after the link's return may still meet the lost link (the kit's
        // fates run in send order): told not sent, the re-input goes again, once placed.
        for (const auto& sentPrice : reinputs(c.linkLost ? linkBack : sentBefore, SIZE_MAX)) {
            EXPECT_EQ(sentPrice, std::optional<double>(20010));
        }
        if (!c.placed) {
            EXPECT_EQ(reinputs(sentBefore, SIZE_MAX), std::vector<std::optional<double>>{});
        }
        int atNewPrice = 0;
        for (const ListedOrder& row : s.books.List(true, 1)) atNewPrice += row.price == 20010;
        EXPECT_EQ(atNewPrice, c.placed ? 1 : 0) << "orders working at the new price";
    }
}

// A request of each kind whose answer never came when the program ends (or crashes): the exit
// names it, the next start's first answered recovery (and, for a stop order request, its
// account's stop list) tells in one box, once, what the books say became of it, and nothing is
// sent at that start: an amend's new price is never placed by it.
TEST_F(SentRequests, AnEarlierRunsUnknownRequestOfAnyKindIsToldFromTheBooksAtTheNextStart) {
    enum class Kind {
        kCancel,         // the trader's Cancel of his working BUY 3 @20000 (order 1001)
        kAmendLinkDown,  // an amend of it to @20010; the withdrawal heard, the link then lost
        kAmendWaiting,   // the same; nothing heard before the link was lost
        kAmendAccepted,  // the same, its cancel answered accepted; the withdrawal heard after
        kForeignAmend,   // the same of a foreign BUY 3 @70 to @71
        kStopPlace,      // a stop BUY 1 @20110 (trigger 20100)
        kStopWithdraw,   // the withdrawal of that stop, placed and answered as 1001
        kApprove,        // a supervisor's decision on DEMO01's BUY 5 @20000 awaiting approval
        kReject,
    };
    enum class Then { kNothing, kFilled, kFired };  // at the gateway before the next start
    const auto text = [](int id, const std::wstring& number = {}) {
        std::wstring t = LoadLocalizedString(id);
        if (const auto at = t.find(L"%1"); at != std::wstring::npos) t.replace(at, 2, number);
        return t;
    };
    const std::wstring notPlaced = LoadLocalizedString(kTextCarriedAmendNotPlaced);
    struct Case {
        const char* what;
        Kind kind;
        Fate fate;
        Then then;
        std::wstring line;
        std::wstring told;
    };
    const std::wstring cancel = L"Cancel 1001 HSIZ4 ACC1",
                       amend = L"Amend 1001 to @ 20010 HSIZ4 ACC1",
                       stop = L"Stop BUY 1 @ 20110 HSIZ4 ACC1",
                       withdraw = L"Withdraw stop 1001 HSIZ4 ACC1";
    const Case cases[] = {
        {"cancel never arrived", Kind::kCancel, Fate::NeverArrived, Then::kNothing, cancel,
         text(kTextCarriedOrderWorking, L"1001")},
        {"cancel done, answer lost", Kind::kCancel, Fate::AnswerLost, Then::kNothing, cancel,
         text(kTextCarriedOrderWithdrawn, L"1001")},
        {"cancel never arrived, order filled since", Kind::kCancel, Fate::NeverArrived,
         Then::kFilled, cancel, text(kTextCarriedOrderFilled, L"1001")},
        {"amend waiting for the link", Kind::kAmendLinkDown, Fate::AnswerLost, Then::kNothing,
         amend, text(kTextCarriedOrderWithdrawn, L"1001") + notPlaced},
        {"amend accepted, waiting for the link", Kind::kAmendAccepted, Fate::Answered,
         Then::kNothing, amend, text(kTextCarriedOrderWithdrawn, L"1001") + notPlaced},
        {"amend waiting for the books", Kind::kAmendWaiting, Fate::NeverArrived, Then::kNothing,
         amend, text(kTextCarriedOrderWorking, L"1001") + notPlaced},
        {"foreign amend waiting for the books", Kind::kForeignAmend, Fate::NeverArrived,
         Then::kNothing, L"Amend 1001 to @ 71 CLF25 F-ACC1",
         text(kTextCarriedOrderWorking, L"1001") + notPlaced},
        {"stop placed, answer lost", Kind::kStopPlace, Fate::AnswerLost, Then::kNothing, stop,
         text(kTextCarriedStopsAlike, L"1001")},
        {"stop never arrived", Kind::kStopPlace, Fate::NeverArrived, Then::kNothing, stop,
         text(kTextCarriedStopNotPlaced)},
        {"stop withdrawal never arrived", Kind::kStopWithdraw, Fate::NeverArrived, Then::kNothing,
         withdraw, text(kTextCarriedStopStanding, L"1001")},
        {"stop withdrawn, answer lost", Kind::kStopWithdraw, Fate::AnswerLost, Then::kNothing,
         withdraw, text(kTextCarriedStopGone, L"1001")},
        {"stop withdrawal never arrived, stop fired since", Kind::kStopWithdraw, Fate::NeverArrived,
         Then::kFired, withdraw, text(kTextCarriedStopFired, L"1001")},
        {"approval never arrived", Kind::kApprove, Fate::NeverArrived, Then::kNothing,
         L"Approve 1001 HSIZ4 ACC1", text(kTextCarriedOrderAwaiting, L"1001")},
        {"approved, answer lost", Kind::kApprove, Fate::AnswerLost, Then::kNothing,
         L"Approve 1001 HSIZ4 ACC1", text(kTextCarriedOrderWorking, L"1001")},
        {"rejected, answer lost", Kind::kReject, Fate::AnswerLost, Then::kNothing,
         L"Reject 1001 HSIZ4 ACC1", text(kTextCarriedOrderRejected, L"1001")},
    };
    const auto sentCalls = [this] {
        return w.agent->CountCalls(L"placeOrder") + w.agent->CountCalls(L"approveOrder") +
               w.agent->CountCalls(L"rejectOrder");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool decision = c.kind == Kind::kApprove || c.kind == Kind::kReject;
        ServiceAmends amends(w.Helper());
        Session s(*this, &amends,
                  decision ? LibraryBooksOptions{.approvalAbove = 3, .supervisor = true}
                           : LibraryBooksOptions{});
        LibraryBooks& session = s.books;
        std::filesystem::remove(
            std::filesystem::path(JoinPath(controller.getUserFolder(), kUnansweredFileName)));
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
        // A stop BUY 1 @20110 that a trade at 20100 or above fires.
        const auto stopBuy = [&] {
            Send(kRequestPlaceStop, true, 1, 20110, 1, {}, [](FakeSingleOrder& order) {
                order.triggerContract = L"HSIZ4";
                order.stopPrice = 20100;
                order.stopCompareDirection = 1;
            });
        };
        const auto loseLink = [&] {
            w.executor.onGatewayState(false, false);
            s.hub.onGatewayState(false);
        };
        switch (c.kind) {
            case Kind::kCancel:
                ASSERT_EQ(RestingBuy(*this, s).size(), 1u);
                session.SetFate(c.fate);
                Send(kRequestCancel, true, 1, 20000, 3, L"1001");
                break;
            case Kind::kAmendLinkDown:
            case Kind::kAmendWaiting:
            case Kind::kAmendAccepted:
            case Kind::kForeignAmend: {
                const bool foreign = c.kind == Kind::kForeignAmend;
                if (foreign) {
                    Send(1, false, 1, 70, 3);
                    s.Answer();
                    s.DeliverWithWithdrawals();
                }
                const auto working = foreign ? session.Details(false, 1) : RestingBuy(*this, s);
                ASSERT_EQ(working.size(), 1u);
                session.SetFate(c.fate);
                TestField price(foreign ? L"71" : L"20010"), current(L"3"), wanted(L"3");
                ASSERT_EQ(w.Helper().AmendOrder(working[0], price, nullptr, current, wanted), 0);
                if (c.kind == Kind::kAmendLinkDown) s.DeliverWithWithdrawals();
                if (c.kind == Kind::kAmendAccepted) s.Answer();
                loseLink();
                if (c.kind == Kind::kAmendAccepted) s.DeliverWithWithdrawals();
                break;
            }
            case Kind::kStopPlace:
                session.SetFate(c.fate);
                stopBuy();
                break;
            case Kind::kStopWithdraw:
                stopBuy();
                for (const auto& placed : session.TakeAnswers()) s.hub.onStopOrderPlaced(*placed);
                ASSERT_EQ(session.Numbers().back(), "1001");
                session.SetFate(c.fate);
                Send(kRequestWithdrawStop, true, 1, 20110, 1, L"1001");
                break;
            case Kind::kApprove:
            case Kind::kReject: {
                ASSERT_EQ(session.PlaceByHand(1, 20000, 5), "1001");
                session.DeliverAll();
                session.RecoverLocal();
                const auto awaiting = session.Details(true, 3);
                ASSERT_EQ(awaiting.size(), 1u);
                session.SetFate(c.fate);
                // As the approval window sends it: noted once the agent took it.
                const int rc = c.kind == Kind::kApprove
                                   ? w.agent->approveOrder(L"v", L"ok", L"rec", awaiting[0], L"0")
                                   : w.agent->rejectOrder(L"v", L"no", L"rec", awaiting[0], L"0");
                ASSERT_EQ(rc, 0);
                Requests().NoteDecision(*awaiting[0], c.kind == Kind::kApprove);
                break;
            }
        }
        for (const auto& placed : session.TakeAnswers())
            (c.kind == Kind::kStopPlace || c.kind == Kind::kStopWithdraw)
                ? s.hub.onStopOrderPlaced(*placed)
                : s.hub.onOrderPlaced(*placed);
        session.DropPending();
        RunQueuedBoxes();
        const std::wstring asked = Requests().DescribeUnknown();
        EXPECT_NE(asked.find(c.line), std::wstring::npos) << "told at exit: " << asked;

        // The next start, long after: a new program, the gateway as it was left.
        clock.ms += kLateAnswerGraceMs;
        if (c.then == Then::kFilled) {
            ASSERT_TRUE(session.Trade("1001", 3));
        }
        if (c.then == Then::kFired) session.Price("HSIZ4", 20100);
        session.Restart();
        Requests().Clear();
        const int sentBefore = sentCalls();
        MainUXMessageHub next(controller, w.executor, &amends);
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
        w.executor.onGatewayState(true, false);
        session.DropPending();
        w.Shown().clear();
        for (int recovery = 0; recovery < 2; ++recovery) {
            session.RecoverLocal();
            session.RecoverForeign();
            next.onOrderRecovery(true);
            for (const auto& query : session.TakeStopQueries())
                next.onStopOrderResult(*session.RecoverStops("ACC1", query.cookie));
            RunQueuedBoxes();
        }
        EXPECT_EQ(w.Shown().size(), 1u) << "one box, once";
        if (w.Shown().empty()) continue;
        EXPECT_EQ(w.Shown()[0],
                  LoadLocalizedString(kTextCarriedSettled) + L"\n" + c.line + L": " + c.told);
        EXPECT_FALSE(next.anyUnknown());
        EXPECT_EQ(Requests().DescribeUnknown().find(c.line), std::wstring::npos);
        EXPECT_EQ(sentCalls(), sentBefore) << "nothing sent at the next start";
    }
}

// A supervisor's decision gets no answer of its own: it is named at exit only while neither its
// order's reply nor the books a recovery brought show the order decided.
TEST_F(SentRequests, ADecisionTheBooksShowCarriedOutIsNotNamedAtExit) {
    struct Case {
        const char* what;
        bool replyHeard;  // else the reply is lost and a recovery brings the books
    };
    for (const Case& c : {Case{"its order's reply", true}, Case{"a recovery", false}}) {
        SCOPED_TRACE(c.what);
        Session s(*this, nullptr, LibraryBooksOptions{.approvalAbove = 3, .supervisor = true});
        LibraryBooks& session = s.books;
        ASSERT_EQ(session.PlaceByHand(1, 20000, 5), "1001");
        session.DeliverAll();
        session.RecoverLocal();
        const auto awaiting = session.Details(true, 3);
        ASSERT_EQ(awaiting.size(), 1u);
        ASSERT_EQ(w.agent->approveOrder(L"v", L"ok", L"rec", awaiting[0], L"0"), 0);
        Requests().NoteDecision(*awaiting[0], true);
        EXPECT_NE(Requests().DescribeUnknown().find(L"Approve 1001"), std::wstring::npos)
            << "not known yet";
        if (c.replyHeard) {
            for (const PostedReply& r : session.DeliverAll()) s.hub.onOrderUpdate(r.current);
        } else {
            session.DropPending();
            session.RecoverLocal();
            s.hub.onOrderRecovery(true);
        }
        EXPECT_EQ(Requests().DescribeUnknown(), L"");
    }
}

}  // namespace
}  // namespace vexa_test
