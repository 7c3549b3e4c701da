#pragma once
#include <QCheckBox>
#include <QComboBox>

#include "gui/common/WindowKit.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/settings/FormReaders.h"

// The order service's field interfaces over Qt widgets (edits: window_kit::LineEditField).
namespace dorvane::vexa::frontend {

class CheckBoxField final : public CheckField {
public:
    explicit CheckBoxField(QCheckBox& box) : box_(box) {}
    bool isChecked() const override { return box_.isChecked(); }
    void setChecked(bool checked) override { box_.setChecked(checked); }

private:
    QCheckBox& box_;
};

class ComboBoxField final : public FormCombo {
public:
    explicit ComboBoxField(const QComboBox& combo) : combo_(combo) {}
    std::wstring text() const override { return combo_.currentText().toStdWString(); }
    int currentSelection() const override { return combo_.currentIndex(); }

private:
    const QComboBox& combo_;
};

}  // namespace dorvane::vexa::frontend
