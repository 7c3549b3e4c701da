/*
 * Shows order lists and the order panels as Qt widgets and hands clicks, keys and event messages
 * to the rules objects that decide what they mean. A list control holds no order data: it asks its
 * row store for text, colour and alignment. In a panel, input changes the rules first, and Sync
 * then copies the result back to the controls, with syncing_ marking that copy as no user input.
 * Order updates collect in pendingUpdates_ and one posted event handles them together. List,
 * account and recovery messages empty that queue before their own work, so the order of arrival
 * holds.
 */
#include "gui/orderbook/OrderBookPages.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTimer>

#include "gui/common/ColumnTables.h"
#include "gui/common/KeyFocus.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/UIMetrics.h"
#include "platform/Clock.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

// The same bits as Win32 DT_CENTER and DT_RIGHT. Left alignment is neither bit, so WithAlignment
// uses 0 for it.
constexpr int kDtCenter = 1;
constexpr int kDtRight = 2;
// These bits go with the cases of OnEventMessage: a new case there needs its event added here, or
// the panel is not subscribed to it.
constexpr unsigned kPanelEventMask = kEventOrderUpdate | kEventOrderListReady |
                                     kEventAccountChanged | kEventOrdersRecovered;  // 0x80C80
constexpr int kIndicatorColour = 0xFF0000;  // blue, 0x00BBGGRR

// Lets the shared column set-up functions write into a list control. It keeps a reference, so it
// must not outlive the list; InsertColumns uses one on the stack for the length of a call.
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

// OrderColumnAlignment is later asked by the same kind and by column index, so a column added to
// or moved within a set has to be matched there, or texts are aligned by another column's rule.
void InsertColumns(CListCtrlEx& list, OrderListKind kind) {
    ListColumns columns(list);
    ColumnKindMap kinds;
    switch (kind) {
        case OrderListKind::Working:
        case OrderListKind::Pending:
        case OrderListKind::Approval:
            SetupOrderListColumnsWithMarker(columns, kinds);
            break;
        case OrderListKind::ForeignOutstanding:
        case OrderListKind::ForeignPending:
            SetupForeignOrderListColumns(columns, kinds);
            break;
        case OrderListKind::LocalDone:
            SetupOrderListColumns17(columns, kinds);
            break;
        case OrderListKind::DoneView:
            SetupOrderListColumns17b(columns, kinds);
            break;
        case OrderListKind::ForeignDone:
            SetupOrderListColumns15(columns, kinds);
            break;
    }
}

// Tells of a left press on a list that hits no row (below the last row, right of the last
// column), which the list itself reports to nobody.
class EmptyAreaClicks final : public QObject {
public:
    // Parented to the list, which deletes it, so list_ stays valid for as long as the filter runs.
    // What onClick captures has to live that long too.
    EmptyAreaClicks(CListCtrlEx& list, std::function<void()> onClick)
        : QObject(&list), list_(list), onClick_(std::move(onClick)) {
        // A scroll area gets its mouse events on the viewport, so the filter sits there; the
        // position in the event is then in viewport coordinates.
        list.viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const QPoint at = mouse->position().toPoint();
        // Starting at -1 makes a HitTest that writes nothing count as a miss.
        int row = -1, col = -1;
        list_.HitTest(Point{at.x(), at.y()}, row, col);
        if (row < 0) onClick_();
        // The press is watched, not consumed: false lets the list handle it as usual, on a row or
        // off it.
        return false;
    }

private:
    CListCtrlEx& list_;
    std::function<void()> onClick_;
};

// Replaces the horizontal bits and keeps the rest of the offered format. For example 0x25
// (centred) with right alignment gives 0x24 | 2 = 0x26, and with left alignment 0x24.
int WithAlignment(int offered, int alignment) {
    const int horizontal = alignment == kAlignCentre  ? kDtCenter
                           : alignment == kAlignRight ? kDtRight
                                                      : 0;
    return (offered & ~(kDtCenter | kDtRight)) | horizontal;
}

// The low byte of a ColorRef is red and CSS wants red first, so the bytes are taken from low to
// high: 0xFF0000 becomes #0000ff. Width 2 with a '0' fill keeps a small byte at two digits.
QString ColourCss(ColorRef colour) {
    return QStringLiteral("#%1%2%3")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

}  // namespace

// ---- list view

OrderListView::OrderListView(OrderRowStore& store, const AccountDirectory& accounts,
                             const UIMetrics& metrics, int styleKind, QWidget* parent)
    : store_(store), accounts_(accounts) {
    // The parent widget owns the list, so the view does not delete it. The count starts at 0
    // whatever the store holds; Reset brings it into line.
    list_ = new CListCtrlEx(MakeListStyle(metrics, styleKind), this, parent);
    InsertColumns(*list_, store.kind());
    list_->SetOwnerData(this);
    list_->SetRowCount(0);
}

void OrderListView::Reset() {
    // Empty before and after: nothing to show again, no row to clear.
    if (store_.Count() == 0 && list_->GetItemCount() == 0) return;
    list_->SetRowCount(store_.Count());
    // Asked for outright because the rows can differ while their number stays the same.
    list_->viewport()->update();
}

void OrderListView::Repaint() {
    list_->viewport()->update();
}

// Header and cells take their alignment from the same lookup, so a caption lines up with its
// column.
int OrderListView::GetHeaderTextFormat(int col, int offered) {
    return WithAlignment(offered, OrderColumnAlignment(store_.kind(), col));
}

int OrderListView::GetCellTextFormat(int, int col, ItemData, int offered) {
    return WithAlignment(offered, OrderColumnAlignment(store_.kind(), col));
}

void OrderListView::OnCellSelected(int row, int col, ItemData, const std::wstring&) {
    if (onClicked) onClicked(row, col);
}

// The handler goes first, so that the repaint shows the order of rows it leaves behind. A sort
// keeps the number of rows, and a repaint is enough.
void OrderListView::OnHeaderClicked(int col) {
    if (onHeaderClicked) onHeaderClicked(col);
    Repaint();
}

void OrderListView::OnCellActivated(int row, int col, ItemData, const std::wstring&) {
    if (onActivated) onActivated(row, col);
}

void OrderListView::OnGetDispInfo(int row, int col, std::wstring& text) {
    if (store_.Count() == 0) return;
    text = store_.CellText(row, col, accounts_);
}

// ---- sub-page

OrderSubPage::OrderSubPage(OrderSubPageRules& rules, const UIMetrics& metrics, QWidget* parent)
    : QWidget(parent), rules_(rules) {
    // The view is handed this page as parent, so the list control becomes a child of the page,
    // while the page owns the view itself through view_.
    view_ = std::make_unique<OrderListView>(rules.store(), rules.accounts(), metrics, 5, this);
    view_->onClicked = [this](int row, int) { rules_.OnCellClicked(row); };
    view_->onActivated = [this](int row, int) { rules_.OnCellActivated(row); };
    view_->onHeaderClicked = [this](int column) { rules_.OnHeaderClicked(column); };
    // No pointer is kept because the filter belongs to the list control and goes with it.
    new EmptyAreaClicks(view_->list(), [this] { rules_.OnEmptyAreaClicked(); });
    // The timer runs whether or not the tab is shown, so approvals are called out from behind
    // another tab too. OnTimer stays silent while the list is empty.
    if (rules.kind() == OrderListKind::Approval) {
        timer_ = new QTimer(this);
        timer_->setInterval(1000);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { rules_.OnTimer(); });
        timer_->start();
    }
}

void OrderSubPage::OnCancelRequest() {
    rules_.OnCancelRequest();
}

// ---- panel

OrderPanelPage::OrderPanelPage(OrderBookHost& host, EventBridge& bridge, const UIMetrics& metrics,
                               bool local, bool withApproval, QWidget* parent)
    : QWidget(parent),
      rules_(host, local, withApproval),
      bridge_(bridge),
      registration_(bridge.windows(), *this) {
    setObjectName(local ? QStringLiteral("1070") : QStringLiteral("1081"));
    tabs_ = Named(new QTabBar(this), local ? 1072 : 1060);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    for (int id : rules_.TabTextIds()) tabs_->addTab(Text(id));
    pageArea_ = new QWidget(this);
    // One index serves the tab, its page in pages_, its rules page and its indicator. Tabs and
    // pages have to be created in the same order and number for that to hold.
    for (int tab = 0; tab < rules_.TabCount(); ++tab) {
        auto* page = new OrderSubPage(rules_.Page(tab), metrics, pageArea_);
        page->setVisible(tab == 0);
        pages_.push_back(page);
    }
    // The indicators take consecutive ids: up to three tabs give 1425 to 1427 on the local panel,
    // and the foreign panel's two take 1428 and 1429.
    const int firstIndicator = local ? 1425 : 1428;
    for (int tab = 0; tab < rules_.TabCount(); ++tab) {
        auto* bar = Named(new QWidget(this), firstIndicator + tab);
        bar->setAutoFillBackground(true);
        bar->setStyleSheet(QStringLiteral("background:%1").arg(ColourCss(kIndicatorColour)));
        bar->hide();
        indicators_[static_cast<std::size_t>(tab)] = bar;
    }
    cancel_ = Named(new QPushButton(Text(5278), this), local ? 1073 : 1061);
    doneButton_ = Named(new QPushButton(Text(5279), this), local ? 1074 : 1081);
    account_ = Named(new QLineEdit(this), local ? 1075 : 1062);
    window_kit::MakeUpperCaseEdit(*account_);
    accountCheck_ = Named(new QCheckBox(Text(5280), this), local ? 1076 : 1063);
    myOrder_ = Named(new QCheckBox(Text(5281), this), local ? 1077 : 1064);
    doneOnly_ = Named(new QCheckBox(Text(5282), this), local ? 1078 : 1065);
    print_ = Named(new QPushButton(Text(5283), this), local ? 1079 : 1066);
    done_ =
        std::make_unique<OrderListView>(rules_.doneStore(), rules_.accounts(), metrics, 6, this);
    done_->list().setObjectName(local ? QStringLiteral("1080") : QStringLiteral("1082"));
    // A click can put the order's account into the rules' accountText, and Sync is what brings it
    // to the edit.
    done_->onClicked = [this](int row, int) {
        rules_.OnDoneCellClicked(row);
        Sync();
    };
    done_->onActivated = [this](int row, int column) { rules_.OnDoneCellActivated(row, column); };
    done_->onHeaderClicked = [this](int column) { rules_.OnDoneHeaderClicked(column); };

    // Connected after the tabs were added: QTabBar selects the first tab added and signals it,
    // which would otherwise reach this handler before the pages exist. The lists are not queried
    // on a switch, since a filter run refreshes the hidden pages along with the shown one; Sync
    // puts out the indicator that OnTabSelected cleared.
    QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (syncing_) return;
        rules_.OnTabSelected(index);
        for (std::size_t i = 0; i < pages_.size(); ++i)
            pages_[i]->setVisible(static_cast<int>(i) == index);
        Sync();
    });
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] {
        const int tab = rules_.currentTab;
        if (tab >= 0 && tab < static_cast<int>(pages_.size()))
            pages_[static_cast<std::size_t>(tab)]->OnCancelRequest();
    });
    QObject::connect(doneButton_, &QPushButton::clicked, this, [this] { rules_.OnDone(); });
    QObject::connect(print_, &QPushButton::clicked, this, [this] { rules_.OnPrint(); });
    // The clicked signal comes from the user and not from setChecked, so Sync can set a box
    // without starting another filter run.
    for (QCheckBox* box : {accountCheck_, myOrder_, doneOnly_})
        QObject::connect(box, &QCheckBox::clicked, this, [this] { ApplyFiltersFromControls(); });
    // Typing is stored but filters nothing by itself. The lists follow at the next filter run,
    // such as Return or a click on a box.
    QObject::connect(account_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!syncing_) rules_.accountText = text.toStdWString();
    });
    // Return in the account edit resolves it; neither Return nor Escape closes anything.
    new window_kit::EnterEscapeFilter(
        *this,
        [this] {
            if (window_kit::HasKeyFocus(account_)) {
                rules_.accountText = account_->text().toStdWString();
                rules_.OnAccountEnter();
                Sync();
            }
            return true;
        },
        [] { return true; });
    cancel_->setEnabled(rules_.CancelEnabled());
    // Covers the rest of a frame for QueueOrderUpdate. Its timeout posts the refresh rather than
    // running it, so a delayed refresh also lets queued messages go first.
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    QObject::connect(refreshTimer_, &QTimer::timeout, this, [this] { PostRefresh(); });
    // Subscribed last, because handling a message ends in Sync, which uses the account edit, the
    // pages, the indicators and the done list without checking that they exist.
    bridge_.subscribe(registration_.handle(), kPanelEventMask);
}

// Runs before the members are destroyed, while registration_ still has its handle. The bridge has
// to outlive the panel.
OrderPanelPage::~OrderPanelPage() {
    bridge_.unsubscribe(registration_.handle());
}

void OrderPanelPage::CreatePage(const QRect& rect) {
    setGeometry(rect);
}

QPushButton* OrderPanelPage::Button(int id) const {
    return findChild<QPushButton*>(window_kit::IdName(id));
}

QCheckBox* OrderPanelPage::Check(int id) const {
    return findChild<QCheckBox*>(window_kit::IdName(id));
}

// The values are copied together before one filter run, so the lists are not filtered by a mix of
// old and new settings. The run works on the lists already fetched and queries nothing.
void OrderPanelPage::ApplyFiltersFromControls() {
    rules_.accountText = account_->text().toStdWString();
    rules_.accountChecked = accountCheck_->isChecked();
    rules_.myOrder = myOrder_->isChecked();
    rules_.doneOnly = doneOnly_->isChecked();
    rules_.ApplyFilters(false);
    Sync();
}

void OrderPanelPage::Sync() {
    syncing_ = true;
    // Setting even an equal text would move the cursor to the end and drop the undo history, so a
    // refresh would disturb someone typing.
    if (account_->text().toStdWString() != rules_.accountText)
        account_->setText(Q(rules_.accountText));
    accountCheck_->setChecked(rules_.accountChecked);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->Refreshed();
        indicators_[i]->setVisible(rules_.indicators[i]);
    }
    done_->Reset();
    syncing_ = false;
}

namespace {
// Registered once and kept: registering on each call would give a new number each time, and
// event() would not recognise what PostRefresh posted.
QEvent::Type RefreshEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
}  // namespace

// The refresh is a posted event of low priority: it runs after the messages queued by then (an
// order's reply closing its progress window does not wait behind a re-query and repaint), and
// one refresh serves every update that came before it. Within a frame of the last refresh it
// waits for the frame's end: a stream of updates (an order every millisecond or two) refreshed
// more often shows nothing more, and each refresh and its repaint would sit in the way of the
// next order's reply.
void OrderPanelPage::QueueOrderUpdate(const OrderPtr& order) {
    pendingUpdates_.push_back(order);
    if (refreshPosted_) return;
    refreshPosted_ = true;
    const std::uint64_t now = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    // With no refresh so far the full interval counts as passed, and the first update is posted at
    // once. Otherwise, with the last refresh at 1000 ms, an update at 1005 waits 16 - 5 = 11 ms
    // and one at 1016 does not wait. Updates that come meanwhile join pendingUpdates_ and return
    // above.
    const std::uint64_t since = lastRefreshMs_ ? now - *lastRefreshMs_ : kRefreshIntervalMs;
    if (since < static_cast<std::uint64_t>(kRefreshIntervalMs)) {
        refreshTimer_->start(static_cast<int>(kRefreshIntervalMs - since));
        return;
    }
    PostRefresh();
}

void OrderPanelPage::PostRefresh() {
    // Qt's event queue takes ownership of the event, so it has to be on the heap.
    QCoreApplication::postEvent(this, new QEvent(RefreshEvent()), Qt::LowEventPriority);
}

void OrderPanelPage::RunOrderUpdates() {
    // Empty when a list or account message has already handled the updates and the posted event
    // comes after it. Returning here also leaves lastRefreshMs_ alone, so a refresh that did
    // nothing delays nobody.
    if (pendingUpdates_.empty()) return;
    lastRefreshMs_ = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    // Taken first: an update that comes during the refresh (a notice's own event loop) posts
    // another.
    const std::vector<OrderPtr> updates = std::exchange(pendingUpdates_, {});
    // False means that none of the updates belonged to this panel, and its controls are left as
    // they are.
    if (rules_.OnOrderUpdates(updates)) Sync();
}

bool OrderPanelPage::event(QEvent* event) {
    if (event->type() != RefreshEvent()) return QWidget::event(event);
    // Cleared before the work: an update that comes during the refresh would otherwise find the
    // flag set, post nothing and wait in the queue for the next update.
    refreshPosted_ = false;
    RunOrderUpdates();
    return true;
}

LResult OrderPanelPage::OnEventMessage(unsigned message, WParam wParam, LParam lParam) {
    // A list or an account that comes finds the updates before it handled, as it would have.
    if (message == WM_VEXA_ORDER_LIST_READY || message == WM_VEXA_ACCOUNT_CHANGED ||
        message == WM_VEXA_ORDERS_RECOVERED)
        RunOrderUpdates();
    switch (message) {
        case WM_VEXA_ORDERS_RECOVERED:
            rules_.OnOrdersRecovered();
            Sync();
            break;
        case WM_VEXA_ORDER_LIST_READY:
            rules_.OnOrderListReady(wParam);
            Sync();
            break;
        case WM_VEXA_ORDER_UPDATE: {
            auto* order = reinterpret_cast<api::IOrderDetail*>(wParam);
            if (order == nullptr) break;
            QueueOrderUpdate(OrderPtr(order));  // the panel's own reference
            break;
        }
        case WM_VEXA_ACCOUNT_CHANGED:
            // The parameter carries a pointer to the account code, and zero means that there is
            // none to apply.
            if (wParam != 0) {
                rules_.OnAccountChanged(reinterpret_cast<const wchar_t*>(wParam), lParam);
                Sync();
            }
            break;
        default:
            break;
    }
    return 0;
}

void OrderPanelPage::PlaceIndicators() {
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        // Tab rectangles are relative to the tab bar and the indicators are children of the panel,
        // hence the shift.
        const QRect item = tabs_->tabRect(tab).translated(tabs_->pos());
        const int x = item.left() + 2;
        // The bar fills the four pixels above the tabs, which resizeEvent starts at y = 4.
        // QRect::right() is the last pixel inside: a tab from 0 to 59 gets x = 2 and width 59 - 3
        // - 2 = 54.
        indicators_[static_cast<std::size_t>(tab)]->setGeometry(x, 0, item.right() - 3 - x, 4);
    }
}

// The filter row at its controls' own widths, the account edit taking what is left; a panel
// too narrow for the captions draws the row in a smaller font rather than cut them.
void OrderPanelPage::LayOutFilterRow(int top, int height) {
    constexpr int kGap = 3, kEditMin = 48, kEditMax = 90;
    QWidget* const row[] = {doneButton_, accountCheck_, myOrder_, doneOnly_, print_};
    // Push buttons ask for a wide minimum; theirs is the caption with a margin.
    const auto widthOf = [](QWidget* widget) {
        if (auto* button = qobject_cast<QPushButton*>(widget))
            return button->fontMetrics().horizontalAdvance(button->text()) + 16;
        return widget->sizeHint().width();
    };
    const auto needed = [&] {
        // Six controls have five gaps between them. The edit counts with its least width, so this
        // is the narrowest the row can be in the current font.
        int total = kEditMin + 5 * kGap;
        for (QWidget* widget : row) total += widthOf(widget);
        return total;
    };
    // Starts from the panel's own font on each layout, so the row grows back when the panel is
    // widened again.
    QFont font = this->font();
    for (QWidget* widget : row) widget->setFont(font);
    account_->setFont(font);
    // A font has either a point size or a pixel size and gives -1 for the other, so one half of
    // the test applies. The loop ends at 6 points or 8 pixels even if the row still does not fit.
    while (needed() > width() && (font.pointSizeF() > 6 || font.pixelSize() > 8)) {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        else
            font.setPixelSize(font.pixelSize() - 1);
        for (QWidget* widget : row) widget->setFont(font);
        account_->setFont(font);
    }
    // The edit gets its minimum plus the spare width. If the row needs 363 pixels, a panel of 380
    // gives 17 + 48 = 65, one of 420 gives 105, cut to 90, and one too narrow gives 48.
    const int edit = std::clamp(width() - needed() + kEditMin, kEditMin, kEditMax);
    int x = 0;
    auto place = [&](QWidget* widget, int w) {
        widget->setGeometry(x, top, w, height);
        x += w + kGap;
    };
    place(doneButton_, widthOf(doneButton_));
    place(account_, edit);
    place(accountCheck_, widthOf(accountCheck_));
    place(myOrder_, widthOf(myOrder_));
    place(doneOnly_, widthOf(doneOnly_));
    const int print = widthOf(print_);
    // Print sits 2 pixels from the right edge, but not further left than the end of the controls
    // before it.
    print_->setGeometry(std::max(x, width() - print - 2), top, print, height);
}

void OrderPanelPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    const int tabHeight = tabs_->sizeHint().height();
    const int top = 4;
    tabs_->setGeometry(0, top, w - 80, tabHeight);
    cancel_->setGeometry(w - 76, top, 74, tabHeight - 2);
    // The tab page gets 42 percent of the height below the tabs. With a height of 500 and tabs of
    // 24 that is 476 * 42 / 100 = 199, so the filter row starts at 227; the done list starts at
    // 253 and takes the remaining 247.
    const int filterTop = top + tabHeight + (h - tabHeight) * 42 / 100;
    pageArea_->setGeometry(0, top + tabHeight, w, filterTop - top - tabHeight);
    for (auto* page : pages_) {
        page->setGeometry(0, 0, pageArea_->width(), pageArea_->height());
        page->view().list().setGeometry(0, 0, pageArea_->width(), pageArea_->height());
    }
    const int rowHeight = 24;
    LayOutFilterRow(filterTop + 2, rowHeight - 2);
    done_->list().setGeometry(0, filterTop + rowHeight + 2, w, h - filterTop - rowHeight - 2);
    // Last, because it reads the tab bar's position and tab rectangles set above.
    PlaceIndicators();
}

}  // namespace dorvane::vexa::frontend
