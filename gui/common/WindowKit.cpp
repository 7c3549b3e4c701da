#include "gui/common/WindowKit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

namespace dorvane::vexa::frontend::window_kit {

QMetaObject::Connection OnEditChange(QLineEdit& edit, std::function<void()> handler) {
    return QObject::connect(&edit, &QLineEdit::textChanged, &edit,
                            [handler = std::move(handler)](const QString&) { handler(); });
}

void SetEditText(QLineEdit& edit, const std::wstring& text) {
    const QString value = Q(text);
    if (edit.text() == value)
        emit edit.textChanged(value);
    else
        edit.setText(value);
}

QMetaObject::Connection OnComboSelChange(QComboBox& combo, std::function<void()> handler) {
    return QObject::connect(&combo, &QComboBox::activated, &combo,
                            [handler = std::move(handler)](int) { handler(); });
}

namespace {

class UpDownWheel final : public QObject {
public:
    explicit UpDownWheel(UpDownControl& control) : QObject(&control), control_(control) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const int y = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (y != 0) control_.press(y > 0);
        return true;
    }

private:
    UpDownControl& control_;
};

}  // namespace

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const bool up : {true, false}) {
        auto* arrow = new QToolButton(this);
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setObjectName(up ? QStringLiteral("up") : QStringLiteral("down"));
        connect(arrow, &QToolButton::clicked, this, [this, up] { press(up); });
        layout->addWidget(arrow);
    }
    installEventFilter(new UpDownWheel(*this));
}

void UpDownControl::press(bool up) {
    if (onDelta) onDelta(up ? -1 : 1);
}

EnterEscapeFilter::EnterEscapeFilter(QWidget& window, std::function<bool()> onEnter,
                                     std::function<bool()> onEscape)
    : QObject(&window), onEnter_(std::move(onEnter)), onEscape_(std::move(onEscape)) {
    window.installEventFilter(this);
    for (QWidget* child : window.findChildren<QWidget*>()) child->installEventFilter(this);
}

bool EnterEscapeFilter::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return onEnter_ ? onEnter_() : true;
    if (key == Qt::Key_Escape) return onEscape_ ? onEscape_() : true;
    return false;
}

void SetTopmost(QWidget& window, bool topmost) {
    if (IsTopmost(window) == topmost) return;
    const Qt::WindowFlags flags = window.windowFlags().setFlag(Qt::WindowStaysOnTopHint, topmost);
    QWindow* native = window.windowHandle();
    if (native == nullptr) {  // never shown: the flag goes out with the first show
        window.setWindowFlags(flags);
        return;
    }
    // QWidget::setWindowFlags would hide a shown window and map it again, on X11 as a new
    // native window: hidden straight after (Change in "Change Order"), that window is lost to
    // a window manager still busy mapping it (twm destroys it with its frame) and the window
    // never shows again. The native window is told in place: a request to the window manager
    // while shown, its state at the next show while hidden.
    window.overrideWindowFlags(flags);
    native->setFlags(flags);
    if (topmost && window.isVisible()) window.raise();  // as the shown-again window came up
}

bool IsTopmost(const QWidget& window) {
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

namespace {

class CloseAsHide final : public QObject {
public:
    CloseAsHide(QWidget& window, std::function<void()> onHide)
        : QObject(&window), window_(window), onHide_(std::move(onHide)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_ || event->type() != QEvent::Close) return false;
        event->ignore();
        window_.hide();
        if (onHide_) onHide_();
        return true;
    }

private:
    QWidget& window_;
    std::function<void()> onHide_;
};

class FirstPaintRunner final : public QObject {
public:
    FirstPaintRunner(QWidget& widget, int latestMs, std::function<void()> work)
        : QObject(&widget), widget_(widget), work_(std::move(work)) {
        widget.installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { Run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint && !queued_) {
            queued_ = true;
            QTimer::singleShot(0, this, [this] { Run(); });
        }
        return false;
    }

private:
    void Run() {
        if (!work_) return;
        const std::function<void()> work = std::move(work_);
        work_ = nullptr;
        deleteLater();
        work();
    }

    QWidget& widget_;
    std::function<void()> work_;
    bool queued_ = false;
};

DialogRunner* g_runner = nullptr;

}  // namespace

void AfterFirstPaint(QWidget& widget, int latestMs, std::function<void()> work) {
    new FirstPaintRunner(widget, latestMs, std::move(work));
}

void InstallCloseAsHide(QWidget& window, std::function<void()> onHide) {
    window.installEventFilter(new CloseAsHide(window, std::move(onHide)));
}

DialogRunner* SetDialogRunner(DialogRunner* runner) {
    DialogRunner* previous = g_runner;
    g_runner = runner;
    return previous;
}

int RunModal(QDialog& dialog) {
    return g_runner ? g_runner->runModal(dialog) : dialog.exec();
}

}  // namespace dorvane::vexa::frontend::window_kit
