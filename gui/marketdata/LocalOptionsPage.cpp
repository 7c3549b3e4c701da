/*
 * Builds the options tab: a row of combos and buttons, a one-row futures list and a chain grid
 * with calls left and puts right. The page itself handles layout and selection, while
 * LocalOptionsRules loads months and chains and writes to both grids through ListCellTable
 * adapters. Choices run downwards: a product reloads the months, a month reloads the chain, and
 * the strike combo is refilled after either. CreatePage must run before the page is used, as it
 * makes the combos, the tables and the rules. Price and page messages arrive through the window
 * registration made in the constructor.
 */
#include "gui/marketdata/LocalOptionsPage.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "gui/common/MessageRouter.h"
#include "gui/common/NumberText.h"
#include "gui/common/TabPageMakers.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using info_kit::Du;
using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr int kTextOptionsTitle = 5320;  // "Options", then "Contract", "Month Year", "Ex Price",
                                         // "Show", "Clear", "Calculate"
constexpr int kTextViewFirst = 5346;     // "Price" ... "Open Insterest"
constexpr int kTextCallOptions = 5336;
constexpr int kTextPutOptions = 5337;
// Caption ids by column; they are not consecutive, so a column cannot be worked out from its id.
constexpr int kFuturesCaptions[kFuturesColumns] = {5321, 5327, 5328, 5329, 5330, 5331,
                                                   5345, 5332, 5333, 5334, 5335};
constexpr int kFuturesWidthOffsets[kFuturesColumns] = {10, 0, 0, 0, -4, -4, 0, 0, 0, -6, 0};
// Columns 0 to 5 are calls, 6 is the strike and 7 to 12 are puts. The outer pairs mirror each
// other, but the four inner captions keep the same order on both sides.
constexpr int kChainCaptions[kChainColumns] = {5332, 5345, 5338, 5330, 5331, 5339, 5323,
                                               5338, 5330, 5331, 5339, 5345, 5332};
// Added to an equal share of the width. They mirror around column 6 and add up to -4, so the
// columns together stay a little narrower than the shares.
constexpr int kChainWidthOffsets[kChainColumns] = {-1, 5, -9, 6, 6, -9, 0, -9, 6, 6, -9, 5, -1};

constexpr ColorRef kBidColour = 0x0A00C8;
constexpr ColorRef kAskColour = 0xC80000;
constexpr ColorRef kOuterColour = 0x0A960A;

void SetArialLabelLook(QLabel& label, ColorRef colour, int height, int weight) {
    window_kit::PaintText(label, colour);
    label.setFont(ToQFont(L"Arial", height, weight));
}

}  // namespace

namespace option_look {

ColorRef ChainRowBack(int row) {
    // Bands of two rows: 0 and 1 are white, 2 and 3 tinted, and so on up to 16 and 17 in white.
    // From row 18 on every row is tinted, even row 20, which the pattern alone would make white.
    return row < 18 && row % 4 < 2 ? 0xFFFFFF : 0xB3E4FF;
}

ColorRef ChainCellText(int col) {
    if (col == 2 || col == 3 || col == 7 || col == 8) return kBidColour;
    if (col == 4 || col == 5 || col == 9 || col == 10) return kAskColour;
    return 0;
}

ColorRef ChainHeaderText(int col) {
    // The outer pairs are coloured in the header only; ChainCellText gives their cells 0. The
    // remaining columns share the cell colours.
    if (col == 0 || col == 1 || col == 11 || col == 12) return kOuterColour;
    return ChainCellText(col);
}

ColorRef FuturesHeaderText(int col) {
    // Follows the chain's colours: caption 5330 is in the bid colour, 5331 in the ask colour and
    // 5345 in the outer colour.
    return col == 4 ? kBidColour : col == 5 ? kAskColour : col == 6 ? kOuterColour : 0;
}

}  // namespace option_look

void LocalOptionsPage::ChainCallback::OnCellSelected(int row, int col, ItemData,
                                                     const std::wstring& text) {
    page_.rules_->OnChainCellSelected(row, col, text);
}

void LocalOptionsPage::FuturesCallback::OnCellSelected(int, int col, ItemData,
                                                       const std::wstring&) {
    // The list has a single row, so the column alone tells the rules what was picked.
    page_.rules_->OnFuturesCellSelected(col);
}

LocalOptionsPage::LocalOptionsPage(MarketDataAgent& agent, EventBridge& bridge,
                                   const UIMetrics& metrics, QWidget* parent)
    : QWidget(parent),
      agent_(agent),
      bridge_(bridge),
      metrics_(metrics),
      registration_(std::make_unique<WindowRegistration>(bridge.windows(), *this)),
      chainCallback_(*this),
      futuresCallback_(*this) {
    chain_ = Named(new CSortedListCtrl(MakeSortedListStyle(metrics, 1), &chainCallback_, this),
                   kChainGrid);
    futures_ =
        Named(new CListCtrlEx(MakeListStyle(metrics, 8), &futuresCallback_, this), kFuturesList);
    // Needs the registration made in the initialiser list; without it Handle() would give
    // kNoWindow.
    SetPageHandle(*this, Handle());
}

LocalOptionsPage::~LocalOptionsPage() {
    // Done while the registration still exists, because the bridge knows the page by that handle.
    if (registration_) bridge_.unsubscribe(registration_->handle());
    // Dropped here, while the tables and list widgets the rules were built on are still alive.
    rules_.reset();
}

WindowHandle LocalOptionsPage::Handle() const {
    return registration_ ? registration_->handle() : kNoWindow;
}

void LocalOptionsPage::CreatePage(const QRect& rect, QWidget* parent) {
    setParent(parent);
    setGeometry(rect);
    setFont(info_kit::DialogFont());

    // These helpers create a child of the page, give it its control id and place it; Qt deletes
    // the children with the page.
    auto label = [this](int id, const QString& text, const QRect& r) {
        auto* l = Named(new QLabel(text, this), id);
        l->setGeometry(r);
        return l;
    };
    auto combo = [this](int id, const QRect& r) {
        auto* c = Named(new QComboBox(this), id);
        c->setGeometry(r);
        return c;
    };
    auto button = [this](int id, int textId, const QRect& r, std::function<void()> action) {
        auto* b = Named(new QPushButton(Text(textId), this), id);
        b->setGeometry(r);
        connect(b, &QPushButton::clicked, this, std::move(action));
        return b;
    };
    SetArialLabelLook(*label(kTitle, Text(kTextOptionsTitle), Du(4, 1, 80, 20)), 0xAA9500, 28, 400);
    chainTitle_ = label(kChainTitle, QStringLiteral("---"), Du(90, 5, 200, 14));
    SetArialLabelLook(*chainTitle_, 0, 20, 700);
    // Text ids count on from the title: +4 is 5324, "Show", and +5 is 5325, "Clear".
    button(kShow, kTextOptionsTitle + 4, Du(300, 4, 44, 14), [this] { OnShow(); });
    button(kClear, kTextOptionsTitle + 5, Du(348, 4, 44, 14), [this] { OnClear(); });
    button(kCalculate, kTextOptionsTitle + 6, Du(396, 4, 44, 14), [] {});
    label(kProductLabel, Text(kTextOptionsTitle + 1), Du(4, 27, 32, 9));
    product_ = combo(kProductCombo, Du(38, 25, 40, 13));
    label(kMonthLabel, Text(kTextOptionsTitle + 2), Du(84, 27, 46, 9));
    month_ = combo(kMonthCombo, Du(132, 25, 72, 13));
    view_ = combo(kViewCombo, Du(210, 25, 74, 13));
    label(kStrikeLabel, Text(kTextOptionsTitle + 3), Du(292, 27, 34, 9));
    strike_ = combo(kStrikeCombo, Du(328, 25, 60, 13));
    futures_->setGeometry(Du(0, 42, 440, 28));
    // Only the vertical position matters here; it gives the pixel row where the chain starts.
    const int chainTop = Du(0, 74, 0, 0).top();
    // The chain takes the rest of the page. In a page shorter than chainTop the difference is
    // negative, so the height stops at 0.
    chain_->setGeometry(0, chainTop, rect.width(), std::max(0, rect.height() - chainTop));

    for (const wchar_t* code : kOptionProducts) product_->addItem(Q(code));
    // The product and view combos are filled before their handlers are connected further down, so
    // this cannot reach OnProductChanged while rules_ is still null.
    product_->setCurrentIndex(0);
    for (int mode = 0; mode < 4; ++mode) view_->addItem(Text(kTextViewFirst + mode));
    view_->setCurrentIndex(0);

    futures_->CreateInPlaceEditors();
    // Whole-number share: a width of 660 gives 60, so column 0 becomes 70, columns 4 and 5 become
    // 56 and column 9 becomes 54, 656 in total.
    const int fw = futures_->width() / kFuturesColumns;
    for (int col = 0; col < kFuturesColumns; ++col)
        futures_->InsertColumn(col, LoadLocalizedString(kFuturesCaptions[col]), kColumnCentre,
                               fw + kFuturesWidthOffsets[col]);
    // One row: the futures list never scrolls and is as tall as its header and row.
    futures_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    futures_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chain_->Create(0, 0x10400);
    // The last pixels stay for the list's frame.
    const int cw = (chain_->width() - 4) / kChainColumns;
    // A chain 914 wide gives shares of 70: column 0 becomes 69, column 1 becomes 75 and column 2
    // becomes 61.
    for (int col = 0; col < kChainColumns; ++col)
        chain_->InsertColumn(col, LoadLocalizedString(kChainCaptions[col]), kColumnCentre,
                             cw + kChainWidthOffsets[col]);
    // The groups span columns 0 to 5 and 7 to 12, leaving the strike column between them outside
    // both.
    chain_->AddColumnGroup(0, LoadLocalizedString(kTextCallOptions), 0, 5);
    chain_->AddColumnGroup(1, LoadLocalizedString(kTextPutOptions), 7, 12);

    // The rules keep working on these adapters, so both are made first, after the lists have their
    // columns.
    futuresTable_ = std::make_unique<ListCellTable>(*futures_);
    chainTable_ = std::make_unique<ListCellTable>(chain_->GetList());
    rules_ = std::make_unique<LocalOptionsRules>(agent_, bridge_, *chainTable_, *futuresTable_);
    rules_->onTitleChanged = [this] { chainTitle_->setText(Q(rules_->Title())); };

    window_kit::OnComboSelChange(*product_, [this] { OnProductChanged(); });
    window_kit::OnComboSelChange(*month_, [this] { OnMonthChanged(); });
    window_kit::OnComboSelChange(*view_, [this] { OnViewModeChanged(); });

    const SYSTEMTIME today = GetLocalTime();
    // The months can be listed only after this, so FillMonths follows it. Prices are subscribed
    // last, when the rules and combos are ready for them.
    rules_->Start(today.wYear, today.wMonth);
    FillMonths();
    bridge_.subscribe(Handle(), kEventPriceUpdate);
}

void LocalOptionsPage::FillMonths() {
    month_->clear();
    for (const std::wstring& label : rules_->MonthLabels()) month_->addItem(Q(label));
    // An empty month list selects nothing, and OnMonthChanged returns early on that index.
    month_->setCurrentIndex(month_->count() > 0 ? 0 : -1);
    // The strikes belong to the selected month, so they are refilled with the months.
    FillStrikes();
}

void LocalOptionsPage::FillStrikes() {
    strike_->clear();
    for (const std::wstring& text : rules_->StrikeTexts()) strike_->addItem(Q(text));
    // The rules choose the starting strike; its index fits because the combo was just filled from
    // their list in the same order.
    strike_->setCurrentIndex(rules_->PreselectedStrike());
}

void LocalOptionsPage::OnProductChanged() {
    if (product_->currentIndex() < 0) return;
    // Today as the clock has it now: a month that ended during a long session leaves the list.
    const SYSTEMTIME today = GetLocalTime();
    rules_->LoadMonths(product_->currentText().toStdWString(), today.wYear, today.wMonth);
    FillMonths();
}

void LocalOptionsPage::OnMonthChanged() {
    if (month_->currentIndex() < 0) return;
    // The chain is loaded first, since the strike texts are read from the rules afterwards.
    rules_->LoadChain(month_->currentText().toStdWString());
    FillStrikes();
}

void LocalOptionsPage::ShowViewCaptions() {
    CListCtrlEx& list = chain_->GetList();
    // Taken from the rules rather than the combo, so the captions match the mode the rules are in.
    const int mode = rules_->ViewMode();
    const std::wstring a = LoadLocalizedString(OuterColumnATextId(mode));
    const std::wstring b = LoadLocalizedString(OuterColumnBTextId(mode));
    list.SetColumnCaption(0, a);
    list.SetColumnCaption(1, b);
    // The puts mirror the calls: the first text stands in columns 0 and 12, the second in 1 and
    // 11.
    list.SetColumnCaption(11, b);
    list.SetColumnCaption(12, a);
    // The header draws in its own viewport, so that is what has to be repainted.
    list.horizontalHeader()->viewport()->update();
}

void LocalOptionsPage::OnViewModeChanged() {
    const int index = view_->currentIndex();
    if (index < 0) return;
    // Must come before ShowViewCaptions, which reads the mode back from the rules.
    rules_->OnViewModeChanged(index);
    ShowViewCaptions();
}

void LocalOptionsPage::OnShow() {
    // Without a strike there is nothing to show, so the button acts as Clear does.
    if (strike_->currentIndex() < 0) {
        rules_->Clear();
        return;
    }
    // The second argument is the product and month joined by one space, as the combos show them.
    rules_->Show(
        strike_->currentText().toStdWString(),
        product_->currentText().toStdWString() + L" " + month_->currentText().toStdWString());
}

void LocalOptionsPage::OnClear() {
    rules_->Clear();
}

LResult LocalOptionsPage::OnEventMessage(unsigned message, WParam wParam, LParam) {
    // The page is registered from its constructor on, but the rules exist only after CreatePage; a
    // message in between is passed over.
    if (!rules_) return 0;
    switch (message) {
        case WM_VEXA_PRICE_UPDATE:
            if (wParam != 0)
                rules_->OnPriceUpdate(*reinterpret_cast<const PriceUpdateView*>(wParam));
            break;
        case WM_VEXA_PAGE_SHOWN:
            // The rules are enabled while the page is shown and disabled while it is hidden; the
            // price subscription is left as it is by both.
            rules_->SetEnabled(true);
            break;
        case WM_VEXA_PAGE_HIDDEN:
            rules_->SetEnabled(false);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace dorvane::vexa::frontend
