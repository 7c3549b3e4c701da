#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/include/IOrderDetail.h"
#include "api/include/IResults.h"
#include "api/include/ISingleOrder.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/EntityViews.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/ListCallbackHandler.h"
#include "gui/services/orders/RequestLedger.h"
#include "gui/services/windowkit/PopupWindows.h"

// The main view's helper: the owner of its two quote lists' descriptors and their cell
// clicks, the "+" button of the depth list, the open order progress windows, the re-input of
// an amend once its order was withdrawn, and the navigator toggle. GUI thread only.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;

// An order progress window: it follows one order until an update ends it.
class IOrderProgressReportFrm : public PopupWindow {
public:
    // True when the update is the end of the window's order; the hub then destroys it.
    virtual bool OnOrderUpdate(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) = 0;
    // Replaces the status line: what is known of an order whose answer never came.
    virtual void ShowStatusText(const std::wstring& text) { (void)text; }
};

// The order service's re-input of an amended order after its withdrawal.
class PendingAmendSender {
public:
    virtual ~PendingAmendSender() = default;
    virtual int SendPendingAmend(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                 std::optional<double> price, std::optional<double> stopPrice,
                                 std::int32_t quantity) = 0;
};

// The navigator button's pictures.
inline constexpr int kBitmapNavigatorShown = 314;
inline constexpr int kBitmapNavigatorHidden = 313;
// The view's quote lists as their descriptors name them.
inline constexpr int kInfoListId = 1;
inline constexpr int kDepthListId = 2;
// An order window's status while a call that timed out with the link up is checked.
inline constexpr int kTextOrderNoAnswerInTime = 9640;
// An amend whose cancel the server refused: its new price was not sent.
inline constexpr int kTextAmendNotSent = 9641;
// An amend whose cancel's answer was lost while the books, past the late answer's grace, still
// list its order working: that cancel never reached the server.
inline constexpr int kTextAmendNotReached = 9668;
// An amend whose order was withdrawn, by someone else as far as its record tells, before its own
// cancel was confirmed.
inline constexpr int kTextAmendWithdrawnByOther = 9669;
// An amend whose cancel's answer was lost while the books list its order fully filled.
inline constexpr int kTextAmendOrderFilled = 9670;
// An amend whose order the trader's own later cancel withdrew before the amend's was confirmed.
inline constexpr int kTextAmendWithdrawnByLaterCancel = 9671;
// The requests of an earlier run whose answer never came, settled from this login's books: the
// box's head, and each one's outcome (held as order %1, filled as order %1, never arrived, more
// than one order like it).
inline constexpr int kTextCarriedSettled = 9645;
inline constexpr int kTextCarriedHeld = 9646;
inline constexpr int kTextCarriedFilled = 9647;
inline constexpr int kTextCarriedNotReached = 9648;
inline constexpr int kTextCarriedAmbiguous = 9649;
// What became of the order a cancel, amend or decision of an earlier run acts on, and of the stop
// order a stop request acts on (or, placed, those like it); an amend's new price is never placed
// by a later run.
inline constexpr int kTextCarriedOrderWorking = 9655;
inline constexpr int kTextCarriedOrderWithdrawn = 9656;
inline constexpr int kTextCarriedOrderFilled = 9657;
inline constexpr int kTextCarriedOrderRejected = 9658;
inline constexpr int kTextCarriedOrderAwaiting = 9659;
inline constexpr int kTextCarriedOrderNotListed = 9660;
inline constexpr int kTextCarriedAmendNotPlaced = 9661;
inline constexpr int kTextCarriedStopStanding = 9662;
inline constexpr int kTextCarriedStopFired = 9663;
inline constexpr int kTextCarriedStopWithdrawn = 9664;
inline constexpr int kTextCarriedStopGone = 9665;
inline constexpr int kTextCarriedStopNotPlaced = 9666;
inline constexpr int kTextCarriedStopsAlike = 9667;
// The stop list asked for an earlier run's stop order requests.
inline constexpr std::int32_t kCarriedStopQueryCookie = 4111;
// The line the next start tells of a request of an earlier run.
std::wstring CarriedOutcomeText(const CarriedSettlement& settled);

class MainUXMessageHub {
public:
    // Makes (and creates, with the view as parent) the progress window of an order request;
    // `sent` tells whether the request went out.
    using ProgressWindowMaker = std::function<std::shared_ptr<IOrderProgressReportFrm>(
        const qmx::ZqSharedPtrT<api::ISingleOrder>& order, bool sent)>;

    // Not owned; all outlive the hub. `amends` may be null (nothing is re-input then).
    MainUXMessageHub(ApplicationController& controller, AgentExecutor& executor,
                     PendingAmendSender* amends);
    ~MainUXMessageHub();
    MainUXMessageHub(const MainUXMessageHub&) = delete;
    MainUXMessageHub& operator=(const MainUXMessageHub&) = delete;

    // The owner the descriptors forward cell clicks to: a price cell of the depth list (row 0)
    // becomes the order entry's price, choice 1 for an ask column (5-9), 0 for a bid column.
    class ListCtrlCallback {
    public:
        explicit ListCtrlCallback(MainUXMessageHub& hub) : hub_(hub) {}
        void OnCellSelected(int listId, int row, int col, ItemData data, const std::wstring& text);

    private:
        MainUXMessageHub& hub_;
    };
    // The depth list's "+": a depth window, reused or new, shown on top.
    class BtnAddMoreCallback : public CEmbeddedButton::CallbackHandler {
    public:
        explicit BtnAddMoreCallback(MainUXMessageHub& hub) : hub_(hub) {}
        void OnClicked(QWidget* button) override;

    private:
        MainUXMessageHub& hub_;
    };

    ListCtrlCallback& listCallback() { return listCallback_; }
    BtnAddMoreCallback* getAddMoreCallback() { return &addMoreCallback_; }
    // The quote lists' descriptors, made over listCallback() with list ids 1 and 2 (the
    // information and depth descriptors of the market-data lists); the hub keeps them.
    void adoptDescriptors(std::unique_ptr<ListCallbackHandler> info,
                          std::unique_ptr<ListCallbackHandler> depth);
    ListCallbackHandler* getInfoDescriptor() const { return infoDescriptor_.get(); }
    ListCallbackHandler* getDepthDescriptor() const { return depthDescriptor_.get(); }
    // Best-level header marks and the depth list's own font.
    void setMarkColumns(bool mark);
    void setUseOwnFont(bool own);

    void setProgressWindowMaker(ProgressWindowMaker maker) { makeProgress_ = std::move(maker); }
    void setPendingAmendSender(PendingAmendSender* amends) { amends_ = amends; }

    // WM_VEXA_MAIN_ORDER_PLACED: a progress window when the request asked for one (not for
    // cancels, stop-order withdrawals and re-inputs).
    void onOrderPlaced(const OrderPlacedResult& result);
    // WM_VEXA_ORDER_PLACED (a stop order's answer): the OCO rules follow their stop legs.
    void onStopOrderPlaced(const OrderPlacedResult& result);
    // WM_VEXA_PRICE_UPDATE: the automatic OCO rules of the contracts it prices.
    void onPriceUpdate(const PriceUpdateView& prices);
    // WM_VEXA_MAIN_ORDER_UPDATED with an order: the oldest window the update ends goes. An
    // update that ends no window is kept a few seconds: the order's reply comes through
    // messaging and may be handled before the order-placed answer has made its window.
    void onOrderUpdate(const qmx::ZqSharedPtrT<api::IOrderDetail>& order);
    // WM_VEXA_MAIN_ORDER_UPDATED with a handle: that window reported closing.
    void closeProgressWindow(WindowHandle window);
    // WM_VEXA_MAIN_ORDER_RECOVERY: the OCO rules catch up with the books recovered, whatever
    // started the recovery (login, relogin, a link back, "Recover Order"), and an answered
    // recovery ends every progress window whose order the books now hold (working, refused or
    // filled): its reply may have been lost with the link. A foreign request's order is one
    // listed since its place was answered that its window takes for its own. A window whose
    // request was never answered is settled from the books (FollowedRequests): held, it closes;
    // not held, it says the order did not reach the server; ambiguous, it says so and waits.
    // The requests an earlier run never heard the answer of are settled the same way and told
    // in one box.
    void onOrderRecovery(bool answered);
    // The gateway link went down (false) or came back; down, the gateway may have ended the
    // session (a forced logout).
    void onGatewayState(bool up, bool sessionEnded = false);
    // A window's or an OCO rule's request is still unknown: recoveries go on being retried.
    bool anyUnknown() const;
    // WM_VEXA_STOP_ORDER_UPDATE: the stop list the OCO rules' catch-up asked for.
    void onStopOrderResult(const StopOrderQueryResult& result);
    // WM_VEXA_MAIN_ORDER_WITHDRAWN: the amend queued for the order (by its order number, then
    // its reference number) is re-input for what is still open, at most its own quantity, once
    // its own cancel was answered accepted; with that answer lost, only when the withdrawal was
    // the program's and no later cancel of the order went.
    void onOrderWithdrawn(const api::IOrderDetail& order);
    // The navigator flips; returns the button's picture.
    int toggleNavigator();
    bool isNavigatorShown() const { return navigatorShown_; }

    const std::list<std::shared_ptr<IOrderProgressReportFrm>>& progressWindows() const {
        return progressWindows_;
    }

private:
    // The window's request, whose answer never came, is settled: its order's update or the books
    // told (the ledger no longer counts it unknown).
    void settleUnknown(const IOrderProgressReportFrm* window);
    // Out of the list first, then destroyed: a closed notice raised meanwhile finds nothing.
    void dropProgressWindow(const std::shared_ptr<IOrderProgressReportFrm>& window);
    // An order request the gateway link's outage kept back: told once until that box closes.
    void tellLinkDown();
    // The answer of a cancel an amend waits for: accepted, its re-input goes once the order is
    // withdrawn; refused, the amend is dropped and the trader told; unknown, the books decide.
    void onAmendCancelAnswered(const qmx::ZqSharedPtrT<api::ISingleOrder>& cancel, bool accepted,
                               bool unknown, bool linkDown);
    // The withdrawal's record names the program's login and no later cancel of the order went;
    // a record that names nobody cannot tell, and is not taken for it.
    bool WithdrawnByItsCancel(const api::IOrderDetail& order,
                              const AgentExecutor::PendingAmend& amend) const;
    // What the trader is told of a withdrawal that was not the amend's: another login's (a
    // record that names nobody included), or his own later cancel's.
    int NotOursText(const api::IOrderDetail& order) const;
    // The re-input for at most what is still open.
    void sendAmend(const AgentExecutor::PendingAmend& amend, std::int32_t open);
    // The re-input waits for the link and the next answered recovery.
    void holdAmend(const AgentExecutor::PendingAmend& amend, std::int32_t open);
    // A re-input's answer: one the lost link kept back waits for it again. True when it was
    // kept back.
    bool onReinputAnswered(const api::ISingleOrder& reinput, bool linkDown);
    // Amends whose cancel's answer was lost, by their order's record: withdrawn, as its
    // withdrawal's reply would; still working past the late answer's grace, that cancel never
    // reached the server and the amend is dropped.
    void settleAmendsFromBooks(const OrderRecords& local, const OrderRecords& foreign);
    void tellAmendNotSent(int text = kTextAmendNotSent);
    // The earlier run's requests the books now tell, in one box.
    void settleCarried(const OrderRecords& local, const OrderRecords& foreign);
    void tellCarried(const std::vector<CarriedSettlement>& told);
    // A request sent and never answered: its window says so, or a box for one without a window.
    void followUnanswered(const qmx::ZqSharedPtrT<api::ISingleOrder>& order, bool rules,
                          bool window);
    // The request's answer in the ledger: accepted (with the order's number), refused, unknown.
    static void NoteAnswer(const OrderPlacedResult& result, const std::wstring& number);
    // What the ledger noted at the request's send, with its answer.
    SentRequest SentFor(const qmx::ZqSharedPtrT<api::ISingleOrder>& order) const;

    ApplicationController& controller_;
    AgentExecutor& executor_;
    PendingAmendSender* amends_;
    BtnAddMoreCallback addMoreCallback_;
    ListCtrlCallback listCallback_;
    std::unique_ptr<ListCallbackHandler> infoDescriptor_;
    std::unique_ptr<ListCallbackHandler> depthDescriptor_;
    ProgressWindowMaker makeProgress_;
    std::list<std::shared_ptr<IOrderProgressReportFrm>> progressWindows_;
    // Each window's request, followed to its order by the ledger's settle: an answered one
    // until its order shows, one whose answer never came until the books tell.
    FollowedRequests followed_;
    // The requests of the windows whose answer never came.
    std::map<const IOrderProgressReportFrm*, qmx::ZqSharedPtrT<api::ISingleOrder>> unknownRequests_;
    // Orders withdrawn before their amend's cancel was answered, by that cancel: the open lots,
    // and whether the withdrawal's record named the program as withdrawing it.
    struct EarlyWithdrawal {
        std::int32_t open = 0;
        bool ours = false;
        // Not ours: what the trader is told (another login's, or his own later cancel's).
        int notOursText = kTextAmendWithdrawnByOther;
    };
    std::map<const api::ISingleOrder*, EarlyWithdrawal> withdrawnOpen_;
    // When the gateway link last went down (steady ms): an answer lost after it was the link's.
    std::optional<std::uint64_t> linkDownAtMs_;
    // Amends whose order was withdrawn for them, waiting for the link and the next answered
    // recovery (withdrawn while the link was down, or their cancel's answer lost): with what is
    // open.
    std::vector<std::pair<AgentExecutor::PendingAmend, std::int32_t>> heldAmends_;
    // Re-inputs sent and not answered yet, with what was open.
    struct SentAmend {
        AgentExecutor::PendingAmend amend;
        std::int32_t open = 0;
        double price = 0;
        std::int32_t quantity = 0;
    };
    std::vector<SentAmend> sentAmends_;
    // The accounts whose stop list was asked for the earlier run's stop order requests.
    std::set<std::wstring> carriedStopAccounts_;
    // Updates that ended no window, with the steady time they came; the newest last.
    struct RecentUpdate {
        qmx::ZqSharedPtrT<api::IOrderDetail> order;
        std::uint64_t atMs;
    };
    std::list<RecentUpdate> unmatched_;
    // The link-down box is queued or open; the queued box holds it too.
    std::shared_ptr<bool> linkDownTold_ = std::make_shared<bool>(false);
    // The same for a withdrawal or amend whose answer never came.
    std::shared_ptr<bool> unansweredTold_ = std::make_shared<bool>(false);
    bool navigatorShown_ = false;
};

}  // namespace dorvane::vexa::frontend
