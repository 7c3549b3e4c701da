/*
 * Puts the order book's two popup dialogs on screen over rules objects that hold the state and
 * take the decisions. A handler passes what the user did to the rules, then Sync writes the rules'
 * state back to the widgets. The done view reads its filter controls through FromControls on a
 * filter click, a list-ready message and an order update; the approval window keeps its two reason
 * choices in step through the combo boxes' signals. Messages from the bridge enter by
 * OnEventMessage, subscribed to at the end of each constructor, when the widgets they touch exist.
 */
#include "gui/orderbook/OrderBookWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "gui/common/KeyFocus.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/UIMetrics.h"
#include "gui/services/windowkit/OrderWindowKit.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

// Each event here has its case in LocalDoneOrderViewFrm::OnEventMessage; a case added there needs
// its bit here as well.
constexpr unsigned kDoneViewEventMask =
    kEventOrderUpdate | kEventOrderListReady | kEventAccountChanged;  // 0xC80
// Shares no bit with the done view's mask (0x88100 & 0xC80 is 0), so a live order update does not
// reach the approval window through this subscription.
constexpr unsigned kApprovalEventMask =
    kEventPositionUpdate | kEventQueryResult | kEventOrdersRecovered;  // 0x88100

}  // namespace

// ---- "Order Done"

LocalDoneOrderViewFrm::LocalDoneOrderViewFrm(OrderBookHost& host, EventBridge& bridge,
                                             const UIMetrics& metrics, QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags), PopupWindowBase(*this, bridge), rules_(host) {
    setObjectName(QStringLiteral("1084"));
    setWindowTitle(QStringLiteral("Order Done"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* label = new QLabel(QStringLiteral("A/C:"), this);
    label->setGeometry(4, 6, 30, 20);
    account_ = Named(new QLineEdit(this), 1075);
    account_->setGeometry(36, 3, 93, 22);
    accountCheck_ = Named(new QCheckBox(Text(5280), this), 1076);
    accountCheck_->setGeometry(136, 4, 46, 20);
    myOrder_ = Named(new QCheckBox(Text(5281), this), 1077);
    myOrder_->setGeometry(184, 4, 76, 20);
    doneOnly_ = Named(new QCheckBox(Text(5282), this), 1078);
    doneOnly_->setGeometry(261, 4, 83, 20);
    print_ = Named(new QPushButton(Text(5283), this), 1079);
    print_->setGeometry(346, 2, 52, 24);
    onTop_ = Named(new QCheckBox(QStringLiteral("On Top"), this), 1285);
    onTop_->setGeometry(404, 4, 70, 20);
    // Built on the rules' own row store, so the list shows what the rules last put there; Sync
    // resets the view after they change it.
    view_ = std::make_unique<OrderListView>(rules_.store(), rules_.accounts(), metrics, 6, this);
    view_->list().setObjectName(QStringLiteral("1080"));
    view_->onClicked = [this](int row, int) {
        rules_.OnCellClicked(row);
        Sync();
    };
    view_->onActivated = [this](int row, int) { rules_.OnCellActivated(row); };
    view_->onHeaderClicked = [this](int column) { rules_.OnHeaderClicked(column); };
    // The three filters share one handler, which reads all the controls again, so text typed in
    // the account edit without Return counts too. The signal is clicked, which Qt does not emit
    // for setChecked, so the tick that Sync sets cannot start another refilter. "On Top" stays out
    // of the loop because it changes the window, not the rows.
    for (QCheckBox* box : {accountCheck_, myOrder_, doneOnly_})
        QObject::connect(box, &QCheckBox::clicked, this, [this] {
            FromControls();
            rules_.Refilter();
            Sync();
        });
    QObject::connect(print_, &QPushButton::clicked, this, [this] { rules_.OnPrint(); });
    QObject::connect(onTop_, &QCheckBox::clicked, this,
                     [this](bool on) { window_kit::SetTopmost(*this, on); });
    new window_kit::EnterEscapeFilter(
        *this,
        [this] {
            // Return filters only while the account edit has the focus; elsewhere in the dialog it
            // changes nothing. Just the text is copied, since the check boxes already reached the
            // rules when they were clicked, and the Sync that follows shows the "A/C" tick if the
            // rules set it.
            if (window_kit::HasKeyFocus(account_)) {
                rules_.accountText = account_->text().toStdWString();
                rules_.OnAccountEnter();
                Sync();
            }
            return true;
        },
        [] { return true; });
    window_kit::InstallCloseAsHide(*this);
    resize(1274, 480);
    // Last, because the message handler uses the edit, the check boxes and the view without
    // testing them for null.
    Subscribe(kDoneViewEventMask);
}

LocalDoneOrderViewFrm::~LocalDoneOrderViewFrm() = default;

QCheckBox* LocalDoneOrderViewFrm::Check(int id) const {
    // The search matches the widget's type as well as its name, so the id of a control that is not
    // a check box, such as 1079 for the print button, gives null.
    return findChild<QCheckBox*>(window_kit::IdName(id));
}

// Must run before any call that filters by these four values; the rules hold copies and do not
// look at the widgets.
void LocalDoneOrderViewFrm::FromControls() {
    rules_.accountText = account_->text().toStdWString();
    rules_.accountChecked = accountCheck_->isChecked();
    rules_.myOrder = myOrder_->isChecked();
    rules_.doneOnly = doneOnly_->isChecked();
}

// Writes back only the account text and the "A/C" tick, the two filters the rules may change
// themselves; "my order" and "done only" travel from the controls to the rules alone.
void LocalDoneOrderViewFrm::Sync() {
    syncing_ = true;
    // QLineEdit::setText moves the cursor to the end and drops the selection, so an unchanged text
    // is left alone; otherwise each order update would disturb someone typing there.
    if (account_->text().toStdWString() != rules_.accountText)
        account_->setText(Q(rules_.accountText));
    accountCheck_->setChecked(rules_.accountChecked);
    view_->Reset();
    syncing_ = false;
}

LResult LocalDoneOrderViewFrm::OnEventMessage(unsigned message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_VEXA_ORDER_LIST_READY:
            // The reload filters with what the controls show now, not with what they showed at the
            // last click.
            FromControls();
            rules_.OnOrderListReady(wParam);
            Sync();
            break;
        case WM_VEXA_ORDER_UPDATE:
            // The parameter carries the order's address; zero means there is no order to pass on.
            if (wParam != 0) {
                FromControls();
                rules_.OnOrderUpdate(OrderPtr(reinterpret_cast<api::IOrderDetail*>(wParam)));
                Sync();
            }
            break;
        case WM_VEXA_ACCOUNT_CHANGED:
            if (wParam != 0) {
                rules_.OnAccountChanged(reinterpret_cast<const wchar_t*>(wParam), lParam);
                syncing_ = true;
                account_->setText(Q(rules_.accountText));
                syncing_ = false;
            }
            break;
        default:
            break;
    }
    return 0;
}

void LocalDoneOrderViewFrm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The filter row's controls end at 26 pixels at the lowest (the print button: top 2, height
    // 24), so the list starts at 29 and takes the rest: a height of 480 leaves it 451. The view
    // must exist before the dialog gets its first resize event.
    view_->list().setGeometry(0, 29, width(), height() - 29);
}

// ---- "Order Approval"

class LocalOrderApprovalWizardFrm::Positions final : public ListCallbackHandler,
                                                     public ListDisplayInfoSource {
public:
    // Row source of the position list: it stores no rows, and each colour or text is asked of the
    // rules when the list needs it. A changed position therefore shows once the list repaints, and
    // the row count is set separately in Sync.
    explicit Positions(ApprovalWizardRules& rules) : rules_(rules) {}
    ColorRef GetRowBkColor(int row, ItemData) override {
        return row == rules_.HighlightedPosition() ? approval::kHighlightedPosition : 0xFFFFFF;
    }
    // Same colour as an unselected row, so picking a row neither hides the highlighted position
    // nor looks like another highlight.
    ColorRef GetSelectedRowBkColor(int row, ItemData data) override {
        return GetRowBkColor(row, data);
    }
    int GetHeaderTextFormat(int, int) override { return 0; }
    // Clears the two lowest bits of the format offered and keeps the rest: 0x26 becomes 0x24.
    int GetCellTextFormat(int, int, ItemData, int offered) override { return offered & ~3; }
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        text = rules_.PositionCellText(row, col);
    }

private:
    ApprovalWizardRules& rules_;
};

// Row source of the working-order list, answering from the rules in the same way; it has no
// highlighted row, and a selected row stays white.
class LocalOrderApprovalWizardFrm::Working final : public ListCallbackHandler,
                                                   public ListDisplayInfoSource {
public:
    explicit Working(ApprovalWizardRules& rules) : rules_(rules) {}
    ColorRef GetSelectedRowBkColor(int, ItemData) override { return 0xFFFFFF; }
    int GetHeaderTextFormat(int, int) override { return 0; }
    int GetCellTextFormat(int, int, ItemData, int offered) override { return offered & ~3; }
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        text = rules_.WorkingCellText(row, col);
    }

private:
    ApprovalWizardRules& rules_;
};

LocalOrderApprovalWizardFrm::LocalOrderApprovalWizardFrm(OrderBookHost& host, EventBridge& bridge,
                                                         const UIMetrics& metrics, QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags),
      PopupWindowBase(*this, bridge),
      rules_(host),
      positionRows_(std::make_unique<Positions>(rules_)),
      workingRows_(std::make_unique<Working>(rules_)) {
    using namespace approval;
    setObjectName(QStringLiteral("390"));
    setWindowTitle(Text(5779));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPixelSize(14);
    setFont(labelFont);

    // The labels of a box take consecutive ids from `firstLabel`.
    auto grid = [this](QGroupBox* box, int firstLabel, const std::vector<std::pair<int, int>>& rows,
                       int columns) {
        auto* layout = new QGridLayout(box);
        layout->setHorizontalSpacing(8);
        layout->setVerticalSpacing(3);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Each pair takes two grid columns. With two pairs to a row, entry 3 lands in row 1
            // with its caption in column 2 and its value in column 3.
            const int r = static_cast<int>(i) / columns, c = (static_cast<int>(i) % columns) * 2;
            layout->addWidget(
                Named(new QLabel(Text(rows[i].first), box), firstLabel + static_cast<int>(i)), r,
                c);
            auto* value = Named(new QLabel(QStringLiteral("-"), box), rows[i].second);
            value->setMinimumWidth(90);
            values_[rows[i].second] = value;
            layout->addWidget(value, r, c + 1);
        }
        return layout;
    };
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* orderBox = new QGroupBox(Text(5501), this);
    // The id ranges of the three boxes adjoin: six captions from 1510 end at 1515, three from 1516
    // end at 1518, and the equity box goes on from 1519 to 1528. A row added to one box needs the
    // later starts moved, or two captions share an id.
    grid(orderBox, 1510,
         {{5413, kOrderNo},
          {5406, kContract},
          {5409, kSide},
          {5407, kPrice},
          {5603, kQuantity},
          {4086, kInputer}},
         2);
    auto* accountBox = new QGroupBox(Text(5412), this);
    grid(accountBox, 1516, {{5780, kAccount}, {5206, kAccountName}, {5207, kAECode}}, 2);
    left->addWidget(orderBox);
    left->addWidget(accountBox);
    auto* equityBox = new QGroupBox(Text(5150), this);
    // Paint finds the captions of the last two rows by id, so a row inserted above them shifts the
    // ids it looks for.
    grid(equityBox, 1519,
         {{5146, kCheque},
          {5147, kCashTransfer},
          {5148, kBalance},
          {5149, kFloatingPL},
          {5150, kEquity},
          {5151, kAllowance},
          {5153, kMarginLimit},
          {5154, kMargin},
          {5781, kMarginWithOS},
          {5782, kMarginRatio}},
         2);
    top->addLayout(left, 1);
    top->addWidget(equityBox, 1);
    root->addLayout(top);

    auto* band = new QGroupBox(this);
    // Three pairs fill the six columns of row 0; the widgets below are placed by hand in rows 1 to
    // 3 of the same grid, which is why the button row spans six columns.
    auto* bandLayout =
        grid(band, kEquityRemainingLabel,
             {{5785, kEquityRemaining}, {5786, kSingleTradeLimit}, {5787, kApprovalReason}}, 3);
    auto* login = Named(new QLabel(Q(rules_.Field(kLoginId)), band), kLoginId);
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(18);
    bold.setBold(true);
    login->setFont(bold);
    // Labels made outside the grid helper must be entered in values_ by hand, or Sync would pass
    // them by.
    values_[kLoginId] = login;
    bandLayout->addWidget(login, 1, 0);
    bandLayout->addWidget(Named(new QLabel(Text(5783), band), kTodayApprovedLabel), 1, 1);
    auto* today = Named(new QLabel(QStringLiteral("-"), band), kTodayApproved);
    QFont big = bold;
    big.setPixelSize(20);
    today->setFont(big);
    values_[kTodayApproved] = today;
    bandLayout->addWidget(today, 1, 2);
    bandLayout->addWidget(new QLabel(QStringLiteral("Black Record Account:"), band), 1, 3);
    auto* black = Named(new QLabel(QStringLiteral("NO"), band), kBlackRecord);
    values_[kBlackRecord] = black;
    bandLayout->addWidget(black, 1, 4);
    // Not in values_, because its text is fixed and Sync changes only whether it is visible.
    warning_ = Named(new QLabel(Text(5784), band), kLongOptionsWarning);
    warning_->hide();
    bandLayout->addWidget(warning_, 2, 0, 1, 3);
    approveReasons_ = Named(new QComboBox(band), kApproveReasons);
    // Filled before the index signals are connected: the first item added to an empty combo box
    // makes it current and emits currentIndexChanged, which would overwrite the index held by the
    // rules.
    for (const auto& reason : rules_.approveReasons) approveReasons_->addItem(Q(reason));
    rejectReasons_ = Named(new QComboBox(band), kRejectReasons);
    for (const auto& reason : rules_.rejectReasons) rejectReasons_->addItem(Q(reason));
    auto* approve = Named(new QPushButton(Text(5789), band), kApprove);
    auto* reject = Named(new QPushButton(Text(5790), band), kReject);
    auto* cancel = Named(new QPushButton(Text(5210), band), kCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(approveReasons_, 2);
    buttons->addWidget(approve, 1);
    buttons->addWidget(rejectReasons_, 2);
    buttons->addWidget(reject, 1);
    buttons->addWidget(cancel, 1);
    bandLayout->addLayout(buttons, 3, 0, 1, 6);
    root->addWidget(band);

    auto* lists = new QHBoxLayout;
    auto* positionBox = new QGroupBox(Text(5788), this);
    auto* positionLayout = new QVBoxLayout(positionBox);
    positions_ = new CListCtrlEx(MakeListStyle(metrics, 14), positionRows_.get(), positionBox);
    positions_->setObjectName(QStringLiteral("1539"));
    const int positionIds[] = {5289, 5290, 5291, 5292, 5293, 5294, 5295, 5296};
    // The column number goes to PositionCellText as it is, so the order of these text ids has to
    // match the order that method answers in. Only the first column has a width of its own here;
    // the others take theirs from the metrics.
    for (int i = 0; i < 8; ++i)
        positions_->InsertColumn(i, LoadLocalizedString(positionIds[i]), kColumnCentre,
                                 i == 0 ? 100 : metrics.GetPositionColumnWidth(i));
    positions_->SetOwnerData(positionRows_.get());
    positionsOutOfDate_ = new window_kit::OutOfDateLine(*positions_);
    positionLayout->addWidget(positions_);
    auto* workingBox = new QGroupBox(Text(5130), this);
    auto* workingLayout = new QVBoxLayout(workingBox);
    working_ = new CListCtrlEx(MakeListStyle(metrics, 14), workingRows_.get(), workingBox);
    working_->setObjectName(QStringLiteral("1540"));
    // One table gives text, format and width, and a column's place in it is the number
    // WorkingCellText receives.
    const auto columns = MarkedOrderColumns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        working_->InsertColumn(static_cast<int>(i), LoadLocalizedString(columns[i].textId),
                               columns[i].format, columns[i].width);
    working_->SetOwnerData(workingRows_.get());
    workingLayout->addWidget(working_);
    lists->addWidget(positionBox, 1);
    lists->addWidget(workingBox, 1);
    root->addLayout(lists, 1);

    QObject::connect(approve, &QPushButton::clicked, this, [this] { OnApprove(); });
    QObject::connect(reject, &QPushButton::clicked, this, [this] { OnReject(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    QObject::connect(approveReasons_, &QComboBox::currentIndexChanged, this,
                     [this](int index) { rules_.approveIndex = index; });
    QObject::connect(rejectReasons_, &QComboBox::currentIndexChanged, this,
                     [this](int index) { rules_.rejectIndex = index; });
    // Closing by the window frame resets the rules just as Cancel does, so the two ways out leave
    // the same state behind.
    window_kit::InstallCloseAsHide(*this, [this] {
        rules_.Reset();
        Sync();
    });
    window_kit::SetTopmost(*this, true);
    resize(1080, 720);
    // Brings the widgets in line with the rules before the first message can arrive; from here on
    // each handler ends its change with the same call.
    Sync();
    Subscribe(kApprovalEventMask);
}

LocalOrderApprovalWizardFrm::~LocalOrderApprovalWizardFrm() = default;

QLabel* LocalOrderApprovalWizardFrm::Value(int id) const {
    // Uses find rather than operator[], which would add a null label for an unknown id, and the
    // loop in Sync would then dereference it.
    const auto it = values_.find(id);
    return it != values_.end() ? it->second : nullptr;
}

QPushButton* LocalOrderApprovalWizardFrm::Button(int id) const {
    return findChild<QPushButton*>(window_kit::IdName(id));
}

QComboBox* LocalOrderApprovalWizardFrm::Combo(int id) const {
    return findChild<QComboBox*>(window_kit::IdName(id));
}

void LocalOrderApprovalWizardFrm::Paint() {
    const ColorRef colour = rules_.WindowColour();
    PaintBackground(*this, colour);
    auto paintText = [this](int id, ColorRef text) {
        // An id without a value label is passed over, so the colour list may name more than the
        // layout holds.
        if (QLabel* label = Value(id)) window_kit::PaintText(*label, text);
    };
    paintText(approval::kMarginWithOS, 0xFF0000);
    paintText(approval::kMarginRatio, 0x007D00);
    for (int id :
         {approval::kEquityRemaining, approval::kSingleTradeLimit, approval::kApprovalReason})
        paintText(id, 0x960000);
    window_kit::PaintText(*warning_, 0x0000FF);
    // The captions of the equity's last rows and of the approval band have colours of their own.
    const std::pair<int, ColorRef> labels[] = {
        {approval::kMarginWithOSLabel, 0xFF0000},    {approval::kMarginRatioLabel, 0x007D00},
        {approval::kEquityRemainingLabel, 0x0000FF}, {approval::kSingleTradeLimitLabel, 0x0000FF},
        {approval::kApprovalReasonLabel, 0x0000FF},  {approval::kTodayApprovedLabel, 0x0000FF}};
    // Captions are not kept in values_, so they are looked up by object name among the window's
    // children.
    for (const auto& [id, text] : labels)
        if (auto* label = findChild<QLabel*>(window_kit::IdName(id)))
            window_kit::PaintText(*label, text);
}

// The one place where the approval window's widgets take the rules' state; call it after anything
// that changes the rules. It ends in Paint because the background colour also comes from the
// rules.
void LocalOrderApprovalWizardFrm::Sync() {
    for (auto& [id, label] : values_) label->setText(Q(rules_.Field(id)));
    values_[approval::kLoginId]->setText(Q(rules_.Field(approval::kLoginId)));
    warning_->setVisible(rules_.LongOptionsWarning());
    positions_->SetRowCount(rules_.PositionCount());
    positionsOutOfDate_->Show(rules_.PositionsOutOfDate());
    working_->SetRowCount(rules_.WorkingCount());
    // A negative row means no position is highlighted. The row count has to be set first, since
    // the model gives no valid index for a row it does not have yet.
    if (rules_.HighlightedPosition() >= 0)
        positions_->scrollTo(positions_->model()->index(rules_.HighlightedPosition(), 0));
    // A changed index comes back through the connected signal, which stores the same number in the
    // rules, so the round ends there.
    approveReasons_->setCurrentIndex(rules_.approveIndex);
    rejectReasons_->setCurrentIndex(rules_.rejectIndex);
    Paint();
    update();
}

void LocalOrderApprovalWizardFrm::SetOrderDetail(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                                 std::uint8_t) {
    // The rules answer with the id of the button that should get the focus, or 0 for none; an id
    // that belongs to no button leaves the focus where it is. The window is not shown here, that
    // takes a separate ShowWindow call.
    const int focus = rules_.SetOrder(order);
    Sync();
    if (QPushButton* button = focus != 0 ? Button(focus) : nullptr) button->setFocus();
}

void LocalOrderApprovalWizardFrm::ShowWindow(int command) {
    // Hiding goes through in any state; every other command is dropped while the rules hold no
    // order, so an empty approval window cannot be brought up by this route.
    if (command != kSwHide && !rules_.HoldsOrder()) return;
    PopupWindowBase::ShowWindow(command);
}

LResult LocalOrderApprovalWizardFrm::OnEventMessage(unsigned message, WParam wParam,
                                                    LParam lParam) {
    // The result arrives as an address in wParam here, but in lParam for a query result, where
    // wParam is handed on unread. Each branch tests the one it would dereference, and a message
    // that fails the test changes nothing.
    if (message == WM_VEXA_POSITION_UPDATE && wParam != 0) {
        rules_.OnPositionResult(*reinterpret_cast<const PositionQueryResult*>(wParam));
        Sync();
    } else if (message == WM_VEXA_QUERY_RESULT && lParam != 0) {
        rules_.OnQueryResult(wParam, reinterpret_cast<const qmx::ISharedObject*>(lParam));
        Sync();
    } else if (message == WM_VEXA_ORDERS_RECOVERED) {
        rules_.OnOrdersRecovered();
        Sync();
    }
    return 0;
}

void LocalOrderApprovalWizardFrm::OnApprove() {
    // Stays 0 unless the rules ask for a focus, and only the list of approval reasons is acted on.
    int focus = 0;
    const ApprovalOutcome outcome = rules_.Approve(&focus);
    if (focus == approval::kApproveReasons) approveReasons_->setFocus();
    Sync();
    // Any outcome but Sent leaves the window open, with its fields already brought up to date by
    // Sync.
    if (outcome == ApprovalOutcome::Sent) hide();
}

void LocalOrderApprovalWizardFrm::OnReject() {
    const ApprovalOutcome outcome = rules_.Reject();
    Sync();
    if (outcome == ApprovalOutcome::Sent) hide();
}

void LocalOrderApprovalWizardFrm::OnCancel() {
    // The reset comes before hiding, so the order is given up even though the window object lives
    // on for the next one.
    rules_.Reset();
    Sync();
    hide();
}

}  // namespace dorvane::vexa::frontend
