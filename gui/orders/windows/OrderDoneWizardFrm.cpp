/*
 * Shows a filled order in a topmost notice and offers two follow-ups: an SMS about the fill and
 * the OCO wizard for the order. ShowOrder builds the widgets on its first call, fills them from a
 * DoneNoticeView and then keeps the order in order_, which OnSend, OnOco, IsSameOrder and
 * closeEvent read. OnSend only starts the SMS; the outcome comes back through OnSmsSent, which
 * closes the notice or tells the failure. Closing does not delete the window here: it hides, and a
 * notice that holds an order and is not persistent reports itself to the executor.
 */
#include "gui/orders/windows/OrderDoneWizardFrm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/windowkit/OrderWindowKit.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr int kSideLabel = 1299, kTypeLabel = 1300, kOcoButton = 1297, kSendButton = 1298;
constexpr int kSmsCaption = 1306, kSmsEdit = 1313;
// Contract, executed price, quantity, account, client name, telephone.
constexpr int kValueLabels[] = {1307, 1308, 1309, 1310, 1311, 1312};
// Runs parallel to kValueLabels and kCaptionTexts: entry i of all three makes grid row i, so a new
// row needs an entry in each, a value in ShowOrder and a higher bound in both loops. Row 2, for
// example, is caption 1302, kTextDoneQuantity and value label 1309.
constexpr int kCaptionLabels[] = {1301, 1059, 1302, 1303, 1304, 1305};
constexpr int kCaptionTexts[] = {kTextDoneContract, kTextDoneExecutedPrice, kTextDoneQuantity,
                                 kTextDoneAccount,  kTextDoneClientName,    kTextDoneTelephone};

}  // namespace

OrderDoneWizardFrm::OrderDoneWizardFrm(ApplicationController& controller, AgentExecutor& executor,
                                       QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags),
      PopupWindowBase<IOrderDoneWizardFrm>(*this, executor),
      controller_(controller),
      executor_(executor) {}

OrderDoneWizardFrm::~OrderDoneWizardFrm() = default;

// Finds the label by the object name made from its id and gives null while no such label exists.
// ShowOrder uses the result unchecked, so it calls CreateModeless first.
QLabel* OrderDoneWizardFrm::Label(int id) const {
    return findChild<QLabel*>(window_kit::IdName(id));
}

void OrderDoneWizardFrm::CreateModeless() {
    if (built_) return;
    built_ = true;
    setWindowTitle(Text(kTextDoneTitle));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* side = Named(new QLabel(this), kSideLabel);
    side->setFont(ToQFont(L"Arial", 28, 700));
    auto* type = Named(new QLabel(this), kTypeLabel);
    type->setFont(ToQFont(L"Arial", 16, 700));
    top->addWidget(side);
    top->addWidget(type);
    top->addStretch();
    auto* oco = new CButtonEx(this);
    oco_ = Named(oco, kOcoButton);
    oco->setText(Text(kTextDoneOco));
    oco->SetColorAndFont(0x00FF00, L"Arial", 16, 700);
    oco->setAutoDefault(false);
    oco->hide();  // shown by ShowOrder when the order may have one
    top->addWidget(oco);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(Named(new QLabel(Text(kCaptionTexts[i]), this), kCaptionLabels[i]), i, 0);
        auto* value = Named(new QLabel(this), kValueLabels[i]);
        value->setFont(ToQFont(L"Arial", 16, 700));
        grid->addWidget(value, i, 1);
    }
    grid->addWidget(Named(new QLabel(Text(kTextDoneSms), this), kSmsCaption), 6, 0);
    auto* smsRow = new QHBoxLayout;
    sms_ = Named(new QLineEdit(this), kSmsEdit);
    auto* send = new CButtonEx(this);
    send_ = Named(send, kSendButton);
    send->setText(Text(kTextDoneSend));
    send->SetColorAndFont(0xFF00FF, L"Arial", 16, 700);
    send->setAutoDefault(false);
    smsRow->addWidget(sms_);
    smsRow->addWidget(send);
    grid->addLayout(smsRow, 6, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    connect(send, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(oco, &QPushButton::clicked, this, [this] { OnOco(); });
    // With no handlers given, neither key ends the notice. QDialog's own answer to Escape is
    // reject(), which hides the window without a closeEvent, so its closing would go unreported.
    new window_kit::EnterEscapeFilter(*this, nullptr, nullptr);
    window_kit::SetTopmost(*this, true);
}

void OrderDoneWizardFrm::ShowOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) {
    CreateModeless();
    if (!order) return;
    auto agent = executor_.getAgent();
    const DoneNoticeView view =
        MakeDoneNoticeView(*order, agent.Get(), controller_.getProfileRights().userType,
                           GetLanguage(), controller_.getUIMetrics());
    send_->setVisible(view.smsAllowed);
    // A fill of a rule's own limit leg closes a position: no OCO of its own.
    oco_->setVisible(DoneNoticeOffersOco(*order, controller_.getProfileRights().allowsOCOOrders) &&
                     !controller_.ocoRules().isRuleLeg(*order));
    Label(kSmsCaption)->setVisible(view.smsAllowed);
    sms_->setVisible(view.smsAllowed);
    PaintBackground(*this, view.background);
    Label(kSideLabel)->setText(Text(view.sideTextId));
    Label(kTypeLabel)->setText(Q(view.typeName));
    const std::wstring values[] = {view.contract, view.executedPrice, view.quantity,
                                   view.account,  view.clientName,    view.telephone};
    for (int i = 0; i < 6; ++i) Label(kValueLabels[i])->setText(Q(values[i]));
    sms_->setText(Q(view.telephone));
    order_ = order;
}

bool OrderDoneWizardFrm::IsSameOrder(const std::wstring& orderNo) const {
    return order_ && TextOrEmpty(order_->getOrderNumber()) == orderNo;
}

void OrderDoneWizardFrm::OnSend() {
    if (!order_) return;
    const std::wstring number = sms_->text().trimmed().toStdWString();
    window_kit::SetTopmost(*this, false);
    auto agent = executor_.getAgent();
    // Only a telephone number goes to the SMS service.
    const std::optional<std::wstring> sendTo = SmsNumberToSend(number);
    // Evaluated left to right: text that yields no number, or a missing agent, fails without a
    // call to the service. A result of 0 is not yet success; OnSmsSent brings the outcome.
    if (!sendTo || !agent || agent->sendSMS(sendTo->c_str(), order_) != 0)
        ShowMessage(LoadLocalizedString(kTextSendMessageFailed));
}

void OrderDoneWizardFrm::OnOco() {
    if (!order_) return;
    std::shared_ptr<IOrderOCOWizardFrm> wizard;
    controller_.popups().showOrderOCOWizardFrm(wizard, order_, false);
    if (wizard) wizard->ShowWindow(kSwShowNormal);
    // hide() raises no closeEvent, so a persistent notice keeps order_ here, while its close box
    // would clear it.
    if (persistent_)
        hide();
    else
        close();
}

// The SMS service's answer (an event): the failure is told after it, over this notice.
void OrderDoneWizardFrm::OnSmsSent(const std::wstring&, bool success) {
    if (success) {
        close();
        return;
    }
    // The QPointer turns null once the notice is destroyed, which can happen before the box runs
    // or while it is open, so it is tested on both sides of the message. The message is shown
    // either way.
    RunBoxLater([notice = QPointer<OrderDoneWizardFrm>(this)] {
        if (notice) window_kit::SetTopmost(*notice, false);
        ShowMessage(LoadLocalizedString(kTextSendMessageFailed));
        if (notice) window_kit::SetTopmost(*notice, true);
    });
}

// Ignoring the event stops Qt from finishing the close, so the object stays and is only hidden. A
// notice without an order has nothing to report; a persistent one drops its order, after which
// IsSameOrder answers false for every number.
void OrderDoneWizardFrm::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    if (!order_) return;
    if (persistent_) {
        order_ = {};
        return;
    }
    if (!IsDestroyed()) executor_.notifyMainDoneWizardClosed(GetSafeHwnd());
}

}  // namespace dorvane::vexa::frontend
