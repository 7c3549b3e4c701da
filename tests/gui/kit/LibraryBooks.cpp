/*
 * Stands in for the gateway and the library's order books behind a FakeAgent. The hooks set by
 * Attach turn what the program does into requests, and each request meets a fate that decides
 * whether it reaches the order engine and what the program is told. What the engine publishes
 * waits in a pending queue until the test delivers it to a real AssetsManager, whose notifications
 * are then drained into a recording host. Answers to requests and published replies are kept
 * apart, so a test can choose the order in which the program sees them. Recoveries go another way:
 * the engine's answer text is decoded and given to the manager as a list of records.
 */
#include "LibraryBooks.h"

#include <algorithm>
#include <charconv>
#include <list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "FakeAgent.h"
#include "api/entities/SingleOrderImpl.h"
#include "api/reference/ReferenceStore.h"
#include "api/reference/messaging/NotifyProcessor.h"
#include "api/trading/AssetsManager.h"
#include "api/trading/decoder/GatewayDecoderHub.h"
#include "platform/TextCodec.h"
#include "tests/api/reference/messaging/RecordingHost.h"
#include "tools/gatewaysim/OrderEngine.h"

namespace vexa_test {

namespace sim = ::vexa::gatewaysim;
namespace entity = dorvane::vexa::api::entity;
using dorvane::vexa::frontend::OrderAction;

namespace {

std::wstring W(const std::string& s) {
    return ::vexa::platform::Utf8ToWide(s);
}
std::string U(const std::wstring& s) {
    return ::vexa::platform::WideToUtf8(s);
}
// An absent text and a null pointer both become the empty string; building a std::wstring from a
// null pointer would be undefined.
std::string U(api::OptionalText text) {
    return text.HasValue() && text.value != nullptr ? U(std::wstring(text.value)) : std::string();
}

// A number as the client library writes it into a request: the shortest text that reads back.
std::string Num(double v) {
    // Without a format argument to_chars takes the shorter of plain and exponent notation, plain
    // on a tie: 20000.0 gives "20000" but 100000.0 gives "1e+05". The shortest text of a double
    // fits easily in 64 characters, so "0" is only a fallback.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The order-reply text of a broker payload: the "P1" field.
std::optional<std::string> ReplyText(const nlohmann::json& j) {
    // The text is recognised by its content, not by its key: the first string that holds a '|'
    // wins, searched depth first. nlohmann::json keeps object keys sorted, so "first" follows key
    // order, not the order in the payload.
    if (j.is_string()) {
        const auto s = j.get<std::string>();
        if (s.find('|') != std::string::npos) return s;
        return std::nullopt;
    }
    if (j.is_structured()) {
        for (const auto& item : j) {
            if (auto s = ReplyText(item)) return s;
        }
    }
    return std::nullopt;
}

sim::OrderEngineOptions EngineOptions(const LibraryBooksOptions& options) {
    sim::OrderEngineOptions o;
    // The same two contracts go into the reference store in Impl's constructor; keep the two
    // places in step, so that the engine and the manager work from the same contracts.
    o.localContracts = {LibraryBooks::kLocalContract};
    o.foreignContracts = {{LibraryBooks::kForeignContract, "NYMEX"}};
    o.approvalAbove = options.approvalAbove;
    o.firstNumber = 1001;
    o.accountAe = {{LibraryBooks::kLocalAccount, LibraryBooks::kAe},
                   {LibraryBooks::kSecondAccount, LibraryBooks::kAe},
                   {LibraryBooks::kForeignAccount, LibraryBooks::kAe}};
    o.supervisedLogins = {{LibraryBooks::kSupervisor, {LibraryBooks::kLogin}}};
    return o;
}

// Tells whether a request's answer is marked as a stop order's. Withdraw-then-place is left out
// although it begins by withdrawing a stop, because what it leaves behind is an ordinary order.
bool StopAction(std::int32_t action) {
    return action == static_cast<std::int32_t>(OrderAction::kStopOrder) ||
           action == static_cast<std::int32_t>(OrderAction::kWithdrawStopOrder) ||
           action == static_cast<std::int32_t>(OrderAction::kWithdrawThenStopOrder);
}

}  // namespace

// Gives nothing when the payload holds no string with a '|', which is how Published drops messages
// that are not order replies. Malformed JSON makes parse throw.
std::optional<std::string> OrderReplyText(const std::string& payload) {
    return ReplyText(nlohmann::json::parse(payload));
}

// ---- the program's requests as the gateway receives them

GatewayOutcome SendToGateway(sim::OrderEngine& engine, const FakeSingleOrder& o,
                             GatewayLogin& login) {
    const std::string account = U(o.account.value.value_or(L""));
    const std::string contract = U(o.contractCode.value.value_or(L""));
    const std::string number = U(o.orderNumber.value.value_or(L""));
    const std::string ae = U(o.ae.value.value_or(L""));
    // Fields the program left unset still go out, with fixed substitutes: side 9, price -1,
    // quantity 0. The engine thus gets a complete argument list and judges it itself.
    const int sideValue = static_cast<int>(o.side.value_or(9));
    const std::string side = std::to_string(sideValue);
    const std::string price = Num(o.price.value_or(-1));
    const std::string quantity = std::to_string(o.quantity.value_or(0));
    const std::string orderType = std::to_string(o.orderType.value_or(0));
    // The market is decided by the contract alone: any code missing from the login's local set, an
    // empty one included, takes the foreign path.
    const bool local = login.localContracts.count(contract) != 0;

    // The body of a local place, re-input or stop entry: InputOrder_MultiCurr_AHFT_NEW's
    // arguments in their order (the session numbers its unique keys from 1 in each login).
    const auto localBody = [&] {
        // Made from at most ten characters of the user name and the running number: user
        // "ABCDEFGHIJKL" with sequence 1 gives "ABCDEFGHIJ1". Each body built uses up a number,
        // even if the engine then refuses the order.
        const std::string key = login.user.substr(0, 10) + std::to_string(login.sequence++);
        return std::vector<std::string>{account,
                                        contract,
                                        "0",
                                        "0",
                                        "HKFE_F",
                                        side,
                                        price,
                                        quantity,
                                        ae,
                                        "1",
                                        login.user,
                                        sideValue == 1 ? "1" : "0",
                                        "",
                                        orderType,
                                        key,
                                        U(o.inputSource.value.value_or(L"")),
                                        std::to_string(o.ahft.value_or(0))};
    };
    // FFInputOrder_NEW's arguments.
    const auto foreignBody = [&] {
        // The stop price travels inside this one request, whereas a local stop needs a second
        // request to carry its trigger.
        return std::vector<std::string>{account,
                                        contract,
                                        "0",
                                        orderType,
                                        side,
                                        price,
                                        Num(o.stopPrice.value_or(0)),
                                        quantity,
                                        "1",
                                        ae,
                                        "1",
                                        login.user,
                                        dorvane::vexa::frontend::AdvisoryText(o.advisory)};
    };
    const auto place = [&](std::int32_t localTag) -> GatewayOutcome {
        if (!local) {
            // The foreign answer is just "1" or something else and names no order, so the number
            // stays "0" here. The place hook in Attach fills it in from the first reply.
            const std::string answer = engine.Answer(285, foreignBody()).value_or("0");
            return {answer == "1", answer == "1" ? 1 : 0, "0"};
        }
        // The local answer is the order number itself when positive and a refusal code otherwise:
        // "1001" gives success, code 1001 and number "1001", while "-3" gives failure, code -3 and
        // number "0". No answer at all counts as "0", a refusal.
        const std::string answer = engine.Answer(localTag, localBody()).value_or("0");
        const int code = std::atoi(answer.c_str());
        return {code > 0, code, code > 0 ? answer : "0"};
    };
    // A local stop takes two requests: the first enters the order and yields its number, the
    // second hands over the trigger under that number. If only the second fails, the outcome is a
    // failure that still carries the number, because the entry was already accepted. A foreign
    // stop fails without asking the engine.
    const auto placeStop = [&]() -> GatewayOutcome {
        if (!local) return {false, 0, "0"};
        const std::string answer = engine.Answer(241, localBody()).value_or("0");
        const int code = std::atoi(answer.c_str());
        if (code <= 0) return {false, code, "0"};
        const std::string monitored =
            engine
                .Answer(105,
                        {answer, account, U(o.triggerContract.value.value_or(L"")),
                         Num(o.stopPrice.value_or(0)),
                         dorvane::vexa::frontend::StopCompareDirectionText(o.stopCompareDirection),
                         dorvane::vexa::frontend::StopCompareSideText(o.stopCompareSide), contract,
                         price, quantity, side, login.user})
                .value_or("F");
        return {monitored == "T", code, answer};
    };
    // Success gives back the number of the stop that was withdrawn, with code 0, since no new
    // order exists yet.
    const auto withdrawStop = [&]() -> GatewayOutcome {
        if (!local) return {false, 0, "0"};
        const bool done =
            engine.Answer(107, {number, account, contract, login.user}).value_or("F") == "T";
        return {done, 0, done ? number : "0"};
    };

    switch (static_cast<OrderAction>(o.action)) {
        case OrderAction::kPlace:
            return place(284);
        case OrderAction::kReInput:
            return place(259);
        case OrderAction::kStopOrder:
            return placeStop();
        // The two markets take different arguments in a different order. The local one reduces the
        // order by the given quantity, so the lots matter there, while the foreign one names only
        // the user and the order.
        case OrderAction::kCancel: {
            const std::string answer =
                local ? engine.Answer(153, {number, quantity, login.user}).value_or("0")
                      : engine.Answer(221, {login.user, number}).value_or("0");
            const bool done = answer == "1";
            return {done, done ? 1 : 0, done ? number : "0"};
        }
        case OrderAction::kWithdrawStopOrder:
            return withdrawStop();
        // The new stop is sent only after the old one is withdrawn; otherwise the failed
        // withdrawal is the outcome. Nothing puts the old stop back if the second step fails. On
        // success the number returned is the new order's.
        case OrderAction::kWithdrawThenStopOrder: {
            const GatewayOutcome first = withdrawStop();
            return first.success ? placeStop() : first;
        }
        case OrderAction::kWithdrawThenPlace: {
            const GatewayOutcome first = withdrawStop();
            return first.success ? place(284) : first;
        }
        // An unknown action reaches no engine call and reads as a plain refusal.
        default:
            return {false, 0, "0"};
    }
}

// ---- the kit

struct LibraryBooks::Impl {
    // The engine's callback captures this and appends to pending, which is declared after the
    // engine and so is built later. That is why OnLogin is called in the body, once every member
    // exists. The captured pointer also means an Impl must stay where it was created.
    explicit Impl(LibraryBooksOptions o)
        : login{o.supervisor ? kSupervisor : kLogin, {kLocalContract}, 1},
          otherwise(o.otherwise),
          engine(EngineOptions(o), [this](const std::string& topic, const std::string& payload) {
              Published(topic, payload);
          }) {
        store.onLocalContract({W(kLocalContract), 20000.0, 0.0});
        store.onForeignFuture({L"NYMEX", W(kForeignContract)});
        store.setSupervisor(o.supervisor);
        // Started once to take its capacity, then stopped: notifications wait in it until the
        // kit drains it on the test's thread (a start and a stop that handles what waits).
        notifyQueue->Start(0, false);
        notifyQueue->Stop(false);
        engine.OnLogin(login.user);
    }

    // One published reply that has yet to reach the manager, or has reached it. The account is the
    // one whose topic carried the text, not one read out of the text.
    struct Reply {
        bool local = true;
        std::string text;
        std::wstring topicAccount;
    };
    // One action of the program and what became of it. The trip to the gateway is stored as a
    // function so that it can happen later, or not at all, depending on the fate.
    struct Request {
        qmx::ZqSharedPtrT<api::ISingleOrder> order;  // null for a decision
        std::function<GatewayOutcome()> send;
        Fate fate = Fate::Answered;
        // Also empty while held. "0" means that no order came of it, so a test can tell "not yet"
        // from "none".
        std::string number;  // "" while late
        bool stopOrder = false;
        std::int32_t requestKind = 0;
    };

    GatewayLogin login;
    Fate otherwise;
    // The order of these members matters: the processor points to the host, the queue to the
    // processor, and the manager uses the store and the queue. Each must be built before, and
    // destroyed after, whatever refers to it.
    RecordingHost host;
    api::ReferenceStore store;
    api::NotifyProcessor processor{&host};
    std::shared_ptr<api::NotifyQueue> notifyQueue = std::make_shared<api::NotifyQueue>(&processor);
    std::unique_ptr<api::AssetsManager> manager =
        std::make_unique<api::AssetsManager>(nullptr, store, notifyQueue);
    sim::OrderEngine engine;
    // Not owned; null while detached.
    FakeAgent* agent = nullptr;

    // Fates for the next requests, front first. When this runs empty, the fate in otherwise
    // applies.
    std::deque<Fate> fates;
    std::vector<Request> requests;
    std::vector<qmx::ZqSharedPtrT<FakeOrderPlaced>> answers;
    std::deque<Reply> pending;
    // Grows with each reply taken from pending and survives Restart, so the indexes that Redeliver
    // takes stay valid.
    std::vector<Reply> delivered;
    std::vector<StopQuery> stopQueries;
    // How much of the host's log has been read. The log itself is not cleared.
    std::size_t seenEvents = 0;

    // The program's accounts' topics: the replies its client is subscribed to.
    void Published(const std::string& topic, const std::string& payload) {
        // Three topics are followed: two local accounts and one foreign account. The second
        // account counts as local, and anything published for other accounts is ignored, as a
        // client without that subscription would not see it.
        const bool second = topic == sim::OrderEngine::ReplyTopic(true, kSecondAccount);
        const bool local = second || topic == sim::OrderEngine::ReplyTopic(true, kLocalAccount);
        if (!local && topic != sim::OrderEngine::ReplyTopic(false, kForeignAccount)) return;
        const auto text = OrderReplyText(payload);
        if (!text) return;
        pending.push_back({local, *text,
                           W(second  ? kSecondAccount
                             : local ? kLocalAccount
                                     : kForeignAccount)});
    }

    // The library's notifications so far, handed to the recording host.
    std::vector<HostEvent> Drain() {
        // Returns just the events added since the last call: with 3 seen and 5 in the log it
        // returns the last two and remembers 5. Callers that ignore the result still use up the
        // events, which keeps them from being taken for the outcome of a later step.
        notifyQueue->Start(0, false);
        notifyQueue->Stop(false);
        const auto events = host.Events();
        std::vector<HostEvent> fresh(events.begin() + static_cast<long>(seenEvents), events.end());
        seenEvents = events.size();
        return fresh;
    }

    // Passes one reply through the manager and reports what the program would be told. The result
    // is empty when the manager posts no order reply; if it posts several, the last one is kept.
    std::optional<PostedReply> Hand(const Reply& reply) {
        auto message = std::make_shared<api::AssetsSubscriptMessage>(
            reply.local ? api::kLocalOrderReplyMessage : api::kForeignOrderReplyMessage,
            W(reply.text), reply.topicAccount);
        manager->Handle(&message);
        std::optional<PostedReply> posted;
        for (const HostEvent& e : Drain())
            if (e.op == "onOrderReply") posted = PostedReply{e.updated, e.previous};
        return posted;
    }

    // Every request takes one fate, decisions included, so a prepared list must count approvals
    // and rejections along with orders.
    Fate NextFate() {
        if (fates.empty()) return otherwise;
        const Fate fate = fates.front();
        fates.pop_front();
        return fate;
    }

    void Answer(const Request& r, bool success, std::int32_t code) {
        if (!r.order) return;  // a decision: the agent posts no result
        auto placed = MakeApi<FakeOrderPlaced>();
        placed->order = r.order;
        placed->success = success;
        placed->code = code;
        placed->stopOrder = r.stopOrder;
        placed->requestKind = static_cast<std::uint8_t>(r.requestKind);
        answers.push_back(placed);
    }

    // The request's fate taken and carried out (a held one's later); false when it was not
    // sent.
    bool Send(Request r) {
        // An entry is added even when the request is not sent, so the list follows the order of
        // the program's calls. A held request is stored without running its send function, and no
        // answer is posted for it yet.
        r.fate = NextFate();
        const bool sent = r.fate != Fate::NotSent;
        if (r.fate != Fate::Held) CarryOut(r);
        requests.push_back(std::move(r));
        return sent;
    }

    void CarryOut(Request& r) {
        switch (r.fate) {
            case Fate::Answered: {
                const GatewayOutcome out = r.send();
                r.number = out.number;
                Answer(r, out.success, out.code);
                break;
            }
            // A definite refusal: the engine is not asked, so no reply can follow.
            case Fate::Refused:
                r.number = "0";
                Answer(r, false, 0);
                break;
            // The engine acts on the request and its replies still arrive, but the program hears
            // that the result is unknown. The true number is kept for the test.
            case Fate::AnswerLost:
                r.number = r.send().number;
                Answer(r, false, api::kOrderAnswerUnknown);
                break;
            // The program gets the same answer as when the answer is lost, yet the engine knows
            // nothing of the request. The program can tell the two apart only by later replies or
            // a recovery.
            case Fate::NeverArrived:
                r.number = "0";
                Answer(r, false, api::kOrderAnswerUnknown);
                break;
            // The number is left empty on purpose: that is how BookLate finds the requests still
            // to be sent to the engine.
            case Fate::Late:
                Answer(r, false, api::kOrderAnswerUnknown);
                break;
            case Fate::NotSent:
                r.number = "0";
                Answer(r, false, api::kOrderNotSentLinkDown);
                break;
            // Not reached in practice: Send skips held requests and Release refuses this fate.
            case Fate::Held:
                break;
        }
    }

    void Recover(HeldAnswer::Kind kind, const std::string& text) {
        std::wstring wide = W(text);
        // The decoder is given a view of the wide text, so that string must outlive the decode
        // call. The callback copies the records out.
        dorvane::vexa::api::GatewayDecoderHub decoder;
        if (kind == HeldAnswer::LocalRecovery) {
            std::list<entity::RecoverOrders_VEXA_AHFTRespsonse> records;
            decoder.decode<entity::RecoverOrders_VEXA_AHFTRespsonse>(
                244, std::wstring_view(wide), [&records](const auto& all) { records = all; });
            // The session keeps the book when the answer lists nothing.
            if (!records.empty()) manager->recoverLocalOrders(records);
        } else {
            std::list<entity::FFAllOrder_By_UserIdResponse> records;
            decoder.decode<entity::FFAllOrder_By_UserIdResponse>(
                276, std::wstring_view(wide), [&records](const auto& all) { records = all; });
            if (!records.empty()) manager->recoverForeignOrders(records);
        }
        // The notifications are discarded so that the next delivered reply does not pick up those
        // of the recovery.
        Drain();
    }

    // A stop recovery's answer (none: no answer came) through the library.
    qmx::ZqSharedPtrT<fe::StopOrderQueryResult> Stops(const HeldAnswer& answer, bool answered) {
        // An empty record list is passed on too, unlike in Recover, and the manager is told
        // separately whether an answer came. The account and cookie go along with the result. The
        // return value is null when the manager posted none.
        std::wstring wide = W(answer.text);
        std::list<entity::RecoverStopOrders_AHFTResponse> records;
        dorvane::vexa::api::GatewayDecoderHub decoder;
        decoder.decode<entity::RecoverStopOrders_AHFTResponse>(
            243, std::wstring_view(wide), [&records](const auto& all) { records = all; });
        manager->onStopOrders(answered, answer.account, answer.cookie, records);
        qmx::ZqSharedPtrT<fe::StopOrderQueryResult> result;
        for (const HostEvent& e : Drain())
            if (e.op == "onStopOrderResult") result = e.stopOrders;
        return result;
    }
};

LibraryBooks::LibraryBooks(LibraryBooksOptions options) : m_impl(std::make_unique<Impl>(options)) {}

// Clears the hooks, which refer to this kit's state. An agent that is still attached must
// therefore be alive at this point.
LibraryBooks::~LibraryBooks() {
    Detach();
}

void LibraryBooks::Attach(FakeAgent& agent) {
    // A kit serves one agent at a time; the previous one loses its hooks first.
    Detach();
    m_impl->agent = &agent;
    Impl& impl = *m_impl;
    for (const bool local : {true, false}) {
        const std::wstring code = W(local ? kLocalContract : kForeignContract);
        // A contract the test has already added is left untouched, flags included.
        if (agent.contracts.count(code) == 0) agent.AddContract(code, local)->tradable = true;
    }
    // The manager is looked up on each call rather than captured, so after Restart the hook reads
    // the new one.
    agent.queryOrdersHook = [&impl](bool local, std::int32_t kind,
                                    qmx::ZqSharedPtrT<api::IOrderDetailView>* out) {
        return impl.manager->queryOrders(local, kind, out);
    };
    agent.placeOrderHook = [&impl](const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                                   std::int32_t requestKind) {
        // The fields can only be read from the fake order type; any other order is turned away
        // before it uses up a fate.
        auto* single = dynamic_cast<FakeSingleOrder*>(order.Get());
        if (single == nullptr) return api::kErrNotReady;
        Impl::Request r;
        r.order = order;
        r.stopOrder = StopAction(single->action);
        r.requestKind = requestKind;
        // Keeps the order alive for a late or held send. The pointer is shared, not a copy, so
        // such a send reads the order's fields as they are when it runs, not as they were when the
        // order was placed.
        qmx::ZqSharedPtrT<FakeSingleOrder> held(single);
        r.send = [&impl, held] {
            // Marks where this request's own replies will start: with 2 already pending, its first
            // one lands at index 2. A reply such as "1001|..." then yields the number "1001".
            // Without a reply on a followed topic the number stays "0".
            const std::size_t before = impl.pending.size();
            GatewayOutcome out = SendToGateway(impl.engine, *held, impl.login);
            // A foreign place's answer holds no number: its first reply does.
            if (out.success && out.number == "0" && impl.pending.size() > before) {
                const std::string& text = impl.pending[before].text;
                out.number = text.substr(0, text.find('|'));
            }
            return out;
        };
        // The result of Send is ignored here: a request that was not sent still returns 0, and the
        // program learns of it from the posted answer.
        impl.Send(std::move(r));
        return 0;
    };
    agent.decideHook = [&impl](const FakeAgent::Decision& d,
                               const qmx::ZqSharedPtrT<api::IOrderDetail>&) {
        // The remark the session writes with the decision.
        const std::string remark = std::string(d.approve ? "Approved by " : "Rejected by ") +
                                   impl.login.user + " - " + U(d.reason);
        // Copied into the function below because the decision is only borrowed for this call,
        // while a held or late send runs after it has returned.
        const std::string number = U(d.orderNo);
        const bool approve = d.approve;
        Impl::Request r;
        r.send = [&impl, number, remark, approve]() -> GatewayOutcome {
            const bool done =
                impl.engine.Answer(approve ? 131 : 130, {number, remark, impl.login.user})
                    .value_or("0") == "1";
            return {done, done ? 1 : 0, done ? number : "0"};
        };
        // A decision gets no posted answer, so a link that is down has to be reported through the
        // return value instead.
        return impl.Send(std::move(r)) ? 0 : api::kErrLinkDown;
    };
    agent.queryStopOrdersHook = [&impl](const std::wstring& text, std::int32_t cookie) {
        // Only noted; no answer follows by itself. The test answers with RecoverStops or
        // StopRecoveryUnanswered, using the account and cookie it reads here.
        impl.stopQueries.push_back({text, cookie});
        return 0;
    };
}

// Does nothing when no agent is attached. Requests, answers and pending replies are kept.
void LibraryBooks::Detach() {
    if (m_impl->agent == nullptr) return;
    FakeAgent& agent = *m_impl->agent;
    agent.queryOrdersHook = nullptr;
    agent.placeOrderHook = nullptr;
    agent.decideHook = nullptr;
    agent.queryStopOrdersHook = nullptr;
    m_impl->agent = nullptr;
}

void LibraryBooks::Restart() {
    Impl& impl = *m_impl;
    // Uses up what the old manager had posted, so that it is not mistaken for the new manager's
    // work. The queue, the host and the store are carried over.
    impl.Drain();
    impl.manager = std::make_unique<api::AssetsManager>(nullptr, impl.store, impl.notifyQueue);
    // Replies still under way are lost with the old program. The engine object is kept, so the new
    // manager can be brought up to date by a recovery.
    impl.pending.clear();
    impl.stopQueries.clear();
    // A new login numbers its keys from 1 again, so the keys of the earlier run come up once more.
    impl.login.sequence = 1;
    impl.engine.OnLogin(impl.login.user);
}

void LibraryBooks::SetFate(Fate fate) {
    // Added behind the fates already waiting; it does not replace them.
    m_impl->fates.push_back(fate);
}

void LibraryBooks::SetFates(std::vector<Fate> fates) {
    for (Fate f : fates) m_impl->fates.push_back(f);
}

// Empties the list, so each answer is handed out once.
std::vector<qmx::ZqSharedPtrT<FakeOrderPlaced>> LibraryBooks::TakeAnswers() {
    return std::exchange(m_impl->answers, {});
}

std::vector<std::string> LibraryBooks::Numbers() const {
    std::vector<std::string> numbers;
    for (const auto& r : m_impl->requests) numbers.push_back(r.number);
    return numbers;
}

// Sends the oldest late request that has not been sent yet. Even a refusal sets the number, to
// "0", so no request is sent twice. No second answer is posted, since the program was already told
// that the result is unknown.
std::string LibraryBooks::BookLate() {
    for (auto& r : m_impl->requests) {
        if (r.fate != Fate::Late || !r.number.empty()) continue;
        r.number = r.send().number;
        return r.number;
    }
    throw std::logic_error("LibraryBooks::BookLate: no request is late");
}

std::size_t LibraryBooks::Held() const {
    return static_cast<std::size_t>(
        std::count_if(m_impl->requests.begin(), m_impl->requests.end(),
                      [](const Impl::Request& r) { return r.fate == Fate::Held; }));
}

// Settles the oldest held request. Released as late it returns an empty number, and BookLate can
// then pick it up.
std::string LibraryBooks::Release(Fate fate) {
    if (fate == Fate::Held) throw std::logic_error("LibraryBooks::Release: a fate to meet");
    for (auto& r : m_impl->requests) {
        if (r.fate != Fate::Held) continue;
        r.fate = fate;
        m_impl->CarryOut(r);
        return r.number;
    }
    throw std::logic_error("LibraryBooks::Release: no request is on its way");
}

std::size_t LibraryBooks::Pending() const {
    return m_impl->pending.size();
}

std::vector<std::string> LibraryBooks::PendingReplies() const {
    std::vector<std::string> texts;
    for (const Impl::Reply& r : m_impl->pending) texts.push_back(r.text);
    return texts;
}

// An empty result means either that nothing was waiting or that the manager posted nothing for the
// reply; Pending, read beforehand, tells which.
std::optional<PostedReply> LibraryBooks::DeliverNext() {
    if (m_impl->pending.empty()) return std::nullopt;
    const Impl::Reply reply = m_impl->pending.front();
    m_impl->pending.pop_front();
    m_impl->delivered.push_back(reply);
    return m_impl->Hand(reply);
}

std::vector<PostedReply> LibraryBooks::DeliverAll() {
    std::vector<PostedReply> posted;
    // Replies for which the manager posted nothing are left out, so the result can be shorter than
    // the number delivered.
    while (!m_impl->pending.empty()) {
        if (auto p = DeliverNext()) posted.push_back(*p);
    }
    return posted;
}

void LibraryBooks::DropPending() {
    // Dropped replies do not enter the delivered list, so Redeliver cannot bring them back.
    m_impl->pending.clear();
}

std::size_t LibraryBooks::Delivered() const {
    return m_impl->delivered.size();
}

// Plays a duplicate reply. It is not recorded again, so the indexes stay as they were; an index
// out of range throws.
std::optional<PostedReply> LibraryBooks::Redeliver(std::size_t index) {
    const Impl::Reply reply = m_impl->delivered.at(index);
    return m_impl->Hand(reply);
}

void LibraryBooks::RecoverLocal() {
    Deliver(TakeLocalRecovery());
}

void LibraryBooks::RecoverForeign() {
    Deliver(TakeForeignRecovery());
}

qmx::ZqSharedPtrT<fe::StopOrderQueryResult> LibraryBooks::RecoverStops(const std::string& account,
                                                                       std::int32_t cookie) {
    return Deliver(TakeStopRecovery(account, cookie));
}

// Fixes the engine's answer as text at this moment. Delivered after newer replies, it shows the
// manager an outdated list.
HeldAnswer LibraryBooks::TakeLocalRecovery() {
    return {HeldAnswer::LocalRecovery,
            m_impl->engine.Answer(244, {m_impl->login.user}).value_or(""),
            {},
            0};
}

HeldAnswer LibraryBooks::TakeForeignRecovery() {
    return {HeldAnswer::ForeignRecovery,
            m_impl->engine.Answer(276, {m_impl->login.user, "1"}).value_or(""),
            {},
            0};
}

HeldAnswer LibraryBooks::TakeStopRecovery(const std::string& account, std::int32_t cookie) {
    return {HeldAnswer::StopRecovery, m_impl->engine.Answer(243, {account}).value_or(""),
            W(account), cookie};
}

// Leaves the answer unchanged, so it can be delivered again. Only a stop recovery has a result to
// return; the order recoveries give null.
qmx::ZqSharedPtrT<fe::StopOrderQueryResult> LibraryBooks::Deliver(const HeldAnswer& answer) {
    if (answer.kind == HeldAnswer::StopRecovery) return m_impl->Stops(answer, true);
    m_impl->Recover(answer.kind, answer.text);
    return {};
}

qmx::ZqSharedPtrT<fe::StopOrderQueryResult> LibraryBooks::StopRecoveryUnanswered(
    const std::string& account, std::int32_t cookie) {
    // The engine is not asked; the manager gets an empty list marked as unanswered.
    return m_impl->Stops({HeldAnswer::StopRecovery, "", W(account), cookie}, false);
}

std::vector<LibraryBooks::StopQuery> LibraryBooks::TakeStopQueries() {
    return std::exchange(m_impl->stopQueries, {});
}

void LibraryBooks::Price(const std::string& contract, double last) {
    m_impl->engine.OnPrice(contract, last);
}

bool LibraryBooks::Trade(const std::string& number, long long lots) {
    return m_impl->engine.Trade(number, lots);
}

// Acts on the engine directly as the supervisor. It takes no fate and adds no entry to Numbers;
// Reject and the two ByHand calls work the same way.
bool LibraryBooks::Approve(const std::string& number, const std::string& remark) {
    return m_impl->engine.Answer(131, {number, remark, kSupervisor}).value_or("0") == "1";
}

bool LibraryBooks::Reject(const std::string& number, const std::string& remark) {
    return m_impl->engine.Answer(130, {number, remark, kSupervisor}).value_or("0") == "1";
}

bool LibraryBooks::WithdrawByHand(const std::string& number, const std::string& by) {
    // A reduce by more than any order holds withdraws it whole.
    return m_impl->engine.Answer(153, {number, "1000000", by}).value_or("0") == "1";
}

std::string LibraryBooks::PlaceByHand(int side, double price, long long lots,
                                      const std::string& contract, const std::string& inputBy,
                                      const std::string& account) {
    return m_impl->engine.PlaceLocal(inputBy, account, contract, side, price, lots);
}

std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> LibraryBooks::Details(bool local,
                                                                        std::int32_t kind) {
    std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> details;
    qmx::ZqSharedPtrT<api::IOrderDetailView> view;
    // A failed query and a missing view both read as an empty list, and entries that cannot be
    // fetched are skipped.
    if (m_impl->manager->queryOrders(local, kind, std::addressof(view)) != 0 || !view)
        return details;
    for (std::uint32_t i = 0; i < view->count(); ++i) {
        qmx::ZqSharedPtrT<api::IOrderDetail> order;
        if (view->item(i, std::addressof(order)) == 0 && order) details.push_back(order);
    }
    return details;
}

std::vector<ListedOrder> LibraryBooks::List(bool local, std::int32_t kind) {
    std::vector<ListedOrder> rows;
    for (const auto& o : Details(local, kind)) {
        ListedOrder row;
        row.number = U(o->getOrderNumber());
        row.reference = U(o->getReferenceNumber());
        row.status = U(o->getStatus());
        row.message = U(o->getText11());
        row.account = U(o->getText4());
        row.contract = U(o->getContractCode());
        // A missing side shows as -1, which keeps it apart from a real 0; missing amounts simply
        // show as 0.
        row.side = o->getInteger1().HasValue() ? o->getInteger1().value : -1;
        row.price = o->getNumber1().HasValue() ? o->getNumber1().value : 0;
        row.quantity = o->getInteger3().HasValue() ? o->getInteger3().value : 0;
        row.traded = o->getInteger4().HasValue() ? o->getInteger4().value : 0;
        rows.push_back(row);
    }
    return rows;
}

// The reference is good only until Restart, which replaces the manager.
api::AssetsManager& LibraryBooks::Manager() {
    return *m_impl->manager;
}

api::ReferenceStore& LibraryBooks::Store() {
    return m_impl->store;
}

sim::OrderEngine& LibraryBooks::Engine() {
    return m_impl->engine;
}

std::string PostedReply::Number() const {
    return current ? U(current->getOrderNumber()) : std::string();
}

std::string PostedReply::Status() const {
    return current ? U(current->getStatus()) : std::string();
}

// Empty when the reply came without an earlier state of the order.
std::string PostedReply::PreviousNumber() const {
    return previous ? U(previous->getOrderNumber()) : std::string();
}

}  // namespace vexa_test
