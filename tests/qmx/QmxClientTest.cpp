// The messaging client library against a real mosquitto broker on loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qmx/QMXClientAPI.h"
#include "tests/qmx/TestBroker.h"

namespace {

using namespace std::chrono_literals;
using vexa::testing::BrokerInfo;
using vexa::testing::OwnBroker;
using vexa::testing::RawMqtt;
using vexa::testing::SharedBroker;
using vexa::testing::WaitFor;

// Runs the client library through its exported C interface against mosquitto brokers and checks
// what the host gets back. Raw MQTT connections play the gateway or a second subscriber, the
// library raises callbacks on a Recorder, and the test body waits on that Recorder's counters and
// message list. Most steps need a sync point first: the open event before subscribing, or a
// retained price arriving before live ones are published. A Recorder is declared before its
// ClientHandle, so the client is terminated while its event sink still exists. Tests that stop the
// broker or read its log start one of their own instead of using the shared one.
const std::string kHsi = "\\RealTime\\HKFEFeed\\HSIZ4";
// The doubled backslashes are C++ escapes for one each. MQTT splits topic levels on "/", so to the
// broker such a name is a single level.
const std::string kHhi = "\\RealTime\\HKFEFeed\\HHIZ4";
const std::string kMhi = "\\RealTime\\HKFEFeed\\MHIZ4";

// A plain copy of one message, holding no library pointers, so it stays valid after the message is
// released. types[i] and fields[i] describe the same item; both are empty when the message carries
// no items, as for a refused subscription.
struct Received {
    std::string topic;
    int status = 0;
    std::vector<int> types;
    std::vector<std::vector<std::pair<std::string, std::string>>> fields;
};

// Each callback releases every object it is handed, the client pointer included, so a new callback
// here must do the same. State shared with the test thread changes only under the mutex, followed
// by a notify, because the Wait methods sleep on that condition variable.
class Recorder final : public QMXCPP::QMXClientEvents {
public:
    void OnNotify(int, int, int, int) override {}
    void OnOpen(QMXCPP::IQMXClient* client, int) override {
        client->Release();
        std::lock_guard<std::mutex> lock(mutex);
        ++opens;
        cv.notify_all();
    }
    void OnState(QMXCPP::IQMXClient* client, int) override { client->Release(); }
    void OnOther(QMXCPP::IQMXClient* client, QMXCPP::IQMXUnknown* object) override {
        // The object may be null, so it is checked before its reference is given back.
        if (object) object->Release();
        client->Release();
    }
    void OnClose(QMXCPP::IQMXClient* client, QMXCPP::IQMXError* error) override {
        if (error) error->Release();
        client->Release();
        std::lock_guard<std::mutex> lock(mutex);
        ++closes;
        cv.notify_all();
    }
    void OnMessage(QMXCPP::IQMXClient* client, QMXCPP::IQMXMessage* message) override {
        // Runs before the message is read and with the mutex free, so a test can block the library
        // here and still call Messages() or Opens().
        if (hold) hold();
        Received r;
        r.topic = message->Topic();
        auto* status = message->Status();
        r.status = status->Code();
        status->Release();
        // The item cursor lives in the message: FirstItem starts it and a null item ends it. A
        // message without items skips the loop and is still recorded with its topic and status.
        for (auto* item = message->FirstItem(); item != nullptr; item = message->NextItem()) {
            r.types.push_back(item->Type());
            auto* list = item->Fields();
            std::vector<std::pair<std::string, std::string>> fields;
            // Name and value are copied by pointer and length, so the copy does not depend on a
            // terminating zero.
            for (list->Rewind(); !list->AtEnd(); list->Next())
                fields.emplace_back(std::string(list->NameData(), list->NameLength()),
                                    std::string(list->ValueData(), list->ValueLength()));
            // The list, the item and later the message are released only after their text has been
            // copied into strings.
            list->Release();
            item->Release();
            r.fields.push_back(std::move(fields));
        }
        message->Release();
        client->Release();
        // The lock covers only the hand-over. The decoding above works on locals, so a waiting
        // test is not held up by it.
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(std::move(r));
        cv.notify_all();
    }

    // The count is a total since the Recorder was made, not since the call. A test that wants two
    // more messages takes the current size first and waits for that size plus 2.
    bool WaitMessages(std::size_t count, std::chrono::milliseconds timeout = 10s) {
        return WaitFor(
            mutex, cv, [&] { return messages.size() >= count; }, timeout);
    }
    // Also a running total: after a reconnect the second open is WaitOpens(2), while WaitOpens(1)
    // would return at once on the first.
    bool WaitOpens(int count, std::chrono::milliseconds timeout = 10s) {
        return WaitFor(
            mutex, cv, [&] { return opens >= count; }, timeout);
    }
    bool WaitCloses(int count, std::chrono::milliseconds timeout = 10s) {
        return WaitFor(
            mutex, cv, [&] { return closes >= count; }, timeout);
    }
    int Opens() {
        std::lock_guard<std::mutex> lock(mutex);
        return opens;
    }
    // Returns a copy, so a test can index it without the lock while further messages arrive.
    // Indexes stay valid across calls because messages are only appended.
    std::vector<Received> Messages() {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

    // It is read without the lock, which is why it has to be in place before callbacks can start.
    std::function<void()> hold;  // set before the client opens: runs before each message
    std::mutex mutex;
    std::condition_variable cv;
    int opens = 0;
    int closes = 0;
    std::vector<Received> messages;
};

// Builds the payload by joining strings with no JSON escaping, so names and values must not
// contain quotes or backslashes. Price({{"P11", "100"}}) gives
// {"status":2,"items":[{"type":2,"fields":[["P11","100"]]}]}.
std::string Price(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out = "{\"status\":2,\"items\":[{\"type\":2,\"fields\":[";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ",";
        out += "[\"" + fields[i].first + "\",\"" + fields[i].second + "\"]";
    }
    return out + "]}]}";
}

// Owns the one reference that QMXDllCreateClient returned. Terminate comes before Release so that
// the client is shut down on every way out of a test, including a failed ASSERT.
struct ClientHandle {
    QMXCPP::IQMXClient* client = nullptr;
    ~ClientHandle() {
        if (client) {
            client->Terminate();
            client->Release();
        }
    }
};

// Opens a client as `user`; the error text, or "" when it opened. A negative open time-out
// keeps the library's own.
std::string Open(ClientHandle& handle, Recorder& events, const BrokerInfo& broker,
                 const std::string& user, const std::string& password, int openTimeoutMs = -1) {
    // The client is stored in the handle at once, so it is cleaned up even when opening fails
    // below.
    handle.client = QMXDllCreateClient(&events, 1);
    if (handle.client == nullptr) return "no client";
    handle.client->Start();
    // Configuration() hands out a reference of its own, released once the settings are made. All
    // of them are set before Open, which uses them.
    auto* config = handle.client->Configuration();
    config->SetUseTcp(0);
    config->SetInstanceName(user.c_str());
    config->SetServerAddress(broker.address.c_str());
    config->SetPassword(password.c_str());
    // Reconnection and restored subscriptions are on for every client opened through this helper;
    // the restart and late-broker tests depend on both.
    config->SetAutoReconnect(1);
    config->SetRestoreSubscriptions(1);
    if (openTimeoutMs >= 0) config->SetOpenTimeoutMs(openTimeoutMs);
    config->Release();
    auto* error = handle.client->Open();
    if (error == nullptr) return "";
    // The text is copied into a string before the error that owns it is released.
    std::string text = error->Text();
    error->Release();
    return text;
}

// Request names the topic and Submit sends what was requested. A failed ASSERT leaves only this
// helper, not the calling test, so the caller goes on and fails at its next wait.
void Subscribe(QMXCPP::IQMXClient* client, const std::string& topic, const char* fids = "") {
    auto* e = client->Request(topic.c_str(), 1, fids);
    // The streamed text is evaluated only when the assertion fails, that is when e is not null, so
    // Text() is not called on a null pointer.
    ASSERT_EQ(e, nullptr) << e->Text();
    e = client->Submit();
    ASSERT_EQ(e, nullptr) << e->Text();
}

TEST(QmxClient, CreateRefusesAnotherVersionOrNoEvents) {
    Recorder events;
    EXPECT_EQ(QMXDllCreateClient(&events, 2), nullptr);
    EXPECT_EQ(QMXDllCreateClient(nullptr, 1), nullptr);
}

TEST(QmxClient, RetainedPriceArrivesOnSubscribeWithOnlyTheNamedFields) {
    // A topic no other test publishes on: the tests run side by side on the shared broker.
    const std::string kRetained = "\\RealTime\\HKFEFeed\\HSIH5";
    const BrokerInfo broker = SharedBroker();
    RawMqtt gateway(broker, "gwsim", broker.Password("gwsim"));
    ASSERT_EQ(gateway.Connack(), 0);
    ASSERT_TRUE(
        gateway.Publish(kRetained, Price({{"P11", "23456"}, {"P12", "23400"}, {"P2", "7"}}), true));

    Recorder events;
    ClientHandle handle;
    ASSERT_EQ(Open(handle, events, broker, "alice", broker.Password("alice")), "");
    ASSERT_TRUE(events.WaitOpens(1));
    EXPECT_TRUE(handle.client->IsOpen());
    // The list names P12 before P11 and leaves out P2. The check below therefore shows two things:
    // unnamed fields are removed, and the order of the list does not reorder what was published.
    Subscribe(handle.client, kRetained, "{\"fids\":[\"P12\",\"P11\"]}");
    ASSERT_TRUE(events.WaitMessages(1));
    const auto got = events.Messages().front();
    EXPECT_EQ(got.topic, kRetained);
    EXPECT_EQ(got.status, 2);
    ASSERT_EQ(got.fields.size(), 1u);
    using F = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(got.fields[0], (F{{"P11", "23456"}, {"P12", "23400"}}));  // publisher's order
}

// The client is never opened here, so these errors come from checking the arguments and not from
// the broker.
TEST(QmxClient, BadTopicsAndFieldListsAreRequestErrors) {
    Recorder events;
    ClientHandle handle;
    handle.client = QMXDllCreateClient(&events, 1);
    struct Case {
        const char* topic;
        char subscribe;
        const char* fids;
    };
    // The cases cover MQTT wildcards (also when unsubscribing), an empty and a null topic, "*"
    // used to subscribe, field lists that are not an object or hold numbers, and bytes that are
    // not UTF-8. "*" is accepted only for unsubscribing.
    const Case cases[] = {{"\\RealTime\\HKFEFeed\\+", 1, ""},
                          {"\\RealTime\\#", 1, ""},
                          {"a+b", 0, ""},
                          {"", 1, ""},
                          {nullptr, 1, ""},
                          {"*", 1, ""},
                          {"\\RealTime\\HKFEFeed\\HSIZ4", 1, "[1,2]"},
                          {"\\RealTime\\HKFEFeed\\HSIZ4", 1, "{\"fids\":[1]}"},
                          {"\xff\xfe", 1, ""}};
    for (const auto& c : cases) {
        auto* error = handle.client->Request(c.topic, c.subscribe, c.fids);
        EXPECT_NE(error, nullptr) << (c.topic ? c.topic : "(null)");
        if (error) error->Release();
    }
    // A valid topic passes on the same unopened client, so the refusals above are not merely due
    // to the missing connection.
    auto* fine = handle.client->Request("\\RealTime\\HKFEFeed\\HSIZ4", 1, "");
    EXPECT_EQ(fine, nullptr);
}

TEST(QmxClient, RefusedSubscriptionGivesFailureStatusOnThatTopic) {
    const BrokerInfo broker = SharedBroker();
    Recorder events;
    ClientHandle handle;
    ASSERT_EQ(Open(handle, events, broker, "alice", broker.Password("alice")), "");
    ASSERT_TRUE(events.WaitOpens(1));
    const std::string other = "\\RealTime\\FUTADVNET\\SOMEONEELSE";
    // Submit still succeeds: the broker's refusal comes later, as a message on the topic and not
    // as an error from the call.
    Subscribe(handle.client, other, "{\"fids\":[\"P1\"]}");
    ASSERT_TRUE(events.WaitMessages(1));
    const auto got = events.Messages().front();
    EXPECT_EQ(got.topic, other);
    // 128 is 0x80, the failure code of an MQTT subscription acknowledgement.
    EXPECT_EQ(got.status, 128);
    EXPECT_TRUE(got.types.empty());
}

// Waits for a message on `topic` whose first field has `value`; its index.
std::size_t WaitValue(Recorder& events, const std::string& topic, const std::string& value) {
    // SIZE_MAX stands for "not found before the time-out", so callers compare against it before
    // using the index.
    std::size_t at = SIZE_MAX;
    WaitFor(events.mutex, events.cv, [&] {
        // The scan starts at the first message each time and returns the earliest match. A value
        // that already arrived on the topic would match at once, so tests give each awaited
        // message a distinct value.
        for (std::size_t i = 0; i < events.messages.size(); ++i) {
            const auto& m = events.messages[i];
            // A refused subscription is recorded without items, so both levels are checked for
            // emptiness before the first field is read.
            if (m.topic == topic && !m.fields.empty() && !m.fields[0].empty() &&
                m.fields[0][0].second == value) {
                at = i;
                return true;
            }
        }
        return false;
    });
    return at;
}

TEST(QmxClient, StarUnsubscribesEveryTopic) {
    const BrokerInfo broker = SharedBroker();
    RawMqtt gateway(broker, "gwsim", broker.Password("gwsim"));
    ASSERT_EQ(gateway.Connack(), 0);
    ASSERT_TRUE(gateway.Publish(kHhi, Price({{"P11", "h0"}}), true));
    ASSERT_TRUE(gateway.Publish(kMhi, Price({{"P11", "m0"}}), true));
    Recorder events;
    ClientHandle handle;
    ASSERT_EQ(Open(handle, events, broker, "bob", broker.Password("bob")), "");
    ASSERT_TRUE(events.WaitOpens(1));
    // There is no Submit here; the one inside the following Subscribe call covers both topics.
    ASSERT_EQ(handle.client->Request(kHsi.c_str(), 1, ""), nullptr);
    Subscribe(handle.client, kHhi);
    ASSERT_NE(WaitValue(events, kHhi, "h0"), SIZE_MAX);

    ASSERT_EQ(handle.client->Request("*", 0, ""), nullptr);
    ASSERT_EQ(handle.client->Submit(), nullptr);
    Subscribe(handle.client, kMhi);
    // The retained price shows the broker has taken the new subscription, and with it the
    // release sent before it on the same link.
    const std::size_t synced = WaitValue(events, kMhi, "m0");
    ASSERT_NE(synced, SIZE_MAX);
    // One publisher's messages reach a subscriber in order: the marker on the topic still
    // held arrives only after the two released topics would have.
    ASSERT_TRUE(gateway.Publish(kHsi, Price({{"P11", "s1"}})));
    ASSERT_TRUE(gateway.Publish(kHhi, Price({{"P11", "h1"}})));
    ASSERT_TRUE(gateway.Publish(kMhi, Price({{"P11", "m1"}})));
    ASSERT_NE(WaitValue(events, kMhi, "m1"), SIZE_MAX);
    const auto all = events.Messages();
    // Starts after the sync message, since h0 arrived legitimately before the release. A price
    // still delivered on a released topic would land between m0 and m1 and fail here.
    for (std::size_t i = synced + 1; i < all.size(); ++i) {
        EXPECT_EQ(all[i].topic, kMhi);
    }
}

TEST(QmxClient, PayloadOfAnotherShapeIsDropped) {
    const BrokerInfo broker = SharedBroker();
    RawMqtt gateway(broker, "gwsim", broker.Password("gwsim"));
    ASSERT_EQ(gateway.Connack(), 0);
    const std::string topic = "\\RealTime\\XQRNFeed\\CNHHK";
    ASSERT_TRUE(gateway.Publish(topic, Price({{"FID05", "sync"}}), true));
    Recorder events;
    ClientHandle handle;
    ASSERT_EQ(Open(handle, events, broker, "bob", broker.Password("bob")), "");
    ASSERT_TRUE(events.WaitOpens(1));
    Subscribe(handle.client, topic);
    // The retained message proves that the subscription is in place. Without it the bad payloads
    // could be missed for lack of a subscriber, and the test would pass without testing anything.
    const std::size_t synced = WaitValue(events, topic, "sync");
    ASSERT_NE(synced, SIZE_MAX);
    // In turn: not JSON, an array at the top, a status given as a string, an item without fields,
    // and a field value that is a number.
    for (const char* bad : {"not json", "[]", "{\"status\":\"2\",\"items\":[]}",
                            "{\"status\":2,\"items\":[{\"type\":2}]}",
                            "{\"status\":2,\"items\":[{\"type\":2,\"fields\":[[\"F\",1]]}]}"})
        ASSERT_TRUE(gateway.Publish(topic, bad));
    ASSERT_TRUE(gateway.Publish(topic, Price({{"FID05", "7.1"}})));
    const std::size_t good = WaitValue(events, topic, "7.1");
    // The good price directly follows the sync message, so none of the five bad payloads was
    // passed on, not even as an empty message.
    EXPECT_EQ(good, synced + 1);
}

TEST(QmxClient, WrongOrMissingPasswordIsRefused) {
    const BrokerInfo broker = SharedBroker();
    for (const char* password : {"wrong", ""}) {
        Recorder events;
        ClientHandle handle;
        // Automatic reconnection is on in this helper, yet a refused password has to come back as
        // an error from Open and raise no open event.
        EXPECT_NE(Open(handle, events, broker, "alice", password), "");
        EXPECT_FALSE(handle.client->IsOpen());
        EXPECT_EQ(events.opens, 0);
    }
}

// Tests the broker's access rules through raw connections; the client library takes no part.
TEST(QmxClient, ClientsMayNotPublish) {
    const BrokerInfo broker = SharedBroker();
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> seen;
    RawMqtt watcher(broker, "gwsim", broker.Password("gwsim"),
                    [&](const std::string&, const std::string& payload) {
                        std::lock_guard<std::mutex> lock(mutex);
                        seen.push_back(payload);
                        cv.notify_all();
                    });
    ASSERT_EQ(watcher.Connack(), 0);
    const std::string topic = "\\RealTime\\FUTADVNET\\ACC1";
    ASSERT_EQ(watcher.Subscribe(topic, 1), 1);
    RawMqtt alice(broker, "alice", broker.Password("alice"));
    ASSERT_EQ(alice.Connack(), 0);
    ASSERT_TRUE(alice.Publish(topic, "forged"));  // acknowledged, then dropped by the broker
    // The marker bounds the wait. The forged message was published first, so had it been let
    // through it would stand ahead of the marker in the list.
    ASSERT_TRUE(watcher.Publish(topic, "marker"));
    ASSERT_TRUE(WaitFor(mutex, cv, [&] { return !seen.empty(); }));
    // The watcher is still connected and its callback writes to the same vector, so the comparison
    // is made under the lock.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(seen, std::vector<std::string>{"marker"});
}

TEST(QmxClient, BrokerRestartClosesReconnectsRestoresThenOpens) {
    OwnBroker broker("qmx-restart");
    auto gateway =
        std::make_unique<RawMqtt>(broker.info(), "gwsim", broker.info().Password("gwsim"));
    ASSERT_EQ(gateway->Connack(), 0);
    Recorder events;
    ClientHandle handle;
    ASSERT_EQ(Open(handle, events, broker.info(), "alice", broker.info().Password("alice")), "");
    ASSERT_TRUE(events.WaitOpens(1));
    Subscribe(handle.client, kHsi);
    Subscribe(handle.client, "\\RealTime\\FUTADVNET\\ACC1", "{\"fids\":[\"P1\"]}");
    // This price also confirms that the client is receiving before the broker is stopped.
    ASSERT_TRUE(gateway->Publish(kHsi, Price({{"P11", "100"}}), true));
    ASSERT_TRUE(events.WaitMessages(1));

    gateway.reset();
    ASSERT_TRUE(broker.Stop());
    ASSERT_TRUE(events.WaitCloses(1));
    EXPECT_FALSE(handle.client->IsOpen());
    ASSERT_TRUE(broker.Restart());
    ASSERT_TRUE(events.WaitOpens(2, 30s));
    EXPECT_TRUE(handle.client->IsOpen());

    // Subscribed again before the open event: what the gateway sends now arrives.
    gateway = std::make_unique<RawMqtt>(broker.info(), "gwsim", broker.info().Password("gwsim"));
    ASSERT_EQ(gateway->Connack(), 0);
    // Taken before the new publishes, so the two messages that follow have known indexes: the
    // account reply at before, the price at before + 1.
    const std::size_t before = events.Messages().size();
    // Not retained, so it reaches the client only if the account subscription was already restored
    // when the second open event was raised.
    ASSERT_TRUE(gateway->Publish("\\RealTime\\FUTADVNET\\ACC1", Price({{"P1", "reply"}})));
    ASSERT_TRUE(gateway->Publish(kHsi, Price({{"P11", "101"}}), true));
    ASSERT_TRUE(events.WaitMessages(before + 2));
    const auto all = events.Messages();
    EXPECT_EQ(all[before].topic, "\\RealTime\\FUTADVNET\\ACC1");
    EXPECT_EQ(all[before + 1].fields.at(0).at(0).second, "101");
}

}  // namespace

namespace {

TEST(QmxClient, TerminateWhileTheLinkIsDownReturnsPromptly) {
    OwnBroker broker("qmx-terminate");
    Recorder events;
    ClientHandle handle;
    ASSERT_EQ(Open(handle, events, broker.info(), "bob", broker.info().Password("bob")), "");
    ASSERT_TRUE(events.WaitOpens(1));
    ASSERT_TRUE(broker.Stop());
    ASSERT_TRUE(events.WaitCloses(1));
    const auto start = std::chrono::steady_clock::now();
    // The handle's destructor calls Terminate once more, so a second call on the same client is
    // exercised too.
    handle.client->Terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(handle.client->IsOpen());
}

TEST(QmxClient, OpenWithoutABrokerReportsNoAnswerInTime) {
    Recorder events;
    ClientHandle handle;
    handle.client = QMXDllCreateClient(&events, 1);
    auto* config = handle.client->Configuration();
    config->SetInstanceName("bob");
    config->SetServerAddress("127.0.0.1:1");
    config->SetOpenTimeoutMs(300);
    config->Release();
    // Automatic reconnection is not switched on for this client, and Open has to give an error
    // when nothing answers at the address.
    auto* error = handle.client->Open();
    ASSERT_NE(error, nullptr);
    error->Release();
    {
        // With reconnection on, it goes on trying until it is ended, which is prompt.
        Recorder trying;
        ClientHandle h;
        h.client = QMXDllCreateClient(&trying, 1);
        auto* c = h.client->Configuration();
        c->SetInstanceName("bob");
        c->SetServerAddress("127.0.0.1:1");
        c->SetAutoReconnect(1);
        c->SetOpenTimeoutMs(300);
        c->Release();
        auto* e = h.client->Open();
        // Either result is accepted here; what counts is that Terminate ends the retries quickly
        // and that no open event was raised.
        if (e) e->Release();
        const auto start = std::chrono::steady_clock::now();
        h.client->Terminate();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_EQ(trying.Opens(), 0);
    }
    // In turn: no colon, an empty port, an empty host, a port above 65535, and a port with a
    // trailing letter. Each gets a fresh client, so one failure cannot affect the next.
    for (const char* bad : {"nohostport", "host:", ":1", "h:99999", "h:12a"}) {
        Recorder other;
        ClientHandle h;
        h.client = QMXDllCreateClient(&other, 1);
        auto* c = h.client->Configuration();
        c->SetInstanceName("bob");
        c->SetServerAddress(bad);
        c->Release();
        auto* e = h.client->Open();
        EXPECT_NE(e, nullptr) << bad;
        if (e) e->Release();
    }
}

}  // namespace

namespace {

const std::string kAccount = "\\RealTime\\FUTADVNET\\ACC1";

// A broker that is not running yet when the client opens: the client keeps trying from its
// first attempt, and once the broker is up it subscribes what it holds, then opens.
TEST(QmxClient, OpenedBeforeTheBrokerRunsItConnectsOnceTheBrokerIsUp) {
    OwnBroker broker("qmx-late");
    // The broker runs once it is constructed. Stopping it leaves a known address and password with
    // nothing listening there.
    ASSERT_TRUE(broker.Stop());
    Recorder events;
    ClientHandle handle;
    // Open does not wait for the broker: the open event tells.
    EXPECT_EQ(Open(handle, events, broker.info(), "alice", broker.info().Password("alice"), 0), "");
    Subscribe(handle.client, kHsi);
    Subscribe(handle.client, kAccount, "{\"fids\":[\"P1\"]}");
    // The broker comes back well after the first attempt failed.
    std::this_thread::sleep_for(3s);
    // The count is read after the pause, so an open event raised merely because Open returned
    // would show up here.
    EXPECT_EQ(events.Opens(), 0);
    ASSERT_TRUE(broker.Restart());
    ASSERT_TRUE(events.WaitOpens(1, 30s)) << "never connected";
    EXPECT_TRUE(handle.client->IsOpen());

    RawMqtt gateway(broker.info(), "gwsim", broker.info().Password("gwsim"));
    ASSERT_EQ(gateway.Connack(), 0);
    ASSERT_TRUE(gateway.Publish(kHsi, Price({{"P11", "25672"}}), true));
    // Unlike the price before it, this one is not retained, so it arrives only if the subscription
    // made while the broker was down was sent before the open event.
    ASSERT_TRUE(gateway.Publish(kAccount, Price({{"P1", "1001|ACC1|HSIZ6"}})));
    EXPECT_NE(WaitValue(events, kHsi, "25672"), SIZE_MAX);
    EXPECT_NE(WaitValue(events, kAccount, "1001|ACC1|HSIZ6"), SIZE_MAX);
}

// Order replies are never retained: a retained message on an account topic is a stale copy and
// is dropped; a retained price still arrives.
TEST(QmxClient, RetainedMessagesOnAccountTopicsAreDropped) {
    OwnBroker broker("qmx-retained");
    RawMqtt gateway(broker.info(), "gwsim", broker.info().Password("gwsim"));
    ASSERT_EQ(gateway.Connack(), 0);
    ASSERT_TRUE(gateway.Publish(kAccount, Price({{"P1", "stale"}}), true));
    ASSERT_TRUE(gateway.Publish(kHsi, Price({{"P11", "retained price"}}), true));

    Recorder events;
    ClientHandle handle;
    ASSERT_EQ(Open(handle, events, broker.info(), "alice", broker.info().Password("alice")), "");
    ASSERT_TRUE(events.WaitOpens(1));
    Subscribe(handle.client, kAccount, "{\"fids\":[\"P1\"]}");
    Subscribe(handle.client, kHsi);
    // The broker answers the two subscriptions in order, each with its retained message.
    ASSERT_NE(WaitValue(events, kHsi, "retained price"), SIZE_MAX);
    // A live message on the same topic has to get through, which shows that the retained flag
    // decides and not the topic.
    ASSERT_TRUE(gateway.Publish(kAccount, Price({{"P1", "live"}})));
    ASSERT_NE(WaitValue(events, kAccount, "live"), SIZE_MAX);
    for (const auto& m : events.Messages()) {
        EXPECT_NE(m.fields.at(0).at(0).second, "stale") << m.topic;
    }
}

// Client ids the broker logged for `user`, in connection order.
std::vector<std::string> LoggedClientIds(const BrokerInfo& broker, const std::string& user) {
    std::ifstream log(broker.dir / "mosquitto.log");
    std::stringstream text;
    text << log.rdbuf();
    const std::string all = text.str();
    const std::regex connected(" as (" + user + "-[^ ]*) \\(");
    std::vector<std::string> ids;
    for (std::sregex_iterator it(all.begin(), all.end(), connected), end; it != end; ++it)
        ids.push_back((*it)[1]);
    return ids;
}

// A client id another client could guess would let it take the session over: the suffix
// carries 128 random bits.
TEST(QmxClient, ClientIdsCarry128RandomBits) {
    OwnBroker broker("qmx-client-id");
    Recorder first, second;
    ClientHandle a, b;
    ASSERT_EQ(Open(a, first, broker.info(), "alice", broker.info().Password("alice")), "");
    ASSERT_EQ(Open(b, second, broker.info(), "alice", broker.info().Password("alice")), "");
    ASSERT_TRUE(first.WaitOpens(1));
    ASSERT_TRUE(second.WaitOpens(1));
    // The broker writes its log line as it accepts the client; a bounded poll reads it.
    std::vector<std::string> ids;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Ends as soon as two ids are logged or after 10 seconds; the size check below then reports a
    // shortfall.
    while ((ids = LoggedClientIds(broker.info(), "alice")).size() < 2 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(ids.size(), 2u);
    // 32 hexadecimal digits of 4 bits each make the 128 bits.
    const std::regex id128("alice-[0-9a-f]{32}");
    for (const auto& id : ids) EXPECT_TRUE(std::regex_match(id, id128)) << id;
    EXPECT_NE(ids[0], ids[1]);
    // Neither took the other's session over.
    EXPECT_TRUE(a.client->IsOpen());
    EXPECT_TRUE(b.client->IsOpen());
}

// A host that falls behind gets each contract's newest price next: while a price of a topic waits
// for the host, newer ones of that topic are folded into it (their values replace the older
// ones, new fields are added). Order replies (QoS 1) are never folded: every one arrives, in
// order.
TEST(QmxClient, PricesWaitingForTheHostAreFoldedOrderRepliesNever) {
    OwnBroker broker("qmx-conflate");
    RawMqtt gateway(broker.info(), "gwsim", broker.info().Password("gwsim"));
    ASSERT_EQ(gateway.Connack(), 0);
    std::mutex seenMutex;
    std::condition_variable seenCv;
    std::size_t seen = 0;
    // Sees every message as published, without the library's folding, so its count tells how much
    // the broker has delivered.
    RawMqtt watcher(broker.info(), "alice", broker.info().Password("alice"),
                    [&](const std::string&, const std::string&) {
                        std::lock_guard<std::mutex> lock(seenMutex);
                        ++seen;
                        seenCv.notify_all();
                    });
    ASSERT_EQ(watcher.Connack(), 0);
    ASSERT_EQ(watcher.Subscribe(kHsi, 1), 1);
    ASSERT_EQ(watcher.Subscribe(kAccount, 1), 1);

    // The host is held in its first message until every later one has reached the broker's
    // other subscriber.
    std::mutex gateMutex;
    std::condition_variable gateCv;
    bool held = false;
    bool released = false;
    Recorder events;
    events.hold = [&] {
        std::unique_lock<std::mutex> lock(gateMutex);
        // Only the first message blocks. held stays true afterwards, so later ones pass straight
        // through.
        if (held) return;
        held = true;
        gateCv.notify_all();
        // Waiting gives up the gate mutex, so the test can see held and set released. The 20
        // second limit keeps a test that failed early from blocking the callback for good.
        gateCv.wait_for(lock, 20s, [&] { return released; });
    };
    ClientHandle handle;
    ASSERT_EQ(Open(handle, events, broker.info(), "alice", broker.info().Password("alice")), "");
    ASSERT_TRUE(events.WaitOpens(1));
    // The first price is retained, so it reaches the client whenever its subscription lands;
    // the broker takes the account's subscription first, so the replies reach it too.
    Subscribe(handle.client, kAccount, "{\"fids\":[\"P1\"]}");
    Subscribe(handle.client, kHsi);
    ASSERT_TRUE(gateway.Publish(kHsi, Price({{"P11", "0"}}), true));
    ASSERT_TRUE(WaitFor(gateMutex, gateCv, [&] { return held; }));

    constexpr int kPrices = 200;
    std::vector<std::string> replies;
    for (int i = 1; i <= kPrices; ++i) {
        ASSERT_TRUE(gateway.Publish(kHsi, Price({{"P11", std::to_string(i)}})));
        // At i = 100 one message carries P12 alone. P12 is published only this once, so it
        // survives in the output only if folding merges fields instead of replacing the whole
        // message.
        if (i == kPrices / 2) {
            ASSERT_TRUE(gateway.Publish(kHsi, Price({{"P12", "bid"}})));
        }
        // Hits at 20, 40, up to 200, which gives ten replies, from "1020|ACC1|HSIZ4" to
        // "1200|ACC1|HSIZ4".
        if (i % 20 == 0) {
            replies.push_back(std::to_string(1000 + i) + "|ACC1|HSIZ4");
            ASSERT_TRUE(gateway.Publish(kAccount, Price({{"P1", replies.back()}})));
        }
    }
    // The first price, 200 numbered ones, the single P12 message and ten replies: 1 + 200 + 1 + 10
    // = 212.
    const std::size_t published = 1 + kPrices + 1 + replies.size();
    ASSERT_TRUE(WaitFor(seenMutex, seenCv, [&] { return seen == published; }));
    {
        // The flag is set under the gate mutex so that the change cannot fall between the
        // callback's check and its sleep, where the notify would be lost.
        std::lock_guard<std::mutex> lock(gateMutex);
        released = true;
    }
    gateCv.notify_all();
    // Both topics are awaited by their last value, since the final reply arriving says nothing
    // about the final price.
    ASSERT_NE(WaitValue(events, kAccount, replies.back()), SIZE_MAX);
    ASSERT_NE(WaitValue(events, kHsi, std::to_string(kPrices)), SIZE_MAX);

    std::vector<std::string> gotReplies;
    std::vector<Received> prices;
    for (const auto& m : events.Messages()) {
        if (m.topic == kAccount) gotReplies.push_back(m.fields.at(0).at(0).second);
        if (m.topic == kHsi) prices.push_back(m);
    }
    // Comparing whole vectors checks number, content and order at once, so a lost, doubled, merged
    // or swapped reply fails.
    EXPECT_EQ(gotReplies, replies);
    // The held one, then what waited, folded: how many arrive depends on how far the client
    // had read when the host was let go (a few here, more under a slow sanitizer), but never
    // one for each price published. The newest value comes last and no field is lost.
    EXPECT_LT(prices.size(), static_cast<std::size_t>(1 + kPrices + 1));
    ASSERT_EQ(prices.back().fields.size(), 1u);
    // P11 has to be the first field of the last price even if P12 was folded in, as added fields
    // go behind those already there.
    EXPECT_EQ(prices.back().fields[0].at(0),
              std::make_pair(std::string("P11"), std::to_string(kPrices)));
    bool bidKept = false;
    // Looks through all the prices, because the message in which P12 ends up depends on how the
    // waiting prices were folded.
    for (const auto& m : prices)
        for (const auto& field : m.fields.at(0))
            bidKept = bidKept || field == std::make_pair(std::string("P12"), std::string("bid"));
    EXPECT_TRUE(bidKept);
}

}  // namespace
