/*
 * Builds and styles the small Qt widgets of the alert windows on top of the window kit. Each
 * factory creates the widget under the given parent, tags it with its control id through Named and
 * then applies its style or behaviour. A parent owns the widget by Qt's rules; with a null parent
 * the caller must delete it.
 */
#include "gui/alerts/AlertWidgetKit.h"

#include <QLineEdit>

#include "gui/controls/QtDrawing.h"
#include "gui/services/windowkit/OrderWindowKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "gui/services/windowkit/WindowHelpers.h"

namespace dorvane::vexa::frontend {

void StyleLabel(QWidget& label, ColorRef colour, const std::wstring& face, int height, int weight) {
    window_kit::PaintText(label, colour);
    // An empty face keeps the label's present font, and height and weight are then ignored.
    if (!face.empty()) label.setFont(ToQFont(face, height, weight));
}

QComboBox* NewAccountCombo(QWidget* parent, int controlId, window_kit::AccountComboStyle style) {
    auto* combo = window_kit::Named(new QComboBox(parent), controlId);
    window_kit::MakeAccountCombo(*combo, style);
    return combo;
}

bool SelectComboAccount(QComboBox& combo, const AccountQuickSearchTable& table,
                        api::IAgent* agent) {
    QtComboBoxControl control(combo);
    qmx::ZqSharedPtrT<api::IAccount> account;
    // The account found is dropped; only whether the selection succeeded is returned.
    return SelectAccountFromCombo(control, table, nullptr, agent, account, false);
}

QLineEdit* NewUpperCaseEdit(QWidget* parent, int controlId) {
    auto* edit = window_kit::Named(new QLineEdit(parent), controlId);
    window_kit::MakeUpperCaseEdit(*edit);
    return edit;
}

QLabel* NewLabel(QWidget* parent, int id, int textId) {
    return window_kit::Named(new QLabel(textId != 0 ? window_kit::Text(textId) : QString(), parent),
                             id);
}

QPushButton* NewButton(QWidget* parent, int id, int textId) {
    auto* button = window_kit::Named(new QPushButton(window_kit::Text(textId), parent), id);
    // Qt turns autoDefault on for buttons inside a dialog, which would let Enter press one that
    // merely has the focus.
    button->setAutoDefault(false);
    return button;
}

}  // namespace dorvane::vexa::frontend
