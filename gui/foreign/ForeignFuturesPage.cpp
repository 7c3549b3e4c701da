/*
 * Shows foreign futures contracts in a list with choices above it and passes the user's actions to
 * the rules object, which holds the rows and captions. The constructor makes the list; CreatePage,
 * meant to run once, builds the other controls, fills them from the rules and subscribes to price
 * messages. The rules answer through three callbacks: rows reset, one row changed, caption
 * changed. Cell texts are not pushed into the list; OnGetDispInfo hands them out from the rules'
 * current rows.
 */
#include "gui/foreign/ForeignFuturesPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "gui/common/DesktopServices.h"
#include "gui/common/TabPageMakers.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/foreign/ForeignPageKit.h"
#include "gui/foreign/ForeignTexts.h"
#include "gui/services/dialogs/ContractForeignListDefineFrm.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using foreign_kit::Du;

namespace {

constexpr int kListStyleKind = 11;
// ColorRef is 0x00BBGGRR, so this is blue 80, green 80, red 0 in hex: teal, not the olive an RGB
// reading would give.
constexpr ColorRef kCaptionColour = 0x808000;
constexpr ColorRef kCaptionBackground = 0xF8E4D8;

// The fourteen columns, all centred.
constexpr foreign_kit::ColumnDef kColumns[kForeignFuturesColumns] = {
    {foreign_text::kMarket, kColumnCentre, -30}, {foreign_text::kCode, kColumnCentre, -20},
    {foreign_text::kName, kColumnCentre, -20},   {foreign_text::kMonthShort, kColumnCentre, -40},
    {foreign_text::kYear, kColumnCentre, -40},   {foreign_text::kLast, kColumnCentre, -11},
    {foreign_text::kBuy, kColumnCentre, -11},    {foreign_text::kSell, kColumnCentre, -11},
    {foreign_text::kChange, kColumnCentre, -30}, {foreign_text::kOpen, kColumnCentre, -11},
    {foreign_text::kHigh, kColumnCentre, -11},   {foreign_text::kLow, kColumnCentre, -11},
    {foreign_text::kTime, kColumnCentre, -15},   {foreign_text::kTurnover, kColumnCentre, 0}};

}  // namespace

ForeignFuturesPage::ForeignFuturesPage(ForeignMarketSource& source,
                                       WatchListMarketSource& watchSource, EventBridge& bridge,
                                       ContractListSet& lists, const UIMetrics& metrics,
                                       Hooks hooks)
    : source_(source),
      watchSource_(watchSource),
      bridge_(bridge),
      lists_(lists),
      metrics_(metrics),
      hooks_(std::move(hooks)),
      rules_(source, bridge, lists) {
    const ListCtrlStyle style = MakeListStyle(metrics, kListStyleKind);
    // Rows that the rules mark for the small font keep the list's face and weight, with the height
    // lowered by 2.
    smallFont_ = FontSpec{style.fontFace, style.fontHeight - 2, style.fontWeight};
    list_ = Named(new CListCtrlEx(style, this, this), kList);
}

ForeignFuturesPage::~ForeignFuturesPage() {
    // As a child widget the list is deleted by QWidget's destructor, after this class's members
    // are gone. Clearing its data source first keeps it from asking for rows that no longer exist.
    list_->SetOwnerData(nullptr);
    // Null when CreatePage never ran. The handle is needed here, so this comes before
    // registration_ is destroyed.
    if (registration_) bridge_.unsubscribe(registration_->handle());
}

void ForeignFuturesPage::CreatePage(const QRect& rect, QWidget* parent) {
    hide();
    setParent(parent);
    setGeometry(rect);
    setFont(info_kit::DialogFont());

    foreign_kit::ArialLabel(kTitle, Text(foreign_text::kForeignFutures), 28, 400,
                            foreign_kit::kTitleColour, this)
        ->setGeometry(Du(7, 4, 124, 18));
    auto* calendar =
        Named(new QPushButton(Text(foreign_text::kExpiryCalendar), this), kCalendarButton);
    calendar->setGeometry(Du(133, 7, 77, 17));
    caption_ = foreign_kit::ArialLabel(kCaption, Text(foreign_text::kDefaultMarket), 25, 700,
                                       kCaptionColour, this, &kCaptionBackground);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setGeometry(Du(230, 8, 201, 13));
    Named(new QGroupBox(Text(foreign_text::kDefaultMarket), this), kDefaultMarketBox)
        ->setGeometry(Du(4, 28, 166, 34));
    switch_ = Named(new QPushButton(this), kPriceSwitch);
    switch_->setGeometry(Du(174, 36, 67, 24));
    Named(new QGroupBox(Text(foreign_text::kShowUserDefined), this), kShowUserBox)
        ->setGeometry(Du(249, 28, 184, 35));
    auto* defaultMarket = Named(new QPushButton(Text(foreign_text::kDefOne), this), kDefaultButton);
    defaultMarket->setGeometry(Du(7, 42, 46, 14));
    exchanges_ = Named(new QComboBox(this), kExchangeCombo);
    exchanges_->setGeometry(Du(62, 42, 95, 14));
    auto* display = Named(new QPushButton(Text(foreign_text::kDisplay), this), kDisplayButton);
    display->setGeometry(Du(255, 41, 47, 14));
    listNumbers_ = Named(new QComboBox(this), kListCombo);
    listNumbers_->setGeometry(Du(309, 42, 70, 14));
    auto* set = Named(new QPushButton(Text(foreign_text::kSet), this), kSetButton);
    set->setGeometry(Du(383, 41, 45, 14));

    // The list fills the page below the choices.
    const int top = Du(3, 67, 0, 0).top();
    // The left margin is taken off twice to leave the same gap on the right; the last Du supplies
    // only the gap at the bottom.
    list_->setGeometry(QRect(Du(3, 0, 0, 0).left(), top, rect.width() - 2 * Du(3, 0, 0, 0).left(),
                             rect.height() - top - Du(0, 0, 0, 3).height()));
    // Measures the list, so it must follow setGeometry. A window 1000 wide gives 100 + 10 = 110,
    // or 101 in display class 1.
    const int w = metrics_.GetColumnWidthBy10Wide(foreign_kit::WindowRect(*list_), false);
    foreign_kit::InsertColumns(*list_, kColumns, w);
    list_->SetOwnerData(this);

    for (int n = 1; n <= kWatchListChoices; ++n) listNumbers_->addItem(QString::number(n));
    listNumbers_->setCurrentIndex(0);
    rules_.onRowsReset = [this] {
        // The list is given only the number of rows. The repaint is asked for separately, since a
        // new set of rows can have the same count as the old one.
        list_->SetRowCount(static_cast<int>(rules_.Rows().size()));
        list_->viewport()->update();
    };
    rules_.onRowChanged = [this](int row) { list_->RedrawItems(row, row); };
    rules_.onCaptionChanged = [this] { ShowCaptions(); };
    rules_.Create();
    for (const std::wstring& code : rules_.Exchanges()) exchanges_->addItem(Q(code));
    exchanges_->setCurrentIndex(rules_.SelectedExchange());
    // Create runs no callback, so the first captions are set by hand.
    ShowCaptions();

    // Connected after the combos are filled, so that filling them does not count as a choice and
    // load a list.
    OnComboSelChange(*exchanges_, [this] { rules_.OnExchangeChosen(exchanges_->currentIndex()); });
    OnComboSelChange(*listNumbers_, [this] { rules_.OnListChosen(listNumbers_->currentIndex()); });
    connect(switch_, &QPushButton::clicked, this, [this] { rules_.OnPriceSwitch(); });
    connect(defaultMarket, &QPushButton::clicked, this, [this] {
        rules_.OnDefaultMarket();
        // The rules go back to the first exchange without telling the combo, so it is brought in
        // line here.
        exchanges_->setCurrentIndex(rules_.SelectedExchange());
    });
    connect(display, &QPushButton::clicked, this, [this] { rules_.OnShowUserList(); });
    connect(set, &QPushButton::clicked, this, [this] { OnSetUserList(); });
    connect(calendar, &QPushButton::clicked, this, [this] { OnCalendar(); });

    // Comes last, so that the first message finds the controls and callbacks in place; handle()
    // gives kNoWindow until now.
    registration_ = std::make_unique<WindowRegistration>(bridge_.windows(), *this);
    SetPageHandle(*this, registration_->handle());
    bridge_.subscribe(registration_->handle(), kEventPriceUpdate);
}

void ForeignFuturesPage::ShowCaptions() {
    caption_->setText(Q(rules_.Caption()));
    switch_->setText(Text(rules_.SwitchTextId()));
}

void ForeignFuturesPage::OnSetUserList() {
    const int chosen = listNumbers_->currentIndex();
    if (chosen < 0) return;
    // Combo index 0 is list 1. Any result but kIdOk leaves the caption as it was.
    ContractForeignListDefineFrm editor(watchSource_, lists_, chosen + 1, metrics_);
    rules_.OnUserListEdited(editor.DoModal() == kIdOk);
}

void ForeignFuturesPage::OnCalendar() {
    const std::wstring address = ForeignFuturesRules::CalendarAddress(hooks_.calendarHost);
    if (!address.empty()) OpenWebPage(address);
}

LResult ForeignFuturesPage::OnEventMessage(unsigned message, WParam wParam, LParam) {
    foreign_kit::OnQuotePageMessage(rules_, message, wParam);
    return 0;
}

// An ignored key event travels on to the parent, where a QDialog would close on Escape; accepting
// it ends it here.
void ForeignFuturesPage::keyPressEvent(QKeyEvent* event) {
    // Escape never closes or hides a page.
    if (event->key() == Qt::Key_Escape) return event->accept();
    QWidget::keyPressEvent(event);
}

ColorRef ForeignFuturesPage::GetRowBkColor(int row, ItemData) {
    return row % 2 == 1 ? foreign_kit::kOddRowColour : foreign_kit::kEvenRowColour;
}

int ForeignFuturesPage::GetCellTextFormat(int, int, ItemData, int) {
    return text_format::kLeft | text_format::kBottom;
}

void ForeignFuturesPage::OnCellSelected(int row, int, ItemData, const std::wstring&) {
    rules_.OnCellSelected(row);
}

void ForeignFuturesPage::OnCellActivated(int row, int, ItemData, const std::wstring&) {
    std::wstring code;
    // The hook may be unset, and calling an empty std::function throws.
    if (rules_.ContractToOpen(row, code) && hooks_.openContractInfo) hooks_.openContractInfo(code);
}

bool ForeignFuturesPage::GetRowFont(int row, FontSpec& font) {
    if (!rules_.RowUsesSmallFont(row)) return false;
    font = smallFont_;
    return true;
}

// The rules empty their rows before the reset callback gives the list its new count, so an index
// past the end is possible in between; it leaves `text` unchanged. Column numbers are used
// directly as indexes into the row array.
void ForeignFuturesPage::OnGetDispInfo(int row, int col, std::wstring& text) {
    const auto& rows = rules_.Rows();
    if (row >= 0 && row < static_cast<int>(rows.size()) && col >= 0 && col < kForeignFuturesColumns)
        text = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

}  // namespace dorvane::vexa::frontend
