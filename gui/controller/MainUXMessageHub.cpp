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

// The number of the order a request made: a successful local place answers with it.
std::wstring PlacedOrderNumber(const OrderPlacedResult& result) {
    if (!ToOptional(result.getSuccess()).value_or(false)) return {};
    const std::int32_t code = ToOptional(result.getCode()).value_or(0);
    return code > 0 ? std::to_wstring(code) : std::wstring();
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
    const bool success = ToOptional(result.getSuccess()).value_or(false);
    const bool unknown = AnswerUnknown(result);
    // A foreign place answers 1 for success, not a number.
    std::wstring number;
    if (order) {
        const auto agent = executor_.getAgent();
        if (RequestIsLocal(agent.Get(), *order)) number = PlacedOrderNumber(result);
    }
    NoteAnswer(result, number);
    if (order && order->getAction() == kRequestCancel)
        onAmendCancelAnswered(order, success, unknown, NotSentLinkDown(result));
    if (order && order->getAction() == kRequestReinput) {
        // Kept back by the lost link: it goes once the link is back, nothing to try again.
        if (onReinputAnswered(*order, NotSentLinkDown(result))) return;
    }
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
    if (unknown) {
        followUnanswered(order, rules, wantsWindow);
        return;
    }
    if (!wantsWindow) return;
    auto window = makeProgress_(order, success);
    if (!window) return;
    window->ShowWindow(kSwShowNormal);
    progressWindows_.push_back(window);
    if (!success) return;
    // A recovery finds its order by the ledger's settle: by the number a local place answered,
    // else (a foreign place answers none) among the orders entered since it was sent.
    SentRequest sent = SentFor(order);
    sent.number = number;
    sent.reached = true;
    followed_.Add(window.get(), sent, false);
    // Its reply may have been handled already. Only the ledger's rule tells that reply apart
    // from an earlier look-alike order's fill or an amend's re-input.
    const std::uint64_t now = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    for (auto it = unmatched_.begin(); it != unmatched_.end(); ++it) {
        if (now - it->atMs > kUnmatchedKeepMs || !it->order) continue;
        if (sent.number.empty() && !sent.listedKnown) continue;
        if (!MayBeRequestsOrder(sent, *it->order)) continue;
        if (window->OnOrderUpdate(it->order)) {
            unmatched_.erase(it);
            dropProgressWindow(window);
            return;
        }
    }
}

SentRequest MainUXMessageHub::SentFor(const qmx::ZqSharedPtrT<api::ISingleOrder>& order) const {
    if (const LedgerEntry* entry = Requests().Find(order.Get())) return entry->sent;
    // Not noted at its send: any look-alike may be an earlier order, and none is taken for it.
    const auto agent = executor_.getAgent();
    SentRequest sent = DescribeSentRequest(*order, RequestIsLocal(agent.Get(), *order), {});
    sent.listedKnown = false;
    return sent;
}

void MainUXMessageHub::tellLinkDown() {
    // After this event, and one box for a burst of such failures (rules that fire on prices).
    if (*linkDownTold_) return;
    *linkDownTold_ = true;
    ShowMessageLater(LoadLocalizedString(kTextGatewayLinkDown),
                     [told = linkDownTold_] { *told = false; });
}

void MainUXMessageHub::followUnanswered(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                                        bool rules, bool window) {
    // The books settle it at the next answered recovery; with the link up (the call timed out)
    // nothing else would start one.
    const auto agent = executor_.getAgent();
    const bool linkUp = executor_.gatewayUp();
    if (agent && linkUp) agent->recoverOrders(true);
    const LedgerEntry* entry = order ? Requests().Find(order.Get()) : nullptr;
    // Up again by now, but down since the send: the answer was lost with the link.
    const bool linkHeld = linkUp && !(linkDownAtMs_ && entry && *linkDownAtMs_ > entry->sentAtMs);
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
    // Says what is true: the link was lost, or the server did not answer in time.
    progress->ShowStatusText(
        LoadLocalizedString(linkHeld ? kTextOrderNoAnswerInTime : kTextOrderNotConfirmed));
    progress->ShowWindow(kSwShowNormal);
    progressWindows_.push_back(progress);
    const std::uint64_t now = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    followed_.Add(progress.get(), SentFor(order), true, now + kLateAnswerGraceMs);
    unknownRequests_[progress.get()] = order;
}

void MainUXMessageHub::settleUnknown(const IOrderProgressReportFrm* window) {
    const auto it = unknownRequests_.find(window);
    if (it == unknownRequests_.end()) return;
    Requests().Answer(it->second.Get(), RequestAnswer::kSettled);
    unknownRequests_.erase(it);
}

void MainUXMessageHub::dropProgressWindow(const std::shared_ptr<IOrderProgressReportFrm>& window) {
    const auto it = std::find(progressWindows_.begin(), progressWindows_.end(), window);
    if (it == progressWindows_.end()) return;
    progressWindows_.erase(it);
    followed_.Remove(window.get());
    unknownRequests_.erase(window.get());
    window->DestroyWindow();
}

void MainUXMessageHub::onStopOrderPlaced(const OrderPlacedResult& result) {
    NoteAnswer(result, {});
    controller_.ocoRules().onOrderPlaced(result);
}

void MainUXMessageHub::NoteAnswer(const OrderPlacedResult& result, const std::wstring& number) {
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    result.getOrder(std::addressof(order));
    if (!order) return;
    const bool success = ToOptional(result.getSuccess()).value_or(false);
    Requests().Answer(order.Get(),
                      success                 ? RequestAnswer::kAccepted
                      : AnswerUnknown(result) ? RequestAnswer::kUnknown
                                              : RequestAnswer::kRefused,
                      number);
}

void MainUXMessageHub::onOrderRecovery(bool answered) {
    controller_.ocoRules().onOrdersRecovered(answered);
    if (!answered) return;
    if (executor_.gatewayUp())
        for (const auto& [amend, open] : std::exchange(heldAmends_, {})) sendAmend(amend, open);
    const auto agent = executor_.getAgent();
    if (agent) settleAmendsFromBooks(BookedOrders(*agent, true), BookedOrders(*agent, false));
    // A decision's answer never reaches the program: the books tell it was carried out.
    if (agent && Requests().AwaitsDecisions())
        Requests().SettleDecisions(BookedOrders(*agent, true));
    if (!agent || (followed_.empty() && !Requests().AnyCarried())) return;
    // The server holds the order: its request was answered, whatever became of the reply. Each
    // listed order answers one window, the oldest that the ledger's settle ties it to.
    const auto local = BookedOrders(*agent, true);
    const auto foreign = BookedOrders(*agent, false);
    settleCarried(local, foreign);
    std::set<std::wstring> taken;
    const std::uint64_t now = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    const auto accepts = [this](const void* key, const Settlement& held) {
        for (const auto& window : progressWindows_)
            if (window.get() == key) return window->OnOrderUpdate(held.order);
        return false;
    };
    for (const WaitingSettlement& settled : followed_.Settle(local, foreign, taken, now, accepts)) {
        const auto it =
            std::find_if(progressWindows_.begin(), progressWindows_.end(),
                         [&settled](const auto& window) { return window.get() == settled.key; });
        if (it == progressWindows_.end()) continue;
        const Settled outcome = settled.settlement.outcome;
        // Held: its request was answered, whatever became of the answer; the order panel tells
        // a fill the recovery brought, once.
        if (outcome == Settled::kChecking) continue;
        // Told: held (its window closes), not reached, or ambiguous.
        settleUnknown(it->get());
        if (outcome == Settled::kHeld) {
            dropProgressWindow(std::shared_ptr<IOrderProgressReportFrm>(*it));
            continue;
        }
        (*it)->ShowStatusText(LoadLocalizedString(FollowedRequests::StatusTextId(outcome)));
    }
}

void MainUXMessageHub::settleCarried(const OrderRecords& local, const OrderRecords& foreign) {
    tellCarried(Requests().SettleCarried(local, foreign, kLateAnswerGraceMs));
    // Stop order requests are told by their accounts' stop list.
    const auto agent = executor_.getAgent();
    carriedStopAccounts_ = Requests().CarriedStopAccounts();
    if (!agent || carriedStopAccounts_.empty()) return;
    std::wstring text;
    for (const std::wstring& account : carriedStopAccounts_)
        text += (text.empty() ? L"" : L"','") + account;
    if (agent->queryStopOrders(true, false, text.c_str(), kCarriedStopQueryCookie) != 0)
        carriedStopAccounts_.clear();
}

std::wstring CarriedOutcomeText(const CarriedSettlement& c) {
    int id = kTextCarriedAmbiguous;
    std::wstring number = c.number;
    switch (c.state) {
        case CarriedState::kPlaced: {
            // The library lists a fully filled order by its fills alone.
            const Settlement& s = c.settlement;
            const bool filled = s.order && (TextOrEmpty(s.order->getOrderNumber()) != s.identity ||
                                            TextOrEmpty(s.order->getStatus()) == kBooksDone);
            id = filled ? kTextCarriedFilled : kTextCarriedHeld;
            break;
        }
        case CarriedState::kNotReached:
            id = c.sent.action == kRequestPlaceStop ? kTextCarriedStopNotPlaced
                                                    : kTextCarriedNotReached;
            break;
        case CarriedState::kAmbiguous:
            id = kTextCarriedAmbiguous;
            break;
        case CarriedState::kWorking:
            id = kTextCarriedOrderWorking;
            break;
        case CarriedState::kWithdrawn:
            id = kTextCarriedOrderWithdrawn;
            break;
        case CarriedState::kFilled:
            id = kTextCarriedOrderFilled;
            break;
        case CarriedState::kRejected:
            id = kTextCarriedOrderRejected;
            break;
        case CarriedState::kAwaiting:
            id = kTextCarriedOrderAwaiting;
            break;
        case CarriedState::kNotListed:
            id = kTextCarriedOrderNotListed;
            break;
        case CarriedState::kStopStanding:
            id = kTextCarriedStopStanding;
            break;
        case CarriedState::kStopFired:
            id = kTextCarriedStopFired;
            break;
        case CarriedState::kStopWithdrawn:
            id = kTextCarriedStopWithdrawn;
            break;
        case CarriedState::kStopGone:
            id = kTextCarriedStopGone;
            break;
        case CarriedState::kStopsAlike:
            id = kTextCarriedStopsAlike;
            number.clear();
            for (const std::wstring& stop : c.stops)
                number += (number.empty() ? L"" : L", ") + stop;
            break;
    }
    std::wstring text = LoadLocalizedString(id);
    if (const auto at = text.find(L"%1"); at != std::wstring::npos) text.replace(at, 2, number);
    // Nothing of an earlier run is sent again: an amend's new price stays unplaced.
    if (c.sent.action == kRequestCancel && c.sent.amend)
        text += LoadLocalizedString(kTextCarriedAmendNotPlaced);
    return text;
}

void MainUXMessageHub::tellCarried(const std::vector<CarriedSettlement>& told) {
    if (told.empty()) return;
    std::wstring text = LoadLocalizedString(kTextCarriedSettled);
    for (const CarriedSettlement& c : told) text += L"\n" + c.line + L": " + CarriedOutcomeText(c);
    ShowMessageLater(text);
}

bool MainUXMessageHub::anyUnknown() const {
    return followed_.AnyUnknown() || Requests().AnyCarried() || controller_.ocoRules().anyUnknown();
}

void MainUXMessageHub::onGatewayState(bool up, bool sessionEnded) {
    controller_.ocoRules().onGatewayLink(up);
    if (up) return;
    // An amend outlives a lost link: its cancel may have withdrawn the order, and only that
    // cancel's answer or the books decide whether its new price goes. A session the gateway
    // ended brings nothing back.
    if (sessionEnded) {
        executor_.clearPendingAmends();
        heldAmends_.clear();
        sentAmends_.clear();
    }
    linkDownAtMs_ = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    // A window that waits for its lost answer: the link went down before it came.
    for (const auto& window : progressWindows_)
        if (unknownRequests_.count(window.get()) != 0)
            window->ShowStatusText(LoadLocalizedString(kTextOrderNotConfirmed));
}

void MainUXMessageHub::onStopOrderResult(const StopOrderQueryResult& result) {
    if (result.getCookie() == kCarriedStopQueryCookie) {
        const auto accounts = std::exchange(carriedStopAccounts_, {});
        // Unanswered: the next answered recovery asks again.
        if (!ToOptional(result.getSuccess()).value_or(false)) return;
        StopRecords stops;
        for (std::uint32_t i = 0; i < result.count(); ++i) {
            qmx::ZqSharedPtrT<api::IStopOrderDetail> stop;
            if (result.item(i, std::addressof(stop)) == 0 && stop) stops.push_back(stop);
        }
        tellCarried(Requests().SettleCarriedStops(accounts, stops, kLateAnswerGraceMs));
        return;
    }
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
    if (order) {
        Requests().SettleDecisions({order});
        controller_.ocoRules().onOrderUpdate(*order);
    }
    // A window may report its own closing while it handles the update: walk a copy.
    const std::vector<std::shared_ptr<IOrderProgressReportFrm>> windows(progressWindows_.begin(),
                                                                        progressWindows_.end());
    for (const auto& window : windows) {
        if (std::find(progressWindows_.begin(), progressWindows_.end(), window) ==
            progressWindows_.end())
            continue;
        // A request whose answer never came has no number to tell its own reply from a
        // look-alike's entered meanwhile: only the books at a recovery settle it.
        if (unknownRequests_.count(window.get()) != 0) continue;
        if (window->OnOrderUpdate(order)) {
            settleUnknown(window.get());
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
    const LedgerEntry* cancel = amend->cancel ? Requests().Find(amend->cancel.Get()) : nullptr;
    switch (cancel ? cancel->answer : RequestAnswer::kAccepted) {
        case RequestAnswer::kAccepted:
            sendAmend(*amend, open);
            return;
        case RequestAnswer::kRefused:
            return;
        case RequestAnswer::kWaiting:
            // The withdrawal's reply came before the cancel's answer: that answer decides, and
            // lost, whose withdrawal the record names.
            withdrawnOpen_[amend->cancel.Get()] = {open, WithdrawnByItsCancel(order, *amend),
                                                   NotOursText(order)};
            executor_.queuePendingAmend(amend->order, amend->price, amend->limitPrice,
                                        amend->quantity, amend->cancel);
            return;
        case RequestAnswer::kUnknown:
        case RequestAnswer::kSettled:
            break;
    }
    // Its cancel was never answered: the books decide whether this withdrawal was its.
    if (WithdrawnByItsCancel(order, *amend)) {
        sendAmend(*amend, open);
        return;
    }
    tellAmendNotSent(NotOursText(order));
}

bool MainUXMessageHub::WithdrawnByItsCancel(const api::IOrderDetail& order,
                                            const AgentExecutor::PendingAmend& amend) const {
    // Withdrawn by another login (a dealer), or by another cancel the program sent since: not
    // the amend's.
    if (TextOrEmpty(order.getText10()) != executor_.getLoginId()) return false;
    const LedgerEntry* own = Requests().Find(amend.cancel.Get());
    return own != nullptr && !Requests().LaterCancelOf(*own);
}

int MainUXMessageHub::NotOursText(const api::IOrderDetail& order) const {
    return TextOrEmpty(order.getText10()) != executor_.getLoginId()
               ? kTextAmendWithdrawnByOther
               : kTextAmendWithdrawnByLaterCancel;
}

void MainUXMessageHub::onAmendCancelAnswered(const qmx::ZqSharedPtrT<api::ISingleOrder>& cancel,
                                             bool accepted, bool unknown, bool linkDown) {
    const std::wstring number = TextOrEmpty(cancel->getOrderNumber());
    std::shared_ptr<const AgentExecutor::PendingAmend> amend;
    if (number.empty() || executor_.takePendingAmend(number, amend) != 0 || !amend) return;
    if (amend->cancel.Get() != cancel.Get()) {
        // Another cancel of the order (the trader's own): the amend stays with its own.
        executor_.queuePendingAmend(amend->order, amend->price, amend->limitPrice, amend->quantity,
                                    amend->cancel);
        return;
    }
    const auto seen = withdrawnOpen_.find(cancel.Get());
    const std::optional<EarlyWithdrawal> early =
        seen != withdrawnOpen_.end() ? std::optional(seen->second) : std::nullopt;
    if (seen != withdrawnOpen_.end()) withdrawnOpen_.erase(seen);
    if (!accepted && !unknown) {
        // Refused (or not sent for the link): nothing withdrew the order, and the new price must
        // never go on a later withdrawal.
        if (!linkDown) tellAmendNotSent();
        return;
    }
    if (early) {
        // The order's withdrawal came first. Accepted, the new price goes. Unknown, the answer
        // may have been lost with the link before the view heard of the loss: it goes after the
        // next answered recovery, which an unknown answer starts, on a link that can carry it,
        // but only when the withdrawal's record named the program: a dealer's is not the amend's.
        if (accepted) {
            sendAmend(*amend, early->open);
        } else if (early->ours) {
            holdAmend(*amend, early->open);
        } else {
            Requests().SettleIfUnknown(cancel.Get());
            tellAmendNotSent(early->notOursText);
        }
        return;
    }
    executor_.queuePendingAmend(amend->order, amend->price, amend->limitPrice, amend->quantity,
                                amend->cancel);
}

void MainUXMessageHub::sendAmend(const AgentExecutor::PendingAmend& amend, std::int32_t open) {
    const std::int32_t quantity = amend.quantity && *amend.quantity < open ? *amend.quantity : open;
    if (quantity <= 0 || amends_ == nullptr) return;
    if (!executor_.gatewayUp()) {
        // The order is withdrawn; the new price goes once the link is back and the books read.
        holdAmend(amend, open);
        return;
    }
    sentAmends_.push_back({amend, open, amend.price.value_or(0), quantity});
    if (amends_->SendPendingAmend(amend.order, amend.price, amend.limitPrice, quantity) == 0)
        return;
    sentAmends_.pop_back();
    // Not handed over: a link lost meanwhile carries it later, anything else never will.
    if (!executor_.gatewayUp()) {
        holdAmend(amend, open);
        return;
    }
    Requests().SettleIfUnknown(amend.cancel.Get());
}

bool MainUXMessageHub::onReinputAnswered(const api::ISingleOrder& reinput, bool linkDown) {
    const std::wstring contract = TextOrEmpty(reinput.getContractCode());
    const double price = ToOptional(reinput.getPrice()).value_or(0);
    const std::int32_t quantity =
        static_cast<std::int32_t>(ToOptional(reinput.getQuantity()).value_or(0));
    const auto it = std::find_if(sentAmends_.begin(), sentAmends_.end(), [&](const SentAmend& a) {
        return a.quantity == quantity && a.price == price && a.amend.order &&
               TextOrEmpty(a.amend.order->getContractCode()) == contract;
    });
    if (it == sentAmends_.end()) return false;
    const SentAmend sent = *it;
    sentAmends_.erase(it);
    if (linkDown) {
        // The order is withdrawn: the new price waits for the link and the books, its cancel
        // still named at exit when its answer was lost.
        holdAmend(sent.amend, sent.open);
        return true;
    }
    // Gone out: the books showed its cancel's withdrawal, the cancel is no longer unknown.
    Requests().SettleIfUnknown(sent.amend.cancel.Get());
    return false;
}

void MainUXMessageHub::settleAmendsFromBooks(const OrderRecords& local,
                                             const OrderRecords& foreign) {
    const std::uint64_t now = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    for (const auto& amend : executor_.pendingAmends()) {
        const LedgerEntry* cancel = amend->cancel ? Requests().Find(amend->cancel.Get()) : nullptr;
        if (cancel == nullptr || cancel->answer != RequestAnswer::kUnknown || !amend->order)
            continue;
        const std::wstring number = TextOrEmpty(amend->order->getOrderNumber());
        qmx::ZqSharedPtrT<api::IOrderDetail> own;
        bool fills = false;
        for (const auto& record : cancel->sent.local ? local : foreign) {
            if (!record) continue;
            if (TextOrEmpty(record->getOrderNumber()) == number)
                own = record;
            else if (OrderIdentity(*record) == number)
                fills = true;
        }
        // The library lists a fully filled order by its fills alone.
        const std::wstring status = own ? TextOrEmpty(own->getStatus()) : std::wstring();
        const bool filled = own ? status == kBooksDone : fills;
        if (!own && !filled) continue;
        // Withdrawn, its reply lost too: the record tells whose withdrawal it was.
        if (status == kBooksWithdrawn) {
            onOrderWithdrawn(*own);
            continue;
        }
        // Filled, nothing is left to withdraw or re-input, grace or not; still working past the
        // grace, its cancel never reached the server. Either way no later withdrawal of the
        // order (the trader's own Cancel, a dealer's) may place it.
        if (!filled && (status == kBooksRejected || now - cancel->sentAtMs <= kLateAnswerGraceMs))
            continue;
        std::shared_ptr<const AgentExecutor::PendingAmend> taken;
        if (executor_.takePendingAmend(number, taken) != 0) continue;
        Requests().SettleIfUnknown(amend->cancel.Get());
        tellAmendNotSent(filled ? kTextAmendOrderFilled : kTextAmendNotReached);
    }
}

void MainUXMessageHub::holdAmend(const AgentExecutor::PendingAmend& amend, std::int32_t open) {
    heldAmends_.push_back({amend, open});
    // An exit before the link's return loses the new price: named then, and told at the next
    // start from the books, as an amend whose cancel's answer was lost.
    const LedgerEntry* cancel = amend.cancel ? Requests().Find(amend.cancel.Get()) : nullptr;
    if (cancel != nullptr && cancel->answer == RequestAnswer::kAccepted)
        Requests().Answer(amend.cancel.Get(), RequestAnswer::kUnknown);
}

void MainUXMessageHub::tellAmendNotSent(int text) {
    ShowMessageLater(LoadLocalizedString(text));
}

int MainUXMessageHub::toggleNavigator() {
    const int bitmap = navigatorShown_ ? kBitmapNavigatorHidden : kBitmapNavigatorShown;
    navigatorShown_ = !navigatorShown_;
    controller_.popups().showNavigatorFrm(navigatorShown_);
    return bitmap;
}

}  // namespace dorvane::vexa::frontend
