// vexa-gatewaysim: plays the trading gateway on loopback for the demo and for tests.
//
//   vexa-gatewaysim <port> <protocol.mdl> [<reply script>] [--record <file>] [--orders]
//       [--tls <pem>] [--prices <contracts> --price-rate <n/s>] [--broker <host:port>
//        --broker-user <user> --broker-password-file <file>]
//
// Port 0 takes any free port. The first line on standard output is "port <n>". Each request is
// recorded as one JSON line in the record file, or on standard output without one. --orders
// answers the order, recovery, position and balance requests the script does not answer from an
// order book over the script's reference data; with --broker it publishes the order replies
// through the broker, fills orders against the prices of --prices, and names the broker as the
// messaging address (GetQMXIP) unless the script answers it. Control lines on standard input:
// "push <tag> [text]" sends a message to every open link ("push 5" logs the user out), "drop"
// closes every link, "refuse" closes the listener and every link (a gateway that is down:
// connections are refused) until "accept" listens again on the same port, "burst <account>
// <contract> <count> <rate> [<user>]" places that many resting one-lot orders (input by <user>)
// at <rate> a second in the order book, each publishing its order reply (with --orders), "price
// <contract> <last>" tells the order book of a last price once (it fills and fires what that
// reaches; the feed's next move replaces it), "trade <order> <lots>" has a counterparty take
// that many lots of a resting order at its price (at most what is left of it), "hold <contract>
// <last>" tells the order book of that last price and has the feed publish it for the contract
// from its next turn on and no longer move it ("hold <contract>" lets it move again), "delay
// <tag> <ms>" has every answer to a request of that Tag go that much later (0: in time again),
// "quit" ends the program (as SIGINT and SIGTERM do).
// The next logins (Tag 0, relogins too), in place of the script's answer: "login refuse [<n>|all]
// [<answer>]" refuses them with <answer> ("F" when none), "login silent [<n>|all]" answers none,
// "login drop [<n>|all]" answers them and then closes their link; <n> logins (1 when none given),
// or all from now on; "login answer" ends the rule.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "client/foundation/ZqThread.h"
#include "tools/gatewaysim/BrokerPublisher.h"
#include "tools/gatewaysim/GatewaySim.h"
#include "tools/gatewaysim/OrderEngine.h"
#include "tools/gatewaysim/PriceFeed.h"

namespace {

using vexa::gatewaysim::GatewaySim;

int Usage() {
    std::cerr << "usage: vexa-gatewaysim <port> <protocol.mdl> [<reply script>] [--record <file>]\n"
                 "       [--orders] [--tls <pem with certificate chain and key>]\n"
                 "       [--prices <contracts> --price-rate <n/s>]\n"
                 "       [--broker <host:port> --broker-user <u> --broker-password-file <file>]\n";
    return 2;
}

// Reads control lines from standard input until it ends or the program stops.
class ControlReader final : public ZqL::ZqThreadHandler {
public:
    ControlReader(GatewaySim& sim, std::shared_ptr<vexa::gatewaysim::OrderEngine> engine,
                  vexa::gatewaysim::PriceFeed& feed)
        : m_sim(sim), m_engine(std::move(engine)), m_feed(feed) {}

    void Run() override {
        std::string pending;
        while (!stop.load()) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&p, 1, 200);
            if (ready < 0 && errno != EINTR) return;
            if (ready <= 0) continue;
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) return;  // no more control lines; the program runs on until a signal
            pending.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                Command(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
    }

    std::atomic<bool> stop{false};

private:
    void Command(std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "push") {
            long tag = 0;
            if (!(words >> tag) || tag < INT_MIN || tag > INT_MAX) {
                std::cerr << "push: a Tag is needed\n";
                return;
            }
            std::string text;
            std::getline(words >> std::ws, text);
            const int reached = m_sim.Push(static_cast<std::int32_t>(tag), text);
            std::cerr << "pushed Tag " << tag << " to " << reached << " link(s)\n";
        } else if (verb == "burst") {
            std::string account, contract;
            long long count = 0;
            int rate = 0;
            if (!m_engine || !(words >> account >> contract >> count >> rate) || count < 0 ||
                rate < 1 || rate > 1000000) {
                std::cerr << "burst: needs --orders, an account, a contract, a count and a rate\n";
                return;
            }
            std::string user;
            words >> user;
            const long long placed = vexa::gatewaysim::PlaceOrderBurst(
                *m_engine, user, account, contract, count, rate, &stop);
            std::cerr << "burst: placed " << placed << " order(s)\n";
        } else if (verb == "price") {
            std::string contract;
            double last = 0;
            if (!m_engine || !(words >> contract >> last) || last < 0) {
                std::cerr << "price: needs --orders, a contract and a price\n";
                return;
            }
            m_engine->OnPrice(contract, last);
            std::cerr << "price: " << contract << " at " << last << "\n";
        } else if (verb == "trade") {
            std::string number;
            long long lots = 0;
            if (!m_engine || !(words >> number >> lots) || lots < 1) {
                std::cerr << "trade: needs --orders, an order number and the lots\n";
                return;
            }
            if (!m_engine->Trade(number, lots)) {
                std::cerr << "trade: order " << number << " is not open\n";
                return;
            }
            std::cerr << "trade: " << lots << " of order " << number << "\n";
        } else if (verb == "hold") {
            std::string contract;
            words >> contract;
            double last = 0;
            const bool priced = static_cast<bool>(words >> last);
            if (contract.empty() || (priced && last < 0) ||
                !m_feed.Hold(contract, priced ? std::optional<double>(last) : std::nullopt)) {
                std::cerr << "hold: needs --prices and a contract it publishes\n";
                return;
            }
            // The order book takes the held price at once, before the feed's next turn.
            if (priced && m_engine) m_engine->OnPrice(contract, last);
            std::cerr << "hold: " << contract << (priced ? " held" : " moves") << "\n";
        } else if (verb == "drop") {
            std::cerr << "dropped " << m_sim.DropLinks() << " link(s)\n";
        } else if (verb == "refuse") {
            std::cerr << (m_sim.Refuse() ? "refusing connections\n" : "refuse: not listening\n");
        } else if (verb == "accept") {
            std::string error;
            if (m_sim.Accept(&error)) {
                std::cerr << "accepting connections\n";
            } else {
                std::cerr << "accept: " << error << "\n";
            }
        } else if (verb == "delay") {
            long tag = 0, ms = -1;
            if (!(words >> tag >> ms) || tag < INT_MIN || tag > INT_MAX || ms < 0 || ms > 60000 ||
                !m_sim.DelayAnswers(static_cast<std::int32_t>(tag), static_cast<int>(ms))) {
                std::cerr << "delay: needs a Tag and 0 to 60000 ms\n";
                return;
            }
            std::cerr << "delay: Tag " << tag << " answered " << ms << " ms late\n";
        } else if (verb == "login") {
            Login(words);
        } else if (verb == "quit") {
            ::kill(::getpid(), SIGTERM);
        } else if (!verb.empty()) {
            std::cerr << "unknown command: " << verb << "\n";
        }
    }

    // "login refuse|silent|drop [<n>|all] [<answer>]", "login answer".
    void Login(std::istringstream& words) {
        using Rule = GatewaySim::LoginRule;
        std::string kind, count;
        words >> kind >> count;
        const Rule rule = kind == "refuse"   ? Rule::kRefuse
                          : kind == "silent" ? Rule::kSilent
                          : kind == "drop"   ? Rule::kDropAfter
                                             : Rule::kAnswer;
        int n = 1;
        if (count == "all") {
            n = -1;
        } else if (!count.empty()) {
            char* end = nullptr;
            const long value = std::strtol(count.c_str(), &end, 10);
            if (*end != '\0' || value < 0 || value > INT_MAX) {
                std::cerr << "login: the count is a number or \"all\"\n";
                return;
            }
            n = static_cast<int>(value);
        }
        std::string answer;
        words >> answer;
        if (rule == Rule::kAnswer && kind != "answer") {
            std::cerr << "login: refuse, silent, drop or answer\n";
            return;
        }
        if (!m_sim.SetLoginRule(rule, n, answer.empty() ? "F" : answer)) {
            std::cerr << "login: the simulator's thread does not answer\n";
            return;
        }
        std::cerr << "login: " << kind << " " << (n < 0 ? "all" : std::to_string(n)) << "\n";
    }

    GatewaySim& m_sim;
    std::shared_ptr<vexa::gatewaysim::OrderEngine> m_engine;
    vexa::gatewaysim::PriceFeed& m_feed;
};

}  // namespace

int main(int argc, char** argv) {
    std::string positional[3];
    int count = 0;
    std::string recordPath;
    bool orders = false;
    std::string tlsPemFile;
    vexa::gatewaysim::PriceFeedOptions feedOptions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (feedOptions.Take(i, argc, argv)) {
        } else if (arg == "--orders") {
            orders = true;
        } else if (arg == "--record" && i + 1 < argc) {
            recordPath = argv[++i];
        } else if (arg == "--tls" && i + 1 < argc) {
            tlsPemFile = argv[++i];
        } else if (count < 3 && arg.rfind("--", 0) != 0) {
            positional[count++] = arg;
        } else {
            return Usage();
        }
    }
    if (count < 2) return Usage();
    char* end = nullptr;
    const long port = std::strtol(positional[0].c_str(), &end, 10);
    if (end == positional[0].c_str() || *end != '\0' || port < 0 || port > 65535) return Usage();

    vexa::gatewaysim::GatewaySimOptions options;
    options.port = static_cast<int>(port);
    options.protocolPath = positional[1];
    options.tlsPemFile = tlsPemFile;
    std::string error;
    if (count == 3 && !options.script.ParseFile(positional[2], &error)) {
        std::cerr << "vexa-gatewaysim: " << error << "\n";
        return 1;
    }
    std::ofstream recordFile;
    if (!recordPath.empty()) {
        recordFile.open(recordPath, std::ios::app);
        if (!recordFile) {
            std::cerr << "vexa-gatewaysim: cannot write " << recordPath << "\n";
            return 1;
        }
    }
    std::mutex recordLock;
    std::ostream& record = recordPath.empty() ? std::cout : recordFile;
    // Each line is flushed for a reader that follows the record while the simulator runs; the
    // simulator records a request only once it has answered it.
    options.record = [&](const std::string& line) {
        std::lock_guard<std::mutex> guard(recordLock);
        record << line << '\n';
        record.flush();
    };

    // Order replies go through the broker as the back end's would.
    vexa::gatewaysim::BrokerPublisher publisher;
    std::shared_ptr<vexa::gatewaysim::OrderEngine> engine;
    options.messagingAddress = feedOptions.broker;
    if (orders) {
        vexa::gatewaysim::OrderEngine::Publish publish;
        if (!feedOptions.broker.empty()) {
            if (!publisher.Start(feedOptions.broker, feedOptions.user, feedOptions.passwordFile,
                                 &error)) {
                std::cerr << "vexa-gatewaysim: " << error << "\n";
                return 1;
            }
            publish = [&publisher](const std::string& topic, const std::string& payload) {
                publisher.Publish(topic, payload);
            };
        }
        vexa::gatewaysim::OrderEngineOptions engineOptions;
        vexa::gatewaysim::ReadReferenceData(options.script, engineOptions);
        engine = std::make_shared<vexa::gatewaysim::OrderEngine>(std::move(engineOptions),
                                                                 std::move(publish));
        options.orders = engine;
    }

    // The signals are taken by sigwait below, never by the simulator's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    GatewaySim sim;
    if (!sim.Start(std::move(options), &error)) {
        std::cerr << "vexa-gatewaysim: " << error << "\n";
        return 1;
    }
    {
        std::lock_guard<std::mutex> guard(recordLock);
        std::cout << "port " << sim.Port() << std::endl;
    }

    vexa::gatewaysim::PriceFeed feed;
    if (engine) {
        // The feed's topics end in the contract code.
        feed.onPrice = [&engine](const std::string& topic, double last) {
            engine->OnPrice(topic.substr(topic.rfind('\\') + 1), last);
        };
    }
    if (feedOptions.enabled() && !feed.Start(feedOptions, &error)) {
        std::cerr << "vexa-gatewaysim: " << error << "\n";
        sim.Stop();
        return 1;
    }

    ControlReader control(sim, engine, feed);
    ZqL::ZqThread controlThread(0);
    controlThread.Start(&control);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    control.stop.store(true);
    controlThread.Wait();
    feed.Stop();
    sim.Stop();
    publisher.Stop();
    return 0;
}
