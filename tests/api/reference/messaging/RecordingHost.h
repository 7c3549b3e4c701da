/*
 * Turns the host operations it overrides into HostEvent entries in one growing list that a test
 * can wait on. Each of them builds its event on the calling thread and hands it to Add, which runs
 * the onCall hook, notes the thread, appends under the mutex and wakes the waiters. A test sets
 * onCall before it sends anything, since the hook is read without the lock. It then waits with
 * WaitFor or WaitForEvent and reads a copy from Events.
 */
#pragma once
// A host event sink that records every call (operation, a short description, the calling
// thread and the objects passed) so tests can wait for events and read them in order.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/include/AgentEvent.h"
#include "platform/TextCodec.h"

namespace vexa_test {

namespace api = dorvane::vexa::api;
namespace frontend = dorvane::vexa::frontend;

inline std::string Narrow(api::OptionalText text) {
    // Absent, null and empty text all become a dash, so a test cannot tell them apart. The null
    // check must come before the dereference.
    if (!text.HasValue() || text.value == nullptr || *text.value == L'\0') return "-";
    return ::vexa::platform::WideToUtf8(text.value);
}

// "number status quantity/traded", or "none" for a detail without record.
inline std::string DescribeOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) {
    // A null pointer gives "null", while a detail with a blank order number gives "none", so the
    // two cases stay distinct in the text.
    if (!order) return "null";
    const std::string number = Narrow(order->getOrderNumber());
    if (number == "-") return "none";
    const auto quantity = order->getInteger3();
    const auto traded = order->getInteger4();
    // A missing number shows as a question mark rather than 0: order A1 with status OPEN, quantity
    // 5 and no traded value reads "A1 OPEN 5/?".
    return number + " " + Narrow(order->getStatus()) + " " +
           (quantity.HasValue() ? std::to_string(quantity.value) : "?") + "/" +
           (traded.HasValue() ? std::to_string(traded.value) : "?");
}

// The two-text constructor lets a simple operation pass a braced pair to Add; the thread and the
// handles are filled in later or stay at their defaults.
struct HostEvent {
    HostEvent(std::string operation, std::string description)
        : op(std::move(operation)), text(std::move(description)) {}

    std::string op;
    std::string text;
    std::thread::id thread;
    // The handles below are set only by the operation that carries that kind of object. The text
    // keeps little of a result, so tests read its details through these.
    qmx::ZqSharedPtrT<api::IOrderDetail> updated;
    qmx::ZqSharedPtrT<api::IOrderDetail> previous;
    qmx::ZqSharedPtrT<frontend::PositionQueryResult> positions;
    qmx::ZqSharedPtrT<frontend::BalanceQueryResult> balances;
    qmx::ZqSharedPtrT<frontend::SGetAllBalance_MultiCurrResult> multiCurrency;
    qmx::ZqSharedPtrT<frontend::GetSupervisorEquityResult> supervisorEquity;
    qmx::ZqSharedPtrT<frontend::GetMarginCallList_WithNetOptValueResult> marginCalls;
    qmx::ZqSharedPtrT<frontend::StopOrderQueryResult> stopOrders;
};

class RecordingHost final : public api::AgentEvent {
public:
    // Runs at the start of every call, on the notification thread (a slow or throwing host).
    std::function<void(const std::string& op)> onCall;

    void onGatewayState(bool online, bool forced) override {
        // A bool is promoted to int, so each flag becomes 0 or 1: online and not forced gives
        // "10".
        Add({"onGatewayState", std::to_string(online) + std::to_string(forced)});
    }
    void onMessagingState(bool open) override { Add({"onMessagingState", std::to_string(open)}); }
    void onLoadProgress(std::int32_t stage) override {
        Add({"onLoadProgress", std::to_string(stage)});
    }
    void onLoginResult(const qmx::ZqSharedPtrT<frontend::UserLoginResult>& r) override {
        // "null" means that no result was passed, while a dash means a result with a blank code.
        Add({"onLoginResult", r ? Narrow(r->getCode()) : "null"});
    }
    void onPasswordChangeResult(
        const qmx::ZqSharedPtrT<frontend::PasswordChangeResult>& r) override {
        Add({"onPasswordChangeResult", r ? Narrow(r->getCode()) : "null"});
    }
    void onPriceUpdate(const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& r) override {
        // The text is the number of price details, not the prices, and these results are not kept.
        Add({"onPriceUpdate", r ? std::to_string(r->count()) : "null"});
    }
    void onOrderListReady(bool local) override { Add({"onOrderListReady", std::to_string(local)}); }
    void onOrderReply(const qmx::ZqSharedPtrT<api::IOrderDetail>& updated,
                      const qmx::ZqSharedPtrT<api::IOrderDetail>& previous) override {
        // The new state comes first: an order without an earlier state reads like "A1 OPEN 5/0 <-
        // null". The event is a named variable because its handles must be set before it is moved
        // into Add.
        HostEvent e{"onOrderReply", DescribeOrder(updated) + " <- " + DescribeOrder(previous)};
        e.updated = updated;
        e.previous = previous;
        Add(std::move(e));
    }
    void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& r) override {
        Add({"onOrderPlaced", r ? std::to_string(r->getCode().value) : "null"});
    }
    void onPositionResult(const qmx::ZqSharedPtrT<frontend::PositionQueryResult>& r) override {
        // Two answers with the same number of items get the same text, so a test that must tell
        // them apart looks into the kept handle.
        HostEvent e{"onPositionResult", r ? std::to_string(r->count()) : "null"};
        e.positions = r;
        Add(std::move(e));
    }
    void onBalanceResult(const qmx::ZqSharedPtrT<frontend::BalanceQueryResult>& r) override {
        HostEvent e{"onBalanceResult", r ? std::to_string(r->count()) : "null"};
        e.balances = r;
        Add(std::move(e));
    }
    void onSMSSendResult(const qmx::ZqSharedPtrT<frontend::SMSSendResult>& r) override {
        Add({"onSMSSendResult", r ? Narrow(r->getText()) : "null"});
    }
    void onRollTradeInfo(const qmx::ZqSharedPtrT<frontend::RollTradeInfoResult>& r) override {
        Add({"onRollTradeInfo", r ? Narrow(r->getQueryText()) : "null"});
    }
    void onPositionEvalResult(const qmx::ZqSharedPtrT<frontend::PositionEvalResult>& r) override {
        Add({"onPositionEvalResult", r ? std::to_string(r->getCookie()) : "null"});
    }
    void onMultiCurrencyBalanceResult(
        const qmx::ZqSharedPtrT<frontend::SGetAllBalance_MultiCurrResult>& r) override {
        // The cookie is the text here, unlike the position and balance results, so a test can wait
        // for the answer with a given cookie.
        HostEvent e{"onMultiCurrencyBalanceResult", r ? std::to_string(r->getCookie()) : "null"};
        e.multiCurrency = r;
        Add(std::move(e));
    }
    void onSupervisorEquityResult(
        const qmx::ZqSharedPtrT<frontend::GetSupervisorEquityResult>& r) override {
        HostEvent e{"onSupervisorEquityResult", r ? std::to_string(r->getCookie()) : "null"};
        e.supervisorEquity = r;
        Add(std::move(e));
    }
    void onServerTimeResult(const qmx::ZqSharedPtrT<frontend::QueryServerTimeResult>& r) override {
        Add({"onServerTimeResult", r ? std::to_string(r->getCookie()) : "null"});
    }
    void onMarginCallListResult(
        const qmx::ZqSharedPtrT<frontend::GetMarginCallList_WithNetOptValueResult>& r) override {
        HostEvent e{"onMarginCallListResult", r ? std::to_string(r->count()) : "null"};
        e.marginCalls = r;
        Add(std::move(e));
    }
    void onStopOrderResult(const qmx::ZqSharedPtrT<frontend::StopOrderQueryResult>& r) override {
        HostEvent e{"onStopOrderResult", r ? std::to_string(r->count()) : "null"};
        e.stopOrders = r;
        Add(std::move(e));
    }
    void onOrderRecovery(bool answered) override {
        Add({"onOrderRecovery", std::to_string(answered)});
    }

    // Waits until at least `count` events arrived; false on time-out.
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked before sleeping, so events that came earlier count too. The
        // number is a total since creation: after a wait for 2, one more event means waiting for
        // 3.
        return m_arrived.wait_for(lock, timeout, [&] { return m_events.size() >= count; });
    }

    // Waits until an event with this operation and description arrived; false on time-out.
    bool WaitForEvent(const std::string& op, const std::string& text,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, timeout, [&] {
            // The scan starts at the first event, so an old match ends the wait at once. A second
            // event with the same operation and text cannot be awaited this way.
            for (const auto& e : m_events) {
                if (e.op == op && e.text == text) return true;
            }
            return false;
        });
    }

    std::vector<HostEvent> Events() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The copy is made under the lock, so events that arrive later do not change what the test
        // is reading.
        return m_events;
    }

    std::size_t Count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }

private:
    void Add(HostEvent event) {
        // The hook runs before the lock is taken, so a blocked hook leaves Count and Events
        // usable. If it throws, the event is dropped and no waiter is woken.
        if (onCall) onCall(event.op);
        event.thread = std::this_thread::get_id();
        {
            // The lock ends with this scope, before the notification, so a woken waiter does not
            // run straight into a held mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(std::move(event));
        }
        // Waiters may have different conditions, so all are woken and each checks its own.
        m_arrived.notify_all();
    }

    // Mutable so that the const readers can lock it. It guards m_events, not onCall.
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    // Kept in the order the calls reached the lock and never cleared, so indexes stay valid for
    // the life of the host.
    std::vector<HostEvent> m_events;
};

}  // namespace vexa_test
