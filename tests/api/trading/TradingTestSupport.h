/*
 * Builds the environment in which the order tests run and turns its results into short texts that
 * can be compared. Order fields go through the builder functions into reply texts or recovery
 * records, from there into the manager, and come out as list contents and as events at the
 * recording host. Events arrive on the notification queue's thread, so a test must call Drain
 * before it compares them. The log is filled through a logger that can be read while other threads
 * write to it.
 */
#pragma once
// A trading data manager wired as the agent wires it: a reference store holding a small market,
// the notification queue with a recording host, and a recording logger.

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/include/IAppLogger.h"
#include "api/trading/AssetsManager.h"
#include "platform/TextCodec.h"
#include "tests/api/reference/messaging/RecordingHost.h"

namespace vexa_test {

namespace entity = dorvane::vexa::api::entity;

// Keeps info and warning descriptions and discards the other calls, so a test can find only
// messages sent through those two.
class RecordingLogger final : public api::IAppLogger {
public:
    void debugText(const char*, const char*) override {}
    void infoText(const char*, const char*) override {}
    void debugParams(const char*, const char*, const char*) override {}
    void infoParams(const char*, const char*, const char*) override {}
    void debugDesc(const wchar_t*, const wchar_t*, const wchar_t*) override {}
    void infoDesc(const wchar_t* source, const wchar_t* action, const wchar_t* desc) override {
        // Log calls can come from a queue's thread while the test reads the lines, so both sides
        // take the mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(
            ::vexa::platform::WideToUtf8(std::wstring(source) + L"|" + action + L"|" + desc));
    }
    void warningDesc(const wchar_t* source, const wchar_t* action, const wchar_t* desc) override {
        // Warnings are stored like infos and cannot be told apart later. The lock is left to
        // infoDesc, since taking this non-recursive mutex twice would deadlock.
        infoDesc(source, action, desc);
    }
    void debugParamsW(const wchar_t*, const wchar_t*, const wchar_t*) override {}
    void infoParamsW(const wchar_t*, const wchar_t*, const wchar_t*) override {}

    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy made under the lock, so the caller can loop over it while new lines
        // arrive.
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Local contracts HSIZ6 and MHIH7 (commodities HSI, MHI); foreign futures CLZ26 on NYMEX.
inline void LoadSmallMarket(api::ReferenceStore& store) {
    store.onLocalContract({L"HSIZ6", 20000.0, 0.0});
    store.onLocalContract({L"MHIH7", 20100.0, 0.0});
    store.onForeignFuture({L"NYMEX", L"CLZ26"});
}

class TradingFixture {
public:
    TradingFixture() {
        LoadSmallMarket(store);
        notifyQueue->Start(0, false);
    }
    // Runs before the members are destroyed, so the queue stops while the processor and host it
    // delivers to still exist.
    ~TradingFixture() { notifyQueue->Stop(false); }

    // Waits until everything posted so far has reached the host and returns the events since
    // the last call (the marker itself left out).
    std::vector<HostEvent> Drain() {
        // A new number for each call, starting at 1001, makes the wait below end on this call's
        // marker and not on an earlier one.
        ++m_marker;
        notifyQueue->Push(
            std::make_shared<entity::NotifyMessage>(entity::LoadProgressTag{}, m_marker));
        std::vector<HostEvent> fresh;
        // On a timeout the result is one "timeout" event, which makes the comparison fail visibly.
        // The position is not advanced, so the missed events turn up in the next call.
        if (!host.WaitForEvent("onLoadProgress", std::to_string(m_marker))) {
            fresh.emplace_back("timeout", "");
            return fresh;
        }
        const auto events = host.Events();
        for (std::size_t i = m_consumed; i < events.size(); ++i) {
            if (events[i].op == "onLoadProgress") continue;
            fresh.push_back(events[i]);
        }
        // Counts the markers too, because it is an index into the host's full event list.
        m_consumed = events.size();
        return fresh;
    }

    // "1[L2] 2[L1,L7] ..." for the given list kinds, order numbers sorted.
    std::string Lists(std::initializer_list<int> kinds) const {
        std::string out;
        for (int kind : kinds) {
            std::vector<std::string> numbers;
            for (const auto& entry : manager.listSnapshot(kind)) {
                numbers.push_back(::vexa::platform::WideToUtf8(entry.first));
            }
            // Sorts as text, so 110 comes before 14; expected strings must follow that order.
            std::sort(numbers.begin(), numbers.end());
            if (!out.empty()) out += ' ';
            out += std::to_string(kind) + "[";
            for (std::size_t i = 0; i < numbers.size(); ++i) out += (i ? "," : "") + numbers[i];
            out += "]";
        }
        return out;
    }

    // The order of these members matters: the processor needs the host, the queue needs the
    // processor, and the manager needs the logger, store and queue. Members are built from top to
    // bottom and destroyed in reverse.
    RecordingHost host;
    RecordingLogger logger;
    api::ReferenceStore store;
    api::NotifyProcessor processor{&host};
    std::shared_ptr<api::NotifyQueue> notifyQueue = std::make_shared<api::NotifyQueue>(&processor);
    api::AssetsManager manager{&logger, store, notifyQueue};

private:
    std::int32_t m_marker = 1000;
    std::size_t m_consumed = 0;
};

// Holds bare pointers and owns no text, so the strings must live until a builder below has copied
// them. Tests fill it by position, with the order number before the reference.
struct OrderFields {
    const wchar_t* orderNo;
    const wchar_t* referenceNo;
    const wchar_t* status;
    int quantity;
    int traded;
    const wchar_t* contract;
};

// A local order reply text in the "|" form (19 fields).
inline std::wstring LocalReplyText(const OrderFields& o) {
    // The status lands in field 9 and the reference in field 11; tests that replace fields by
    // index depend on this layout.
    return std::wstring(o.orderNo) + L"|ACC1|" + o.contract + L"|09:15:00|1|20000|" +
           std::to_wstring(o.quantity) + L"|" + std::to_wstring(o.traded) + L"|09:15:01|" +
           o.status + L"|AE1|" + o.referenceNo + L"|20001||TRADER||1|ok|0";
}

// A foreign order reply text in the "|" form (23 fields).
inline std::wstring ForeignReplyText(const OrderFields& o) {
    // Here the reference is field 1 and the status field 7, unlike in the local text.
    return std::wstring(o.orderNo) + L"|" + o.referenceNo + L"|t19|t20|23|24|" + o.contract + L"|" +
           o.status + L"|0|" + std::to_wstring(o.quantity) + L"|" + std::to_wstring(o.traded) +
           L"|71.5|71.4|2|21:00:01|t21|21:00:00|msg|FACC1|TRADER||AE2|70.0";
}

inline entity::RecoverOrders_VEXA_AHFTRespsonse LocalRecord(const OrderFields& o) {
    entity::RecoverOrders_VEXA_AHFTRespsonse r;
    r.orderNo = o.orderNo;
    r.account = L"ACC1";
    r.contractCode = o.contract;
    r.status = o.status;
    r.referenceNo = o.referenceNo;
    r.quantity = o.quantity;
    r.tradedQuantity = o.traded;
    r.price = 20000.0;
    r.side = 1;
    return r;
}

inline entity::FFAllOrder_By_UserIdResponse ForeignRecord(const OrderFields& o) {
    entity::FFAllOrder_By_UserIdResponse r;
    r.orderNo = o.orderNo;
    r.referenceNo = o.referenceNo;
    r.account = L"FACC1";
    r.contractCode = o.contract;
    r.status = o.status;
    r.quantity = o.quantity;
    r.tradedQuantity = o.traded;
    r.price = 71.5;
    return r;
}

inline std::string Ops(const std::vector<HostEvent>& events) {
    std::string out;
    for (const auto& e : events) {
        if (!out.empty()) out += "; ";
        // Order replies appear as their text alone, other events with their name in front. An
        // empty result reads "none", so a step without events has something to compare with.
        out += e.op == "onOrderReply" ? e.text : e.op + " " + e.text;
    }
    return out.empty() ? "none" : out;
}

}  // namespace vexa_test
