#pragma once
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <string>

#include "gui/common/EditSteppers.h"
#include "gui/common/LocalizedText.h"

// Small helpers of the settings windows' widgets: every control carries its control id as
// its object name, so the windows and their tests find it by id.
namespace dorvane::vexa::frontend::settings_kit {

inline QString Q(const std::wstring& text) {
    return QString::fromStdWString(text);
}
inline QString Text(int textId) {
    return Q(LoadLocalizedString(textId));
}
inline QString IdName(int controlId) {
    return QString::number(controlId);
}

template <typename W>
W* Named(W* widget, int controlId) {
    widget->setObjectName(IdName(controlId));
    return widget;
}

// An edit field of the steppers and readers over a QLineEdit.
class LineEditField : public EditField {
public:
    explicit LineEditField(QLineEdit& edit) : edit_(edit) {}
    std::wstring text() const override { return edit_.text().toStdWString(); }
    void setText(const std::wstring& text) override { edit_.setText(Q(text)); }
    void placeCaretAtEndAndFocus() override {
        edit_.deselect();
        edit_.end(false);
        edit_.setFocus();
    }

private:
    QLineEdit& edit_;
};

}  // namespace dorvane::vexa::frontend::settings_kit
