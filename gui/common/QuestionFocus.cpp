#include "gui/common/QuestionFocus.h"

#include <QDialog>
#include <QEvent>
#include <QPushButton>

namespace dorvane::vexa::frontend::window_kit {
namespace {

class NoAnswerFocus final : public QObject {
public:
    explicit NoAnswerFocus(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {}

protected:
    // The show comes before the activation, which gives the focus to the window's focus widget
    // or, without one, to its first button (and a dialog makes its first button the default):
    // the dialog itself becomes that widget here, and no button can be the default.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &dialog_ || event->type() != QEvent::Show) return false;
        for (QPushButton* button : dialog_.findChildren<QPushButton*>()) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
        dialog_.setFocusPolicy(Qt::ClickFocus);
        dialog_.setFocus(Qt::OtherFocusReason);
        return false;
    }

private:
    QDialog& dialog_;
};

}  // namespace

void AnswerOnlyByChoice(QDialog& dialog) {
    dialog.installEventFilter(new NoAnswerFocus(dialog));
}

}  // namespace dorvane::vexa::frontend::window_kit
