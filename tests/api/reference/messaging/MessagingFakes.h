/*
 * Lets tests drive the messaging code without a broker and read back what it did. CreateFakeClient
 * is handed over as the library's entry point and parks the new client in CurrentFake, through
 * which a test raises events and inspects the recorded requests. Library objects are reference
 * counted from one, and a pointer returned by a fake carries a reference that the receiver must
 * release. The recorders append under their own mutex, because calls may come from other threads
 * than the test's. RecordingQueues adds a condition variable so that a test can block until an
 * expected result arrives.
 */
#pragma once
// In-process stand-ins around the messaging delegate: a client library that
// records what it is asked and raises events on demand, a contract table, a
// log that keeps its lines, and the two queues of the subscription processor.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "api/include/IResults.h"
#include "api/records/ContractInfo.h"
#include "api/reference/messaging/ClientDelegator.h"
#include "api/reference/messaging/MessagingTypes.h"
#include "api/reference/messaging/SubsProcessor.h"
#include "qmx/QMXClientAPI.h"

namespace vexa::testing {

using namespace dorvane::vexa;

// Implements the library's reference counting for any interface. A new object starts at one, which
// belongs to whoever called new, so returning a fresh object hands over that reference without an
// AddRef.
template <typename I>
class Counted : public I {
public:
    int AddRef() override { return ++count; }
    int Release() override {
        // The result is copied first because count no longer exists after the delete.
        const int left = --count;
        if (left == 0) delete this;
        return left;
    }
    // Virtual so that the delete in Release also destroys the members of the derived fake.
    virtual ~Counted() = default;
    int count = 1;
};

class FakeError final : public Counted<QMXCPP::IQMXError> {
public:
    int Code() override { return 1; }
    const char* Text() override { return "fake failure"; }
};

using FakeFields = std::vector<std::pair<std::string, std::string>>;

struct FakeItemData {
    int type = 2;
    FakeFields fields;
};

// A cursor over name and value pairs. The name and value getters index without a check, so callers
// must see AtEnd return false first; an empty list is at its end from the start. The returned
// pointers refer to strings owned by the list and last only as long as it does.
class FakeFieldList final : public Counted<QMXCPP::IQMXFieldList> {
public:
    explicit FakeFieldList(FakeFields f) : fields(std::move(f)) {}
    void Rewind() override { at = 0; }
    void Next() override { ++at; }
    int Count() override { return static_cast<int>(fields.size()); }
    bool AtEnd() override { return at >= fields.size(); }
    int Reserved() override { return 0; }
    const char* NameData() override { return fields[at].first.data(); }
    std::size_t NameLength() override { return fields[at].first.size(); }
    const char* ValueData() override { return fields[at].second.data(); }
    std::size_t ValueLength() override { return fields[at].second.size(); }
    FakeFields fields;
    std::size_t at = 0;
};

class FakeItem final : public Counted<QMXCPP::IQMXMessageItem> {
public:
    explicit FakeItem(FakeItemData d) : data(std::move(d)) {}
    int Type() override { return data.type; }
    // Each call builds a new list from a copy of the fields, so every list has its own cursor and
    // may outlive the item.
    QMXCPP::IQMXFieldList* Fields() override { return new FakeFieldList(data.fields); }
    FakeItemData data;
};

class FakeStatus final : public Counted<QMXCPP::IQMXStatus> {
public:
    explicit FakeStatus(int c) : code(c) {}
    const char* Text() override { return ""; }
    int Code() override { return code; }
    int code;
};

class FakeMessage final : public Counted<QMXCPP::IQMXMessage> {
public:
    FakeMessage(std::string t, int s, std::vector<FakeItemData> i)
        : topic(std::move(t)), status(s), items(std::move(i)) {}
    const char* Topic() override { return topic.c_str(); }
    QMXCPP::IQMXStatus* Status() override { return new FakeStatus(status); }
    // Restarts the walk, so a message can be read more than once. With two items, FirstItem gives
    // the first, NextItem the second and then null; with no items FirstItem gives null at once.
    QMXCPP::IQMXMessageItem* FirstItem() override {
        next = 0;
        return NextItem();
    }
    QMXCPP::IQMXMessageItem* NextItem() override {
        return next < items.size() ? new FakeItem(items[next++]) : nullptr;
    }
    std::string topic;
    int status;
    std::vector<FakeItemData> items;
    std::size_t next = 0;
};

struct FakeRequest {
    std::string topic;
    bool subscribe;
    std::string fields;
    // Memberwise equality lets a test compare a whole vector of requests with the expected one.
    bool operator==(const FakeRequest&) const = default;
};

// Keeps the settings the code under test applies so that they can be checked; the CA file and the
// open timeout are accepted but not kept.
class FakeConfig final : public Counted<QMXCPP::IQMXClientConfig> {
public:
    void SetUseTcp(int on) override { useTcp = on; }
    void SetInstanceName(const char* n) override { instance = n; }
    void SetServerAddress(const char* a) override { address = a; }
    void SetPassword(const char* p) override { password = p; }
    void SetAutoReconnect(int on) override { autoReconnect = on; }
    void SetRestoreSubscriptions(int on) override { restore = on; }
    void SetUseTls(int on) override { tls = on; }
    void SetCaFile(const char*) override {}
    void SetOpenTimeoutMs(int) override {}
    // Minus one tells a setting that was never made from an explicit zero; the other flags start
    // at zero and cannot show that difference.
    int useTcp = -1, autoReconnect = 0, restore = 0, tls = 0;
    std::string instance, address, password;
};

// The client library in process. Every call is recorded under one lock.
class FakeClient final : public Counted<QMXCPP::IQMXClient> {
public:
    explicit FakeClient(QMXCPP::QMXClientEvents* e) : events(e) { config = new FakeConfig(); }
    // Drops the reference gained at construction; a caller still holding the configuration keeps
    // it alive beyond the client.
    ~FakeClient() override { config->Release(); }
    int Start() override { return 0; }
    void Terminate() override { Log("terminate"); }
    void Close() override {
        Log("close");
        open = false;
    }
    bool IsOpen() override { return open; }
    QMXCPP::IQMXClientConfig* Configuration() override {
        // The extra reference is the caller's to release, separate from the client's own.
        config->AddRef();
        return config;
    }
    // Success only sets the flag and raises no event, so a test decides when the open is reported
    // by calling RaiseOpen.
    QMXCPP::IQMXError* Open() override {
        if (failOpen) return new FakeError();
        open = true;
        return nullptr;
    }
    QMXCPP::IQMXError* Request(const char* topic, char subscribe, const char* fields) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Recorded before the outcome is chosen, so requests that fail are listed too.
            requests.push_back({topic, subscribe != 0, fields});
        }
        // The hook runs after the lock is released, so it may call Requests or Forget without
        // deadlocking.
        if (onRequest) onRequest();
        return failRequests ? new FakeError() : nullptr;
    }
    QMXCPP::IQMXError* Submit() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Shows how requests were batched: three requests, a submit, two more and a submit
            // leave 3 and 5.
            submitsAfter.push_back(requests.size());
        }
        if (onSubmit) onSubmit();
        return nullptr;
    }
    void Log(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(what);
    }

    // Events, as the library raises them (one reference on each object argument).
    void RaiseOpen() {
        // This reference passes to the event handler, which has to release it; otherwise the
        // client's count never returns to zero.
        AddRef();
        events->OnOpen(this, 0);
    }
    void RaiseClose() {
        AddRef();
        // The new error's initial count of one serves as the handler's reference, so it needs no
        // AddRef.
        events->OnClose(this, new FakeError());
    }
    // The handler runs on the calling thread, so its direct effects are in place when this
    // returns.
    void Deliver(const std::string& topic, std::vector<FakeItemData> items, int status = 2) {
        AddRef();
        events->OnMessage(this, new FakeMessage(topic, status, std::move(items)));
    }
    // Returns a copy, so the caller can examine it while further requests are being recorded.
    std::vector<FakeRequest> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    // Clears both lists together because the submit counts are positions in the request list. The
    // close and terminate calls are kept.
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex);
        requests.clear();
        submitsAfter.clear();
    }

    // Borrowed: the client calls it but never deletes it, so it must outlive any raised event.
    QMXCPP::QMXClientEvents* events;
    FakeConfig* config;
    bool open = false;
    bool failOpen = false;
    bool failRequests = false;
    std::function<void()> onRequest, onSubmit;
    std::mutex mutex;
    std::vector<FakeRequest> requests;
    std::vector<std::size_t> submitsAfter;  // request count at each submit
    std::vector<std::string> calls;
};

// The library's entry point for the delegate under test; the made client is kept here.
inline FakeClient*& CurrentFake() {
    // A static inside an inline function is one slot shared by all source files. It is null until
    // the first creation and then names the latest client.
    static FakeClient* current = nullptr;
    return current;
}
inline QMXCPP::IQMXClient* CreateFakeClient(QMXCPP::QMXClientEvents* events, int version) {
    // A rejected version leaves CurrentFake as it was.
    if (version != 1) return nullptr;
    auto* client = new FakeClient(events);
    // The count is now two, so the client can still be inspected after the code under test lets
    // go; the test must release its share.
    client->AddRef();  // the test's reference
    CurrentFake() = client;
    return client;
}
// The same entry point, for a client whose Open fails.
inline QMXCPP::IQMXClient* CreateFailingOpenClient(QMXCPP::QMXClientEvents* events, int version) {
    QMXCPP::IQMXClient* client = CreateFakeClient(events, version);
    // The null check matters because after a rejected version CurrentFake may still name an
    // earlier client, which must not be changed.
    if (client != nullptr) CurrentFake()->failOpen = true;
    return client;
}

class FakeContracts final : public api::IContractLookup {
public:
    // An unknown code gives null, not an error.
    std::shared_ptr<api::entity::ContractInfo> findContract(const std::wstring& code) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = contracts.find(code);
        return it == contracts.end() ? nullptr : it->second;
    }
    std::shared_ptr<api::entity::ContractInfo> getContract(const std::wstring& code) override {
        return findContract(code);
    }
    std::shared_ptr<api::entity::ContractInfo> Add(const std::wstring& code,
                                                   const std::wstring& exchange, bool local) {
        auto contract = std::make_shared<api::entity::ContractInfo>();
        contract->code = code;
        contract->exchangeCode = exchange;
        contract->commodity = std::make_shared<api::entity::CommodityInfo>();
        contract->commodity->local = local;
        // Locked only once the contract is filled in, so a lookup from another thread never sees
        // it half built. Adding the same code again replaces the earlier entry.
        std::lock_guard<std::mutex> lock(mutex);
        contracts[code] = contract;
        return contract;
    }
    std::mutex mutex;
    std::map<std::wstring, std::shared_ptr<api::entity::ContractInfo>> contracts;
};

// Turns each call into one text line that starts with its kind, leaving out details such as times
// and levels where tests would find them awkward to match.
class RecordingLog final : public api::IMessagingLog {
public:
    void plainLine(const std::string& text) override { Add("plain " + text); }
    void broadcastLine(const char* level, const std::string& instance,
                       const std::string& text) override {
        Add(std::string("broadcast ") + level + " " + instance + " " + text);
    }
    void statusLine(const char* level, const std::string& instance, const std::string& lastTopic,
                    const std::string& time, std::int64_t incr, std::int64_t total) override {
        // A last topic of T with 3 new and 10 in total is kept as "status T 3 10".
        Add(std::string("status ") + lastTopic + " " + std::to_string(incr) + " " +
            std::to_string(total));
    }
    void messagingLine(int form, const char* level, const char* action, const std::string& instance,
                       const std::vector<std::pair<std::string, std::string>>& topics) override {
        std::string line = std::string("messaging ") + action;
        // Only the topics are appended, in the order given; their field lists are dropped.
        for (const auto& [topic, fields] : topics) line += " " + topic;
        Add(line);
    }
    void Add(std::string line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Holds its own copies of the topic and update, so it stays valid after the callback returns.
struct DataCall {
    int kind;
    std::string topic;
    api::TopicUpdate update;
};

// Records connection states and data in two separate lists, so the order between a state and a
// data call is not kept.
class RecordingHandler final : public api::ClientDelegatorHandler {
public:
    void onConnectionState(int context, bool open) override {
        std::lock_guard<std::mutex> lock(mutex);
        states.push_back(open);
    }
    void onData(int context, int kind, const std::string& topic,
                const api::TopicUpdate& update) override {
        std::lock_guard<std::mutex> lock(mutex);
        data.push_back({kind, topic, update});
    }
    std::mutex mutex;
    std::vector<bool> states;
    std::vector<DataCall> data;
};

// The two queues of the subscription processor, recorded; waiters wake on each push.
class RecordingQueues final : public api::INotificationQueue, public api::ITradingDataQueue {
public:
    bool pushMessagingState(bool open) override {
        std::lock_guard<std::mutex> lock(mutex);
        states.push_back(open);
        cv.notify_all();
        return true;
    }
    bool pushPriceUpdate(
        const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& result) override {
        std::lock_guard<std::mutex> lock(mutex);
        prices.push_back(result);
        // Appended under the same lock as the price, so both vectors keep equal length and one
        // index fits both. The steady clock makes the gaps between pushes measurable even if the
        // system time changes.
        priceTimes.push_back(std::chrono::steady_clock::now());
        cv.notify_all();
        return true;
    }
    bool pushAssetsMessage(int type, const std::wstring& text,
                           const std::wstring& topicAccount) override {
        std::lock_guard<std::mutex> lock(mutex);
        assets.emplace_back(type, text);
        // Pushed together with the reply, so entry i here belongs to entry i of assets.
        topicAccounts.push_back(topicAccount);
        cv.notify_all();
        return true;
    }
    // The predicate is tested before any waiting and after each wake, with the mutex held, so it
    // must read the vectors directly and not lock. A false result means it was still unmet at the
    // timeout. The lock is gone on return, so later reads must take it again.
    template <typename Pred>
    bool Wait(Pred done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, timeout, [&] { return done(); });
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<bool> states;
    std::vector<qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>> prices;
    std::vector<std::chrono::steady_clock::time_point> priceTimes;
    std::vector<std::pair<int, std::wstring>> assets;
    std::vector<std::wstring> topicAccounts;  // of each assets message
};

}  // namespace vexa::testing
