/*
 * Shows the bid and ask ladders of one contract and turns a double-click on a level into an order.
 * Prices arrive in the callback given to the base constructor, pass through FillAccumLadder and
 * reach ShowLadder, which keeps them in bids_ and asks_ and writes them to the grids. A
 * double-click runs the other way, from the grid callback to OnLevelActivated, which reads the
 * kept level rather than the cell text and lets AccumOrderAt decide whether an order follows.
 * CreateModeless has to come first, because it makes the widgets that the other methods look up by
 * id.
 */
#include "gui/orders/trade/AccumTradeFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/AgentExecutor.h"
#include "gui/common/ListHelpers.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/windowkit/InfoDialogKit.h"
#include "gui/services/windowkit/OrderWindowKit.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr unsigned kAccumTradeEvents = kEventPriceUpdate | kEventSettingsChanged;
constexpr int kAccumGridKind = 5;
constexpr int kLevelColumnWidth = 75;
// Centred on one line at the bottom of the cell.
constexpr int kLevelTextFormat =
    text_format::kCenter | text_format::kBottom | text_format::kSingleLine;

// The counter is a function-local static, so the windows of this type draw their subscriber keys
// from one shared sequence, created on first use.
SubscriberKeyCounter& AccumTradeKeys() {
    static SubscriberKeyCounter keys(L"AT");
    return keys;
}

}  // namespace

// Rows count from 0, so of the five levels the second and fourth are tinted and the others are
// white.
ColorRef AccumTradeFrm::LadderCallback::GetRowBkColor(int row, ItemData) {
    return row % 2 == 1 ? kAccumOddRowColour : 0xFFFFFF;
}

// Cells take the colour of their row, which keeps the stripe unbroken across the columns.
ColorRef AccumTradeFrm::LadderCallback::GetCellBkColor(int row, int, ItemData data) {
    return GetRowBkColor(row, data);
}

int AccumTradeFrm::LadderCallback::GetCellTextFormat(int, int, ItemData, int) {
    return kLevelTextFormat;
}

// The two ladders share one handler; bid_ is what tells it which side was clicked.
void AccumTradeFrm::LadderCallback::OnCellActivated(int row, int col, ItemData,
                                                    const std::wstring&) {
    owner_.OnLevelActivated(bid_, row, col);
}

// The lambdas capture this and go to the base class before the ladders and callbacks of this class
// are constructed, so they must not be called until construction has finished.
AccumTradeFrm::AccumTradeFrm(ApplicationController& controller, AgentExecutor& executor,
                             OrderActionHelper* helper)
    : TradeFormWindow(
          controller, executor, helper, AccumTradeKeys().Next(),
          [this](unsigned, const std::wstring&, const PriceSubscriptionSet::Price& price) {
              // An update without a price leaves the last ladders on screen and available for
              // orders; clearing them is the job of ResetPrices.
              if (!price) return;
              ShowLadder(true, FillAccumLadder(*price, true));
              ShowLadder(false, FillAccumLadder(*price, false));
          },
          [this] { ResetPrices(); }, &AgentExecutor::notifyMainAccumTradeClosed) {}

AccumTradeFrm::~AccumTradeFrm() = default;

// The built_ flag makes a second call harmless, so RestoreLayout can call this without checking
// whether the widgets exist.
void AccumTradeFrm::CreateModeless() {
    if (built_) return;
    built_ = true;
    setFont(info_kit::DialogFont());
    parts_.SetPlainTitle(trade_text::kAccumTrade);
    auto label = [this](int id, const QString& text) { return Named(new QLabel(text, this), id); };
    parts_.MakeCodeFields(kAccumContractEdit, kAccumAccountCombo, {});
    parts_.tPlusOne = Named(new QCheckBox(QStringLiteral("T+1"), this), kAccumTPlusOne);
    parts_.padlock = Named(new QLabel(this), kAccumPadlock);
    parts_.disableTrading =
        Named(new QCheckBox(Text(trade_text::kDisableTrading), this), kAccumDisableTrading);
    parts_.onTop = Named(new QCheckBox(Text(trade_text::kOnTop), this), kAccumOnTop);

    auto* top = new QGridLayout;
    top->addWidget(label(1059, Text(trade_text::kContract)), 0, 0);
    top->addWidget(parts_.contract, 0, 1);
    top->addWidget(parts_.MakeSearchButton(kAccumContractSearch), 0, 2);
    top->addWidget(label(1638, Text(trade_text::kAccount)), 0, 3);
    top->addWidget(parts_.account, 0, 4);
    top->addWidget(parts_.MakeSearchButton(kAccumAccountSearch), 0, 5);
    top->addWidget(parts_.tPlusOne, 0, 6);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(4, 1);

    const QFont bold = ToQFont(L"Arial", 17, 700);
    auto* name = label(kAccumContractName, QString());
    name->setFont(bold);
    auto* buyLabel = label(kAccumBuyLabel, Text(trade_text::kBuy));
    auto* sellLabel = label(kAccumSellLabel, Text(trade_text::kSell));
    for (QLabel* l : {buyLabel, sellLabel}) l->setFont(bold);
    window_kit::PaintText(*buyLabel, 0x0000FF);
    window_kit::PaintText(*sellLabel, 0xFF0000);

    const GridStyle style = MakeGridStyle(controller_.getUIMetrics(), kAccumGridKind);
    // Room for three 75-wide columns plus 3: with a row header of 30 the width is 30 + 225 + 3 =
    // 258. The height covers the header, five rows and 4 more.
    const int gridWidth = style.rowHeaderWidth + 3 * kLevelColumnWidth + 3;
    const int gridHeight = style.headerHeight + kAccumLevels * style.rowHeight + 4;
    const wchar_t* captions[2] = {L"B", L"A"};
    for (bool bid : {true, false}) {
        auto* grid = Named(new CDataGrid(style, bid ? &bidCallback_ : &askCallback_, this),
                           bid ? kAccumBidLadder : kAccumAskLadder);
        grid->setFixedSize(gridWidth, gridHeight);
        grid->CreateChildren(nullptr);
        const int titles[3] = {trade_text::kPrice, trade_text::kQuantity, trade_text::kAccum};
        for (int col = 0; col < 3; ++col)
            grid->InsertColumn(col, LoadLocalizedString(titles[col]), kColumnCentre,
                               kLevelColumnWidth);
        // The five rows are inserted once, captioned B1 to B5 or A1 to A5, and start empty.
        // ShowLadder later only sets cell text, so it relies on these rows being there.
        for (int row = 0; row < kAccumLevels; ++row) {
            grid->InsertRowCaption(row, captions[bid ? 0 : 1] + std::to_wstring(row + 1));
            grid->InsertRow(row, std::wstring());
        }
        (bid ? bidLadder_ : askLadder_) = grid;
    }

    auto* ladders = new QGridLayout;
    ladders->addWidget(buyLabel, 0, 0, Qt::AlignHCenter);
    ladders->addWidget(sellLabel, 0, 1, Qt::AlignHCenter);
    ladders->addWidget(bidLadder_, 1, 0);
    ladders->addWidget(askLadder_, 1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(parts_.padlock);
    bottom->addWidget(parts_.disableTrading);
    bottom->addStretch(1);
    bottom->addWidget(parts_.onTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(name);
    layout->addLayout(ladders);
    layout->addLayout(bottom);

    // The search buttons were not kept when they were made, so they are found again by the name
    // built from their id.
    connect(findChild<QPushButton*>(window_kit::IdName(kAccumContractSearch)),
            &QPushButton::clicked, this, [this] { OnContractSearch(); });
    connect(findChild<QPushButton*>(window_kit::IdName(kAccumAccountSearch)), &QPushButton::clicked,
            this, [this] {
                qmx::ZqSharedPtrT<api::IAccount> chosen;
                parts_.SearchAccount(chosen);
            });
    connect(parts_.onTop, &QCheckBox::clicked, this, [this] { parts_.OnTopToggled(); });
    connect(parts_.disableTrading, &QCheckBox::clicked, this,
            [this] { parts_.OnDisableTradingToggled(); });
    window_kit::OnComboSelChange(*parts_.account, [this] { parts_.SelectAccount(); });
    parts_.HandleEnterKey([this] { OnContractEntered(); }, [this] { parts_.SelectAccount(); });

    // Starting and subscribing come after the grids and connections are in place, so that an
    // update finds something to fill.
    parts_.Start();
    Subscribe(kAccumTradeEvents);
    adjustSize();
}

// The levels are stored before the grid is checked, so bids_ and asks_ are current even when there
// is no grid yet. Orders are built from these copies, so they must change together with the cells.
void AccumTradeFrm::ShowLadder(bool bid, const AccumLadder& ladder) {
    (bid ? bids_ : asks_) = ladder;
    CDataGrid* grid = Ladder(bid);
    if (grid == nullptr) return;
    for (int row = 0; row < kAccumLevels; ++row) {
        grid->SetCellText(row, kAccumColPrice, ladder[row].price);
        grid->SetCellText(row, kAccumColQuantity, ladder[row].quantity);
        grid->SetCellText(row, kAccumColAccum, ladder[row].accumulated);
    }
}

// An empty AccumLadder has blank texts and priced set to false, so a double-click after a reset is
// refused by AccumOrderAt and cannot send an old price.
void AccumTradeFrm::ResetPrices() {
    parts_.SetPlainTitle(trade_text::kAccumTrade);
    if (QLabel* name = Label(kAccumContractName)) name->clear();
    ShowLadder(true, AccumLadder{});
    ShowLadder(false, AccumLadder{});
}

void AccumTradeFrm::ShowContractName() {
    const auto& contract = parts_.Contract();
    if (!contract) return;
    parts_.SetCaption(trade_text::kAccumTrade);
    Label(kAccumContractName)->setText(Q(BuildContractDisplayName(*contract)));
}

// The order matters: ShowContractName uses the name label without a null check and reads the
// contract that SubscribeCode is meant to set.
void AccumTradeFrm::RestoreLayout(const SavedWindowRecord& record) {
    CreateModeless();
    MoveWindow(record.rect.left, record.rect.top);
    parts_.SubscribeCode(record.contract);
    ShowContractName();
    parts_.ShowOnlyAccount();
}

// The row is checked here because it indexes the array; the column is left to AccumOrderAt, which
// rejects the price column and values out of range.
void AccumTradeFrm::OnLevelActivated(bool bidLadder, int row, int column) {
    if (row < 0 || row >= kAccumLevels) return;
    const AccumLevel& level = (bidLadder ? bids_ : asks_)[row];
    const auto order = AccumOrderAt(bidLadder, column, level, parts_.TradingDisabled());
    if (!order) return;
    parts_.Send(order->side, order->price, order->quantity, parts_.contract->text().toStdWString());
}

void AccumTradeFrm::OnContractEntered() {
    parts_.ApplyTyped();
}

// A search that returns false blanks the contract name but leaves the ladders alone.
void AccumTradeFrm::OnContractSearch() {
    if (!parts_.SearchContract()) {
        Label(kAccumContractName)->clear();
        return;
    }
    ShowContractName();
}

}  // namespace dorvane::vexa::frontend
