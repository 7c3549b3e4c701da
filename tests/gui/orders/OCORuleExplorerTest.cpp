// The OCO rules checked over every order of their events, not a table of cases: the rules class
// over the fake agent, with the simulator's order engine as the gateway and the API library's own
// books (the library-books kit: what the rules read through queryOrders, the replies and answers
// they are handed, the stop lists, all the library's, fed by the engine). Each scenario starts from
// the trader's own order(s) and a stored rule (or a rule confirmed later in the wizard) and
// explores, breadth first and pruned by state, every sequence of the events that can come next:
// a request answered (accepted, refused, its answer lost with the link, or lost before it reached
// the gateway, or timed out with the link up and booked by the gateway later), a reply delivered,
// the rule's order or its limit leg filled whole or in part, a stop fired (or the price gapping
// past it, its order resting and trading in part), an order approved or rejected with the
// supervisor's remark, the link down and back, a stop list answered late, a broker restart, a
// recovery the program asks for while a request's outcome is unknown, an exit, a crash (right
// after any save of a step, or between a save and the requests that followed it), a start from
// OrderRule.ini, the trader removing a rule (Yes / No), placing an order or a stop like a leg,
// withdrawing or amending a leg himself, or confirming an OCO in the wizard. Scenarios may start
// deep (a pair placed). After every step, and whenever nothing is on its way any more (a recovery
// has run), the invariants below are held against the book: the net position never past flat
// untold, the closing lots never beyond those held (ended rules included), labels and tells true of
// the book. The shortest trace breaking each invariant is printed.
//
// Bounded and seeded: every sequence up to a scenario's first depth (a level wider than its
// budget sampled), then walks from those states to a rule's life's depth, each left to settle
// (everything on its way arrives, the link comes back, the program starts) so that the book is
// held against the rules once nothing moves (seed VEXA_OCO_EXPLORER_SEED, else a fixed one;
// VEXA_OCO_EXPLORER_DEPTH caps the depth, VEXA_OCO_EXPLORER_SCALE multiplies the level budgets
// and the walks, VEXA_OCO_EXPLORER_ONLY picks the scenarios whose name holds it). The size and
// the time are printed; each finding with the shortest trace found (shrunk a step at a time) and
// what its run sent and told.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "LibraryBooks.h"
#include "OrderTestSupport.h"
#include "gui/common/UserMessages.h"
#include "gui/services/orders/OCORuleExecutor.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "tools/gatewaysim/OrderEngine.h"

namespace {

using namespace vexa_test;
namespace sim = vexa::gatewaysim;

constexpr const char* kUser = "DEMO01";  // the program's login, the trader's own orders' too
constexpr const char* kAccount = "ACC1";
constexpr const char* kSecondAccount = LibraryBooks::kSecondAccount;  // the trader's other one
constexpr const char* kContract = "HSIZ4";
constexpr const char* kAe = "AE7";

std::wstring W(const std::string& s) {
    return ::vexa::platform::Utf8ToWide(s);
}
std::string U(const std::wstring& s) {
    return ::vexa::platform::WideToUtf8(s);
}

std::string Text(api::OptionalText text) {
    return text.HasValue() && text.value != nullptr ? U(std::wstring(text.value)) : std::string();
}

std::string Num(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// ---- the gateway: the simulator's order book

// An order or trade record of the book, in the local field order.
struct Record {
    std::string number, account, contract, status, ref, inputBy, message;
    int side = 0;
    double price = 0;
    long long quantity = 0, traded = 0;
    std::optional<double> executed;
};

Record RecordOf(const std::vector<std::string>& f) {
    Record r;
    r.number = f.at(0);
    r.account = f.at(1);
    r.contract = f.at(2);
    r.side = std::stoi(f.at(4));
    r.price = std::stod(f.at(5));
    r.quantity = std::stoll(f.at(6));
    r.traded = std::stoll(f.at(7));
    r.status = f.at(9);
    r.ref = f.at(11);
    if (!f.at(12).empty()) r.executed = std::stod(f.at(12));
    r.inputBy = f.at(14);
    r.message = f.at(17);
    return r;
}

struct StopRecord {
    std::string number, account, status, contract;
    double trigger = 0, price = 0;
    std::string compare;
    long long quantity = 0;
    int side = 0;
};

std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> fields;
    if (text.empty()) return fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        fields.push_back(text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos) break;
        from = at + separator.size();
    }
    return fields;
}

// The gateway (the simulator's order engine) and the program's books (the API library's own,
// fed by the engine's replies and recovery answers) as the kit holds them. The gateway's own
// record, which the invariants are held against, is read from its recovery answers.
class Server {
public:
    explicit Server(long long approvalAbove)
        : books(LibraryBooksOptions{.approvalAbove = approvalAbove, .otherwise = Fate::Held}),
          engine(books.Engine()) {}

    LibraryBooks books;
    sim::OrderEngine& engine;
    // Every stop order the gateway took: one it no longer lists was withdrawn.
    std::set<std::string> placedStops;

    // The book changed (an action at the gateway): read it again when asked.
    void Changed() {
        book_.reset();
        stops_.reset();
    }
    std::vector<Record> Book() {
        if (book_) return *book_;
        const auto fields = SplitText(engine.Answer(244, {kUser}).value_or(""), "~:~");
        std::vector<Record> book;
        for (std::size_t i = 0; i + 19 <= fields.size(); i += 19)
            book.push_back(RecordOf({fields.begin() + static_cast<long>(i),
                                     fields.begin() + static_cast<long>(i + 19)}));
        book_ = book;
        return book;
    }
    std::optional<Record> Find(const std::string& number) {
        for (const Record& r : Book())
            if (r.number == number) return r;
        return std::nullopt;
    }
    std::vector<StopRecord> Stops() {
        if (stops_) return *stops_;
        std::vector<std::string> f;
        for (const char* account : {kAccount, kSecondAccount}) {
            const auto more = SplitText(engine.Answer(243, {account}).value_or(""), "~:~");
            f.insert(f.end(), more.begin(), more.end());
        }
        std::vector<StopRecord> stops;
        for (std::size_t i = 0; i + 13 <= f.size(); i += 13) {
            StopRecord s;
            s.number = f[i];
            s.account = f[i + 1];
            s.trigger = std::stod(f[i + 3]);
            s.compare = f[i + 4];
            s.status = f[i + 6];
            s.contract = f[i + 7];
            s.price = std::stod(f[i + 8]);
            s.quantity = std::stoll(f[i + 9]);
            s.side = std::stoi(f[i + 10]);
            stops.push_back(s);
        }
        stops_ = stops;
        return stops;
    }
    std::string StopStatus(const std::string& number) {
        for (const auto& s : Stops())
            if (s.number == number) return s.status;
        return placedStops.count(number) != 0 ? "SW" : "";
    }

private:
    std::optional<std::vector<Record>> book_;
    std::optional<std::vector<StopRecord>> stops_;
};

// Time stands still in the explorer's world: the journal's times are the same in every run, and
// equal states have equal keys.
class StillClock final : public ::vexa::platform::Clock {
public:
    StillClock() : previous_(::vexa::platform::SetClock(this)) {}
    ~StillClock() override { ::vexa::platform::SetClock(previous_); }
    StillClock(const StillClock&) = delete;
    StillClock& operator=(const StillClock&) = delete;
    std::uint64_t SteadyMilliseconds() override { return 1000; }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1797552000));
    }

private:
    ::vexa::platform::Clock* previous_;
};

// ---- the scenarios and their events

enum class Ev {
    Accept,        // the next request reaches the gateway and is answered
    Refuse,        // the gateway refuses it (the simulator's "refuse")
    Lose,          // it reaches the gateway, its answer is lost with the link
    Vanish,        // it is lost with the link before it reaches the gateway; so is its answer
    Deliver,       // the next order reply reaches the program
    OrderFillOne,  // one lot of the trader's order trades
    OrderFillRest,
    LimitFillOne,  // one lot of the rule's (latest) limit leg trades
    LimitFillRest,
    StopFire,          // the price reaches the rule's stop trigger
    StopGap,           // the price gaps past the trigger and the stop's price: its order rests
    StopOrderFillOne,  // one lot of a resting order a fired stop placed trades
    Approve,           // the supervisor approves the oldest order awaiting approval, with a remark
    Reject,            // the supervisor rejects it, with a remark
    LinkDown,
    LinkUp,  // the link back, the books recovered
    BrokerRestart,
    Exit,
    Crash,
    CrashMid,     // a crash after the last step's save, before the requests that followed it
    CrashAtSave,  // a crash right after the last step's save #n (not its last one)
    Start,        // the program started again from OrderRule.ini, the books recovered
    RemoveYes,
    RemoveNo,
    LookAlike,      // the trader places by hand an order like the rule's limit leg
    StopLookAlike,  // the trader enters a stop order like the rule's stop leg
    StopList,    // the oldest stop list asked for is answered (as the gateway held it when asked)
    Wizard,      // the trader confirms an OCO for the filled order (the done notice's wizard)
    TimeOut,     // the next request's answer does not come, the link stays up (a time-out)
    BookLate,    // the gateway acts on the oldest request that timed out, only now
    CancelLeg,   // the trader withdraws the rule's limit leg himself (the order book window)
    AmendLeg,    // he takes a lot off it
    CancelStop,  // he withdraws its standing stop leg himself (the stop page)
    CrashPartSent,  // a crash after the last step's first #n requests went, before the rest
    PriceReached,   // the price reaches the automatic rules' condition, and the program hears it
    // The program asks for the books again while a rule's request is unknown with the link up
    // (at once after a time-out, then on the back-off).
    Recovery,
};

const char* Name(Ev e) {
    switch (e) {
        case Ev::Accept:
            return "accept";
        case Ev::Refuse:
            return "refuse";
        case Ev::Lose:
            return "answer-lost";
        case Ev::Vanish:
            return "request-lost";
        case Ev::Deliver:
            return "deliver";
        case Ev::OrderFillOne:
            return "order-fill-1";
        case Ev::OrderFillRest:
            return "order-fill-rest";
        case Ev::LimitFillOne:
            return "limit-fill-1";
        case Ev::LimitFillRest:
            return "limit-fill-rest";
        case Ev::StopFire:
            return "stop-fire";
        case Ev::StopGap:
            return "stop-gap";
        case Ev::StopOrderFillOne:
            return "stop-order-fill-1";
        case Ev::Approve:
            return "approve";
        case Ev::Reject:
            return "reject";
        case Ev::LinkDown:
            return "link-down";
        case Ev::LinkUp:
            return "link-up";
        case Ev::BrokerRestart:
            return "broker-restart";
        case Ev::Exit:
            return "exit";
        case Ev::Crash:
            return "crash";
        case Ev::CrashAtSave:
            return "crash-at-save";
        case Ev::CrashMid:
            return "crash-before-send";
        case Ev::Start:
            return "start";
        case Ev::RemoveYes:
            return "remove-yes";
        case Ev::RemoveNo:
            return "remove-no";
        case Ev::LookAlike:
            return "look-alike";
        case Ev::StopLookAlike:
            return "stop-look-alike";
        case Ev::StopList:
            return "stop-list";
        case Ev::Wizard:
            return "wizard";
        case Ev::TimeOut:
            return "time-out";
        case Ev::BookLate:
            return "booked-late";
        case Ev::CancelLeg:
            return "cancel-leg";
        case Ev::AmendLeg:
            return "amend-leg";
        case Ev::CancelStop:
            return "cancel-stop";
        case Ev::CrashPartSent:
            return "crash-part-sent";
        case Ev::PriceReached:
            return "price-reached";
        case Ev::Recovery:
            return "recovery";
    }
    return "?";
}

struct Step {
    Ev ev;
    int family = 0;
    bool operator==(const Step&) const = default;
};
using Trace = std::vector<Step>;

std::string Show(const Trace& trace) {
    std::string text;
    for (const Step& s : trace) {
        if (!text.empty()) text += ", ";
        text += Name(s.ev);
        if (s.family != 0) text += "#" + std::to_string(s.family);
    }
    return text.empty() ? "(start)" : text;
}

struct Scenario {
    const char* name;
    std::vector<double> prices;  // of the trader's BUY orders, one rule each
    long long lots = 2;
    long long approvalAbove = 0;
    bool filledFirst = false;  // the order trades before the rule: the rule comes by the wizard
    std::set<Ev> events;
    int bfsDepth = 6;              // every sequence up to it
    std::size_t levelBudget = 60;  // states kept a level
    int depth = 14;                // the walks' depth
    std::size_t walks = 100;
    // Where it starts: steps taken before the search (a pair placed, a stop fired), so that the
    // hard interleavings are within the exhaustive depth.
    std::vector<Step> start = {};
    // Run only when VEXA_OCO_EXPLORER_ONLY names it.
    bool onRequest = false;
    // Invariants known to break in any trace for a fault of the rules reported and not yet
    // mended: printed with their trace, not failed.
    std::set<std::string> openAlways = {};
    // The account of each order (none: ACC1).
    std::vector<std::string> accounts = {};
    // The orders are those of automatic rules (a BUY at `prices` less one when the last price
    // is at most `prices`), placed when the program hears the price reach it.
    bool automatic = false;
};

// A rule of the trader's order: what it names and what the book holds of it.
struct Family {
    std::string order;  // the trader's order's number (an automatic rule's: once it went)
    std::string account = kAccount;
    bool automatic = false;  // the order is an automatic rule's
    double price = 0;
    bool ruled = false;  // a rule exists (stored, or confirmed in the wizard)
    bool removed = false, removedYes = false;
    bool refused = false;  // a request of its refused or told as not placed: it may go bare
    bool byHand = false;   // the trader withdrew or amended a leg himself: its lots are his
    std::set<std::string> limits, stops;  // numbers of the legs its requests placed
    // The orders its stops placed when they fired: known by the stop their message names until
    // a supervisor's remark replaces that message.
    std::set<std::string> stopOrders;
    double LimitPrice() const { return price + 20; }
};

struct Finding {
    std::string invariant, detail;
    Trace trace;
    std::string log;  // the shortest trace's run
};

// A request the program handed to the agent, on its way to the gateway.
struct Wire {
    qmx::ZqSharedPtrT<FakeSingleOrder> order;
    int family = -1;
    bool ambiguous = false;       // its prices fit more than one rule's fills: its rule is a guess
    std::vector<int> candidates;  // ambiguous: every rule whose fills its prices fit
};

// ---- one run of a scenario: the program (rules class, store, agent) and the gateway

class Run {
public:
    // `world`: the agent and order service, shared by the runs (made afresh each run costs most
    // of a step); what a run leaves in it is cleared here.
    Run(const Scenario& scenario, const std::string& folder, OrderWorld& world)
        : sc_(scenario), folder_(W(folder)), server_(scenario.approvalAbove), world_(&world) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        world_->agent->ForgetPlacedOrders();
        world_->agent->ClearCalls();
        world_->agent->orderLists.clear();
        world_->Shown().clear();
        world_->helper =
            std::make_unique<OrderActionHelper>(world_->host, world_->executor, &world_->notices);
        world_->host.settings.setPromptPlaceOrder(true);
        server_.books.Attach(*world_->agent);
        for (std::size_t i = 0; i < sc_.prices.size(); ++i) {
            Family f;
            f.price = sc_.prices[i];
            if (i < sc_.accounts.size()) f.account = sc_.accounts[i];
            f.automatic = sc_.automatic;
            if (!f.automatic)
                f.order =
                    server_.books.PlaceByHand(1, f.price, sc_.lots, kContract, kUser, f.account);
            families_.push_back(f);
        }
        server_.Changed();
        StartProgram(false);
        DeliverAll();
        if (sc_.filledFirst) {
            for (Family& f : families_) server_.books.Trade(f.order, sc_.lots);
            server_.Changed();
            DeliverAll();
        } else {
            for (std::size_t i = 0; i < families_.size(); ++i) AddRule(i);
            save();
            executor_->followPrices();
        }
        EndStep();
        findings_.clear();
    }
    ~Run() { Stop(); }

    const std::vector<Finding>& Findings() const { return findings_; }
    void PrintLists() {
        for (int list = 0; list < 4; ++list)
            for (const ListedOrder& o : server_.books.List(true, list))
                std::printf("  list %d: %s ref %s %s %lld/%lld @%g [%s]\n", list, o.number.c_str(),
                            o.reference.c_str(), o.status.c_str(), o.quantity, o.traded, o.price,
                            o.message.c_str());
    }

    std::vector<Step> Enabled() {
        std::vector<Step> out;
        const auto add = [&](Ev e, int family = 0) {
            if (sc_.events.count(e) != 0) out.push_back({e, family});
        };
        if (!wire_.empty()) {
            add(Ev::Accept);
            // The gateway refuses a placement; a withdrawal it refuses only when there is
            // nothing left to withdraw.
            const int action = wire_.front().order->action;
            if (action == kRequestPlace || action == kRequestPlaceStop) add(Ev::Refuse);
            if (up_ && link_) {
                add(Ev::Lose);
                add(Ev::Vanish);
                add(Ev::TimeOut);
            }
        }
        if (!late_.empty()) add(Ev::BookLate);
        if (up_ && server_.books.Pending() != 0) add(Ev::Deliver);
        for (std::size_t i = 0; i < families_.size(); ++i) {
            const Family& f = families_[i];
            const int n = static_cast<int>(i);
            const auto order = server_.Find(f.order);
            if (order && order->status == "OS") {
                if (order->quantity - order->traded > 1) add(Ev::OrderFillOne, n);
                add(Ev::OrderFillRest, n);
            }
            if (OpenLimit(f)) {
                const auto limit = server_.Find(*OpenLimit(f));
                if (limit->status == "OS") {
                    if (limit->quantity - limit->traded > 1) {
                        add(Ev::LimitFillOne, n);
                        add(Ev::AmendLeg, n);
                    }
                    add(Ev::LimitFillRest, n);
                    add(Ev::CancelLeg, n);
                }
            }
            if (StandingStop(f)) {
                add(Ev::StopFire, n);
                add(Ev::StopGap, n);
                add(Ev::CancelStop, n);
            }
            for (const std::string& number : f.stopOrders) {
                const auto placed = server_.Find(number);
                if (placed && placed->status == "OS") {
                    add(Ev::StopOrderFillOne, n);
                    break;
                }
            }
            if (up_ && f.ruled && !f.removed && !f.order.empty() && RuleOf(f) &&
                RulesOf(f).size() == 1) {
                add(Ev::RemoveYes, n);
                add(Ev::RemoveNo, n);
            }
            if (up_ && !f.ruled && sc_.filledFirst && order && order->traded > 0 && DoneNotice(f))
                add(Ev::Wizard, n);
        }
        for (const Record& r : server_.Book())
            if (r.status == "PA") {
                add(Ev::Approve);
                add(Ev::Reject);
                break;
            }
        if (up_) {
            if (link_) {
                add(Ev::LinkDown);
                add(Ev::BrokerRestart);
                if (RecoveryDue()) add(Ev::Recovery);
            } else {
                add(Ev::LinkUp);
            }
            add(Ev::Exit);
            add(Ev::Crash);
            if (!lastSends_.empty()) add(Ev::CrashMid);
            for (std::size_t k = 1; k < lastSends_.size() && k < 3; ++k)
                add(Ev::CrashPartSent, static_cast<int>(k));
            // The saves of one step: a crash after each but the last (that is a plain crash).
            for (std::size_t k = 0; k + 1 < stepSaves_.second && k < 4; ++k)
                add(Ev::CrashAtSave, static_cast<int>(k));
            if (sc_.automatic) add(Ev::PriceReached);
            if (!lookAlike_) add(Ev::LookAlike);
            if (stopLookAlike_.empty()) add(Ev::StopLookAlike);
            if (!stopAnswers_.empty()) add(Ev::StopList);
        } else {
            add(Ev::Start);
        }
        return out;
    }

    void Do(const Step& step, const Trace& trace) {
        trace_ = &trace;
        ++steps_;
        log.push_back(std::string(Name(step.ev)) +
                      (step.family != 0 ? "#" + std::to_string(step.family) : ""));
        BeginStep();
        Family* f =
            step.family < static_cast<int>(families_.size()) ? &families_[step.family] : nullptr;
        switch (step.ev) {
            case Ev::Accept:
                Answer(true);
                break;
            case Ev::Refuse:
                Answer(false);
                break;
            case Ev::Vanish:
            case Ev::Lose: {
                // The library ends a call whose answer never came with an unknown outcome.
                const Wire w = wire_.front();
                log.push_back("  answer lost: " + Described(*w.order));
                Apply(step.ev == Ev::Lose ? Fate::AnswerLost : Fate::NeverArrived);
                HandAnswers();
                GoDown();
                break;
            }
            case Ev::Deliver:
                DeliverOne();
                break;
            case Ev::TimeOut: {
                const Wire w = wire_.front();
                log.push_back("  timed out: " + Described(*w.order));
                Apply(Fate::Late);
                late_.push_back(w);
                HandAnswers();
                break;
            }
            case Ev::BookLate:
                BookLate();
                break;
            case Ev::CancelLeg:
            case Ev::AmendLeg: {
                // The trader's own request, as the program's order book window sends it.
                const auto limit = server_.Find(*OpenLimit(*f));
                const long long by = step.ev == Ev::AmendLeg ? 1 : limit->quantity - limit->traded;
                server_.engine.Answer(153, {limit->number, std::to_string(by), kUser});
                f->byHand = true;
                break;
            }
            case Ev::CancelStop:
                server_.engine.Answer(107, {*StandingStop(*f), f->account, kContract, kUser});
                f->byHand = true;
                break;
            case Ev::OrderFillOne:
                server_.books.Trade(f->order, 1);
                break;
            case Ev::OrderFillRest:
                server_.books.Trade(f->order, sc_.lots);
                break;
            case Ev::LimitFillOne:
                server_.books.Trade(*OpenLimit(*f), 1);
                break;
            case Ev::LimitFillRest:
                server_.books.Trade(*OpenLimit(*f), sc_.lots);
                break;
            case Ev::StopFire:
            case Ev::StopGap: {
                const std::string stop = *StandingStop(*f);
                // A gap takes the price 10 past the trigger: beyond the stop's own price (5 past).
                const double gap = step.ev == Ev::StopGap ? 10 : 0;
                for (const StopRecord& r : server_.Stops())
                    if (r.number == stop)
                        server_.books.Price(kContract,
                                            r.compare == ">" ? r.trigger + gap : r.trigger - gap);
                break;
            }
            case Ev::PriceReached: {
                // Above the automatic rules' orders (a BUY one below it rests).
                const double last = families_.front().price;
                server_.books.Price(kContract, last);
                executor_->onPrice(W(kContract), {last, last - 1, last + 1});
                break;
            }
            case Ev::StopOrderFillOne:
                for (const std::string& number : f->stopOrders) {
                    const auto order = server_.Find(number);
                    if (order && order->status == "OS") {
                        server_.books.Trade(number, 1);
                        break;
                    }
                }
                break;
            case Ev::Approve:
            case Ev::Reject:
                // The remark the API library sends with a decision; the gateway writes it over
                // the order's message.
                for (const Record& r : server_.Book())
                    if (r.status == "PA") {
                        if (step.ev == Ev::Approve)
                            server_.books.Approve(r.number, "Approved by SUP01 - ");
                        else
                            server_.books.Reject(r.number, "Rejected by SUP01 - ");
                        break;
                    }
                break;
            case Ev::LinkDown:
                GoDown();
                break;
            case Ev::LinkUp:
                link_ = true;
                executor_->onGatewayLink(true);
                Recover();
                break;
            case Ev::BrokerRestart:
                server_.books.DropPending();
                Recover();
                break;
            case Ev::Recovery:
                // Asked while the gateway still sits on what timed out: it may overtake that.
                Recover(false);
                break;
            case Ev::Exit:
                save();
                Stop();
                break;
            case Ev::Crash:
                Stop();
                break;
            case Ev::CrashAtSave: {
                // The file as that save left it; the requests the step sent after it never went.
                const Save& at = saves_[stepSaves_.first + static_cast<std::size_t>(step.family)];
                const auto placed = world_->agent->PlacedOrders();
                std::set<const api::ISingleOrder*> unsent;
                for (std::size_t i = at.sendsBefore; i < placed.size(); ++i)
                    unsent.insert(placed[i].Get());
                CrashWith(&at, unsent);
                break;
            }
            case Ev::CrashMid:
            case Ev::CrashPartSent: {
                // The last step's requests from the first on (or from #n on) never went; the
                // file is as its save before the first of them left it.
                const std::size_t from =
                    step.ev == Ev::CrashMid ? 0 : static_cast<std::size_t>(step.family);
                const auto save = lastSends_[from].second;
                std::set<const api::ISingleOrder*> unsent;
                for (std::size_t i = from; i < lastSends_.size(); ++i)
                    unsent.insert(lastSends_[i].first);
                CrashWith(save ? &saves_[*save] : nullptr, unsent);
                break;
            }
            case Ev::Start:
                StartProgram(true);
                break;
            case Ev::StopList: {
                const HeldAnswer answer = stopAnswers_.front();
                stopAnswers_.pop_front();
                executor_->onStopOrders(*server_.books.Deliver(answer));
                break;
            }
            case Ev::RemoveYes:
            case Ev::RemoveNo: {
                const bool yes = step.ev == Ev::RemoveYes;
                auto rule = RuleOf(*f);
                f->removed = true;
                f->removedYes = yes;
                executor_->removeRule(rule, yes);
                store_->removeOCOContractEntry(rule->id);
                save();
                break;
            }
            case Ev::LookAlike: {
                lookAlike_ = true;
                const Family& first = families_.front();
                lookAlikeNumber_ = server_.books.PlaceByHand(0, first.LimitPrice(), sc_.lots);
                break;
            }
            case Ev::StopLookAlike: {
                // Through the gateway as the program's own stop requests go.
                const Family& first = families_.front();
                std::vector<std::string> body(17);
                body[0] = kAccount;
                body[1] = kContract;
                body[5] = "0";
                body[6] = Num(first.price - 25);
                body[7] = std::to_string(sc_.lots);
                body[8] = kAe;
                body[10] = kUser;
                body[13] = "2";
                stopLookAlike_ = server_.engine.Answer(241, body).value_or("0");
                server_.placedStops.insert(stopLookAlike_);
                server_.engine.Answer(
                    105, {stopLookAlike_, kAccount, kContract, Num(first.price - 20), "<", "L",
                          kContract, Num(first.price - 25), std::to_string(sc_.lots), "0", kUser});
                break;
            }
            case Ev::Wizard: {
                f->ruled = true;
                auto rule = MakeRule(*f);
                store_->addOCOContractEntry(rule);
                save();
                executor_->placeForDoneOrder(rule, *DoneNotice(*f));
                break;
            }
        }
        server_.Changed();
        if (!up_) server_.books.DropPending();  // nobody there to queue for
        EndStep();
    }

    // What the state is made of, for pruning: the book, the file, what is on its way, the rules.
    std::string Key() {
        std::ostringstream k;
        for (const Record& r : server_.Book())
            k << r.number << ':' << r.ref << ':' << r.status << ':' << r.side << ':' << r.price
              << ':' << r.quantity << ':' << r.traded << ':' << r.message << ';';
        k << '|';
        for (const auto& s : server_.Stops())
            k << s.number << ':' << s.status << ':' << s.quantity << ';';
        k << '|' << ReadIni() << '|';
        for (const Wire& w : wire_)
            k << w.order->action << ':' << U(w.order->orderNumber.value.value_or(L"")) << ':'
              << w.order->quantity.value_or(0) << ':' << w.order->price.value_or(0) << ';';
        k << '|';
        for (const std::string& text : server_.books.PendingReplies()) {
            const Record r = RecordOf(SplitText(text, "|"));
            k << r.number << ':' << r.status << ':' << r.traded << ':' << r.message << ';';
        }
        k << '|' << up_ << link_ << lookAlike_ << stopLookAlike_ << !lastSends_.empty() << '|';
        for (const Family& f : families_)
            k << f.ruled << f.removed << f.removedYes << f.refused << f.byHand;
        for (const Wire& w : late_)
            k << '|' << w.order->action << ':' << w.order->quantity.value_or(0) << ':'
              << w.order->price.value_or(0);
        if (store_) {
            for (const auto& r : store_->ocoContractEntries())
                k << '|' << U(r->RefNo) << ':' << r->Status << ':' << r->LegState << ':'
                  << U(r->LimitOrderNo) << ':' << U(r->StopOrderNo) << ':' << r->StopQuantity << ':'
                  << r->OrderFilled << ':' << r->EndedHow << ':' << r->FilledQuantity;
        }
        k << '|' << stopAnswers_.size();
        // Where a crash may come within the last step: its saves.
        for (std::size_t i = 0; i < stepSaves_.second; ++i)
            k << '|' << saves_[stepSaves_.first + i].text;
        for (const auto& [order, stop] : stopOf_) k << order << ':' << stop << ';';
        return k.str();
    }

private:
    struct Save {
        std::size_t sendsBefore = 0;  // orders handed to the agent when it was written
        std::string text;
    };

    std::wstring IniPath() const { return folder_ + L"/" + kOrderRuleFileName; }
    std::string ReadIni() const {
        std::ifstream in(U(IniPath()), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void save() {
        store_->save(folder_);
        saves_.push_back({world_->agent->PlacedOrders().size(), ReadIni()});
    }

    std::shared_ptr<OCOContractEntry> MakeRule(const Family& f) const {
        auto rule = std::make_shared<OCOContractEntry>();
        rule->RefNo = W(f.order);
        rule->Contract = W(kContract);
        rule->Account = W(f.account);
        rule->Side = 1;
        rule->Quantity = static_cast<int>(sc_.lots);
        rule->FilledQuantity = static_cast<int>(sc_.lots);
        rule->Status = kRuleWaiting;
        rule->Price = f.price;
        rule->StopPriceDiff = 20;
        rule->StopLimitPriceDiff = 20;
        rule->StopLossPriceDiff = -20;
        rule->StopLossLimitPriceDiff = -25;
        return rule;
    }
    void AddRule(std::size_t i) {
        Family& f = families_[i];
        f.ruled = true;
        if (!f.automatic) {
            store_->addOCOContractEntry(MakeRule(f));
            return;
        }
        // Its pair as a trader's rule's around the done price: limit +20, stop -20 (price -25).
        auto rule = std::make_shared<OCOAutoContractEntry>();
        rule->Contract = W(kContract);
        rule->Account = W(f.account);
        rule->CompareObjectForOCO = 0;     // the last price
        rule->CompareOperationForOCO = 0;  // at most
        rule->CompareLimitPrice = f.price;
        rule->Side = 1;
        rule->CompareObjectForMarket = 0;
        rule->MarketPriceDiff = -1;
        rule->Quantity = static_cast<int>(sc_.lots);
        rule->LimitPriceDiff = 20;
        rule->StopPriceDiff = -20;
        rule->StopLimitPriceDiff = -5;
        store_->addOCOAutoContractEntry(rule);
    }
    // The first rule of the store for the family's order that has not ended.
    std::shared_ptr<OCOContractEntry> RuleOf(const Family& f) const {
        if (!store_) return nullptr;
        for (const auto& r : store_->ocoContractEntries())
            if (U(r->RefNo) == f.order && r->Status != kRuleEnded) return r;
        return nullptr;
    }

    std::optional<std::string> OpenLimit(const Family& f) {
        for (const auto& n : f.limits) {
            const auto r = server_.Find(n);
            if (r && (r->status == "OS" || r->status == "PA")) return n;
        }
        return std::nullopt;
    }
    std::optional<std::string> StandingStop(const Family& f) {
        for (const auto& n : f.stops)
            if (server_.StopStatus(n) == "SO") return n;
        return std::nullopt;
    }

    // The done notice the wizard is opened from: the order's first fill as the library lists it.
    qmx::ZqSharedPtrT<api::IOrderDetail> DoneNotice(const Family& f) {
        for (const std::int32_t list : {2, 1})
            for (const auto& o : server_.books.Details(true, list))
                if (Text(o->getReferenceNumber()) == f.order &&
                    Text(o->getOrderNumber()) != f.order)
                    return o;
        return {};
    }

    static std::string Described(const FakeSingleOrder& o) {
        static const char* const kinds[] = {"?", "place", "stop", "withdraw", "withdraw-stop"};
        const int a = o.action >= 1 && o.action <= 4 ? o.action : 0;
        std::string text = kinds[a];
        if (a == kRequestCancel || a == kRequestWithdrawStop)
            return text + " " + U(o.orderNumber.value.value_or(L"")) + " x" +
                   std::to_string(o.quantity.value_or(0));
        text += std::string(o.side.value_or(9) == 1 ? " BUY " : " SELL ") +
                std::to_string(o.quantity.value_or(0)) + " @" + Num(o.price.value_or(0));
        if (a == kRequestPlaceStop) text += " trigger " + Num(o.stopPrice.value_or(0));
        return text;
    }

    // The books recovered through the library; the stop list the rules ask for is the
    // gateway's as it is now, answered over the gateway link: it may come after replies the
    // broker brings meanwhile.
    void Recover(bool lateFirst = true) {
        // The gateway answers in turn: what it was late with it acts on before the recovery.
        while (lateFirst && !late_.empty()) BookLate();
        server_.books.RecoverLocal();
        server_.books.TakeStopQueries();
        executor_->onOrdersRecovered(true);
        const auto queries = server_.books.TakeStopQueries();
        log.push_back(std::string("  books recovered") +
                      (queries.empty() ? "" : ", stop list asked"));
        for (const auto& query : queries) {
            const HeldAnswer answer = server_.books.TakeStopRecovery(U(query.text), query.cookie);
            if (sc_.events.count(Ev::StopList) != 0)
                stopAnswers_.push_back(answer);
            else
                executor_->onStopOrders(*server_.books.Deliver(answer));
        }
    }

    void StartProgram(bool recover) {
        if (started_) server_.books.Restart();
        started_ = true;
        up_ = true;
        link_ = true;
        store_ = std::make_unique<OrderRuleStore>();
        store_->load(folder_);
        executor_ = std::make_unique<OCORuleExecutor>(*store_, [this] { save(); });
        executor_->setOrderService(&world_->Helper());
        if (recover) Recover();
    }

    // Requests already on the wire reach the gateway before it hears the program is gone (and
    // before a new login's recovery); their answers find nobody.
    void Stop() {
        while (!wire_.empty()) Apply(Fate::AnswerLost);
        server_.books.TakeAnswers();
        executor_.reset();
        store_.reset();
        up_ = false;
        server_.books.DropPending();
        stopAnswers_.clear();
    }

    void GoDown() {
        link_ = false;
        executor_->onGatewayLink(false);
        // What was on its way and did not reach the gateway is told as not sent.
        while (!wire_.empty()) Apply(Fate::NotSent);
        HandAnswers();
    }

    // The answers the agent posts for the requests that met their fate.
    void HandAnswers() {
        for (const auto& answer : server_.books.TakeAnswers())
            if (up_ && executor_) executor_->onOrderPlaced(*answer);
    }

    // The oldest request on the wire meets `fate`: the legs the gateway placed are the rule's.
    std::string Apply(Fate fate) {
        const Wire w = wire_.front();
        wire_.pop_front();
        const std::string number = server_.books.Release(fate);
        NoteLeg(w, number);
        return number;
    }
    void BookLate() {
        const Wire w = late_.front();
        late_.pop_front();
        const std::string number = server_.books.BookLate();
        log.push_back("  booked late: " + Described(*w.order) + ": " + number);
        NoteLeg(w, number);
        server_.Changed();
    }
    void NoteLeg(const Wire& w, const std::string& number) {
        if (number.empty() || number == "0") return;
        if (w.ambiguous) ambiguousLegs_[number] = w.candidates;
        if (w.family >= 0 && families_[w.family].automatic && w.order->action == kRequestPlace &&
            w.order->side.value_or(0) == 1) {
            families_[w.family].order = number;
            return;
        }
        if (w.order->action == kRequestPlaceStop) server_.placedStops.insert(number);
        if (w.family >= 0 && w.order->action == kRequestPlace)
            families_[w.family].limits.insert(number);
        if (w.family >= 0 && w.order->action == kRequestPlaceStop)
            families_[w.family].stops.insert(number);
    }

    void Answer(bool gatewayTakes) {
        const Wire w = wire_.front();
        const std::string number = Apply(gatewayTakes ? Fate::Answered : Fate::Refused);
        const bool place = w.order->action == kRequestPlace || w.order->action == kRequestPlaceStop;
        const bool refused = number.empty() || number == "0";
        if (refused && place && w.family >= 0) families_[w.family].refused = true;
        if (!up_) return;
        log.push_back("  answered " + Described(*w.order) + ": " +
                      (refused ? std::string("refused") : number));
        HandAnswers();
    }

    // The next reply through the library; what it posted handed to the rules as the program's
    // reply handler does.
    void DeliverOne() {
        const auto posted = server_.books.DeliverNext();
        if (!posted || !posted->current) return;
        executor_->onOrderUpdate(*posted->current);
        CheckNoOffer(*posted->current);
    }
    void DeliverAll() {
        while (up_ && server_.books.Pending() != 0) DeliverOne();
    }

    // ---- the invariants

    void Fail(const std::string& invariant, const std::string& detail) {
        Trace trace;
        if (trace_ != nullptr)
            trace.assign(trace_->begin(), trace_->begin() + static_cast<long>(steps_));
        for (const Finding& f : findings_)
            if (f.invariant == invariant) return;
        findings_.push_back({invariant, detail, trace, {}});
    }

    // A leg's, or the order one of its stops placed when it fired.
    int FamilyOfNumber(const std::string& number) {
        for (std::size_t i = 0; i < families_.size(); ++i) {
            const Family& f = families_[i];
            if (f.limits.count(number) != 0 || f.stops.count(number) != 0 ||
                f.stopOrders.count(number) != 0)
                return static_cast<int>(i);
        }
        return -1;
    }
    // Which rule a placement is for: its prices are those of the legs around a fill of the
    // rule's order (the rule's differences: limit +20, stop trigger -20, its price -25).
    // Two orders filled at one price (a fall of the price fills both): the one whose open lots
    // the legs standing and on their way cover least.
    // `candidates`: every rule whose fills its prices fit.
    int FamilyOfPlace(const FakeSingleOrder& o, std::vector<int>* candidates = nullptr) {
        int best = -1;
        long long bestNeed = 0;
        const auto book = server_.Book();
        const auto stops = server_.Stops();
        const std::string account = U(o.account.value.value_or(L""));
        for (std::size_t i = 0; i < families_.size(); ++i) {
            const Family& f = families_[i];
            if (f.account != account) continue;
            // An automatic rule's order: a BUY at its price less one.
            if (f.automatic && o.action == kRequestPlace && o.side.value_or(0) == 1)
                if (o.price == f.price - 1 && (best < 0 || f.order.empty())) {
                    best = static_cast<int>(i);
                    if (candidates != nullptr) candidates->push_back(best);
                }
            bool priced = false;
            for (const Record& r : book) {
                if (r.ref != f.order || r.number == r.ref || !r.executed) continue;
                const double at = *r.executed;
                priced =
                    priced || (o.action == kRequestPlace && o.price == at + 20) ||
                    (o.action == kRequestPlaceStop && o.price == at - 25 && o.stopPrice == at - 20);
            }
            if (!priced) continue;
            if (candidates != nullptr) candidates->push_back(static_cast<int>(i));
            const Tally t = TallyOf(f, book, stops);
            long long need =
                t.open - (o.action == kRequestPlace ? t.limitLots : t.stopLots + t.closing);
            for (const Wire& w : wire_)
                if (w.family == static_cast<int>(i) && w.order->action == o.action)
                    need -= w.order->quantity.value_or(0);
            if (best < 0 || need > bestNeed) {
                best = static_cast<int>(i);
                bestNeed = need;
            }
        }
        return best;
    }

    // The rule whose journal gained a request in the save written last before send `sent`:
    // that save named it, and nothing else was written between it and the one before. -1 when
    // none did, or when that is not one rule's.
    int FamilyJournaled(std::size_t sent) const {
        std::optional<std::size_t> last;
        for (std::size_t s = 0; s < saves_.size(); ++s)
            if (saves_[s].sendsBefore <= sent) last = s;
        if (!last || *last == 0) return -1;
        const auto before = JournalsOf(saves_[*last - 1].text),
                   after = JournalsOf(saves_[*last].text);
        int found = -1;
        for (const auto& [order, requests] : after) {
            const auto was = before.find(order);
            if (requests <= (was == before.end() ? 0 : was->second)) continue;
            for (std::size_t i = 0; i < families_.size(); ++i)
                if (families_[i].order == order) {
                    if (found >= 0) return -1;
                    found = static_cast<int>(i);
                }
        }
        return found;
    }
    // The number of requests each rule of the rules file names in its journal, by its order.
    static std::map<std::string, int> JournalsOf(const std::string& ini) {
        std::map<std::string, std::string> orders, journals;
        std::istringstream in(ini);
        bool oco = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line.front() == '[') {
                oco = line == "[OCO]";
                continue;
            }
            const auto eq = line.find('=');
            if (!oco || eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            const auto under = key.rfind('_');
            if (under == std::string::npos) continue;
            const std::string name = key.substr(0, under), n = key.substr(under + 1);
            if (name == "ORDER_RefNo") orders[n] = value;
            if (name == "ORDER_Requests") journals[n] = value;
        }
        std::map<std::string, int> count;
        for (const auto& [n, order] : orders) {
            const std::string& text = journals[n];
            count[order] +=
                text.empty() ? 0 : static_cast<int>(std::count(text.begin(), text.end(), ';')) + 1;
        }
        return count;
    }

    // An order the trader was told to check himself: it may be a leg or his own.
    bool ToldToCheck(const std::string& number) const {
        return std::any_of(toldAll_.begin(), toldAll_.end(), [&number](const std::string& text) {
            static const std::regex entered(R"(\((\d+)\) was entered since the leg was sent)");
            for (std::sregex_iterator m(text.begin(), text.end(), entered), e; m != e; ++m)
                if ((*m)[1] == number) return true;
            // Or told that orders like a leg, one of them perhaps his, are to be checked.
            return text.find("one of them may be yours") != std::string::npos &&
                   text.find(number) != std::string::npos;
        });
    }

    // The fill of a leg, or of the order a fired stop placed, closes what the rule protects:
    // no OCO is offered on it.
    void CheckNoOffer(const api::IOrderDetail& order) {
        const std::string number = Text(order.getOrderNumber()),
                          ref = Text(order.getReferenceNumber());
        if (Text(order.getStatus()) != "DN" || number == ref || !executor_) return;
        // One he was told may be his own is offered as his own would be.
        const bool closing = FamilyOfNumber(ref) >= 0 && !ToldToCheck(ref);
        if (closing && !executor_->isRuleLeg(order))
            Fail("no OCO is offered on a fill that closes a protected position",
                 "the fill " + number + " of " + ref + " is not known as a rule's leg");
    }

    void BeginStep() {
        sendsAtStart_ = world_->agent->PlacedOrders().size();
        savesAtStart_ = saves_.size();
        shownAtStart_ = world_->Shown().size();
    }

    // Every request the step made: its rule, whether it was saved first, what it touches.
    void TakeSends() {
        lastSends_.clear();
        // An answer handed here (the link is down) may make the rules send again.
        std::size_t i = sendsAtStart_;
        for (; i < world_->agent->PlacedOrders().size(); ++i) {
            qmx::ZqSharedPtrT<FakeSingleOrder> o(
                dynamic_cast<FakeSingleOrder*>(world_->agent->PlacedOrders()[i].Get()));
            const bool withdrawal =
                o->action == kRequestCancel || o->action == kRequestWithdrawStop;
            const std::string named = U(o->orderNumber.value.value_or(L""));
            std::vector<int> candidates;
            int family = withdrawal ? FamilyOfNumber(named) : FamilyOfPlace(*o, &candidates);
            // A leg's rule as the journal names it, written before it went: two rules whose
            // legs are alike in every value are told apart by that alone.
            if (const int journaled = withdrawal ? -1 : FamilyJournaled(i); journaled >= 0) {
                family = journaled;
                candidates = {journaled};
            }
            // A withdrawal of a leg whose rule was only guessed may be any of those rules'.
            if (const auto guessed = ambiguousLegs_.find(named);
                withdrawal && guessed != ambiguousLegs_.end())
                candidates = guessed->second;
            const bool ambiguous = candidates.size() > 1;
            std::string what = std::to_string(o->action) + " " + named + " x" +
                               std::to_string(o->quantity.value_or(0)) + " @" +
                               Num(o->price.value_or(0));
            log.push_back("  sent " + Described(*o));
            // One the trader was told was taken for a leg as the only one like it is the rule's
            // as far as anyone can tell: withdrawing it is what the rule does with its leg.
            if (withdrawal && family < 0 && guessedLegs_.count(named) == 0) {
                Fail("no order that is not the rule's is touched",
                     "withdrawal of " + named +
                         (named == lookAlikeNumber_ ? " (the trader's own)" : ""));
            }
            if (!withdrawal && family < 0)
                Fail("no OCO is offered on a fill that closes a protected position",
                     "a pair for no rule's lots: " + what);
            if (family >= 0) {
                if (!ambiguous) candidates = {family};
                const bool removed = std::all_of(candidates.begin(), candidates.end(), [&](int c) {
                    const Family& f = families_[c];
                    return f.removed && (!f.removedYes || !withdrawal);
                });
                if (removed) Fail("no request for a removed rule", what);
            }
            // Saved before it went, within this step, naming what it is for.
            std::optional<std::size_t> last;
            for (std::size_t s = 0; s < saves_.size(); ++s)
                if (saves_[s].sendsBefore <= i) last = s;
            const bool journaled =
                last && *last >= savesAtStart_ &&
                (family < 0 || std::any_of(candidates.begin(), candidates.end(),
                                           [&](int c) {
                                               return saves_[*last].text.find(families_[c].order) !=
                                                      std::string::npos;
                                           })) &&
                (!withdrawal || saves_[*last].text.find(named) != std::string::npos);
            if (!journaled)
                Fail("every request was journaled before it went", what + " went unsaved");
            lastSends_.push_back({o.Get(), last});
            sent_.push_back(o);
            wire_.push_back({o, family, ambiguous, candidates});
            if (!link_) {
                Apply(Fate::NotSent);
                HandAnswers();
            }
        }
        sendsAtStart_ = i;
    }

    // What was told, against the book at the time it was told.
    void CheckTells() {
        RunQueuedBoxes();
        const auto& shown = world_->Shown();
        static const std::regex withdrawn(R"(\((\d+)\) (?:was|were|is) withdrawn)");
        static const std::regex tied(R"(\((\d+)\) was found on the gateway and tied again)");
        static const std::regex triggered(R"(\((\d+)\) was triggered)");
        static const std::regex filled(R"(\((\d+)\) was filled)");
        for (std::size_t i = shownAtStart_; i < shown.size(); ++i) {
            const std::string text = U(shown[i]);
            log.push_back("  told: " + text);
            toldAll_.push_back(text);
            for (std::sregex_iterator m(text.begin(), text.end(), withdrawn), e; m != e; ++m) {
                const std::string n = (*m)[1];
                const auto r = server_.Find(n);
                const bool gone = (r && r->status == "WD") || server_.StopStatus(n) == "SW";
                if (!gone)
                    Fail("every label and tell is true of the server's record",
                         "told " + n + " was withdrawn; the book: " +
                             (r ? r->status : server_.StopStatus(n)) + " [" + text + "]");
            }
            for (std::sregex_iterator m(text.begin(), text.end(), tied), e; m != e; ++m) {
                const std::string n = (*m)[1];
                // An automatic rule's order found again: what its rule waits on, not a leg.
                if (std::any_of(families_.begin(), families_.end(),
                                [&n](const Family& f) { return f.automatic && f.order == n; }))
                    continue;
                // Tied as the only look-alike, the trader told that his own would look the same.
                const std::size_t after = static_cast<std::size_t>(m->position() + m->length());
                const bool caveat = text.compare(after, 11, " (the only ") == 0;
                if (FamilyOfNumber(n) < 0 && caveat) {
                    // The rule's leg as far as anyone can tell: its lots count as the leg's.
                    guessedLegs_.insert(n);
                    const bool stop = text.find("stop leg (" + n + ")") != std::string::npos;
                    for (Family& f : families_)
                        if (text.find("order " + f.order + " (") != std::string::npos)
                            (stop ? f.stops : f.limits).insert(n);
                }
                if (FamilyOfNumber(n) < 0 && !caveat)
                    Fail("no order that is not the rule's is touched",
                         "tied " + n + " to a rule [" + text + "]");
            }
            for (std::sregex_iterator m(text.begin(), text.end(), triggered), e; m != e; ++m) {
                const std::string n = (*m)[1];
                if (server_.StopStatus(n) != "SP")
                    Fail("every label and tell is true of the server's record",
                         "told stop " + n + " was triggered [" + text + "]");
            }
            for (std::sregex_iterator m(text.begin(), text.end(), filled), e; m != e; ++m) {
                const std::string n = (*m)[1];
                const auto r = server_.Find(n);
                if (!r || r->traded == 0)
                    Fail("every label and tell is true of the server's record",
                         "told " + n + " was filled [" + text + "]");
            }
        }
    }

    struct Tally {
        long long open = 0, stopLots = 0, closing = 0, limitLots = 0;
        int standingStops = 0;
        bool stopFiredDone = false, stopFired = false, limitTradedWhole = false,
             limitsAllWithdrawn = true, anyLimit = false;
    };
    Tally TallyOf(const Family& f, const std::vector<Record>& book,
                  const std::vector<StopRecord>& stops) const {
        Tally t;
        for (const Record& r : book) {
            if (r.number != r.ref) continue;  // orders, not their trade records
            if (r.number == f.order) t.open += r.traded;
            if (f.limits.count(r.number) != 0) {
                t.anyLimit = true;
                t.open -= r.traded;
                if (r.status == "OS" || r.status == "PA") t.limitLots += r.quantity - r.traded;
                if (r.status == "DN") t.limitTradedWhole = true;
                if (r.status != "WD") t.limitsAllWithdrawn = false;
            }
            if (f.stopOrders.count(r.number) != 0) {
                t.open -= r.traded;
                if (r.status == "OS" || r.status == "PA") t.closing += r.quantity - r.traded;
                if (r.status == "DN") t.stopFiredDone = true;
            }
        }
        for (const StopRecord& s : stops) {
            if (f.stops.count(s.number) == 0) continue;
            if (s.status == "SO") {
                t.stopLots += s.quantity;
                ++t.standingStops;
            }
            if (s.status == "SP") t.stopFired = true;
        }
        return t;
    }

    bool Quiet() const {
        return up_ && link_ && wire_.empty() && late_.empty() && server_.books.Pending() == 0 &&
               stopAnswers_.empty() && !RecoveryDue();
    }
    // Where the scenario has the program's own recoveries: one comes while a request is unknown.
    bool RecoveryDue() const {
        return sc_.events.count(Ev::Recovery) != 0 && executor_ && executor_->anyUnknown();
    }

    void CheckBook() {
        const auto book = server_.Book();
        const auto stops = server_.Stops();
        CheckAutomatic(book);
        for (std::size_t i = 0; i < families_.size(); ++i) {
            const Family& f = families_[i];
            const Tally t = TallyOf(f, book, stops);
            const std::string who = "rule of " + f.order + ": ";
            // A rule's legs are what its own requests placed (or an order it told the trader it
            // took as the only one like its leg): never another rule's, another account's.
            for (const auto& r : RulesOf(f)) {
                const std::string limitNo = U(r->LimitOrderNo), stopNo = U(r->StopOrderNo);
                if (!limitNo.empty() && f.limits.count(limitNo) == 0 &&
                    guessedLegs_.count(limitNo) == 0 && ambiguousLegs_.count(limitNo) == 0)
                    Fail("a rule's numbers come only from its own requests",
                         who + "its limit leg is " + limitNo + ", which it did not place");
                if (!stopNo.empty() && f.stops.count(stopNo) == 0 &&
                    guessedLegs_.count(stopNo) == 0 && ambiguousLegs_.count(stopNo) == 0)
                    Fail("a rule's numbers come only from its own requests",
                         who + "its stop leg is " + stopNo + ", which it did not place");
            }
            long long everFilled = 0;
            for (const Record& r : book)
                if (r.number == f.order) everFilled = r.traded;
            if (t.stopLots > everFilled)
                Fail("never two stops for one rule's lots",
                     who + std::to_string(t.standingStops) + " stops for " +
                         std::to_string(t.stopLots) + " lots, " + std::to_string(t.open) + " open");
            if (!Quiet() || !f.ruled || (f.removed && !f.removedYes)) continue;
            // Legs of a removed rule the trader was told to look at himself (an order like the
            // leg may be his own) are his.
            const bool toldToCheck =
                std::any_of(f.limits.begin(), f.limits.end(),
                            [this](const std::string& n) { return ToldToCheck(n); }) ||
                std::any_of(f.stops.begin(), f.stops.end(),
                            [this](const std::string& n) { return ToldToCheck(n); });
            if (toldToCheck) continue;
            // Both legs can trade before the program hears of either; once it has heard everything
            // the trader knows. What closed the position: the limit legs' and the stops' orders'
            // lots.
            long long closed = 0;
            for (const Record& r : book)
                if (r.number == r.ref &&
                    (f.limits.count(r.number) != 0 || f.stopOrders.count(r.number) != 0))
                    closed += r.traded;
            // "Check your position", "Check it and withdraw it yourself": he was told to look.
            const bool toldCheck =
                std::any_of(toldAll_.begin(), toldAll_.end(), [](const std::string& line) {
                    return line.find("Check ") != std::string::npos ||
                           line.find("check ") != std::string::npos;
                });
            if (closed > everFilled && !toldCheck)
                Fail("the net position never goes past flat unless the trader is told",
                     who + "bought " + std::to_string(everFilled) + ", sold " +
                         std::to_string(closed) + ", nothing told");
            // Each kind of closing leg (limit legs; standing stops with the orders fired stops
            // placed) closes at most the lots still held, ended rules included.
            const long long held = std::max(t.open, 0LL);
            const auto ofRule = RulesOf(f);
            const bool failed =
                f.refused || std::any_of(ofRule.begin(), ofRule.end(),
                                         [](const auto& r) { return r->LegState == kLegsFailed; });
            if (!failed && (t.limitLots > held || t.stopLots + t.closing > held))
                Fail("working closing lots never exceed the held lots",
                     who + "held " + std::to_string(held) + ", limit lots " +
                         std::to_string(t.limitLots) + ", stop lots " + std::to_string(t.stopLots) +
                         " (+" + std::to_string(t.closing) + " closing)");
            // A stop's order the supervisor rejected leaves the position without its stop.
            for (const std::string& n : f.stopOrders) {
                const auto order = server_.Find(n);
                const bool told =
                    std::any_of(toldAll_.begin(), toldAll_.end(), [&n](const auto& line) {
                        return line.find("(" + n + ") was rejected") != std::string::npos;
                    });
                // A rule told to protect nothing any more left its stop to the trader.
                const auto ofFamily = RulesOf(f);
                const bool bare =
                    f.refused || std::any_of(ofFamily.begin(), ofFamily.end(), [](const auto& r) {
                        return r->LegState == kLegsFailed;
                    });
                // So did one told to stay on the gateway on its own.
                const bool untied =
                    std::any_of(toldAll_.begin(), toldAll_.end(), [this, &n](const auto& line) {
                        return line.find("(" + stopOf_[n] + ") stays on the gateway on its own") !=
                               std::string::npos;
                    });
                if (order && order->status == "RJ" && !f.removed && !bare && !untied && !told)
                    Fail("a rejected stop's order is told",
                         who + "the order " + n + " its stop placed was rejected, nothing told");
            }
            // Quiet: nothing on its way, the link up; what the rules did is done.
            const auto rules = RulesOf(f);
            bool ended = !rules.empty() || f.removedYes;
            for (const auto& r : rules) ended = ended && r->Status == kRuleEnded;
            // A leg the trader was told stays on its own is his to look after.
            long long ownLots = 0;
            long long ownStopLots = 0;
            for (const auto& stop : stops)
                if (f.stops.count(stop.number) != 0 && stop.status == "SO" &&
                    std::any_of(toldAll_.begin(), toldAll_.end(), [&stop](const std::string& text) {
                        return text.find("(" + stop.number + ") stays on the gateway on its own") !=
                               std::string::npos;
                    }))
                    ownStopLots += stop.quantity;
            for (const std::string& n : f.limits) {
                const auto limit = server_.Find(n);
                const bool onItsOwn =
                    std::any_of(toldAll_.begin(), toldAll_.end(), [&n](const std::string& text) {
                        return text.find("(" + n + ") stays working on its own") !=
                               std::string::npos;
                    });
                if (onItsOwn && limit && (limit->status == "OS" || limit->status == "PA"))
                    ownLots += limit->quantity - limit->traded;
            }
            if (ended && (t.stopLots > ownStopLots || t.limitLots > ownLots))
                Fail("no leg stands once its rule ended",
                     who + "stop lots " + std::to_string(t.stopLots) + ", limit lots " +
                         std::to_string(t.limitLots));
            // A rule that told the trader it protects nothing is held to that, not to the lots.
            bool toldBare = f.refused;
            for (const auto& r : rules) toldBare = toldBare || r->LegState == kLegsFailed;
            if (!f.removed && !toldBare && !ended && !f.byHand) {
                if (t.stopLots + t.closing != t.open)
                    Fail("the stop's lots are the open lots",
                         who + "stop lots " + std::to_string(t.stopLots) + " (+" +
                             std::to_string(t.closing) + " closing), open " +
                             std::to_string(t.open));
                if (t.closing == 0 && t.limitLots != t.open)
                    Fail("the stop's lots are the open lots",
                         who + "limit lots " + std::to_string(t.limitLots) + ", open " +
                             std::to_string(t.open));
            }
            for (const auto& r : rules) {
                // A label is of the rule's own legs: a later fill's rule has legs of its own.
                const std::string limitNo = U(r->LimitOrderNo), stopNo = U(r->StopOrderNo);
                const auto limit = server_.Find(limitNo);
                // The order the stop placed on the market: working or traded, not awaiting
                // approval nor rejected.
                bool stopOrderTraded = false, stopOrderAwaits = false;
                for (const Record& o : book)
                    if (o.number == o.ref && f.stopOrders.count(o.number) != 0 &&
                        stopOf_[o.number] == stopNo) {
                        stopOrderTraded =
                            stopOrderTraded || o.status == "DN" || o.status == "OS" || o.traded > 0;
                        stopOrderAwaits = stopOrderAwaits || o.status == "PA";
                    }
                if (r->Status == kRuleWaiting && r->StopOrderAwaitingApproval && !stopOrderAwaits)
                    Fail("\"awaits approval\" only while it does",
                         who + "shown awaiting approval; the stop's order does not");
                const bool stopFired = !stopNo.empty() && server_.StopStatus(stopNo) == "SP";
                if (r->Status == kRuleEnded && r->EndedHow == kEndedStopFired &&
                    !(stopOrderTraded && (limitNo.empty() || (limit && limit->status == "WD"))))
                    Fail("every label and tell is true of the server's record",
                         who + "shown done, stop triggered and limit withdrawn; its stop's order " +
                             (stopOrderTraded ? "placed" : "not on the market") +
                             ", its limit leg " + (limit ? limit->status : "not found"));
                if (r->Status == kRuleEnded && r->EndedHow == kEndedLimitFilled &&
                    !(limit && limit->status == "DN" && !stopFired))
                    Fail("every label and tell is true of the server's record",
                         who + std::string("shown done, limit filled; the stop ") +
                             (stopFired ? "fired" : "did not fire") + ", the limit leg " +
                             (limit ? limit->status : "not found"));
                // "Stop triggered: its order awaits approval" is shown in place of "Placed".
                if (r->Status == kRuleWaiting && r->LegState == kLegsPlaced &&
                    !r->StopOrderAwaitingApproval && (t.stopLots == 0 || t.limitLots == 0))
                    Fail("every label and tell is true of the server's record",
                         who + "shown placed; stop lots " + std::to_string(t.stopLots) +
                             ", limit lots " + std::to_string(t.limitLots));
            }
        }
    }
    // An automatic rule places one order, once, whatever happens; once nothing moves, the order
    // the gateway holds is followed by a rule, or the trader was told that none follows.
    void CheckAutomatic(const std::vector<Record>& book) {
        std::map<std::string, int> rules, orders;
        for (const Family& f : families_)
            if (f.automatic) ++rules[f.account];
        if (rules.empty()) return;
        for (const Record& r : book)
            if (r.number == r.ref && r.side == 1) ++orders[r.account];
        for (const auto& [account, count] : orders)
            if (count > rules[account])
                Fail("an automatic rule fires once",
                     account + ": " + std::to_string(count) + " orders for " +
                         std::to_string(rules[account]) + " automatic rules");
        if (!Quiet()) return;
        const bool told =
            std::any_of(toldAll_.begin(), toldAll_.end(), [](const std::string& line) {
                return line.find("Automatic OCO rule of") != std::string::npos;
            });
        for (const Family& f : families_) {
            if (!f.automatic || f.order.empty() || !server_.Find(f.order)) continue;
            if (RulesOf(f).empty() && !told)
                Fail("a fired automatic rule's order is followed",
                     "its order " + f.order +
                         " is on the gateway, no rule waits on it, nothing "
                         "told");
        }
        // Nothing waits on an order the gateway does not hold.
        for (const auto& r : store_->ocoContractEntries())
            if (U(r->RefNo) == U(kRuleOrderUnanswered) && !told)
                Fail("a fired automatic rule's order is followed",
                     "a rule still waits on an order that never went, nothing told");
    }

    std::vector<std::shared_ptr<OCOContractEntry>> RulesOf(const Family& f) const {
        std::vector<std::shared_ptr<OCOContractEntry>> rules;
        if (!store_) return rules;
        for (const auto& r : store_->ocoContractEntries())
            if (U(r->RefNo) == f.order) rules.push_back(r);
        return rules;
    }

    // A crash leaving the file as `save` wrote it (none: no file) and `unsent` never sent.
    void CrashWith(const Save* save, const std::set<const api::ISingleOrder*>& unsent) {
        std::filesystem::remove(U(IniPath()));
        if (save != nullptr && !save->text.empty())
            std::ofstream(U(IniPath()), std::ios::binary) << save->text;
        while (!wire_.empty())
            Apply(unsent.count(wire_.front().order.Get()) != 0 ? Fate::NeverArrived
                                                               : Fate::AnswerLost);
        Stop();
    }

    // The orders fired stops placed, taken while their message still names the stop.
    void NoteStopOrders() {
        for (const Record& r : server_.Book()) {
            if (r.number != r.ref || r.message.rfind("Stop ", 0) != 0) continue;
            const std::string stop = r.message.substr(5);
            for (Family& f : families_)
                if (f.stops.count(stop) != 0) {
                    f.stopOrders.insert(r.number);
                    stopOf_[r.number] = stop;
                }
        }
    }

    void EndStep() {
        NoteStopOrders();
        stepSaves_ = {savesAtStart_, saves_.size() - savesAtStart_};
        // A step's own replies (a stop's order placed, filled) are the gateway's; the program
        // hears them through later delivery events. Its requests are taken as they go.
        if (up_) {
            // What was told first: a leg tied in the step may be withdrawn in it too.
            CheckTells();
            TakeSends();
        }
        CheckBook();
    }

    const Scenario& sc_;
    std::wstring folder_;
    Server server_;
    OrderWorld* world_;
    std::unique_ptr<OrderRuleStore> store_;
    std::unique_ptr<OCORuleExecutor> executor_;
    std::vector<Family> families_;
    std::deque<Wire> wire_;
    std::deque<Wire> late_;  // requests that timed out, the gateway yet to act on them
    // The stop each order a fired stop placed is of.
    std::map<std::string, std::string> stopOf_;
    std::vector<std::string> toldAll_;   // everything the program told in this run
    std::set<std::string> guessedLegs_;  // orders tied as the only look-alike, told so
    // Legs whose rule the explorer only guessed, each with the rules it may be of.
    std::map<std::string, std::vector<int>> ambiguousLegs_;
    std::pair<std::size_t, std::size_t> stepSaves_;  // the last step's saves: first, count
    // Stop lists asked for and not answered yet, oldest first.
    std::deque<HeldAnswer> stopAnswers_;
    std::vector<Save> saves_;
    std::vector<qmx::ZqSharedPtrT<FakeSingleOrder>> sent_;
    // The last step's requests, each with the save before it: a crash there leaves them unsent.
    std::vector<std::pair<const FakeSingleOrder*, std::optional<std::size_t>>> lastSends_;
    bool up_ = false, link_ = true, lookAlike_ = false, started_ = false;
    std::string lookAlikeNumber_, stopLookAlike_;
    std::size_t sendsAtStart_ = 0, savesAtStart_ = 0, shownAtStart_ = 0;
    std::vector<Finding> findings_;
    const Trace* trace_ = nullptr;
    std::size_t steps_ = 0;

public:
    // What the run did, step by step: the requests, their answers, what was told.
    std::vector<std::string> log;
};

// ---- the search

// The trader's other local account, as the program's agent lists it.
void AddSecondAccount(OrderWorld& world) {
    world.agent->AddAccount(W(kSecondAccount))->aeCode = W(kAe);
}

struct Size {
    std::size_t events = 0, interleavings = 0, states = 0;
    int depth = 0;
    int breadth = 0;  // every sequence explored up to this depth (its levels within budget)
};

// The findings of one sequence of events, each step taken only where it is enabled; none when
// a step is not (a shrunk trace that no longer runs).
std::optional<std::vector<Finding>> RunTrace(const Scenario& sc, const std::string& folder,
                                             OrderWorld& world, const Trace& trace,
                                             std::string* key = nullptr,
                                             std::vector<Step>* enabled = nullptr,
                                             std::vector<std::string>* log = nullptr) {
    Run run(sc, folder, world);
    if (log != nullptr) log->clear();
    for (const Step& s : trace) {
        const auto now = run.Enabled();
        if (std::find(now.begin(), now.end(), s) == now.end()) return std::nullopt;
        run.Do(s, trace);
    }
    if (key != nullptr) *key = run.Key();
    if (enabled != nullptr) *enabled = run.Enabled();
    if (log != nullptr) *log = run.log;
    return run.Findings();
}

// The shortest trace found greedily: steps left out one at a time while the invariant still
// breaks.
Trace Shrink(const Scenario& sc, const std::string& folder, OrderWorld& world, Trace trace,
             const std::string& invariant) {
    for (bool shorter = true; shorter;) {
        shorter = false;
        for (std::size_t i = 0; i < trace.size(); ++i) {
            Trace fewer = trace;
            fewer.erase(fewer.begin() + static_cast<long>(i));
            const auto found = RunTrace(sc, folder, world, fewer);
            if (!found) continue;
            const bool breaks = std::any_of(found->begin(), found->end(), [&](const Finding& f) {
                return f.invariant == invariant;
            });
            if (breaks) {
                trace = std::move(fewer);
                shorter = true;
                break;
            }
        }
    }
    return trace;
}

// Breadth first up to `sc.bfsDepth` (every sequence, a level wider than the budget sampled),
// then seeded walks from that level's states down to `sc.depth`.
// Everything on its way arrives, the link comes back, the program starts: what the rules leave
// once nothing moves any more is held against the book.
void Settle(Run& run, Trace& trace, std::unordered_set<std::string>* seen) {
    for (int settling = 0; settling < 40; ++settling) {
        const auto enabled = run.Enabled();
        const auto next = std::find_if(enabled.begin(), enabled.end(), [](const Step& s) {
            return s.ev == Ev::Accept || s.ev == Ev::Deliver || s.ev == Ev::LinkUp ||
                   s.ev == Ev::Start || s.ev == Ev::StopList || s.ev == Ev::Recovery;
        });
        if (next == enabled.end()) break;
        trace.push_back(*next);
        run.Do(trace.back(), trace);
        if (seen != nullptr) seen->insert(run.Key());
    }
}

std::vector<Finding> Explore(const Scenario& sc, const std::string& folder, std::mt19937& rng,
                             Size& size) {
    OrderWorld world;
    AddSecondAccount(world);
    std::vector<Finding> found;
    const auto note = [&](const std::vector<Finding>& fs) {
        for (const Finding& f : fs) {
            const bool known = std::any_of(found.begin(), found.end(), [&](const Finding& g) {
                return g.invariant == f.invariant;
            });
            if (!known) found.push_back(f);
        }
    };
    std::unordered_set<std::string> seen;
    std::vector<Trace> level{sc.start};
    {
        std::string key;
        const auto findings = RunTrace(sc, folder, world, sc.start, &key);
        if (!findings) {
            ADD_FAILURE() << sc.name << ": its start does not run: " << Show(sc.start);
            return found;
        }
        note(*findings);
        seen.insert(key);
    }
    const int from = static_cast<int>(sc.start.size());
    size.events = sc.events.size();
    int bfsDepth = sc.bfsDepth, depth = sc.depth;
    if (const char* cap = getenv("VEXA_OCO_EXPLORER_DEPTH")) {
        depth = std::min(depth, std::atoi(cap));
        bfsDepth = std::min(bfsDepth, depth);
    }
    // The optimized build's run is wider (more states kept a level, more walks), the
    // sanitizers' narrower.
    double scale = 1;
    if (const char* text = getenv("VEXA_OCO_EXPLORER_SCALE"))
        scale = std::max(0.1, std::atof(text));
    const auto scaled = [scale](std::size_t n) {
        return std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(n) * scale));
    };
    const std::size_t levelBudget = scaled(sc.levelBudget), walks = scaled(sc.walks);
    for (int d = 1; d <= bfsDepth && !level.empty(); ++d) {
        std::vector<Trace> next;
        for (const Trace& prefix : level) {
            std::vector<Step> enabled;
            RunTrace(sc, folder, world, prefix, nullptr, &enabled);
            for (const Step& step : enabled) {
                Trace trace = prefix;
                trace.push_back(step);
                std::string key;
                const auto findings = RunTrace(sc, folder, world, trace, &key);
                ++size.interleavings;
                note(*findings);
                if (seen.insert(key).second) next.push_back(std::move(trace));
            }
        }
        size.depth = from + d;
        if (next.size() <= levelBudget) size.breadth = from + d;
        if (next.size() > levelBudget) {
            std::shuffle(next.begin(), next.end(), rng);
            next.resize(levelBudget);
        }
        if (next.empty()) break;
        level = std::move(next);
    }
    // The walks: one run each, a step at a time, to a rule's life's depth.
    for (std::size_t w = 0; w < walks && !level.empty(); ++w) {
        Trace trace = level[rng() % level.size()];
        Run run(sc, folder, world);
        for (const Step& s : trace) run.Do(s, trace);
        trace.reserve(static_cast<std::size_t>(depth));
        while (static_cast<int>(trace.size()) < from + depth) {
            const auto enabled = run.Enabled();
            if (enabled.empty()) break;
            trace.push_back(enabled[rng() % enabled.size()]);
            run.Do(trace.back(), trace);
            seen.insert(run.Key());
            size.depth = std::max(size.depth, static_cast<int>(trace.size()));
        }
        Settle(run, trace, &seen);
        ++size.interleavings;
        note(run.Findings());
    }
    for (Finding& f : found) {
        f.trace = Shrink(sc, folder, world, f.trace, f.invariant);
        std::vector<std::string> log;
        if (const auto again = RunTrace(sc, folder, world, f.trace, nullptr, nullptr, &log)) {
            for (const Finding& g : *again)
                if (g.invariant == f.invariant) f.detail = g.detail;
        }
        for (const std::string& line : log) f.log += "\n    " + line;
    }
    size.states = seen.size();
    return found;
}

TEST(OCORuleExplorer, EveryInterleavingKeepsTheInvariants) {
    const StillClock still;
    const std::set<Ev> life = {Ev::Accept,        Ev::Refuse,        Ev::Deliver,
                               Ev::OrderFillOne,  Ev::OrderFillRest, Ev::LimitFillOne,
                               Ev::LimitFillRest, Ev::StopFire};
    const auto with = [&life](std::initializer_list<Ev> more) {
        std::set<Ev> events = life;
        events.insert(more);
        return events;
    };
    // Name, the trader's orders' prices, their lots, approval above, the rule by the wizard,
    // the events, then depth of the breadth-first search, its level budget, the walks' depth
    // and their number.
    const Scenario scenarios[] = {
        {"one rule: fills, answers, removal",
         {25640},
         2,
         0,
         false,
         with({Ev::RemoveYes, Ev::RemoveNo}),
         4,
         12,
         14,
         10},
        {"one rule: crashes, exits and starts",
         {25640},
         2,
         0,
         false,
         with({Ev::Crash, Ev::CrashMid, Ev::CrashPartSent, Ev::CrashAtSave, Ev::Exit, Ev::Start}),
         4,
         12,
         14,
         10},
        {"one rule: outages and broker restarts",
         {25640},
         2,
         0,
         false,
         with({Ev::Lose, Ev::Vanish, Ev::LinkDown, Ev::LinkUp, Ev::BrokerRestart, Ev::RemoveYes,
               Ev::StopLookAlike}),
         4,
         12,
         14,
         10,
         {}},
        {"one rule: approval",
         {25640},
         2,
         1,
         false,
         with({Ev::Approve, Ev::Reject, Ev::Crash, Ev::Start}),
         4,
         12,
         14,
         10},
        {"wizard: look-alike order, outage",
         {25640},
         2,
         0,
         true,
         with({Ev::Wizard, Ev::LookAlike, Ev::Vanish, Ev::RemoveYes, Ev::LinkDown, Ev::LinkUp,
               Ev::Crash, Ev::Start}),
         4,
         12,
         14,
         10,
         {}},
        // The stop list answered over the gateway link, late: replies and a second recovery
        // overtake it.
        {"pair placed: stop lists answered late",
         {25640},
         2,
         0,
         false,
         {Ev::OrderFillRest, Ev::Accept, Ev::Deliver, Ev::LimitFillOne, Ev::LimitFillRest,
          Ev::StopFire, Ev::LinkDown, Ev::LinkUp, Ev::BrokerRestart, Ev::StopList},
         5,
         12,
         12,
         10,
         {{Ev::OrderFillRest}, {Ev::Deliver}, {Ev::Accept}, {Ev::Accept}}},
        // A fired stop's order resting (the price gapped past it) and trading in part.
        {"stop fired: its order rests",
         {25640},
         2,
         0,
         false,
         {Ev::OrderFillRest, Ev::Accept, Ev::Deliver, Ev::LimitFillOne, Ev::LimitFillRest,
          Ev::StopGap, Ev::StopOrderFillOne, Ev::Lose, Ev::LinkUp, Ev::Crash, Ev::CrashAtSave,
          Ev::Start},
         5,
         12,
         12,
         10,
         {{Ev::OrderFillRest}, {Ev::Deliver}, {Ev::Accept}, {Ev::Accept}}},
        // An answer that never comes while the link stays up; the gateway books the request
        // later, perhaps after the program has given up on it. The program asks for the books
        // again until the request is settled.
        {"pair placing: time-outs, the gateway late",
         {25640},
         2,
         0,
         false,
         {Ev::OrderFillRest, Ev::Accept, Ev::Deliver, Ev::LimitFillOne, Ev::LimitFillRest,
          Ev::StopFire, Ev::TimeOut, Ev::BookLate, Ev::Recovery, Ev::BrokerRestart, Ev::Crash,
          Ev::Start},
         5,
         12,
         12,
         10,
         {{Ev::OrderFillRest}, {Ev::Deliver}}},
        // The trader withdraws or amends a leg himself.
        {"pair placed: the trader's hand on the legs",
         {25640},
         2,
         0,
         false,
         {Ev::OrderFillRest, Ev::Accept, Ev::Deliver, Ev::LimitFillOne, Ev::LimitFillRest,
          Ev::StopFire, Ev::CancelLeg, Ev::AmendLeg, Ev::CancelStop, Ev::Crash, Ev::Start},
         5,
         12,
         12,
         10,
         {{Ev::OrderFillRest}, {Ev::Deliver}, {Ev::Accept}, {Ev::Accept}}},
        {"two rules",
         {25640, 25700},
         2,
         0,
         false,
         with({Ev::Crash, Ev::Start, Ev::RemoveYes}),
         4,
         12,
         14,
         10},
        // Two orders at one price: their rules' legs are alike in every value; each request is
        // its rule's as the journal written before it went names it. On request only: with both
        // rules' requests in flight across a crash, nothing the gateway lists tells one rule's
        // legs from the other's, so a wide run finds one rule holding the other's (alike) legs.
        {"two rules, identical legs",
         {25640, 25640},
         2,
         0,
         false,
         with({Ev::Lose, Ev::LinkUp, Ev::Crash, Ev::Start, Ev::RemoveYes}),
         4,
         12,
         14,
         10,
         {},
         true},
        // Two orders alike on two accounts: neither rule takes the other's legs, whatever is
        // lost or found again.
        {"two accounts, identical legs",
         {25640, 25640},
         2,
         0,
         false,
         with({Ev::Lose, Ev::Vanish, Ev::LinkUp, Ev::Crash, Ev::Start, Ev::RemoveYes}),
         4,
         12,
         14,
         10,
         {},
         false,
         {},
         {kAccount, kSecondAccount}},
        // An automatic rule firing on a price: its order once, journaled first, then its pair.
        {"automatic rule: fires on a price",
         {25640},
         2,
         0,
         false,
         with({Ev::PriceReached, Ev::Lose, Ev::Vanish, Ev::LinkDown, Ev::LinkUp, Ev::Crash,
               Ev::CrashMid, Ev::Start}),
         4,
         12,
         16,
         10,
         {},
         false,
         {},
         {},
         true},
        // Two alike on two accounts: each order found again on its own account only.
        {"automatic rules on two accounts",
         {25640, 25640},
         2,
         0,
         false,
         with({Ev::PriceReached, Ev::Lose, Ev::LinkUp, Ev::Crash, Ev::Start}),
         4,
         12,
         16,
         10,
         {},
         false,
         {},
         {kAccount, kSecondAccount},
         true},
    };
    unsigned seed = 20261217;
    if (const char* text = getenv("VEXA_OCO_EXPLORER_SEED"))
        seed = static_cast<unsigned>(std::stoul(text));
    // In memory where there is a place for it: each save of the rules writes and syncs the file.
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/oco-explorer-XXXXXX"
                                                                    : "/tmp/oco-explorer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern + "/rules";

    const auto began = std::chrono::steady_clock::now();
    Size total;
    const char* only = getenv("VEXA_OCO_EXPLORER_ONLY");
    for (const Scenario& sc : scenarios) {
        if (only != nullptr ? std::string(sc.name).find(only) == std::string::npos : sc.onRequest)
            continue;
        std::mt19937 rng(seed);
        Size size;
        const auto start = std::chrono::steady_clock::now();
        const auto findings = Explore(sc, folder, rng, size);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "[explorer] %s: %zu events, depth %d (every sequence to %d), %zu "
            "interleavings, %zu states, %.1f s\n",
            sc.name, size.events, size.depth, size.breadth, size.interleavings, size.states,
            seconds);
        total.depth = std::max(total.depth, size.depth);
        total.interleavings += size.interleavings;
        total.states += size.states;
        for (const Finding& f : findings) {
            if (sc.openAlways.count(f.invariant) != 0) {
                std::printf("[explorer] %s: open, reported: %s\n  %s\n  trace: %s\n", sc.name,
                            f.invariant.c_str(), f.detail.c_str(), Show(f.trace).c_str());
                continue;
            }
            ADD_FAILURE() << sc.name << ": " << f.invariant << "\n  " << f.detail
                          << "\n  trace: " << Show(f.trace) << "\n  run:" << f.log;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("[explorer] seed %u: depth %d, %zu interleavings, %zu states, %.1f s\n", seed,
                total.depth, total.interleavings, total.states, seconds);
    std::filesystem::remove_all(pattern);
}

}  // namespace

namespace {

// A trace as a finding prints it ("order-fill-1, deliver, ..."), run alone in the orders of a
// scenario of `kind` ("two", "identical", "approval", "wizard", "accounts", "automatic",
// "automatic-accounts"; else
// one rule), each step where it is enabled; `settle`: then left to settle as a walk is. Its
// findings fail the test; its run is printed when `print` or when it breaks an invariant.
void CheckTrace(const std::string& kind, const std::string& text, bool settle, bool print) {
    Scenario sc{"one trace", {25640}, 2, 0, false, {}, 0, 0, 0, 0};
    if (kind == "two") sc.prices = {25640, 25700};
    if (kind == "identical") sc.prices = {25640, 25640};
    if (kind == "approval") sc.approvalAbove = 1;
    if (kind == "wizard") sc.filledFirst = true;
    if (kind == "accounts") {
        sc.prices = {25640, 25640};
        sc.accounts = {kAccount, kSecondAccount};
    }
    if (kind == "automatic") sc.automatic = true;
    if (kind == "automatic-accounts") {
        sc.prices = {25640, 25640};
        sc.accounts = {kAccount, kSecondAccount};
        sc.automatic = true;
    }
    // The program asks for the books by itself while a request is unknown: not quiet till then.
    sc.events.insert(Ev::Recovery);
    Trace trace;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        item.erase(0, item.find_first_not_of(' '));
        int family = 0;
        if (const auto hash = item.find('#'); hash != std::string::npos) {
            family = std::stoi(item.substr(hash + 1));
            item.resize(hash);
        }
        bool known = false;
        for (int e = 0; e <= static_cast<int>(Ev::Recovery); ++e)
            if (item == Name(static_cast<Ev>(e))) {
                trace.push_back({static_cast<Ev>(e), family});
                sc.events.insert(static_cast<Ev>(e));
                known = true;
            }
        ASSERT_TRUE(known) << item;
    }
    std::string pattern = "/tmp/oco-explorer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    OrderWorld world;
    AddSecondAccount(world);
    class Run run(sc, pattern + "/rules", world);
    const auto printLog = [&run] {
        for (const std::string& line : run.log) std::printf("    %s\n", line.c_str());
    };
    for (const Step& s : trace) {
        const auto now = run.Enabled();
        if (std::find(now.begin(), now.end(), s) == now.end()) {
            printLog();
            Trace enabled(now.begin(), now.end());
            std::filesystem::remove_all(pattern);
            FAIL() << "not enabled: " << Name(s.ev) << "; enabled: " << Show(enabled);
        }
        run.Do(s, trace);
    }
    if (settle) Settle(run, trace, nullptr);
    if (print || !run.Findings().empty()) printLog();
    if (getenv("VEXA_OCO_EXPLORER_LISTS")) run.PrintLists();
    for (const Finding& f : run.Findings()) ADD_FAILURE() << f.invariant << "\n  " << f.detail;
    std::filesystem::remove_all(pattern);
}

// One trace run alone, its run printed: VEXA_OCO_EXPLORER_TRACE="order-fill-1, deliver, ..."
// (as a finding prints it); VEXA_OCO_EXPLORER_SCENARIO names the scenario's orders (as
// CheckTrace's kind); VEXA_OCO_EXPLORER_LISTS prints the library's lists at its end. Skipped
// without a trace.
TEST(OCORuleExplorer, OneTrace) {
    const char* text = getenv("VEXA_OCO_EXPLORER_TRACE");
    if (text == nullptr) GTEST_SKIP() << "no trace given";
    const StillClock still;
    const char* kind = getenv("VEXA_OCO_EXPLORER_SCENARIO");
    // VEXA_OCO_EXPLORER_SETTLE: then left to settle, as the mended traces are.
    CheckTrace(kind != nullptr ? kind : "", text, getenv("VEXA_OCO_EXPLORER_SETTLE") != nullptr,
               true);
}

// The shortest traces of faults the explorer found, each left to settle: they keep the
// invariants whatever the breadth of the search a run affords.
TEST(OCORuleExplorer, TheTracesOfMendedFaultsKeepTheInvariants) {
    struct Case {
        const char* fault;
        const char* kind;
        const char* trace;
    };
    const Case cases[] = {
        {"a removed rule's stop leg lost, the trader's stop like it", "",
         "order-fill-rest, link-down, link-up, stop-look-alike, remove-yes, answer-lost, link-up, "
         "broker-restart"},
        {"a stop list asked for before a cut's new stop, answered after it", "",
         "order-fill-rest, deliver, accept, accept, broker-restart, limit-fill-1, deliver, accept, "
         "stop-list, broker-restart, broker-restart, accept, deliver, stop-list, stop-list"},
        {"a withdrawal timed out, the stop fired first", "",
         "order-fill-rest, deliver, time-out, accept, limit-fill-rest, broker-restart, stop-fire, "
         "broker-restart, time-out, booked-late"},
        {"a stop leg timed out, booked after its limit leg filled", "",
         "order-fill-rest, deliver, time-out, accept, deliver, limit-fill-rest, deliver, "
         "booked-late, deliver"},
        {"a stop leg timed out, a recovery before the gateway booked it", "",
         "order-fill-rest, deliver, time-out, accept, recovery, booked-late"},
        {"a limit leg the trader cut, filled for the rest, the stop fired before the program "
         "heard it",
         "",
         "order-fill-rest, deliver, accept, accept, amend-leg, limit-fill-rest, stop-fire, crash, "
         "start"},
        {"a stop leg left on its own fired, its order approved while the program was down",
         "approval",
         "approve, order-fill-rest, crash, start, accept, stop-fire, refuse, crash, start, "
         "approve, "
         "deliver, deliver"},
        {"a fired stop's order cut, rejected while the program was down", "approval",
         "approve, order-fill-rest, crash, start, crash, approve, limit-fill-1, stop-fire, start, "
         "crash, reject, start, crash"},
        {"the trader withdrew the stop leg; the limit leg filled before the rule's withdrawal of "
         "it",
         "",
         "order-fill-rest, deliver, accept, cancel-stop, crash, start, limit-fill-rest, deliver, "
         "accept"},
        {"the limit leg filled while the program was down; the trader withdrew the stop leg "
         "before the rule's withdrawal of it",
         "",
         "order-fill-rest, deliver, accept, accept, limit-fill-rest, crash, start, cancel-stop, "
         "deliver, accept"},
        {"a limit leg the trader cut, filled for the rest while the program was down", "",
         "order-fill-rest, deliver, accept, accept, amend-leg, crash, limit-fill-rest, start, "
         "accept, accept, crash, start"},
        {"the trader's stop like the stop leg fired, the leg's withdrawal refused", "",
         "stop-look-alike, order-fill-rest, link-down, link-up, link-down, link-up, accept, "
         "broker-restart, accept, limit-fill-1, stop-fire, deliver, deliver, accept, deliver, "
         "deliver, deliver, deliver"},
        {"a rule removed after its stop fired, the limit leg's withdrawal lost with the program",
         "wizard",
         "wizard, accept, stop-fire, accept, deliver, deliver, deliver, remove-yes, request-lost, "
         "crash, start"},
        {"both legs of a pair traded; a later pair's stop fired, its order working for lots no "
         "longer held",
         "two",
         "order-fill-1#1, deliver, crash, order-fill-rest, stop-fire#1, start, remove-yes, "
         "limit-fill-rest#1, accept, accept, stop-fire, crash, start, accept, deliver"},
        {"the same, the limit leg's withdrawal answered before the reply of the stop's order",
         "two",
         "order-fill-1#1, deliver, crash, order-fill-rest, stop-fire#1, start, remove-yes, "
         "limit-fill-rest#1, accept, accept, stop-fire, crash, start, accept, accept, deliver, "
         "deliver"},
        {"a stop leg entered again after a cut fired at once; the limit leg filled, the stop's "
         "withdrawal refused before its fire was heard",
         "two",
         "order-fill-rest#1, crash, start, crash, limit-fill-1#1, order-fill-rest, start, crash, "
         "limit-fill-rest, stop-fire, start, limit-fill-rest#1, accept, deliver, accept, deliver, "
         "deliver, deliver"},
        {"the limit leg filled, then the stop fired; its order awaited approval and was rejected",
         "approval",
         "approve, order-fill-rest, crash, start, crash, approve, limit-fill-1, start, "
         "limit-fill-rest, deliver, stop-fire, reject, accept, accept, deliver, deliver, accept, "
         "deliver"},
        {"a rule removed while its stop leg was being cut; the stop fired and the program closed "
         "before the cut's answer",
         "two",
         "order-fill-rest#1, order-fill-rest, crash, start, crash, limit-fill-1#1, start, "
         "remove-yes#1, stop-fire, crash, limit-fill-rest, start"},
        {"a stop leg's answer lost, the trader's stop like it; both fired and filled",
         "",
         "order-fill-rest, stop-look-alike, broker-restart, answer-lost, link-up, deliver, "
         "stop-fire, deliver, deliver, deliver, deliver, deliver, deliver"},
        {"a rule removed as its stop fired and its limit leg traded 1; the order the stop placed "
         "heard after the refusal of the stop's withdrawal",
         "two",
         "order-fill-rest, deliver, order-fill-rest#1, crash, limit-fill-rest, stop-fire, start, "
         "accept, accept, limit-fill-1#1, remove-yes#1, deliver, deliver, accept, accept, deliver, "
         "deliver, deliver, deliver"},
        {"a removed rule's stop fired while its withdrawal waited for the link; the fill of its "
         "order",
         "wizard",
         "wizard, crash, start, remove-yes, link-down, crash, start, stop-fire, deliver, deliver, "
         "deliver"},
        {"a removed rule's limit leg whose answer was lost, its fired stop's order withdrawn "
         "meanwhile",
         "",
         "order-fill-rest, link-down, stop-look-alike, link-up, accept, broker-restart, stop-fire, "
         "answer-lost, deliver, deliver, limit-fill-1, remove-yes, deliver, deliver, deliver, "
         "deliver, deliver, deliver, link-up"},
        {"a removed rule's stop leg refused before its fire was heard", "two",
         "order-fill-rest, deliver, crash, order-fill-rest#1, start, remove-yes#1, limit-fill-1, "
         "stop-fire, remove-yes, accept, accept, limit-fill-1#1, accept, accept, accept, accept, "
         "deliver, deliver, deliver, deliver, deliver, deliver, deliver, deliver, deliver, "
         "deliver, deliver"},
        {"a resting stop's order cut to the lot held, filled for it before the cut came", "",
         "order-fill-rest, deliver, accept, stop-gap, crash, start, limit-fill-1, crash, "
         "stop-order-fill-1, start, stop-order-fill-1, deliver, accept"},
        {"a rule removed while its stop leg was cut; the cut refused as the stop fired", "two",
         "order-fill-1, order-fill-rest#1, deliver, order-fill-rest, crash, start, crash, "
         "limit-fill-1#1, start, limit-fill-rest, remove-yes#1, limit-fill-rest, stop-fire, accept, "
         "accept, deliver, deliver, accept, deliver, accept, deliver, deliver, accept, deliver, "
         "deliver, deliver, accept, deliver, deliver, deliver"},
        {"the limit leg filled, then the stop fired; the stop's withdrawal refused before its "
         "order was heard, which was rejected",
         "approval",
         "approve, order-fill-rest, crash, start, crash, approve, limit-fill-rest, start, "
         "stop-fire, deliver, reject, accept, deliver, accept, deliver"},
        {"a limit leg the trader cut, filled for the rest after the stop fired; its withdrawal "
         "refused",
         "",
         "order-fill-rest, deliver, accept, accept, deliver, amend-leg, stop-fire, "
         "limit-fill-rest, deliver, deliver, deliver, deliver, deliver, deliver, accept"},
        {"both legs traded, the limit leg's fill heard only after a restart that asked for no "
         "stop list",
         "approval",
         "approve, deliver, order-fill-rest, deliver, accept, stop-fire, approve, crash, approve, "
         "start, limit-fill-1, accept, crash, start"},
        {"a later pair released once both legs of the first traded, the program closed at a save "
         "of its release",
         "",
         "order-fill-1, deliver, order-fill-rest, deliver, crash-before-send, limit-fill-rest, "
         "stop-fire, start, accept, accept, crash-at-save#3, start"},
        {"a later pair's rule made while the earlier pair's withdrawal was on its way", "two",
         "crash, order-fill-1, start, crash, stop-fire, start, limit-fill-rest, accept, accept, "
         "crash, start"},
        {"a fired stop's order cut to 1 lot, rejected while the program was down", "approval",
         "approve, deliver, order-fill-rest, deliver, crash, approve, stop-fire, limit-fill-1, "
         "start, accept, reject, limit-fill-rest, crash, start"},
        {"an ended rule's fired stop's order withdrawn as an earlier pair closed its lots",
         "automatic-accounts",
         "price-reached, answer-lost, order-fill-1, link-up, order-fill-rest, crash, stop-fire, "
         "start, limit-fill-rest, answer-lost, price-reached, crash, start, crash, stop-fire#1, "
         "start, accept, deliver, accept, deliver"},
    };
    const StillClock still;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        CheckTrace(c.kind, c.trace, true, false);
    }
}

}  // namespace
