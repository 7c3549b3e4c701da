/*
 * Shows a small frameless tool window whose four buttons each open one trading window. A single
 * table ties a control id to its caption and to the NavigatorActions member it calls, and both the
 * building of the buttons and the handling of clicks walk that table. After CreateModeless has
 * built the buttons, a click runs the action and then notifies the main window through the bridge.
 */
#include "gui/services/dialogs/NavigatorFrm.h"

#include <QPainter>

#include "gui/common/WindowKit.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

// The order matters: CreateModeless pairs row i with kButtonTops[i], so a new or moved row needs a
// matching top there.
const NavigatorButton kNavigatorButtons[4] = {
    {kNavigatorMarginTable, info_text::kNavigatorMarginTable, &NavigatorActions::ShowMarginTable},
    {kNavigatorFastTrade, info_text::kNavigatorFastTrade, &NavigatorActions::ShowFastTrade},
    {kNavigatorQuickTrade, info_text::kNavigatorQuickTrade, &NavigatorActions::ShowQuickTrade},
    {kNavigatorMarginCal, info_text::kNavigatorMarginCal, &NavigatorActions::ShowMarginCalculator},
};

namespace {
// The buttons' places in dialog units, in the table's order.
constexpr int kButtonTops[4] = {3, 23, 41, 60};
}  // namespace

NavigatorFrm::NavigatorFrm(NavigatorActions& actions, EventBridge& bridge, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), actions_(actions), bridge_(bridge) {}

void NavigatorFrm::CreateModeless() {
    // A repeated call would otherwise stack a second set of buttons with the same ids over the
    // first.
    if (built_) return;
    built_ = true;
    setFont(info_kit::DialogFont());
    setFixedSize(info_kit::Du(0, 0, 60, 81).size());
    for (std::size_t i = 0; i < std::size(kNavigatorButtons); ++i) {
        const NavigatorButton& row = kNavigatorButtons[i];
        auto* button = window_kit::Named(new CButtonEx(this), row.controlId);
        button->SetColorAndFont(kNavigatorButtonColour, L"Arial", 15, 400);
        button->setText(window_kit::Text(row.textId));
        // The last button ends at 60 + 18 = 78, inside the window's height of 81.
        button->setGeometry(info_kit::Du(2, kButtonTops[i], 55, 18));
        button->setAutoDefault(false);
        // Clicking a button leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        const int id = row.controlId;
        connect(button, &QPushButton::clicked, this, [this, id] { OnButton(id); });
    }
}

// An id that is not in the table does nothing, not even the notification.
void NavigatorFrm::OnButton(int controlId) {
    for (const NavigatorButton& row : kNavigatorButtons) {
        if (row.controlId != controlId) continue;
        (actions_.*row.open)();
        bridge_.notifyMainToggleNavigator();
        return;
    }
}

// Finds the button by object name, so the result is null for an unknown id or before
// CreateModeless.
CButtonEx* NavigatorFrm::Button(int controlId) const {
    return findChild<CButtonEx*>(window_kit::IdName(controlId));
}

void NavigatorFrm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(kNavigatorBackground));
}

}  // namespace dorvane::vexa::frontend
