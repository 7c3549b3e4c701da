#include "gui/services/dialogs/IdleWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "gui/common/QuestionFocus.h"
#include "gui/common/StartOptions.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using info_kit::Du;

namespace {

constexpr int kTickMs = 1000;

QLabel* BoldLabel(QWidget* parent, int controlId, int height, bool red) {
    auto* label = Named(new QLabel(parent), controlId);
    label->setFont(ToQFont(L"Arial", height, 700));
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
    if (red) window_kit::PaintText(*label, 0x0000FF);
    return label;
}

void PrepareIdleWindow(QDialog& window, int widthDu, int heightDu) {
    window.setFont(info_kit::DialogFont());
    window.setWindowTitle(QStringLiteral("VEXA"));
    // Above every window of the program, stay-on-top ones included: stay-on-top itself, and a
    // dialog of no owner, which Qt makes a transient of the whole program (X11) and window
    // managers keep above each of its windows, whichever the user clicked last.
    window.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    window.setFixedSize(Du(0, 0, widthDu, heightDu).size());
    // Modal over the whole program, and shown last: a box open before it (an order's
    // confirmation) neither blocks it nor is raised over it.
    window.setWindowModality(Qt::ApplicationModal);
    info_kit::MarkIdleWindow(window);
}

void WipeLineEdit(QLineEdit& edit) {
    const qsizetype length = edit.text().size();
    if (length > 0) edit.setText(QString(length, QChar(u' ')));
    edit.clear();
}

}  // namespace

UserActivePromptFrm::UserActivePromptFrm(MessageRouter& router, WindowHandle mainView,
                                         QWidget* parent)
    : QDialog(parent), router_(router), mainView_(mainView) {
    PrepareIdleWindow(*this, 369, 81);
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

UserActivePromptFrm::~UserActivePromptFrm() {
    timer_.stop();
}

void UserActivePromptFrm::CreateModeless() {
    auto* text = BoldLabel(this, kText, 20, false);
    text->setGeometry(Du(16, 14, 345, 24));
    text->setText(Text(info_text::kIdlePrompt));
    auto* button = Named(new QPushButton(Text(info_text::kContinue), this), kContinueButton);
    button->setGeometry(Du(150, 55, 50, 14));
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this] { OnContinue(); });
    countdown_ = BoldLabel(this, kCountdown, 20, true);
    countdown_->setGeometry(Du(225, 49, 43, 21));
    countdown_->setText(QString::number(IdlePromptCountdown::kSeconds));
    // Escape does nothing; Enter presses "Continue", the default button.
    new EnterEscapeFilter(
        *this, [] { return false; }, [] { return true; });
    timer_.start();
}

void UserActivePromptFrm::showWindow() {
    HoldBoxesWhileAway();
    showNormal();
    raise();
    activateWindow();
}

void UserActivePromptFrm::releaseWindow() {
    timer_.stop();
    hide();
    deleteLater();
}

void UserActivePromptFrm::OnTimer() {
    std::wstring label;
    if (!countdownRules_.tick(label)) {
        close();
        return;
    }
    countdown_->setText(Q(label));
}

void UserActivePromptFrm::OnContinue() {
    continue_ = true;
    close();
}

void UserActivePromptFrm::closeEvent(QCloseEvent* event) {
    timer_.stop();
    event->accept();
    if (reported_) return;
    reported_ = true;
    hide();
    // Last: the main view may release this window while handling the report.
    router_.sendMessage(mainView_, WM_VEXA_USER_ACTIVE_PROMPT, continue_ ? 1 : 0, 0);
}

UserActionBlockFrm::UserActionBlockFrm(IdleSupervisor& supervisor, MessageRouter& router,
                                       WindowHandle mainView, QWidget* parent)
    : QDialog(parent), supervisor_(supervisor), router_(router), mainView_(mainView) {
    PrepareIdleWindow(*this, 437, 67);
}

UserActionBlockFrm::~UserActionBlockFrm() {
    if (edit_) WipeLineEdit(*edit_);
}

void UserActionBlockFrm::CreateModeless() {
    auto* text = BoldLabel(this, kText, 17, true);
    text->setGeometry(Du(14, 12, 409, 27));
    text->setText(Text(info_text::kIdleLocked));
    auto* label = Named(new QLabel(Text(info_text::kPassword), this), kPasswordLabel);
    label->setGeometry(Du(120, 51, 36, 8));
    edit_ = Named(new QLineEdit(this), kPasswordEdit);
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setGeometry(Du(158, 48, 84, 14));
    auto* submit = Named(new QPushButton(Text(info_text::kSubmit), this), kSubmitButton);
    submit->setGeometry(Du(250, 48, 50, 14));
    submit->setAutoDefault(false);
    connect(submit, &QPushButton::clicked, this, [this] { OnClickedButtonUserActionSubmit(); });
    new EnterEscapeFilter(
        *this,
        [this] {
            OnClickedButtonUserActionSubmit();
            return true;
        },
        [] { return true; });
}

void UserActionBlockFrm::showWindow() {
    HoldBoxesWhileAway();
    showNormal();
    raise();
    activateWindow();
    edit_->setFocus(Qt::OtherFocusReason);
}

void UserActionBlockFrm::releaseWindow() {
    hide();
    deleteLater();
}

void UserActionBlockFrm::OnClickedButtonUserActionSubmit() {
    if (reported_) return;
    std::wstring typed = edit_->text().toStdWString();
    unlocked_ = supervisor_.verifyLoginPassword(typed);
    SecureWipe(typed.data(), typed.size() * sizeof(wchar_t));
    supervisor_.logLine(L"Main", L"UserActionBlockFrm::OnClickedButtonUserActionSubmit",
                        unlocked_ ? L"True" : L"False");
    if (unlocked_) {
        WipeLineEdit(*edit_);
        close();
        return;
    }
    // The refused text goes from the field (and from memory) before the box says so.
    WipeLineEdit(*edit_);
    const IdleWindowAsks own;
    ShowInfoDialog(LoadLocalizedString(info_text::kPasswordError));
}

void UserActionBlockFrm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (reported_) return;
    reported_ = true;
    hide();
    supervisor_.logLine(L"Main", L"UserActionBlockFrm::OnClose", unlocked_ ? L"True" : L"False");
    // Last: the main view releases this window while handling the report.
    router_.sendMessage(mainView_, WM_VEXA_USER_BLOCK, unlocked_ ? 1 : 0, 0);
}

IdleWindow* QtIdleWindowFactory::createPrompt(IdleSupervisor&) {
    auto* prompt = new UserActivePromptFrm(router_, mainView_);
    prompt->CreateModeless();
    return prompt;
}

IdleWindow* QtIdleWindowFactory::createLock(IdleSupervisor& supervisor) {
    auto* lock = new UserActionBlockFrm(supervisor, router_, mainView_);
    lock->CreateModeless();
    return lock;
}

void ProgramWindowHider::hideAll() {
    std::vector<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A window kept off the screen is the window kit's, waiting for the trader's return.
        if (!window->isVisible() || info_kit::IsIdleWindow(*window) ||
            window->testAttribute(Qt::WA_DontShowOnScreen))
            continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        shown.push_back(window);
    }
    // Shown again one by one in this order, the windows stack as they stood. A box waiting for
    // an answer is held, not closed: hiding it would answer it.
    for (QWidget* window : BottomToTop(std::move(shown))) {
        if (HoldIfAsking(*window)) continue;
        HideKeepingPlace(*window);
        hidden_.emplace_back(window);
    }
}

void ProgramWindowHider::showHidden() {
    // First, so that the windows shown again here are not taken for new ones to hold; the held
    // boxes and windows come after this handler, above the windows they stood over.
    ReleaseHeldQuestions();
    std::vector<QPointer<QWidget>> hidden;
    hidden.swap(hidden_);
    for (const QPointer<QWidget>& window : hidden) {
        if (window) window->show();
    }
}

}  // namespace dorvane::vexa::frontend
