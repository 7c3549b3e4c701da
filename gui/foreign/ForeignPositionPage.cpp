/*
 * Shows foreign futures and options positions on two tabs, with a balance summary beneath them.
 * The container page registers a window handle, then builds a sub-page for each tab and gives it
 * that handle to report to. A sub-page passes typed accounts, button clicks and bridge messages to
 * its rules object, whose callbacks refresh the widgets; cell text is read from the rules' rows on
 * demand. Account notices go from a sub-page's rules to the container as a window message, and the
 * container's rules can set a sub-page's account in turn. CreatePage must run before bridge events
 * can arrive, since it makes the registration.
 */
#include "gui/foreign/ForeignPositionPage.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include "api/include/IOrderDetail.h"
#include "api/include/IResults.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/foreign/ForeignOptionsRules.h"
#include "gui/foreign/ForeignPageKit.h"
#include "gui/foreign/ForeignTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using foreign_kit::Du;

namespace {

constexpr int kSubPageListStyle = 11;
constexpr int kSummaryListStyle = 16;
// With red in the low byte, as in a Win32 COLORREF, 0xFFFFE0 is red 224, green 255, blue 255.
// Violet reads the same in either byte order.
constexpr ColorRef kLightCyan = 0xFFFFE0;
constexpr ColorRef kViolet = 0xEE82EE;

using foreign_kit::ColumnDef;
// The order is tied to the rules: OnGetDispInfo uses the column number as the index into a row's
// cells, so a caption moved here alone would head the wrong figures. The width adds sum to -1, so
// with twelve columns a list 1200 wide gets a base of 100 and columns totalling 1199, just inside
// the list.
constexpr ColumnDef kFuturesColumnTable[kFuturesPositionColumns] = {
    {foreign_text::kMarket, kColumnCentre, 0},
    {foreign_text::kCode, kColumnCentre, 5},
    {foreign_text::kType, kColumnCentre, -15},
    {foreign_text::kMonthShort, kColumnRight, -15},
    {foreign_text::kYear, kColumnRight, -10},
    {foreign_text::kBoughtQuantity, kColumnRight, 0},
    {foreign_text::kSoldQuantity, kColumnRight, 0},
    {foreign_text::kNet, kColumnRight, 0},
    {foreign_text::kBuy, kColumnLeft, 8},
    {foreign_text::kSell, kColumnLeft, 8},
    {foreign_text::kNetPrice, kColumnLeft, 8},
    {foreign_text::kProfitLoss, kColumnLeft, 10}};
// The adds sum to -5 here. With ten columns in a list 1200 wide the base is 120, the first column
// is 110, the last two are 135, and the total is 1195.
constexpr ColumnDef kOptionColumnTable[kOptionPositionColumns] = {
    {foreign_text::kMarket, kColumnCentre, -10},
    {foreign_text::kCode, kColumnCentre, 0},
    {foreign_text::kMonthShort, kColumnCentre, 0},
    {foreign_text::kExPrice, kColumnCentre, 0},
    {foreign_text::kType, kColumnCentre, -10},
    {foreign_text::kBoughtQuantity, kColumnCentre, -5},
    {foreign_text::kSoldQuantity, kColumnCentre, -5},
    {foreign_text::kNet, kColumnCentre, -5},
    {foreign_text::kBuy, kColumnCentre, 15},
    {foreign_text::kSell, kColumnCentre, 15}};
// Captions only, in the order of the cells in SummaryRows; the widths are worked out in the
// container's CreatePage.
constexpr int kSummaryTextIds[kBalanceColumns] = {
    foreign_text::kCurrency,         foreign_text::kBalanceCF,     foreign_text::kUnrealizedPL,
    foreign_text::kEquity,           foreign_text::kInitialMargin, foreign_text::kMaintenanceMargin,
    foreign_text::kMaintenanceExcess};

}  // namespace

// ---- the sub-pages

ForeignPositionSubPage::ForeignPositionSubPage(ForeignMarketSource& source, EventBridge& bridge,
                                               const AccountQuickSearchTable& quickSearch,
                                               const UIMetrics& metrics, bool futures,
                                               AccountPicker picker)
    : bridge_(bridge),
      metrics_(metrics),
      rules_(source, bridge, quickSearch, futures, NextQuoteWindowNumber()),
      picker_(std::move(picker)) {
    list_ = Named(new CListCtrlEx(MakeListStyle(metrics, kSubPageListStyle), this, this),
                  futures ? 1174 : 1175);
}

ForeignPositionSubPage::~ForeignPositionSubPage() {
    // The focus moves while the widgets go; the page is no longer there to hear it.
    disconnect(leaveAccountBox_);
    // The list is a child widget, so QWidget's destructor deletes it after this class's members
    // are gone. Clearing the owner first keeps it from asking a half-destroyed page for cell text.
    list_->SetOwnerData(nullptr);
    // The registration exists only once CreatePage has run, and its handle has to be unsubscribed
    // while it is still alive.
    if (registration_) bridge_.unsubscribe(registration_->handle());
}

// Lays out the widgets, connects the rules' callbacks and the user's signals, and only then
// registers for events, so that the first message finds the widgets and callbacks ready. The
// container's handle is kept for the account notices.
void ForeignPositionSubPage::CreatePage(const QRect& rect, QWidget* parent,
                                        WindowHandle container) {
    const bool futures = rules_.IsFutures();
    container_ = container;
    setParent(parent);
    setGeometry(rect);
    setFont(info_kit::DialogFont());

    foreign_kit::ArialLabel(
        futures ? 1469 : 1463,
        Text(futures ? foreign_text::kFuturesPositions : foreign_text::kOptionsPositions), 14, 700,
        foreign_kit::kTitleColour, this)
        ->setGeometry(Du(4, 2, 150, 14));
    label_ = Named(new QLabel(Text(foreign_text::kAccountLabel), this), futures ? 1470 : 1464);
    label_->setAlignment(Qt::AlignCenter);
    label_->setGeometry(Du(158, 4, 27, 11));
    combo_ = Named(new QComboBox(this), futures ? 1471 : 1465);
    window_kit::MakeAccountCombo(*combo_, {.sorted = true, .upperCase = true});
    combo_->setGeometry(Du(192, 3, 75, 13));
    auto* search = Named(new QPushButton(Text(foreign_text::kSearch), this), futures ? 1472 : 1466);
    search->setGeometry(Du(267, 2, 20, 14));
    auto* display =
        Named(new QPushButton(Text(foreign_text::kDisplayPositions), this), futures ? 1468 : 1467);
    display->setGeometry(Du(298, 3, 50, 14));

    const int top = Du(0, 20, 0, 0).top();
    // The list takes all the height below the heading strip. Its geometry has to be set before the
    // columns go in, because their base width is a share of the list's width.
    list_->setGeometry(QRect(0, top, rect.width(), rect.height() - top));
    if (futures)
        foreign_kit::InsertColumns(*list_, kFuturesColumnTable,
                                   list_->width() / kFuturesPositionColumns);
    else
        foreign_kit::InsertColumns(*list_, kOptionColumnTable,
                                   list_->width() / kOptionPositionColumns);
    list_->SetOwnerData(this);
    outOfDate_ = new window_kit::OutOfDateLine(*list_);

    rules_.onRowsReset = [this] {
        // The row count follows Rows() at each reset, and the viewport is repainted as well
        // because new rows may have the same count as the old ones but different text.
        list_->SetRowCount(static_cast<int>(rules_.Rows().size()));
        list_->viewport()->update();
    };
    rules_.onOutOfDateChanged = [this] { outOfDate_->Show(rules_.OutOfDate()); };
    rules_.onRowChanged = [this](int row) { list_->RedrawItems(row, row); };
    rules_.onComboTextChanged = [this] { combo_->setEditText(Q(rules_.ComboText())); };
    rules_.onAccountColourChanged = [this] { ShowAccountColour(); };
    // The account travels as a raw pointer into the caller's string, which is good only while that
    // string lives. The receiver therefore has to read it during the send; posting the message for
    // later would leave the pointer dangling.
    rules_.onNotifyContainer = [this](int which, const std::wstring& account) {
        bridge_.windows().sendMessage(container_, WM_VEXA_POSITION_PAGES_NOTIFY,
                                      static_cast<WParam>(which),
                                      reinterpret_cast<LParam>(account.c_str()));
    };

    // Each change the user makes is broadcast (in capitals: the box's own).
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { rules_.OnEditChange(text.toStdWString()); });
    // Qt emits activated and textEdited for the user's actions only. Text the rules put in the box
    // through setEditText does not come back here as a new edit.
    connect(combo_, &QComboBox::activated, this,
            [this](int index) { rules_.OnSelChange(combo_->itemText(index).toStdWString()); });
    // Leaving the box settles on the account typed there, when it is one.
    leaveAccountBox_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            // The combo and its line edit count as one box, so focus passing from one to the other
            // is not a departure.
            const auto inBox = [this](const QWidget* w) {
                return w != nullptr && (w == combo_ || w == combo_->lineEdit());
            };
            if (inBox(old) && !inBox(now)) rules_.OnEditLeft();
        });
    // Keys typed go to the box (its edit's focus proxy), which passes them to the edit without
    // the edit's filters; a key sent to the edit itself reaches only those.
    combo_->installEventFilter(this);
    combo_->lineEdit()->installEventFilter(this);
    connect(display, &QPushButton::clicked, this, [this] { rules_.OnDisplay(); });
    connect(search, &QPushButton::clicked, this, [this] {
        // The search button does nothing without a picker, and a picker that returns no choice
        // leaves the current account as it is.
        if (!picker_) return;
        if (const auto chosen = picker_()) rules_.OnSearchChosen(*chosen);
    });

    registration_ = std::make_unique<WindowRegistration>(bridge_.windows(), *this);
    // The handle comes from the registration, so the registration has to be made first. The event
    // kinds listed here match the messages OnEventMessage handles.
    bridge_.subscribe(registration_->handle(), kEventOrderUpdate | kEventPositionUpdate |
                                                   kEventPriceUpdate | kEventAccountChanged |
                                                   kEventSettingsChanged | kEventOrdersRecovered);
    FillAccounts();
}

// Watches key presses in the account box and its edit. Enter on either the main keys or the keypad
// goes to the rules and is consumed, so it is not also handled by the box or passed to a parent.
bool ForeignPositionSubPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == combo_ || watched == combo_->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            rules_.OnEnter();
            return true;
        }
        // Escape is consumed with no action, which keeps it from reaching a parent that would
        // close on it, as a QDialog does.
        if (key == Qt::Key_Escape) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs once at the end of CreatePage and again when the settings message says that the accounts
// changed.
void ForeignPositionSubPage::FillAccounts() {
    QStringList accounts;
    for (const std::wstring& account : rules_.ComboItems()) accounts << Q(account);
    window_kit::RefillCombo(*combo_, accounts);
}

// Colours the caption beside the box, not the box itself. A colour code other than the two named
// here gives a null background, which removes an earlier fill.
void ForeignPositionSubPage::ShowAccountColour() {
    const int colour = rules_.AccountColour();
    const ColorRef* background = colour == kAccountColourViolet    ? &kViolet
                                 : colour == kAccountColourForeign ? &kLightCyan
                                                                   : nullptr;
    foreign_kit::SetLabelBackground(*label_, background);
}

// Hands each bridge message to the rules. For price, position, account and order messages wParam
// is a pointer, and a null one is ignored; for the settings message it is a plain code, so it is
// compared and never dereferenced.
LResult ForeignPositionSubPage::OnEventMessage(unsigned message, WParam wParam, LParam) {
    switch (message) {
        case WM_VEXA_PRICE_UPDATE:
            if (wParam != 0)
                rules_.OnPriceUpdate(*reinterpret_cast<const PriceUpdateView*>(wParam));
            break;
        case WM_VEXA_POSITION_UPDATE:
            if (wParam != 0)
                rules_.OnPositionAnswer(
                    ReadPositionAnswer(*reinterpret_cast<const PositionQueryResult*>(wParam)));
            break;
        case WM_VEXA_ACCOUNT_CHANGED:
            if (wParam != 0) rules_.OnAccountChanged(reinterpret_cast<const wchar_t*>(wParam));
            break;
        case WM_VEXA_SETTINGS_CHANGED:
            if (wParam == kSettingsChangedAccounts) FillAccounts();
            break;
        case WM_VEXA_ORDER_UPDATE:
            if (wParam != 0)
                rules_.OnOrderNotice(
                    ReadOrderNotice(*reinterpret_cast<const api::IOrderDetail*>(wParam)));
            break;
        case WM_VEXA_ORDERS_RECOVERED:
            rules_.OnOrdersRecovered();
            break;
        default:
            break;
    }
    return 0;
}

// Answers the list's request for one cell. A row or column out of range leaves the text untouched,
// which covers a request for a row that a reset has just removed.
void ForeignPositionSubPage::OnGetDispInfo(int row, int col, std::wstring& text) {
    const auto& rows = rules_.Rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    const auto& cells = rows[static_cast<std::size_t>(row)];
    if (col >= 0 && col < static_cast<int>(cells.size()))
        text = cells[static_cast<std::size_t>(col)];
}

// ---- the container

ForeignPositionPage::ForeignPositionPage(ForeignMarketSource& source, EventBridge& bridge,
                                         const AccountQuickSearchTable& quickSearch,
                                         const UIMetrics& metrics, Hooks hooks)
    : source_(source),
      bridge_(bridge),
      quickSearch_(quickSearch),
      metrics_(metrics),
      hooks_(std::move(hooks)) {
    const ListCtrlStyle style = MakeListStyle(metrics, kSummaryListStyle);
    // The bold font takes its face and height from the list's own style, so bold rows differ from
    // the others in weight alone.
    boldFont_ = FontSpec{style.fontFace, style.fontHeight, 700};
    summary_ = Named(new CListCtrlEx(style, this, this), kSummaryList);
}

ForeignPositionPage::~ForeignPositionPage() {
    // As with the sub-pages, the list is deleted later by QWidget's destructor and must not call
    // back into this page by then.
    summary_->SetOwnerData(nullptr);
    if (registration_) bridge_.unsubscribe(registration_->handle());
}

// Builds the page from top to bottom: the tab area, the summary strip, then the summary list. It
// starts hidden and does not show itself; that is left to the caller.
void ForeignPositionPage::CreatePage(const QRect& rect, QWidget* parent) {
    hide();
    setParent(parent);
    setGeometry(rect);
    setFont(info_kit::DialogFont());
    // The registration comes before the sub-pages, since each of them is given this handle as the
    // place to send its account notices.
    registration_ = std::make_unique<WindowRegistration>(bridge_.windows(), *this);

    tabs_ = Named(new QTabBar(this), kTabs);
    tabs_->setDrawBase(true);
    tabs_->addTab(Text(foreign_text::kFuturesPositions));
    tabs_->addTab(Text(foreign_text::kOptionsPositions));
    // The tab area is inset by one horizontal dialog unit on each side, hence twice that amount
    // off the width, and is 162 vertical units high.
    const QRect area(Du(1, 0, 0, 0).left(), 0, rect.width() - 2 * Du(1, 0, 0, 0).left(),
                     Du(0, 0, 0, 162).height());
    tabs_->setGeometry(area.left(), area.top(), area.width(), tabs_->sizeHint().height());
    // QRect's bottom() is the last row inside the rectangle, so the page starts one below it. With
    // an area 300 high and tabs 30 high, the bottoms are 299 and 29: the page starts at 30 and is
    // 270 high.
    const QRect pageRect(area.left(), tabs_->geometry().bottom() + 1, area.width(),
                         area.bottom() - tabs_->geometry().bottom());
    // Index 0 is the futures page and index 1 the options page, the same order as the tabs.
    // OnTabChanged relies on this match when it picks the page to show.
    for (int i = 0; i < 2; ++i) {
        auto* page = new ForeignPositionSubPage(source_, bridge_, quickSearch_, metrics_, i == 0,
                                                hooks_.pickAccount);
        page->CreatePage(pageRect, this, registration_->handle());
        page->setVisible(i == 0);
        subPages_[static_cast<std::size_t>(i)] = page;
    }
    // One page: what either sub-page types is the page's own, not another window's account.
    subPages_[0]->Rules().SetSibling(&subPages_[1]->Rules());
    subPages_[1]->Rules().SetSibling(&subPages_[0]->Rules());

    // The strip starts on the first row below the tab area, and its title, buttons and labels
    // share this top edge.
    const int summaryTop = area.bottom() + 1;
    foreign_kit::ArialLabel(kSummaryTitle, Text(foreign_text::kIndicativeEquity), 21, 400,
                            foreign_kit::kTitleColour, this)
        ->setGeometry(QRect(Du(4, 0, 0, 0).left(), summaryTop, Du(0, 0, 100, 0).width(),
                            Du(0, 0, 0, 14).height()));
    auto* hideButton = Named(new QPushButton(Text(foreign_text::kHide), this), kHideButton);
    hideButton->setGeometry(QRect(Du(104, 0, 0, 0).left(), summaryTop, Du(0, 0, 40, 0).width(),
                                  Du(0, 0, 0, 14).height()));
    allowanceCaption_ =
        foreign_kit::ArialLabel(kAllowanceLabel, Text(foreign_text::kAllowance), 16, 700, 0, this);
    allowanceCaption_->setGeometry(QRect(Du(150, 0, 0, 0).left(), summaryTop,
                                         Du(0, 0, 56, 0).width(), Du(0, 0, 0, 14).height()));
    allowance_ =
        foreign_kit::ArialLabel(kAllowanceLine, Q(rules_.AllowanceText()), 16, 700, 0, this);
    allowance_->setGeometry(QRect(Du(208, 0, 0, 0).left(), summaryTop, Du(0, 0, 120, 0).width(),
                                  Du(0, 0, 0, 14).height()));
    auto* marginCalls =
        Named(new QPushButton(Text(foreign_text::kMarginCallList), this), kMarginCallButton);
    marginCalls->setGeometry(QRect(rect.width() - Du(0, 0, 106, 0).width(), summaryTop,
                                   Du(0, 0, 102, 0).width(), Du(0, 0, 0, 14).height()));

    // The strip's controls are 14 units high and the list starts 16 units down, which leaves a
    // small gap; the list then fills the rest of the page.
    const int listTop = summaryTop + Du(0, 0, 0, 16).height();
    summary_->setGeometry(QRect(0, listTop, rect.width(), rect.height() - listTop));
    // The first column gives up 5 pixels so that the columns stay within the list: at 700 wide
    // with seven columns, w is 100, the first is 95 and the total 695.
    const int w = summary_->width() / kBalanceColumns;
    for (int col = 0; col < kBalanceColumns; ++col)
        summary_->InsertColumn(col, LoadLocalizedString(kSummaryTextIds[col]), kColumnCentre,
                               col == 0 ? w - 5 : w);
    summary_->SetOwnerData(this);
    summaryOutOfDate_ = new window_kit::OutOfDateLine(*summary_);

    // These callbacks and the tab signal are connected once both sub-pages exist, because their
    // handlers dereference them or the summary's widgets. QTabBar also emits currentChanged when
    // its first tab is added, which would have reached OnTabChanged too early.
    rules_.setSubPageAccount = [this](int page, const std::wstring& account) {
        subPages_[static_cast<std::size_t>(page)]->SetAccount(account);
    };
    rules_.onChanged = [this] { ShowSummary(); };
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });
    // The rules decide what hiding means; the page then redraws from their state through
    // ShowSummary.
    connect(hideButton, &QPushButton::clicked, this, [this] {
        rules_.OnHide();
        ShowSummary();
    });
    connect(marginCalls, &QPushButton::clicked, this, [this] {
        if (hooks_.showMarginCallList) hooks_.showMarginCallList();
    });
    // Balance answers are the only bridge event subscribed to here. The sub-pages' notices are
    // sent straight to the handle and need no subscription.
    bridge_.subscribe(registration_->handle(), kEventBalanceUpdate);
}

void ForeignPositionPage::OnTabChanged(int index) {
    for (std::size_t i = 0; i < subPages_.size(); ++i)
        subPages_[i]->setVisible(static_cast<int>(i) == index);
}

// Brings the summary in line with the rules. The allowance caption, its amount and the list are
// shown or hidden together, while the title and the two buttons stay, and the rows are refreshed
// even when hidden.
void ForeignPositionPage::ShowSummary() {
    allowance_->setText(Q(rules_.AllowanceText()));
    const bool shown = rules_.SummaryShown();
    for (QWidget* w : {static_cast<QWidget*>(allowanceCaption_), static_cast<QWidget*>(summary_),
                       static_cast<QWidget*>(allowance_)})
        w->setVisible(shown);
    summary_->SetRowCount(static_cast<int>(rules_.SummaryRows().size()));
    summaryOutOfDate_->Show(rules_.OutOfDate());
    summary_->viewport()->update();
}

// Takes balance answers from the bridge and account notices from the sub-pages. In a notice wParam
// is a number, not a pointer, and a null account pointer is passed on as an empty string.
LResult ForeignPositionPage::OnEventMessage(unsigned message, WParam wParam, LParam lParam) {
    if (message == WM_VEXA_BALANCE_UPDATE && wParam != 0)
        rules_.OnBalanceAnswer(
            ReadBalanceAnswer(*reinterpret_cast<const BalanceQueryResult*>(wParam)));
    else if (message == WM_VEXA_POSITION_PAGES_NOTIFY)
        rules_.OnPagesNotify(static_cast<int>(wParam),
                             lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L"");
    return 0;
}

// Returning false leaves the caller's font as it was; only rows the rules mark as bold replace it.
bool ForeignPositionPage::GetRowFont(int row, FontSpec& font) {
    if (!rules_.RowIsBold(row)) return false;
    font = boldFont_;
    return true;
}

// Follows the same contract as the sub-pages' version, but reads the rows of the balance summary.
void ForeignPositionPage::OnGetDispInfo(int row, int col, std::wstring& text) {
    const auto& rows = rules_.SummaryRows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    const auto& cells = rows[static_cast<std::size_t>(row)];
    if (col >= 0 && col < static_cast<int>(cells.size()))
        text = cells[static_cast<std::size_t>(col)];
}

}  // namespace dorvane::vexa::frontend
