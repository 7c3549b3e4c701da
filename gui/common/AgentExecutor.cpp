/*
 * Joins the trading agent to the program's windows: it loads the agent through the foundation,
 * passes itself to it as the event receiver, and turns the agent's callbacks into window messages
 * sent by the router. A callback goes either to the subscribed windows whose mask holds the
 * event's bit, or to the main window, and in a few cases to both. Results mostly travel as bare
 * pointers in the message parameters, which works because those messages are sent and not posted.
 * One mutex guards the subscriber table, the pending amends, the relogin refusal and the task
 * manager. Calls that need the agent answer kErrNotReady until startup has succeeded.
 */
#include "gui/common/AgentExecutor.h"

#include <cwctype>
#include <memory>
#include <vector>

#include "framework/Foundation.h"
#include "gui/common/ApiViews.h"
#include "gui/common/DebugTrace.h"
#include "gui/common/MessageExportReplay.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/TaskManager.h"
#include "gui/common/TextCase.h"

#ifndef VEXA_PRODUCT_VERSION
#define VEXA_PRODUCT_VERSION ""
#endif

namespace dorvane::vexa::frontend {

namespace {

// Besides a missing agent, this code stands for a call that reported success but handed back no
// object.
constexpr int kErrNotReady = api::kErrNotReady;
constexpr int kErrNotFound = api::kErrNotFound;

// Puts the object's address in wParam without adding a reference. It holds only while the caller's
// smart pointer lives, so use it with a blocking send and never with postMessage.
template <typename T>
WParam Borrowed(const qmx::ZqSharedPtrT<T>& object) {
    return reinterpret_cast<WParam>(object.Get());
}
template <typename T>
LParam BorrowedL(const qmx::ZqSharedPtrT<T>& object) {
    return reinterpret_cast<LParam>(object.Get());
}
// The receiver gets the string's own buffer, so it must copy the text if it needs it after its
// handler returns.
WParam TextParam(const std::wstring& text) {
    return reinterpret_cast<WParam>(text.c_str());
}

// A present text that is neither empty nor "0": an order's real reference number.
bool IsRealReference(const api::OptionalText& reference) {
    // Building a std::wstring from a null pointer is undefined, so presence and pointer are both
    // tested first.
    if (!reference.HasValue() || reference.value == nullptr) return false;
    const std::wstring text = reference.value;
    // Only the exact text "0" counts as no reference: "0" and "" give false, while "00" or "1024"
    // give true.
    return !text.empty() && text != L"0";
}

// Adapts the accessor to the replay's sink interface. It keeps a plain reference, so the accessor
// has to outlive the sink; replayMessageExport holds both on its stack for the whole replay.
class AccessorSink final : public ReplaySink {
public:
    explicit AccessorSink(api::IAccessor& accessor) : accessor_(accessor) {}
    void deliver(const char* command, const char* data, int size) override {
        accessor_.deliver(command, data, size);
    }

private:
    api::IAccessor& accessor_;
};

}  // namespace

std::wstring GetProductVersion() {
    const char* version = VEXA_PRODUCT_VERSION;
    // Widens each char on its own and decodes no multi-byte text, so the version macro should stay
    // plain ASCII.
    return std::wstring(version, version + std::char_traits<char>::length(version));
}

void CopyProductVersion(StartOptions& options, const std::wstring& version) {
    // The capacity is counted in char16_t units and not bytes: a field of 64 bytes gives 32. The
    // sizeof is right only while productVersion is an array member; for a pointer it would measure
    // the pointer.
    constexpr std::size_t kUnits = sizeof(options.productVersion) / sizeof(char16_t);
    CopyToUtf16Field(options.productVersion, kUnits, version);
}

// The table exists from the start, so taking a snapshot or copying the table needs no null test.
AgentExecutor::AgentExecutor(MessageRouter& router)
    : router_(router), subscribers_(std::make_shared<SubscriberTable>()) {}

AgentExecutor::~AgentExecutor() {
    // Harmless after an explicit shutdown, since the second call returns at once.
    shutdown();
}

int AgentExecutor::startup(StartOptions& options) {
    return startup(options, &qmx::tbx::ZqQueryFoundationFactory);
}

// Works as a chain in which each step yields what the next one needs: factory, foundation,
// component, agent factory, agent. The first failure is traced and its code returned. The query is
// a parameter so that a caller can supply another source of foundations.
int AgentExecutor::startup(StartOptions& options, FoundationFactoryQuery query) {
    // Kept for enableSubscription, which runs later and no longer has the options.
    subscriptionInterval_ = options.subscriptionInterval;

    qmx::ZqSharedPtrT<qmx::tbx::IFoundationFactory> foundations;
    int rc = query(&foundations);
    if (rc != 0 || !foundations) {
        if (rc == 0) rc = kErrNotReady;
        DebugPrintfW(L"ZqQueryFoundationFactory failed. retcode:%x", static_cast<unsigned>(rc));
        return rc;
    }
    rc = foundations->CreateFoundation(0, "VEXAApi", nullptr, &foundation_);
    if (rc != 0 || !foundation_) {
        if (rc == 0) rc = kErrNotReady;
        DebugPrintfW(L"CreateFoundation failed. retcode:%x", static_cast<unsigned>(rc));
        return rc;
    }
    rc = foundation_->RegisterComponent("VEXAApi", 0, "VEXAApi.dll", nullptr);
    if (rc != 0) {
        DebugPrintfW(L"RegisterComponent json failed. retcode:%x", static_cast<unsigned>(rc));
        return rc;
    }
    qmx::ZqSharedPtrT<qmx::IObjectFactory> factory;
    rc = foundation_->LoadFactory("VEXAApi", 0, &factory);
    // The cast of a null pointer gives null, so a failed load and a factory of another type both
    // leave agents null. A failed load keeps its own code; only the second case needs
    // kErrNotReady. The pointer is borrowed from factory, which must stay in scope until the agent
    // is made.
    auto* agents = dynamic_cast<api::IAgentFactory*>(factory.Get());
    if (rc == 0 && agents == nullptr) rc = kErrNotReady;
    if (rc != 0) {
        DebugPrintfW(L"LoadFactory failed. retcode:%x", static_cast<unsigned>(rc));
        return rc;
    }
    // Has to come before createAgent, which receives these options. The caller's structure is
    // changed by it.
    CopyProductVersion(options, GetProductVersion());

    qmx::ZqSharedPtrT<api::IAgent> agent;
    rc = agents->createAgent(&options, this, std::addressof(agent));
    if (rc == 0 && !agent) rc = kErrNotReady;
    if (rc != 0) {
        DebugPrintfW(L"createAgent failed. retcode:%x", static_cast<unsigned>(rc));
        return rc;
    }
    // Set only once creation has succeeded, so the methods that test agent_ don't meet a half-made
    // one.
    agent_ = agent;
    api::IAppLogger* logger = nullptr;
    agent_->getLogger(&logger);
    logger_ = logger;
    auto tasks = std::make_shared<AppTaskManager>(agent_);
    // The manager is built before the lock is taken and only published under it, because
    // getTaskManager may be called from another thread.
    std::lock_guard lock(mutex_);
    taskManager_ = std::move(tasks);
    return 0;
}

void AgentExecutor::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    DebugTraceW(L"Executor::shutdown begin");
    // The notification thread may be blocked sending to the GUI thread, which is about to wait
    // for that thread in IAgent::shutdown: release it first.
    router_.shutdown();
    // The agent stops before the task manager is emptied, so the tasks outlast the wait for the
    // notification thread.
    if (agent_) agent_->shutdown(0);
    std::shared_ptr<AppTaskManager> tasks;
    {
        std::lock_guard lock(mutex_);
        // Moved out under the lock and cleared after it is released, so clear() doesn't run with
        // mutex_ held. From here on getTaskManager returns null.
        tasks = std::move(taskManager_);
    }
    if (tasks) tasks->clear();
    DebugTraceW(L"Executor::shutdown end");
}

std::shared_ptr<ITaskManager> AgentExecutor::getTaskManager() const {
    std::lock_guard lock(mutex_);
    // Null before startup and after shutdown. The caller shares ownership, so a manager it already
    // holds stays alive through a shutdown.
    return taskManager_;
}

int AgentExecutor::connect(int networkIndex) {
    return agent_ ? agent_->connect(networkIndex) : kErrNotReady;
}

int AgentExecutor::enableSubscription() {
    if (!agent_) return kErrNotReady;
    // The login id and the port choice are read here, so they must be set before this call.
    const int rc = agent_->enableSubscription(loginId_.c_str(), usePort80_, subscriptionInterval_);
    // A second start is no failed one.
    messagingStarted_ = rc == 0 || rc == api::kErrAlreadyInitialized;
    // The code goes back unchanged: a second start returns kErrAlreadyInitialized although
    // messagingStarted_ is true.
    return rc;
}

int AgentExecutor::replayMessageExport(const std::wstring& userId) {
    if (!agent_) return kErrNotReady;
    qmx::ZqSharedPtrT<api::IAccessor> accessor;
    const int rc = agent_->createAccessor(userId.c_str(), std::addressof(accessor));
    if (rc != 0) return rc;
    if (!accessor) return kErrNotReady;
    AccessorSink sink(*accessor);
    // Only a positive result of the replay counts as success; zero or less becomes kErrNotReady.
    return ReplayMessageExport(sink) > 0 ? 0 : kErrNotReady;
}

bool AgentExecutor::isLoginId(const std::wstring& text) const {
    return EqualsIgnoringCase(text, loginId_);
}

// ---- subscriptions

int AgentExecutor::subscribe(WindowHandle window, unsigned mask) {
    std::lock_guard lock(mutex_);
    // The table is replaced and not edited: a copy is changed and then swapped in. A delivery
    // walking an earlier snapshot is therefore not disturbed by windows that come or go meanwhile.
    auto table = std::make_shared<SubscriberTable>(*subscribers_);
    table->emplace(window, mask);  // a window already there keeps its first mask
    subscribers_ = std::move(table);
    return 0;
}

// A delivery that took its snapshot earlier may still address this window after the call returns.
// An unknown window is ignored.
void AgentExecutor::unsubscribe(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto table = std::make_shared<SubscriberTable>(*subscribers_);
    table->erase(window);
    subscribers_ = std::move(table);
}

std::shared_ptr<const AgentExecutor::SubscriberTable> AgentExecutor::snapshotSubscribers() const {
    std::lock_guard lock(mutex_);
    return subscribers_;
}

// Picks the windows from a snapshot and sends with mutex_ released, so a handler may subscribe,
// unsubscribe or queue an amend without deadlock. With mask 5, bit 4 is delivered (5 & 4 is 4) and
// bit 2 is not (5 & 2 is 0). Windows found in skip are left out whatever their mask.
void AgentExecutor::deliver(unsigned bit, unsigned message, WParam wParam, LParam lParam,
                            const SubscriberTable* skip) {
    if (closing_.load()) return;
    const auto table = snapshotSubscribers();
    std::vector<WindowHandle> windows;
    windows.reserve(table->size());
    for (const auto& [window, mask] : *table)
        if ((mask & bit) != 0 && (skip == nullptr || skip->count(window) == 0))
            windows.push_back(window);
    router_.sendToWindows(windows, message, wParam, lParam);
}

// Doesn't test closing_, unlike deliver; callers that must stay quiet during closing test it
// themselves.
LResult AgentExecutor::sendToMain(unsigned message, WParam wParam, LParam lParam) {
    return router_.sendMessage(mainWindow_.load(), message, wParam, lParam);
}

// ---- broadcasts

void AgentExecutor::broadcastAccountChanged(const std::wstring& account) {
    deliver(kEventAccountChanged, WM_VEXA_ACCOUNT_CHANGED, TextParam(account), kAccountSettled);
}

void AgentExecutor::broadcastAccountTyped(const std::wstring& text) {
    // Same event and message as a settled account; only lParam tells the receiver that the text is
    // still being typed.
    deliver(kEventAccountChanged, WM_VEXA_ACCOUNT_CHANGED, TextParam(text), kAccountTyped);
}

void AgentExecutor::broadcastSettingsChanged(int kind) {
    deliver(kEventSettingsChanged, WM_VEXA_SETTINGS_CHANGED, static_cast<WParam>(kind), 0);
}

// The caller passes a snapshot taken earlier, and only windows subscribed since then are told.
// With A and B in known and A, B and C subscribed now, C alone gets the message.
void AgentExecutor::broadcastAccountChangedToNewcomers(const SubscriberTable& known,
                                                       const std::wstring& account) {
    deliver(kEventAccountChanged, WM_VEXA_ACCOUNT_CHANGED, TextParam(account), 0, &known);
}

void AgentExecutor::broadcastSettingsChangedToNewcomers(const SubscriberTable& known, int kind) {
    deliver(kEventSettingsChanged, WM_VEXA_SETTINGS_CHANGED, static_cast<WParam>(kind), 0, &known);
}

void AgentExecutor::broadcastHotKey(WParam virtualKey, LParam keyData) {
    deliver(kEventHotKey, WM_VEXA_HOTKEY, virtualKey, keyData);
}

void AgentExecutor::broadcastOrdersRecovered() {
    deliver(kEventOrdersRecovered, WM_VEXA_ORDERS_RECOVERED, 0, 0);
}

// Posted, so the caller doesn't wait for the windows. That is possible because the message carries
// a plain number; a borrowed pointer could be dead by the time it is handled.
void AgentExecutor::postOrderRulesChanged(int kind) {
    if (closing_.load()) return;
    const auto table = snapshotSubscribers();
    for (const auto& [window, mask] : *table)
        if ((mask & kEventOrderRulesChanged) != 0)
            router_.postMessage(window, WM_VEXA_ORDER_RULES_CHANGED, static_cast<WParam>(kind), 0);
}

// ---- main-view notices

void AgentExecutor::notifyMainContractSelected(const std::wstring& code) {
    sendToMain(WM_VEXA_MAIN_SELECT_CONTRACT, TextParam(code), 0);
}
void AgentExecutor::notifyMainContractPrice(const std::wstring& text, int choice) {
    sendToMain(WM_VEXA_MAIN_SELECT_CONTRACT_PRICE, TextParam(text), choice);
}
// Shares its message with onOrderReply, where wParam is an order pointer and not a window handle.
// The main window must look at lParam before it interprets wParam.
void AgentExecutor::notifyMainOrderUpdated(WindowHandle closedProgressWindow) {
    sendToMain(WM_VEXA_MAIN_ORDER_UPDATED, static_cast<WParam>(closedProgressWindow),
               kMainOrderUpdatedProgressClosed);
}
void AgentExecutor::notifyMainRequestQuote(const std::wstring& code) {
    sendToMain(WM_VEXA_MAIN_REQUEST_QUOTE, TextParam(code), 0);
}
void AgentExecutor::notifyMainDoneWizardClosed(WindowHandle window) {
    sendToMain(WM_VEXA_DONE_WIZARD_CLOSED, static_cast<WParam>(window), 0);
}
void AgentExecutor::notifyMainOCOWizardClosed(WindowHandle window) {
    sendToMain(WM_VEXA_OCO_WIZARD_CLOSED, static_cast<WParam>(window), 0);
}
void AgentExecutor::notifyMainDonePositionClosed(WindowHandle window) {
    sendToMain(WM_VEXA_DONE_POSITION_CLOSED, static_cast<WParam>(window), 0);
}
void AgentExecutor::notifyMainContractInfoClosed(WindowHandle window) {
    sendToMain(WM_VEXA_CONTRACT_INFO_CLOSED, static_cast<WParam>(window), 0);
}
void AgentExecutor::notifyMainWatchDogClosed(WindowHandle window) {
    sendToMain(WM_VEXA_WATCHDOG_CLOSED, static_cast<WParam>(window), 0);
}
void AgentExecutor::notifyMainAccumTradeClosed(WindowHandle window) {
    sendToMain(WM_VEXA_ACCUM_TRADE_CLOSED, static_cast<WParam>(window), 0);
}
void AgentExecutor::notifyMainFastTradeClosed(WindowHandle window) {
    sendToMain(WM_VEXA_FAST_TRADE_CLOSED, static_cast<WParam>(window), 0);
}
void AgentExecutor::notifyMainQuickTradeClosed(WindowHandle window) {
    sendToMain(WM_VEXA_QUICK_TRADE_CLOSED, static_cast<WParam>(window), 0);
}
void AgentExecutor::notifyMainToggleNavigator() {
    sendToMain(WM_VEXA_MAIN_TOGGLE_NAVIGATOR, 0, 0);
}

// ---- pending amends

bool AgentExecutor::queuePendingAmend(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                      std::optional<double> price, std::optional<double> limitPrice,
                                      std::optional<std::int32_t> quantity,
                                      qmx::ZqSharedPtrT<api::ISingleOrder> cancel) {
    if (!order) return false;
    const api::OptionalText number = order->getOrderNumber();
    // The order number is the key under which the amend is found again, so an order without one is
    // refused.
    if (!number.HasValue() || number.value == nullptr || *number.value == L'\0') return false;
    auto entry = std::make_shared<PendingAmend>(
        PendingAmend{order, price, limitPrice, quantity, std::move(cancel)});
    std::lock_guard lock(mutex_);
    // One amend is kept for each order number and the latest wins: queueing a price of 10.5 and
    // then 10.7 leaves only 10.7.
    pendingAmends_[number.value] = std::move(entry);
    return true;
}

// Finds and removes under one lock, so of two callers asking for the same key only one gets the
// amend. When nothing is found, out is left untouched.
int AgentExecutor::takePendingAmend(const std::wstring& key,
                                    std::shared_ptr<const PendingAmend>& out) {
    std::lock_guard lock(mutex_);
    auto it = pendingAmends_.find(key);
    if (it == pendingAmends_.end()) return kErrNotFound;
    out = std::move(it->second);
    pendingAmends_.erase(it);
    return 0;
}

int AgentExecutor::takePendingAmendFor(const api::IOrderDetail& withdrawn,
                                       std::shared_ptr<const PendingAmend>& out) {
    // The order's own number is tried first, then its reference number. If a withdrawn order has
    // number "57" and reference "12" and the amend is queued under "12", the first lookup misses
    // and the second takes it.
    for (const api::OptionalText& key :
         {withdrawn.getOrderNumber(), withdrawn.getReferenceNumber()}) {
        if (!key.HasValue() || key.value == nullptr) continue;
        if (takePendingAmend(key.value, out) == 0) return 0;
    }
    return kErrNotFound;
}

bool AgentExecutor::hasPendingAmend(const std::wstring& key) const {
    std::lock_guard lock(mutex_);
    // The answer can be out of date as soon as the lock is released; takePendingAmend is what
    // settles who gets the amend.
    return pendingAmends_.count(key) != 0;
}

std::vector<std::shared_ptr<const AgentExecutor::PendingAmend>> AgentExecutor::pendingAmends()
    const {
    std::lock_guard lock(mutex_);
    // Copies the shared pointers, so the listed amends stay readable even if they are taken or
    // cleared afterwards.
    std::vector<std::shared_ptr<const PendingAmend>> amends;
    for (const auto& [key, amend] : pendingAmends_) amends.push_back(amend);
    return amends;
}

void AgentExecutor::clearPendingAmends() {
    std::lock_guard lock(mutex_);
    pendingAmends_.clear();
}

// ---- AgentEvent

void AgentExecutor::onGatewayState(bool online, bool forced) {
    // Set only by a forced loss of the connection, and not reset when the gateway comes back
    // online. An unforced loss just lowers gatewayUp_.
    if (!online && forced) sessionEnded_.store(true);
    // Before the windows hear of it: an order they start on the event sees the new state.
    gatewayUp_.store(online);
    deliver(kEventGatewayState, WM_VEXA_GATEWAY_STATE, online ? 1 : 0, forced ? 1 : 0);
}

void AgentExecutor::onReloginRefused(const wchar_t* answer) {
    std::lock_guard lock(mutex_);
    // Copied, so the agent's text isn't needed after the callback; a null answer is stored as
    // empty text.
    reloginRefusal_ = answer != nullptr ? answer : L"";
}

std::wstring AgentExecutor::reloginRefusal() const {
    std::lock_guard lock(mutex_);
    return reloginRefusal_;
}

void AgentExecutor::onMessagingState(bool open) {
    // Stored before the delivery, so a window that asks for the state while handling the event
    // sees the new one.
    messagingState_.store(open ? 1 : 0);
    deliver(kEventMessagingState, WM_VEXA_MESSAGING_STATE, open ? 1 : 0, 0);
}

void AgentExecutor::onLoadProgress(std::int32_t stage) {
    deliver(kEventLoginProgress, WM_VEXA_LOGIN_PROGRESS, static_cast<WParam>(stage), 0);
}

void AgentExecutor::onLoginResult(const qmx::ZqSharedPtrT<UserLoginResult>& result) {
    deliver(kEventLoginResult, WM_VEXA_LOGIN_RESULT, Borrowed(result), 0);
}

void AgentExecutor::onPasswordChangeResult(const qmx::ZqSharedPtrT<PasswordChangeResult>& result) {
    deliver(kEventPasswordChangeResult, WM_VEXA_PASSWORD_CHANGE_RESULT, Borrowed(result), 0);
}

void AgentExecutor::onPriceUpdate(const qmx::ZqSharedPtrT<MarketDataPriceUpdateResult>& result) {
    if (closing_.load()) return;
    // The view lives on this stack frame, so windows must finish reading it inside their handler.
    const ApiPriceUpdateView view(result.Get());
    // Converted to the base type before it becomes an integer, because the receiver can only cast
    // back to PriceUpdateView and a base's address may differ from that of the whole object.
    deliver(kEventPriceUpdate, WM_VEXA_PRICE_UPDATE,
            reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(&view)), 0);
    // Tested again, since closing may have begun while the windows were handling the update.
    if (!result || closing_.load()) return;
    const std::shared_ptr<ITaskManager> tasks = getTaskManager();
    if (!tasks) return;
    const std::uint32_t count = result->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price;
        // An item that can't be read is skipped, and the remaining prices are still handled.
        if (result->item(i, std::addressof(price)) != 0 || !price) continue;
        const api::OptionalText code = price->getCode();
        // Comes after the delivery, so the windows have had the price before the tasks for its
        // code are released.
        if (code.HasValue() && code.value != nullptr) tasks->release(code.value);
    }
}

void AgentExecutor::onOrderListReady(bool local) {
    deliver(kEventOrderListReady, WM_VEXA_ORDER_LIST_READY,
            local ? kOrderListLocal : kOrderListForeign, 0);
}

void AgentExecutor::onOrderReply(const qmx::ZqSharedPtrT<api::IOrderDetail>& updated,
                                 const qmx::ZqSharedPtrT<api::IOrderDetail>& previous) {
    if (closing_.load()) return;
    // The main window hears of the reply first, then of a withdrawal, and the subscribers come
    // last.
    sendToMain(WM_VEXA_MAIN_ORDER_UPDATED, Borrowed(updated), kMainOrderUpdatedReply);
    if (updated) {
        const api::OptionalText status = updated->getStatus();
        if (status.HasValue() && status.value != nullptr && std::wstring(status.value) == L"WD") {
            // A real reference number marks the withdrawal of an amend; an amend queued under
            // the order's own number is served too, so that a withdrawal reply without a
            // reference number does not strand it.
            const api::OptionalText number = updated->getOrderNumber();
            const bool queued =
                number.HasValue() && number.value != nullptr && hasPendingAmend(number.value);
            // With status "WD", reference "1024" is enough. Reference "0" or none passes only if
            // an amend is queued under the order's own number; otherwise this is a plain
            // withdrawal and no extra message goes out.
            if (IsRealReference(updated->getReferenceNumber()) || queued)
                sendToMain(WM_VEXA_MAIN_ORDER_WITHDRAWN, Borrowed(updated), 1);
        }
    }
    // Reached for every reply, with or without an updated order, and the only message here that
    // also carries the previous state.
    deliver(kEventOrderUpdate, WM_VEXA_ORDER_UPDATE, Borrowed(updated), BorrowedL(previous));
}

void AgentExecutor::onOrderPlaced(const qmx::ZqSharedPtrT<OrderPlacedResult>& result) {
    if (closing_.load()) return;
    const api::OptionalValue<bool> stop =
        result ? result->getStopOrder() : api::OptionalValue<bool>{};
    // A missing result, a missing flag and a false flag are all treated as an ordinary order,
    // which goes to the main window alone. Only a flag that is present and true reaches the
    // subscribers.
    if (!stop.HasValue() || !stop.value) {
        sendToMain(WM_VEXA_MAIN_ORDER_PLACED, Borrowed(result), 0);
        return;
    }
    deliver(kEventOrderPlaced, WM_VEXA_ORDER_PLACED, Borrowed(result), 0);
}

void AgentExecutor::onPositionResult(const qmx::ZqSharedPtrT<PositionQueryResult>& result) {
    deliver(kEventPositionUpdate, WM_VEXA_POSITION_UPDATE, Borrowed(result), 0);
}

void AgentExecutor::onBalanceResult(const qmx::ZqSharedPtrT<BalanceQueryResult>& result) {
    deliver(kEventBalanceUpdate, WM_VEXA_BALANCE_UPDATE, Borrowed(result), 0);
}

void AgentExecutor::onSMSSendResult(const qmx::ZqSharedPtrT<SMSSendResult>& result) {
    sendToMain(WM_VEXA_SMS_SEND_RESULT, Borrowed(result), 0);  // no closing test
}

void AgentExecutor::onRollTradeInfo(const qmx::ZqSharedPtrT<RollTradeInfoResult>& result) {
    deliver(kEventRollTradeInfo, WM_VEXA_ROLL_TRADE_INFO, 0, BorrowedL(result));
}

// This and the other query results share one message. wParam names the query and thereby the type
// behind lParam, so a receiver must check it before casting; a new query needs its own constant.
void AgentExecutor::onPositionEvalResult(const qmx::ZqSharedPtrT<PositionEvalResult>& result) {
    deliver(kEventQueryResult, WM_VEXA_QUERY_RESULT, kQueryPositionEval, BorrowedL(result));
}

void AgentExecutor::onMultiCurrencyBalanceResult(
    const qmx::ZqSharedPtrT<SGetAllBalance_MultiCurrResult>& result) {
    deliver(kEventQueryResult, WM_VEXA_QUERY_RESULT, kQueryMultiCurrencyBalance, BorrowedL(result));
}

void AgentExecutor::onSupervisorEquityResult(
    const qmx::ZqSharedPtrT<GetSupervisorEquityResult>& result) {
    deliver(kEventQueryResult, WM_VEXA_QUERY_RESULT, kQuerySupervisorEquity, BorrowedL(result));
}

void AgentExecutor::onServerTimeResult(const qmx::ZqSharedPtrT<QueryServerTimeResult>& result) {
    deliver(kEventQueryResult, WM_VEXA_QUERY_RESULT, kQueryServerTime, BorrowedL(result));
}

void AgentExecutor::onMarginCallListResult(
    const qmx::ZqSharedPtrT<GetMarginCallList_WithNetOptValueResult>& result) {
    deliver(kEventQueryResult, WM_VEXA_QUERY_RESULT, kQueryMarginCallList, BorrowedL(result));
}

void AgentExecutor::onStopOrderResult(const qmx::ZqSharedPtrT<StopOrderQueryResult>& result) {
    deliver(kEventStopOrderUpdate, WM_VEXA_STOP_ORDER_UPDATE, Borrowed(result), 0);
}

void AgentExecutor::onOrderRecovery(bool answered) {
    // Needed here because sendToMain has no closing test of its own.
    if (closing_.load()) return;
    sendToMain(WM_VEXA_MAIN_ORDER_RECOVERY, answered ? 1 : 0, 0);
}

}  // namespace dorvane::vexa::frontend
