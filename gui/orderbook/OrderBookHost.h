#pragma once
#include <memory>
#include <string>
#include <vector>

#include "api/include/IAgent.h"
#include "api/include/IOrderDetail.h"
#include "gui/common/ApiViews.h"
#include "gui/common/ListSorting.h"

// What the order book's windows ask of the program: the agent, the user and the settings, and
// the windows and notices they open. The program's host goes to the application controller and
// the agent executor; tests record the calls. GUI thread only.
namespace dorvane::vexa::frontend {

class UserSettings;

using OrderPtr = qmx::ZqSharedPtrT<api::IOrderDetail>;

class OrderBookHost {
public:
    virtual ~OrderBookHost() = default;

    virtual qmx::ZqSharedPtrT<api::IAgent> agent() const = 0;
    virtual std::wstring loginId() const = 0;
    virtual UserSettings& settings() = 0;
    virtual ProfileRights rights() const = 0;
    // The approve reasons of the user's settings, in order.
    virtual std::vector<std::wstring> approvalReasons() const = 0;
    virtual std::wstring productVersion() const = 0;
    // The gateway link is up: what only the gateway can carry out may be sent.
    virtual bool gatewayUp() const { return true; }

    // The "Change Order" window of the order; `cancel` puts the focus on its Cancel button.
    virtual void showOrderAmend(bool local, const OrderPtr& order, bool cancel) = 0;
    virtual void showApproval(const OrderPtr& order) = 0;
    // `perOrder`: one notice per order number; else the shared notice.
    virtual bool showDoneNotice(const OrderPtr& order, bool perOrder, bool sameOrderOnly) = 0;
    // Shows the OCO order dialog already open for the order; false when there is none.
    virtual bool showOpenOCOWizard(const OrderPtr& order) = 0;
    virtual void showDonePosition(const OrderPtr& order) = 0;
    virtual void showDoneOrderView() = 0;
    virtual void selectMainContract(const std::wstring& code) = 0;

    // The waiting OCO entries take the update; true when one changed.
    virtual bool updateOCOEntries(const api::IOrderDetail& order) = 0;
    virtual void postOrderRulesChanged() = 0;
    // True when an OCO entry waits on, or follows, the order (its fills get no done notice).
    virtual bool isOCORuleOrder(const api::IOrderDetail& order) const = 0;
    // The done-notice gate for an order input by `inputer`.
    virtual bool doneNoticeGate(const std::wstring& inputer) = 0;
    // A .wav file of the program's folder, without waiting.
    virtual void playSound(const std::wstring& fileName) = 0;
    // The "Printf and Save" export of order rows (17 local or 15 foreign columns).
    virtual void exportOrders(bool local, const OrderList& rows) = 0;
};

}  // namespace dorvane::vexa::frontend
