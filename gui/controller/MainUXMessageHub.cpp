#include "gui/controller/MainUXMessageHub.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "api/include/IAccount.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/controller/ApplicationController.h"
#include "gui/services/orders/OCORuleExecutor.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "platform/Clock.h"

namespace dorvane::vexa::frontend {
namespace {

// How long, and how many, updates that ended no progress window are offered to a window made
// later: enough for an order-placed answer to trail its reply, not enough to match an old order.
constexpr std::uint64_t kUnmatchedKeepMs = 10000;
constexpr std::size_t kUnmatchedKeep = 32;

// The number of the order a request made: a successful local place answers with it. A foreign
// place answers 1 for success, not a number, hence only local updates are compared with it.
std::wstring PlacedOrderNumber(const OrderPlacedResult& result) {
    if (!ToOptional(result.getSuccess()).value_or(false)) return {};
    const std::int32_t code = ToOptional(result.getCode()).value_or(0);
    return code > 0 ? std::to_wstring(code) : std::wstring();
}

// The local order itself, or a fill of it (a fill carries the order's number as its reference).
bool IsOrderOrItsFill(const api::IOrderDetail& update, const std::wstring& number) {
    if (!ToOptional(update.getIsLocal()).value_or(false)) return false;
    return TextOrEmpty(update.getOrderNumber()) == number ||
           TextOrEmpty(update.getReferenceNumber()) == number;
}

// A foreign request: its account is a foreign one (an unknown account counts as local).
bool IsForeignRequest(api::IAgent* agent, const api::ISingleOrder& order) {
    qmx::ZqSharedPtrT<api::IAccount> account;
    const std::wstring code = TextOrEmpty(order.getAccount());
    if (agent == nullptr || agent->getAccount(code.c_str(), std::addressof(account)) != 0 ||
        !account)
        return false;
    const auto local = account->isLocal();
    return local.HasValue() && local.value == 0;
}

constexpr int kDepthPriceRow = 0;
constexpr int kDepthLastBidColumn = 4;

}  // namespace

MainUXMessageHub::MainUXMessageHub(ApplicationController& controller, AgentExecutor& executor,
                                   PendingAmendSender* amends)
    : controller_(controller),
      executor_(executor),
      amends_(amends),
      addMoreCallback_(*this),
      listCallback_(*this) {
    // Each list the rules changed refreshes, a fired automatic rule's at once.
    controller_.ocoRules().setChanged(
        [&executor](WParam list) { executor.postOrderRulesChanged(static_cast<int>(list)); });
    // The rules OrderRule.ini brought hear their contracts' prices from the start.
    controller_.ocoRules().followPrices();
}

// Open progress windows end with the view, while the event bridge still exists.
MainUXMessageHub::~MainUXMessageHub() {
    controller_.ocoRules().setChanged({});
    controller_.ocoRules().releasePrices();
    for (const auto& window : std::exchange(progressWindows_, {})) window->DestroyWindow();
}

void MainUXMessageHub::ListCtrlCallback::OnCellSelected(int listId, int row, int col, ItemData,
                                                        const std::wstring& text) {
    if (listId != kDepthListId || row != kDepthPriceRow) return;
    hub_.executor_.notifyMainContractPrice(text, col > kDepthLastBidColumn ? 1 : 0);
}

void MainUXMessageHub::BtnAddMoreCallback::OnClicked(QWidget*) {
    std::shared_ptr<IPriceDepth5Frm> window;
    if (!hub_.controller_.popups().showPriceDepth5Frm(window) || !window) return;
    window->ShowWindow(kSwShowNormal);
    window->BringWindowToTop();
}

void MainUXMessageHub::adoptDescriptors(std::unique_ptr<ListCallbackHandler> info,
                                        std::unique_ptr<ListCallbackHandler> depth) {
    infoDescriptor_ = std::move(info);
    depthDescriptor_ = std::move(depth);
}

void MainUXMessageHub::setMarkColumns(bool mark) {
    if (depthDescriptor_) depthDescriptor_->SetHeaderHighlight(mark);
}

void MainUXMessageHub::setUseOwnFont(bool own) {
    if (depthDescriptor_) depthDescriptor_->SetOwnRowFont(own);
}

void MainUXMessageHub::onOrderPlaced(const OrderPlacedResult& result) {
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    result.getOrder(std::addressof(order));
    std::optional<SentRequest> sent;
    if (order) sent = SentOrders().Take(order.Get());
    // What the OCO rules sent they tell themselves: one box an event.
    const bool rules = SentByOCORules(order.Get());
    controller_.ocoRules().onOrderPlaced(result);
    // An order, cancel or amend while the gateway link is down: the trader is told why, in place
    // of a progress window that says only that it failed, also for orders sent without one.
    if (NotSentLinkDown(result)) {
        if (!rules) tellLinkDown();
        return;
    }
    // Cancels, stop-order withdrawals and re-inputs never get a progress window.
    const std::int32_t kind = order ? order->getAction() : 0;
    const bool wantsWindow = ToOptional(result.getRequestKind()).value_or(0) && order &&
                             kind != kRequestCancel && kind != kRequestWithdrawStop &&
                             kind != kRequestReinput && makeProgress_;
    if (AnswerUnknown(result)) {
        followUnanswered(order, rules, wantsWindow, std::move(sent));
        return;
    }
    if (!wantsWindow) return;
    auto window = makeProgress_(order, ToOptional(result.getSuccess()).value_or(false));
    if (!window) return;
    window->ShowWindow(kSwShowNormal);
    progressWindows_.push_back(window);
    // Its reply may have been handled already. Only the order's own number tells that reply
    // apart from an earlier look-alike order's fill or an amend's re-input, so without a number
    // in the answer the window waits for the replies still to come.
    const std::wstring number = PlacedOrderNumber(result);
    const auto agent = executor_.getAgent();
    if (!number.empty() && agent && IsForeignRequest(agent.Get(), *order)) {
        // A foreign place answers 1, not the order's number: a recovery can tell its order only
        // as one the books did not list when it was answered.
        ProgressOrder& followed = progressOrders_[window.get()];
        followed.local = false;
        for (const auto& listed : BookedOrders(*agent, false))
            followed.listedBefore.insert(TextOrEmpty(listed->getOrderNumber()));
        return;
    }
    if (number.empty()) return;
    progressOrders_[window.get()].number = number;
    const std::uint64_t now = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    for (auto it = unmatched_.begin(); it != unmatched_.end(); ++it) {
        if (now - it->atMs > kUnmatchedKeepMs || !IsOrderOrItsFill(*it->order, number)) continue;
        if (window->OnOrderUpdate(it->order)) {
            unmatched_.erase(it);
            dropProgressWindow(window);
            return;
        }
    }
}

void MainUXMessageHub::tellLinkDown() {
    // After this event, and one box for a burst of such failures (rules that fire on prices).
    if (*linkDownTold_) return;
    *linkDownTold_ = true;
    ShowMessageLater(LoadLocalizedString(kTextGatewayLinkDown),
                     [told = linkDownTold_] { *told = false; });
}

void MainUXMessageHub::followUnanswered(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                                        bool rules, bool window, std::optional<SentRequest> sent) {
    // The books settle it at the next answered recovery; with the link up (the call timed out)
    // nothing else would start one.
    const auto agent = executor_.getAgent();
    if (agent && executor_.gatewayUp()) agent->recoverOrders(true);
    if (rules) return;
    if (!window) {
        if (*unansweredTold_) return;
        *unansweredTold_ = true;
        ShowMessageLater(LoadLocalizedString(kTextRequestNotConfirmed),
                         [told = unansweredTold_] { *told = false; });
        return;
    }
    auto progress = makeProgress_(order, true);
    if (!progress) return;
    progress->ShowStatusText(LoadLocalizedString(kTextOrderNotConfirmed));
    progress->ShowWindow(kSwShowNormal);
    progressWindows_.push_back(progress);
    if (!sent) {
        sent = DescribeSentRequest(*order, RequestIsLocal(agent.Get(), *order), {});
        sent->listedKnown = false;
    }
    unconfirmed_.Add(progress.get(), std::move(*sent));
}

void MainUXMessageHub::dropProgressWindow(const std::shared_ptr<IOrderProgressReportFrm>& window) {
    const auto it = std::find(progressWindows_.begin(), progressWindows_.end(), window);
    if (it == progressWindows_.end()) return;
    progressWindows_.erase(it);
    progressOrders_.erase(window.get());
    unconfirmed_.Remove(window.get());
    window->DestroyWindow();
}

void MainUXMessageHub::onStopOrderPlaced(const OrderPlacedResult& result) {
    controller_.ocoRules().onOrderPlaced(result);
}

void MainUXMessageHub::onOrderRecovery(bool answered) {
    controller_.ocoRules().onOrdersRecovered(answered);
    if (!answered) return;
    const auto agent = executor_.getAgent();
    if (!agent) return;
    // The server holds the order: its request was answered, whatever became of the reply. An
    // order the books do not list yet keeps its window until its reply or the next recovery.
    // Each listed order answers one window, the oldest that takes it for its own.
    const auto local = BookedOrders(*agent, true);
    const auto foreign = BookedOrders(*agent, false);
    std::set<const api::IOrderDetail*> taken;
    const std::vector<std::shared_ptr<IOrderProgressReportFrm>> windows(progressWindows_.begin(),
                                                                        progressWindows_.end());
    for (const auto& window : windows) {
        const auto followed = progressOrders_.find(window.get());
        if (followed == progressOrders_.end()) continue;
        const ProgressOrder& request = followed->second;
        for (const auto& order : request.local ? local : foreign) {
            if (taken.count(order.Get()) > 0) continue;
            const bool its =
                request.local
                    ? IsOrderOrItsFill(*order, request.number)
                    : request.listedBefore.count(TextOrEmpty(order->getOrderNumber())) == 0;
            if (!its || !window->OnOrderUpdate(order)) continue;
            taken.insert(order.Get());
            dropProgressWindow(window);
            break;
        }
    }
    if (unconfirmed_.empty()) return;
    std::set<std::wstring> takenOrders;
    for (const api::IOrderDetail* order : taken) takenOrders.insert(OrderIdentity(*order));
    for (const WaitingSettlement& settled :
         unconfirmed_.Settle(local, foreign, takenOrders, true)) {
        const auto it =
            std::find_if(progressWindows_.begin(), progressWindows_.end(),
                         [&settled](const auto& window) { return window.get() == settled.key; });
        if (it == progressWindows_.end()) continue;
        // Held: its request was answered, whatever became of the answer; the order panel tells
        // a fill the recovery brought, once.
        if (settled.settlement.outcome == Settled::kHeld) {
            dropProgressWindow(std::shared_ptr<IOrderProgressReportFrm>(*it));
            continue;
        }
        (*it)->ShowStatusText(
            LoadLocalizedString(UnconfirmedOrders::StatusTextId(settled.settlement.outcome)));
    }
}

void MainUXMessageHub::onGatewayState(bool up) {
    controller_.ocoRules().onGatewayLink(up);
}

void MainUXMessageHub::onStopOrderResult(const StopOrderQueryResult& result) {
    controller_.ocoRules().onStopOrders(result);
}

void MainUXMessageHub::onPriceUpdate(const PriceUpdateView& prices) {
    // Prices flow: a contract that could not be asked for before is asked for now.
    controller_.ocoRules().followPrices();
    OrderRuleStore::OCOAutoContractEntries rules;
    controller_.getOCOAutoContractEntries(rules);
    for (const auto& rule : rules) {
        if (!rule) continue;
        const auto price = prices.findPrice(rule->Contract);
        if (!price) continue;
        controller_.ocoRules().onPrice(
            rule->Contract, {price->getLastPrice(), price->getBestBid(), price->getBestAsk()});
    }
}

void MainUXMessageHub::onOrderUpdate(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) {
    if (order) controller_.ocoRules().onOrderUpdate(*order);
    // A window may report its own closing while it handles the update: walk a copy.
    const std::vector<std::shared_ptr<IOrderProgressReportFrm>> windows(progressWindows_.begin(),
                                                                        progressWindows_.end());
    for (const auto& window : windows) {
        if (std::find(progressWindows_.begin(), progressWindows_.end(), window) ==
            progressWindows_.end())
            continue;
        if (window->OnOrderUpdate(order)) {
            dropProgressWindow(window);
            return;
        }
    }
    const std::uint64_t now = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    unmatched_.remove_if([now](const RecentUpdate& u) { return now - u.atMs > kUnmatchedKeepMs; });
    if (unmatched_.size() == kUnmatchedKeep) unmatched_.pop_front();
    unmatched_.push_back({order, now});
}

void MainUXMessageHub::closeProgressWindow(WindowHandle handle) {
    for (const auto& window : progressWindows_) {
        if (window->GetSafeHwnd() == handle) {
            dropProgressWindow(std::shared_ptr<IOrderProgressReportFrm>(window));
            return;
        }
    }
}

void MainUXMessageHub::onOrderWithdrawn(const api::IOrderDetail& order) {
    std::shared_ptr<const AgentExecutor::PendingAmend> amend;
    if (executor_.takePendingAmendFor(order, amend) != 0 || !amend) return;
    const std::int32_t total = ToOptional(order.getInteger3()).value_or(0);
    const std::int32_t done = ToOptional(order.getInteger4()).value_or(0);
    // A fully filled order has nothing left to re-input.
    const std::int32_t open = done < total ? total - done : 0;
    const std::int32_t quantity =
        amend->quantity && *amend->quantity < open ? *amend->quantity : open;
    if (quantity <= 0 || amends_ == nullptr) return;
    amends_->SendPendingAmend(amend->order, amend->price, amend->limitPrice, quantity);
}

int MainUXMessageHub::toggleNavigator() {
    const int bitmap = navigatorShown_ ? kBitmapNavigatorHidden : kBitmapNavigatorShown;
    navigatorShown_ = !navigatorShown_;
    controller_.popups().showNavigatorFrm(navigatorShown_);
    return bitmap;
}

}  // namespace dorvane::vexa::frontend
