/*
 * Gives tests a running MQTT broker and a client to talk to it. A BrokerInfo is filled from files
 * in the broker's folder, either for the fixture's broker or for one that OwnBroker starts through
 * the script. RawMqtt connects to the port found there. Its callbacks run on libmosquitto's thread
 * and record results under a mutex, while the test's thread waits for them in Connack, Publish and
 * Subscribe.
 */
#pragma once
// The test broker (started by the CTest fixture or by a test itself through
// vexa-broker.sh) and a bare MQTT client for publishing and watching.

#include <mosquitto.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace vexa::testing {

// Waits for `done` under `mutex`, at most `timeout`.
template <typename Pred>
bool WaitFor(std::mutex& mutex, std::condition_variable& cv, Pred done,
             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition runs with the mutex held, so it must not lock it again. It is checked before
    // the first wait, so a result that came earlier still counts, and its last value is returned
    // even at the time-out.
    return cv.wait_for(lock, timeout, done);
}

// A missing or empty file gives an empty string, not an error; where a port is read, std::stoi
// then throws.
inline std::string ReadFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Runs vexa-broker.sh with arguments (no shell in between); its exit status.
inline int RunBrokerScript(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VEXA_BROKER_SCRIPT};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // The pointers lead into the strings of argv, so argv must not change between here and the
    // spawn.
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A script that exits with 3 gives 3; one ended by a signal has no exit status and gives -1,
    // like a failed spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct BrokerInfo {
    std::filesystem::path dir;
    std::string address;
    int port = 0;
    std::string Password(const std::string& user) const {
        return ReadFirstLine(dir / ("password." + user));
    }
};

// The broker the CTest fixture started (its folder in VEXA_TEST_BROKER_DIR).
inline BrokerInfo SharedBroker() {
    const char* dir = std::getenv("VEXA_TEST_BROKER_DIR");
    if (dir == nullptr) throw std::runtime_error("VEXA_TEST_BROKER_DIR is not set");
    BrokerInfo info;
    info.dir = dir;
    info.address = ReadFirstLine(info.dir / "address");
    info.port = std::stoi(ReadFirstLine(info.dir / "port"));
    return info;
}

// A broker of the test's own, in a fresh folder; stopped by the destructor.
class OwnBroker {
public:
    explicit OwnBroker(const std::string& name) {
        // The process id keeps test programs that run side by side apart. Within one program each
        // live broker needs its own name, because the folder is removed first.
        m_info.dir = std::filesystem::temp_directory_path() /
                     (name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_info.dir);
        if (RunBrokerScript({"start", m_info.dir.string(), VEXA_BROKER_USERS}) != 0)
            throw std::runtime_error("broker did not start");
        // Both files are read only after the script has reported success, so it must have written
        // them by then.
        m_info.address = ReadFirstLine(m_info.dir / "address");
        m_info.port = std::stoi(ReadFirstLine(m_info.dir / "port"));
    }
    ~OwnBroker() {
        RunBrokerScript({"stop", m_info.dir.string()});
        std::error_code ignored;
        // The error_code overload keeps a file system error from throwing out of the destructor.
        std::filesystem::remove_all(m_info.dir, ignored);
    }
    bool Stop() { return RunBrokerScript({"stop", m_info.dir.string()}) == 0; }
    // The port is not read again, so info() still tells the one from the first start.
    bool Restart() { return RunBrokerScript({"restart", m_info.dir.string()}) == 0; }
    const BrokerInfo& info() const { return m_info; }

private:
    BrokerInfo m_info;
};

// A bare libmosquitto client: the gateway's publisher or a watcher in tests.
class RawMqtt {
public:
    using OnMessage = std::function<void(const std::string& topic, const std::string& payload)>;

    RawMqtt(const BrokerInfo& broker, const std::string& user, const std::string& password,
            OnMessage onMessage = {})
        : m_onMessage(std::move(onMessage)) {
        mosquitto_lib_init();
        // Without a client id the library makes one up, which it allows only with a clean session
        // (true). The last argument comes back as `self` in each callback.
        m_mosq = mosquitto_new(nullptr, true, this);
        mosquitto_username_pw_set(m_mosq, user.c_str(), password.c_str());
        // The callbacks are set before connecting, so that no answer can arrive without a handler.
        mosquitto_connect_callback_set(m_mosq, [](mosquitto*, void* self, int rc) {
            auto* me = static_cast<RawMqtt*>(self);
            std::lock_guard<std::mutex> lock(me->m_mutex);
            me->m_connack = rc;
            me->m_cv.notify_all();
        });
        mosquitto_publish_callback_set(m_mosq, [](mosquitto*, void* self, int) {
            auto* me = static_cast<RawMqtt*>(self);
            std::lock_guard<std::mutex> lock(me->m_mutex);
            ++me->m_published;
            me->m_cv.notify_all();
        });
        mosquitto_subscribe_callback_set(m_mosq, [](mosquitto*, void* self, int, int count,
                                                    const int* granted) {
            auto* me = static_cast<RawMqtt*>(self);
            std::lock_guard<std::mutex> lock(me->m_mutex);
            for (int i = 0; i < count; ++i) me->m_granted.push_back(granted[i]);
            me->m_cv.notify_all();
        });
        mosquitto_message_callback_set(
            m_mosq, [](mosquitto*, void* self, const mosquitto_message* m) {
                // The handler runs on the library's thread and without m_mutex, so it must guard
                // whatever it shares with the test.
                auto* me = static_cast<RawMqtt*>(self);
                if (me->m_onMessage)
                    me->m_onMessage(m->topic, std::string(static_cast<const char*>(m->payload),
                                                          static_cast<std::size_t>(m->payloadlen)));
            });
        mosquitto_connect(m_mosq, "127.0.0.1", broker.port, 30);
        // The broker's answer is processed by the thread started here; whether the login was
        // accepted is known only through Connack.
        mosquitto_loop_start(m_mosq);
    }
    ~RawMqtt() {
        // The order matters: the disconnect lets the loop thread end, the stop without force waits
        // for it, and only then may the handle its callbacks use be destroyed.
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
    }
    // The broker's CONNACK code, or -1 when none came in time.
    int Connack() {
        // The result of the wait can be dropped, since m_connack is still -1 after a time-out.
        WaitFor(m_mutex, m_cv, [&] { return m_connack >= 0; });
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connack;
    }
    // Publishes and waits until the broker acknowledged it (QoS 1).
    bool Publish(const std::string& topic, const std::string& payload, bool retain = false) {
        int before = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The count is taken before sending, so an acknowledgement that arrives before the
            // wait begins is not missed. It does not tell messages apart, so publish from one
            // thread at a time.
            before = m_published;
        }
        if (mosquitto_publish(m_mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                              payload.data(), 1, retain) != MOSQ_ERR_SUCCESS)
            return false;
        return WaitFor(m_mutex, m_cv, [&] { return m_published > before; });
    }
    // Subscribes and returns the granted QoS (128 when refused), -1 on time-out.
    int Subscribe(const std::string& topic, int qos = 0) {
        std::size_t before = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            before = m_granted.size();
        }
        mosquitto_subscribe(m_mosq, nullptr, topic.c_str(), qos);
        if (!WaitFor(m_mutex, m_cv, [&] { return m_granted.size() > before; })) return -1;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The old size is the index of the new entry: after two subscriptions to one topic each,
        // before is 2 and the third grant is m_granted[2].
        return m_granted[before];
    }
    mosquitto* handle() { return m_mosq; }

private:
    OnMessage m_onMessage;
    mosquitto* m_mosq = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_connack = -1;
    int m_published = 0;
    std::vector<int> m_granted;
};

}  // namespace vexa::testing
