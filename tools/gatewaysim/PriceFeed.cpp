#include "tools/gatewaysim/PriceFeed.h"

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

namespace vexa::gatewaysim {
namespace {

// Which field ids a feed folder speaks: local (P ids), index, XQRN or the foreign feed.
enum class FeedIds { Local, Index, Xqrn, Foreign };

FeedIds IdsOf(const std::string& topic) {
    if (topic.rfind("\\RealTime\\HKFEFeed\\", 0) == 0) return FeedIds::Local;
    if (topic.rfind("\\RealTime\\MAINIndex\\", 0) == 0) return FeedIds::Index;
    if (topic.rfind("\\RealTime\\XQRNFeed\\", 0) == 0) return FeedIds::Xqrn;
    return FeedIds::Foreign;
}

std::string Text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

bool PriceFeedOptions::Take(int& i, int argc, char** argv) {
    const std::string arg = argv[i];
    std::string* target = nullptr;
    if (arg == "--prices")
        target = &contractsFile;
    else if (arg == "--broker")
        target = &broker;
    else if (arg == "--broker-user")
        target = &user;
    else if (arg == "--broker-password-file")
        target = &passwordFile;
    else if (arg != "--price-rate")
        return false;
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (target != nullptr) {
        *target = value;
        return true;
    }
    try {
        rate = std::clamp(std::stoi(value), 1, 100000);
    } catch (...) {
        --i;
        return false;
    }
    return true;
}

bool ReadPriceFeedContracts(const std::string& path, std::vector<PriceFeedContract>& out,
                            std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        PriceFeedContract contract;
        if (!(words >> contract.topic) || contract.topic[0] == '#') continue;
        std::string extra;
        if (!(words >> contract.basePrice) || !(contract.basePrice > 0) || (words >> extra) ||
            contract.topic.find_first_of("+#") != std::string::npos) {
            if (error) *error = path + ":" + std::to_string(number) + ": want \"<topic> <price>\"";
            return false;
        }
        out.push_back(contract);
    }
    if (out.empty()) {
        if (error) *error = path + ": no contracts";
        return false;
    }
    return true;
}

std::string PriceFeedPayload(const std::string& topic, double last, double open, double high,
                             double low, double tick, long long volume) {
    std::vector<std::pair<std::string, std::string>> fields;
    const std::string bid = Text(last - tick), ask = Text(last + tick);
    switch (IdsOf(topic)) {
        case FeedIds::Local:
            fields = {{"P11", Text(last)},
                      {"P12", Text(open)},
                      {"P13", Text(high)},
                      {"P14", Text(low)},
                      {"P400", bid},
                      {"P410", ask},
                      {"P16", std::to_string(volume)}};
            break;
        case FeedIds::Index:
            fields = {{"F011", Text(last)},
                      {"F012", Text(open)},
                      {"F013", Text(high)},
                      {"F014", Text(low)},
                      {"F016", std::to_string(volume)}};
            break;
        case FeedIds::Xqrn:
            fields = {{"FID05", bid},
                      {"FID06", ask},
                      {"FID07", Text(high)},
                      {"FID08", Text(low)},
                      {"FID13", Text(open)}};
            break;
        case FeedIds::Foreign:
            fields = {{"F009", Text(last)},
                      {"F013", Text(open)},
                      {"F007", Text(high)},
                      {"F008", Text(low)},
                      {"F005", bid},
                      {"F006", ask},
                      {"F100", std::to_string(volume)}};
            break;
    }
    nlohmann::json item = {{"type", 2}, {"fields", nlohmann::json::array()}};
    for (auto& [id, value] : fields) item["fields"].push_back({id, value});
    return nlohmann::json({{"status", 2}, {"items", {item}}}).dump();
}

PriceFeed::~PriceFeed() {
    Stop();
}

bool PriceFeed::Start(const PriceFeedOptions& options, std::string* error) {
    if (!ReadPriceFeedContracts(options.contractsFile, m_contracts, error)) return false;
    const auto colon = options.broker.rfind(':');
    if (colon == std::string::npos) {
        if (error) *error = "--broker wants host:port";
        return false;
    }
    std::string password;
    if (!options.passwordFile.empty()) {
        std::ifstream in(options.passwordFile);
        std::getline(in, password);
    }
    m_rate = options.rate;
    mosquitto_lib_init();
    m_mosq = mosquitto_new(nullptr, true, nullptr);
    if (m_mosq == nullptr) {
        if (error) *error = "out of memory";
        return false;
    }
    mosquitto_username_pw_set(m_mosq, options.user.empty() ? nullptr : options.user.c_str(),
                              password.empty() ? nullptr : password.c_str());
    std::fill(password.begin(), password.end(), '\0');
    mosquitto_reconnect_delay_set(m_mosq, 1, 8, true);
    int port = 0;
    try {
        port = std::stoi(options.broker.substr(colon + 1));
    } catch (...) {
    }
    const int rc = mosquitto_connect(m_mosq, options.broker.substr(0, colon).c_str(), port, 30);
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS) {
        if (error) *error = std::string("broker: ") + mosquitto_strerror(rc);
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
        return false;
    }
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void PriceFeed::Stop() {
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (m_mosq != nullptr) {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
}

void PriceFeed::Run() {
    struct State {
        double last, open, high, low, tick;
        long long volume = 0;
    };
    std::vector<State> states;
    for (const auto& c : m_contracts) {
        const double tick =
            std::max(0.0001, std::pow(10.0, std::floor(std::log10(c.basePrice)) - 3));
        states.push_back({c.basePrice, c.basePrice, c.basePrice, c.basePrice, tick});
    }
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> step(-2, 2);
    std::uniform_int_distribution<int> lots(1, 20);
    auto publish = [&](std::size_t i) {
        auto& s = states[i];
        const std::string payload =
            PriceFeedPayload(m_contracts[i].topic, s.last, s.open, s.high, s.low, s.tick, s.volume);
        if (mosquitto_publish(m_mosq, nullptr, m_contracts[i].topic.c_str(),
                              static_cast<int>(payload.size()), payload.data(), 0,
                              true) == MOSQ_ERR_SUCCESS)
            ++m_published;
        if (onPrice) onPrice(m_contracts[i].topic, s.last);
    };
    for (std::size_t i = 0; i < states.size(); ++i)
        publish(i);  // a price for every contract at once
    const auto period = std::chrono::nanoseconds(1000000000LL / m_rate);
    auto next = std::chrono::steady_clock::now() + period;
    std::size_t at = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_until(lock, next, [this] { return m_stop; })) {
        lock.unlock();
        auto& s = states[at];
        s.last = std::max(s.tick, s.last + step(random) * s.tick);
        s.high = std::max(s.high, s.last);
        s.low = std::min(s.low, s.last);
        s.volume += lots(random);
        publish(at);
        at = (at + 1) % states.size();
        next += period;
        lock.lock();
    }
}

}  // namespace vexa::gatewaysim
