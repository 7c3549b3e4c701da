/*
 * Lets the user turn a filled order into a stop leg and a limit leg, and stores and places the
 * pair on confirmation. The widgets hold what is typed, while rules_ holds the order and works out
 * prices, texts and refusals; edits are fed to rules_ and ShowPrices writes its results back.
 * SetOrderDetail builds the window if needed, loads the order into rules_ and then fills the
 * controls from the returned view. OnConfirm takes one snapshot through Input, checks it, asks the
 * user, and only then stores the entry, announces it and has it placed.
 */
#include "gui/orders/windows/OrderOCOWizardFrm.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "api/include/IContract.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/windowkit/OrderWindowKit.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr int kOCOBox = 1331, kTPlusOneBox = 1332, kStopBox = 1247, kLimitBox = 1249,
              kMarkupBox = 1335;
constexpr int kStopDiffEdit = 1344, kMarkupEdit = 1347, kStopQuantityEdit = 1346,
              kLimitDiffEdit = 1345, kLimitQuantityEdit = 1198;
constexpr int kStopDiffSpin = 1350, kMarkupSpin = 1351, kStopQuantitySpin = 1352,
              kLimitDiffSpin = 1353, kLimitQuantitySpin = 1199;
constexpr int kStopTrigger = 1329, kLimitPrice = 1330, kStopOrderPrice = 1337;
constexpr int kConfirmButton = 1348, kOCOCancelButton = 1349;
// Value labels of the filled order: account, ref. no, contract, quantity, executed price, side.
constexpr int kOCOValueLabels[] = {1316, 1317, 1319, 1321, 1323, 1325};
// Leg labels greyed while their leg is off.
constexpr int kStopLegLabels[] = {1326, 1327, 1340, 1418, 1329, 1342, 1336, 1337, 1333};
constexpr int kLimitLegLabels[] = {1343, 1328, 1341, 1419, 1330, 1334};

constexpr ColorRef kValueColour = 0xFF0000;
constexpr ColorRef kStopCaptionColour = 0xC000C0;

}  // namespace

OrderOCOWizardFrm::OrderOCOWizardFrm(ApplicationController& controller, AgentExecutor& executor,
                                     OrderActionHelper* helper, QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags),
      PopupWindowBase<IOrderOCOWizardFrm>(*this, executor),
      controller_(controller),
      executor_(executor),
      helper_(helper) {}

OrderOCOWizardFrm::~OrderOCOWizardFrm() = default;

// Box, Edit, Label and Button look a control up by the object name made from its id. findChild
// gives null for an unknown id or another widget type, and the callers here do not test for it, so
// CreateModeless must have run.
QCheckBox* OrderOCOWizardFrm::Box(int id) const {
    return findChild<QCheckBox*>(window_kit::IdName(id));
}
QLineEdit* OrderOCOWizardFrm::Edit(int id) const {
    return findChild<QLineEdit*>(window_kit::IdName(id));
}
QLabel* OrderOCOWizardFrm::Label(int id) const {
    return findChild<QLabel*>(window_kit::IdName(id));
}
QPushButton* OrderOCOWizardFrm::Button(int id) const {
    return findChild<QPushButton*>(window_kit::IdName(id));
}

void OrderOCOWizardFrm::CreateModeless() {
    if (built_) return;
    built_ = true;
    setWindowTitle(Text(kTextOCOWizardTitle));
    auto* layout = new QVBoxLayout(this);

    auto* upper = Named(new QGroupBox(this), 1338);
    upper->setAutoFillBackground(true);
    auto* upperGrid = new QGridLayout(upper);
    const int captionIds[] = {1314, 1315, 1318, 1320, 1322, 1324};
    const int captionTexts[] = {kTextOCOAccount,  kTextOCORefNo,         kTextOCOContract,
                                kTextOCOQuantity, kTextOCOExecutedPrice, kTextOCOSide};
    for (int i = 0; i < 6; ++i) {
        const int row = i / 2;
        // Lays the six pairs out two to a row, captions in columns 0 and 2 and values one column
        // to the right. For i = 3, the quantity, row is 1 and col is 2, so its value lands in
        // column 3.
        const int col = (i % 2) * 2;
        upperGrid->addWidget(Named(new QLabel(Text(captionTexts[i]), upper), captionIds[i]), row,
                             col);
        auto* value = Named(new QLabel(upper), kOCOValueLabels[i]);
        value->setFont(ToQFont(L"Arial", 16, 700));
        window_kit::PaintText(*value, kValueColour);
        upperGrid->addWidget(value, row, col + 1);
    }
    upperGrid->setColumnStretch(1, 1);
    upperGrid->setColumnStretch(3, 1);
    layout->addWidget(upper);

    auto* lower = Named(new QGroupBox(this), 1339);
    lower->setAutoFillBackground(true);
    auto* grid = new QGridLayout(lower);
    const QFont boxFont = ToQFont(L"Arial", 15, 400);
    auto box = [&](int id, const QString& text) {
        auto* b = Named(new QCheckBox(text, lower), id);
        b->setFont(boxFont);
        return b;
    };
    auto label = [&](int id, const QString& text = {}) {
        auto* l = Named(new QLabel(text, lower), id);
        l->setFont(boxFont);
        return l;
    };
    // Makes an edit with its up-down control and returns them as one row. Arrows and wheel both
    // step through StepNonNegativeEdit. The handlers outlive this call, so they capture the edit
    // pointer by value; a reference to the local would dangle.
    auto edit = [&](int id, int spinId) {
        auto* row = new QHBoxLayout;
        auto* e = Named(new QLineEdit(lower), id);
        e->setMaximumWidth(70);
        auto* spin = Named(new window_kit::UpDownControl(lower), spinId);
        spin->onDelta = [e](int delta) {
            window_kit::LineEditField field(*e);
            StepNonNegativeEdit(field, window_kit::IsUpDelta(delta));
        };
        StepOnWheel(
            *e, [this] { return controller_.getUserSettings().getMouseWheel(); },
            [e](bool up) {
                window_kit::LineEditField field(*e);
                StepNonNegativeEdit(field, up);
            });
        row->addWidget(e);
        row->addWidget(spin);
        row->setSpacing(0);
        return row;
    };

    // r advances with the last control of each row, so a control added to a row must come before
    // the line with r++. The trigger and limit rows read as a sum across columns 1 to 5: executed
    // price, sign, typed difference, equals sign, result.
    int r = 0;
    grid->addWidget(box(kOCOBox, Text(kTextOCOBoth)), r, 0, 1, 2);
    grid->addWidget(box(kTPlusOneBox, QStringLiteral("T + 1")), r++, 2, 1, 2);
    grid->addWidget(box(kStopBox, {}), r++, 0, 1, 6);
    grid->addWidget(label(1326, Text(kTextOCOTriggerPrice)), r, 0);
    grid->addWidget(label(1327), r, 1);
    grid->addWidget(label(1340), r, 2);
    grid->addLayout(edit(kStopDiffEdit, kStopDiffSpin), r, 3);
    grid->addWidget(label(1418, QStringLiteral("=")), r, 4);
    grid->addWidget(label(kStopTrigger), r++, 5);
    grid->addWidget(box(kMarkupBox, Text(kTextOCOMarkupBy)), r, 0, 1, 2);
    grid->addLayout(edit(kMarkupEdit, kMarkupSpin), r++, 3);
    grid->addWidget(label(1342, Text(kTextOCOPrice)), r, 0);
    grid->addWidget(label(1336), r, 1, 1, 4);
    grid->addWidget(label(kStopOrderPrice), r++, 5);
    grid->addWidget(label(1333, Text(kTextOCOQuantity)), r, 0);
    grid->addLayout(edit(kStopQuantityEdit, kStopQuantitySpin), r++, 3);
    grid->addWidget(box(kLimitBox, {}), r++, 0, 1, 6);
    grid->addWidget(label(1343, Text(kTextOCOPrice)), r, 0);
    grid->addWidget(label(1328), r, 1);
    grid->addWidget(label(1341), r, 2);
    grid->addLayout(edit(kLimitDiffEdit, kLimitDiffSpin), r, 3);
    grid->addWidget(label(1419, QStringLiteral("=")), r, 4);
    grid->addWidget(label(kLimitPrice), r++, 5);
    grid->addWidget(label(1334, Text(kTextOCOQuantity)), r, 0);
    grid->addLayout(edit(kLimitQuantityEdit, kLimitQuantitySpin), r++, 3);
    grid->setColumnStretch(5, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* confirm = Named(new QPushButton(Text(kTextOCOConfirm), lower), kConfirmButton);
    auto* cancel = Named(new QPushButton(Text(kTextOCOCancel), lower), kOCOCancelButton);
    confirm->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, r, 0, 1, 6);
    layout->addWidget(lower);

    connect(confirm, &QPushButton::clicked, this, [this] { OnConfirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(Box(kOCOBox), &QCheckBox::clicked, this, [this] { OnOCOClicked(); });
    connect(Box(kStopBox), &QCheckBox::clicked, this, [this] { RefreshStopLeg(); });
    connect(Box(kLimitBox), &QCheckBox::clicked, this, [this] { RefreshLimitLeg(); });
    // clicked comes only from the user, so the setChecked in SetOrderDetail does not run this
    // handler. The markup text is rewritten only when the rules return a replacement, but the
    // prices are redrawn on either tick.
    connect(Box(kMarkupBox), &QCheckBox::clicked, this, [this](bool ticked) {
        Edit(kMarkupEdit)->setEnabled(ticked);
        findChild<QWidget*>(window_kit::IdName(kMarkupSpin))->setEnabled(ticked);
        if (auto text = rules_.MarkupByToggled(ticked, Input().markup))
            window_kit::SetEditText(*Edit(kMarkupEdit), *text);
        ShowPrices();
    });
    // Ties an edit to the rule that judges its text. If the rule returns a text, the edit is
    // rewritten with it; if it returns nothing, the typed text stands and the prices are redrawn.
    // change is copied into the handler because it has to live as long as the edit does.
    const auto watch = [this](int id, auto change) {
        QLineEdit* e = Edit(id);
        window_kit::OnEditChange(*e, [this, e, change] {
            if (auto text = change(e->text().toStdWString()))
                window_kit::SetEditText(*e, *text);
            else
                ShowPrices();
        });
    };
    watch(kStopDiffEdit, [this](const std::wstring& t) { return rules_.StopDiffChanged(t); });
    watch(kMarkupEdit, [this](const std::wstring& t) { return rules_.MarkupChanged(t); });
    watch(kLimitDiffEdit, [this](const std::wstring& t) { return rules_.LimitDiffChanged(t); });
    watch(kStopQuantityEdit, [this](const std::wstring& t) { return rules_.QuantityChanged(t); });
    watch(kLimitQuantityEdit, [this](const std::wstring& t) { return rules_.QuantityChanged(t); });

    const ProfileRights& rights = controller_.getProfileRights();
    Box(kTPlusOneBox)->setEnabled(rights.allowsTPlusOne);
    confirm->setEnabled(rights.allowsOCOOrders);
    // Enter and Escape never end the wizard; Cancel and the close box do.
    new window_kit::EnterEscapeFilter(*this, nullptr, nullptr);
    window_kit::SetTopmost(*this, true);
    // Brings the enabled state and label colours into line with the boxes before any order is
    // loaded; SetOrderDetail repeats this for the real order.
    RefreshStopLeg();
    RefreshLimitLeg();
}

void OrderOCOWizardFrm::SetOrderDetail(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                       std::uint8_t) {
    CreateModeless();
    // The OCO setting of the order's commodity.
    std::wstring commodity;
    if (order) {
        qmx::ZqSharedPtrT<api::IContract> contract;
        order->getContract(std::addressof(contract));
        if (contract) commodity = ApiContractView(contract).getCommodityCode();
    }
    // setting will point into an entry that found holds, so found has to stay in scope until
    // rules_.SetOrder has used it. Without a contract, a commodity code or a matching entry,
    // setting stays null.
    UserSettings::OCOSettingEntries found;
    const OCOSettingEntry* setting = nullptr;
    if (!commodity.empty() && controller_.findOCOSettingEntry(commodity, found) && !found.empty())
        setting = found.front().get();

    // This comes before the widgets are filled because the refreshes, the background colours and
    // ShowPrices below all read rules_. The values array must keep the order of kOCOValueLabels.
    const OCOWizardView view = rules_.SetOrder(order, setting);
    const std::wstring values[] = {view.account,       view.refNo,
                                   view.contract,      view.quantity,
                                   view.executedPrice, LoadLocalizedString(view.sideTextId)};
    for (int i = 0; i < 6; ++i) Label(kOCOValueLabels[i])->setText(Q(values[i]));
    Box(kStopBox)->setText(Text(view.stopLegTextId));
    Box(kLimitBox)->setText(Text(view.limitLegTextId));
    Label(1336)->setText(Q(view.formula));
    Label(1340)->setText(Q(view.stopSign));
    Label(1341)->setText(Q(view.limitSign));
    Label(1327)->setText(Q(view.executedPrice));
    Label(1328)->setText(Q(view.executedPrice));
    // Both legs start with the same quantity: a view quantity of 5 puts 5 in each box, not a split
    // of it.
    window_kit::SetEditText(*Edit(kStopQuantityEdit), view.quantity);
    window_kit::SetEditText(*Edit(kLimitQuantityEdit), view.quantity);
    // Run again although CreateModeless did so, because the colour of a switched-off leg depends
    // on legs().doneBuy, which belongs to the order just loaded.
    RefreshStopLeg();
    RefreshLimitLeg();
    window_kit::SetEditText(*Edit(kStopDiffEdit), view.stopDiff);
    window_kit::SetEditText(*Edit(kLimitDiffEdit), view.limitDiff);
    if (view.markup) window_kit::SetEditText(*Edit(kMarkupEdit), *view.markup);
    Box(kMarkupBox)->setChecked(view.markupBy);
    const bool stopOn = Box(kStopBox)->isChecked();
    Edit(kMarkupEdit)->setEnabled(stopOn);

    const UIMetrics& metrics = controller_.getUIMetrics();
    // The two panels take opposite colours: for a done buy the order panel is light red and the
    // leg panel light yellow, otherwise the reverse. The dialog's own background follows the leg
    // panel.
    const ColorRef orderColour =
        rules_.legs().doneBuy ? metrics.GetLightRed() : metrics.GetLightYellow();
    const ColorRef legColour =
        rules_.legs().doneBuy ? metrics.GetLightYellow() : metrics.GetLightRed();
    PaintBackground(*findChild<QGroupBox*>(window_kit::IdName(1338)), orderColour);
    PaintBackground(*findChild<QGroupBox*>(window_kit::IdName(1339)), legColour);
    PaintBackground(*this, legColour);
    ShowPrices();
}

bool OrderOCOWizardFrm::IsSameOrder(const std::wstring& orderNo) const {
    return rules_.order() && TextOrEmpty(rules_.order()->getOrderNumber()) == orderNo;
}

// Takes a snapshot of the controls with outer blanks removed, so " 3 " becomes "3". Numbers stay
// text here; OnConfirm has the quantities parsed by CheckQuantity.
OCOWizardInput OrderOCOWizardFrm::Input() const {
    OCOWizardInput input;
    input.oco = Box(kOCOBox)->isChecked();
    input.tPlusOne = Box(kTPlusOneBox)->isChecked();
    input.stopLeg = Box(kStopBox)->isChecked();
    input.limitLeg = Box(kLimitBox)->isChecked();
    input.markupBy = Box(kMarkupBox)->isChecked();
    input.stopDiff = Edit(kStopDiffEdit)->text().trimmed().toStdWString();
    input.markup = Edit(kMarkupEdit)->text().trimmed().toStdWString();
    input.stopQuantity = Edit(kStopQuantityEdit)->text().trimmed().toStdWString();
    input.limitDiff = Edit(kLimitDiffEdit)->text().trimmed().toStdWString();
    input.limitQuantity = Edit(kLimitQuantityEdit)->text().trimmed().toStdWString();
    return input;
}

// Ticking or clearing this box sets both legs alike. setChecked does not emit clicked, so the
// legs' own handlers do not run and both refreshes are called by hand. Clicking a single leg does
// not change this box.
void OrderOCOWizardFrm::OnOCOClicked() {
    const bool ticked = Box(kOCOBox)->isChecked();
    Box(kStopBox)->setChecked(ticked);
    Box(kLimitBox)->setChecked(ticked);
    RefreshStopLeg();
    RefreshLimitLeg();
}

void OrderOCOWizardFrm::RefreshStopLeg() {
    const bool on = Box(kStopBox)->isChecked();
    for (int id : {kStopDiffEdit, kStopQuantityEdit}) Edit(id)->setEnabled(on);
    // The markup spin needs two ticks, the stop leg's and its own. With the stop leg on and markup
    // unticked, the difference and quantity spins work while the markup spin stays grey.
    for (int id : {kStopDiffSpin, kStopQuantitySpin, kMarkupSpin})
        findChild<QWidget*>(window_kit::IdName(id))
            ->setEnabled(on && (id != kMarkupSpin || Box(kMarkupBox)->isChecked()));
    Box(kMarkupBox)->setEnabled(on);
    Edit(kMarkupEdit)->setEnabled(on && Box(kMarkupBox)->isChecked());
    // Chosen by the same doneBuy test that picks the leg panel's background in SetOrderDetail, so
    // the two have to be changed together.
    const ColorRef off = rules_.legs().doneBuy ? 0x005F5F : 0x00005F;
    for (int id : kStopLegLabels) {
        const bool caption = id == 1326 || id == 1342;
        window_kit::PaintText(*Label(id), on ? (caption ? kStopCaptionColour : 0) : off);
    }
}

void OrderOCOWizardFrm::RefreshLimitLeg() {
    const bool on = Box(kLimitBox)->isChecked();
    for (int id : {kLimitDiffEdit, kLimitQuantityEdit}) Edit(id)->setEnabled(on);
    for (int id : {kLimitDiffSpin, kLimitQuantitySpin})
        findChild<QWidget*>(window_kit::IdName(id))->setEnabled(on);
    const ColorRef off = rules_.legs().doneBuy ? 0x005F5F : 0x00005F;
    for (int id : kLimitLegLabels) window_kit::PaintText(*Label(id), on ? 0 : off);
}

// Reads only rules_, not the edits, so a changed text must have been passed to the rules before
// this is called.
void OrderOCOWizardFrm::ShowPrices() {
    Label(kStopTrigger)->setText(Q(rules_.StopTriggerText()));
    Label(kLimitPrice)->setText(Q(rules_.LimitPriceText()));
    Label(kStopOrderPrice)->setText(Q(rules_.StopOrderPriceText()));
}

// A rule for this order already stored refuses the pair, before the question and again after
// it (the same order's other wizard may have been confirmed while it was open).
bool OrderOCOWizardFrm::RefusedAsSecondPair() {
    // Fetches the stored entries anew on each call, since they can change while a question is
    // open. It tells the refusal itself, so callers only have to stop when it returns true.
    OrderRuleStore::OCOContractEntries stored;
    controller_.getOCOContractEntries(stored);
    const auto existing = rules_.RuleOfOrder(stored);
    if (!existing) return false;
    ShowMessage(OCOWizardRules::SecondPairRefusal(*existing));
    return true;
}

void OrderOCOWizardFrm::OnConfirm() {
    // Checks, question and stored entry all use this one snapshot, so what was checked is what
    // BuildEntry receives.
    const OCOWizardInput input = Input();
    if (!OCOWizardRules::AnyTicked(input)) return;
    OrderActionHelper* helper = helper_ != nullptr ? helper_ : OrderActionHelper::Instance();
    if (helper == nullptr) return;
    window_kit::SetTopmost(*this, false);
    // What is refused is told before any question, and the wizard stays with what was typed.
    const auto valid = [&] {
        if (!OCOWizardRules::IsPair(input)) {
            ShowMessage(OCOWizardRules::LoneLegText());
            return false;
        }
        std::int32_t limitLots = 0, stopLots = 0;
        // The limit leg is checked first, and a failure there skips the stop leg. The parsed lots
        // are used only when both succeed.
        if (!helper->CheckQuantity(input.limitQuantity, limitLots) ||
            !helper->CheckQuantity(input.stopQuantity, stopLots))
            return false;
        // The stop lots come first here, although the limit lots were parsed first. Both are
        // int32, so the compiler would accept them swapped.
        if (const std::wstring refusal = rules_.QuantityRefusal(stopLots, limitLots);
            !refusal.empty()) {
            ShowMessage(refusal);
            return false;
        }
        return !RefusedAsSecondPair();
    };
    // Held by the lock, the question is asked again only of a pair that would not act at once
    // in the market now, and that no other rule has taken meanwhile.
    const window_kit::AskAgainOnlyIf stillAsked([&] {
        if (RefusedAsSecondPair()) return false;
        const auto agent = helper->getAgent();
        qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price;
        const std::wstring code =
            rules_.order() ? TextOrEmpty(rules_.order()->getContractCode()) : std::wstring();
        // Without an agent, a price or a last price there is nothing to judge the pair by, so the
        // question may be asked again. Only a non-empty text from ActsAtOnceText stops it, after
        // being shown.
        if (!agent || agent->getPriceDetail(code.c_str(), std::addressof(price)) != 0 || !price)
            return true;
        const auto last = price->getLastPrice();
        if (!last.HasValue()) return true;
        const std::wstring atOnce = rules_.ActsAtOnceText(last.value);
        if (atOnce.empty()) return true;
        ShowMessage(atOnce);
        return false;
    });
    // The order matters: the question is asked only of valid input, and the second-pair check runs
    // once more only after a yes. stillAsked is a named object so that it is still alive while
    // AskYesNo runs. Each way out puts the wizard back on top, and a refusal leaves it open with
    // the typed text.
    if (!valid() || !AskYesNo(LoadLocalizedString(kTextAreYouSure)) || RefusedAsSecondPair()) {
        window_kit::SetTopmost(*this, true);
        return;
    }
    window_kit::SetTopmost(*this, true);
    const auto entry = rules_.BuildEntry(input);
    controller_.addOCOContractEntry(entry);
    executor_.postOrderRulesChanged(static_cast<int>(kOrderRulesOCO));
    // The order is done already: the pair goes out now (a full list kept no rule).
    OrderRuleStore::OCOContractEntries stored;
    // Read back after adding, because adding does not guarantee that the entry was kept. The pair
    // is placed only if this very entry is found in the list.
    controller_.getOCOContractEntries(stored);
    if (rules_.order() && std::find(stored.begin(), stored.end(), entry) != stored.end())
        controller_.ocoRules().placeForDoneOrder(entry, *rules_.order(), helper);
    close();
}

// The event is ignored and the window hidden, so the object is still there when the main view is
// told. A wizard that was never given an order just hides.
void OrderOCOWizardFrm::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    if (rules_.order() && !IsDestroyed()) executor_.notifyMainOCOWizardClosed(GetSafeHwnd());
}

}  // namespace dorvane::vexa::frontend
