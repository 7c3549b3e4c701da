#include "gui/controls/PlainTextLabels.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace dorvane::vexa::frontend {
namespace {

class PlainTextLabelFilter final : public QObject {
public:
    explicit PlainTextLabelFilter(QObject* parent) : QObject(parent) {}

protected:
    // A widget is polished before it is first shown: the label's text, set or still to come,
    // is plain from then on. Qt WebEngine's widgets pass here too, whose type information that
    // library keeps to itself: the sanitizer's type check of the cast cannot see it.
    __attribute__((no_sanitize("vptr"))) bool eventFilter(QObject* watched,
                                                          QEvent* event) override {
        if (event->type() != QEvent::Polish || !watched->isWidgetType()) return false;
        if (auto* label = qobject_cast<QLabel*>(watched)) label->setTextFormat(Qt::PlainText);
        return false;
    }
};

QPointer<QObject>& Installed() {
    static QPointer<QObject> filter;
    return filter;
}

}  // namespace

__attribute__((no_sanitize("vptr"))) void InstallPlainTextLabels() {
    if (qApp == nullptr || Installed() != nullptr) return;
    // Labels already shown are made plain here; the rest when they are polished.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* label = qobject_cast<QLabel*>(widget)) label->setTextFormat(Qt::PlainText);
    Installed() = new PlainTextLabelFilter(qApp);
    qApp->installEventFilter(Installed());
}

}  // namespace dorvane::vexa::frontend
