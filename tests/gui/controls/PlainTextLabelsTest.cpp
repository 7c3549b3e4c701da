// A server's text that looks like markup is shown in a label as the text it is: every label of
// the application, made before or after the switch, shows plain text.
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "gui/controls/PlainTextLabels.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

TEST(PlainTextLabels, MarkupFromTheServerIsShownAsItCame) {
    TestApp();
    const QString reason =
        QStringLiteral("<b>Rejected</b> <img src=\"x.png\"> <a href=\"x\">why</a>");
    QWidget window;
    auto* before = new QLabel(reason, &window);
    InstallPlainTextLabels();
    InstallPlainTextLabels();  // once is enough; again changes nothing
    auto* after = new QLabel(&window);
    after->move(0, 40);
    after->setText(reason);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* late = new QLabel(&window);  // made after the window was shown
    late->move(0, 80);
    late->setText(reason);
    late->show();
    for (QLabel* label : {before, after, late}) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // Shown whole: the label needs the width of every character of the text.
        EXPECT_GE(label->sizeHint().width(), QFontMetrics(label->font()).horizontalAdvance(reason));
    }
}

}  // namespace
}  // namespace vexa_test
