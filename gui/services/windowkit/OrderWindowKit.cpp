/*
 * Steps the price or quantity in the order windows' edits, by call or by mouse wheel, and gives a
 * window a solid background. The wheel part is an event filter that belongs to the edit it
 * watches. The two step calls wrap the edit in a field adapter that lives for one call and leave
 * the arithmetic to the shared steppers.
 */
#include "gui/services/windowkit/OrderWindowKit.h"

#include <QEvent>
#include <QWheelEvent>
#include <QWidget>

#include "gui/controls/QtDrawing.h"

namespace dorvane::vexa::frontend {

namespace {

class WheelStepper final : public QObject {
public:
    WheelStepper(QLineEdit& edit, std::function<bool()> enabled, std::function<void(bool)> step)
        : QObject(&edit), enabled_(std::move(enabled)), step_(std::move(step)) {
        edit.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // An empty `enabled` counts as disabled. A turn not taken here goes on to the edit's own
        // handling.
        if (event->type() != QEvent::Wheel || !enabled_ || !enabled_()) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        step_(wheel->angleDelta().y() > 0);
        return true;
    }

private:
    std::function<bool()> enabled_;
    std::function<void(bool)> step_;
};

}  // namespace

void StepOnWheel(QLineEdit& edit, std::function<bool()> enabled, std::function<void(bool)> step) {
    // The edit is the stepper's parent and deletes it, so no pointer is kept.
    new WheelStepper(edit, std::move(enabled), std::move(step));
}

void PaintBackground(QWidget& window, ColorRef colour) {
    window.setAutoFillBackground(true);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, ToQColor(colour));
    window.setPalette(colours);
}

void StepPriceOf(QLineEdit& edit, const qmx::ZqSharedPtrT<api::IContract>& contract, bool up) {
    if (!contract) return;
    window_kit::LineEditField field(edit);
    const ApiContractView view(contract);
    StepPriceEdit(field, &view, up);
}

void StepQuantityOf(QLineEdit& edit, bool up) {
    window_kit::LineEditField field(edit);
    StepQuantityEdit(field, up);
}

}  // namespace dorvane::vexa::frontend
