#pragma once
#include <QBasicTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "api/include/IAgent.h"
#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/controller/MainUXMessageHub.h"
#include "gui/services/dialogs/ServerTimeFrm.h"
#include "gui/services/windowkit/WindowHelpers.h"
#include "gui/shell/MainViewRules.h"
#include "gui/shell/TabPages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The main view: the order panel (the quote part with its two lists, the "Enter Order" group
// with the connection lights) over the twelve tab pages and the two order panels. It receives
// the API events it subscribed to, the main-view notices of the other windows and a
// one-second timer.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
class CButtonEx;
class CEmbeddedButton;
class CListCtrlEx;
class QtPageWindow;

namespace window_kit {
class UpDownControl;
}

// Control ids of the view.
enum MainViewControl : int {
    kCtlQuoteCode = 1001,
    kCtlQuoteSearch = 1002,
    kCtlInfoList = 1005,
    kCtlQuickOpen = 1006,
    kCtlDepthList = 1007,
    kCtlMainTabs = 1009,
    kCtlOrderCode = 1010,
    kCtlOrderLight = 1013,
    kCtlServerClock = 1014,
    kCtlRecoverOrder = 1015,
    kCtlAccountSearch = 1017,
    kCtlPrice = 1018,
    kCtlPriceSpin = 1019,
    kCtlQuantity = 1020,
    kCtlQuantitySpin = 1021,
    kCtlAuctionOrder = 1024,
    kCtlAddDepth = 1025,
    kCtlBuy = 1026,
    kCtlAdvisory = 1027,
    kCtlSell = 1028,
    kCtlOrderPanels = 1029,
    kCtlTPlusOne = 1030,
    kCtlLimitPrice = 1031,
    kCtlLimitPriceSpin = 1033,
    kCtlOrderTicket = 1042,
    kCtlOrderType = 1043,
    kCtlDisplay = 1044,
    kCtlContractName = 1045,
    kCtlQuoteRequest = 1046,
    kCtlGatewayLight = 1047,
    kCtlPriceLight = 1048,
    kCtlAccount = 1049,
    kCtlOrderSearch = 1050,
    kCtlOrderIdLabel = 1052,
    kCtlAccountLabel = 1053,
    kCtlPriceLabel = 1054,
    kCtlQuantityLabel = 1055,
    kCtlTypeLabel = 1056,
    kCtlLimitPriceLabel = 1057,
    kCtlNameLabel = 1058,
    kCtlAccountName = 1059,
    kCtlMarkup = 1156,
    kCtlMarkupPoints = 1157,
    kCtlQuoteIdLabel = 1158,
    kCtlEnterOrderLabel = 1159,
};

// The view's subscription: gateway and messaging state, order updates, prices, order lists
// ready, account and settings changes, and the stop orders' answers and lists (the OCO rules
// follow their stop legs).
inline constexpr unsigned kMainViewEvents = 0x31E86;

class CVEXAView : public QWidget, public EventWindow, public MainViewAnchor {
public:
    // Not owned; all outlive the view. The view registers its window handle, becomes the
    // executor's main window and the controller's main view in OnInitialUpdate.
    CVEXAView(ApplicationController& controller, AgentExecutor& executor, TabPageMakers makers,
              QWidget* parent = nullptr);
    ~CVEXAView() override;

    // Builds the pages, subscribes, loads the order lists and starts the timer. Once.
    void OnInitialUpdate();
    WindowHandle handle() const { return handle_; }
    // The pages after the first, made right after the first paint or sooner when something
    // needs them (a tab, a contract for the pages, the user's input); the start-up's notices
    // follow them. Once.
    void MakeRemainingPages();

    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    // MainViewAnchor.
    WindowRect GetWindowRect() const override;
    WindowRect GetControlRect(int controlId) const override;
    QWidget* widget() override { return this; }

    // Panel operations.
    void LoadContract(const std::wstring& code);
    void ClearQuoteLists();
    void ApplyPriceChoice(const std::wstring& text, int choice);
    void ShowAccountInfo(const qmx::ZqSharedPtrT<api::IAccount>& account);
    void OnOrderCodeChanged();
    void OnOneSecond();
    void OnRecoverOrder();
    // An order recovery from the gateway ended (answered or not).
    void OnOrderRecovery(bool answered);
    void OnQuoteRequest();
    void OnOrderTicket();
    // BUY (1) and SELL (0): the order panel through the order service; its result.
    int OnPlaceOrder(int side);
    void OnToggleNavigator();
    // The "S" buttons: a contract into the quote part (1002, 1050); an account broadcast (1017).
    void OnContractSearch();
    void OnAccountSearch();
    // "T": the server clock.
    void OnServerClock();
    ServerClockLauncher& serverClock() { return serverClock_; }

    // Reading the view (tests, screenshots).
    CButtonEx* light(int controlId) const;
    MarkedTabBar* mainTabs() const { return mainTabs_; }
    MarkedTabBar* orderPanelTabs() const { return orderPanelTabs_; }
    // Every page, the ones not made yet made first.
    const std::vector<QWidget*>& tabPages();
    const std::vector<QWidget*>& orderPanels() const { return orderPanels_; }
    CListCtrlEx* infoList() const { return infoList_; }
    CListCtrlEx* depthList() const { return depthList_; }
    CEmbeddedButton* addDepthButton() const { return addDepth_; }
    MainUXMessageHub& hub() { return hub_; }
    const MainViewMarks& marks() const { return marks_; }
    // Counts the repaints of the quote lists after a price (the repaint benchmark).
    std::uint64_t quotePaints() const { return quotePaints_; }

private:
    // Closes an open box showing `text` (rejected, as its close box would).
    static void CloseBoxSaying(const std::wstring& text);
    // Leaving the account box: disconnected first thing in the destructor.
    QMetaObject::Connection leaveAccountBox_;
    void BuildControls();
    void SetupQuoteLists();
    void SetupOrderPanelControls();
    void CreateTabPages();
    QWidget* MakeTabPage(int tab);
    // The code of the user's only account, or empty; the current account, or empty.
    std::wstring OnlyAccountCode() const;
    std::wstring CurrentAccountCode() const;
    void CreateOrderPanels();
    void OnQuotePrice(unsigned id, const std::wstring& code,
                      const PriceSubscriptionSet::Price& price);
    void OnOrderUpdate(const api::IOrderDetail* order);
    void OnMainTabSelected(int index);
    void OnPanelSelected(int index);
    void OnAccountChanged(const wchar_t* account);
    void OnSettingsChanged(WParam kind);
    void SelectAccountFromCombo();
    // The "Quick Open" picture: kBitmapNavigatorHidden or kBitmapNavigatorShown.
    void ShowNavigatorPicture(int bitmap);
    // True (told, buttons disabled) when the order code names a contract the user may not
    // trade.
    bool RefuseUntradableContract();
    void OnSmsSendResult(const SMSSendResult* result);
    void SetLight(int controlId, bool up);
    void UpdateLights();
    // The session the server ended, told once when no modal window is open: queued after the
    // boxes before it (once at a time).
    void QueueSessionEndTell();
    void TellSessionEnded();
    // The link's box: queued (it is worded when it opens) or given the link's words now.
    void ActOnLinkBox(GatewayLinkBox::Act act);
    void QueueLinkBox();
    void RetextLinkBox();
    std::wstring LinkBoxWords(GatewayLinkBox::Text text) const;
    void PlaceAddDepthButton();
    QRect Du(int x, int y, int w, int h) const;

    ApplicationController& controller_;
    AgentExecutor& executor_;
    TabPageMakers makers_;
    WindowHandle handle_ = kNoWindow;
    std::unique_ptr<WindowRegistration> registration_;
    MainUXMessageHub hub_;
    // The order-entry controls as the shared helpers see them.
    struct EntryControls;
    std::unique_ptr<EntryControls> entry_;
    OrderTypeMap orderTypes_;
    std::vector<std::unique_ptr<QtPageWindow>> pageWindows_;
    std::vector<PageWindow*> pageList_;
    std::vector<PageWindow*> panelList_;
    PriceSubscriptionSet quoteSubscriptions_;
    ServerClockLauncher serverClock_;
    MainViewMarks marks_;
    qmx::ZqSharedPtrT<api::IContract> quoteContract_;
    qmx::ZqSharedPtrT<api::IContract> orderContract_;
    bool miniIndexColumns_ = false;
    int accountLabelState_ = 0;
    std::uint64_t quotePaints_ = 0;
    bool initialised_ = false;
    bool makingPages_ = false;
    OrderRecoveryWatch recovery_;
    MessagingLights messagingLights_;
    LinkLossHold gatewayHold_;
    bool gatewayUp_ = true;           // the gateway link as last heard of
    int recoveriesAnswered_ = 0;      // a queued "not recovered" box older than one is stale
    QBasicTimer redHold_;             // ends a lost link's held red
    bool sessionEndPending_ = false;  // the server ended the session; not yet told here
    GatewayLinkBox linkBox_;
    QString linkBoxShown_;           // the open link box's words
    bool sessionEndQueued_ = false;  // a turn of the tell waits in the box queue

    std::vector<QWidget*> tabPages_;
    std::vector<QWidget*> orderPanels_;
    WindowHandle marketDataPage_ = kNoWindow;

    QLineEdit* quoteCode_ = nullptr;
    QLabel* contractName_ = nullptr;
    CListCtrlEx* infoList_ = nullptr;
    CListCtrlEx* depthList_ = nullptr;
    QLineEdit* orderCode_ = nullptr;
    QLabel* accountLabel_ = nullptr;
    QComboBox* account_ = nullptr;
    QLabel* accountName_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLineEdit* limitPrice_ = nullptr;
    QComboBox* orderType_ = nullptr;
    QCheckBox* markup_ = nullptr;
    QLabel* markupPoints_ = nullptr;
    QCheckBox* auctionOrder_ = nullptr;
    QCheckBox* tPlusOne_ = nullptr;
    QCheckBox* advisory_ = nullptr;
    CButtonEx* quickOpen_ = nullptr;
    CEmbeddedButton* addDepth_ = nullptr;
    CButtonEx* recoverOrder_ = nullptr;
    CButtonEx* buy_ = nullptr;
    CButtonEx* sell_ = nullptr;
    CButtonEx* gatewayLight_ = nullptr;
    CButtonEx* priceLight_ = nullptr;
    CButtonEx* orderLight_ = nullptr;
    MarkedTabBar* mainTabs_ = nullptr;
    MarkedTabBar* orderPanelTabs_ = nullptr;
    QWidget* mainTabArea_ = nullptr;
    QWidget* orderPanelArea_ = nullptr;
    int timerId_ = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace dorvane::vexa::frontend
