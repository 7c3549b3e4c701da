// The messaging client over MQTT 3.1.1 (libmosquitto). Topics travel byte for
// byte; a message's items and fields are one JSON payload; subscriptions are
// held here and restored after every reconnect before the open event; every
// event is raised on the client's one network thread.
//
// The network thread is the client's own, not libmosquitto's loop thread: that
// one never retries a first connection that failed, so a broker that was down
// when the client opened would never be reached. Ours tries from the first
// attempt with the same back-off as after a lost link, until Close.
//
// The network thread only reads and queues; a delivery thread hands the events to
// the host. While the host is behind, a newer price of a topic is folded into the
// one still waiting, so prices never queue behind older prices of the same
// contract; order replies and time items (QoS 1) keep every message.

#include <mosquitto.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qmx/PendingEvents.h"
#include "qmx/QMXClientAPI.h"

namespace qmx_impl {
namespace {

using namespace QMXCPP;

// QoS 0 is delivered at most once, so a price may be lost; QoS 1 is delivered at least once, so a
// reliable topic may see the same message twice.
constexpr int kQosPrice = 0;
constexpr int kQosReliable = 1;
constexpr int kKeepAliveSeconds = 30;
// Status of ordinary data. Status::Text reads any other code as "refused".
constexpr int kStatusData = 2;
// Raised by OnSubscribe for a topic the broker turned down; the same number as the SUBACK failure
// code 0x80 below.
constexpr int kStatusRefused = 128;
// MQTT writes a topic's length in 16 bits, so 65535 bytes is the longest that fits.
constexpr std::size_t kMaxTopicBytes = 65535;
// 1048576 bytes; ParsePayload turns away anything larger before parsing it.
constexpr std::size_t kMaxPayloadBytes = 1 << 20;
// Longer topic lists are cut into several packets: 250 topics go out as 100, 100 and 50.
constexpr std::size_t kTopicsPerPacket = 100;
constexpr unsigned char kSubackRefused = 0x80;
// Back-off between connection attempts: doubling from the first to the last.
constexpr std::chrono::seconds kFirstRetryDelay{1};
// With the first delay of 1 s the waits run 1, 2, 4, 8, 8 and so on until a connection is
// accepted, then start at 1 again.
constexpr std::chrono::seconds kLastRetryDelay{8};
// The longest the network thread waits in one turn of its loop; a request from another thread
// wakes it at once.
constexpr int kLoopWaitMs = 1000;
constexpr std::size_t kClientIdRandomBytes = 16;  // 128 bits: not to be guessed

void Log(const std::string& text) {
    std::fprintf(stderr, "qmx: %s\n", text.c_str());
}

// Supplies AddRef and Release for an interface I. An object starts with one reference, so whoever
// receives it from new must call Release once without a prior AddRef.
template <typename I>
class RefCounted : public I {
public:
    int AddRef() override { return ++m_count; }
    int Release() override {
        // The decrement and the read of its result are one atomic step, so just one of several
        // releasing threads sees 0 and deletes. Members must not be touched after that, hence the
        // local copy.
        const int left = --m_count;
        if (left == 0) delete this;
        return left;
    }
    virtual ~RefCounted() = default;

private:
    std::atomic<int> m_count{1};  // one reference for whoever made it
};

// Owns its text; the pointer from Text() is good only while the caller holds a reference.
class Error final : public RefCounted<IQMXError> {
public:
    Error(int code, std::string text) : m_code(code), m_text(std::move(text)) {}
    int Code() override { return m_code; }
    const char* Text() override { return m_text.c_str(); }

private:
    int m_code;
    std::string m_text;
};

// Returns an error carrying one reference that passes to the caller. Calls that return IQMXError*
// use nullptr for success.
IQMXError* MakeError(int code, std::string text) {
    return new Error(code, std::move(text));
}

class Status final : public RefCounted<IQMXStatus> {
public:
    explicit Status(int code) : m_code(code) {}
    const char* Text() override { return m_code == kStatusData ? "data" : "refused"; }
    int Code() override { return m_code; }

private:
    int m_code;
};

// A cursor over one item's fields. It shares the item through the shared_ptr, so it stays usable
// after the message and item it came from are released.
class FieldList final : public RefCounted<IQMXFieldList> {
public:
    explicit FieldList(std::shared_ptr<const ItemData> item) : m_item(std::move(item)) {}
    void Rewind() override { m_at = 0; }
    // Stops one past the last field, so extra calls at the end change nothing.
    void Next() override {
        if (m_at < m_item->fields.size()) ++m_at;
    }
    int Count() override { return static_cast<int>(m_item->fields.size()); }
    bool AtEnd() override { return m_at >= m_item->fields.size(); }
    int Reserved() override { return 0; }
    // At the end this gives an empty text with length 0 instead of reading past the vector. The
    // length is given separately because a JSON string may hold a zero character.
    const char* NameData() override { return AtEnd() ? "" : m_item->fields[m_at].first.data(); }
    std::size_t NameLength() override { return AtEnd() ? 0 : m_item->fields[m_at].first.size(); }
    const char* ValueData() override { return AtEnd() ? "" : m_item->fields[m_at].second.data(); }
    std::size_t ValueLength() override { return AtEnd() ? 0 : m_item->fields[m_at].second.size(); }

private:
    std::shared_ptr<const ItemData> m_item;
    std::size_t m_at = 0;
};

class MessageItem final : public RefCounted<IQMXMessageItem> {
public:
    explicit MessageItem(std::shared_ptr<const ItemData> item) : m_item(std::move(item)) {}
    int Type() override { return m_item->type; }
    // Each call makes a new list with its own position, holding one reference for the caller to
    // release.
    IQMXFieldList* Fields() override { return new FieldList(m_item); }

private:
    std::shared_ptr<const ItemData> m_item;
};

// One event's payload as the host sees it. The position of the item walk lives in the message
// itself, so two walks over the same message at once would disturb each other.
class Message final : public RefCounted<IQMXMessage> {
public:
    Message(std::string topic, int status, std::vector<std::shared_ptr<const ItemData>> items)
        : m_topic(std::move(topic)), m_status(status), m_items(std::move(items)) {}
    const char* Topic() override { return m_topic.c_str(); }
    // The qualified name is needed because inside this class Status means the method, not the
    // type.
    IQMXStatus* Status() override { return new qmx_impl::Status(m_status); }
    IQMXMessageItem* FirstItem() override {
        m_next = 0;
        return NextItem();
    }
    IQMXMessageItem* NextItem() override {
        // nullptr ends the walk. A message without items, such as a refusal, gives it on the first
        // call.
        if (m_next >= m_items.size()) return nullptr;
        return new MessageItem(m_items[m_next++]);
    }

private:
    std::string m_topic;
    int m_status;
    std::vector<std::shared_ptr<const ItemData>> m_items;
    std::size_t m_next = 0;
};

// Everything Open needs, held as one value so that it can be copied under a single lock.
struct Settings {
    bool useTcp = false;
    bool useTls = false;
    bool autoReconnect = false;
    bool restoreSubscriptions = false;
    int openTimeoutMs = 5000;
    // Serves as the MQTT user name and, with a random suffix, as the client id.
    std::string instance;
    std::string address;
    std::string password;
    std::string caFile;
};

// The host's settings object. Setters may run on any thread; Open works on a Snapshot, so a change
// made afterwards counts from the next Open on.
class Config final : public RefCounted<IQMXClientConfig> {
public:
    ~Config() override { Wipe(m_settings.password); }
    void SetUseTcp(int on) override {
        Set([&](Settings& s) { s.useTcp = on != 0; });
    }
    void SetInstanceName(const char* name) override {
        Set([&](Settings& s) { s.instance = name != nullptr ? name : ""; });
    }
    void SetServerAddress(const char* address) override {
        Set([&](Settings& s) { s.address = address != nullptr ? address : ""; });
    }
    void SetPassword(const char* password) override {
        Set([&](Settings& s) {
            // The old characters are overwritten before the assignment, which may move to a new
            // buffer and free the old one with its contents intact.
            Wipe(s.password);
            s.password = password != nullptr ? password : "";
        });
    }
    void SetAutoReconnect(int on) override {
        Set([&](Settings& s) { s.autoReconnect = on != 0; });
    }
    void SetRestoreSubscriptions(int on) override {
        Set([&](Settings& s) { s.restoreSubscriptions = on != 0; });
    }
    void SetUseTls(int on) override {
        Set([&](Settings& s) { s.useTls = on != 0; });
    }
    void SetCaFile(const char* path) override {
        Set([&](Settings& s) { s.caFile = path != nullptr ? path : ""; });
    }
    void SetOpenTimeoutMs(int ms) override {
        // Negative values become 0, which means Open does not wait; the upper bound is ten
        // minutes.
        Set([&](Settings& s) { s.openTimeoutMs = std::clamp(ms, 0, 600000); });
    }

    // The copy includes the password, so whoever takes it has to wipe its own copy too, as Open
    // does.
    Settings Snapshot() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_settings;
    }

    // Zeroes the characters in place before clear(), which by itself only resets the length.
    // Writing through a volatile pointer keeps the compiler from dropping the writes as dead.
    static void Wipe(std::string& secret) {
        volatile char* p = secret.data();
        for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
        secret.clear();
    }

private:
    // Runs one change under the lock, so Snapshot never sees a half-written string.
    template <typename F>
    void Set(F&& change) {
        std::lock_guard<std::mutex> lock(m_mutex);
        change(m_settings);
    }

    std::mutex m_mutex;
    Settings m_settings;
};

// "" passes every field; otherwise the set of ids named.
bool ParseFieldFilter(const char* text, std::vector<std::string>& out) {
    out.clear();
    if (text == nullptr || text[0] == '\0') return true;
    // With exceptions switched off, bad JSON yields a discarded value, which fails the is_object
    // test below. The contains test must come before the lookup, since operator[] on a const
    // object requires the key to exist.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("fids") || !json["fids"].is_array()) return false;
    for (const auto& id : json["fids"]) {
        if (!id.is_string()) return false;
        out.push_back(id.get<std::string>());
    }
    // ParsePayload looks names up with binary_search, which needs sorted ids. An empty "fids"
    // array leaves the list empty and so passes every field, like no filter at all.
    std::sort(out.begin(), out.end());
    return true;
}

// Order replies and the server time must not be lost: QoS 1; prices QoS 0.
int QosFor(const std::string& topic, const std::vector<std::string>& fids) {
    // Takes the part after the last backslash, or the whole topic if there is none: for A\B\TIME
    // that is TIME, which gives QoS 1.
    const auto cut = topic.rfind('\\');
    const std::string last = cut == std::string::npos ? topic : topic.substr(cut + 1);
    if (last == "TIME") return kQosReliable;
    // The field filter makes a topic reliable only when it names exactly one id: ["T"] gives QoS
    // 1, ["P1","T"] gives QoS 0.
    if (fids.size() == 1 && (fids[0] == "P1" || fids[0] == "T")) return kQosReliable;
    return kQosPrice;
}

// Checks what the host asks for before it is queued; on failure the reason goes into why and
// Request returns it as error 21.
bool ValidTopic(const char* topic, std::string& why) {
    if (topic == nullptr || topic[0] == '\0') {
        why = "empty topic";
        return false;
    }
    const std::size_t length = std::strlen(topic);
    if (length > kMaxTopicBytes) {
        why = "topic too long";
        return false;
    }
    // OnMessage finds a topic's entry by its exact text, so messages arriving through a wildcard
    // would match no held entry and be dropped.
    if (std::strpbrk(topic, "+#") != nullptr) {
        why = "topic holds a wildcard";
        return false;
    }
    if (mosquitto_validate_utf8(topic, static_cast<int>(length)) != MOSQ_ERR_SUCCESS) {
        why = "topic is not valid UTF-8";
        return false;
    }
    return true;
}

// Parses one payload; false when it is not the agreed shape.
bool ParsePayload(const void* data, int length, const std::vector<std::string>& fids, int& status,
                  std::vector<std::shared_ptr<const ItemData>>& items) {
    if (length < 0 || static_cast<std::size_t>(length) > kMaxPayloadBytes) return false;
    const char* begin = static_cast<const char*>(data);
    // Parsing does not throw, which matters because this runs inside a libmosquitto callback;
    // broken JSON is caught by the is_object test.
    const auto json = nlohmann::json::parse(begin, begin + length, nullptr, false);
    if (!json.is_object()) return false;
    const auto statusIt = json.find("status");
    const auto itemsIt = json.find("items");
    if (statusIt == json.end() || !statusIt->is_number_integer()) return false;
    if (itemsIt == json.end() || !itemsIt->is_array()) return false;
    status = statusIt->get<int>();
    // A malformed item rejects the whole payload. Items parsed before it are then already in the
    // output, so the caller must ignore items when the result is false.
    for (const auto& item : *itemsIt) {
        if (!item.is_object()) return false;
        const auto typeIt = item.find("type");
        if (typeIt == item.end() || !typeIt->is_number_integer()) return false;
        auto parsed = std::make_shared<ItemData>();
        parsed->type = typeIt->get<int>();
        const auto fieldsIt = item.find("fields");
        if (fieldsIt != item.end()) {
            if (!fieldsIt->is_array()) return false;
            for (const auto& pair : *fieldsIt) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                    !pair[1].is_string())
                    return false;
                auto name = pair[0].get<std::string>();
                // Drops fields outside the filter but keeps the item, even if no field is left.
                // With the filter ["P1"], the fields [["P1","5"],["X","7"]] become just P1.
                if (!fids.empty() && !std::binary_search(fids.begin(), fids.end(), name)) continue;
                parsed->fields.emplace_back(std::move(name), pair[1].get<std::string>());
            }
        } else if (parsed->type == 2) {
            return false;
        }
        items.push_back(std::move(parsed));
    }
    return true;
}

// What is remembered about a subscribed topic: the QoS to ask for again after a reconnect and the
// filter applied to each of its messages.
struct HeldTopic {
    int qos = 0;
    std::vector<std::string> fids;  // sorted; empty = every field
};

// One request waiting for Submit. held is filled in only when subscribe is true.
struct PendingChange {
    std::string topic;
    bool subscribe = false;
    HeldTopic held;
};

// Splits host:port. In "[::1]:1883" the bracket closes at index 4, so the host is "::1" and the
// port text starts at index 6. Without brackets the last colon separates the two.
bool SplitAddress(const std::string& address, std::string& host, int& port) {
    std::string portText;
    if (!address.empty() && address.front() == '[') {
        const auto close = address.find(']');
        if (close == std::string::npos || close + 1 >= address.size() || address[close + 1] != ':')
            return false;
        host = address.substr(1, close - 1);
        portText = address.substr(close + 2);
    } else {
        const auto colon = address.rfind(':');
        if (colon == std::string::npos) return false;
        host = address.substr(0, colon);
        portText = address.substr(colon + 1);
    }
    // At most five digits keeps the number well inside int, so stoi cannot overflow; the range
    // test at the end then refuses 0 and values such as 65536.
    if (host.empty() || portText.empty() || portText.size() > 5) return false;
    if (!std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    port = std::stoi(portText);
    return port > 0 && port <= 65535;
}

// The client id's suffix from the kernel's CSPRNG, as hex; false when it gave none.
bool RandomSuffix(std::string& out) {
    unsigned char bytes[kClientIdRandomBytes];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the
        // loop goes on until the buffer is full.
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    out.clear();
    for (const unsigned char b : bytes) {
        // Two digits per byte, high half first: 0xa7 becomes "a7", and 16 bytes make 32
        // characters.
        out += "0123456789abcdef"[b >> 4];
        out += "0123456789abcdef"[b & 0x0f];
    }
    return true;
}

// Holds the host-facing calls and the two threads behind them. The network thread never takes
// m_lifeMutex, so Open and Close can wait for it while holding that lock. m_mutex and m_midMutex
// are taken one after the other, never nested.
class Client final : public RefCounted<IQMXClient> {
public:
    explicit Client(QMXClientEvents* events) : m_events(events), m_config(new Config()) {}

    // Close joins both threads before any member goes away; the configuration may outlive the
    // client if the host still holds a reference.
    ~Client() override {
        Terminate();
        m_config->Release();
    }

    // The library must be initialised once per process, however many clients there are, hence the
    // static flag. Open calls this as well, so the host need not.
    int Start() override {
        static std::once_flag once;
        std::call_once(once, [] { mosquitto_lib_init(); });
        return 0;
    }

    IQMXClientConfig* Configuration() override {
        // The added reference belongs to the caller, who must release it.
        m_config->AddRef();
        return m_config;
    }

    // Turns true just before the open event is queued, so it can be true a little before the
    // host's OnOpen runs.
    bool IsOpen() override { return m_reportedOpen.load(); }

    // Holds m_lifeMutex to the end, including the wait for the broker. The callbacks and the
    // waited-on state must be set before the network thread starts, as it uses them at once.
    IQMXError* Open() override {
        std::lock_guard<std::mutex> life(m_lifeMutex);
        if (m_mosq != nullptr) return MakeError(1, "already open");
        Start();
        // Taken while no network thread runs, because that thread later reads m_settings without a
        // lock.
        m_settings = m_config->Snapshot();
        std::string host;
        int port = 0;
        if (!SplitAddress(m_settings.address, host, port))
            return MakeError(2, "server address is not host:port");
        if (m_settings.instance.empty()) return MakeError(3, "instance name missing");
        std::string suffix;
        // A broker drops an existing connection when another arrives with the same client id; the
        // random suffix lets several clients share one instance name.
        if (!RandomSuffix(suffix)) return MakeError(9, "no random source for the client id");
        const std::string clientId = m_settings.instance + "-" + suffix;
        // The true asks for a clean session: the broker forgets the subscriptions when the link
        // ends, which is why OnConnect has to send them again.
        m_mosq = mosquitto_new(clientId.c_str(), true, this);
        if (m_mosq == nullptr) return MakeError(4, "out of memory");
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // Requests from other threads are queued for the network thread, which writes them.
        mosquitto_threaded_set(m_mosq, true);
        mosquitto_username_pw_set(m_mosq, m_settings.instance.c_str(), m_settings.password.c_str());
        // libmosquitto keeps its own copy of the password for reconnects, so this one is no longer
        // needed.
        Config::Wipe(m_settings.password);
        // Plain TCP wins if both options are set. Without a CA file the system's certificate
        // directory is used, so exactly one of the two paths is non-null.
        if (m_settings.useTls && !m_settings.useTcp) {
            const char* caFile = m_settings.caFile.empty() ? nullptr : m_settings.caFile.c_str();
            const char* caPath = caFile == nullptr ? "/etc/ssl/certs" : nullptr;
            if (mosquitto_tls_set(m_mosq, caFile, caPath, nullptr, nullptr, nullptr) !=
                MOSQ_ERR_SUCCESS) {
                DestroyLocked();
                return MakeError(5, "TLS set-up failed");
            }
        }
        mosquitto_connect_callback_set(m_mosq, &Client::OnConnectCb);
        mosquitto_disconnect_callback_set(m_mosq, &Client::OnDisconnectCb);
        mosquitto_message_callback_set(m_mosq, &Client::OnMessageCb);
        mosquitto_subscribe_callback_set(m_mosq, &Client::OnSubscribeCb);
        {
            std::lock_guard<std::mutex> lock(m_openMutex);
            // -1 means no answer yet. The reset matters for a second Open, which would otherwise
            // take the answer of the earlier connection for its own.
            m_firstAnswer = -1;
        }
        {
            std::lock_guard<std::mutex> lock(m_waitMutex);
            // An earlier Close leaves this true, and Run would then return at once.
            m_closing = false;
        }
        m_undelivered.Restart();
        try {
            // Started before the network thread, so that if either thread fails to start there is
            // little to undo.
            m_delivery = std::thread([this] { DeliverEvents(); });
        } catch (...) {
            DestroyLocked();
            return MakeError(7, "delivery thread did not start");
        }
        try {
            // host and port are captured by value because Open may return, ending its locals,
            // while Run is still using them.
            m_thread = std::thread([this, host, port] { Run(host, port); });
        } catch (...) {
            // The delivery thread is already running and must be ended and joined here: a later
            // Open would assign over a joinable std::thread, which ends the process.
            m_undelivered.Stop();
            m_delivery.join();
            DestroyLocked();
            return MakeError(7, "network thread did not start");
        }
        // No wait asked for: the open event tells when the link is up.
        if (m_settings.openTimeoutMs == 0) return nullptr;
        std::unique_lock<std::mutex> lock(m_openMutex);
        const bool answered =
            m_openCv.wait_for(lock, std::chrono::milliseconds(m_settings.openTimeoutMs),
                              [&] { return m_firstAnswer >= 0; });
        if (!answered) {
            // With reconnection on, the link keeps trying; the open event follows once the
            // broker answers.
            if (!m_settings.autoReconnect) {
                // OnConnect takes m_openMutex on the network thread; joining that thread with the
                // lock still held could wait forever. The refusal path below unlocks for the same
                // reason.
                lock.unlock();
                StopLocked();
                DestroyLocked();
            }
            // With reconnection on, this error leaves the handle in place: another Open returns
            // error 1 until Close is called.
            return MakeError(8, "no answer from " + m_settings.address);
        }
        // A refusal as the first answer ends the attempt even with reconnection on. The broker's
        // code is added to 100, so return code 5, not authorised, becomes 105.
        if (m_firstAnswer != 0) {
            const int refused = m_firstAnswer;
            lock.unlock();
            StopLocked();
            DestroyLocked();
            return MakeError(100 + refused,
                             std::string("refused: ") + mosquitto_connack_string(refused));
        }
        return nullptr;
    }

    void Close() override {
        std::lock_guard<std::mutex> life(m_lifeMutex);
        // Nothing is open, so a repeated Close, or the destructor's call after one, does nothing.
        if (m_mosq == nullptr) return;
        StopLocked();
        DestroyLocked();
    }

    void Terminate() override { Close(); }

    // Only records the wish; the held set and the broker change in Submit. Except for "*",
    // everything is checked before m_pending is touched, so a rejected request leaves an earlier
    // one for the same topic in place.
    IQMXError* Request(const char* topic, char subscribe, const char* fields) override {
        if (topic != nullptr && std::strcmp(topic, "*") == 0) {
            if (subscribe != 0) return MakeError(20, "\"*\" cannot be subscribed");
            std::lock_guard<std::mutex> lock(m_mutex);
            // "*" cancels what was asked before it, but requests made after it still count: "*"
            // followed by a subscribe of A leaves only A held after Submit.
            m_pending.clear();
            m_unsubscribeAll = true;
            return nullptr;
        }
        std::string why;
        if (!ValidTopic(topic, why)) return MakeError(21, why);
        PendingChange change;
        change.topic = topic;
        change.subscribe = subscribe != 0;
        if (change.subscribe) {
            if (!ParseFieldFilter(fields, change.held.fids))
                return MakeError(22, "field list is not {\"fids\":[...]}");
            change.held.qos = QosFor(change.topic, change.held.fids);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // The last request for a topic before the submit wins.
        m_pending.erase(
            std::remove_if(m_pending.begin(), m_pending.end(),
                           [&](const PendingChange& p) { return p.topic == change.topic; }),
            m_pending.end());
        // The removal above keeps at most one entry per topic: subscribe A, then unsubscribe A,
        // leaves just the unsubscribe.
        m_pending.push_back(std::move(change));
        return nullptr;
    }

    // Applies the requests to m_held under m_mutex first and sends afterwards. Updating the set
    // first matters because OnMessage drops messages for topics that are not in it.
    IQMXError* Submit() override {
        std::vector<std::string> unsubscribe;
        std::map<int, std::vector<std::string>> subscribe;  // by QoS
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_unsubscribeAll) {
                // The release of everything comes before the pending changes, so topics requested
                // after "*" are not swept away with it.
                for (const auto& [topic, held] : m_held) unsubscribe.push_back(topic);
                m_held.clear();
                m_unsubscribeAll = false;
            }
            for (auto& change : m_pending) {
                if (change.subscribe) {
                    // The QoS is read here, before the next line moves change.held. Subscribing a
                    // held topic again replaces its filter and QoS.
                    subscribe[change.held.qos].push_back(change.topic);
                    m_held[change.topic] = std::move(change.held);
                } else if (m_held.erase(change.topic) > 0) {
                    // Reached only if the topic was held, so releasing an unknown topic sends
                    // nothing.
                    unsubscribe.push_back(change.topic);
                }
            }
            m_pending.clear();
        }
        // While the link is down the held set is all that matters: the next
        // connection subscribes it whole.
        if (!m_linkUp.load()) return nullptr;
        // Taken only after m_mutex has been let go. Close may have run in between, so the handle
        // is tested again under the lock that guards its life.
        std::lock_guard<std::mutex> life(m_lifeMutex);
        if (m_mosq == nullptr) return nullptr;
        // Unsubscribes go first: after "*" plus a new subscribe, the same topic can be in both
        // lists and must end up subscribed.
        int rc = SendUnsubscribe(unsubscribe);
        for (const auto& [qos, topics] : subscribe) {
            const int sent = SendSubscribe(topics, qos, false);
            // Keeps the first failure but still sends the remaining groups.
            if (rc == MOSQ_ERR_SUCCESS) rc = sent;
        }
        // Losing the link in mid-send is not reported, since the held set already carries the
        // change.
        if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN)
            return MakeError(30, std::string("submit: ") + mosquitto_strerror(rc));
        return nullptr;
    }

private:
    // Called with m_lifeMutex held.
    void StopLocked() {
        {
            std::lock_guard<std::mutex> lock(m_waitMutex);
            // The flag is atomic, yet set under m_waitMutex: otherwise it could change between the
            // back-off wait's test and its sleep, the notify would be missed, and Close would sit
            // out the whole delay.
            m_closing = true;
        }
        m_waitCv.notify_all();
        // Wakes the network thread if it waits for the socket; the DISCONNECT goes out when
        // the link is up.
        mosquitto_disconnect(m_mosq);
        // Once this returns no callback can run, so the close event below is queued after
        // everything received. The caller must be neither of the two threads joined here.
        if (m_thread.joinable()) m_thread.join();
        m_linkUp = false;
        // The exchange raises the close event only if an open was reported and no close has been
        // raised since.
        const bool wasOpen = m_reportedOpen.exchange(false);
        if (wasOpen) RaiseClose(0, "closed");
        // What was received is handed on, the close last; then the delivery thread ends.
        m_undelivered.Stop();
        if (m_delivery.joinable()) m_delivery.join();
    }

    // Needs m_lifeMutex and, if the network thread was started, its prior end, because that thread
    // uses m_mosq without a lock.
    void DestroyLocked() {
        if (m_mosq == nullptr) return;
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
        std::lock_guard<std::mutex> lock(m_midMutex);
        // Packet ids belong to the destroyed handle; a new one may use the same numbers for other
        // packets.
        m_subscribeMids.clear();
        m_restoreMids.clear();
    }

    // The pointers in chunk refer to the caller's strings, which outlive the call. No packet id is
    // kept because nothing waits for the answer. The first error is returned, but later packets
    // are still tried.
    int SendUnsubscribe(const std::vector<std::string>& topics) {
        int result = MOSQ_ERR_SUCCESS;
        for (std::size_t at = 0; at < topics.size(); at += kTopicsPerPacket) {
            std::vector<char*> chunk;
            for (std::size_t i = at; i < std::min(topics.size(), at + kTopicsPerPacket); ++i)
                chunk.push_back(const_cast<char*>(topics[i].c_str()));
            const int rc = mosquitto_unsubscribe_multiple(
                m_mosq, nullptr, static_cast<int>(chunk.size()), chunk.data(), nullptr);
            if (result == MOSQ_ERR_SUCCESS) result = rc;
        }
        return result;
    }

    // The mid lock is held across the send so that the broker's answer,
    // handled on the network thread, finds the packet's topics.
    int SendSubscribe(const std::vector<std::string>& topics, int qos, bool restore) {
        int result = MOSQ_ERR_SUCCESS;
        std::lock_guard<std::mutex> lock(m_midMutex);
        for (std::size_t at = 0; at < topics.size(); at += kTopicsPerPacket) {
            std::vector<std::string> chunkTopics(
                topics.begin() + static_cast<std::ptrdiff_t>(at),
                topics.begin() +
                    static_cast<std::ptrdiff_t>(std::min(topics.size(), at + kTopicsPerPacket)));
            std::vector<char*> chunk;
            // The pointers refer to strings in chunkTopics, so that vector may be moved only after
            // the call below.
            for (auto& topic : chunkTopics) chunk.push_back(topic.data());
            int mid = 0;
            const int rc = mosquitto_subscribe_multiple(
                m_mosq, &mid, static_cast<int>(chunk.size()), chunk.data(), qos, 0, nullptr);
            if (rc == MOSQ_ERR_SUCCESS) {
                // The order is kept because the broker's answer lists one result per topic in the
                // order sent.
                m_subscribeMids[mid] = std::move(chunkTopics);
                // OnSubscribe crosses these off and raises the open event when the last is gone.
                if (restore) m_restoreMids.insert(mid);
            } else if (result == MOSQ_ERR_SUCCESS) {
                result = rc;
            }
        }
        return result;
    }

    // ---- network thread ----

    // Connects, runs the link until it ends, waits out the back-off and connects again, until
    // Close (or, without reconnection, until the first link or attempt ends).
    void Run(const std::string& host, int port) {
        auto delay = kFirstRetryDelay;
        bool first = true;
        while (!m_closing.load()) {
            const int rc =
                first ? mosquitto_connect_async(m_mosq, host.c_str(), port, kKeepAliveSeconds)
                      : mosquitto_reconnect_async(m_mosq);
            // Invalid arguments would fail the same way each time, so there is no retry.
            if (first && rc == MOSQ_ERR_INVAL) {
                Log("connect: " + std::string(mosquitto_strerror(rc)));
                return;
            }
            first = false;
            // If the attempt failed at once the loop below never runs, and this is the reason that
            // gets logged.
            int ended = rc;
            if (rc == MOSQ_ERR_SUCCESS) {
                do {
                    // Waits at most a second per turn and runs the callbacks on this thread. Any
                    // result but success means the link or the attempt is over.
                    ended = mosquitto_loop(m_mosq, kLoopWaitMs, 1);
                } while (ended == MOSQ_ERR_SUCCESS && !m_closing.load());
            }
            if (m_closing.load() || !m_settings.autoReconnect) return;
            // Reads and clears in one step: a link that was accepted starts the back-off again at
            // 1 s, while failed attempts in a row let it grow.
            if (m_accepted.exchange(false)) {
                delay = kFirstRetryDelay;
            } else if (!m_failedAttemptLogged) {
                m_failedAttemptLogged = true;  // once until a connection is accepted
                Log(std::string("cannot reach the broker yet, trying again: ") +
                    mosquitto_strerror(ended));
            }
            std::unique_lock<std::mutex> lock(m_waitMutex);
            // True means Close woke the wait; false means the delay ran out and the next attempt
            // is due.
            if (m_waitCv.wait_for(lock, delay, [this] { return m_closing.load(); })) return;
            delay = std::min(delay * 2, kLastRetryDelay);
        }
    }

    void RaiseOpen() {
        // Set before the event is queued, so IsOpen is already true when the host's OnOpen runs.
        m_reportedOpen = true;
        PendingEvent event;
        event.kind = PendingEvent::Kind::Open;
        m_undelivered.Push(std::move(event));
    }

    // Called by the network thread, or by StopLocked after that thread has ended, so the two never
    // compete.
    void RaiseClose(int code, const std::string& text) {
        PendingEvent event;
        event.kind = PendingEvent::Kind::Close;
        event.status = code;
        event.text = text;
        m_undelivered.Push(std::move(event));
    }

    // Queues a message that must be kept, unlike PushPrice. The kind stays at its default, which
    // DeliverEvents has to see as Message.
    void Deliver(std::string topic, int status, Items items) {
        PendingEvent event;
        event.topic = std::move(topic);
        event.status = status;
        event.items = std::move(items);
        m_undelivered.Push(std::move(event));
    }

    // ---- delivery thread: every event reaches the host here, in the order received

    void DeliverEvents() {
        PendingEvent event;
        while (m_undelivered.Pop(event)) {
            AddRef();  // the event's reference to the client
            switch (event.kind) {
                case PendingEvent::Kind::Open:
                    m_events->OnOpen(this, 0);
                    break;
                case PendingEvent::Kind::Close:
                    // The new error, like the new message below, is handed over with its single
                    // reference, which the host releases.
                    m_events->OnClose(this, MakeError(event.status, event.text));
                    break;
                case PendingEvent::Kind::Message:
                    m_events->OnMessage(this, new Message(std::move(event.topic), event.status,
                                                          std::move(event.items)));
                    break;
            }
        }
    }

    // libmosquitto takes plain functions; self is the client pointer given to mosquitto_new.
    static void OnConnectCb(mosquitto*, void* self, int rc) {
        static_cast<Client*>(self)->OnConnect(rc);
    }
    static void OnDisconnectCb(mosquitto*, void* self, int rc) {
        static_cast<Client*>(self)->OnDisconnect(rc);
    }
    static void OnMessageCb(mosquitto*, void* self, const mosquitto_message* message) {
        static_cast<Client*>(self)->OnMessage(*message);
    }
    static void OnSubscribeCb(mosquitto*, void* self, int mid, int count, const int* granted) {
        static_cast<Client*>(self)->OnSubscribe(mid, count, granted);
    }

    void OnConnect(int rc) {
        {
            std::lock_guard<std::mutex> lock(m_openMutex);
            // Only the first answer counts for the waiting Open; answers to later reconnects leave
            // it alone.
            if (m_firstAnswer < 0) m_firstAnswer = rc;
        }
        m_openCv.notify_all();
        if (rc != 0) {
            Log(std::string("connection refused: ") + mosquitto_connack_string(rc));
            // Without reconnection a refusal is final, so the link is ended and Run can return.
            if (!m_settings.autoReconnect) mosquitto_disconnect(m_mosq);
            return;
        }
        m_accepted = true;
        m_failedAttemptLogged = false;
        // Must come before m_held is read. Submit changes m_held first and tests this flag second,
        // so with restoring on, a topic added meanwhile is either in the copy below or sent by
        // Submit itself. At worst it is subscribed twice.
        m_linkUp = true;
        std::map<int, std::vector<std::string>> restore;
        if (m_settings.restoreSubscriptions) {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& [topic, held] : m_held) restore[held.qos].push_back(topic);
        }
        {
            std::lock_guard<std::mutex> lock(m_midMutex);
            // Ids left from a lost link will never be answered; if they stayed, the set would
            // never empty and the open event would not come.
            m_restoreMids.clear();
        }
        bool waiting = false;
        for (const auto& [qos, topics] : restore) {
            if (SendSubscribe(topics, qos, true) != MOSQ_ERR_SUCCESS)
                Log("restoring subscriptions failed");
        }
        {
            std::lock_guard<std::mutex> lock(m_midMutex);
            // Answers are handled on this same thread, after this callback returns, so none can
            // have emptied the set yet. It is empty only when there was nothing to restore or no
            // packet could be sent; then the open event is raised right away.
            waiting = !m_restoreMids.empty();
        }
        if (!waiting) RaiseOpen();
    }

    // Also called when an attempt to connect fails; only a link that was up is reported.
    void OnDisconnect(int rc) {
        const bool wasUp = m_linkUp.exchange(false);
        // The close event would otherwise come from here, ahead of StopLocked, with the code of
        // the disconnect.
        if (m_closing) return;  // Close raises its own event
        if (wasUp && rc != 0) Log(std::string("link lost: ") + mosquitto_strerror(rc));
        // A link lost before its subscriptions were restored was never reported open, so it raises
        // no close.
        if (m_reportedOpen.exchange(false)) RaiseClose(rc, mosquitto_strerror(rc));
    }

    // Matches the broker's results to the topics of the packet with this id. If packet 7 carried A
    // and B and the results are 1 and 128, B is refused and A stays.
    void OnSubscribe(int mid, int count, const int* granted) {
        std::vector<std::string> refused;
        bool restored = false;
        {
            std::lock_guard<std::mutex> lock(m_midMutex);
            const auto it = m_subscribeMids.find(mid);
            if (it != m_subscribeMids.end()) {
                // Bounded by both lengths, so an answer with more results than topics cannot read
                // past the list.
                for (int i = 0; i < count && static_cast<std::size_t>(i) < it->second.size(); ++i)
                    if (static_cast<unsigned>(granted[i]) == kSubackRefused)
                        refused.push_back(it->second[static_cast<std::size_t>(i)]);
                m_subscribeMids.erase(it);
            }
            // Only the answer that empties the set completes the restore; an ordinary subscribe's
            // id is not in it and changes nothing.
            if (m_restoreMids.erase(mid) > 0 && m_restoreMids.empty()) restored = true;
        }
        if (!refused.empty()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Taken out of the held set so that the next reconnect does not ask for it again.
            for (const auto& topic : refused) m_held.erase(topic);
        }
        // The open event goes first, so the host learns of refused topics on a client it already
        // knows to be open.
        if (restored) RaiseOpen();
        for (auto& topic : refused) Deliver(std::move(topic), kStatusRefused, {});
    }

    // Checks a message against the held set, parses it and queues it for the delivery thread. A
    // message that fails a check is dropped and the link carries on.
    void OnMessage(const mosquitto_message& message) {
        if (message.topic == nullptr) return;
        std::string topic = message.topic;
        std::vector<std::string> fids;
        bool reliable = false;  // QoS 1: order replies and time items
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_held.find(topic);
            if (it == m_held.end()) return;  // left over from a topic since released
            // Copied so that the lock is not held while parsing; Submit may replace the entry
            // meanwhile.
            fids = it->second.fids;
            // Judged by the QoS the topic was requested with, not by the one in the message.
            reliable = it->second.qos == kQosReliable;
        }
        // Order replies and time items are never retained: a retained one is a stale copy.
        if (message.retain && reliable) {
            Log("dropped a retained message on " + topic);
            return;
        }
        int status = 0;
        std::vector<std::shared_ptr<const ItemData>> items;
        if (!ParsePayload(message.payload, message.payloadlen, fids, status, items)) {
            Log("dropped a payload of unexpected shape on " + topic);
            return;
        }
        if (reliable) {
            Deliver(std::move(topic), status, std::move(items));
        } else {
            // Lets a waiting price of the same topic take in this one instead of adding to the
            // queue.
            m_undelivered.PushPrice(std::move(topic), status, std::move(items));
        }
    }

    // Not owned: the host must keep it alive until the client is closed, as the delivery thread
    // calls it.
    QMXClientEvents* m_events;
    // The client's own reference, released in the destructor.
    Config* m_config;
    Settings m_settings;     // copied at Open; read by the network thread afterwards
    std::mutex m_lifeMutex;  // Open, Close, and sends against the handle's life
    mosquitto* m_mosq = nullptr;
    std::thread m_thread;    // the network thread
    std::thread m_delivery;  // the thread every event reaches the host on
    PendingEvents m_undelivered;  // events received and not yet handed to the host
    std::mutex m_waitMutex;
    std::condition_variable m_waitCv;  // wakes the back-off wait on Close
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_linkUp{false};
    std::atomic<bool> m_accepted{false};  // a connection was accepted since the last back-off
    bool m_failedAttemptLogged = false;   // network thread only
    std::atomic<bool> m_reportedOpen{false};

    std::mutex m_openMutex;
    std::condition_variable m_openCv;
    // The broker's first connect answer: -1 until OnConnect sets it, 0 for accepted, otherwise the
    // refusal code. Guarded by m_openMutex.
    int m_firstAnswer = -1;

    std::mutex m_mutex;  // held topics and pending requests
    // The wanted subscriptions by exact topic, kept while the link is down. Submit adds and
    // removes; OnSubscribe removes refused ones.
    std::unordered_map<std::string, HeldTopic> m_held;
    std::vector<PendingChange> m_pending;
    // Set by "*"; Submit carries it out before m_pending.
    bool m_unsubscribeAll = false;

    std::mutex m_midMutex;
    // Topics of each subscribe packet still waiting for its answer, by packet id and in the order
    // sent.
    std::unordered_map<int, std::vector<std::string>> m_subscribeMids;
    // The packets among them that the open event is waiting for.
    std::set<int> m_restoreMids;
};

}  // namespace
}  // namespace qmx_impl

// The library's entry point. Returns a client with one reference for the host to release, or
// nullptr for missing events, a version other than 1 or a failed construction.
extern "C" QMX_EXPORT QMXCPP::IQMXClient* QMXDllCreateClient(QMXCPP::QMXClientEvents* events,
                                                             int version) {
    if (events == nullptr || version != 1) return nullptr;
    // The caller uses C linkage, so no exception may leave this function.
    try {
        return new qmx_impl::Client(events);
    } catch (...) {
        return nullptr;
    }
}
