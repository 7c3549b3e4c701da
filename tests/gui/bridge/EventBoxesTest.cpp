// Boxes about events: a handler of an event sent from another thread never waits on the user
// there. What it tells or asks shows once the delivery has returned, one box at a time in order,
// and events keep coming while a box is open. A box run at once inside a delivery is refused and
// reported.
#include <gtest/gtest.h>

#include <QDialog>
#include <future>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "StubWindows.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"

namespace {

using namespace dorvane::vexa::frontend;
using vexa_test::PumpUntil;
using vexa_test::StubWindow;
using namespace std::chrono_literals;

constexpr unsigned kEvent = kWmUser + 7;
constexpr unsigned kPrice = kWmUser + 8;

// Notes every box; while one is "open" it runs `whileOpen`, as a box's own event loop would.
struct NotingPresenter final : UserMessagePresenter {
    int messageBoxOk(const std::wstring&, const std::wstring& text) override {
        return Open(L"tell " + text, kIdOk);
    }
    int messageBoxYesNo(const std::wstring&, const std::wstring& text) override {
        return Open(L"ask " + text, kIdYes);
    }
    int confirmDialog(const std::wstring& text) override {
        return Open(L"confirm " + text, yesToConfirm ? kIdYes : kIdCancel);
    }
    int infoDialog(const std::wstring& text) override { return Open(L"info " + text, kIdYes); }
    int Open(std::wstring what, int answer) {
        boxes.push_back(std::move(what));
        ++open;
        if (open > 1) nested = true;
        if (whileOpen) whileOpen();
        --open;
        return answer;
    }
    std::vector<std::wstring> boxes;
    std::function<void()> whileOpen;
    bool yesToConfirm = true;
    int open = 0;
    bool nested = false;
};

class EventBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        previousPresenter_ = SetUserMessagePresenter(&presenter_);
        SetBoxRouter(&router_);
        previousReporter_ = SetModalInDeliveryReporter(
            [this](const std::wstring& what) { reported_.push_back(what); });
    }
    void TearDown() override {
        SetModalInDeliveryReporter(previousReporter_);
        SetBoxRouter(nullptr);
        SetUserMessagePresenter(previousPresenter_);
    }
    // Sends `message` from another thread, as the notification thread delivers an event, and
    // pumps until the sender got its answer.
    bool Deliver(StubWindow& window, unsigned message, WParam wParam = 0) {
        auto sender = std::async(std::launch::async, [&] {
            return router_.sendMessage(window.handle(), message, wParam, 0);
        });
        return PumpUntil(router_, [&] { return sender.wait_for(0s) == std::future_status::ready; });
    }

    MessageRouter router_;
    NotingPresenter presenter_;
    UserMessagePresenter* previousPresenter_ = nullptr;
    ModalInDeliveryReporter previousReporter_;
    std::vector<std::wstring> reported_;
};

TEST_F(EventBoxes, OnlyASendFromAnotherThreadIsADelivery) {
    StubWindow window(router_);
    std::vector<bool> seen;
    window.onMessage = [&](unsigned, WParam, LParam) -> LResult {
        seen.push_back(router_.inDelivery());
        return 0;
    };
    router_.sendMessage(window.handle(), kEvent, 0, 0);  // on the GUI thread: a direct call
    router_.postMessage(window.handle(), kEvent, 0, 0);
    router_.postTask([&] { seen.push_back(router_.inDelivery()); });
    router_.processPending();
    ASSERT_TRUE(Deliver(window, kEvent));
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, true}));
    EXPECT_FALSE(router_.inDelivery());
}

TEST_F(EventBoxes, ADeliveryByAnyRouterIsOne) {
    // Tests and the program's parts may each run a router of their own on the GUI thread.
    MessageRouter other;
    StubWindow window(other);
    bool seen = false;
    window.onMessage = [&](unsigned, WParam, LParam) -> LResult {
        seen = InEventDelivery();
        return 0;
    };
    auto sender = std::async(std::launch::async,
                             [&] { return other.sendMessage(window.handle(), kEvent, 0, 0); });
    ASSERT_TRUE(PumpUntil(other, [&] { return sender.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(InEventDelivery());
}

TEST_F(EventBoxes, ABoxAskedInADeliveryShowsAfterItAndItsAnswerGoesOn) {
    StubWindow window(router_);
    std::vector<std::wstring> answers;
    std::size_t shownInDelivery = 0;
    window.onMessage = [&](unsigned, WParam, LParam) -> LResult {
        const std::size_t before = presenter_.boxes.size();
        ShowMessageLater(L"filled", [&] { answers.push_back(L"told"); });
        AskYesNoLater(L"withdraw?", [&](bool yes) { answers.push_back(yes ? L"yes" : L"no"); });
        ShowConfirmDialogLater(L"send?",
                               [&](bool yes) { answers.push_back(yes ? L"sent" : L"kept"); });
        shownInDelivery = presenter_.boxes.size() - before;
        return 0;
    };
    presenter_.yesToConfirm = false;
    ASSERT_TRUE(Deliver(window, kEvent));
    EXPECT_EQ(shownInDelivery, 0u) << "a box ran inside the delivery";
    ASSERT_TRUE(PumpUntil(router_, [&] { return answers.size() == 3; }));
    EXPECT_EQ(presenter_.boxes,
              (std::vector<std::wstring>{L"tell filled", L"ask withdraw?", L"confirm send?"}));
    EXPECT_EQ(answers, (std::vector<std::wstring>{L"told", L"yes", L"kept"}));
    EXPECT_TRUE(reported_.empty());
}

TEST_F(EventBoxes, EventsKeepComingWhileABoxIsOpenAndTheNextBoxWaitsItsTurn) {
    StubWindow window(router_);
    StubWindow prices(router_);
    window.onMessage = [&](unsigned, WParam wParam, LParam) -> LResult {
        ShowMessageLater(L"box " + std::to_wstring(wParam));
        return 0;
    };
    // While the first box is open, a price and another event's box come through its own loop.
    bool delivered = false;
    presenter_.whileOpen = [&] {
        if (presenter_.boxes.size() != 1) return;
        delivered = Deliver(prices, kPrice) && Deliver(window, kEvent, 2);
    };
    ASSERT_TRUE(Deliver(window, kEvent, 1));
    ASSERT_TRUE(PumpUntil(router_, [&] { return presenter_.boxes.size() == 2; }));
    EXPECT_TRUE(delivered) << "an event waited on the open box";
    EXPECT_EQ(prices.Count(kPrice), 1u);
    EXPECT_FALSE(presenter_.nested) << "a second box opened over the first";
    EXPECT_EQ(presenter_.boxes, (std::vector<std::wstring>{L"tell box 1", L"tell box 2"}));
}

TEST_F(EventBoxes, ABoxRunAtOnceInADeliveryIsRefusedAndReported) {
    vexa_test::TestApp();
    StubWindow window(router_);
    struct Case {
        const char* name;
        std::function<bool()> ask;  // the answer the handler got
        bool answer;
    };
    QDialog dialog;
    dialog.setWindowTitle("Orders information");
    const Case cases[] = {
        {"message", [] { return ShowMessage(L"m") == kIdOk; }, true},
        {"question", [] { return AskYesNo(L"q"); }, false},
        {"confirmation", [] { return ShowConfirmDialog(L"c"); }, false},
        {"dialog", [&] { return window_kit::RunModal(dialog) == QDialog::Accepted; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported_.clear();
        bool answer = !c.answer;
        window.onMessage = [&](unsigned, WParam, LParam) -> LResult {
            answer = c.ask();
            return 0;
        };
        ASSERT_TRUE(Deliver(window, kEvent));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(reported_.size(), 1u);
        EXPECT_FALSE(dialog.isVisible());
    }
    // The message is still told, once the delivery has returned; nothing else is.
    EXPECT_TRUE(PumpUntil(router_, [&] { return !presenter_.boxes.empty(); }));
    router_.processPending();
    EXPECT_EQ(presenter_.boxes, (std::vector<std::wstring>{L"tell m"}));
}

TEST_F(EventBoxes, ALoopLeftInsideADeliveryHoldsTheQueueWithoutSpinning) {
    StubWindow window(router_);
    StubWindow other(router_);
    other.onMessage = [&](unsigned, WParam, LParam) -> LResult {
        ShowMessageLater(L"later");
        return 0;
    };
    // A modal loop that should not be here (a dialog run past the refusal): another event comes
    // through it and queues a box, whose turn must wait for the first delivery to return.
    std::promise<void> loopEnded;
    window.onMessage = [&](unsigned, WParam, LParam) -> LResult {
        if (Deliver(other, kEvent)) router_.processPending();
        EXPECT_TRUE(presenter_.boxes.empty()) << "a box ran inside the delivery";
        loopEnded.set_value();
        return 0;
    };
    // A queue that spins never gives the loop back: the router is shut down to end the test.
    auto watchdog = std::async(std::launch::async, [&, ended = loopEnded.get_future()] {
        const bool inTime = ended.wait_for(10s) == std::future_status::ready;
        if (!inTime) router_.shutdown();
        return inTime;
    });
    ASSERT_TRUE(Deliver(window, kEvent));
    EXPECT_TRUE(watchdog.get()) << "the box queue spun inside the delivery";
    EXPECT_TRUE(PumpUntil(router_, [&] { return !presenter_.boxes.empty(); }));
    EXPECT_EQ(presenter_.boxes, (std::vector<std::wstring>{L"tell later"}));
}

TEST_F(EventBoxes, WithoutARouterQueuedBoxesWaitUntilRun) {
    SetBoxRouter(nullptr);
    ShowMessageLater(L"a");
    ShowMessageLater(L"b");
    EXPECT_TRUE(presenter_.boxes.empty());
    EXPECT_EQ(RunQueuedBoxes(), 2);
    EXPECT_EQ(presenter_.boxes, (std::vector<std::wstring>{L"tell a", L"tell b"}));
    // Another router drops what the last one queued.
    ShowMessageLater(L"c");
    SetBoxRouter(&router_);
    EXPECT_EQ(RunQueuedBoxes(), 0);
}

}  // namespace
