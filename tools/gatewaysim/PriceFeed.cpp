/*
 * Walks a list of contracts through small random price moves and publishes them over MQTT as
 * retained JSON records. Start reads the contracts, connects and then starts the thread in Run,
 * which publishes every contract once and after that moves one contract per tick, in turn.
 * PriceFeedPayload turns a quote into text, with the topic's folder choosing the field ids. The
 * mutex covers the held prices and the stop flag, which Hold and Stop change from other threads;
 * Run lets go of it only while it waits for a tick.
 */
#include "tools/gatewaysim/PriceFeed.h"

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

namespace vexa::gatewaysim {
namespace {

using Levels = std::array<const char*, PriceFeedQuote::kLevels>;

// The field ids one feed folder speaks for each part of the record; null where it has none.
struct FeedIds {
    const char* prefix;  // the topic folder; empty for the foreign feeds, which take the rest
    const char *last, *open, *high, *low, *previousClose;
    Levels bidPrices, askPrices, bidQuantities, askQuantities;
    const char *volume, *turnover, *openInterest, *updateTime, *change;
    const char *expiryMonth, *expiryYear;
};

// clang-format off
const FeedIds kFeeds[] = {
    {"\\RealTime\\HKFEFeed\\", "P11", "P12", "P13", "P14", "P15",
     {"P400", "P401", "P402", "P403", "P404"}, {"P410", "P411", "P412", "P413", "P414"},
     {"P170", "P171", "P172", "P173", "P174"}, {"P180", "P181", "P182", "P183", "P184"},
     "P16", "P17", "P2", "P201", nullptr, nullptr, nullptr},
    // An index has no bids or asks.
    {"\\RealTime\\MAINIndex\\", "F011", "F012", "F013", "F014", "F015",
     {}, {}, {}, {},
     "F016", "F017", nullptr, "F006", nullptr, nullptr, nullptr},
    {"\\RealTime\\XQRNFeed\\", nullptr, "FID13", "FID07", "FID08", nullptr,
     {"FID05"}, {"FID06"}, {}, {},
     nullptr, nullptr, nullptr, "FID47", nullptr, nullptr, nullptr},
    {"", "F009", "F013", "F007", "F008", "F018",
     {"F005", "F033", "F034", "F056", "F057"}, {"F006", "F035", "F036", "F063", "F064"},
     {"F015", "F037", "F038", "F070", "F071"}, {"F016", "F039", "F040", "F077", "F078"},
     "F100", "F051", "F002", "F047", "F011", "F030", "F031"},
};
// clang-format on

const FeedIds& IdsOf(const std::string& topic) {
    // The first matching prefix wins. The last row's empty prefix matches every topic, so it must
    // stay last or it would hide the rows after it.
    for (const FeedIds& feed : kFeeds) {
        if (topic.rfind(feed.prefix, 0) == 0) return feed;
    }
    return kFeeds[std::size(kFeeds) - 1];
}

// Four decimals with the trailing zeros cut: 0.25 prints as 0.2500 and becomes 0.25. The decimal
// point stops the cut, so 100.0000 becomes 100 and not 1.
std::string Text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    // A tiny negative such as -0.00001 rounds to -0.0000 and would otherwise be sent as -0.
    return text == "-0" ? "0" : text;
}

std::string LocalTimeText(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

// "YYYY-MM" with a month from 1 to 12.
bool ReadExpiry(const std::string& text, int& year, int& month) {
    if (text.size() != 7 || text[4] != '-') return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 4 && (text[i] < '0' || text[i] > '9')) return false;
    year = std::stoi(text.substr(0, 4));
    month = std::stoi(text.substr(5));
    return year > 0 && month >= 1 && month <= 12;
}

}  // namespace

// The price must be above zero for the logarithm. 380 has log10 2.58, floored to 2, so the step is
// 10 to the power -1, or 0.1. A price of 0.05 would give 0.00001 and is raised to 0.0001, the
// smallest step Text can show.
double DefaultPriceStep(double basePrice) {
    return std::max(0.0001, std::pow(10.0, std::floor(std::log10(basePrice)) - 3));
}

// On success i is left on the value, so the caller's own increment steps past it. An option
// without its value also gives false, with i unchanged.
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
        // The lower bound keeps Run from dividing by zero; 250000 becomes 100000.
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
        std::string step, expiry, extra;
        bool good = (words >> contract.basePrice) && contract.basePrice > 0 &&
                    contract.topic.find_first_of("+#") == std::string::npos;
        if (good && (words >> step)) {
            // Parsed as a word of its own so that peek can reject trailing text such as 0.5x. A
            // given step must be above zero, because zero marks a line without one.
            std::istringstream stepText(step);
            good = (stepText >> contract.step) && stepText.peek() == EOF && contract.step > 0;
        }
        if (good && (words >> expiry))
            good =
                ReadExpiry(expiry, contract.expiryYear, contract.expiryMonth) && !(words >> extra);
        if (!good) {
            if (error)
                *error = path + ":" + std::to_string(number) +
                         ": want \"<topic> <price> [<step> [<expiry YYYY-MM>]]\"";
            return false;
        }
        if (contract.step == 0) contract.step = DefaultPriceStep(contract.basePrice);
        out.push_back(contract);
    }
    // Run takes a remainder by the number of contracts, so an empty list must not get through.
    if (out.empty()) {
        if (error) *error = path + ": no contracts";
        return false;
    }
    return true;
}

// Written out by hand rather than through a JSON document: the feed sends hundreds a second, and
// a document's many small allocations were most of the simulator's processor time under the
// sanitizers. The text is the one a document would dump: keys in order, fields as [id, value].
std::string PriceFeedPayload(const std::string& topic, const PriceFeedQuote& quote) {
    const FeedIds& ids = IdsOf(topic);
    std::string out;
    out.reserve(1536);
    out += R"({"items":[{"fields":[)";
    bool first = true;
    // A null id drops the field, so the calls below need not know which parts a feed has.
    const auto add = [&out, &first](const char* id, const std::string& value) {
        if (id == nullptr) return;
        if (!first) out += ',';
        first = false;
        out += "[\"";
        out += id;  // the table's own ids need no escaping
        out += "\",\"";
        for (const char c : value) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += c;
            }
        }
        out += "\"]";
    };
    add(ids.last, Text(quote.last));
    add(ids.open, Text(quote.open));
    add(ids.high, Text(quote.high));
    add(ids.low, Text(quote.low));
    add(ids.previousClose, Text(quote.previousClose));
    for (std::size_t n = 0; n < PriceFeedQuote::kLevels; ++n) {
        // With last 100 and step 0.5 the best bid and ask are 99.5 and 100.5, the fifth 97.5 and
        // 102.5.
        const double away = static_cast<double>(n + 1) * quote.step;
        add(ids.bidPrices[n], Text(quote.last - away));
        add(ids.askPrices[n], Text(quote.last + away));
        add(ids.bidQuantities[n], std::to_string(quote.bidQuantities[n]));
        add(ids.askQuantities[n], std::to_string(quote.askQuantities[n]));
    }
    add(ids.volume, std::to_string(quote.volume));
    add(ids.turnover, std::to_string(quote.turnover));
    add(ids.openInterest, std::to_string(quote.openInterest));
    add(ids.updateTime, quote.updateTime);
    const double change = quote.last - quote.previousClose;
    add(ids.change, (change > 0 ? "+" : "") + Text(change));
    if (quote.expiryMonth > 0) {
        add(ids.expiryMonth, std::to_string(quote.expiryMonth));
        add(ids.expiryYear, std::to_string(quote.expiryYear));
    }
    out += R"(],"type":2}],"status":2})";
    return out;
}

std::string PriceFeedPayload(const std::string& topic, double last, double open, double high,
                             double low, double step, long long volume) {
    PriceFeedQuote quote;
    quote.last = last;
    quote.open = quote.previousClose = open;
    quote.high = high;
    quote.low = low;
    quote.step = step;
    quote.volume = quote.turnover = volume;
    quote.updateTime = LocalTimeText(std::chrono::system_clock::now());
    quote.bidQuantities.fill(1);
    quote.askQuantities.fill(1);
    return PriceFeedPayload(topic, quote);
}

PriceFeed::~PriceFeed() {
    Stop();
}

bool PriceFeed::Start(const PriceFeedOptions& options, std::string* error) {
    if (!ReadPriceFeedContracts(options.contractsFile, m_contracts, error)) return false;
    // The last colon splits the address, so a host may hold colons of its own: ::1:1883 is host
    // ::1 and port 1883.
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
    // The thread starts last, when the client and the fields it reads are ready; m_stop needs no
    // lock before that.
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

// Run publishes through the client, so its thread is joined before the client is taken down. A
// second call finds no joinable thread and a null client, and does nothing.
void PriceFeed::Stop() {
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the lock so that the change cannot slip between Run's check and its sleep,
            // where the wake would be missed until the next tick.
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (m_mosq != nullptr) {
        mosquitto_disconnect(m_mosq);
        // Without force, this waits for the network thread to end by itself, which needs the
        // disconnect above to come first.
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
}

bool PriceFeed::Hold(const std::string& code, std::optional<double> last) {
    bool found = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_contracts.size(); ++i) {
        const std::string& topic = m_contracts[i].topic;
        // The code is what follows the last backslash. Without one, npos + 1 wraps to 0 and the
        // whole topic is compared.
        if (topic.substr(topic.rfind('\\') + 1) != code) continue;
        // The loop goes on after a match: several topics may end in the same code, and each is
        // held.
        found = true;
        if (last)
            m_held[i] = *last;
        else
            m_held.erase(i);
    }
    return found;
}

void PriceFeed::Run() {
    std::vector<PriceFeedQuote> quotes;
    // The fixed seed makes runs over the same contracts repeat the same moves, as long as no hold
    // skips a draw.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> moves(-2, 2);
    std::uniform_int_distribution<int> lots(1, 20);
    std::uniform_int_distribution<int> depth(1, 50);
    const auto fillDepth = [&](PriceFeedQuote& q) {
        for (auto* side : {&q.bidQuantities, &q.askQuantities})
            for (int& quantity : *side) quantity = depth(random);
    };
    for (const auto& c : m_contracts) {
        PriceFeedQuote q;
        q.last = q.open = q.high = q.low = q.previousClose = c.basePrice;
        q.step = c.step;
        q.expiryYear = c.expiryYear;
        q.expiryMonth = c.expiryMonth;
        q.openInterest = 10000 + 100 * lots(random);
        fillDepth(q);
        quotes.push_back(q);
    }
    auto publish = [&](std::size_t i) {
        auto& q = quotes[i];
        q.updateTime = LocalTimeText(std::chrono::system_clock::now());
        const std::string payload = PriceFeedPayload(m_contracts[i].topic, q);
        // Quality of service 0 with the retain flag: the broker keeps the latest price for whoever
        // subscribes later. Only messages the library accepts are counted.
        if (mosquitto_publish(m_mosq, nullptr, m_contracts[i].topic.c_str(),
                              static_cast<int>(payload.size()), payload.data(), 0,
                              true) == MOSQ_ERR_SUCCESS)
            ++m_published;
        // Called with m_mutex held, and even when the publish failed. A handler must not call
        // Hold, which takes the same lock.
        if (onPrice) onPrice(m_contracts[i].topic, q.last);
    };
    // Every price is published under the lock: a hold given meanwhile waits for it, so that no
    // price it replaces is published after it.
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto heldLast = [this](std::size_t i) {
        const auto held = m_held.find(i);
        return held != m_held.end() ? std::optional<double>(held->second) : std::nullopt;
    };
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        // A price for every contract at once.
        if (const auto held = heldLast(i)) quotes[i].last = *held;
        publish(i);
    }
    // A rate of 10 gives 100 ms between ticks; with 20 contracts each one moves every 2 seconds.
    const auto period = std::chrono::nanoseconds(1000000000LL / m_rate);
    auto next = std::chrono::steady_clock::now() + period;
    std::size_t at = 0;
    // The wait gives up the lock, which is when Hold and Stop get their turn. It returns false at
    // the deadline, which makes a tick, and true once m_stop is set.
    while (!m_wake.wait_until(lock, next, [this] { return m_stop; })) {
        const std::optional<double> held = heldLast(at);
        auto& q = quotes[at];
        // Five bid levels stay above zero.
        const double floor = (PriceFeedQuote::kLevels + 1) * q.step;
        // With step 1 the floor is 6, so the lowest bid is 1. A base price below the floor is
        // lifted to it at its first move; a held price is taken as it is.
        q.last = held ? *held : std::max(floor, q.last + moves(random) * q.step);
        q.high = std::max(q.high, q.last);
        q.low = std::min(q.low, q.last);
        q.volume = lots(random);
        q.turnover += q.volume;
        // A trade opens or closes positions.
        q.openInterest = std::max(0LL, q.openInterest + (lots(random) % 2 ? q.volume : -q.volume));
        fillDepth(q);
        publish(at);
        at = (at + 1) % quotes.size();
        // Counted from the last deadline, not from now, so time spent publishing does not lower
        // the rate and late ticks are caught up.
        next += period;
    }
}

}  // namespace vexa::gatewaysim
