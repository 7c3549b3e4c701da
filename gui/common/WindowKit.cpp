#include "gui/common/WindowKit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include <xcb/xcb.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <QWheelEvent>
#include <QWindow>

#include "gui/common/ListFreshness.h"
#include "gui/common/QuestionFocus.h"
#include "gui/common/UserMessages.h"
#include "gui/controls/QtDrawing.h"

namespace dorvane::vexa::frontend::window_kit {

QMetaObject::Connection OnEditChange(QLineEdit& edit, std::function<void()> handler) {
    return QObject::connect(&edit, &QLineEdit::textChanged, &edit,
                            [handler = std::move(handler)](const QString&) { handler(); });
}

void SetEditText(QLineEdit& edit, const std::wstring& text) {
    const QString value = Q(text);
    if (edit.text() == value)
        Q_EMIT edit.textChanged(value);
    else
        edit.setText(value);
}

QMetaObject::Connection OnComboSelChange(QComboBox& combo, std::function<void()> handler) {
    return QObject::connect(&combo, &QComboBox::activated, &combo,
                            [handler = std::move(handler)](int) { handler(); });
}

// ---- boxes

namespace {

constexpr char kSortedProperty[] = "vexaSortedCombo";
constexpr char kUpperCaseProperty[] = "vexaUpperCaseCombo";

// Capitals letter by letter: the text keeps its length, so the caret keeps its place.
QString Capitals(QString text) {
    for (QChar& c : text) c = c.toUpper();
    return text;
}

class UpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = Capitals(std::move(input));
        return Acceptable;
    }
};

class DigitsValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (const QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
        return Acceptable;
    }
};

}  // namespace

void MakeAccountCombo(QComboBox& combo, AccountComboStyle style) {
    combo.setEditable(true);
    combo.setInsertPolicy(QComboBox::NoInsert);
    combo.setCompleter(nullptr);
    QObject::disconnect(combo.lineEdit(), &QLineEdit::editingFinished, &combo, nullptr);
    combo.setProperty(kSortedProperty, style.sorted);
    combo.setProperty(kUpperCaseProperty, style.upperCase);
    if (style.upperCase) MakeUpperCaseEdit(*combo.lineEdit());
}

int AddComboString(QComboBox& combo, const QString& text) {
    int index = combo.count();
    if (combo.property(kSortedProperty).toBool()) {
        const QString entry = combo.property(kUpperCaseProperty).toBool() ? Capitals(text) : text;
        index = 0;
        while (index < combo.count() &&
               QString::compare(combo.itemText(index), entry, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    return InsertComboString(combo, index, text);
}

int InsertComboString(QComboBox& combo, int index, const QString& text) {
    if (index < 0 || index > combo.count()) index = combo.count();
    // Qt selects the first entry put into an empty box and shows it in the edit; an entry added
    // to the list must not become the account the user sees.
    const bool wasEmpty = combo.count() == 0;
    const QString shown = combo.currentText();
    const QSignalBlocker quiet(combo);
    combo.insertItem(index, combo.property(kUpperCaseProperty).toBool() ? Capitals(text) : text);
    if (wasEmpty) {
        combo.setCurrentIndex(-1);
        if (combo.isEditable()) combo.setEditText(shown);
    }
    return index;
}

void RefillCombo(QComboBox& combo, const QStringList& entries) {
    const QString shown = combo.currentText();
    {
        const QSignalBlocker quiet(combo);
        combo.clear();
    }
    for (const QString& entry : entries) AddComboString(combo, entry);
    if (combo.isEditable() && combo.currentText() != shown) combo.setEditText(shown);
}

int ComboCurSel(const QComboBox& combo) {
    const int index = combo.currentIndex();
    if (index >= 0 && combo.isEditable() && combo.currentText() != combo.itemText(index)) return -1;
    return index;
}

void MakeUpperCaseEdit(QLineEdit& edit) {
    edit.setValidator(new UpperCaseValidator(&edit));
}

void MakeDigitsOnlyEdit(QLineEdit& edit) {
    edit.setValidator(new DigitsValidator(&edit));
}

void PaintText(QWidget& widget, ColorRef colour) {
    QPalette colours = widget.palette();
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        colours.setColor(role, ToQColor(colour));
    widget.setPalette(colours);
}

void PaintOutOfDate(QWidget& widget, bool outOfDate) {
    widget.setAutoFillBackground(outOfDate);
    if (!outOfDate) {
        widget.setPalette(QPalette());  // none of its own: the window's
        return;
    }
    PaintText(widget, 0x000080);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 225));
    widget.setPalette(palette);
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

// The X connection and a shown window's native id; none off X11 (or scaled).
std::optional<std::pair<xcb_connection_t*, xcb_window_t>> ServerWindow(const QWidget& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const QWindow* native = window.windowHandle();
    if (connection == nullptr || native == nullptr || native->handle() == nullptr ||
        native->devicePixelRatio() != 1.0 || !window.isVisible())
        return std::nullopt;
    return std::pair(connection, static_cast<xcb_window_t>(native->winId()));
}

// A shown window's top-left on the screen as the X server has it now.
// Qt's own record can lag behind the server's: a window shown again under openbox hears, after its
// real place, of a stale one (where the bare window stood while it was hidden), and keeps it
// until the next move.
std::optional<QPoint> ServerPlace(const QWidget& window) {
    const auto server = ServerWindow(window);
    if (!server) return std::nullopt;
    const auto [connection, id] = *server;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (geometry == nullptr) return std::nullopt;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    if (at == nullptr) return std::nullopt;
    const QPoint place(at->dst_x, at->dst_y);
    std::free(at);
    return place;
}

// The rectangle of the frame a window manager put around a shown window, as the X server has it
// now: the window's ancestor just below the root (the window itself while unframed). Qt's own
// frame margins can stay those of a moment before the window was framed again after a show, for
// good: under openbox, a window shown again then saved its frame as the bare window's size, or
// at the bare window's place.
std::optional<QRect> ServerFrame(const QWidget& window) {
    const auto server = ServerWindow(window);
    if (!server) return std::nullopt;
    const auto [connection, id] = *server;
    xcb_window_t top = id;
    for (;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr);
        if (tree == nullptr) return std::nullopt;
        const xcb_window_t parent = tree->parent, root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        top = parent;
    }
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, top), nullptr);
    if (geometry == nullptr) return std::nullopt;
    const int border = geometry->border_width;
    const QRect frame(geometry->x, geometry->y, geometry->width + 2 * border,
                      geometry->height + 2 * border);
    std::free(geometry);
    return frame;
}

// The window's own rectangle on the screen, at the server's place where there is one.
QRect ShownGeometry(const QWidget& window) {
    QRect rect = window.geometry();
    if (const std::optional<QPoint> place = ServerPlace(window)) rect.moveTopLeft(*place);
    return rect;
}

// The frame's rectangle around a shown window, as the server has it where there is one.
QRect ShownFrameRect(const QWidget& window) {
    if (const std::optional<QRect> frame = ServerFrame(window)) return *frame;
    return window.frameGeometry();
}

// The place a window hidden by HideKeepingPlace goes back to, and the window manager overruled
// once on the window's first frame after the show when it put the window elsewhere.
class PlaceKeeper final : public QObject {
public:
    explicit PlaceKeeper(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(kName);
        window.installEventFilter(this);
    }
    static PlaceKeeper& Of(QWidget& window) {
        if (PlaceKeeper* keeper = Find(window)) return *keeper;
        return *new PlaceKeeper(window);
    }
    static PlaceKeeper* Find(const QWidget& window) {
        // Found by its name: the class has no meta-object of its own to find it by.
        QObject* keeper = window.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        return static_cast<PlaceKeeper*>(keeper);
    }
    // The frame's rectangle when this keeper hid the window, until it is shown again.
    const std::optional<QRect>& HiddenFrame() const { return hiddenFrame_; }
    void Hide() {
        if (!window_.isVisible()) return;
        // The window's own rectangle, in screen coordinates, where the window system has it; the
        // frame's place would need its size, which Qt learns late or not at all. The frame's
        // rectangle is what a save reads meanwhile.
        const QRect place = ShownGeometry(window_);
        hiddenFrame_ = ShownFrameRect(window_);
        window_.hide();
        // Named while hidden (Qt sends it with the window's static gravity): the next show maps
        // the window there, and a place the program gives meanwhile replaces it.
        window_.setGeometry(place);
        shownAgain_ = true;
        kept_ = place;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) return false;
        if (event->type() == QEvent::Move && event->spontaneous() && kept_ &&
            !window_.isVisible()) {
            // The window manager taking the frame away moves the bare window to where the frame
            // stood (up and to the left by the frame's size), and that can reach Qt after the
            // place named above: the place is named again, once, or the next show would map the
            // window there.
            const QRect kept = *std::exchange(kept_, std::nullopt);
            if (window_.geometry() != kept) window_.setGeometry(kept);
        }
        if (event->type() == QEvent::Show) {
            hiddenFrame_.reset();
            kept_.reset();
        }
        if (event->type() == QEvent::Show && !event->spontaneous() && shownAgain_) {
            shownAgain_ = false;
            target_ = window_.geometry();
            awaitingFrame_ = true;
        } else if (event->type() == QEvent::Paint && awaitingFrame_) {
            awaitingFrame_ = false;
            // A window manager that moved the window as it mapped it (into the screen) has done
            // so by now; a move asked of a mapped window it carries out as asked.
            if (window_.geometry() != target_)
                QTimer::singleShot(0, this, [this, target = target_] {
                    if (window_.isVisible()) window_.setGeometry(target);
                });
        } else if (event->type() == QEvent::Hide) {
            awaitingFrame_ = false;
        }
        return false;
    }

private:
    static constexpr char kName[] = "vexaPlaceKeeper";
    QWidget& window_;
    QRect target_;
    std::optional<QRect> hiddenFrame_;
    std::optional<QRect> kept_;  // the place named at the hide, until the window system moves it
    bool shownAgain_ = false;
    bool awaitingFrame_ = false;
};

class CloseAsHide final : public QObject {
public:
    CloseAsHide(QWidget& window, std::function<void()> onHide)
        : QObject(&window), window_(window), onHide_(std::move(onHide)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_ || event->type() != QEvent::Close) return false;
        event->ignore();
        HideKeepingPlace(window_);
        if (onHide_) onHide_();
        return true;
    }

private:
    QWidget& window_;
    std::function<void()> onHide_;
};

// What was painted goes to the window system now: on X11 it would wait in the connection's
// buffer until the event loop next flushes it, behind whatever runs first. Only a flush: no event
// is processed here.
void SendPaintedFrames() {
    // The offscreen platform answers as X11 with no connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) xcb_flush(connection);
}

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
            QTimer::singleShot(0, this, [this] {
                SendPaintedFrames();
                Run();
            });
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

class ModalWatch final : public QObject {
public:
    explicit ModalWatch(QObject& app) : QObject(&app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type first: not every object here carries type information.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->isModal() && InEventDelivery())
                ReportModalInDelivery(L"window: " + widget->windowTitle().toStdWString());
        }
        return false;
    }
};

}  // namespace

void WatchModalsInDelivery(QObject& app) {
    static QPointer<QObject> installed;  // once an application
    if (installed && installed->parent() == &app) return;
    installed = new ModalWatch(app);
    app.installEventFilter(installed);
}

void AfterFirstPaint(QWidget& widget, int latestMs, std::function<void()> work) {
    new FirstPaintRunner(widget, latestMs, std::move(work));
}

OutOfDateLine::OutOfDateLine(QWidget& list)
    : QObject(&list),
      list_(list),
      label_(Named(new QLabel(Q(OutOfDateText()), &list), kOutOfDateLineId)) {
    PaintOutOfDate(*label_, true);
    label_->setMargin(2);
    label_->hide();
    list.installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&list))
        area->viewport()->installEventFilter(this);
}

void OutOfDateLine::Show(bool outOfDate) {
    // The label's own flag, not isVisible(): on a page out of sight (another tab) the line is
    // never visible, and an answer there must still hide it for when the page comes back.
    if (outOfDate != label_->isHidden()) return;
    if (outOfDate) {
        Place();
        label_->raise();
    }
    label_->setVisible(outOfDate);
}

namespace {

// A list's rows area: above a horizontal scroll bar, beside a vertical one.
QRect RowsArea(QWidget& list) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&list)) return area->viewport()->geometry();
    return list.rect();
}

}  // namespace

void OutOfDateLine::Place() {
    label_->adjustSize();
    const QRect area = RowsArea(list_);
    const int width = std::min(label_->width(), area.width());
    label_->setGeometry(area.left(), std::max(area.top(), area.bottom() + 1 - label_->height()),
                        width, label_->height());
}

bool OutOfDateLine::eventFilter(QObject* watched, QEvent* event) {
    // The rows area changes with the list's size and when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize) Place();
    return QObject::eventFilter(watched, event);
}

void ShowInFront(QWidget& window) {
    // Shown again, a shown window stays where it stands in the stack: it is raised and activated
    // as the user's press asked (the press's time lets a window manager that refuses focus to
    // programs take it as the user's).
    window.showNormal();
    window.raise();
    window.activateWindow();
}

void HideKeepingPlace(QWidget& window) {
    PlaceKeeper::Of(window).Hide();
}

QRect SavedFrameRect(const QWidget& window) {
    if (const PlaceKeeper* keeper = PlaceKeeper::Find(window); keeper && keeper->HiddenFrame())
        return *keeper->HiddenFrame();
    return ShownFrameRect(window);
}

void InstallCloseAsHide(QWidget& window, std::function<void()> onHide) {
    window.installEventFilter(new CloseAsHide(window, std::move(onHide)));
}

void HideEveryWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->hide();
}

DialogRunner* SetDialogRunner(DialogRunner* runner) {
    DialogRunner* previous = g_runner;
    g_runner = runner;
    return previous;
}

namespace {

constexpr char kIdleWindowProperty[] = "vexaIdleWindow";
constexpr int kAskedBeforeLockText = 9336;

// A box the trader's absence holds: asked while he was away, or open when the lock came
// (`before`: it is asked again). The boxes are shown again one at a time in the order they came.
struct HeldBox {
    QPointer<QDialog> dialog;
    // A window that asks nothing (a notice, a window opened by an event): shown in its turn, and
    // the next follows at once. `key` names it: shown again while it waits, it keeps its place.
    std::function<void()> show;
    const void* key = nullptr;
    bool before = false;
    bool showing = false;  // shown again, not answered yet
    // Checks the question against the state now before it shows again (AskAgainOnlyIf).
    std::shared_ptr<const std::function<bool()>> recheck;
    bool answered = false;
    int result = QDialog::Rejected;
    QEventLoop* wait = nullptr;  // the run waiting for the answer
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
};

// The dialogs RunModal runs now; those held, oldest first. Guarded: a dialog deleted while it
// waits must not be taken for a later one at its address.
struct Asking {
    QPointer<QDialog> dialog;
    std::shared_ptr<const std::function<bool()>> recheck;
};
std::vector<Asking> g_asking;
// The checks of the questions being asked now, innermost last (AskAgainOnlyIf).
std::vector<std::shared_ptr<const std::function<bool()>>> g_rechecks;
int g_rechecking = 0;  // a held question's check runs now: its own boxes show at once
std::deque<std::shared_ptr<HeldBox>> g_held;
bool g_away = false;
std::uint64_t g_awaySpells = 0;
bool g_showPosted = false;
int g_idleWindowAsking = 0;
int g_idleWindowBoxes = 0;  // of those, the boxes running now: one each
int g_showingInTurn = 0;    // a held window is being shown in its turn now

std::shared_ptr<HeldBox> FindHeld(const QDialog& dialog) {
    const auto it = std::find_if(g_held.begin(), g_held.end(),
                                 [&dialog](const auto& h) { return h->dialog == &dialog; });
    return it == g_held.end() ? nullptr : *it;
}

void ShowNextHeld();

// The check of the innermost AskAgainOnlyIf for a box asked now, when the box is its question: a
// box asked while that question is open (held or running) comes from an event delivered in its
// wait, or from the check itself, and is not about what the check checks.
std::shared_ptr<const std::function<bool()>> OwnRecheck() {
    if (g_rechecks.empty()) return nullptr;
    const auto& check = g_rechecks.back();
    if (std::any_of(g_asking.begin(), g_asking.end(),
                    [&check](const Asking& a) { return a.recheck == check; }) ||
        std::any_of(g_held.begin(), g_held.end(),
                    [&check](const auto& h) { return h->recheck == check; }))
        return nullptr;
    return check;
}

// A question on the screen now: a box RunModal runs, or a held one shown again. The prompt's and
// the lock's own boxes are left out: their hold is the trader's absence.
bool QuestionOpen() {
    const auto open = [](const QDialog* dialog) {
        return dialog != nullptr && dialog->isVisible() && !IsIdleWindow(*dialog);
    };
    for (const Asking& asking : g_asking)
        if (open(asking.dialog)) return true;
    return std::any_of(g_held.begin(), g_held.end(),
                       [&open](const auto& held) { return held->showing && open(held->dialog); });
}

// A dialog RunModal runs or holds: shown as its run says, never held as a window.
bool IsAsked(const QWidget& window) {
    return std::any_of(g_asking.begin(), g_asking.end(),
                       [&window](const Asking& asking) { return asking.dialog == &window; }) ||
           std::any_of(g_held.begin(), g_held.end(),
                       [&window](const auto& held) { return held->dialog == &window; });
}

void PostShowNextHeld() {
    if (g_showPosted || QCoreApplication::instance() == nullptr) return;
    g_showPosted = true;
    // After the handler running now (the unlock's) has returned.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        g_showPosted = false;
        ShowNextHeld();
    });
}

void Settle(const std::shared_ptr<HeldBox>& box, bool answered, int result) {
    QObject::disconnect(box->finished);
    QObject::disconnect(box->destroyed);
    box->showing = false;
    box->answered = answered;
    box->result = result;
    std::erase(g_held, box);
    if (box->wait != nullptr) box->wait->quit();
    PostShowNextHeld();
}

std::shared_ptr<HeldBox> Hold(QDialog& dialog, bool before,
                              std::shared_ptr<const std::function<bool()>> recheck) {
    auto box = std::make_shared<HeldBox>();
    box->dialog = &dialog;
    box->before = before;
    box->recheck = std::move(recheck);
    box->destroyed =
        QObject::connect(&dialog, &QObject::destroyed, [weak = std::weak_ptr<HeldBox>(box)] {
            if (auto held = weak.lock()) Settle(held, false, 0);
        });
    // A box open when the lock came was asked before any asked while the trader was away.
    auto at = g_held.end();
    if (before)
        at = std::find_if(g_held.begin(), g_held.end(), [](const auto& h) { return !h->before; });
    g_held.insert(at, box);
    return box;
}

// What a box runs before it shows again (WhenAskedAgain); it goes with the box.
class AskedAgainHook final : public QObject {
public:
    AskedAgainHook(QDialog& dialog, std::function<void()> run)
        : QObject(&dialog), refresh(std::move(run)) {}
    const std::function<void()> refresh;
};

// The box says that it was asked before the lock: the market may have moved since.
void NoteAskedBeforeLock(QDialog& dialog) {
    static constexpr char kNoteName[] = "vexaAskedBeforeLock";
    if (dialog.findChild<QLabel*>(kNoteName) != nullptr) return;
    const QString note = Text(kAskedBeforeLockText);
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        box->setInformativeText(note);
        return;
    }
    auto* label = new QLabel(note, &dialog);
    label->setObjectName(kNoteName);
    label->setTextFormat(Qt::PlainText);
    PaintText(*label, 0x0000FF);
    if (auto* column = qobject_cast<QBoxLayout*>(dialog.layout());
        column != nullptr && column->direction() == QBoxLayout::TopToBottom) {
        // On one line: the box widens to it (a box's window takes no height for a wrapped width).
        column->insertWidget(0, label);
        return;
    }
    // Placed by hand: everything moves down by the note's lines at the box's width, the box
    // grows by as much.
    label->setWordWrap(true);
    const int line = label->heightForWidth(std::max(dialog.width() - 12, 1)) + 4;
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != label && !child->isWindow()) child->move(child->x(), child->y() + line);
    label->setGeometry(6, 2, std::max(dialog.width() - 12, 1), line - 4);
    const QSize grown(dialog.width(), dialog.height() + line);
    if (dialog.minimumSize() == dialog.maximumSize())
        dialog.setFixedSize(grown);
    else
        dialog.resize(grown);
}

void ShowNextHeld() {
    if (g_away || g_held.empty() || g_held.front()->showing || QuestionOpen()) return;
    const std::shared_ptr<HeldBox> box = g_held.front();
    if (box->show) {
        g_held.pop_front();
        ++g_showingInTurn;
        struct Done {
            ~Done() { --g_showingInTurn; }
        } done;
        box->show();
        PostShowNextHeld();
        return;
    }
    if (!box->dialog) {
        Settle(box, false, 0);
        return;
    }
    if (box->recheck) {
        // The question is asked about the world as it is now, or not at all: a check that finds
        // it gone has told the trader why, and the box ends unanswered.
        const auto recheck = box->recheck;
        box->showing = true;  // not taken up again while the check asks its own boxes
        ++g_rechecking;
        bool stands = false;
        {
            const AskedFrom askedFrom(box->dialog ? AskedFromOf(*box->dialog) : nullptr);
            stands = (*recheck)();
        }
        --g_rechecking;
        if (!box->showing) return;  // gone meanwhile (settled)
        box->showing = false;
        if (g_away) return;  // the lock came again meanwhile: checked again on the next return
        if (!stands || !box->dialog) {
            Settle(box, stands, QDialog::Rejected);
            return;
        }
    }
    QDialog& dialog = *box->dialog;
    for (QObject* child : dialog.children())
        if (auto* hook = dynamic_cast<AskedAgainHook*>(child)) hook->refresh();
    box->showing = true;
    if (box->before) NoteAskedBeforeLock(dialog);
    // Asked again where it was: still the box of the window that asked it, not of whichever
    // window the unlock left in front.
    QWindow* native = dialog.windowHandle();
    QWindow* owner = box->before && native != nullptr ? native->transientParent() : nullptr;
    PrepareBlockingBox(dialog);
    if (owner != nullptr && owner->isVisible()) dialog.windowHandle()->setTransientParent(owner);
    if (g_runner != nullptr) {
        const int result = g_runner->runModal(dialog);
        if (box->showing) Settle(box, true, result);
        return;
    }
    // Shown without a loop of its own: the run waiting for it may lie beneath a later one's.
    box->finished = QObject::connect(&dialog, &QDialog::finished, &dialog,
                                     [weak = std::weak_ptr<HeldBox>(box)](int result) {
                                         if (auto held = weak.lock()) Settle(held, true, result);
                                     });
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setResult(0);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

int WaitForAnswer(const std::shared_ptr<HeldBox>& box) {
    if (!box->answered) {
        QEventLoop wait;
        box->wait = &wait;
        PostShowNextHeld();
        wait.exec();
        box->wait = nullptr;
    }
    // The program ends meanwhile (every event loop quits): nothing is answered.
    if (!box->answered) {
        std::erase(g_held, box);
        QObject::disconnect(box->finished);
        QObject::disconnect(box->destroyed);
        return QDialog::Rejected;
    }
    return box->result;
}

void QueueWindow(const void* key, std::function<void()> show) {
    const auto it = std::find_if(g_held.begin(), g_held.end(),
                                 [key](const auto& h) { return h->show && h->key == key; });
    if (it != g_held.end()) {
        (*it)->show = std::move(show);
        return;
    }
    auto box = std::make_shared<HeldBox>();
    box->show = std::move(show);
    box->key = key;
    g_held.push_back(std::move(box));
}

// Tells the window manager, in place, that a shown window stands in the stay-on-top layer or
// not (_NET_WM_STATE), Qt's flags untouched: changing them would map a new native window.
void TellStayOnTop(const QWidget& window, bool above) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const QWindow* native = window.windowHandle();
    if (connection == nullptr || native == nullptr || native->handle() == nullptr ||
        !window.isVisible())
        return;
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t found =
            reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(native->winId());
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = above ? 1 : 0;  // add, remove
    message.data.data32[1] = atom("_NET_WM_STATE_ABOVE");
    message.data.data32[3] = 1;  // asked by a program
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// The window a question belongs to (its X transient's owner).
QWidget* OwnerOf(const QWidget& question) {
    const QWindow* native = question.windowHandle();
    const QWindow* owner = native != nullptr ? native->transientParent() : nullptr;
    if (owner == nullptr) return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowHandle() == owner) return window;
    return nullptr;
}

// Windows put in the stay-on-top layer for their open questions.
std::vector<QPointer<QWidget>> g_lifted;

// openbox keeps a question in the layer of the window it belongs to, beneath the program's
// stay-on-top windows (notices, wizards) whatever is raised. Once the question is on the screen,
// its window joins that layer while it is open, and both come up: the question above every
// window of the program, its window just beneath it.
void LiftWithOwner(QWidget& question) {
    QWidget* owner = OwnerOf(question);
    if (owner != nullptr && owner->isVisible()) {
        if (!IsTopmost(*owner) &&
            std::find(g_lifted.begin(), g_lifted.end(), owner) == g_lifted.end()) {
            TellStayOnTop(*owner, true);
            g_lifted.emplace_back(owner);
        }
        owner->raise();
    }
    question.raise();
}

// A lifted window goes back to its own layer once none of its questions is open.
void LowerOwnersOfAnsweredQuestions() {
    std::vector<const QWidget*> owners;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isModal() && !IsIdleWindow(*window))
            if (const QWidget* owner = OwnerOf(*window)) owners.push_back(owner);
    std::erase_if(g_lifted, [&owners](const QPointer<QWidget>& window) {
        if (!window) return true;
        if (std::find(owners.begin(), owners.end(), window) != owners.end()) return false;
        // A window made stay-on-top of its own meanwhile stays so.
        if (!IsTopmost(*window)) TellStayOnTop(*window, false);
        return true;
    });
}

// While the trader is away, or while a question is open, a window the program opens by itself
// (a margin call's, a wizard a notice opened, a progress window) would stand over the prompt, the
// lock or the question: window managers stack a window they map over the others of its layer. It
// never reaches the screen: it waits, hidden where it was to open, and opens in its turn once he
// is back and no question is open. A modal window is not held here: those are RunModal's, which
// holds them before they show.
class WindowHold final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event first: every object of the application passes here, some of them (the web
        // engine's) not known to the program as QObjects while they are made or destroyed.
        const QEvent::Type kind = event->type();
        if (kind != QEvent::Show && kind != QEvent::Hide && kind != QEvent::Close) return false;
        if (!watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow()) return false;
        const bool question = window->isModal() && !IsIdleWindow(*window);
        if (question && event->type() == QEvent::Hide) {
            // Off the screen: its window goes back to its layer, and the windows that waited
            // for it come.
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [] { LowerOwnersOfAnsweredQuestions(); });
            if (!g_held.empty()) PostShowNextHeld();
        }
        // Closed by the program before its turn (its order answered, its notice gone): it is
        // not opened later.
        if (event->type() == QEvent::Close && !question)
            std::erase_if(g_held, [window](const auto& h) { return h->show && h->key == window; });
        if (event->type() != QEvent::Show) return false;
        if (question) {
            // A window manager stacks a window once it has mapped it: after the first frame.
            AfterFirstPaint(*window, 500, [shown = QPointer<QWidget>(window)] {
                if (shown && shown->isVisible()) LiftWithOwner(*shown);
            });
            return false;
        }
        // The lock's unlock shows the program's windows again while held boxes still wait:
        // those are not held.
        if (g_showingInTurn > 0 || !(g_away || QuestionOpen()) || window->isModal() ||
            IsIdleWindow(*window) || IsAsked(*window))
            return false;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) return false;
        // Already on its way to the screen: kept off it, and hidden as soon as the show is over.
        window->setAttribute(Qt::WA_DontShowOnScreen, true);
        QPointer<QWidget> held(window);
        QTimer::singleShot(0, window, [held] {
            if (!held) return;
            held->hide();
            held->setAttribute(Qt::WA_DontShowOnScreen, false);
        });
        QueueWindow(window, [held] {
            if (!held) return;
            held->setAttribute(Qt::WA_DontShowOnScreen, false);
            held->show();
            held->raise();
        });
        return false;
    }
};

// The application's windows pass WindowHold from now on, once an application.
void HoldWindowsOpened() {
    static QPointer<QCoreApplication> watched;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || watched == app) return;
    watched = app;
    app->installEventFilter(new WindowHold);
}

}  // namespace

// Never inside an event's delivery, where the sender and every later event would wait on the
// user: reported, and the dialog is not run (Rejected).
int RunModal(QDialog& dialog) {
    if (InEventDelivery()) {
        ReportModalInDelivery(L"dialog: " + dialog.windowTitle().toStdWString());
        return QDialog::Rejected;
    }
    // While the trader is away nothing stands over the idle prompt or lock but their own boxes;
    // once he is back, a box waits for those held before it.
    auto recheck = OwnRecheck();
    // The prompt's or lock's own box is the one asked where it asks; any other asked while it is
    // open (a window's, an event's) waits like every other.
    const bool idleWindows = g_idleWindowAsking > g_idleWindowBoxes;
    const bool ownTurn = idleWindows || (g_rechecking > 0 && !g_away);
    if (BoxesWaitTheirTurn() && !ownTurn) return WaitForAnswer(Hold(dialog, false, recheck));
    if (idleWindows) MarkIdleWindow(dialog);
    struct IdleBox {
        bool counted;
        ~IdleBox() { g_idleWindowBoxes -= counted ? 1 : 0; }
    } idleBox{idleWindows};
    g_idleWindowBoxes += idleWindows ? 1 : 0;
    PrepareBlockingBox(dialog);
    HoldWindowsOpened();
    QPointer<QDialog> alive(&dialog);
    g_asking.push_back({&dialog, std::move(recheck)});
    const int result = g_runner ? g_runner->runModal(dialog) : dialog.exec();
    std::erase_if(g_asking,
                  [&dialog](const Asking& a) { return a.dialog.isNull() || a.dialog == &dialog; });
    if (!alive) return QDialog::Rejected;
    // Hidden by the idle lock, not answered (Qt ends a hidden dialog's run as rejected): asked
    // again once the trader is back.
    if (const auto held = FindHeld(dialog)) return WaitForAnswer(held);
    return result;
}

void MarkIdleWindow(QWidget& window) {
    window.setProperty(kIdleWindowProperty, true);
}

bool IsIdleWindow(const QWidget& window) {
    return window.property(kIdleWindowProperty).toBool();
}

void HoldBoxesWhileAway() {
    if (g_away) return;
    g_away = true;
    ++g_awaySpells;
    HoldWindowsOpened();
}

void ShowInTurn(const void* key, std::function<void()> show) {
    if (!WindowsWaitTheirTurn() || g_showingInTurn > 0) {
        show();
        return;
    }
    QueueWindow(key, std::move(show));
}

bool BoxesWaitTheirTurn() {
    return g_away || !g_held.empty();
}

bool WindowsWaitTheirTurn() {
    return BoxesWaitTheirTurn() || QuestionOpen();
}

IdleWindowAsks::IdleWindowAsks() {
    ++g_idleWindowAsking;
}

IdleWindowAsks::~IdleWindowAsks() {
    --g_idleWindowAsking;
}

std::uint64_t AwaySpells() {
    return g_awaySpells;
}

void WhenAskedAgain(QDialog& dialog, std::function<void()> refresh) {
    new AskedAgainHook(dialog, std::move(refresh));
}

AskAgainOnlyIf::AskAgainOnlyIf(std::function<bool()> stillAsked) {
    g_rechecks.push_back(std::make_shared<const std::function<bool()>>(std::move(stillAsked)));
    check_ = g_rechecks.back().get();
}

AskAgainOnlyIf::~AskAgainOnlyIf() {
    std::erase_if(g_rechecks, [this](const auto& check) { return check.get() == check_; });
}

bool HoldIfAsking(QWidget& window) {
    auto* dialog = qobject_cast<QDialog*>(&window);
    if (dialog == nullptr) return false;
    std::shared_ptr<HeldBox> held = FindHeld(*dialog);
    const auto asking = std::find_if(g_asking.begin(), g_asking.end(),
                                     [dialog](const Asking& a) { return a.dialog == dialog; });
    const bool running = asking != g_asking.end() && !held;
    if (!running && !(held && held->showing)) return false;
    if (held) {
        // Shown again after an earlier lock and not answered yet: held again, in its place.
        QObject::disconnect(held->finished);
        held->showing = false;
        held->before = true;
    } else {
        Hold(*dialog, true, asking->recheck);
    }
    HideKeepingPlace(*dialog);
    return true;
}

void ReleaseHeldQuestions() {
    g_away = false;
    PostShowNextHeld();
}

std::size_t HeldQuestionCount() {
    return g_held.size();
}

}  // namespace dorvane::vexa::frontend::window_kit
