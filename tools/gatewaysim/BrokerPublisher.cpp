/*
 * Sends messages through one mosquitto client whose network loop runs on the library's own thread,
 * so a publish does not wait for the broker's acknowledgement. Start connects a new client before
 * it stores it in m_mosq, Publish sends through that pointer, and Stop takes the pointer away
 * before it ends the client. Publish therefore returns false before Start, after Stop and after a
 * Start that failed.
 */
#include "tools/gatewaysim/BrokerPublisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <utility>

namespace vexa::gatewaysim {

BrokerPublisher::~BrokerPublisher() {
    Stop();
}

bool BrokerPublisher::Start(const std::string& address, const std::string& user,
                            const std::string& passwordFile, std::string* error) {
    Stop();
    // The last colon splits the address, so a host may hold colons itself: "::1:1883" gives host
    // "::1" and port 1883.
    const std::size_t colon = address.rfind(':');
    int port = 0;
    if (colon == std::string::npos ||
        std::from_chars(address.data() + colon + 1, address.data() + address.size(), port).ec !=
            std::errc() ||
        port <= 0 || port > 65535) {
        if (error != nullptr) *error = "the broker address wants host:port";
        return false;
    }
    std::string password;
    if (!passwordFile.empty()) {
        std::ifstream in(passwordFile);
        if (!std::getline(in, password)) {
            if (error != nullptr) *error = "cannot read " + passwordFile;
            return false;
        }
    }
    mosquitto_lib_init();
    mosquitto* mosq = mosquitto_new(nullptr, true, nullptr);
    if (mosq == nullptr) {
        if (error != nullptr) *error = "out of memory";
        return false;
    }
    mosquitto_username_pw_set(mosq, user.empty() ? nullptr : user.c_str(),
                              password.empty() ? nullptr : password.c_str());
    std::fill(password.begin(), password.end(), '\0');
    mosquitto_reconnect_delay_set(mosq, 1, 8, true);
    int rc = mosquitto_connect(mosq, address.substr(0, colon).c_str(), port, 30);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_start(mosq);
    if (rc != MOSQ_ERR_SUCCESS) {
        if (error != nullptr) *error = std::string("broker: ") + mosquitto_strerror(rc);
        mosquitto_destroy(mosq);
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_mosq = mosq;
    return true;
}

void BrokerPublisher::Stop() {
    mosquitto* mosq = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Taken out under the lock but ended outside it: Publish sees null from here on and is not
        // held up while the loop thread finishes.
        mosq = std::exchange(m_mosq, nullptr);
    }
    if (mosq == nullptr) return;
    mosquitto_disconnect(mosq);
    // Without force this waits for the loop thread to end, which the disconnect above brings
    // about; the client may be destroyed only after that.
    mosquitto_loop_stop(mosq, false);
    mosquitto_destroy(mosq);
}

bool BrokerPublisher::Publish(const std::string& topic, const std::string& payload) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_mosq == nullptr) return false;
    if (mosquitto_publish(m_mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), 1, false) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    // Counts messages the library accepted, not those the broker has acknowledged.
    ++m_published;
    return true;
}

}  // namespace vexa::gatewaysim
