/*
 * Shows one order request in large type, either as a modal confirmation or as a modeless progress
 * window. Construction only stores the request in the rules object; CreateModeless then lays out
 * the controls and fills them from the view those rules compute. Controls are found again by
 * numeric object name, so the layout must exist before anything is written to it. After filling,
 * just the status line changes, through MarkDuplicate or ShowStatusText. The user's answer leaves
 * through the dialog result, which RunOrderConfirmation turns into a bool.
 */
#include "gui/orders/windows/OrderProgressReportFrm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/AgentExecutor.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/NumberText.h"
#include "gui/common/QuestionFocus.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/QtDrawing.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr int kProgressSideLabel = 1200;
constexpr int kProgressMiniMark = 1207;
constexpr int kProgressStatusLabel = 1214;
constexpr int kProgressOkButton = 1215;
constexpr int kProgressCancelButton = 1216;
// The first of six consecutive ids, one for each grid row: row 0 is 1208 and row 5 is 1213, just
// below the status label's 1214. A seventh row would collide with that label.
constexpr int kProgressFirstValue = 1208;  // contract, price, quantity, time, account, account name

QFont ArialBold(int height) {
    return ToQFont(L"Arial", height, 700);
}

}  // namespace

OrderProgressReportFrm::OrderProgressReportFrm(ApplicationController& controller,
                                               AgentExecutor& executor,
                                               qmx::ZqSharedPtrT<api::ISingleOrder> order,
                                               bool confirmMode, bool sent, bool duplicate,
                                               QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags),
      PopupWindowBase<IOrderProgressReportFrm>(*this, executor),
      controller_(controller),
      executor_(executor),
      rules_(std::move(order), confirmMode, sent, duplicate) {}

OrderProgressReportFrm::~OrderProgressReportFrm() = default;

void OrderProgressReportFrm::CreateModeless() {
    Build();
    Fill();
}

// Searches the child widgets by object name, so it yields null until Build has run and for an id
// that no label carries, such as those of the two buttons.
QLabel* OrderProgressReportFrm::Label(int id) const {
    return findChild<QLabel*>(window_kit::IdName(id));
}

void OrderProgressReportFrm::Build() {
    // ShowStatusText calls this as well as CreateModeless. A second pass would create another set
    // of labels under the same ids, and Label could no longer tell them apart.
    if (built_) return;
    built_ = true;
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* side = Named(new QLabel(this), kProgressSideLabel);
    side->setFont(ArialBold(30));
    top->addWidget(side);
    top->addStretch();
    auto* mini = Named(new QLabel(QStringLiteral("M"), this), kProgressMiniMark);
    mini->setFont(ArialBold(60));
    top->addWidget(mini);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    const int captions[] = {1201, 1202, 1203, 1204, 1205, 1206};
    const int captionTexts[] = {kTextProgressId,   kTextProgressPrice,   kTextProgressQuantity,
                                kTextProgressTime, kTextProgressAccount, kTextProgressAccountName};
    // Captions and values run in step: row 2, the quantity, has caption 1203 and value 1210. The
    // order of both arrays must therefore agree with the offsets that Fill uses.
    for (int row = 0; row < 6; ++row) {
        grid->addWidget(Named(new QLabel(Text(captionTexts[row]), this), captions[row]), row, 0);
        auto* value = Named(new QLabel(this), kProgressFirstValue + row);
        value->setFont(ArialBold(20));
        grid->addWidget(value, row, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* status = Named(new QLabel(this), kProgressStatusLabel);
    status->setFont(ArialBold(28));
    // Wrapping makes the needed height depend on the width, which ShowStatusText takes into
    // account when it grows the window.
    status->setWordWrap(true);
    window_kit::PaintText(*status, kProgressStatusColour);
    layout->addWidget(status);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = Named(new QPushButton(Text(kTextProgressOk), this), kProgressOkButton);
    cancel_ = Named(new QPushButton(Text(kTextProgressCancel), this), kProgressCancelButton);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    if (rules_.confirmMode()) window_kit::AnswerByEnter(*this, *ok_);
    connect(ok_, &QPushButton::clicked, this, [this] {
        // Nothing can be sent once the server ended the session: OK says so and closes the
        // confirmation (closed first, so that the box is not beneath this topmost window).
        if (rules_.confirmMode() && executor_.sessionEnded()) {
            done(QDialog::Rejected);
            executor_.setSessionEndTold();
            ShowMessage(LoadLocalizedString(kTextSessionEnded));
            return;
        }
        done(QDialog::Accepted);
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Enter answers a confirmation (its OK, or the button tabbed to) and does nothing to a
    // progress window; Escape abandons a confirmation and leaves a progress window where it is.
    new window_kit::EnterEscapeFilter(
        *this, [this] { return !rules_.confirmMode(); },
        [this] {
            // Only a confirmation is ended here, yet true is returned in both roles, because
            // QDialog's own handling of Escape would reject and so hide a progress window.
            if (rules_.confirmMode()) done(QDialog::Rejected);
            return true;
        });
}

void OrderProgressReportFrm::Fill() {
    setWindowTitle(Text(kTextProgressTitle));
    window_kit::SetTopmost(*this, true);
    // This local keeps the agent alive while View works with the bare pointer.
    auto agent = executor_.getAgent();
    const ProgressView view = rules_.View(agent.Get());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(view.background));
    setPalette(colours);

    Label(kProgressSideLabel)->setText(Text(view.sideTextId));
    QLabel* mini = Label(kProgressMiniMark);
    mini->setVisible(view.miniMark);
    window_kit::PaintText(*mini, view.miniMarkColour);
    Label(kProgressFirstValue)->setText(Q(view.contract));
    Label(kProgressFirstValue + 1)->setText(Q(view.price));
    Label(kProgressFirstValue + 2)->setText(Q(view.quantity));
    // The time comes from this machine's clock at the moment of filling, not from the order, and
    // later status changes leave it as it is.
    Label(kProgressFirstValue + 3)->setText(Q(FormatSystemTime(GetLocalTime())));
    Label(kProgressFirstValue + 4)->setText(Q(view.account));
    // Without a known account there is no name, and the label stays blank as Build made it.
    if (view.accountName) Label(kProgressFirstValue + 5)->setText(Q(*view.accountName));
    Label(kProgressStatusLabel)->setText(Text(view.statusTextId));
    ok_->setVisible(view.buttons);
    cancel_->setVisible(view.buttons);
    // Sounds once for each filling; MarkDuplicate writes its label directly and so stays silent.
    if (controller_.getUserSettings().getSoundMode()) PlayAlertSound();
}

void OrderProgressReportFrm::MarkDuplicate(bool duplicate) {
    // The flag has to be stored first, since View reads it to choose the text. For a new order
    // awaiting confirmation, true moves the status from text 5390 to 5389.
    rules_.setDuplicate(duplicate);
    Label(kProgressStatusLabel)
        ->setText(Text(rules_.View(executor_.getAgent().Get()).statusTextId));
}

bool OrderProgressReportFrm::OnOrderUpdate(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) {
    return !IsDestroyed() && rules_.Matches(order.Get(), executor_.getLoginId());
}

void OrderProgressReportFrm::ShowStatusText(const std::wstring& text) {
    // Makes the label exist even if CreateModeless has not run. A Fill that came afterwards would
    // overwrite this text.
    Build();
    Label(kProgressStatusLabel)->setText(Q(text));
    // A longer text than "Sending..." (what became of a lost answer) is shown whole: the window
    // grows to the lines it wraps into at its width.
    layout()->activate();
    // The window only ever grows here: at height 200, a need of 240 resizes it to 240, while a
    // need of 180 leaves it alone. The width is kept, as the wrapped height was worked out for it.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : layout()->totalSizeHint().height();
    if (needed > height()) resize(width(), needed);
}

void OrderProgressReportFrm::closeEvent(QCloseEvent* event) {
    if (rules_.confirmMode()) {
        // The close box of the confirmation is its Cancel.
        event->ignore();
        done(QDialog::Rejected);
        return;
    }
    // Ignoring the event keeps the object alive after its close box is used; it is merely hidden,
    // and the main window is then told with this window's handle.
    event->ignore();
    hide();
    if (!IsDestroyed()) executor_.notifyMainOrderUpdated(GetSafeHwnd());
}

// The callback is called at once, so it must not be empty. The handler registered below holds
// references to it and to the window on this stack frame, which stay valid because RunModal
// returns only when the dialog has ended.
bool RunOrderConfirmation(ApplicationController& controller, AgentExecutor& executor,
                          const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                          const std::function<bool()>& duplicate) {
    OrderProgressReportFrm confirmation(controller, executor, order, true, true, duplicate());
    confirmation.CreateModeless();
    // Held by the lock, it comes back as a repeat of the last order sent or not as that stands
    // then: an automatic rule may have sent one meanwhile.
    window_kit::WhenAskedAgain(
        confirmation, [&confirmation, &duplicate] { confirmation.MarkDuplicate(duplicate()); });
    return window_kit::RunModal(confirmation) == QDialog::Accepted;
}

}  // namespace dorvane::vexa::frontend
