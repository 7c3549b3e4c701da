#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/include/IAccount.h"
#include "api/include/IOrderDetail.h"
#include "api/include/IPosition.h"
#include "api/include/ISingleOrder.h"
#include "gui/common/EventBridge.h"
#include "gui/settings/UserSettings.h"

class QWidget;

// The popup windows as the application controller sees them: the few operations it calls on
// each kind, and one maker per kind. The windows themselves (order entry, order book, market
// data, margin tools, information pages) implement these; until a kind's maker is installed,
// asking for that kind opens nothing.
namespace dorvane::vexa::frontend {

// Show commands of PopupWindow::ShowWindow.
inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShow = 5;

class PopupWindow {
public:
    virtual ~PopupWindow() = default;
    // The handle its closed notice carries.
    virtual WindowHandle GetSafeHwnd() const = 0;
    virtual void ShowWindow(int command) = 0;
    virtual void BringWindowToTop() = 0;
    // Screen coordinates.
    virtual WindowRect GetWindowRect() const = 0;
    // Moves the top-left corner there, keeping the size and the z-order.
    virtual void MoveWindow(int left, int top) = 0;
    // Ends the window. The window may be inside one of its own handlers (its closed notice is
    // sent from there), so a window object is deleted later, never at once.
    virtual void DestroyWindow() = 0;
};

// A five-level depth window. Closing it only hides it; the controller reopens it.
class IPriceDepth5Frm : public PopupWindow {
public:
    // Whether it was closed; the closed flag is cleared.
    virtual bool Reopen() = 0;
    // True until a saved layout was applied.
    virtual bool NeedsPlacement() const = 0;
    virtual bool IsClosed() const = 0;
    // Marks it closed and drops its contract and subscription.
    virtual void Shutdown() = 0;
    virtual void GetLayout(SavedWindowRecord& record) const = 0;
    virtual void RestoreLayout(const SavedWindowRecord& record) = 0;
};

// An order ticket. Closing it only hides it; the controller reuses it.
class IOrderPlaceFrm : public PopupWindow {
public:
    // The closed flag, cleared at once.
    virtual bool TakeClosedFlag() = 0;
    virtual bool NeedsPlacement() const = 0;
    virtual bool IsClosed() const = 0;
    virtual void Shutdown() = 0;
    virtual void GetLayout(SavedWindowRecord& record) const = 0;
    virtual void SetLayout(const SavedWindowRecord& record) = 0;
    // The main panel's contract and price; whether the ticket takes them is its own decision.
    virtual void SetContract(const std::wstring& code) = 0;
    virtual void SetPrice(std::optional<double> price) = 0;
};

// The fast-trade, accumulate-trade and quick-trade windows.
class ITradeWindowFrm : public PopupWindow {
public:
    virtual void GetLayout(SavedWindowRecord& record) const = 0;
    virtual void RestoreLayout(const SavedWindowRecord& record) = 0;
    virtual void Shutdown() = 0;
};
class IFastTradeFrm : public ITradeWindowFrm {};
class IAccumTradeFrm : public ITradeWindowFrm {};
class IQuickTradeFrm : public ITradeWindowFrm {};

// The margin table and the margin calculator. Closing either hides it and sets its closed flag.
class IMarginWindowFrm : public PopupWindow {
public:
    virtual void MoveToSavedPosition(const SavedWindowRecord& record) = 0;
    virtual void ResetClosedFlag() = 0;
    virtual bool IsClosed() const = 0;
};
class IMarginTableFrm : public IMarginWindowFrm {};
class IMarginCalculatorFrm : public IMarginWindowFrm {
public:
    // Empties its positions, lines and result.
    virtual void Reset() = 0;
};

// An order handed to a window that works on it (amend, approval, OCO order).
class UXInteropOrder {
public:
    virtual ~UXInteropOrder() = default;
    virtual void SetOrderDetail(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                std::uint8_t mode) = 0;
};
class IOrderAmendFrm : public PopupWindow, public UXInteropOrder {};
class ILocalOrderApprovalWizardFrm : public PopupWindow, public UXInteropOrder {};
class IOrderOCOWizardFrm : public PopupWindow, public UXInteropOrder {
public:
    // `orderNo` is an order number.
    virtual bool IsSameOrder(const std::wstring& orderNo) const = 0;
};

// The done-order notice.
class IOrderDoneWizardFrm : public PopupWindow {
public:
    virtual bool IsSameOrder(const std::wstring& orderNo) const = 0;
    virtual void ShowOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) = 0;
    // The start-up notice: it never reports closing.
    virtual void MarkPersistent() = 0;
    virtual void OnSmsSent(const std::wstring& text, bool success) = 0;
    // On the screen now.
    virtual bool IsShown() const = 0;
};

class IOrderDonePositionFrm : public PopupWindow {
public:
    virtual void StartQuery(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) = 0;
};

class IContractInfoViewFrm : public PopupWindow {
public:
    virtual std::wstring GetContractCode() const = 0;
};

class IIntradayTickFrm : public PopupWindow {
public:
    // False when the window does not offer the code.
    virtual bool SelectContract(const std::wstring& code) = 0;
};

class IWatchDogFrm : public PopupWindow {
public:
    // True when the window took the record (it had none, or one of the same account).
    virtual bool SetMarginCall(bool flag,
                               const qmx::ZqSharedPtrT<api::IMarginCallDetail>& record) = 0;
};

class INavigatorFrm : public PopupWindow {};
class IMarginCallListFrm : public PopupWindow {};
class ILocalDoneOrderViewFrm : public PopupWindow {};

// What a contract-information window is made with.
struct ContractInfoPage {
    std::wstring title;
    std::wstring contractCode;
    std::wstring address;
    std::wstring dataFolder;
};

class IOrderProgressReportFrm;
class PendingAmendSender;

// One maker per kind: it constructs the window and runs its create step with the main view as
// parent (the application wiring gives each the controller and the agent executor). An empty
// maker, or one that gives nullptr, opens nothing.
struct PopupWindowMakers {
    // The main view's hub makes an order request's progress window through this one (`sent`:
    // whether the request went out) and re-inputs amends through `pendingAmends` (none: no
    // re-input).
    std::function<std::shared_ptr<IOrderProgressReportFrm>(
        const qmx::ZqSharedPtrT<api::ISingleOrder>& order, bool sent)>
        orderProgress;
    std::shared_ptr<PendingAmendSender> pendingAmends;
    std::function<std::shared_ptr<IPriceDepth5Frm>()> priceDepth5;
    std::function<std::shared_ptr<IOrderPlaceFrm>()> orderPlace;
    std::function<std::shared_ptr<IFastTradeFrm>()> fastTrade;
    std::function<std::shared_ptr<IAccumTradeFrm>()> accumTrade;
    std::function<std::shared_ptr<IQuickTradeFrm>()> quickTrade;
    std::function<std::shared_ptr<IMarginTableFrm>()> marginTable;
    std::function<std::shared_ptr<IMarginCalculatorFrm>()> marginCalculator;
    std::function<std::shared_ptr<IMarginCallListFrm>()> marginCallList;
    std::function<std::shared_ptr<IOrderAmendFrm>()> orderAmend;
    std::function<std::shared_ptr<ILocalOrderApprovalWizardFrm>()> approvalWizard;
    std::function<std::shared_ptr<IOrderDoneWizardFrm>()> orderDoneWizard;
    std::function<std::shared_ptr<IOrderOCOWizardFrm>()> orderOCOWizard;
    std::function<std::shared_ptr<IOrderDonePositionFrm>()> orderDonePosition;
    std::function<std::shared_ptr<IContractInfoViewFrm>(const ContractInfoPage&)> contractInfo;
    std::function<std::shared_ptr<IIntradayTickFrm>()> intradayTick;
    std::function<std::shared_ptr<IWatchDogFrm>()> watchDog;
    std::function<std::shared_ptr<INavigatorFrm>()> navigator;
    std::function<std::shared_ptr<ILocalDoneOrderViewFrm>()> localDoneOrderView;
};

// The main view as the popups need it: the anchor of cascades and of the navigator, and the
// parent of the windows that take one.
class MainViewAnchor {
public:
    virtual ~MainViewAnchor() = default;
    // Screen coordinates.
    virtual WindowRect GetWindowRect() const = 0;
    // Screen rectangle of one of its controls (1006, "Quick Open").
    virtual WindowRect GetControlRect(int controlId) const = 0;
    virtual QWidget* widget() = 0;
};

}  // namespace dorvane::vexa::frontend
