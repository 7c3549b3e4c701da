#pragma once
// The simulator's price feed: moving prices for a list of contracts, published
// retained on their feed topics through the messaging broker, at a set rate. Each update
// carries the whole price record the feed folder knows: last, open, high, low, previous
// close, the last trade's and the day's quantity, open interest, the update time and, on the
// local and foreign feeds, five bid and five ask levels one price step apart with quantities;
// on the foreign feeds also the contract's expiry month and year, when its line gives them.
//
// Options (taken from the simulator's command line):
//   --prices <contracts file>      one contract a line: "<feed topic> <base price> [<step>
//                                  [<expiry>]]" ('#' comments); without a step, a thousandth
//                                  of the base price's power of ten (25630 moves by 10, 9128
//                                  by 1); the expiry as YYYY-MM (2027-03)
//   --price-rate <updates/s>       1 to 100000; 10 unless given
//   --broker <host:port>           the broker
//   --broker-user <user>           the publishing user
//   --broker-password-file <file>  the user's password (first line); never on the command line

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct mosquitto;

namespace vexa::gatewaysim {

struct PriceFeedContract {
    std::string topic;
    double basePrice = 0;
    double step = 0;                      // the price step between depth levels and between moves
    int expiryYear = 0, expiryMonth = 0;  // 0: the line gives no expiry
};

// The step of a contract whose line names none: a thousandth of the price's power of ten.
double DefaultPriceStep(double basePrice);

// One update of a contract's price record.
struct PriceFeedQuote {
    static constexpr std::size_t kLevels = 5;

    double last = 0, open = 0, high = 0, low = 0, previousClose = 0;
    double step = 1;         // level n (0 = best) bids last - (n + 1) steps, asks + (n + 1)
    long long volume = 0;    // the last trade's quantity
    long long turnover = 0;  // the day's quantity
    long long openInterest = 0;
    std::string updateTime;  // "YYYY-MM-DD HH:MM:SS"
    std::array<int, kLevels> bidQuantities{}, askQuantities{};
    int expiryYear = 0, expiryMonth = 0;  // sent when set, on the feeds that carry them
};

struct PriceFeedOptions {
    std::string contractsFile;
    std::string broker;
    std::string user;
    std::string passwordFile;
    int rate = 10;

    bool enabled() const { return !contractsFile.empty(); }
    // Consumes one feed option at argv[i] (and its value); false when argv[i] is not one.
    bool Take(int& i, int argc, char** argv);
};

// Reads "<topic> <base price> [<step> [<expiry YYYY-MM>]]" lines; false with a reason on a bad
// line.
bool ReadPriceFeedContracts(const std::string& path, std::vector<PriceFeedContract>& out,
                            std::string* error);

// One update's payload for a topic: the feed's own field ids, chosen by its folder.
std::string PriceFeedPayload(const std::string& topic, const PriceFeedQuote& quote);
// A hand-made update: the day's quantity is `volume`, every depth level holds one lot.
std::string PriceFeedPayload(const std::string& topic, double last, double open, double high,
                             double low, double step, long long volume);

class PriceFeed {
public:
    PriceFeed() = default;
    ~PriceFeed();
    PriceFeed(const PriceFeed&) = delete;
    PriceFeed& operator=(const PriceFeed&) = delete;

    // Told of every price published, on the feed's thread; set before Start.
    std::function<void(const std::string& topic, double last)> onPrice;

    bool Start(const PriceFeedOptions& options, std::string* error);
    void Stop();
    long long Published() const { return m_published.load(); }
    // From its next turn on, the contract whose topic ends in `code` is published at `last`
    // and no longer moves; without a price it moves again from there. Once it returns, no other
    // price of the contract is published. False for a code the feed does not publish.
    bool Hold(const std::string& code, std::optional<double> last);

private:
    void Run();

    std::vector<PriceFeedContract> m_contracts;
    int m_rate = 10;
    mosquitto* m_mosq = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::map<std::size_t, double> m_held;  // contract index -> its held last price
    std::thread m_thread;
    std::atomic<long long> m_published{0};
};

}  // namespace vexa::gatewaysim
