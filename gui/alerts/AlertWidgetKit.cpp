#include "gui/alerts/AlertWidgetKit.h"

#include <QLineEdit>
#include <QValidator>

#include "gui/controls/QtDrawing.h"
#include "gui/services/windowkit/OrderWindowKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "gui/services/windowkit/WindowHelpers.h"

namespace dorvane::vexa::frontend {

namespace {

// Account numbers and contract codes are upper case as typed.
class UpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

void StyleLabel(QWidget& label, ColorRef colour, const std::wstring& face, int height, int weight) {
    PaintText(label, colour);
    if (!face.empty()) label.setFont(ToQFont(face, height, weight));
}

QComboBox* NewAccountCombo(QWidget* parent, int controlId) {
    auto* combo = window_kit::Named(new QComboBox(parent), controlId);
    MakeTypedAccountCombo(*combo);
    combo->lineEdit()->setValidator(new UpperCaseValidator(combo));
    return combo;
}

void FillComboAccounts(QComboBox& combo, const AccountQuickSearchTable& table) {
    QtComboBoxControl control(combo);
    FillAccountCombo(control, table);
}

bool SelectComboAccount(QComboBox& combo, const AccountQuickSearchTable& table,
                        api::IAgent* agent) {
    QtComboBoxControl control(combo);
    qmx::ZqSharedPtrT<api::IAccount> account;
    return SelectAccountFromCombo(control, table, nullptr, agent, account, false);
}

QLineEdit* NewUpperCaseEdit(QWidget* parent, int controlId) {
    auto* edit = window_kit::Named(new QLineEdit(parent), controlId);
    edit->setValidator(new UpperCaseValidator(edit));
    return edit;
}

}  // namespace dorvane::vexa::frontend
