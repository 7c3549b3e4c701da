/*
 * Builds a modeless order-editing window once and refills it for each order it is handed.
 * SetOrderDetail takes the field texts from rules_ and puts them in the edits, which the spin
 * buttons and the wheel then step. Change reads the edits back and, like Cancel, passes the held
 * order to the order helper. Event messages feed order updates and republished books into rules_;
 * once these mark the order as changed, both buttons only show a message and hide the window.
 */
#include "gui/orders/windows/OrderAmendFrm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/windowkit/OrderWindowKit.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

// The books' lists of standing orders (queryOrders): local pending, working and awaiting
// approval; foreign pending and outstanding.
constexpr std::int32_t kLocalStandingLists[] = {0, 1, 3};
constexpr std::int32_t kForeignStandingLists[] = {0, 1};
// Edit() and Button() find the controls by these ids, so each id must stay unique within the
// window.
constexpr int kContractEdit = 1191;
constexpr int kPriceEdit = 1192;
constexpr int kPriceSpin = 1193;
constexpr int kLimitEdit = 1194;
constexpr int kLimitSpin = 1195;
constexpr int kTypeEdit = 1196;
constexpr int kSideEdit = 1197;
constexpr int kCurrentQuantityEdit = 1198;
constexpr int kNewQuantityEdit = 1199;
constexpr int kNewQuantitySpin = 1200;
constexpr int kAccountEdit = 1201;
constexpr int kOrderNoEdit = 1202;
constexpr int kLimitLabel = 1225;
constexpr int kChangeButton = 1226;
constexpr int kCancelButton = 1227;
constexpr int kHideButton = 1134;

}  // namespace

// QDialog is the first base, so it is already constructed when PopupWindowBase takes *this. No
// widget exists until CreateModeless runs.
OrderAmendFrm::OrderAmendFrm(ApplicationController& controller, AgentExecutor& executor,
                             OrderActionHelper* helper, QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags),
      PopupWindowBase<IOrderAmendFrm>(*this, executor),
      controller_(controller),
      executor_(executor),
      helper_(helper) {}

OrderAmendFrm::~OrderAmendFrm() = default;

// Looked up at each use, not kept from construction. The result can still be null, so both callers
// check it.
OrderActionHelper* OrderAmendFrm::Helper() const {
    return helper_ != nullptr ? helper_ : OrderActionHelper::Instance();
}

// Searches the children by object name and gives null before CreateModeless has run or for an id
// that is not an edit's.
QLineEdit* OrderAmendFrm::Edit(int id) const {
    return findChild<QLineEdit*>(window_kit::IdName(id));
}
QPushButton* OrderAmendFrm::Button(int id) const {
    return findChild<QPushButton*>(window_kit::IdName(id));
}

// SetOrderDetail calls this every time, so built_ keeps the widgets, connections and subscription
// from being made twice.
void OrderAmendFrm::CreateModeless() {
    if (built_) return;
    built_ = true;
    setWindowTitle(Text(kTextAmendTitle));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Adds one grid row and moves `row` on; a spinId of 0 makes no spin control and returns null
    // for it. The nine calls below fill rows 0 to 8, which leaves row 9 for the buttons.
    auto addRow = [&](int labelId, int captionId, int editId, bool readOnly, int spinId) {
        auto* label = Named(new QLabel(Text(captionId), this), labelId);
        auto* edit = Named(new QLineEdit(this), editId);
        edit->setReadOnly(readOnly);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        window_kit::UpDownControl* spin = nullptr;
        if (spinId != 0) {
            spin = Named(new window_kit::UpDownControl(this), spinId);
            grid->addWidget(spin, row, 2);
        }
        ++row;
        return std::make_tuple(label, edit, spin);
    };
    auto [contractLabel, contract, noSpin1] =
        addRow(1217, kTextAmendContract, kContractEdit, true, 0);
    auto [priceLabel, price, priceSpin] =
        addRow(1218, kTextAmendPrice, kPriceEdit, false, kPriceSpin);
    auto [limitLabel, limit, limitSpin] =
        addRow(kLimitLabel, kTextAmendLimitPrice, kLimitEdit, false, kLimitSpin);
    addRow(1219, kTextAmendType, kTypeEdit, true, 0);
    addRow(1220, kTextAmendSide, kSideEdit, true, 0);
    addRow(1221, kTextAmendOldQuantity, kCurrentQuantityEdit, true, 0);
    auto [newLabel, newQuantity, newSpin] =
        addRow(1222, kTextAmendNewQuantity, kNewQuantityEdit, false, kNewQuantitySpin);
    addRow(1223, kTextAmendAccount, kAccountEdit, true, 0);
    addRow(1224, kTextAmendOrderNo, kOrderNoEdit, true, 0);
    (void)contractLabel, (void)contract, (void)noSpin1, (void)priceLabel, (void)newLabel;
    limitRow_[0] = limitLabel;
    limitRow_[1] = limit;
    limitRow_[2] = limitSpin;

    auto* buttons = new QHBoxLayout;
    auto* change = Named(new QPushButton(Text(kTextAmendChange), this), kChangeButton);
    auto* cancel = Named(new QPushButton(Text(kTextAmendCancel), this), kCancelButton);
    auto* hideButton = Named(new QPushButton(QStringLiteral("X"), this), kHideButton);
    for (QPushButton* b : {change, cancel, hideButton}) {
        // Push buttons in a QDialog are auto-default, so without this Enter in an edit could click
        // Change, the first of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, row, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    connect(change, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancelOrder(); });
    connect(hideButton, &QPushButton::clicked, this, [this] { OnHide(); });

    // Asks for the contract at the moment of each step, so the controls built once follow
    // whichever order is held by then. With no order held it gives a null pointer.
    const auto contractOf = [this] {
        qmx::ZqSharedPtrT<api::IContract> c;
        if (rules_.order()) rules_.order()->getContract(std::addressof(c));
        return c;
    };
    // The init-capture copies the edit's pointer. The bindings are locals of this method, so
    // capturing them by reference would dangle once it returns, while the edit lives as long as
    // the window.
    priceSpin->onDelta = [price = price, contractOf](int delta) {
        StepPriceOf(*price, contractOf(), window_kit::IsUpDelta(delta));
    };
    limitSpin->onDelta = [limit = limit, contractOf](int delta) {
        StepPriceOf(*limit, contractOf(), window_kit::IsUpDelta(delta));
    };
    newSpin->onDelta = [newQuantity = newQuantity](int delta) {
        StepQuantityOf(*newQuantity, window_kit::IsUpDelta(delta));
    };
    // Handed over as a callable, so the user's mouse wheel setting is read when a wheel step asks
    // for it and not fixed when the window is built.
    const auto wheelOn = [this] {
        return rules_.order() && controller_.getUserSettings().getMouseWheel();
    };
    StepOnWheel(*price, wheelOn,
                [price = price, contractOf](bool up) { StepPriceOf(*price, contractOf(), up); });
    StepOnWheel(*limit, wheelOn,
                [limit = limit, contractOf](bool up) { StepPriceOf(*limit, contractOf(), up); });
    StepOnWheel(*newQuantity, wheelOn,
                [newQuantity = newQuantity](bool up) { StepQuantityOf(*newQuantity, up); });
    for (QWidget* w : limitRow_) w->hide();

    // The controller keeps the window: the close box, Enter and Escape never end it.
    window_kit::InstallCloseAsHide(*this);
    new window_kit::EnterEscapeFilter(*this, nullptr, nullptr);
    window_kit::SetTopmost(*this, true);
    Subscribe(kEventOrderUpdate | kEventOrderListReady);
}

// Any non-zero mode counts as cancel mode. The edits are dereferenced without a check below, which
// holds because CreateModeless comes first.
void OrderAmendFrm::SetOrderDetail(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                   std::uint8_t mode) {
    CreateModeless();
    const AmendView view = rules_.SetOrder(order, mode != 0, GetLanguage());
    PaintBackground(*this, view.background);
    for (QWidget* w : limitRow_) w->setVisible(view.showLimitPrice);
    // With the row hidden the edit keeps the text of an earlier stop order, so OnChange must not
    // read a limit price from it unless the row shows.
    if (view.showLimitPrice) window_kit::SetEditText(*Edit(kLimitEdit), view.limitPrice);
    window_kit::SetEditText(*Edit(kContractEdit), view.contract);
    window_kit::SetEditText(*Edit(kPriceEdit), view.price);
    window_kit::SetEditText(*Edit(kTypeEdit), view.type);
    window_kit::SetEditText(*Edit(kSideEdit), LoadLocalizedString(view.sideTextId));
    window_kit::SetEditText(*Edit(kCurrentQuantityEdit), view.currentQuantity);
    window_kit::SetEditText(*Edit(kNewQuantityEdit), view.newQuantity);
    window_kit::SetEditText(*Edit(kAccountEdit), view.account);
    window_kit::SetEditText(*Edit(kOrderNoEdit), view.orderNo);
    update();
    if (view.focusCancel)
        Button(kCancelButton)->setFocus();
    else
        Edit(kPriceEdit)->setFocus();
}

// For an order update wParam is a pointer to the order's detail; for a published list it tells
// which book, local or foreign, was published.
LResult OrderAmendFrm::OnEventMessage(unsigned message, WParam wParam, LParam) {
    if (message == WM_VEXA_ORDER_UPDATE && wParam != 0)
        rules_.OnOrderUpdate(*reinterpret_cast<const api::IOrderDetail*>(wParam));
    if (message == WM_VEXA_ORDER_LIST_READY) FollowBooks(wParam == kOrderListLocal);
    return 0;
}

void OrderAmendFrm::FollowBooks(bool local) {
    // A recovery brings no reply for an order that finished while the link was down: the books
    // it published no longer hold it.
    const auto& held = rules_.order();
    if (!held || rules_.changed()) return;
    const auto heldLocal = held->getIsLocal();
    // An order known to belong to the other book is left alone: its absence from these lists would
    // prove nothing.
    if (heldLocal.HasValue() && heldLocal.value != local) return;
    auto agent = executor_.getAgent();
    if (!agent) return;
    // The numbers of all the book's lists are gathered before the check, since a standing order
    // may be in just one of them: a local order found in list 1 is missing from lists 0 and 3, and
    // testing list by list would call it finished.
    std::vector<std::wstring> standing;
    for (const std::int32_t kind : local ? std::span<const std::int32_t>(kLocalStandingLists)
                                         : std::span<const std::int32_t>(kForeignStandingLists)) {
        qmx::ZqSharedPtrT<api::IOrderDetailView> orders;
        // A list not read says nothing of the order.
        if (agent->queryOrders(local, kind, std::addressof(orders)) != 0 || !orders) return;
        for (std::uint32_t i = 0; i < orders->count(); ++i) {
            qmx::ZqSharedPtrT<api::IOrderDetail> order;
            if (orders->item(i, std::addressof(order)) == 0 && order)
                standing.push_back(TextOrEmpty(order->getOrderNumber()));
        }
    }
    rules_.OnBooksPublished(standing);
}

// A changed order is refused before anything is read. Otherwise unchanged values only hide the
// window, and the rest goes to the helper as an amendment. With no helper or no order held,
// nothing happens and the window stays.
void OrderAmendFrm::OnChange() {
    if (rules_.refuses()) {
        window_kit::SetTopmost(*this, false);
        ShowMessage(LoadLocalizedString(kTextOrderHasChanged));
        window_kit::SetTopmost(*this, true);
        hide();
        return;
    }
    OrderActionHelper* helper = Helper();
    if (helper == nullptr || !rules_.order()) return;
    // isHidden() tells whether the edit itself was hidden, whereas isVisible() would also be false
    // whenever the window is not on screen.
    const bool limitShown = !Edit(kLimitEdit)->isHidden();
    const std::wstring limitText = Edit(kLimitEdit)->text().toStdWString();
    if (rules_.Unchanged(Edit(kPriceEdit)->text().toStdWString(), limitShown ? &limitText : nullptr,
                         Edit(kNewQuantityEdit)->text().toStdWString())) {
        hide();
        return;
    }
    // These wrap the live edits, not copies of their text, and are locals that last only for the
    // AmendOrder call.
    window_kit::LineEditField price(*Edit(kPriceEdit));
    window_kit::LineEditField limit(*Edit(kLimitEdit));
    window_kit::LineEditField current(*Edit(kCurrentQuantityEdit));
    window_kit::LineEditField next(*Edit(kNewQuantityEdit));
    // The order service's questions and messages come to the front.
    window_kit::SetTopmost(*this, false);
    const int result =
        helper->AmendOrder(rules_.order(), price, limitShown ? &limit : nullptr, current, next);
    window_kit::SetTopmost(*this, true);
    // Any other result leaves the window open with the typed values still in it.
    if (result == 0) hide();
}

void OrderAmendFrm::OnCancelOrder() {
    if (rules_.refuses()) {
        window_kit::SetTopmost(*this, false);
        ShowMessage(LoadLocalizedString(kTextOrderHasChanged));
    } else if (OrderActionHelper* helper = Helper(); helper != nullptr && rules_.order()) {
        helper->CancelOrder(rules_.order(), false);
    }
    // The first branch dropped topmost for its message, so it is put back before hiding; the
    // window is reused for the next order.
    window_kit::SetTopmost(*this, true);
    hide();
}

// The order and its changed state stay in rules_ until the next SetOrderDetail.
void OrderAmendFrm::OnHide() {
    hide();
}

}  // namespace dorvane::vexa::frontend
