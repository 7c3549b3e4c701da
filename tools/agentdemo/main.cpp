// vexa-agent-demo: a console host over the API library, loaded the way the program loads it
// (component loading, "ZqQueryLib", the agent factory). It connects to the gateway named by the
// settings file, logs in, shows the load progress, answers a few queries from the loaded data,
// prints prices as they move, places an order that fills and another that it cancels, printing
// the gateway's answers and the order replies that come back through the broker, asks for the
// account's positions and balances, and shuts down.
//
//   vexa-agent-demo <user>
//
// The password comes from VEXA_DEMO_PASSWORD (empty when unset), never from the command line.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/include/IAgent.h"
#include "api/include/StartOptions.h"
#include "framework/Foundation.h"

namespace {

using namespace dorvane::vexa::api;
namespace frontend = dorvane::vexa::frontend;

// Makes console text with one output character for each wide one: ASCII is kept and 0x80 or above
// becomes '?', so the units 'A', 0x4E2D give "A?". A null pointer gives an empty string.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return out;
}
std::string Narrow(const OptionalText& text) {
    return text.HasValue() ? Narrow(text.value) : "";
}

// Prints each event and records it for Run, which waits on the same object. The counters only grow
// and the replies are kept, so a wait also succeeds for an event that came before the wait began.
// The lock and the condition variable let events arrive on a different thread from the waiting
// one.
class ConsoleEvents final : public AgentEvent {
public:
    virtual ~ConsoleEvents() = default;

    void onGatewayState(bool online, bool forced) override {
        std::printf("  gateway %s%s\n", online ? "online" : "offline",
                    forced ? " (forced logout)" : "");
        Bump(online ? m_online : m_offline);
    }
    void onLoadProgress(std::int32_t stage) override {
        static const char* const kStages[] = {"locations loaded", "agreement to show",
                                              "message to show", "data loaded"};
        // The range test guards the index into the four texts; stage 4, for instance, prints as
        // "download step 4".
        if (stage >= 0 && stage <= 3) {
            std::printf("  load: %s\n", kStages[stage]);
        } else {
            std::printf("  load: download step %d\n", stage);
        }
        // Run waits for stage 0 after connecting and for stage 3 after logging in. The other
        // stages are only printed.
        if (stage == 0) Bump(m_locations);
        if (stage == 3) Bump(m_loaded);
    }
    void onLoginResult(const qmx::ZqSharedPtrT<frontend::UserLoginResult>& result) override {
        std::printf("  login result: %s %s\n", Narrow(result->getCode()).c_str(),
                    Narrow(result->getMessage()).c_str());
        Bump(m_login);
    }
    void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& result) override {
        const auto success = result->getSuccess();
        const auto kind = result->getRequestKind();
        const auto code = result->getCode();
        // A missing success value counts as refused.
        const bool accepted = success.HasValue() && success.value;
        static const char* const kActions[] = {"",           "place",         "stop order",
                                               "cancel",     "withdraw stop", "re-input",
                                               "amend stop", "replace"};
        // Being unsigned, the kind needs only the one test against 8 before it indexes kActions. A
        // missing kind becomes 0, whose text is empty.
        const unsigned action = kind.HasValue() ? kind.value : 0u;
        if (action == 1 && accepted) {
            std::printf("  gateway: place accepted, order %d\n", code.HasValue() ? code.value : 0);
        } else {
            std::printf("  gateway: %s %s\n", action < 8 ? kActions[action] : "request",
                        accepted ? "accepted" : "refused");
        }
        // The order number and the count change under one lock, so WaitPlaced can't see the new
        // count with the old number. Refusals and answers to cancels advance the count too; a
        // refusal leaves 0 as the number. Bump is not used because it takes the same lock itself.
        std::lock_guard lock(m_lock);
        m_lastOrder = accepted && code.HasValue() ? code.value : 0;
        ++m_placed;
        m_changed.notify_all();
    }
    void onMessagingState(bool open) override {
        std::printf("  messaging %s\n", open ? "open" : "closed");
        Bump(m_messaging);
    }
    void onPriceUpdate(
        const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& result) override {
        for (std::uint32_t i = 0; i < result->count(); ++i) {
            qmx::ZqSharedPtrT<IMarketDataPriceDetail> detail;
            // An entry that can't be fetched is skipped and the rest are still printed.
            if (result->item(i, std::addressof(detail)) != 0 || !detail) continue;
            const auto last = detail->getLastPrice();
            const auto bid = detail->getBestBid();
            const auto ask = detail->getBestAsk();
            // An absent price prints as 0, the same as a real zero.
            std::printf("  price %-6s last %8.0f  bid %8.0f  ask %8.0f\n",
                        Narrow(detail->getCode()).c_str(), last.HasValue() ? last.value : 0.0,
                        bid.HasValue() ? bid.value : 0.0, ask.HasValue() ? ask.value : 0.0);
        }
        // Counts updates, not prices: one update with three contracts adds 1.
        Bump(m_prices);
    }
    void onOrderReply(const qmx::ZqSharedPtrT<IOrderDetail>& updated,
                      const qmx::ZqSharedPtrT<IOrderDetail>&) override {
        const std::string number = Narrow(updated->getOrderNumber());
        const std::string reference = Narrow(updated->getReferenceNumber());
        const std::string status = Narrow(updated->getStatus());
        // A status outside these four prints without a meaning but is still recorded below.
        const char* meaning = status == "OS"   ? "working"
                              : status == "DN" ? "filled"
                              : status == "WD" ? "cancelled"
                              : status == "PA" ? "awaiting approval"
                                               : "";
        if (status == "DN") {
            std::printf("  order reply via broker: trade %s fills order %s  %s %s\n",
                        number.c_str(), reference.c_str(), status.c_str(), meaning);
        } else {
            std::printf("  order reply via broker: order %s %s  %s %s\n", number.c_str(),
                        Narrow(updated->getContractCode()).c_str(), status.c_str(), meaning);
        }
        std::lock_guard lock(m_lock);
        // The key always ends in the order's number. A fill carries the trade's own number, so its
        // reference is used: status DN, number 9001, reference 1234 is stored as "DN 1234", while
        // a working order 1234 is stored as "OS 1234".
        m_replies.push_back(status + " " + (status == "DN" ? reference : number));
        m_changed.notify_all();
    }
    void onPositionResult(const qmx::ZqSharedPtrT<frontend::PositionQueryResult>& result) override {
        for (std::uint32_t i = 0; i < result->count(); ++i) {
            qmx::ZqSharedPtrT<IPosition> position;
            if (result->item(i, std::addressof(position)) != 0 || !position) continue;
            const auto net = position->getNetQuantity();
            std::printf("  position %s %s net %d\n", Narrow(result->getAccount()).c_str(),
                        Narrow(position->getContractCode()).c_str(),
                        net.HasValue() ? net.value : 0);
        }
        // Counted once for each result, even one without positions, so an empty account also ends
        // Run's wait.
        Bump(m_positions);
    }
    void onBalanceResult(const qmx::ZqSharedPtrT<frontend::BalanceQueryResult>& result) override {
        for (std::uint32_t i = 0; i < result->count(); ++i) {
            qmx::ZqSharedPtrT<IBalance> balance;
            if (result->item(i, std::addressof(balance)) != 0 || !balance) continue;
            const auto cash = balance->getAmount3();
            const auto profit = balance->getAmount4();
            const auto margin = balance->getAmount7();
            std::printf("  balance %s %s: cash %.2f  P/L %.2f  margin %.2f\n",
                        Narrow(result->getAccount()).c_str(), Narrow(balance->getLabel()).c_str(),
                        cash.HasValue() ? cash.value : 0.0, profit.HasValue() ? profit.value : 0.0,
                        margin.HasValue() ? margin.value : 0.0);
        }
        Bump(m_balances);
    }

    // Gives the baseline for WaitPlaced; take it before sending the request.
    int Placed() {
        std::lock_guard lock(m_lock);
        return m_placed;
    }
    // Waits for an order-placed event after `before` of them; the order number, 0 when none.
    int WaitPlaced(int before) {
        // The number returned belongs to the latest event, not to a particular request, so
        // requests must go out one at a time. With a baseline of 2, the event that raises the
        // count to 3 ends the wait. A refusal and a timeout of 15 seconds both give 0.
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(15), [&] { return m_placed > before; });
        return m_placed > before ? m_lastOrder : 0;
    }
    // Waits for an order reply "<status> <order number>".
    bool WaitReply(const std::string& status, int order) {
        const std::string wanted = status + " " + std::to_string(order);
        std::unique_lock lock(m_lock);
        // Searches all replies from the start on every wake-up and compares whole strings, so "OS
        // 12" doesn't match "OS 123".
        return m_changed.wait_for(lock, std::chrono::seconds(15), [&] {
            for (const auto& reply : m_replies) {
                if (reply == wanted) return true;
            }
            return false;
        });
    }

    // The caller names the counter by a pointer to member, which lets it be read here under the
    // lock. Returns false if the counter is still below atLeast after 15 seconds.
    bool Wait(int ConsoleEvents::*counter, int atLeast) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(15),
                                  [&] { return this->*counter >= atLeast; });
    }

    // Guarded by m_lock although public; they are public so that Run can name them for Wait.
    int m_online = 0, m_offline = 0, m_locations = 0, m_loaded = 0, m_login = 0, m_placed = 0;
    int m_messaging = 0, m_prices = 0, m_positions = 0, m_balances = 0, m_lastOrder = 0;
    std::vector<std::string> m_replies;  // "<status> <order number>" of each order reply

private:
    // Takes the counter by reference so that it is read and raised only under the lock. The caller
    // must not hold m_lock, since std::mutex can't be locked twice by one thread.
    void Bump(int& counter) {
        std::lock_guard lock(m_lock);
        ++counter;
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// The code is only printed, as eight hex digits (-1 shows as 0xffffffff). The result is 1 whatever
// the code, so callers can return it straight as the exit status.
int Fail(const char* what, int code = 1) {
    std::fprintf(stderr, "vexa-agent-demo: %s (0x%08x)\n", what, static_cast<unsigned>(code));
    return 1;
}

// Goes through the session in order, each step needing what the one before it brought. Failures up
// to the contract lookup end the run with 1; after that, missing answers only cost waiting time.
int Run(const std::wstring& user, const std::wstring& password) {
    qmx::ZqSharedPtrT<qmx::tbx::IFoundationFactory> foundations;
    qmx::ZqSharedPtrT<qmx::tbx::IFoundation> foundation;
    qmx::tbx::ZqQueryFoundationFactory(&foundations);
    if (foundations->CreateFoundation(0, "VEXA", nullptr, &foundation) != 0) {
        return Fail("no foundation");
    }
    // Registers the component under the name that LoadFactory asks for next, so this has to come
    // first.
    foundation->RegisterComponent("VEXAApi", 0, "VEXAApi.dll", nullptr);
    qmx::ZqSharedPtrT<qmx::IObjectFactory> factory;
    if (const int rc = foundation->LoadFactory("VEXAApi", 0, &factory); rc != 0) {
        return Fail("libVEXAApi.so not loaded", rc);
    }
    // The cast gives a plain pointer that holds no reference; factory must stay alive for as long
    // as agents is used.
    auto* agents = dynamic_cast<IAgentFactory*>(factory.Get());
    if (agents == nullptr) return Fail("not an agent factory");
    std::printf("== libVEXAApi.so loaded through ZqQueryLib\n");

    // Declared before agent, so on every return path the agent pointer is released before the
    // event object it was created with is destroyed.
    ConsoleEvents events;
    StartOptions start{};
    start.subscriptionInterval = 250;
    start.skipFFODownload = 1;
    qmx::ZqSharedPtrT<IAgent> agent;
    if (const int rc = agents->createAgent(&start, &events, std::addressof(agent)); rc != 0) {
        return Fail("agent not created", rc);
    }

    std::printf("== connect\n");
    agent->connect(0);
    // Waits for the locations rather than for the online state, because the login below needs one
    // of them.
    if (!events.Wait(&ConsoleEvents::m_locations, 1)) return Fail("no gateway link");
    qmx::ZqSharedPtrT<ObjectList<ILocationInfo>> locations;
    qmx::ZqSharedPtrT<ILocationInfo> location;
    agent->getLocationInfoList(std::addressof(locations));
    if (!locations || locations->item(0, std::addressof(location)) != 0) {
        return Fail("no login location");
    }
    std::printf("== log in as %s at %s\n", Narrow(user.c_str()).c_str(),
                Narrow(location->getName(0)).c_str());
    agent->login(user.c_str(), password.c_str(), location, false);
    // Waits for the loaded data, not for the login result, so a login that brings no data ends
    // here after 15 seconds.
    if (!events.Wait(&ConsoleEvents::m_loaded, 1)) return Fail("data not loaded");

    std::printf("== queries from the loaded data\n");
    qmx::ZqSharedPtrT<ObjectList<IAccount>> accounts;
    agent->getAccounts(true, std::addressof(accounts));
    // A null list skips the loop, so a failed query prints no accounts and the run goes on.
    for (std::uint32_t i = 0; accounts && i < accounts->count(); ++i) {
        qmx::ZqSharedPtrT<IAccount> account;
        accounts->item(i, std::addressof(account));
        const bool local = account->isLocal().HasValue() && account->isLocal().value;
        std::printf("  account %s (%s)\n",
                    Narrow(local ? account->getLocalCode() : account->getForeignCode()).c_str(),
                    local ? "local" : "foreign");
    }
    qmx::ZqSharedPtrT<ObjectList<IContract>> futures;
    agent->getFuturesOfExchange(L"HKFE", 0x1001, std::addressof(futures));
    std::printf("  %u HKFE futures\n", futures ? futures->count() : 0u);

    // Prices, when the gateway named a messaging server (the demo script starts a broker).
    if (std::getenv("VEXA_DEMO_PRICES") != nullptr) {
        std::printf("== prices of HSIZ6, HSIF7 and HHIZ6 for a few seconds\n");
        const int rc = agent->enableSubscription(user.c_str(), false, 250);
        if (rc != 0) return Fail("messaging not started", rc);
        if (!events.Wait(&ConsoleEvents::m_messaging, 1)) return Fail("messaging not open");
        // The subscription kind owns what it subscribes, and a single-contract subscription
        // replaces everything its kind held: several contracts go in one list.
        qmx::ZqSharedPtrT<IUnicodeStringList> codes;
        agent->createUnicodeStringList(std::addressof(codes));
        for (const wchar_t* code : {L"HSIZ6", L"HSIF7", L"HHIZ6"}) codes->append(code);
        agent->subscribeContracts(codes.Get(), L"DEMO");
        // Ends after six updates or 15 seconds. The result is ignored, so a quiet market doesn't
        // fail the run.
        events.Wait(&ConsoleEvents::m_prices, 6);
        agent->unsubscribeContracts(codes.Get(), L"DEMO");
    }

    qmx::ZqSharedPtrT<IContract> contract;
    if (agent->getContract(L"HSIZ6", std::addressof(contract)) != 0) return Fail("no HSIZ6");
    // Used when there is no last price or it isn't above zero. The two orders below would then go
    // in at 25680 and 25130.
    double last = 25630;
    qmx::ZqSharedPtrT<IMarketDataPriceDetail> detail;
    if (agent->getPriceDetail(L"HSIZ6", std::addressof(detail)) == 0 && detail &&
        detail->getLastPrice().HasValue() && detail->getLastPrice().value > 0) {
        last = detail->getLastPrice().value;
    }
    // Places a one-lot order and returns its number once the gateway answers, or 0 if it is
    // refused or no answer comes in time.
    auto buy = [&](double price) {
        qmx::ZqSharedPtrT<ISingleOrder> order;
        agent->createSingleOrder(contract, std::addressof(order));
        order->setAction(1);
        order->setAccount(L"A12345");
        order->setQuantity(1);
        order->setSide(1);
        order->setOrderType(2);
        order->setPrice(price);
        // Read before placeOrder, since the answer may arrive before that call returns and would
        // then already be in the baseline.
        const int before = events.Placed();
        agent->placeOrder(order, 1);
        return events.WaitPlaced(before);
    };
    // Order replies come through the messaging link, which is started only with this variable set.
    // Without it each WaitReply would run its full 15 seconds for nothing.
    const bool replies = std::getenv("VEXA_DEMO_PRICES") != nullptr;

    std::printf("== buy 1 HSIZ6 at %.0f, above the market: it fills\n", last + 50);
    const int filled = buy(last + 50);
    if (replies && filled > 0) {
        events.WaitReply("DN", filled);
    }

    std::printf("== buy 1 HSIZ6 at %.0f, below the market: it rests, then cancel it\n", last - 500);
    const int resting = buy(last - 500);
    if (replies && resting > 0) events.WaitReply("OS", resting);
    // An order that was refused or never answered has no number, so there is nothing to cancel.
    if (resting > 0) {
        qmx::ZqSharedPtrT<ISingleOrder> cancel;
        agent->createSingleOrder(contract, std::addressof(cancel));
        // 3 is the kind that onOrderPlaced prints as "cancel"; the same value is passed to
        // placeOrder below.
        cancel->setAction(3);
        const std::wstring number = std::to_wstring(resting);
        cancel->setOrderNumber(number.c_str());
        cancel->setAccount(L"A12345");
        cancel->setQuantity(1);
        // A fresh baseline, because the buys have raised the count: if both were answered it is 2,
        // and the answer to the cancel makes it 3.
        const int before = events.Placed();
        agent->placeOrder(cancel, 3);
        events.WaitPlaced(before);
        if (replies) events.WaitReply("WD", resting);
    }

    std::printf("== positions and balances of A12345\n");
    agent->queryAssets(L"A12345", true, true, true, false, 1);
    // The two results may come in either order, as each has its own counter that keeps its value
    // until it is looked at.
    events.Wait(&ConsoleEvents::m_positions, 1);
    events.Wait(&ConsoleEvents::m_balances, 1);

    std::printf("== shut down\n");
    // The agent is shut down while events still exists, and only then is the pointer released.
    agent->shutdown(0);
    agent = nullptr;
    std::printf("== done\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 means wrong usage; 1 comes from Fail and 0 from a completed run.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexa-agent-demo <user>\n");
        return 2;
    }
    std::wstring user;
    for (const char* c = argv[1]; *c != 0; ++c) user += static_cast<wchar_t>(*c);
    std::wstring password;
    if (const char* secret = std::getenv("VEXA_DEMO_PASSWORD")) {
        for (const char* c = secret; *c != 0; ++c) password += static_cast<wchar_t>(*c);
    }
    const int rc = Run(user, password);
    std::fill(password.begin(), password.end(), L'\0');
    return rc;
}
