// The order confirmation in its own modal loop on the offscreen platform: a stray Space or
// Enter where the keyboard focus is sends nothing, Escape is Cancel, and only a click on OK
// confirms the order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "OrderTestSupport.h"
#include "QtTestApp.h"
#include "gui/controller/ApplicationController.h"
#include "gui/orders/windows/OrderProgressReportFrm.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

struct OrderConfirmationKeys : ::testing::Test {
    OrderConfirmationKeys() { TestApp(); }
    TempDir data;
    TempDir config;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", config.path().string()};
    OrderWorld w;
    ApplicationController controller;
};

TEST_F(OrderConfirmationKeys, SpaceAndEnterSendNothingAndOnlyAClickOnOkConfirms) {
    auto request = MakeApi<FakeSingleOrder>();
    request->action = 1;
    request->contractCode = L"MHIZ4";
    request->side = 1u;
    request->quantity = 2u;
    request->price = 20000;
    request->account = L"ACC1";
    const qmx::ZqSharedPtrT<api::ISingleOrder> order(request.Get());

    bool stillOpen = false;
    QString buttonFocusedAtOpen;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()))
            buttonFocusedAtOpen = button->text();
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : box, key);
        }
        QApplication::processEvents();
        stillOpen = QApplication::activeModalWidget() == box && box->isVisible();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(RunOrderConfirmation(controller, w.executor, order, false));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(buttonFocusedAtOpen.isEmpty()) << buttonFocusedAtOpen.toStdString();

    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        auto* ok = box->findChild<QPushButton*>(QStringLiteral("1215"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_TRUE(RunOrderConfirmation(controller, w.executor, order, false));
}

}  // namespace
}  // namespace vexa_test
