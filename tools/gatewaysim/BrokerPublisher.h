#pragma once
// The simulator's publisher of order replies: one client of the messaging broker, as the
// gateway's back end. Replies go out with QoS 1, not retained (the messaging wire format).

#include <atomic>
#include <mutex>
#include <string>

struct mosquitto;

namespace vexa::gatewaysim {

class BrokerPublisher {
public:
    BrokerPublisher() = default;
    ~BrokerPublisher();
    BrokerPublisher(const BrokerPublisher&) = delete;
    BrokerPublisher& operator=(const BrokerPublisher&) = delete;

    // Connects to `address` ("host:port") as `user` with the password on the first line of
    // `passwordFile` (none when empty); false with `error` set when it cannot.
    bool Start(const std::string& address, const std::string& user, const std::string& passwordFile,
               std::string* error);
    void Stop();
    // False when not started or the library refused the message.
    bool Publish(const std::string& topic, const std::string& payload);
    long long Published() const { return m_published.load(); }

private:
    std::mutex m_lock;  // m_mosq against Stop
    mosquitto* m_mosq = nullptr;
    std::atomic<long long> m_published{0};
};

}  // namespace vexa::gatewaysim
