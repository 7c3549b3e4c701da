// The order confirmation in its own modal loop on the offscreen platform: Enter (Return or the
// keypad's) presses OK, the default, and confirms; a button tabbed to takes Enter; Escape is
// Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "OrderTestSupport.h"
#include "QtTestApp.h"
#include "gui/controller/ApplicationController.h"
#include "gui/orders/windows/OrderProgressReportFrm.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

// Members are built in the order they stand, so the directories exist before the variables name
// them, and both are in place before the world and the controller are made. Destruction runs the
// other way round. Keep the order when adding a member.
struct OrderConfirmationKeys : ::testing::Test {
    OrderConfirmationKeys() { TestApp(); }
    TempDir data;
    TempDir config;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", config.path().string()};
    OrderWorld w;
    ApplicationController controller;
};

TEST_F(OrderConfirmationKeys, EnterConfirmsAndEscapeCancels) {
    auto request = MakeApi<FakeSingleOrder>();
    request->action = 1;
    request->contractCode = L"MHIZ4";
    request->side = 1u;
    request->quantity = 2u;
    request->price = 20000;
    request->account = L"ACC1";
    const qmx::ZqSharedPtrT<api::ISingleOrder> order(request.Get());

    const struct {
        const char* what;
        std::vector<Qt::Key> keys;
        // Cancel gives false, and so does the clean-up Escape further down, which is why
        // closedByKeys is checked beside this result.
        bool confirmed;
    } cases[] = {
        {"Return", {Qt::Key_Return}, true},
        {"keypad Enter", {Qt::Key_Enter}, true},
        {"Escape", {Qt::Key_Escape}, false},
        {"Tab to Cancel, then Return", {Qt::Key_Tab, Qt::Key_Return}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool closedByKeys = false;
        // RunOrderConfirmation blocks in its modal loop, so the keys are queued first and this
        // runs inside that loop. The locals captured by reference are still alive then, since the
        // call has not returned.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            for (const Qt::Key key : c.keys) {
                // The focus is read again for every key because Tab moves it: in the last case
                // Return must go to the button that Tab reached, not to the one focused at the
                // start.
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus != nullptr ? focus : box, key,
                                key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            }
            QApplication::processEvents();
            // Noted before the clean-up Escape, which ends the modal loop when the keys did not;
            // otherwise the test would hang instead of failing.
            closedByKeys = !box->isVisible();
            if (box->isVisible()) QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_EQ(RunOrderConfirmation(controller, w.executor, order, kNoDuplicate), c.confirmed);
        EXPECT_TRUE(closedByKeys);
    }

    // A held Enter repeats: the press that answered the box before (the price-deviation
    // question) and opened this one does not confirm the order too; a new press does.
    bool openAfterRepeat = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        QWidget* focus = QApplication::focusWidget();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // The last argument marks the event as an auto-repeat, which QTest::keyClick does not
            // do, so the event is built by hand.
            QKeyEvent repeated(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(focus != nullptr ? focus : box, &repeated);
        }
        QApplication::processEvents();
        openAfterRepeat = box->isVisible();
        QTest::keyClick(focus != nullptr ? focus : box, Qt::Key_Return);
    });
    EXPECT_TRUE(RunOrderConfirmation(controller, w.executor, order, kNoDuplicate));
    EXPECT_TRUE(openAfterRepeat);

    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        // The button is found by its object name, and a mouse click on it must confirm just as the
        // keys do.
        auto* ok = box->findChild<QPushButton*>(QStringLiteral("1215"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_TRUE(RunOrderConfirmation(controller, w.executor, order, kNoDuplicate));
}

}  // namespace
}  // namespace vexa_test
