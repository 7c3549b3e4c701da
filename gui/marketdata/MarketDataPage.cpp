/*
 * Builds the market data page and carries events between its widgets and two rules objects, one
 * for the quote board and one for the account. The constructor makes the lists and the board
 * rules; CreatePage lays out the controls, makes the account rules and only then subscribes to the
 * bridge. Messages arrive in OnEventMessage and go to the rules, which write through table
 * adapters and call hooks for the rest. Board prices take a detour: they are merged, written later
 * in one queued call, and flushed early whenever the board is about to change its list or be
 * switched on or off.
 */
#include "gui/marketdata/MarketDataPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "api/include/IOrderDetail.h"
#include "gui/common/ApiViews.h"
#include "gui/common/CsvExport.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/TabPageMakers.h"
#include "gui/common/WindowKit.h"
#include "gui/common/WindowServices.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/QtDrawing.h"
#include "gui/controls/TendencyBar.h"
#include "gui/marketdata/EnterKeyFilter.h"
#include "gui/marketdata/HeldPrices.h"
#include "gui/marketdata/MarketDataTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr int kEquityCellFormat = 46;
// The board's subscription goes out after the page's first paint, or after this long when the
// page is not painted (a window started minimised): a set of over 100 contracts pauses the
// calling thread for 100 ms between its parts, which the first frame need not wait for.
constexpr int kBoardSubscriptionLatestMs = 250;

using info_kit::Du;

// The position list's columns through the column tables' interface.
class ListColumns final : public ColumnList {
public:
    explicit ListColumns(CListCtrlEx& list) : list_(list) {}
    void setDoubleBufferedWithInfoTips() override {}
    void insertColumn(int index, const std::wstring& caption, int format, int width) override {
        list_.InsertColumn(index, caption, format, width);
    }

private:
    CListCtrlEx& list_;
};

// Read-only view of a list for the CSV export. It keeps a reference, so it must not outlive the
// list; OnPrintPosition makes it as a temporary for one call.
class ListTextsOf final : public ListTexts {
public:
    explicit ListTextsOf(const CListCtrlEx& list) : list_(list) {}
    int itemCount() const override { return list_.GetItemCount(); }
    std::wstring itemText(int row, int column) const override {
        return list_.GetItemText(row, column);
    }

private:
    const CListCtrlEx& list_;
};

void SetTahomaLabelLook(QLabel& label, ColorRef colour, int height, int weight) {
    window_kit::PaintText(label, colour);
    label.setFont(ToQFont(L"Tahoma", height, weight));
}

}  // namespace

// ---- equity grid

int MarketDataPage::EquityCallback::GetCellTextFormat(int, int, ItemData, int) {
    return kEquityCellFormat;
}

// Only the currency row has choices; for another row the result is false and items stays
// untouched. The names come from account_, which CreatePage makes after the grid.
bool MarketDataPage::EquityCallback::GetComboItems(int row, int, ItemData,
                                                   std::list<std::wstring>& items) {
    if (row != kEquityCurrencyRow) return false;
    for (const std::wstring& name : page_.account_->CurrencyNames()) items.push_back(name);
    return true;
}

// Takes the typed text as it stands in every row, but passes only the currency row's on to
// account_.
bool MarketDataPage::EquityCallback::OnCellEdited(int row, int, ItemData, const std::wstring& typed,
                                                  std::wstring& accepted) {
    accepted = typed;
    if (row == kEquityCurrencyRow) page_.account_->OnCurrencyChosen(typed);
    return true;
}

// ---- construction

MarketDataPage::MarketDataPage(Context context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      registration_(std::make_unique<WindowRegistration>(context_.bridge.windows(), *this)),
      quoteDesc_(this),
      positionDesc_(this),
      openInterestDesc_(this),
      equityCallback_(*this),
      heldPrices_(std::make_unique<HeldPrices>()) {
    // The widgets get the page as parent, so Qt deletes them in the base class destructor, after
    // the members of this class are gone.
    const UIMetrics& metrics = context_.metrics;
    quoteList_ = Named(new CListCtrlEx(MakeListStyle(metrics, 2), &quoteDesc_, this), kQuoteList);
    openInterestList_ = Named(new CListCtrlEx(MakeListStyle(metrics, 4), &openInterestDesc_, this),
                              kOpenInterestList);
    positionList_ =
        Named(new CListCtrlEx(MakeListStyle(metrics, 3), &positionDesc_, this), kPositionList);
    grid_ = Named(new CDataGrid(MakeGridStyle(metrics, 0), &equityCallback_, this), kEquityGrid);
    tendency_ = Named(new CTendencyBar(this), kTendencyBar);

    // Quote colours go by column and code alone: a repeated field needs no repaint.
    quoteTable_ = std::make_unique<ListCellTable>(*quoteList_, true);
    openInterestTable_ = std::make_unique<ListCellTable>(*openInterestList_);
    positionTable_ = std::make_unique<ListCellTable>(*positionList_);
    board_ = std::make_unique<QuoteBoardRules>(context_.agent, context_.bridge, *quoteTable_,
                                               *openInterestTable_);
    // ShowLabels writes to labels that BuildControls makes, so board_ must not be started before
    // CreatePage has got that far.
    board_->onLabelsChanged = [this] { ShowLabels(); };
    SetPageHandle(*this, Handle());
}

MarketDataPage::~MarketDataPage() {
    // The focus moves while the widgets go; the page is no longer there to hear it.
    disconnect(leaveAccountBox_);
    // The bridge is told first, so no event is delivered while account_ and board_ are being
    // destroyed.
    if (registration_) context_.bridge.unsubscribe(registration_->handle());
    // The rules drop their feed keys before the lists they write go.
    account_.reset();
    board_.reset();
}

WindowHandle MarketDataPage::Handle() const {
    return registration_ ? registration_->handle() : kNoWindow;
}

// Makes the labels, buttons and combos and places them together with the lists, grid and bar from
// the constructor. The button actions use account_, which does not exist yet; they look it up when
// clicked, so wiring them this early works.
void MarketDataPage::BuildControls() {
    // A text id of 0 gives an empty label, for text that is set later.
    auto label = [this](int id, int textId, const QRect& r) {
        auto* l = Named(new QLabel(textId ? Text(textId) : QString(), this), id);
        l->setGeometry(r);
        return l;
    };
    auto button = [this](int id, int textId, const QRect& r, std::function<void()> action) {
        auto* b = Named(new QPushButton(Text(textId), this), id);
        b->setGeometry(r);
        // Reached by Tab only: a click does not take the focus, so pressing a button does not
        // count as leaving the account box.
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, this, std::move(action));
        return b;
    };
    auto combo = [this](int id, const QRect& r) {
        auto* c = Named(new QComboBox(this), id);
        c->setGeometry(r);
        return c;
    };

    headline_ = label(kHeadline, mdtext::kMarketData, Du(0, 0, 103, 21));
    SetTahomaLabelLook(*headline_, 0x118482, 25, 400);
    label(kUpdateLabel, mdtext::kUpdate, Du(2, 20, 40, 10));
    updateTime_ = label(kUpdateTime, 0, Du(42, 20, 60, 10));
    tendency_->setGeometry(Du(129, 4, 111, 22));
    setName_ = label(kSetName, mdtext::kDefault, Du(248, 1, 120, 13));
    SetTahomaLabelLook(*setName_, 0x118482, 16, 700);
    button(kDef1, mdtext::kDefault1, Du(247, 17, 28, 14), [this] { LoadDefaultSet(1); });
    button(kDef2, mdtext::kDefault2, Du(278, 17, 28, 14), [this] { LoadDefaultSet(2); });
    userListCombo_ = combo(kUserListCombo, Du(310, 17, 50, 14));
    button(kSetUserDefined, mdtext::kSetUserDefined, Du(365, 1, 75, 14),
           [this] { OnSetUserDefined(); });
    button(kShowUserDefined, mdtext::kShowUserDefined, Du(365, 16, 75, 14),
           [this] { OnUserListSelChange(); });
    quoteList_->setGeometry(Du(0, 32, 440, 145));
    label(kOpenInterestLabel, mdtext::kOpenInterest, Du(118, 182, 60, 10));
    openInterestList_->setGeometry(Du(179, 178, 259, 15));

    label(kAccountLabel, mdtext::kAccount, Du(0, 196, 18, 10));
    accountCombo_ = combo(kAccountCombo, Du(19, 194, 57, 13));
    window_kit::MakeAccountCombo(*accountCombo_, {.sorted = true, .upperCase = true});
    button(kSearchAccount, mdtext::kSearch, Du(78, 193, 15, 14), [this] { OnSearchAccount(); });
    // "Display" loads the account typed: no nick name look-up, no broadcast.
    button(kDisplayAccount, mdtext::kDisplay, Du(95, 194, 50, 13),
           [this] { account_->ShowTypedAccount(accountCombo_->currentText().toStdWString()); });
    modeCombo_ = combo(kModeCombo, Du(148, 194, 57, 13));
    dayTradeOnly_ = Named(new QCheckBox(Text(mdtext::kDayTradeOnly), this), kDayTradeOnly);
    dayTradeOnly_->setGeometry(Du(210, 195, 105, 11));
    button(kPrintPosition, mdtext::kPrintPosition, Du(318, 193, 56, 13),
           [this] { OnPrintPosition(); });
    button(kHideEquity, mdtext::kHide, Du(400, 193, 38, 13), [this] { OnHideEquity(); });
    positionList_->setGeometry(Du(1, 209, 303, 111));
    outOfDate_ = new window_kit::OutOfDateLine(*positionList_);
    indicativeTitle_ = label(kIndicativeTitle, mdtext::kIndicativeEquity, Du(310, 203, 128, 10));
    SetTahomaLabelLook(*indicativeTitle_, 0x008000, 14, 100);
    grid_->setGeometry(Du(307, 214, 133, 106));
}

// The order matters: BuildControls sets the sizes from which the column widths are worked out,
// account_ is made after the tables it writes, and events are subscribed once account_ exists. It
// is meant for one call, as each run adds columns, rows and connections. If the parent changes, Qt
// hides the widget, so the caller has to show it.
void MarketDataPage::CreatePage(const QRect& rect, QWidget* parent) {
    setParent(parent);
    setGeometry(rect);
    setFont(info_kit::DialogFont());
    BuildControls();
    quoteList_->CreateInPlaceEditors();

    // Equity grid: one cell column over the nine captioned rows.
    grid_->CreateChildren(nullptr);
    grid_->InsertColumn(0, L"", kColumnCentre, -1);
    for (int row = 0; row < kEquityRows; ++row)
        grid_->InsertRowCaption(row, LoadLocalizedString(mdtext::kEquityRowFirst + row));
    for (int row = 0; row < kEquityRows; ++row) grid_->InsertRow(row, L"");
    grid_->CellList()->CreateInPlaceEditors();
    gridTable_ = std::make_unique<ListCellTable>(*grid_->CellList());

    // Quote board columns by the list's width.
    const Rect quoteRect{0, 0, quoteList_->width(), quoteList_->height()};
    const UIMetrics& m = context_.metrics;
    const int narrow = m.GetColumnWidthBy10Narrow(quoteRect, 1);
    // The 10 added to the first column are taken back by 9 from column 7 and 1 from column 8; the
    // last column gives up 11 more.
    const int widths[kQuoteColumns] = {m.GetColumnWidthBy10Wide(quoteRect, false) + 10,
                                       narrow,
                                       narrow,
                                       narrow,
                                       narrow,
                                       narrow,
                                       narrow,
                                       narrow - 9,
                                       narrow - 1,
                                       m.GetColumnWidthBy10Narrow(quoteRect, 9),
                                       narrow - 11};
    for (int col = 0; col < kQuoteColumns; ++col)
        quoteList_->InsertColumn(col, LoadLocalizedString(mdtext::kQuoteColumnFirst + col),
                                 kColumnCentre, widths[col]);
    const Rect oiRect{0, 0, openInterestList_->width(), openInterestList_->height()};
    // Codes such as "HSI25600L6" need more room than the numbers beside them; the last
    // number takes what the frame leaves.
    constexpr int kCodeWidening = 19;
    int used = 0;
    // Columns come in pairs: column 4 is captioned Contract_3 and column 5 Interest_3.
    for (int col = 0; col < kOpenInterestColumns; ++col) {
        const std::wstring caption =
            std::wstring(col % 2 == 0 ? L"Contract_" : L"Interest_") + std::to_wstring(col / 2 + 1);
        // Adding and taking away the same 19 keeps a pair at twice the base width: a base of 60
        // gives 79 and 41, together 120.
        int width = m.GetColumnWidthBy6(oiRect) + (col % 2 == 0 ? 1 : -1) * kCodeWidening;
        if (col == kOpenInterestColumns - 1)
            width = openInterestList_->width() - 2 * openInterestList_->frameWidth() - used;
        openInterestList_->InsertColumn(col, caption, kColumnCentre, width);
        used += width;
    }
    // An entry's index is its offset from kModeFirst, and OnDisplayModeChange hands that index to
    // account_, so the order of these texts must match the modes there.
    for (int mode = mdtext::kModeFirst; mode <= mdtext::kModeLast; ++mode)
        modeCombo_->addItem(Text(mode));
    // Set before the selection handler is connected, so building the page triggers no mode change.
    modeCombo_->setCurrentIndex(0);
    ListColumns columns(*positionList_);
    SetupPositionListColumns(columns, m);
    // "Grand Total" whole in the contract column, and the price columns left wide enough for a
    // five-digit price with two decimals: the room comes from the three quantity columns (three
    // digits still fit) in the standard layout, from "Net Price" in the large one, where the
    // quantity columns have none to give.
    const auto move = [this](int from, int width) {
        // The total stays the same: the large layout moves 4 from column 6, the standard one 3
        // from each of three columns, so that column 0 gains 9.
        positionList_->SetColumnWidth(from, positionList_->GetColumnWidth(from) - width);
        positionList_->SetColumnWidth(0, positionList_->GetColumnWidth(0) + width);
    };
    if (m.GetDisplayClass() == 1) {
        move(6, 4);
    } else {
        for (int col : {1, 2, 3}) move(col, 3);
    }
    updateTime_->clear();
    // The entry text is the list's number: OnUserListSelChange passes the text, OnSetUserDefined
    // the index plus one, and both must name the same list.
    for (int n = 1; n <= 6; ++n) userListCombo_->addItem(QString::number(n));
    userListCombo_->setCurrentIndex(0);
    FillAccountCombo();

    // Made only now because it writes through gridTable_, which needs the finished grid. Until
    // here account_ is null and OnEventMessage drops whatever arrives.
    account_ = std::make_unique<AccountRules>(context_.agent, context_.bridge, *gridTable_,
                                              *positionTable_);
    account_->dayTradeChecked = [this] { return dayTradeOnly_->isChecked(); };
    account_->updateRealtimePosition = [this] {
        return context_.settings.getUpdateRealtimePosition();
    };
    account_->onCurrencyChoices = [this](const std::vector<std::wstring>&,
                                         const std::wstring& selected) {
        grid_->FillRow6Combo();
        grid_->SelectComboText(selected);
    };
    account_->onCurrencyComboReset = [this] {
        grid_->ShowRow6Combo(false);
        grid_->ResetCombo();
    };
    account_->onPositionLookChanged = [this] { ShowPositionLook(); };
    account_->onOutOfDateChanged = [this] { ShowOutOfDate(); };

    window_kit::OnComboSelChange(*userListCombo_, [this] { OnUserListSelChange(); });
    window_kit::OnComboSelChange(*modeCombo_, [this] { OnDisplayModeChange(); });
    // activated and textEdited come from the user only, so setEditText in OnAccountSelChange and
    // OnAccountChanged does not lead back into these handlers.
    connect(accountCombo_, &QComboBox::activated, this, [this](int) { OnAccountSelChange(); });
    connect(accountCombo_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { account_->OnAccountEditChange(text.toStdWString()); });
    // Leaving the box settles on the account typed there, when it is one.
    leaveAccountBox_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            // The combo and its line edit count as one box, so a move between them is not leaving.
            // A null new widget, as when the application loses the focus, does count as leaving.
            const auto inBox = [this](const QWidget* w) {
                return w != nullptr && (w == accountCombo_ || w == accountCombo_->lineEdit());
            };
            if (inBox(old) && !inBox(now))
                account_->OnAccountEditLeft(accountCombo_->currentText().toStdWString());
        });
    connect(dayTradeOnly_, &QCheckBox::clicked, this, [this] { account_->OnDayTradeOnly(); });
    // Owned by the page as its child. The lists' in-place editors see Enter and Escape first
    // (the equity grid's currency choice is taken by Enter); what they leave reaches the page.
    new EnterKeyFilter(*this,
                       [this](QObject* target) {
                           if (target == accountCombo_->lineEdit() || target == accountCombo_)
                               OnAccountSelChange();
                       },
                       {grid_->CellList()->ComboList(), grid_->CellList()->EditBox(),
                        quoteList_->EditBox(), quoteList_->ComboList()});

    // Also the order books' recovery, after which the account's figures are asked again.
    context_.bridge.subscribe(Handle(), kMarketDataEventMask | kEventOrdersRecovered);
    board_->Start(true);
    window_kit::AfterFirstPaint(*this, kBoardSubscriptionLatestMs,
                                [this] { board_->SubscribeDeferredBoard(); });
    // Both looks are otherwise refreshed only by a settings event or a hook of account_, so their
    // first state is set here.
    ShowTendencyBar();
    ShowPositionLook();
}

// ---- labels and looks

void MarketDataPage::ShowLabels() {
    setName_->setText(Q(board_->SetName()));
    updateTime_->setText(Q(board_->UpdateTime()));
}

void MarketDataPage::ShowOutOfDate() {
    outOfDate_->Show(account_->MayBeOutOfDate());
}

// The descriptor and the captions change together, then the cells and the header are repainted,
// because the descriptor only stores what the next paint will read.
void MarketDataPage::ShowPositionLook() {
    positionDesc_.SetHighlightedRow(account_->HighlightedRow());
    positionDesc_.SetColumn7Format(account_->Column7Format());
    positionList_->SetColumnCaption(6, LoadLocalizedString(account_->Column6TextId()));
    positionList_->SetColumnCaption(7, LoadLocalizedString(account_->Column7TextId()));
    positionList_->viewport()->update();
    positionList_->horizontalHeader()->viewport()->update();
}

void MarketDataPage::ShowTendencyBar() {
    tendency_->setVisible(context_.settings.getEnableTendencyBar());
}

void MarketDataPage::FillAccountCombo() {
    // The qualified name is needed: inside the class the bare one finds this member and not the
    // free function.
    frontend::FillAccountCombo(*accountCombo_, context_.settings.getAccountQuickSearchTable());
}

// ---- commands

void MarketDataPage::LoadDefaultSet(int n) {
    // Held prices came in for the contracts shown until now, so they are written before the board
    // takes another set. The same holds for the two user list commands below.
    WriteHeldPrices();
    board_->LoadDefaultSet(n);
}

void MarketDataPage::OnUserListSelChange() {
    if (userListCombo_->currentIndex() < 0) return;
    WriteHeldPrices();
    board_->ShowUserDefined(userListCombo_->currentText().toStdWString(),
                            context_.settings.getLocalContractListSet());
}

void MarketDataPage::OnSetUserDefined() {
    const int selected = userListCombo_->currentIndex();
    if (selected < 0 || !context_.editWatchList) return;
    // False from the editor ends the command with the board as it was. The combo's index starts at
    // 0 and the lists at 1, so index 2 edits list 3.
    if (!context_.editWatchList(selected + 1)) return;
    // Flushed after the editor returns, so prices merged while it was open are included.
    WriteHeldPrices();
    board_->ShowEditedList(selected + 1, context_.settings.getLocalContractListSet());
}

// Reached by picking an entry or by Enter in the box. The nick name is swapped for its account id
// before anything is loaded, so the box, the figures and the broadcast agree on one id.
void MarketDataPage::OnAccountSelChange() {
    std::wstring text = accountCombo_->currentText().toStdWString();
    // A nick name of the quick-search table stands for its account.
    if (std::wstring id = context_.settings.getAccountQuickSearchTable().accountIdOfNickName(text);
        !id.empty()) {
        text = std::move(id);
        accountCombo_->setEditText(Q(text));
    }
    // An account not found is told, and no other window follows it.
    if (account_->ShowTypedAccount(text)) account_->Broadcast(text);
}

// Does nothing without a search service, after a failed search, or when no account or id comes
// back. The choice goes out through the bridge and not through account_->Broadcast, so this page
// takes it up in OnAccountChanged like another window's.
void MarketDataPage::OnSearchAccount() {
    std::shared_ptr<const AccountView> chosen;
    if (context_.search == nullptr || !context_.search->RunAccountSearch(chosen) || !chosen) return;
    const OptionalText id = chosen->getId();
    if (id) context_.bridge.broadcastAccountChanged(*id);
}

void MarketDataPage::OnDisplayModeChange() {
    const int index = modeCombo_->currentIndex();
    if (index >= 0) account_->OnDisplayModeChange(index);
}

void MarketDataPage::OnPrintPosition() {
    ExportPositionsToCsv(context_.csv, ListTextsOf(*positionList_));
}

// Works as a toggle, so a second click brings the grid back; the title above it stays.
void MarketDataPage::OnHideEquity() {
    grid_->setVisible(!grid_->isVisible());
}

void MarketDataPage::OnAccountChanged(const std::wstring& account) {
    // The page's own typing and choice come back here; it shows them already.
    if (account_->Broadcasting()) return;
    if (accountCombo_->currentText().toStdWString() != account)
        accountCombo_->setEditText(Q(account));
    // The box names another window's account now: its figures, never the last ones under it.
    account_->OnOtherWindowsAccount(account);
}

// ---- lists

void MarketDataPage::OnListCellSelected(int tag, int row, int col, ItemData, const std::wstring&) {
    // The open-interest line also reports here with its own tag, and its clicks are ignored.
    if (tag == kQuoteListTag) board_->OnCellSelected(row, col);
    if (tag == kPositionListTag) account_->OnCellSelected(row);
}

void MarketDataPage::OnListCellActivated(int tag, int row, int, ItemData, const std::wstring&) {
    std::wstring code;
    if (tag != kQuoteListTag || !board_->CodeOfRow(row, code)) return;
    if (context_.showTicks) context_.showTicks(code);
}

ColorRef MarketDataPage::GetQuoteRowBackColor(int row, ItemData) {
    return board_->RowBackColor(row);
}

// ---- events

void MarketDataPage::HoldPrices(const PriceUpdateView& update) {
    heldPrices_->Merge(update);
    // One queued call serves all updates merged before it runs: three updates in a row give three
    // merges and one write to the board.
    if (heldPricesPosted_) return;
    heldPricesPosted_ = true;
    // Queued on the page itself, so Qt drops the call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { WriteHeldPrices(); }, Qt::QueuedConnection);
}

// Also called directly where the board is about to change. The flag is reset first, so the next
// update posts a new call; a call still queued then finds nothing held, or writes what has come
// since.
void MarketDataPage::WriteHeldPrices() {
    heldPricesPosted_ = false;
    if (heldPrices_->Empty()) return;
    // The held prices are cleared only after the board has read them, and onQuotesWritten comes
    // last, when the board has taken them in.
    board_->OnPriceUpdate(*heldPrices_);
    heldPrices_->Clear();
    if (onQuotesWritten) onQuotesWritten();
}

// wParam is a pointer for the data messages and a plain code for settings changes. Nothing but the
// message number tells which, so each cast must match what the sender passes.
LResult MarketDataPage::OnEventMessage(unsigned message, WParam wParam, LParam) {
    if (!account_) return 0;
    switch (message) {
        case WM_VEXA_PRICE_UPDATE:
            if (wParam != 0) {
                const auto& update = *reinterpret_cast<const PriceUpdateView*>(wParam);
                // The board gets its prices merged and later, while the account sees each update
                // at once.
                HoldPrices(update);
                account_->OnPriceUpdate(update);
            }
            break;
        case WM_VEXA_ACCOUNT_CHANGED:
            if (wParam != 0) OnAccountChanged(reinterpret_cast<const wchar_t*>(wParam));
            break;
        case WM_VEXA_POSITION_UPDATE:
            if (wParam != 0)
                account_->OnPositionUpdate(
                    ReadPositionResult(*reinterpret_cast<const PositionQueryResult*>(wParam)));
            break;
        case WM_VEXA_BALANCE_UPDATE:
            if (wParam != 0)
                account_->OnBalanceUpdate(
                    ReadBalanceResult(*reinterpret_cast<const BalanceQueryResult*>(wParam)));
            break;
        case WM_VEXA_ORDER_UPDATE:
            if (wParam != 0) {
                const auto& order = *reinterpret_cast<const api::IOrderDetail*>(wParam);
                account_->OnOrderUpdate(ToOptional(order.getIsLocal()),
                                        TextOrEmpty(order.getStatus()),
                                        TextOrEmpty(order.getText4()));
            }
            break;
        case WM_VEXA_ORDERS_RECOVERED:
            account_->OnOrdersRecovered();
            break;
        case WM_VEXA_SETTINGS_CHANGED:
            if (wParam == kSettingsChangedAccounts) FillAccountCombo();
            if (wParam == kSettingsChangedOrderEntry) ShowTendencyBar();
            break;
        case WM_VEXA_TENDENCY_BAR_UPDATE: {
            const auto values = TendencyValues(reinterpret_cast<const PriceDetailView*>(wParam));
            // All values are set before the single update call, so the bar is asked to repaint
            // once and not for each value.
            for (int i = 0; i < 10; ++i)
                tendency_->SetValue(i, values[static_cast<std::size_t>(i)]);
            tendency_->update();
            break;
        }
        case WM_VEXA_TENDENCY_BAR_RESET:
            tendency_->ClearValues();
            tendency_->update();
            break;
        case WM_VEXA_PAGE_SHOWN:
            // Written before the switch, here and on hiding, so prices already received reach the
            // board in the state they arrived under.
            WriteHeldPrices();
            board_->SetEnabled(true);
            break;
        case WM_VEXA_PAGE_HIDDEN:
            WriteHeldPrices();
            board_->SetEnabled(false);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace dorvane::vexa::frontend
