/*
 * Shows the legs of one done order in a list that stores no text of its own. A query goes out
 * through the market source, the answer comes back as an event message, and the rules object
 * decides whether it belongs here and keeps the rows. The list then asks this window for texts,
 * colours and formats, which it takes from the rules. CreateModeless must run before a query, as
 * it adds the columns and subscribes to the answers.
 */
#include "gui/foreign/OrderDonePositionFrm.h"

#include <QCloseEvent>

#include "api/include/IOrderDetail.h"
#include "api/include/IResults.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/foreign/ForeignTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"

namespace dorvane::vexa::frontend {

namespace {
constexpr int kListId = 1424;
}  // namespace

OrderDonePositionFrm::OrderDonePositionFrm(ForeignMarketSource& source, EventBridge& bridge,
                                           const UIMetrics& metrics)
    : QWidget(nullptr, Qt::Window),
      PopupWindowBase<IOrderDonePositionFrm>(*this, bridge),
      source_(source) {
    list_ = window_kit::Named(new CListCtrlEx(MakeListStyle(metrics, 0), this, this), kListId);
}

OrderDonePositionFrm::~OrderDonePositionFrm() = default;

void OrderDonePositionFrm::CreateModeless() {
    setFont(info_kit::DialogFont());
    setWindowTitle(window_kit::Text(foreign_text::kSpreadDetailTitle));
    const QRect client = info_kit::Du(0, 0, 241, 61);
    resize(client.size());
    list_->setGeometry(info_kit::Du(0, 1, 238, 58));
    // Makes this window the supplier of cell texts through OnGetDispInfo, so a new answer needs
    // just a new row count.
    list_->SetOwnerData(this);
    list_->InsertColumn(0, LoadLocalizedString(foreign_text::kDetailContract), kColumnLeft, 100);
    list_->InsertColumn(1, LoadLocalizedString(foreign_text::kDetailPrice), kColumnLeft, 100);
    list_->InsertColumn(2, LoadLocalizedString(foreign_text::kDetailBidQuantity), kColumnCentre,
                        60);
    list_->InsertColumn(3, LoadLocalizedString(foreign_text::kDetailAskQuantity), kColumnCentre,
                        60);
    Subscribe(kEventRollTradeInfo);
}

void OrderDonePositionFrm::StartQuery(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) {
    // A null order is passed on as an empty order number.
    StartQueryFor(order ? ReadOrderNotice(*order).orderNo : std::wstring());
}

void OrderDonePositionFrm::StartQueryFor(const std::wstring& orderNo) {
    rules_.StartQuery(source_, orderNo);
}

LResult OrderDonePositionFrm::OnEventMessage(unsigned message, WParam, LParam lParam) {
    // The message carries a pointer to the result in lParam, so zero is turned away before the
    // cast.
    if (message != WM_VEXA_ROLL_TRADE_INFO || lParam == 0) return 0;
    const auto* result = reinterpret_cast<const RollTradeInfoResult*>(lParam);
    // When the rules do not take the answer, the list keeps its present rows.
    if (rules_.OnRollTradeAnswer(ReadRollTradeAnswer(*result)))
        list_->SetRowCount(rules_.RowCount());
    return 0;
}

void OrderDonePositionFrm::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window itself; it is hidden here and its
    // destruction is left to the controller. The handle is read first, and the notice must stay
    // the last statement, because no member may be touched after it.
    event->ignore();
    hide();
    const WindowHandle handle = GetSafeHwnd();
    if (!IsDestroyed()) bridge().unsubscribe(handle);
    // The controller drops and destroys the window from inside this notice.
    if (handle != kNoWindow) bridge().notifyMainDonePositionClosed(handle);
}

}  // namespace dorvane::vexa::frontend
