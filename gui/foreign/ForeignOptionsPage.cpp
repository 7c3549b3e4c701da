/*
 * Builds the option chain page's controls and ties them to the rules object, which holds the texts
 * and choices. A choice in a combo goes to the rules, which work out the lists that depend on it
 * and call back; the page then refills its combos or repaints rows. Both lists ask for their texts
 * through the callback objects, which read the rules' grid and header row. Quotes reach the rules
 * through the event bridge once CreatePage has registered the page, and the destructor ends that
 * subscription.
 */
#include "gui/foreign/ForeignOptionsPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "gui/common/TabPageMakers.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/foreign/ForeignPageKit.h"
#include "gui/foreign/ForeignTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using foreign_kit::Du;

namespace {

constexpr int kGridStyleKind = 1;
constexpr int kHeaderStyleKind = 8;
constexpr ColorRef kBidColour = 0x0A00C8;
constexpr ColorRef kAskColour = 0xC80000;
constexpr ColorRef kOuterColour = 0x0A960A;

using foreign_kit::ColumnDef;
// The order is fixed by the cell indexes the rules write: calls in 0 to 5, the strike in 6, puts
// in 7 to 12. Only the outer two columns are mirrored; bid quantity, bid, ask and ask quantity run
// left to right on both sides. The captions of 0, 1, 11 and 12 are the price view's and are
// replaced when the view changes.
constexpr ColumnDef kChainColumnTable[kChainColumns] = {
    {foreign_text::kChainTurnover, kColumnCentre, -1},
    {foreign_text::kChainLast, kColumnCentre, 5},
    {foreign_text::kBidQuantity, kColumnCentre, -9},
    {foreign_text::kBid, kColumnCentre, 6},
    {foreign_text::kAsk, kColumnCentre, 6},
    {foreign_text::kAskQuantity, kColumnCentre, -9},
    {foreign_text::kExPrice, kColumnCentre, 0},
    {foreign_text::kBidQuantity, kColumnCentre, -9},
    {foreign_text::kBid, kColumnCentre, 6},
    {foreign_text::kAsk, kColumnCentre, 6},
    {foreign_text::kAskQuantity, kColumnCentre, -9},
    {foreign_text::kChainLast, kColumnCentre, 5},
    {foreign_text::kChainTurnover, kColumnCentre, -1}};
// Same order as the cells 0 to 8 the rules fill from the underlying's quote; the header's colours
// go by these positions too.
constexpr ColumnDef kHeaderColumnTable[kChainHeaderColumns] = {
    {foreign_text::kChainContract, kColumnCentre, 10},
    {foreign_text::kChainOpen, kColumnCentre, 0},
    {foreign_text::kChainHigh, kColumnCentre, 0},
    {foreign_text::kChainLow, kColumnCentre, 0},
    {foreign_text::kBid, kColumnCentre, -4},
    {foreign_text::kAsk, kColumnCentre, -4},
    {foreign_text::kChainLast, kColumnCentre, 0},
    {foreign_text::kChainTurnover, kColumnCentre, 0},
    {foreign_text::kChainChange, kColumnCentre, -6}};

// Bid quantity and bid price, of the call (2, 3) and of the put (7, 8).
bool IsBidColumn(int col) {
    return col == 2 || col == 3 || col == 7 || col == 8;
}
// Here the price comes first: 4 and 9 are prices, 5 and 10 quantities.
bool IsAskColumn(int col) {
    return col == 4 || col == 5 || col == 9 || col == 10;
}

QLabel* Label(int id, int textId, const QRect& rect, QWidget* parent) {
    auto* label = Named(new QLabel(Text(textId), parent), id);
    label->setGeometry(rect);
    return label;
}

QComboBox* Combo(int id, const QRect& rect, QWidget* parent) {
    auto* combo = Named(new QComboBox(parent), id);
    combo->setGeometry(rect);
    return combo;
}

// Signals are blocked during the refill, because clearing, adding and selecting would otherwise
// report a change of selection as if the user had made it, while the rules are still waiting for
// their callback to return. A selection of -1 leaves the box without a current entry.
void Refill(QComboBox& combo, const std::vector<std::wstring>& texts, int selected) {
    const QSignalBlocker block(combo);
    combo.clear();
    for (const std::wstring& text : texts) combo.addItem(Q(text));
    combo.setCurrentIndex(selected);
}

}  // namespace

ForeignOptionsPage::ForeignOptionsPage(ForeignMarketSource& source, EventBridge& bridge,
                                       const UIMetrics& metrics)
    : bridge_(bridge), metrics_(metrics), rules_(source, bridge, NextQuoteWindowNumber()) {
    const SortedListStyle style = MakeSortedListStyle(metrics, kGridStyleKind);
    // Two units less than the grid's own font height, with the same face and weight.
    smallFont_ = FontSpec{style.fontFace, style.fontHeight - 2, style.fontWeight};
    grid_ = Named(new CSortedListCtrl(style, &chainCallback_, this), kChainGrid);
    header_ =
        Named(new CListCtrlEx(MakeListStyle(metrics, kHeaderStyleKind), &headerCallback_, this),
              kHeaderList);
}

ForeignOptionsPage::~ForeignOptionsPage() {
    // Members are destroyed before QWidget deletes the child widgets, so the header list outlives
    // headerCallback_ and must not keep a pointer to it.
    header_->SetOwnerData(nullptr);
    // Null when CreatePage never ran. The handle is needed here, so this comes before the member
    // is destroyed.
    if (registration_) bridge_.unsubscribe(registration_->handle());
}

void ForeignOptionsPage::CreatePage(const QRect& rect, QWidget* parent) {
    hide();
    setParent(parent);
    setGeometry(rect);
    setFont(info_kit::DialogFont());

    foreign_kit::ArialLabel(kTitle, Text(foreign_text::kOptionsTitle), 26, 400,
                            foreign_kit::kTitleColour, this)
        ->setGeometry(Du(2, 7, 86, 21));
    // A sibling of the controls it frames, not their parent. It is created before them so that it
    // stacks below them.
    new QGroupBox(this);
    findChildren<QGroupBox*>().back()->setGeometry(Du(90, 2, 345, 50));
    Label(1441, foreign_text::kExchange, Du(92, 12, 32, 8), this);
    exchange_ = Combo(kExchangeCombo, Du(129, 11, 68, 13), this);
    Label(1442, foreign_text::kContractLabel, Du(202, 12, 29, 8), this);
    series_ = Combo(kSeriesCombo, Du(236, 11, 140, 13), this);
    Label(1443, foreign_text::kYearLabel, Du(93, 32, 16, 8), this);
    year_ = Combo(kYearCombo, Du(112, 31, 50, 13), this);
    Label(1444, foreign_text::kMonthLabel, Du(167, 33, 21, 8), this);
    month_ = Combo(kMonthCombo, Du(191, 31, 37, 13), this);
    Label(1059, foreign_text::kExPrice, Du(231, 33, 30, 8), this);
    strike_ = Combo(kStrikeCombo, Du(262, 31, 52, 13), this);
    view_ = Combo(kViewCombo, Du(316, 31, 65, 13), this);
    auto* show = Named(new QPushButton(Text(foreign_text::kShow), this), kShowButton);
    show->setGeometry(Du(383, 11, 50, 14));
    auto* clear = Named(new QPushButton(Text(foreign_text::kClear), this), kClearButton);
    clear->setGeometry(Du(383, 30, 50, 14));
    // The positions of the two entries are the modes OnViewChosen takes: 0 for prices, 1 for delta
    // and volatility.
    view_->addItem(Text(foreign_text::kViewPrice));
    view_->addItem(Text(foreign_text::kViewRisk));
    view_->setCurrentIndex(0);

    // Header row: the underlying futures.
    const int left = 0;
    const int width = rect.width();
    // The group box ends at 2 + 50 = 52 dialog units, so the header starts one unit below it. The
    // width is the page's own and is not converted.
    header_->setGeometry(QRect(left, Du(0, 53, 0, 0).top(), width, Du(0, 0, 0, 26).height()));
    foreign_kit::InsertColumns(*header_, kHeaderColumnTable, width / kChainHeaderColumns);
    header_->SetOwnerData(&headerCallback_);
    header_->SetRowCount(1);

    // The chain fills the page below the header row.
    const int top = header_->geometry().bottom() + 3;
    // bottom() is the header's last pixel row, so adding 3 leaves two blank pixel rows between the
    // lists.
    grid_->setGeometry(QRect(left, top, width, rect.height() - top));
    grid_->Create(kListOwnerData, 0x10400);
    foreign_kit::InsertColumns(*grid_, kChainColumnTable, width / kChainColumns);
    // The groups cover columns 0 to 5 and 7 to 12; the strike column between them belongs to
    // neither.
    grid_->AddColumnGroup(0, LoadLocalizedString(foreign_text::kCallOptions), 0,
                          kChainStrikeColumn - 1);
    grid_->AddColumnGroup(1, LoadLocalizedString(foreign_text::kPutOptions), kChainStrikeColumn + 1,
                          kChainColumns - 1);

    // The callbacks must be in place before Create, which picks the first market and reports the
    // filled selectors through them.
    rules_.onSelectorsChanged = [this] { FillSelectors(); };
    rules_.onGridReset = [this] {
        // A new chain can have as many rows as the old one, so the whole viewport is repainted
        // besides setting the count.
        grid_->SetRowCount(static_cast<int>(rules_.Grid().size()));
        grid_->GetList().viewport()->update();
    };
    rules_.onGridRowChanged = [this](int row) { grid_->GetList().RedrawItems(row, row); };
    rules_.onHeaderChanged = [this] { header_->RedrawItems(0, 0); };
    rules_.onCaptionsChanged = [this] { ShowOuterCaptions(); };
    rules_.Create();
    FillSelectors();

    // The rules ignore an index of -1, which an empty box gives.
    OnComboSelChange(*exchange_, [this] { rules_.OnExchangeChosen(exchange_->currentIndex()); });
    OnComboSelChange(*series_, [this] { rules_.OnSeriesChosen(series_->currentIndex()); });
    OnComboSelChange(*year_, [this] { rules_.OnYearChosen(year_->currentIndex()); });
    OnComboSelChange(*month_, [this] { rules_.OnMonthChosen(month_->currentIndex()); });
    OnComboSelChange(*strike_, [this] { rules_.OnStrikeChosen(strike_->currentIndex()); });
    OnComboSelChange(*view_, [this] { rules_.OnViewChosen(view_->currentIndex()); });
    connect(show, &QPushButton::clicked, this, [this] { rules_.OnShow(); });
    connect(clear, &QPushButton::clicked, this, [this] { rules_.OnClear(); });

    // Registered last, so that a quote finds the lists and the rules ready. The subscription needs
    // the handle the registration provides.
    registration_ = std::make_unique<WindowRegistration>(bridge_.windows(), *this);
    SetPageHandle(*this, registration_->handle());
    bridge_.subscribe(registration_->handle(), kEventPriceUpdate);
}

// All five boxes are refilled together, because one choice also changes the selections of the
// boxes after it. The view box is left out: its two entries are fixed.
void ForeignOptionsPage::FillSelectors() {
    Refill(*exchange_, rules_.Exchanges(), rules_.SelectedExchange());
    Refill(*series_, rules_.SeriesNames(), rules_.SelectedSeries());
    Refill(*year_, rules_.YearTexts(), rules_.SelectedYear());
    Refill(*month_, rules_.MonthTexts(), rules_.SelectedMonth());
    Refill(*strike_, rules_.StrikeTexts(), rules_.SelectedStrike());
}

// The rules give the four ids in column order, so the i-th id belongs to the i-th entry of cols:
// 0, 1, 11 and 12.
void ForeignOptionsPage::ShowOuterCaptions() {
    const auto ids = rules_.OuterCaptionIds();
    const int cols[] = {0, 1, kChainColumns - 2, kChainColumns - 1};
    for (std::size_t i = 0; i < ids.size(); ++i)
        grid_->GetList().SetColumnCaption(cols[i], LoadLocalizedString(ids[i]));
}

LResult ForeignOptionsPage::OnEventMessage(unsigned message, WParam wParam, LParam) {
    foreign_kit::OnQuotePageMessage(rules_, message, wParam);
    return 0;
}

// Escape is accepted here and goes no further; a QDialog above the page would close on it.
void ForeignOptionsPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return event->accept();
    QWidget::keyPressEvent(event);
}

// ---- the chain grid

ColorRef ForeignOptionsPage::ChainCallback::GetRowBkColor(int row, ItemData) {
    // Banded in pairs: rows 0, 1, 4, 5, ... white.
    return (row / 2) % 2 == 0 ? foreign_kit::kEvenRowColour : foreign_kit::kOddRowColour;
}

// The row plays no part, so the header can borrow these colours with row 0. Columns that are
// neither bid nor ask get 0.
ColorRef ForeignOptionsPage::ChainCallback::GetCellTextColor(int, int col, ItemData) {
    return IsBidColumn(col) ? kBidColour : IsAskColumn(col) ? kAskColour : 0;
}

// The four columns whose meaning changes with the view have a colour of their own; the others
// match their cells.
ColorRef ForeignOptionsPage::ChainCallback::GetHeaderTextColor(int col) {
    if (col == 0 || col == 1 || col == 11 || col == 12) return kOuterColour;
    return GetCellTextColor(0, col, 0);
}

int ForeignOptionsPage::ChainCallback::GetCellTextFormat(int, int, ItemData, int) {
    return text_format::kRight | text_format::kBottom;
}

// The cell's text goes along because the rules pass a clicked bid or ask on as the price.
void ForeignOptionsPage::ChainCallback::OnCellSelected(int row, int col, ItemData,
                                                       const std::wstring& text) {
    page_.rules_.OnGridCellSelected(row, col, text);
}

// The choice holds for the whole chain, so the row is ignored. False leaves the font argument
// untouched.
bool ForeignOptionsPage::ChainCallback::GetRowFont(int, FontSpec& font) {
    if (!page_.rules_.UsesSmallFont()) return false;
    font = page_.smallFont_;
    return true;
}

// The list's row count is set separately from the rules' grid, so both indexes are checked;
// outside the grid the text stays as it came.
void ForeignOptionsPage::ChainCallback::OnGetDispInfo(int row, int col, std::wstring& text) {
    const auto& grid = page_.rules_.Grid();
    if (row >= 0 && row < static_cast<int>(grid.size()) && col >= 0 && col < kChainColumns)
        text = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

// ---- the header row

ColorRef ForeignOptionsPage::HeaderCallback::GetHeaderTextColor(int col) {
    // Positions in the header table: 4 is the bid, 5 the ask, 6 the last price.
    return col == 4 ? kBidColour : col == 5 ? kAskColour : col == 6 ? kOuterColour : 0;
}

int ForeignOptionsPage::HeaderCallback::GetCellTextFormat(int, int, ItemData, int) {
    return text_format::kLeft | text_format::kBottom;
}

// There is one row, so the column alone tells the rules what was clicked.
void ForeignOptionsPage::HeaderCallback::OnCellSelected(int, int col, ItemData,
                                                        const std::wstring&) {
    page_.rules_.OnHeaderCellSelected(col);
}

// Row 0 is the only row; other positions leave the text unchanged.
void ForeignOptionsPage::HeaderCallback::OnGetDispInfo(int row, int col, std::wstring& text) {
    if (row == 0 && col >= 0 && col < kChainHeaderColumns)
        text = page_.rules_.Header()[static_cast<std::size_t>(col)];
}

}  // namespace dorvane::vexa::frontend
