// The order book in the program, in-process over the real libraries: the application object
// with its real windows (offscreen), libVEXAApi.so, vexa-gatewaysim and a private mosquitto
// started as the demo starts them (scripts/vexa-peers.sh). Orders go in through the agent or
// the pages' own buttons and come back through the broker into the local panel's lists.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "EndToEnd.h"
#include "QtTestApp.h"
#include "gui/common/ApiViews.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/orderbook/ApprovalRules.h"
#include "gui/orderbook/OrderBookPages.h"
#include "gui/orderbook/OrderBookWindows.h"
#include "gui/orderbook/StopLimitPage.h"
#include "gui/orders/windows/OrderAmendFrm.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/MainViewRules.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginFrm.h"

namespace dorvane::vexa::frontend {
namespace {

namespace fs = std::filesystem;
using namespace vexa_test;

// The row of `list` with a cell reading `text`; -1 when none.
int RowWith(CListCtrlEx& list, const std::wstring& text) {
    for (int row = 0; row < list.GetItemCount(); ++row)
        for (int col = 0; col < list.GetColumnCount(); ++col)
            if (list.GetItemText(row, col) == text) return row;
    return -1;
}

class OrderBookEndToEnd : public PeersEndToEnd {
protected:
    void SetUp() override {
        PeersEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(Start(app_));
        for (QWidget* w : app_.mainView()->findChildren<QWidget*>()) {
            auto* panel = dynamic_cast<OrderPanelPage*>(w);
            if (panel != nullptr && panel->rules().local()) local_ = panel;
        }
        ASSERT_NE(local_, nullptr);
        agent_ = app_.executor().getAgent();
        ASSERT_EQ(agent_->getContract(L"HSIZ6", std::addressof(contract_)), 0);
    }
    void TearDown() override {
        if (app_.mainFrame() != nullptr) {
            EXPECT_TRUE(app_.mainFrame()->close());
        }
        app_.ExitInstance();
        PeersEndToEnd::TearDown();
    }

    // A local order placed through the agent; its number once the gateway has it.
    std::wstring Place(const wchar_t* account, int side, double price, int quantity) {
        qmx::ZqSharedPtrT<api::ISingleOrder> order;
        EXPECT_EQ(agent_->createSingleOrder(contract_, std::addressof(order)), 0);
        if (!order) return {};
        order->setAction(1);
        order->setAccount(account);
        order->setQuantity(quantity);
        order->setSide(side);
        order->setOrderType(2);
        order->setPrice(price);
        EXPECT_EQ(agent_->placeOrder(order, 1), 0);
        std::wstring number;
        vexa_test::ProcessEventsUntil(
            [&] {
                number = NumberOf(account, price, quantity);
                return !number.empty();
            },
            20000);
        return number;
    }
    // The number of the agent's order of `account` at `price` for `quantity` lots, in any list.
    std::wstring NumberOf(const std::wstring& account, double price, int quantity) {
        for (int kind = 0; kind < 4; ++kind) {
            qmx::ZqSharedPtrT<api::IOrderDetailView> list;
            if (agent_->queryOrders(true, kind, std::addressof(list)) != 0 || !list) continue;
            for (std::uint32_t i = 0; i < list->count(); ++i) {
                qmx::ZqSharedPtrT<api::IOrderDetail> detail;
                if (list->item(i, std::addressof(detail)) != 0 || !detail) continue;
                const ApiOrderView view(detail);
                if (view.getAccountId().value_or(L"") == account && view.getPrice() == price &&
                    view.getQuantity() == quantity)
                    return TextOrEmpty(detail->getOrderNumber());
            }
        }
        return {};
    }
    qmx::ZqSharedPtrT<api::IOrderDetail> Detail(const std::wstring& number) {
        for (int kind = 0; kind < 4; ++kind) {
            qmx::ZqSharedPtrT<api::IOrderDetailView> list;
            if (agent_->queryOrders(true, kind, std::addressof(list)) != 0 || !list) continue;
            for (std::uint32_t i = 0; i < list->count(); ++i) {
                qmx::ZqSharedPtrT<api::IOrderDetail> detail;
                if (list->item(i, std::addressof(detail)) == 0 && detail &&
                    TextOrEmpty(detail->getOrderNumber()) == number)
                    return detail;
            }
        }
        return {};
    }
    CListCtrlEx& Working() { return local_->Page(0)->view().list(); }
    CListCtrlEx& Pending() { return local_->Page(1)->view().list(); }
    CListCtrlEx& Done() { return local_->DoneList().list(); }
    static bool Listed(CListCtrlEx& list, const std::wstring& number) {
        return RowWith(list, number) >= 0;
    }
    static std::string Tail() {
        std::ifstream in(dir_ / "sim.out");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::string tail;
        for (std::size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i)
            tail += lines[i].substr(0, 300) + "\n";
        return tail;
    }
    // The simulator's record lines of the requests with that Tag.
    static std::vector<std::string> Requests(int tag) { return SimRequests(dir_, tag); }

    CVEXAApp app_;
    OrderPanelPage* local_ = nullptr;
    qmx::ZqSharedPtrT<api::IAgent> agent_;
    qmx::ZqSharedPtrT<api::IContract> contract_;
};

// A resting buy shows in Working and moves to the done list when the market comes down to it;
// another is cancelled from the panel's Cancel through the amend window.
TEST_F(OrderBookEndToEnd, WorkingOrderFillsIntoDoneAndOneIsCancelledFromThePanel) {
    const std::wstring filled = Place(L"A12345", 1, 10007, 1);
    const std::wstring cancelled = Place(L"A12345", 1, 10001, 1);
    ASSERT_FALSE(filled.empty());
    ASSERT_FALSE(cancelled.empty());
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return Listed(Working(), filled) && Listed(Working(), cancelled); }, 20000))
        << "working rows: " << Working().GetItemCount();
    EXPECT_FALSE(Listed(Done(), filled));

    // The market touches 10007 once: the first buy fills, the second rests.
    ASSERT_EQ(Run("push " + dir_.string() + " price HSIZ6 10007"), 0);
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return !Listed(Working(), filled) && Listed(Done(), filled); }, 20000))
        << "working " << Listed(Working(), filled) << ", done " << Listed(Done(), filled);
    EXPECT_TRUE(Listed(Working(), cancelled));

    // Cancel with the row chosen: the amend window opens to cancel; its Cancel withdraws.
    ShowOnlyRunner runner;
    local_->tabs()->setCurrentIndex(0);
    const int row = RowWith(Working(), cancelled);
    ASSERT_GE(row, 0);
    const QRect cell = Working().visualRect(Working().model()->index(row, 1));
    QTest::mouseClick(Working().viewport(), Qt::LeftButton, {}, cell.center());
    const std::size_t cancels = Requests(153).size();
    local_->Button(1073)->click();
    auto* amend = TopLevel<OrderAmendFrm>();
    ASSERT_NE(amend, nullptr);
    amend->Button(1227)->click();
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return !Listed(Working(), cancelled) && Listed(Done(), cancelled); }, 20000));
    EXPECT_EQ(Requests(153).size(), cancels + 1);
}

// DEMO01 supervises: an order over 100 lots waits for approval; the approval window, filled
// from live queries, approves one (it fills at once) and rejects another.
TEST_F(OrderBookEndToEnd, ApprovalWindowApprovesAndRejectsAWaitingOrder) {
    const std::wstring approved = Place(L"A12345", 1, 27001, 150);
    const std::wstring rejected = Place(L"A12345", 1, 10011, 120);
    ASSERT_FALSE(approved.empty());
    ASSERT_FALSE(rejected.empty());
    // DEMO01 is an AE (user type 2): its panel has no Need Approval tab, so the waiting orders
    // are in neither of its lists; the approval window opens on them as that tab would.
    for (const std::wstring& number : {approved, rejected}) {
        const auto detail = Detail(number);
        ASSERT_TRUE(detail);
        EXPECT_EQ(TextOrEmpty(detail->getStatus()), L"PA");
        EXPECT_FALSE(Listed(Working(), number));
        EXPECT_FALSE(Listed(Pending(), number));
    }

    const auto decide = [&](const std::wstring& number, bool approve) {
        app_.controller().popups().showLocalOrderApprovalWizardFrm(Detail(number), 0);
        auto* window = TopLevel<LocalOrderApprovalWizardFrm>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Value(approval::kOrderNo)->text().toStdWString(), number);
        // The balance answer arrives from the gateway.
        ASSERT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return window->Value(approval::kEquity)->text() != QStringLiteral("-"); },
            20000));
        const std::size_t before = Requests(130).size() + Requests(131).size();
        if (approve) {
            window->Combo(approval::kApproveReasons)->setCurrentIndex(1);
            window->Button(approval::kApprove)->click();
        } else {
            window->Combo(approval::kRejectReasons)->setCurrentIndex(1);
            window->Button(approval::kReject)->click();
        }
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return Requests(130).size() + Requests(131).size() > before; }, 20000))
            << Tail();
    };
    decide(approved, true);
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return !Listed(Pending(), approved) && Listed(Done(), approved); }, 20000));
    decide(rejected, false);
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return !Listed(Pending(), rejected) && Listed(Done(), rejected); }, 20000));
    const auto detail = Detail(rejected);
    ASSERT_TRUE(detail);
    EXPECT_EQ(TextOrEmpty(detail->getStatus()), L"RJ");
}

// The stop-limit page: a stop order added from its fields lists; Cancel withdraws it at the
// gateway (the page has no status column: the row stays).
TEST_F(OrderBookEndToEnd, StopLimitOrderAddedListedAndWithdrawn) {
    StopLimitPage* page = nullptr;
    app_.mainView()->OnEventMessage(WM_VEXA_MAIN_SELECT_CONTRACT,
                                    reinterpret_cast<WParam>(L"HSIZ6"), 0);
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] {
        page = Child<StopLimitPage>(*app_.mainView());
        return page != nullptr;
    }));
    const int before = page->list().GetItemCount();
    page->Edit(1740)->setText(QStringLiteral("HSIZ6"));
    page->Edit(1741)->setText(QStringLiteral("40000"));  // far above: it waits
    page->Combo(1140)->setEditText(QStringLiteral("A12345"));
    page->Edit(1194)->setText(QStringLiteral("1"));
    page->Edit(1195)->setText(QStringLiteral("2"));
    page->Combo(1742)->setCurrentIndex(0);
    page->Button(1686)->click();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return page->list().GetItemCount() == before + 1; }, 20000))
        << "rows " << page->list().GetItemCount() << ", told "
        << (presenter_.shown.empty()
                ? std::string()
                : QString::fromStdWString(presenter_.shown.back()).toStdString())
        << "\n"
        << Tail();
    EXPECT_EQ(RowWith(page->list(), L"A12345"), before);

    // Cancel with the row chosen withdraws it at the gateway; the list follows.
    const QRect cell = page->list().visualRect(page->list().model()->index(before, 1));
    QTest::mouseClick(page->list().viewport(), Qt::LeftButton, {}, cell.center());
    const std::size_t withdrawals = Requests(107).size();
    page->Button(1687)->click();
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return Requests(107).size() == withdrawals + 1; }, 20000))
        << Tail();
    EXPECT_NE(Requests(107).back().find("\"A12345\""), std::string::npos) << Requests(107).back();
}

}  // namespace
}  // namespace dorvane::vexa::frontend
