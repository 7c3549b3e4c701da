/*
 * Runs a small order window with a buy and a sell button whose prices follow the market. Price
 * updates go into rules_, which supplies both the button captions and the order price, with the
 * markup field read as text each time. Clicks and the F3 and F4 keys meet in PlaceOrder, which
 * sends through parts_ and may then close the window. Fields and buttons are looked up by id
 * instead of being kept as members, so CreateModeless must run before the methods that use them.
 */
#include "gui/orders/trade/FastTradeFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/AgentExecutor.h"
#include "gui/common/ListHelpers.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/windowkit/InfoDialogKit.h"
#include "gui/services/windowkit/OrderWindowKit.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Text;

namespace {

constexpr unsigned kFastTradeEvents = kEventPriceUpdate | kEventSettingsChanged;
constexpr ColorRef kBuyButtonColour = 0xFF00FF;
constexpr ColorRef kSellButtonColour = 0x00FFFF;
constexpr ColorRef kF3Colour = 0xFF0000;
constexpr ColorRef kF4Colour = 0xFF00FF;

// One static counter serves the windows of this type, so their subscriber keys come from a single
// sequence.
SubscriberKeyCounter& FastTradeKeys() {
    static SubscriberKeyCounter keys(L"FT");
    return keys;
}

}  // namespace

FastTradeFrm::FastTradeFrm(ApplicationController& controller, AgentExecutor& executor,
                           OrderActionHelper* helper)
    : TradeFormWindow(
          controller, executor, helper, FastTradeKeys().Next(),
          [this](unsigned, const std::wstring&, const PriceSubscriptionSet::Price& price) {
              // Without a price the captions and the prices held in rules_ stay as they are.
              if (!price) return;
              // rules_ must take the new best prices first, since RefreshButtons builds the
              // captions from it.
              rules_.OnPrice(price->getBestAsk(), price->getBestBid());
              RefreshButtons();
          },
          [this] { ResetPrices(); }, &AgentExecutor::notifyMainFastTradeClosed) {}

// Gives null when no child carries that id's name, as is the case before CreateModeless has run.
CButtonEx* FastTradeFrm::Button(int id) const {
    return findChild<CButtonEx*>(window_kit::IdName(id));
}

// Builds the window once; built_ turns later calls into no-ops, which RestoreLayout relies on.
// Widgets come first, then their connections, then the subscriptions.
void FastTradeFrm::CreateModeless() {
    if (built_) return;
    built_ = true;
    setFont(info_kit::DialogFont());
    PaintBackground(*this, kFastTradeBackground);
    parts_.SetPlainTitle(trade_text::kFastTrade);
    auto label = [this](int id, const QString& text) { return Named(new QLabel(text, this), id); };
    parts_.MakeCodeFields(kFastContractEdit, kFastAccountCombo, {});
    auto* quantity = Named(new QLineEdit(QStringLiteral("1"), this), kFastQuantityEdit);
    window_kit::MakeDigitsOnlyEdit(*quantity);
    auto* quantitySpin = Named(new window_kit::UpDownControl(this), kFastQuantitySpin);
    quantitySpin->setFixedSize(16, quantity->sizeHint().height());
    parts_.tPlusOne = Named(new QCheckBox(QStringLiteral("T+1"), this), kFastTPlusOne);
    auto* keep = Named(new QCheckBox(Text(trade_text::kKeepWindow), this), kFastKeepWindow);
    auto* hotkey = Named(new QCheckBox(Text(trade_text::kHotkey), this), kFastHotkey);
    // Ticked at the start, so F3 and F4 place orders until the user turns them off.
    hotkey->setChecked(true);
    parts_.onTop = Named(new QCheckBox(Text(trade_text::kOnTop), this), kFastOnTop);

    auto* grid = new QGridLayout;
    grid->addWidget(label(1619, Text(trade_text::kContract)), 0, 0);
    grid->addWidget(parts_.contract, 0, 1);
    grid->addWidget(parts_.MakeSearchButton(kFastContractSearch), 0, 2);
    grid->addWidget(label(1620, Text(trade_text::kAccount)), 1, 0);
    grid->addWidget(parts_.account, 1, 1);
    grid->addWidget(parts_.MakeSearchButton(kFastAccountSearch), 1, 2);
    grid->addWidget(label(1621, Text(trade_text::kQuantity)), 2, 0);
    auto* quantityRow = new QHBoxLayout;
    quantityRow->addWidget(quantity);
    quantityRow->addWidget(quantitySpin);
    quantityRow->addWidget(parts_.tPlusOne);
    grid->addLayout(quantityRow, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* group = Named(new QGroupBox(Text(trade_text::kFastBidAsk), this), 1668);
    auto* markup = Named(new QLineEdit(QStringLiteral("0"), group), kFastMarkupEdit);
    auto* markupSpin = Named(new window_kit::UpDownControl(group), kFastMarkupSpin);
    markupSpin->setFixedSize(16, markup->sizeHint().height());
    auto* buy = Named(new CButtonEx(group), kFastBuyButton);
    auto* sell = Named(new CButtonEx(group), kFastSellButton);
    for (CButtonEx* button : {buy, sell}) {
        button->SetColorAndFont(button == buy ? kBuyButtonColour : kSellButtonColour, L"Arial", 15,
                                400);
        button->UseCaptionPair(true);
        button->SetCaptionPair(std::wstring(), std::wstring());
        button->setMinimumSize(120, 56);
        // In a dialog, Enter can press an auto-default button. Turning that off keeps Enter in a
        // field, which here confirms the contract or account, from sending an order.
        button->setAutoDefault(false);
    }
    auto* f3 = Named(new QLabel(QStringLiteral("[F3]"), group), 1623);
    auto* f4 = Named(new QLabel(QStringLiteral("[F4]"), group), 1624);
    window_kit::PaintText(*f3, kF3Colour);
    window_kit::PaintText(*f4, kF4Colour);
    auto* groupGrid = new QGridLayout(group);
    auto* markupRow = new QHBoxLayout;
    markupRow->addWidget(Named(new QLabel(Text(trade_text::kMarkupPoint), group), 1622));
    markupRow->addWidget(markup, 1);
    markupRow->addWidget(markupSpin);
    groupGrid->addLayout(markupRow, 0, 0, 1, 2);
    groupGrid->addWidget(buy, 1, 0);
    groupGrid->addWidget(sell, 1, 1);
    groupGrid->addWidget(f3, 2, 0, Qt::AlignHCenter);
    groupGrid->addWidget(f4, 2, 1, Qt::AlignHCenter);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(keep);
    boxes->addWidget(hotkey);
    boxes->addWidget(parts_.onTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(boxes);
    layout->addWidget(group, 1);

    connect(buy, &QPushButton::clicked, this, [this] { PlaceOrder(1); });
    connect(sell, &QPushButton::clicked, this, [this] { PlaceOrder(0); });
    connect(findChild<QPushButton*>(window_kit::IdName(kFastContractSearch)), &QPushButton::clicked,
            this, [this] { OnContractSearch(); });
    connect(findChild<QPushButton*>(window_kit::IdName(kFastAccountSearch)), &QPushButton::clicked,
            this, [this] { OnAccountSearch(); });
    connect(parts_.onTop, &QCheckBox::clicked, this, [this] { parts_.OnTopToggled(); });
    window_kit::OnComboSelChange(*parts_.account, [this] { parts_.SelectAccount(); });
    window_kit::OnEditChange(*parts_.contract, [this] { OnContractEdited(); });
    // The field is rewritten only when CorrectedMarkup returns a text; otherwise what the user
    // typed is left untouched.
    window_kit::OnEditChange(*markup, [markup] {
        if (auto corrected = FastTradeRules::CorrectedMarkup(markup->text().toStdWString()))
            window_kit::SetEditText(*markup, *corrected);
    });
    // Only the direction of the delta is used, so its size does not change how far the quantity
    // moves.
    quantitySpin->onDelta = [quantity](int delta) {
        StepQuantityOf(*quantity, window_kit::IsUpDelta(delta));
    };
    markupSpin->onDelta = [this](int delta) { OnMarkupStep(window_kit::IsUpDelta(delta)); };
    // Passed as a function rather than a value, so the mouse wheel setting can be read when the
    // wheel turns and not just when the window is built.
    const auto wheelOn = [this] { return controller_.getUserSettings().getMouseWheel(); };
    StepOnWheel(*quantity, wheelOn, [quantity](bool up) { StepQuantityOf(*quantity, up); });
    StepOnWheel(*markup, wheelOn, [this](bool up) { OnMarkupStep(up); });
    parts_.HandleEnterKey([this] { OnContractEdited(); }, [this] { parts_.SelectAccount(); });

    parts_.Start();
    // Lets eventFilter see keys before the fields do. findChildren also reaches into the group
    // box, but it finds only widgets that already exist, so a field created after this loop would
    // not be covered.
    for (QWidget* field : findChildren<QWidget*>()) field->installEventFilter(this);
    Subscribe(kFastTradeEvents);
    // A new window starts on the controller's current contract. With an empty code it keeps the
    // plain title and waits for the user to enter one.
    const std::wstring start = controller_.getCurrentContract();
    if (!start.empty()) {
        parts_.SubscribeCode(start);
        if (parts_.Contract()) parts_.SetCaption(trade_text::kFastTrade);
    }
    adjustSize();
}

// CreateModeless may already have subscribed to the current contract, so the saved code has to be
// applied after it to take its place.
void FastTradeFrm::RestoreLayout(const SavedWindowRecord& record) {
    CreateModeless();
    MoveWindow(record.rect.left, record.rect.top);
    parts_.SubscribeCode(record.contract);
    if (parts_.Contract()) parts_.SetCaption(trade_text::kFastTrade);
    parts_.ShowOnlyAccount();
}

// Returning false lets the key go on to its normal handling, for instance F4 opening a combo box
// when the hot keys are off. The result of PlaceOrder is ignored: the key counts as handled even
// if no order went out.
bool FastTradeFrm::HandleHotKey(const QKeyEvent& event) {
    if (event.key() != Qt::Key_F3 && event.key() != Qt::Key_F4) return false;
    if (!Box(kFastHotkey)->isChecked()) return false;
    PlaceOrder(event.key() == Qt::Key_F3 ? 1 : 0);
    return true;
}

// Handles the keys that reach the window itself; the fields are covered by eventFilter.
void FastTradeFrm::keyPressEvent(QKeyEvent* event) {
    if (HandleHotKey(*event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FastTradeFrm::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the delivery, so one key press does not travel on to keyPressEvent and
    // place a second order.
    if (event->type() == QEvent::KeyPress && HandleHotKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return TradeFormWindow<IFastTradeFrm>::eventFilter(watched, event);
}

void FastTradeFrm::ResetPrices() {
    parts_.SetPlainTitle(trade_text::kFastTrade);
    rules_.Reset();
}

// A side for which rules_ has no captions keeps the text it had, independently of the other side.
void FastTradeFrm::RefreshButtons() {
    const std::wstring markup = Edit(kFastMarkupEdit)->text().toStdWString();
    for (int side : {1, 0})
        if (auto captions = rules_.Captions(side, markup))
            Button(side == 1 ? kFastBuyButton : kFastSellButton)
                ->SetCaptionPair(captions->first, captions->second);
}

// The price is worked out from the markup in the field at this moment, not from the caption on the
// button. The quantity and the contract code are likewise passed on as typed.
int FastTradeFrm::PlaceOrder(int side) {
    const auto price = rules_.OrderPrice(side, Edit(kFastMarkupEdit)->text().toStdWString());
    if (!price) return 1;
    const int result = parts_.Send(side, *price, Edit(kFastQuantityEdit)->text().toStdWString(),
                                   parts_.contract->text().toStdWString());
    // Zero is the only result that closes the window. A missing price returns 1 and any other
    // failure its own code, so the window stays open for another try.
    if (result == 0 && !Box(kFastKeepWindow)->isChecked()) close();
    return result;
}

// Runs on edits of the contract field and on Enter in it. The buttons are enabled or disabled from
// the typed code before it is applied; if no contract results, their captions are blanked so that
// they do not show prices of the previous one.
void FastTradeFrm::OnContractEdited() {
    const bool usable = parts_.TypedCodeTradable();
    Button(kFastBuyButton)->EnableAndRepaint(usable);
    Button(kFastSellButton)->EnableAndRepaint(usable);
    parts_.ApplyTyped();
    if (!parts_.Contract()) {
        Button(kFastBuyButton)->SetCaptionPair(std::wstring(), std::wstring());
        Button(kFastSellButton)->SetCaptionPair(std::wstring(), std::wstring());
    }
}

// Moves the markup by the contract's own price step, so without a contract or a known step the
// field stays unchanged. The captions are refreshed at once instead of waiting for the next price.
void FastTradeFrm::OnMarkupStep(bool up) {
    const auto& contract = parts_.Contract();
    if (!contract) return;
    const std::optional<double> step = contract->getPriceStep();
    if (!step) return;
    window_kit::LineEditField field(*Edit(kFastMarkupEdit));
    StepDoubleEdit(field, *step, up);
    RefreshButtons();
}

void FastTradeFrm::OnContractSearch() {
    // The caption needs a contract to name, so a successful search alone is not enough to set it.
    if (parts_.SearchContract() && parts_.Contract()) parts_.SetCaption(trade_text::kFastTrade);
}

void FastTradeFrm::OnAccountSearch() {
    // SearchAccount needs somewhere to put its choice; the value is not used further here.
    qmx::ZqSharedPtrT<api::IAccount> chosen;
    parts_.SearchAccount(chosen);
}

}  // namespace dorvane::vexa::frontend
