/*
 * Runs a price-ladder window that places and cancels orders by click. Prices reach the ladder
 * through the base window's callback, and the ladder writes its texts into the list; orders,
 * positions, balances and link changes come through OnEventMessage. Ladder clicks and scroller
 * picks meet in PlaceAtPrice, which hands the order to parts_. The contract lives in parts_ and
 * the account in account_, and a change of either must be passed on, by TakeContractStep or
 * TakeAccount, so that the ladder and the figures follow. CreateModeless has to run before the
 * widgets exist.
 */
#include "gui/orders/trade/QuickTradeFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "api/include/IResults.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/ListHelpers.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/controls/QtDrawing.h"
#include "gui/orders/trade/ScrollPriceFrm.h"
#include "gui/orders/trade/TradeWindowKit.h"
#include "gui/services/market/MarketDataAgent.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/windowkit/InfoDialogKit.h"
#include "gui/services/windowkit/OrderWindowKit.h"
#include "gui/services/windowkit/WindowHelpers.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr int kFlashTimerMs = 1000;
constexpr int kLadderListKind = 15;
// The events subscribed for the cases in OnEventMessage. The scroller's picks are not among them:
// they come by the window handle given to the scroller.
constexpr unsigned kQuickTradeEvents =
    kEventBalanceUpdate | kEventOrderUpdate | kEventPositionUpdate | kEventPriceUpdate |
    kEventSettingsChanged | kEventOrdersRecovered | kEventGatewayState;
constexpr int kWorkingOrderList = 1;

SubscriberKeyCounter& QuickTradeKeys() {
    // Created on first use and shared by all windows of this class, so each one draws its key from
    // the same counter.
    static SubscriberKeyCounter keys(L"QT");
    return keys;
}

struct ColumnSpec {
    int textId;
    int width;
};
// The position in this table is the column number given to the list, and the same number comes
// back in clicks, colours and hover calls. Reordering the entries therefore changes what the
// ladder understands by a column.
constexpr ColumnSpec kColumns[kLadderColumns] = {{trade_text::kBuyMkt, 75},
                                                 {trade_text::kBid, 75},
                                                 {trade_text::kPrice, 80},
                                                 {trade_text::kAsk, 75},
                                                 {trade_text::kSellMkt, 75}};

}  // namespace

// The callbacks passed to the base capture this before ladder_ and the other members are
// constructed, so they may be called only once construction is over.
QuickTradeFrm::QuickTradeFrm(ApplicationController& controller, AgentExecutor& executor,
                             OrderActionHelper* helper)
    : TradeFormWindow(
          controller, executor, helper, QuickTradeKeys().Next(),
          [this](unsigned, const std::wstring&, const PriceSubscriptionSet::Price& price) {
              if (price) OnContractPrice(*price);
          },
          [this] { ResetLadder(); }, &AgentExecutor::notifyMainQuickTradeClosed),
      ladder_([this](int row, int col, const std::wstring& text) {
          // The ladder exists from construction but the list only from CreateModeless, so texts
          // written before that are dropped.
          if (list_ != nullptr) list_->SetItemText(row, col, text);
      }) {
    // A child of the window, named, so that a test can hold the flashing still and tick it.
    timer_.setParent(this);
    timer_.setObjectName(QStringLiteral("flashTimer"));
    timer_.setInterval(kFlashTimerMs);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

// The timer is both a member and a child of the window. As a member it is destroyed first and
// leaves the parent's child list, so Qt does not delete it a second time.
QuickTradeFrm::~QuickTradeFrm() {
    timer_.stop();
}

// Builds the window once; a second call returns at once, which lets RestoreLayout call it freely.
// Widgets come first, then the signals, the timer, the scroller and the subscriptions, and the
// starting contract and account last, because those write into the labels and the list.
void QuickTradeFrm::CreateModeless() {
    if (built_) return;
    built_ = true;
    setFont(info_kit::DialogFont());
    parts_.SetPlainTitle(trade_text::kQuickTrade);
    auto* top = new QGridLayout;
    auto label = [this](int id, int textId) { return Named(new QLabel(Text(textId), this), id); };
    parts_.MakeCodeFields(kQuickContractEdit, kQuickAccountCombo,
                          {.sorted = true, .upperCase = true});
    auto* quantity = Named(new QLineEdit(QStringLiteral("1"), this), kQuickQuantityEdit);
    window_kit::MakeDigitsOnlyEdit(*quantity);
    auto* spin = Named(new window_kit::UpDownControl(this), kQuickQuantitySpin);
    spin->setFixedSize(16, quantity->sizeHint().height());
    parts_.tPlusOne = Named(new QCheckBox(QStringLiteral("T+1"), this), kQuickTPlusOne);
    parts_.onTop = Named(new QCheckBox(Text(trade_text::kOnTop), this), kQuickOnTop);
    top->addWidget(label(1651, trade_text::kContract), 0, 0);
    top->addWidget(parts_.contract, 0, 1);
    top->addWidget(parts_.MakeSearchButton(kQuickContractSearch), 0, 2);
    top->addWidget(label(1652, trade_text::kAccount), 0, 3);
    top->addWidget(parts_.account, 0, 4);
    top->addWidget(parts_.MakeSearchButton(kQuickAccountSearch), 0, 5);
    top->addWidget(label(1653, trade_text::kQuantity), 1, 0);
    auto* quantityRow = new QHBoxLayout;
    quantityRow->addWidget(quantity);
    quantityRow->addWidget(spin);
    top->addLayout(quantityRow, 1, 1);
    top->addWidget(parts_.tPlusOne, 1, 3);
    top->addWidget(parts_.onTop, 1, 4);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(4, 1);

    list_ = Named(
        new CListCtrlEx(MakeListStyle(controller_.getUIMetrics(), kLadderListKind), this, this),
        kQuickLadder);
    for (int col = 0; col < kLadderColumns; ++col)
        list_->InsertColumn(col, LoadLocalizedString(kColumns[col].textId), kColumnCentre,
                            kColumns[col].width);
    list_->CreateInPlaceEditors();
    // All rows are made before the first price can arrive, since the ladder's writer only sets the
    // text of existing rows.
    for (int row = 0; row < kLadderRows; ++row) {
        list_->InsertItem(row, std::wstring());
        list_->ClearRowText(row, 1, 4);
    }
    // The columns add up to 380, so with the 4 spare the list asks for 384 plus its scroll bar,
    // and no column is cut off.
    int width = 4;
    for (const ColumnSpec& c : kColumns) width += c.width;
    list_->setMinimumWidth(width + list_->verticalScrollBar()->sizeHint().width());
    // Without tracking Qt reports mouse moves only while a button is held, and OnMouseOverCell
    // could not open the scroller on a plain hover.
    list_->setMouseTracking(true);
    list_->viewport()->setMouseTracking(true);

    auto* bottom = new QHBoxLayout;
    auto* recentre = Named(new QPushButton(QStringLiteral(">>-<<"), this), kQuickRecentre);
    // A push button in a QDialog is an auto-default button unless told otherwise, and Enter in an
    // edit could then press it.
    recentre->setAutoDefault(false);
    parts_.padlock = Named(new QLabel(this), kQuickPadlock);
    parts_.disableTrading =
        Named(new QCheckBox(Text(trade_text::kDisableTrading), this), kQuickDisableTrading);
    auto* outstanding =
        Named(new QCheckBox(Text(trade_text::kOutstandingOrders), this), kQuickOutstanding);
    outstanding->hide();
    outstanding->setEnabled(false);
    bottom->addWidget(recentre);
    bottom->addWidget(parts_.padlock);
    bottom->addWidget(parts_.disableTrading);
    bottom->addStretch(1);
    bottom->addWidget(label(1654, trade_text::kNet));
    auto* net = Named(new QLabel(QStringLiteral("0"), this), kQuickNetValue);
    net->setMinimumWidth(40);
    bottom->addWidget(net);
    auto* equityLabel = label(1655, trade_text::kEquity);
    bottom->addWidget(equityLabel);
    auto* equity = Named(new QLabel(QStringLiteral("0"), this), kQuickEquityValue);
    equity->setMinimumWidth(100);
    for (QLabel* shown : {equityLabel, equity}) shown->setToolTip(Text(trade_text::kEquityLineTip));
    bottom->addWidget(equity);
    auto* outOfDate =
        Named(new QLabel(Text(trade_text::kFiguresOutOfDate), this), kQuickFiguresOutOfDate);
    outOfDate->setToolTip(Text(trade_text::kFiguresOutOfDateTip));
    window_kit::PaintText(*outOfDate, 0x000080);
    outOfDate->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    // A line of its own under Equity: the row above has no width to spare, and beside Equity
    // the words would widen the window past where the trader put it (off the screen's edge).
    layout->addWidget(outOfDate, 0, Qt::AlignRight);
    // The wider of the dialog's own width and the list's minimum plus 24 wins, so large fonts or
    // scroll bars do not squeeze the ladder.
    resize(std::max(info_kit::DuX(269), list_->minimumWidth() + 24), info_kit::DuY(401));

    // The search buttons were made inside parts_ and not kept here, so they are found again by the
    // name their id gives them.
    connect(findChild<QPushButton*>(window_kit::IdName(kQuickContractSearch)),
            &QPushButton::clicked, this, [this] { OnContractSearch(); });
    connect(findChild<QPushButton*>(window_kit::IdName(kQuickAccountSearch)), &QPushButton::clicked,
            this, [this] { OnAccountSearch(); });
    connect(recentre, &QPushButton::clicked, this, [this] { OnRecentre(); });
    // QCheckBox emits clicked for the user's action but not for setChecked, so ticking the box
    // from code does not run this handler.
    connect(parts_.onTop, &QCheckBox::clicked, this, [this] { parts_.OnTopToggled(); });
    connect(parts_.disableTrading, &QCheckBox::clicked, this,
            [this] { parts_.OnDisableTradingToggled(); });
    window_kit::OnComboSelChange(*parts_.account, [this] { OnAccountSelected(); });
    spin->onDelta = [quantity](int delta) {
        StepQuantityOf(*quantity, window_kit::IsUpDelta(delta));
    };
    StepOnWheel(
        *quantity, [this] { return controller_.getUserSettings().getMouseWheel(); },
        [quantity](bool up) { StepQuantityOf(*quantity, up); });
    parts_.HandleEnterKey([this] { OnContractEntered(); }, [this] { OnAccountSelected(); });

    // Centres the ladder for now; the list gets its real height with the first showing, and
    // showEvent centres it again.
    OnRecentre();
    timer_.start();
    scroller_ = std::make_unique<ScrollPriceFrm>(executor_, this);
    // The scroller reports to this window's handle, and OnEventMessage turns the pick into an
    // order.
    scroller_->SetNotifyWindow(GetSafeHwnd());
    scroller_->hide();
    parts_.Start();
    Subscribe(kQuickTradeEvents);
    const std::wstring start = controller_.getCurrentContract();
    if (!start.empty()) {
        // The subscription goes first: TakeContractStep reads the contract that parts_ holds by
        // then.
        parts_.SubscribeCode(start);
        TakeContractStep();
        parts_.SetCaption(trade_text::kQuickTrade);
    }
    // An account already in the box (the user's only one) is the window's from the start, so
    // Net and Equity load without a search.
    FollowTypedAccount();
}

// Hands the contract held by parts_ to the ladder and the figures. It must run after parts_ has
// changed its contract; without one the step is unset. The figures are shown before they are asked
// for, so the labels already belong to the new contract while the answer is on its way.
void QuickTradeFrm::TakeContractStep() {
    const auto& contract = parts_.Contract();
    ladder_.SetPriceStep(contract ? contract->getPriceStep() : std::nullopt);
    // A step that is unset or not above zero cannot space the rows, so the log tells why the
    // ladder is nearly empty.
    if (contract && !UsableStep(contract->getPriceStep()))
        parts_.Log(L"QuickTradeFrm",
                   contract->getCode() + L" has no price step: only the best rows are shown");
    figures_.SetContract(parts_.ContractCode());
    ShowFigures();
    AskForFigures();
}

// Callers set or clear account_ before this call, because the figures and the query take the
// account from there; chosen only tells whether it is local. A null account, or one whose local
// flag has no value, counts as not local.
void QuickTradeFrm::TakeAccount(const qmx::ZqSharedPtrT<api::IAccount>& chosen) {
    accountLocal_ = chosen && chosen->isLocal().HasValue() && chosen->isLocal().value;
    figures_.SetAccount(account_);
    ShowFigures();
    AskForFigures();
}

// Sends the request and does not wait: the figures change when the position and balance messages
// reach OnEventMessage. Nothing is asked without an account, a contract or an agent.
void QuickTradeFrm::AskForFigures() {
    if (account_.empty() || !parts_.Contract()) return;
    if (auto agent = executor_.getAgent())
        agent->queryAssets(account_.c_str(), accountLocal_, true, true, false, kQuickTradeAssetTag);
}

// Writes both figures and their out-of-date marks into the labels. The labels are looked up by id,
// so before CreateModeless there is nothing to write to and the call returns.
void QuickTradeFrm::ShowFigures() {
    if (!built_) return;
    // A marked figure's tip names why; unmarked, it has its own again.
    const auto show = [](QLabel& label, const std::wstring& text, bool outOfDate,
                         const QString& tip) {
        label.setText(Q(text));
        // The label's background fill doubles as the memory of its mark. The text is set each
        // time, but the colour and the tip only when the mark changes.
        if (outOfDate == label.autoFillBackground()) return;
        window_kit::PaintOutOfDate(label, outOfDate);
        label.setToolTip(outOfDate ? Text(trade_text::kFiguresOutOfDateTip) : tip);
    };
    show(*Label(kQuickNetValue), figures_.Net(), figures_.NetOutOfDate(), QString());
    show(*Label(kQuickEquityValue), figures_.Equity(), figures_.EquityOutOfDate(),
         Text(trade_text::kEquityLineTip));
    // One notice serves both figures and stays up until neither is out of date.
    Label(kQuickFiguresOutOfDate)
        ->setVisible(figures_.NetOutOfDate() || figures_.EquityOutOfDate());
}

// Leaves the record as it was when the window is not built or its contract box is empty, so valid
// is set only for a window worth restoring.
void QuickTradeFrm::GetLayout(SavedWindowRecord& record) const {
    if (!built_ || parts_.contract->text().isEmpty()) return;
    record.valid = true;
    record.contract = trade_kit::Trimmed(*parts_.contract);
    record.rect = GetWindowRect();
}

// Brings back the position and the contract but not the size. The contract is subscribed before
// its step is taken, and the account box is filled before FollowTypedAccount reads it.
void QuickTradeFrm::RestoreLayout(const SavedWindowRecord& record) {
    CreateModeless();
    MoveWindow(record.rect.left, record.rect.top);
    parts_.SubscribeCode(record.contract);
    TakeContractStep();
    if (parts_.Contract()) parts_.SetCaption(trade_text::kQuickTrade);
    parts_.ShowOnlyAccount();
    FollowTypedAccount();
}

// The scroller is placed in screen coordinates over the ladder, so it is hidden along with the
// window. It is null when the window was never built.
void QuickTradeFrm::OnClosing() {
    if (scroller_) scroller_->hide();
    timer_.stop();
}

void QuickTradeFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The list has its height only now: the first showing centres the ladder.
    if (!shown_) {
        shown_ = true;
        // Applies the pending layout at once; otherwise the scroll below would centre for the
        // list's old height.
        layout()->activate();
        OnRecentre();
    }
}

// Moves an open scroller by the same distance as the window: from (100, 100) to (130, 90) it goes
// 30 right and 10 up.
void QuickTradeFrm::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The scroller keeps its place over the ladder's cell.
    if (scroller_ && scroller_->isVisible())
        scroller_->move(scroller_->pos() + event->pos() - event->oldPos());
}

// Parts common to the trade windows see the message first, then the switch handles what belongs to
// the ladder. Pointers travel as integers in wParam and lParam; they are read during the call and
// not kept, and zero means there is nothing to read.
LResult QuickTradeFrm::OnEventMessage(unsigned message, WParam wParam, LParam lParam) {
    parts_.OnSharedEvent(message, wParam);
    switch (message) {
        case WM_VEXA_POSITION_UPDATE:
            if (wParam != 0) {
                figures_.OnPositions(
                    ReadPositionResult(*reinterpret_cast<const PositionQueryResult*>(wParam)));
                ShowFigures();
            }
            break;
        case WM_VEXA_BALANCE_UPDATE:
            if (wParam != 0) {
                figures_.OnBalances(
                    ReadBalanceResult(*reinterpret_cast<const BalanceQueryResult*>(wParam)));
                ShowFigures();
            }
            break;
        case WM_VEXA_ORDER_UPDATE: {
            const auto* order = reinterpret_cast<const api::IOrderDetail*>(wParam);
            if (order == nullptr) break;
            // A fill of the account, in any contract, moves its equity and maybe the Net shown.
            if (figures_.AsksAgainAfter(ToOptional(order->getIsLocal()),
                                        TextOrEmpty(order->getStatus()),
                                        TextOrEmpty(order->getText4())))
                AskForFigures();
            // This check comes after the question about the figures, because a fill in another
            // contract matters to them but not to the ladder's orders.
            if (!parts_.Contract()) break;
            qmx::ZqSharedPtrT<api::IContract> contract;
            // The code comes from the order's contract object when it can be had, and from the
            // order's own code field when the call fails or gives none.
            const std::wstring code = order->getContract(std::addressof(contract)) == 0 && contract
                                          ? TextOrEmpty(contract->getCode())
                                          : TextOrEmpty(order->getContractCode());
            // An order of another account or contract cannot change the rows shown. For a matching
            // one the whole list is read again instead of patching a single row.
            if (TextOrEmpty(order->getText4()) == account_ &&
                trade_kit::SameCode(code, parts_.ContractCode()))
                RefreshOrders();
            break;
        }
        case WM_VEXA_ORDERS_RECOVERED:
            // A fill that came back with the order books moves the Net and the Equity.
            AskForFigures();
            break;
        case WM_VEXA_GATEWAY_STATE:
            // Zero means the link is gone, and the figures are shown again with whatever marks
            // that brings. Other values change nothing here.
            if (wParam == 0) {
                figures_.OnLinkLost();
                ShowFigures();
            }
            break;
        case WM_VEXA_SCROLL_PRICE_PICKED:
            // wParam holds the side and lParam the price text; the text is copied into a string
            // for the call, so the sender's buffer is not needed after it.
            if (lParam != 0)
                PlaceAtPrice(static_cast<int>(wParam), reinterpret_cast<const wchar_t*>(lParam));
            break;
        default:
            break;
    }
    return 0;
}

void QuickTradeFrm::OnContractPrice(const PriceDetailView& price) {
    ladder_.OnPrice(price);
}

// Runs as the base window's callback and puts the window back to its state without a contract:
// plain title, empty ladder, centre row in the middle. The list may not exist yet, while the title
// and the ladder can be reset without it.
void QuickTradeFrm::ResetLadder() {
    parts_.SetPlainTitle(trade_text::kQuickTrade);
    ladder_.Reset();
    if (list_ == nullptr) return;
    // The centre row has no cell text for the reset to clear: repainted here, it drops the old
    // contract's last trade now rather than when the new one first trades.
    list_->RedrawItems(kCentreRow, kCentreRow);
    OnRecentre();
}

// The centre row is painted by DrawRow from the ladder's state, so a change of colour needs only a
// repaint, and only when Tick reports one.
void QuickTradeFrm::OnTimer() {
    if (ladder_.Tick() && list_ != nullptr) list_->RedrawItems(kCentreRow, kCentreRow);
}

void QuickTradeFrm::OnRecentre() {
    if (list_ == nullptr) return;
    list_->scrollTo(list_->model()->index(kCentreRow, 0), QAbstractItemView::PositionAtCenter);
}

void QuickTradeFrm::OnContractEntered() {
    parts_.ApplyTyped();
    TakeContractStep();
    // The title names the contract the ladder shows, however it came.
    parts_.SetCaption(trade_text::kQuickTrade);
}

// A search that finds nothing keeps the contract, its title and its orders. The window is raised
// in both cases, since the search may have left another window in front.
void QuickTradeFrm::OnContractSearch() {
    if (parts_.SearchContract()) {
        TakeContractStep();
        if (parts_.Contract()) parts_.SetCaption(trade_text::kQuickTrade);
        RefreshOrders();
    }
    PopupBringToTop(*this);
}

// The account is dropped before the search, so unless one is chosen the window ends with none:
// TakeAccount then passes an empty account to the figures and no query is sent.
void QuickTradeFrm::OnAccountSearch() {
    account_.clear();
    qmx::ZqSharedPtrT<api::IAccount> chosen;
    if (parts_.SearchAccount(chosen)) {
        account_ = parts_.account->currentText().toStdWString();
        RefreshOrders();
    }
    TakeAccount(chosen);
    PopupBringToTop(*this);
}

void QuickTradeFrm::OnAccountSelected() {
    account_.clear();
    // The last account's figures and orders go before the box's text is looked up: an account
    // not found is told over a ladder that shows no one's.
    if (parts_.account->currentText().toStdWString() != figures_.Account()) {
        // Going from account A to B, A's Net, Equity and orders vanish here, even if the lookup of
        // B then fails. Choosing A again skips this, so its figures do not flicker.
        figures_.SetAccount({});
        ShowFigures();
        ladder_.ClearOrders();
    }
    qmx::ZqSharedPtrT<api::IAccount> chosen;
    if (parts_.SelectAccount(chosen)) {
        account_ = parts_.account->currentText().toStdWString();
        RefreshOrders();
    }
    // Runs after a failed lookup too, with account_ empty and chosen null, so the figures end up
    // without an account.
    TakeAccount(chosen);
}

// Asks the agent for the order list and lets the ladder pick out those of this account and
// contract. If the query fails or gives no list, the ladder keeps the orders it shows.
void QuickTradeFrm::RefreshOrders() {
    if (!parts_.Contract() || account_.empty()) return;
    auto agent = executor_.getAgent();
    qmx::ZqSharedPtrT<api::IOrderDetailView> list;
    if (!agent || agent->queryOrders(true, kWorkingOrderList, std::addressof(list)) != 0 || !list)
        return;
    ladder_.RefreshOrders(*list, account_, parts_.ContractCode());
}

void QuickTradeFrm::FollowTypedAccount() {
    // An account the agent does not know is left to the order's own check and its message.
    auto agent = executor_.getAgent();
    // Compares the box with account_, so calling this when the box is unchanged does no work. It
    // is called at start, on restore and before each order.
    if (IsOtherKnownAccount(parts_.account->currentText().toStdWString(), account_, agent.Get()))
        OnAccountSelected();
}

// Ladder clicks and scroller picks both end here, so the one check of the Disable Trading box
// covers them both. Side is 1 for a buy and 0 for a sell, and the quantity goes on as the text
// typed in its edit.
void QuickTradeFrm::PlaceAtPrice(int side, const std::wstring& price) {
    if (parts_.TradingDisabled() || !parts_.Contract()) return;
    // The order goes to the box's account also when the box was left by Tab or a click rather
    // than Enter: the ladder follows it first, so its own orders and Net are that account's.
    FollowTypedAccount();
    parts_.Send(side, price, Edit(kQuickQuantityEdit)->text().toStdWString(),
                parts_.ContractCode());
    PopupBringToTop(*this);
}

// Withdraws the orders the ladder holds at this price. The Disable Trading box stops cancelling as
// well as ordering, and the user's setting decides whether a confirmation is asked for.
void QuickTradeFrm::CancelOrdersAtPrice(const std::wstring& price) {
    if (parts_.TradingDisabled() || !parts_.Contract()) return;
    OrderActionHelper* helper = parts_.Helper();
    if (helper == nullptr) return;
    ladder_.CancelAtPrice(price, controller_.getUserSettings().getWithdrawConfirmWhenQuickTrade(),
                          [helper](const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                   bool confirm) { return helper->CancelOrder(order, confirm); });
    PopupBringToTop(*this);
}

// ---- the ladder's callbacks

ColorRef QuickTradeFrm::GetCellBkColor(int, int col, ItemData) {
    return QuickTradeLadder::CellColour(col);
}

// The ladder decides from row and column what a click means and at which price; the cell text from
// the list is ignored.
void QuickTradeFrm::OnCellSelected(int row, int col, ItemData, const std::wstring&) {
    const QuickTradeLadder::Click click = ladder_.ClickAt(row, col);
    switch (click.action) {
        case QuickTradeLadder::ClickAction::Buy:
            PlaceAtPrice(1, click.price);
            break;
        case QuickTradeLadder::ClickAction::Sell:
            PlaceAtPrice(0, click.price);
            break;
        case QuickTradeLadder::ClickAction::Cancel:
            CancelOrdersAtPrice(click.price);
            break;
        case QuickTradeLadder::ClickAction::None:
            break;
    }
}

// Paints the centre row itself and returns true; false leaves the other rows to the list. The text
// and colour come from the ladder and not from the cells, which is why a change there needs an
// explicit repaint.
bool QuickTradeFrm::DrawRow(QPainter* painter, int row, const Rect& rowRect, const QFont& font) {
    if (row != kCentreRow) return false;
    const QRect rect(rowRect.left, rowRect.top, rowRect.right - rowRect.left,
                     rowRect.bottom - rowRect.top);
    painter->fillRect(rect, ToQColor(ladder_.CentreColour()));
    const std::wstring text = ladder_.CentreText();
    if (!text.empty()) {
        // The save and restore pair keeps this font and pen from carrying over into the rows drawn
        // next.
        painter->save();
        painter->setFont(font);
        painter->setPen(ladder_.CentreColour() == kCentreDarkColour ? Qt::white : Qt::black);
        painter->drawText(rect, Qt::AlignHCenter | Qt::AlignTop, Q(text));
        painter->restore();
    }
    return true;
}

// Opens the scroller when the pointer enters a best-price cell and hides it once the pointer is
// over neither such a cell nor the scroller. ScrollerAvailable has to hold first, because both
// prices are dereferenced below. An open scroller is not set up again until it has been hidden.
void QuickTradeFrm::OnMouseOverCell(int x, int y, int row, int col, ItemData, const Rect& cell) {
    if (!scroller_ || !parts_.Contract() || !ladder_.ScrollerAvailable()) return;
    const int hot = QuickTradeLadder::HotCellAt(row, col);
    if (!scroller_->isVisible()) {
        if (hot == 0) return;
        const QSize size = scroller_->size();
        // For a cell from 300 to 320 and a scroller 100 high, hot cell 1 puts it at 200, ending
        // where the cell begins, and the other one at 320, just below. The pointer can so pass
        // from cell to scroller without a gap.
        const QPoint corner(cell.left, hot == 1 ? cell.top - size.height() : cell.bottom);
        const QPoint at = mapToGlobal(corner);
        scroller_->Setup(at.x(), at.y(), size.width(), size.height(), *ladder_.BidPrice(),
                         *ladder_.AskPrice(), ladder_.PriceStep(), hot == 1);
        scroller_->show();
        return;
    }
    if (hot == 0 && !scroller_->geometry().contains(mapToGlobal(QPoint(x, y)))) scroller_->hide();
}

}  // namespace dorvane::vexa::frontend
