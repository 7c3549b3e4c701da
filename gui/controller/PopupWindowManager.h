#pragma once
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/include/IContract.h"
#include "gui/common/ApiViews.h"
#include "gui/services/windowkit/PopupWindows.h"

// Every popup window of the program: how many of a kind may exist, when a closed one is reused
// and where it goes, which are recreated at start from the saved layout, and which are
// forgotten when they report closing. GUI thread only.
namespace dorvane::vexa::frontend {

class UserSettings;
class WindowLayout;

// Limits and their messages.
inline constexpr std::size_t kMaxPriceDepthWindows = 10;
inline constexpr std::size_t kMaxOrderTickets = 5;
inline constexpr std::size_t kMaxFastTradeWindows = 4;
inline constexpr std::size_t kMaxAccumTradeWindows = 4;
inline constexpr int kTextMaxPriceDepthWindows = 5483;
inline constexpr int kTextMaxOrderTickets = 5487;
inline constexpr int kTextMaxFastTradeWindows = 5878;
inline constexpr int kTextMaxAccumTradeWindows = 5879;
// The step of a cascade, right and down from the main view's top-left corner.
inline constexpr int kCascadeStep = 15;
// The control the navigator hangs below ("Quick Open").
inline constexpr int kQuickOpenButton = 1006;
// Contract-information pages: a site, then the path of the display language.
inline constexpr wchar_t kContractInfoPathChinese[] =
    L"/zh-cn/product-and-service/foreign-futures/contract/?id=";
inline constexpr wchar_t kContractInfoPathEnglish[] =
    L"/en-us/product-and-service/foreign-futures/contract/?id=";
// Ticks are never offered for this code.
inline constexpr wchar_t kNoTickCode[] = L"HKD/CNH";

class PopupWindowManager {
public:
    // `settings` (its window layout and RecordTransactionTicks) is not owned.
    explicit PopupWindowManager(UserSettings& settings);
    ~PopupWindowManager();
    PopupWindowManager(const PopupWindowManager&) = delete;
    PopupWindowManager& operator=(const PopupWindowManager&) = delete;

    // The makers later windows install; empty ones open nothing.
    PopupWindowMakers& makers() { return makers_; }
    // The main view (not owned); null until it initialised.
    void setMainView(MainViewAnchor* view) { mainView_ = view; }
    MainViewAnchor* mainView() const { return mainView_; }
    // The logged-in user's rights (the amend and approval windows need them).
    void setRights(const ProfileRights& rights) { rights_ = rights; }
    // The site in front of the contract-information paths (http or https; empty: none).
    void setContractInfoSite(std::wstring site) { contractInfoSite_ = std::move(site); }
    // Show command of done-order notices (kSwShowNormal; the idle prompt changes it). Notices
    // that came while it was kSwHide are kept, and shown in the order they came once it is
    // not.
    int getPopupShowCommand() const { return popupShowCommand_; }
    void setPopupShowCommand(int command);

    // Start: the done-order view and the start-up notice, neither shown.
    void createStartupWindows();
    // Start, after the main window is shown: the windows the layout records.
    void restoreWindows();
    // Exit: records every depth, ticket, margin, quick-trade, fast-trade and accumulate-trade
    // window into `layout`, shuts them down and destroys them.
    void saveLayout(WindowLayout& layout);

    // Reuse a closed window or make one; false at the limit (the user is told) or when the
    // kind cannot be made. The caller shows it.
    bool showPriceDepth5Frm(std::shared_ptr<IPriceDepth5Frm>& out);
    bool showOrderPlaceFrm(std::shared_ptr<IOrderPlaceFrm>& out);
    // The next cascade position for a kind: 15 right and down from the main view's corner
    // and on, past every open window of the kind standing exactly there.
    WindowRect nextPriceDepthPosition() const;
    WindowRect nextOrderPlacePosition() const;

    bool showFastTradeFrm();
    bool showAccumTradeFrm();
    // False at the limit, without a message; else made, shown and brought to the top.
    bool openFastTradeFrm(std::shared_ptr<IFastTradeFrm>& out);
    bool openAccumTradeFrm(std::shared_ptr<IAccumTradeFrm>& out);
    void showQuickTradeFrm();
    void showMarginTableFrm();
    void showMarginCalculatorFrm();
    void showMarginCallListFrm();
    void showLocalDoneOrderViewFrm();
    void showNavigatorFrm(bool show);
    void repositionNavigatorFrm();
    bool isNavigatorShown() const { return navigatorShown_; }

    // Nothing without the right of that market.
    void showOrderAmendFrm(bool local, const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                           std::uint8_t mode);
    void showLocalOrderApprovalWizardFrm(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                         std::uint8_t mode);
    // True when a notice was shown. A notice that was not on the screen opens a cascade step
    // past the notices that are.
    bool showOrderDoneWizardFrm(const qmx::ZqSharedPtrT<api::IOrderDetail>& order, bool perOrder,
                                bool sameOrderOnly);
    void routeSmsResult(const qmx::ZqSharedPtrT<api::IOrderDetail>& order, const std::wstring& text,
                        bool success);
    // The dialog of that order: found, or (unless lookupOnly) made and given the order.
    void showOrderOCOWizardFrm(std::shared_ptr<IOrderOCOWizardFrm>& out,
                               const qmx::ZqSharedPtrT<api::IOrderDetail>& order, bool lookupOnly);
    void showOrderDonePositionFrm(std::shared_ptr<IOrderDonePositionFrm>& out,
                                  const qmx::ZqSharedPtrT<api::IOrderDetail>& order);
    void showContractInfoViewFrm(const qmx::ZqSharedPtrT<api::IContract>& contract);
    bool showIntradayTickFrm(const std::wstring& code);
    void showWatchDogFrm(bool flag, const qmx::ZqSharedPtrT<api::IMarginCallDetail>& record);

    void setContractOnTickets(const std::wstring& code);
    void setPriceOnTickets(std::optional<double> price);

    // A window reported closing with its handle: it is dropped from its holder, then destroyed.
    // A handle that matches nothing changes nothing.
    void onDoneWizardClosed(WindowHandle window);
    void onOCOWizardClosed(WindowHandle window);
    void onDonePositionClosed(WindowHandle window);
    void onContractInfoClosed(WindowHandle window);
    void onWatchDogClosed(WindowHandle window);
    void onAccumTradeClosed(WindowHandle window);
    void onFastTradeClosed(WindowHandle window);
    void onQuickTradeClosed(WindowHandle window);

    // Read access for the windows' owners and tests.
    const std::vector<std::shared_ptr<IPriceDepth5Frm>>& depthWindows() const {
        return depthWindows_;
    }
    const std::vector<std::shared_ptr<IOrderPlaceFrm>>& orderTickets() const {
        return orderTickets_;
    }
    const std::list<std::shared_ptr<IFastTradeFrm>>& fastTradeWindows() const {
        return fastTradeWindows_;
    }
    const std::list<std::shared_ptr<IAccumTradeFrm>>& accumTradeWindows() const {
        return accumTradeWindows_;
    }
    const std::list<std::shared_ptr<IOrderDoneWizardFrm>>& doneNotices() const {
        return doneNotices_;
    }
    const std::list<std::shared_ptr<IContractInfoViewFrm>>& contractInfoWindows() const {
        return contractInfoWindows_;
    }
    std::shared_ptr<IQuickTradeFrm> quickTrade() const { return quickTrade_; }
    std::shared_ptr<IMarginTableFrm> marginTable() const { return marginTable_; }
    std::shared_ptr<IMarginCalculatorFrm> marginCalculator() const { return marginCalculator_; }

private:
    WindowRect mainViewRect() const;
    void placeApartFromShownNotices(IOrderDoneWizardFrm& notice);

    UserSettings& settings_;
    PopupWindowMakers makers_;
    MainViewAnchor* mainView_ = nullptr;
    ProfileRights rights_;
    std::wstring contractInfoSite_;
    int popupShowCommand_ = kSwShowNormal;
    bool navigatorShown_ = false;

    std::shared_ptr<IOrderAmendFrm> amendWindow_;
    std::shared_ptr<IOrderDoneWizardFrm> startupDoneNotice_;
    std::shared_ptr<ILocalDoneOrderViewFrm> doneOrderView_;
    std::vector<std::shared_ptr<IPriceDepth5Frm>> depthWindows_;
    std::vector<std::shared_ptr<IOrderPlaceFrm>> orderTickets_;
    std::list<std::shared_ptr<IOrderDoneWizardFrm>> doneNotices_;
    // Lives as long as this: a notice waiting its turn in the window kit shows only while it does.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    std::list<std::shared_ptr<IOrderOCOWizardFrm>> ocoWizards_;
    std::list<std::shared_ptr<IOrderDonePositionFrm>> donePositionWindows_;
    std::shared_ptr<INavigatorFrm> navigator_;
    std::shared_ptr<IMarginTableFrm> marginTable_;
    std::shared_ptr<IMarginCalculatorFrm> marginCalculator_;
    std::shared_ptr<ILocalOrderApprovalWizardFrm> approvalWizard_;
    std::list<std::shared_ptr<IContractInfoViewFrm>> contractInfoWindows_;
    std::map<std::wstring, std::shared_ptr<IContractInfoViewFrm>> contractInfoByCode_;
    std::shared_ptr<IIntradayTickFrm> intradayTick_;
    std::shared_ptr<IMarginCallListFrm> marginCallList_;
    std::list<std::shared_ptr<IWatchDogFrm>> watchDogWindows_;
    std::list<std::shared_ptr<IAccumTradeFrm>> accumTradeWindows_;
    std::list<std::shared_ptr<IFastTradeFrm>> fastTradeWindows_;
    std::shared_ptr<IQuickTradeFrm> quickTrade_;
};

}  // namespace dorvane::vexa::frontend
