#pragma once
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "api/include/IAgent.h"
#include "gui/common/ColumnTables.h"
#include "gui/common/EditSteppers.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/UIMetrics.h"
#include "gui/settings/UserSettings.h"

// Small Qt pieces the alert and margin windows share.
namespace dorvane::vexa::frontend {

// An editable combo box as an edit field of the order checks.
class ComboEditField final : public EditField {
public:
    explicit ComboEditField(QComboBox& combo) : combo_(combo) {}
    std::wstring text() const override { return combo_.currentText().toStdWString(); }
    void setText(const std::wstring& text) override { combo_.setEditText(window_kit::Q(text)); }
    void placeCaretAtEndAndFocus() override { combo_.setFocus(); }

private:
    QComboBox& combo_;
};

// The value-table fillers over a combo box (a program's selection, no user notice).
class QtComboList final : public ComboList {
public:
    explicit QtComboList(QComboBox& combo) : combo_(combo) {}
    void insertString(int index, const std::wstring& text) override {
        combo_.insertItem(index, window_kit::Q(text));
    }
    void setCurrentSelection(int index) override { combo_.setCurrentIndex(index); }

private:
    QComboBox& combo_;
};

// Text colour and font of a label ("Arial" faces of the windows).
void StyleLabel(QWidget& label, ColorRef colour, const std::wstring& face, int height, int weight);

// An account combo box of the given style.
QComboBox* NewAccountCombo(QWidget* parent, int controlId, window_kit::AccountComboStyle style);
// A typed or chosen account (a nick name becomes its account) checked with the agent (5363 when
// unknown).
bool SelectComboAccount(QComboBox& combo, const AccountQuickSearchTable& table, api::IAgent* agent);

// An edit that turns what is typed into upper case (contract codes).
QLineEdit* NewUpperCaseEdit(QWidget* parent, int controlId);

// A label with its text (none for text id 0), and a button that Enter never presses by default.
QLabel* NewLabel(QWidget* parent, int id, int textId);
QPushButton* NewButton(QWidget* parent, int id, int textId);

}  // namespace dorvane::vexa::frontend
