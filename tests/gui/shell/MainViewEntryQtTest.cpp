// The main view's "Enter Order" group on the offscreen platform over the fake agent and the real
// order service, driven as a user drives it: the account box typed into and picked from, Enter
// pressed, the code edits typed, BUY and "Quick Open" clicked with the mouse.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "BoxDrill.h"
#include "OrderTestSupport.h"
#include "QtTestApp.h"
#include "StubWindows.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ButtonEx.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

template <typename W>
W* Control(QWidget& root, int id) {
    return root.findChild<W*>(QString::number(id));
}

// Picks entry `index` from the box's drop-down list with the mouse.
void PickFromList(QComboBox& combo, int index) {
    combo.showPopup();
    QAbstractItemView* list = combo.view();
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->isVisible(); }));
    const QRect item = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !list->isVisible(); }));
}

// Clicks into the box's edit, selects what it shows and types over it.
void TypeOver(QComboBox& combo, const char* text) {
    QTest::mouseClick(combo.lineEdit(), Qt::LeftButton);
    QTest::keyClick(combo.lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(combo.lineEdit(), text);
}

// The order world with a controller holding its profile, three quick-search accounts listed out
// of order (ACC9 is known to the agent but not listed), and the main view over them.
class MainViewEntry : public ::testing::Test {
protected:
    MainViewEntry() {
        TestApp();
        w.agent->AddAccount(L"ACC2");
        w.agent->AddAccount(L"ACC3");
        w.agent->AddAccount(L"ACC9");
        AccountQuickSearchTable& table = controller.getAccountQuickSearchTable();
        table.add(L"zed", L"ACC3", L"");
        table.add(L"bob", L"ACC1", L"");
        table.add(L"ann", L"ACC2", L"");
        w.executor.subscribe(accounts.handle(), kEventAccountChanged);
        // BUY and SELL reach the program's order service.
        OrderActionHelper::Create(&w.host, &w.executor);
    }
    ~MainViewEntry() override { OrderActionHelper::Destroy(); }

    // Local trading as given; every other right.
    void Start(bool localTrading = true) {
        w.profile->permissions = {1, 1, 1, localTrading ? std::uint8_t{1} : std::uint8_t{0}, 1};
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
        frame = std::make_unique<CMainFrame>(controller, w.executor);
        view = new CVEXAView(controller, w.executor, {});
        frame->setView(view);
        view->OnInitialUpdate();
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(ProcessEventsUntil([&] { return frame->isActiveWindow(); }));
    }
    QComboBox& Account() { return *Control<QComboBox>(*view, kCtlAccount); }
    QLineEdit& Edit(int id) { return *Control<QLineEdit>(*view, id); }
    CButtonEx& Button(int id) { return *Control<CButtonEx>(*view, id); }
    // The accounts broadcast since the last call.
    std::vector<std::wstring> Broadcasts() {
        std::vector<std::wstring> texts;
        for (const auto& m : accounts.Received())
            if (m.message == WM_VEXA_ACCOUNT_CHANGED) texts.push_back(m.text);
        accounts.Clear();
        return texts;
    }

    TempDir data;
    TempDir config;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", config.path().string()};
    OrderWorld w;
    ApplicationController controller;
    StubWindow accounts{w.router};
    std::unique_ptr<CMainFrame> frame;
    CVEXAView* view = nullptr;
};

TEST_F(MainViewEntry, AccountBoxListsSortedTakesTypedTextAndBroadcastsAPickOnce) {
    Start();
    QComboBox& account = Account();
    // Several accounts: the box starts empty, its list in order.
    EXPECT_EQ(account.currentText(), QString());
    ASSERT_EQ(account.count(), 3);
    EXPECT_EQ(account.itemText(0), QStringLiteral("ACC1"));
    EXPECT_EQ(account.itemText(1), QStringLiteral("ACC2"));
    EXPECT_EQ(account.itemText(2), QStringLiteral("ACC3"));
    Broadcasts();

    // A pick from the list is broadcast once.
    PickFromList(account, 1);
    EXPECT_EQ(account.currentText(), QStringLiteral("ACC2"));
    EXPECT_EQ(Broadcasts(), (std::vector<std::wstring>{L"ACC2"}));

    // Typed over the picked entry, in lower case: each key's text is broadcast, and Enter
    // takes what was typed, not the entry picked before.
    TypeOver(account, "acc9");
    EXPECT_EQ(account.currentText(), QStringLiteral("ACC9"));
    QTest::keyClick(account.lineEdit(), Qt::Key_Return);
    const std::vector<std::wstring> typed = Broadcasts();
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(typed.back(), L"ACC9");
    EXPECT_EQ(account.currentText(), QStringLiteral("ACC9"));
    EXPECT_TRUE(w.Shown().empty());

    // BUY trades the account the box shows.
    QTest::keyClicks(&Edit(kCtlOrderCode), "HSIZ4");
    Edit(kCtlPrice).setText(QStringLiteral("20000"));
    Edit(kCtlQuantity).setText(QStringLiteral("1"));
    QTest::mouseClick(&Button(kCtlBuy), Qt::LeftButton);
    ASSERT_EQ(w.SentCount(), 1) << (w.Shown().empty()
                                        ? std::string()
                                        : QString::fromStdWString(w.Shown().back()).toStdString());
    EXPECT_EQ(w.SentOrders().back()->account.value, std::optional<std::wstring>(L"ACC9"));

    // A nick name typed after a pick becomes its account.
    PickFromList(account, 2);
    TypeOver(account, "bob");
    QTest::keyClick(account.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(account.currentText(), QStringLiteral("ACC1"));
    EXPECT_EQ(Broadcasts().back(), L"ACC1");
}

// The drill every account box passes: capitals as typed, nothing completed, nothing picked by
// leaving, the list sorted ignoring case.
TEST_F(MainViewEntry, AccountBoxIsASortedUpperCaseBoxTakingWhatIsTyped) {
    for (const wchar_t* id : kDrillAccounts)
        controller.getAccountQuickSearchTable().add(L"", id, L"");
    Start();
    ExpectAccountBox(Account(), Edit(kCtlQuantity), true,
                     QStringList{"AA3", "AB12", "ACC1", "ACC2", "ACC3", "ZZ1"});
}

TEST_F(MainViewEntry, BuyAndSellNeverSilentForAContractTheUserMayNotTrade) {
    auto shortCode = w.agent->AddContract(L"HK5", true);
    shortCode->tradable = true;
    Start(/*localTrading=*/false);
    TypeOver(Account(), "ACC1");
    Edit(kCtlPrice).setText(QStringLiteral("20000"));
    Edit(kCtlQuantity).setText(QStringLiteral("1"));

    // A local code the user may not trade: the buttons go grey as it is typed.
    QTest::keyClicks(&Edit(kCtlOrderCode), "HSIZ4");
    EXPECT_FALSE(Button(kCtlBuy).isEnabled());
    EXPECT_FALSE(Button(kCtlSell).isEnabled());
    // A foreign one the user may trade (a short code is checked when pressed).
    Edit(kCtlOrderCode).clear();
    QTest::keyClicks(&Edit(kCtlOrderCode), "CLF5");
    EXPECT_TRUE(Button(kCtlBuy).isEnabled());

    // A code too short to be checked while typed names a local contract: BUY says so.
    Edit(kCtlOrderCode).clear();
    QTest::keyClicks(&Edit(kCtlOrderCode), "HK5");
    ASSERT_TRUE(Button(kCtlBuy).isEnabled());
    QTest::mouseClick(&Button(kCtlBuy), Qt::LeftButton);
    EXPECT_EQ(w.SentCount(), 0);
    ASSERT_EQ(w.Shown().size(), 1u);
    EXPECT_EQ(w.Shown()[0], L"Contract NOT Tradable, please input again !");
    EXPECT_FALSE(Button(kCtlBuy).isEnabled());
    EXPECT_FALSE(Button(kCtlSell).isEnabled());
}

TEST_F(MainViewEntry, CodeEditsTurnUpperCaseWithTheCaretWhereItWas) {
    Start();
    for (int id : {kCtlQuoteCode, kCtlOrderCode}) {
        QLineEdit& edit = Edit(id);
        QTest::keyClicks(&edit, "hsz4");
        QTest::keyClick(&edit, Qt::Key_Left);
        QTest::keyClick(&edit, Qt::Key_Left);
        QTest::keyClicks(&edit, "i");
        EXPECT_EQ(edit.text(), QStringLiteral("HSIZ4")) << id;
        EXPECT_EQ(edit.cursorPosition(), 3) << id;
    }
}

TEST_F(MainViewEntry, QuickOpenShowsWhetherTheNavigatorIsOpen) {
    Start();
    CButtonEx& quickOpen = Button(kCtlQuickOpen);
    const QImage closed = Grab(quickOpen);
    EXPECT_EQ(quickOpen.property("picture").toInt(), kBitmapNavigatorHidden);
    EXPECT_FALSE(quickOpen.icon().isNull());
    QTest::mouseClick(&quickOpen, Qt::LeftButton);
    EXPECT_EQ(quickOpen.property("picture").toInt(), kBitmapNavigatorShown);
    const QImage open = Grab(quickOpen);
    EXPECT_NE(open, closed);
    QTest::mouseClick(&quickOpen, Qt::LeftButton);
    EXPECT_EQ(quickOpen.property("picture").toInt(), kBitmapNavigatorHidden);
    EXPECT_EQ(Grab(quickOpen), closed);
    QDir().mkpath(VEXA_SCREENSHOT_DIR);
    EXPECT_TRUE(Grab(*view).save(VEXA_SCREENSHOT_DIR "/main_view_entry.png"));
}

}  // namespace
}  // namespace vexa_test
