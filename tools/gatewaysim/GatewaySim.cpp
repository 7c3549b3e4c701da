/*
 * Serves KVX clients on a loopback port: each request read from a link is matched to a list of
 * reply steps, which are sent at once or at a later time, and is then recorded as a JSON line.
 * Steps come from the script, a login rule, the messaging address or the order engine. The public
 * methods forward to an Impl that lives from Start to Stop. Links, delays and the login rule carry
 * no lock, because other threads reach them only through functions queued to the IO thread. A
 * second thread keeps the time for delayed answers and hands them back to the IO thread when due.
 */
#include "tools/gatewaysim/GatewaySim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "client/foundation/ZqThread.h"
#include "client/io/ZqIOAsio.h"
#include "client/io/ZqIOManager.h"
#include "client/io/ZqIOSerializer.h"
#include "client/io/ZqSocketListener.h"
#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/KVXTypedMessage.h"
#include "client/protocol/RequestCatalogue.h"
#include "client/session/ClientLog.h"
#include "client/session/SessionProtocol.h"
#include "platform/Clock.h"
#include "tools/gatewaysim/OrderEngine.h"

namespace vexa::gatewaysim {
namespace {

using ZqL::ZqSharedPtrT;
using ZqL::IO::ZqIODevice;
using ZqL::IO::ZqIOEventID;
using ZqL::IO::ZqIOManager;
using ZqL::KVX::KVXMessage;
using ZqL::KVX::KVXStructRef;

using vexa::client::kAnswerKind;
using vexa::client::kLoginAnswerId;
using vexa::client::kTextAnswerId;
constexpr std::int32_t kLoginTag = vexa::client::kLoginAnswerTag;
constexpr std::int32_t kSessionTag = vexa::client::kSessionAnswerTag;
// The longest a caller on another thread waits for the IO thread before Call gives up and returns
// nothing.
constexpr auto kCallLimit = std::chrono::seconds(10);
constexpr std::int32_t kMessagingAddressTag = 239;  // GetQMXIP

// A free loopback port: bound, read and released again.
int ProbeFreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    // The port stays 0 in the zeroed address, which makes bind choose a free one; getsockname then
    // reads back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

template <typename T>
T Scalar(const KVXStructRef& s, std::uint32_t i) {
    // Copies the bytes, so the field's address needs no particular alignment. T must have the
    // width of the stored field; FieldValue picks it by the field's type index.
    T value{};
    std::memcpy(&value, s.FieldAddress(i), sizeof value);
    return value;
}

// Field i of a struct as a JSON value; null for kinds the requests do not use.
nlohmann::json FieldValue(const KVXStructRef& s, std::uint32_t i) {
    switch (s.GetType()->GetFieldTypeIndex(i)) {
        case ZqL::KVX::kKVXBool:
            return Scalar<bool>(s, i);
        case ZqL::KVX::kKVXChar:
            // An eight-bit integer becomes a JSON number, not a one-letter text.
            return Scalar<std::int8_t>(s, i);
        case ZqL::KVX::kKVXShort:
            return Scalar<std::int16_t>(s, i);
        case ZqL::KVX::kKVXInt:
            return Scalar<std::int32_t>(s, i);
        case ZqL::KVX::kKVXInt64:
            return Scalar<std::int64_t>(s, i);
        case ZqL::KVX::kKVXFloat:
            return Scalar<float>(s, i);
        case ZqL::KVX::kKVXDouble:
            return Scalar<double>(s, i);
        case ZqL::KVX::kKVXString:
            return s.GetTextAt(i);
        default:
            return nullptr;
    }
}

// Body fields as texts, numbers in decimal: what the reply script and the order book match.
std::vector<std::string> Texts(const KVXStructRef& s) {
    std::vector<std::string> texts;
    if (s.IsEmpty()) return texts;
    for (std::uint32_t i = 0; i < s.GetType()->GetFieldCount(); ++i) {
        const nlohmann::json value = FieldValue(s, i);
        if (value.is_string()) {
            texts.push_back(value.get<std::string>());
        } else if (value.is_number_float()) {
            char buffer[64];
            // Gives the shortest text that reads back as the same double: 100.0 becomes "100",
            // where dump would write "100.0". A float field was widened to double on the way, so
            // 0.1f becomes "0.10000000149011612" and a script has to match that text.
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
            texts.emplace_back(buffer, ec == std::errc() ? end : buffer);
        } else if (value.is_number() || value.is_boolean()) {
            texts.push_back(value.dump());
        } else {
            // An unsupported kind still takes a place, so that position i in the result stays
            // field i of the struct.
            texts.emplace_back();
        }
    }
    return texts;
}

// A login the client library sends again after a reconnection: "RELOGIN" in head field 5.
bool Relogin(const KVXMessage& message) {
    const std::vector<std::string> head = Texts(message.FindHead());
    // The size check covers a missing head too, for which Texts gives an empty list.
    return head.size() > 5 && head[5] == "RELOGIN";
}

nlohmann::json Fields(const KVXStructRef& s, const std::set<std::uint32_t>& secret) {
    nlohmann::json values = nlohmann::json::array();
    if (s.IsEmpty()) return values;
    for (std::uint32_t i = 0; i < s.GetType()->GetFieldCount(); ++i) {
        nlohmann::json value = FieldValue(s, i);
        // Only texts with content are masked: an empty secret stays "" in the record, which shows
        // that the client sent none.
        if (secret.count(i) != 0 && value.is_string() && !value.get<std::string>().empty()) {
            value = "***";
        }
        values.push_back(std::move(value));
    }
    return values;
}

// Runs functions at their due times on its own thread; equal times keep their order.
class Scheduler final : private ZqL::ZqThreadHandler {
public:
    using Clock = std::chrono::steady_clock;

    bool Start() { return m_thread.Start(this); }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Set under the lock together with the clearing, so no entry can slip in between; At
            // drops whatever comes later. A function that is already running is finished before
            // Wait returns. Nothing sets m_stop back, so a scheduler runs once.
            m_stop = true;
            m_due.clear();
        }
        m_changed.notify_all();
        m_thread.Wait();
    }
    void At(Clock::time_point when, std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stop) return;
            m_due.emplace(when, std::move(fn));
        }
        // Wakes the thread even when it already waits for a later entry, since the new one may be
        // due first.
        m_changed.notify_all();
    }

private:
    void Run() override {
        std::unique_lock<std::mutex> lock(m_lock);
        // Each wake-up starts over from the top: it may mean a stop, an earlier entry, a reached
        // due time or nothing at all, and the loop tells them apart by looking at the state again.
        while (!m_stop) {
            if (m_due.empty()) {
                m_changed.wait(lock);
                continue;
            }
            auto first = m_due.begin();
            // A copy: Stop may clear the entries while this waits.
            const Clock::time_point due = first->first;
            if (due > Clock::now()) {
                m_changed.wait_until(lock, due);
                continue;
            }
            // Moved out and erased before the lock is released, because Stop may clear the map as
            // soon as it is.
            std::function<void()> fn = std::move(first->second);
            m_due.erase(first);
            // Runs without the lock, so that the function may call At itself and other threads can
            // add entries meanwhile.
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    // Sorted by due time, so the first entry is the next one; a multimap inserts equal keys behind
    // those already there, which keeps their order.
    std::multimap<Clock::time_point, std::function<void()>> m_due;
    bool m_stop = false;
    ZqL::ZqThread m_thread{0};
};

}  // namespace

// Everything of the simulator runs on its IO manager's one IO thread: the sockets' events, the
// answers and the calls from other threads, so that a request is answered where it was read.
class GatewaySim::Impl final : public ZqL::IO::ZqIOManagerHandler {
public:
    Impl() = default;
    ~Impl();

    bool Begin(GatewaySimOptions options, std::string* error);
    void Shutdown();

    // A read or write completion is handled where it runs; every other event is queued to the
    // IO thread.
    bool RaiseIOEvent(ZqIOManager* manager, ZqSharedPtrT<ZqIODevice> device,
                      ZqIOEventID id) override {
        const int state = manager->GetState();
        if (state == ZqIOManager::kStopped || state == ZqIOManager::kClosed) return false;
        if (device && (id == ZqL::IO::IOEventRead || id == ZqL::IO::IOEventWritten) && m_strand &&
            m_strand->running_in_this_thread()) {
            return OnIOEvent(manager, std::move(device), id);
        }
        // Held by the queued function, so that the manager outlives the event even if its other
        // owners let go first.
        ZqSharedPtrT<ZqIOManager> keep(manager);
        return Post([this, keep, device = std::move(device), id]() mutable {
            OnIOEvent(keep.Get(), std::move(device), id);
        });
    }
    bool OnIOEvent(ZqIOManager* manager, ZqSharedPtrT<ZqIODevice> device, ZqIOEventID id) override {
        try {
            manager->OnIOEvent(manager, std::move(device), id);
        } catch (...) {
            // A peer's bad input never stops the simulator.
            vexa::client::ReportCaught("gateway simulator");
        }
        return true;
    }

    // Queues `fn` to the IO thread; false once it has stopped.
    bool Post(std::function<void()> fn) {
        // Nothing can be queued before Begin has fetched the strand, nor after Shutdown has
        // released the manager.
        if (!m_strand || !m_manager) return false;
        const int state = m_manager->GetState();
        if (state == ZqIOManager::kStopped || state == ZqIOManager::kClosed) return false;
        boost::asio::post(*m_strand, [fn = std::move(fn)] {
            // Caught here, so that an exception from one queued function does not leave the
            // handler and end the IO thread.
            try {
                fn();
            } catch (...) {
                vexa::client::ReportCaught("gateway simulator");
            }
        });
        return true;
    }

    // Runs `fn` on the simulator's thread and gives its result; nothing when it did not run in
    // time. `fn` may still run after the caller has given up waiting, so it holds copies of what
    // it needs besides the simulator, never references to the caller's locals.
    template <typename R>
    std::optional<R> Call(std::function<R()> fn) {
        // Shared by the caller and the queued function, because either may be the last to need it:
        // after a timeout the function can still run and set its value when the caller has long
        // returned.
        auto done = std::make_shared<std::promise<R>>();
        std::future<R> result = done->get_future();
        auto run = [fn = std::move(fn), done] { done->set_value(fn()); };
        // Not for use on the IO thread itself: the queued function could not start while this wait
        // holds that thread, and the call would last the full limit.
        if (!Post(std::move(run)) || result.wait_for(kCallLimit) != std::future_status::ready) {
            return std::nullopt;
        }
        try {
            return result.get();
        } catch (...) {
            vexa::client::ReportCaught("gateway simulator call");
            return std::nullopt;  // dropped unrun, or `fn` threw
        }
    }

    int Push(std::int32_t tag, const std::string& text);
    int DropLinks();
    bool Refuse();
    bool Accept(std::string* error);
    bool DelayAnswers(std::int32_t tag, int ms) {
        // Queued without waiting, so true means only that the change is on its way. Answers
        // already given to the scheduler keep their time.
        return Post([this, tag, ms] {
            if (ms > 0)
                m_delays[tag] = ms;
            else
                m_delays.erase(tag);
        });
    }
    bool SetLoginRule(LoginRule rule, int count, const std::string& text);
    int OpenLinks() const { return m_open.load(); }
    int Port() const { return m_port; }

private:
    class Link;
    class Listening;

    void Accept();
    void LinkOpened() { ++m_open; }
    void LinkClosed(int id);
    void OnRequest(int linkId, const ZqSharedPtrT<KVXMessage>& message);
    void Record(int linkId, const KVXMessage& message);
    void Answer(int linkId, std::int32_t tag, const ReplyStep& step);
    ZqSharedPtrT<KVXMessage> MakeAnswer(std::int32_t tag, const std::string& text,
                                        const std::string& account);
    Link* FindLink(int id);

    GatewaySimOptions m_options;
    ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> m_model;
    ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> m_archive;
    ZqSharedPtrT<ZqIOManager> m_manager;
    std::shared_ptr<ZqL::IO::ZqIOStrand> m_strand;
    std::unique_ptr<Listening> m_listening;
    // Listen with the listener attached to m_listening; false once refused.
    bool Listen(int port, boost::system::error_code* result);
    // Only on the simulator's thread.
    std::map<int, std::unique_ptr<Link>> m_links;
    // Ids only grow and are not reused, so a late answer for a closed link cannot reach a newer
    // connection.
    int m_nextLink = 0;
    std::map<std::int32_t, int> m_delays;  // by Tag: ms added before each answer
    std::uint64_t m_sequence = 0;
    std::uint64_t m_sessions = 0;
    std::map<std::uint64_t, std::set<std::uint32_t>> m_secretFields;  // by (kind << 32 | id)
    std::uint64_t m_startMs = 0;
    // Atomic because OpenLinks reads it on the caller's thread while the links change it on the IO
    // thread.
    std::atomic<int> m_open{0};
    int m_port = 0;
    Scheduler m_scheduler;
    bool m_running = false;
    // The rule for the next logins and how many it still takes (less than 0: all); simulator's
    // thread only.
    LoginRule m_loginRule = LoginRule::kAnswer;
    // Falls by one with each login the rule takes; at 0 the rule has no effect, although
    // m_loginRule keeps its value.
    int m_loginRuleCount = 0;
    std::string m_loginRuleText;
    // The rule's steps for a login in place of `steps`; false when no rule holds.
    bool ApplyLoginRule(std::vector<ReplyStep>& steps);
};

// One accepted connection.
class GatewaySim::Impl::Link final : public ZqL::IO::ZqIOEndpointHandler {
public:
    Link(Impl& sim, int id) : m_sim(sim), m_id(id) {}

    void OnOpen(boost::system::error_code* error, bool*) override {
        // A link that failed to open is not counted, and m_open stays false so that OnClose does
        // not subtract it.
        if (*error) return;
        m_open = true;
        m_sim.LinkOpened();
    }
    void OnClose(boost::system::error_code*) override {
        if (m_open) --m_sim.m_open;
        m_open = false;
        // Called for links that never opened as well, since they may also have an entry in
        // m_links.
        m_sim.LinkClosed(m_id);
    }
    void OnInput(ZqL::IO::ZqIORecord* item, bool*) override {
        // Other kinds of records, and messages that are not KVX messages, are passed over without
        // an answer or a record.
        if (item->type != ZqL::IO::kZqIORecordMessage) return;
        auto* message = dynamic_cast<KVXMessage*>(
            static_cast<ZqL::IO::ZqIOMessageRecord*>(item)->message.Get());
        if (message != nullptr) m_sim.OnRequest(m_id, ZqSharedPtrT<KVXMessage>(message));
    }
    void OnSent(ZqL::IO::ZqIOOutputRecord*) override {
        // Runs after a write has completed, which lets the last answer leave before the link goes
        // down.
        if (m_dropAfterWrite) Close();
    }

    bool IsOpen() const { return m_open; }
    // Closes once what was queued has been written.
    void DropAfterWrite() { m_dropAfterWrite = true; }

private:
    Impl& m_sim;
    int m_id;
    bool m_open = false;
    bool m_dropAfterWrite = false;
};

// Keeps five accepts pending, one new link per accept.
class GatewaySim::Impl::Listening final : public ZqL::IO::ZqIOListenerHandler {
public:
    explicit Listening(Impl& sim) : m_sim(sim) {}
    void OnAcceptDone(boost::system::error_code* error) override {
        // Each successful accept makes one new link; a failed one, such as when the listener
        // closes, makes none.
        if (!*error) m_sim.Accept();
    }
    // TLS is chosen for every link alike, by the same option that makes Begin load the
    // certificate.
    ZqSharedPtrT<ZqIODevice> NewSocket() {
        return CreateAcceptedSocket(m_sim.m_model, m_sim.m_archive,
                                    !m_sim.m_options.tlsPemFile.empty());
    }

private:
    Impl& m_sim;
};

GatewaySim::Impl::~Impl() {
    Shutdown();
}

// Loads the description, starts the scheduler and the IO manager, and only then listens, since a
// client may connect as soon as the port is open. After a failure the caller destroys the Impl,
// and its destructor stops what had been started.
bool GatewaySim::Impl::Begin(GatewaySimOptions options, std::string* error) {
    m_options = std::move(options);
    m_model = new ZqL::KVX::KVXFieldTypeManager();
    if (!m_model->LoadProtocolFile(m_options.protocolPath)) {
        *error = "cannot load the protocol description " + m_options.protocolPath;
        return false;
    }
    m_archive = new ZqL::KVX::KVXBinaryMessageArchive();
    for (const ZqL::KVX::KVXRequestRow& row : ZqL::KVX::KVXRequestCatalogue()) {
        for (const ZqL::KVX::KVXRequestArg& arg : row.args) {
            if (arg.kind == ZqL::KVX::KVXArgKind::Secret &&
                arg.place == ZqL::KVX::KVXFieldPlace::Body) {
                // Kind and index share one key, the kind in the upper 32 bits: kind 2 with index 7
                // gives 8589934599. Record builds the key the same way to find the fields to mask.
                m_secretFields[std::uint64_t{row.kind} << 32 | row.index].insert(arg.field);
            }
        }
    }
    m_startMs = platform::CurrentClock().SteadyMilliseconds();

    // Set before the first thread starts, so that Shutdown also cleans up after a Begin that fails
    // further down.
    m_running = true;
    if (!m_scheduler.Start()) {
        *error = "cannot start the scheduler thread";
        return false;
    }
    m_manager = new ZqIOManager();
    if (!m_manager->Open(this, 1, false, 0)) {
        *error = "cannot start the IO manager";
        return false;
    }
    if (!m_options.tlsPemFile.empty() && !m_manager->InitServerTls(m_options.tlsPemFile)) {
        *error = "cannot load the TLS certificate and key " + m_options.tlsPemFile;
        return false;
    }
    m_strand = m_manager->GetStrand();
    m_listening = std::make_unique<Listening>(*this);
    // A probed port may be taken by someone else before the listener binds it: probe again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int port = m_options.port != 0 ? m_options.port : ProbeFreePort();
        boost::system::error_code result;
        // False means that the IO thread gave no answer, where another port would not help; an
        // error in result belongs to this port.
        if (!Listen(port, &result)) {
            *error = "the simulator's thread does not answer";
            break;
        }
        if (!result) {
            m_port = port;
            return true;
        }
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + result.message();
        // A port given in the options is tried once. Only probed ports get up to 20 attempts, each
        // with a new probe.
        if (m_options.port != 0) break;
    }
    return false;
}

// Has three outcomes: false when the IO thread did not run the attach, true with an error when
// this address cannot be listened on, and true with a clear result when it listens. The error set
// first stands when no listener could be created for the address.
bool GatewaySim::Impl::Listen(int port, boost::system::error_code* result) {
    *result = boost::asio::error::invalid_argument;
    ZqSharedPtrT<ZqIODevice> listener =
        m_manager->CreateListener("127.0.0.1:" + std::to_string(port));
    if (!listener) return true;
    const std::optional<boost::system::error_code> attached =
        Call<boost::system::error_code>([this, listener] {
            const boost::system::error_code attachError = m_listening->Attach(listener);
            // Frees the handler from the failed listener, so that the next attempt can attach
            // another one to it.
            if (attachError) m_listening->Detach();
            return attachError;
        });
    if (!attached) return false;
    *result = *attached;
    return true;
}

bool GatewaySim::Impl::Refuse() {
    return Call<bool>([this] {
               // The listener's close asks every link it accepted to close as well.
               const bool listening = static_cast<bool>(m_listening->GetDevice());
               // The state is read before this, because the result tells whether there was a
               // listener to close. A thread that does not answer also gives false.
               m_listening->Detach();
               return listening;
           })
        .value_or(false);
}

bool GatewaySim::Impl::Accept(std::string* error) {
    boost::system::error_code result;
    // Uses the port Begin settled on, even if it was probed, so that clients find the simulator at
    // the same address after Refuse.
    if (!Listen(m_port, &result)) {
        if (error != nullptr) *error = "the simulator's thread does not answer";
        return false;
    }
    if (!result) return true;
    if (error != nullptr)
        *error = "cannot listen on 127.0.0.1:" + std::to_string(m_port) + ": " + result.message();
    return false;
}

// The order matters: the scheduler stops first so that no delayed answer is queued any more, then
// the listener is detached on its own thread, then the manager closes. Links and listener handler
// are destroyed after that, because events on the IO thread still use them until then.
void GatewaySim::Impl::Shutdown() {
    if (!m_running) return;
    m_running = false;
    m_scheduler.Stop();
    if (m_listening) {
        Call<bool>([this] {
            m_listening->Detach();
            return true;
        });
    }
    if (m_manager) {
        m_manager->CloseSignal();
        m_manager->Close();
    }
    // Also removes links whose own erase was queued too late to run.
    m_links.clear();
    m_listening.reset();
    m_manager.reset();
}

void GatewaySim::Impl::Accept() {
    ZqSharedPtrT<ZqIODevice> socket = m_listening->NewSocket();
    if (!socket) return;
    const int id = ++m_nextLink;
    auto link = std::make_unique<Link>(*this, id);
    // Attach returns an error code, so true means failure: the link is dropped here and its id
    // stays unused.
    if (link->Attach(socket)) return;
    m_links[id] = std::move(link);
}

void GatewaySim::Impl::LinkClosed(int id) {
    // Not inside the link's own call: it goes with the next item.
    Post([this, id] { m_links.erase(id); });
}

GatewaySim::Impl::Link* GatewaySim::Impl::FindLink(int id) {
    auto it = m_links.find(id);
    // Null both for a link already erased and for one that has closed but still waits for its
    // erase, so callers need no check of their own.
    return it != m_links.end() && it->second->IsOpen() ? it->second.get() : nullptr;
}

// Turns a request into steps and sends them. A script match wins over the built-in answers, and a
// login rule changes or replaces what the script gave. All of it runs on the IO thread, so no
// other request is handled in between.
void GatewaySim::Impl::OnRequest(int linkId, const ZqSharedPtrT<KVXMessage>& message) {
    std::int32_t tag = 0;
    try {
        tag = message->GetHead().GetInt("Tag");
    } catch (...) {
        vexa::client::ReportCaught("request without a Tag, not answered");
        // Without a Tag there is nothing to match or to put in an answer's head, but the request
        // still shows up in the record.
        Record(linkId, *message);
        return;
    }
    // Answered first and recorded after: the record is not on the way of the answer.
    const auto start = Scheduler::Clock::now();
    const std::vector<std::string> body = Texts(message->GetRoot().FindStructAt(1));
    std::vector<ReplyStep> steps = m_options.script.MatchingSteps(tag, body);
    const bool ruled = tag == kLoginTag && ApplyLoginRule(steps);
    // ApplyLoginRule lowers the count but leaves m_loginRule alone, so it still names the rule
    // just used. With kDropAfter the login is answered before the link closes, so it counts as a
    // login for the order engine.
    const bool refused = ruled && m_loginRule != LoginRule::kDropAfter;
    // The engine hears only of first logins that go through: a relogin after a reconnection, a
    // refused login and one left unanswered are kept from it.
    if (tag == kLoginTag && m_options.orders && !body.empty() && !Relogin(*message) && !refused) {
        m_options.orders->OnLogin(body[0]);
    }
    // One step is made up when neither script nor rule gave any. The messaging address goes before
    // the order engine, and a Tag that neither serves gets a step with empty text.
    if (steps.empty()) {
        ReplyStep step;
        if (tag == kMessagingAddressTag && !m_options.messagingAddress.empty()) {
            step.text = m_options.messagingAddress;
        } else if (m_options.orders && OrderEngine::Handles(tag)) {
            // The order replies wait until the answer is written: the broker is not on its way.
            step.text = m_options.orders->Answer(tag, body, true).value_or(std::string());
        }
        steps.push_back(std::move(step));
    }
    const auto held = m_delays.find(tag);
    int delay = held != m_delays.end() ? held->second : 0;
    // A copy, because an echo appends to the text and the scheduled function needs its own step.
    for (ReplyStep step : steps) {
        if (step.echo) {
            try {
                step.text += message->GetRoot().FindStructAt(1).GetTextAt(0);
            } catch (...) {
                vexa::client::ReportCaught("echo of a request without a body text");
            }
        }
        // Delays add up from step to step. With 100 ms held for the Tag and steps of 0, 50 and 50
        // ms, the answers go out 100, 150 and 200 ms after the start; with nothing held, the first
        // goes at once and the others after 50 and 100 ms.
        delay += step.delayMs;
        if (delay == 0) {
            Answer(linkId, tag, step);
            continue;
        }
        // Carries the link's id and not a pointer, since the link may be gone when the time comes;
        // Answer looks it up again. The scheduler's thread only queues the answer, because links
        // belong to the IO thread.
        m_scheduler.At(start + std::chrono::milliseconds(delay), [this, linkId, tag, step] {
            Post([this, linkId, tag, step] { Answer(linkId, tag, step); });
        });
    }
    if (m_options.orders) m_options.orders->DeliverReplies();
    Record(linkId, *message);
}

bool GatewaySim::Impl::ApplyLoginRule(std::vector<ReplyStep>& steps) {
    if (m_loginRule == LoginRule::kAnswer || m_loginRuleCount == 0) return false;
    // A negative count is not lowered and so lasts until the rule is changed. A count of 2 takes
    // two logins, and the third gets the script's answer again.
    if (m_loginRuleCount > 0) --m_loginRuleCount;
    if (m_loginRule == LoginRule::kDropAfter) {
        // Only the last step closes the link, so that the script's earlier steps are still sent. A
        // login without steps gets one here, which also keeps OnRequest from making up its own.
        if (steps.empty()) steps.emplace_back();
        steps.back().drop = true;
        return true;
    }
    ReplyStep step;
    step.text = m_loginRuleText;
    // Tells the two remaining rules apart: kRefuse sends the text as the answer, while kSilent
    // leaves a step that sends nothing. This single step replaces all of the script's.
    step.answer = m_loginRule == LoginRule::kRefuse;
    steps.assign(1, step);
    return true;
}

bool GatewaySim::Impl::SetLoginRule(LoginRule rule, int count, const std::string& text) {
    // Waits for the change, so once this returns true the next login handled falls under the new
    // rule.
    return Call<bool>([this, rule, count, text] {
               m_loginRule = rule;
               m_loginRuleCount = count;
               m_loginRuleText = text;
               return true;
           })
        .value_or(false);
}

void GatewaySim::Impl::Record(int linkId, const KVXMessage& message) {
    // Without a receiver nothing is numbered or built.
    if (!m_options.record) return;
    const ZqL::KVX::KVXFieldTypeID& type = message.GetType()->GetTypeID();
    static const std::set<std::uint32_t> none;
    auto secret = m_secretFields.find(std::uint64_t{type.kind} << 32 | type.index);
    nlohmann::json line;
    line["seq"] = ++m_sequence;
    line["conn"] = linkId;
    line["ms"] = platform::CurrentClock().SteadyMilliseconds() - m_startMs;
    line["kind"] = type.kind;
    line["id"] = type.index;
    const KVXStructRef head = message.FindHead();
    const KVXStructRef body = message.GetRoot().FindStructAt(1);
    line["head"] = Fields(head, none);
    // The Tag is head field 0, the same field MakeAnswer fills; null when the message has no head.
    line["tag"] = line["head"].empty() ? nlohmann::json() : line["head"][0];
    line["body"] = Fields(body, secret != m_secretFields.end() ? secret->second : none);
    // Bytes that are not valid UTF-8 are replaced, since dump would otherwise throw on them. Line
    // breaks inside texts come out escaped, so each request stays on one line.
    m_options.record(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

ZqSharedPtrT<KVXMessage> GatewaySim::Impl::MakeAnswer(std::int32_t tag, const std::string& text,
                                                      const std::string& account) {
    ZqSharedPtrT<KVXMessage> message = ZqL::KVX::KVXCreateMessage(
        *m_model, kAnswerKind, tag == kLoginTag ? kLoginAnswerId : kTextAnswerId);
    // An empty pointer tells the callers that the loaded protocol description did not yield the
    // answer's message type.
    if (!message) return {};
    const KVXStructRef head = message->GetHead();
    head.SetIntFieldAt(0, tag);
    std::uint32_t field = 0;
    // The field is looked up by name and left out when this head type has none.
    if (tag == kLoginTag && head.GetType()->FindFieldIndex("AcctNo", field)) {
        head.SetTextFieldAt(field, account.empty() ? m_options.account.c_str() : account.c_str());
    }
    if (tag == kSessionTag && head.GetType()->FindFieldIndex("SessionID", field)) {
        // Numbered across all links: the first session answer carries "SID-1", the next "SID-2",
        // whichever link asks.
        const std::string session = "SID-" + std::to_string(++m_sessions);
        head.SetTextFieldAt(field, session.c_str());
    }
    message->GetRoot().GetStructAt(1).SetTextFieldAt(0, text.c_str());
    return message;
}

void GatewaySim::Impl::Answer(int linkId, std::int32_t tag, const ReplyStep& step) {
    Link* link = FindLink(linkId);
    // Usual for a delayed answer whose client has left in the meantime.
    if (link == nullptr) return;
    if (step.answer) {
        if (ZqSharedPtrT<KVXMessage> message = MakeAnswer(tag, step.text, step.account)) {
            // Set before Send, so that the completion of this write already finds the flag.
            if (step.drop) link->DropAfterWrite();
            link->Send(ZqSharedPtrT<ZqL::ZqSharedObject>(message.Get()));
            return;
        }
    }
    // Reached when the step sends nothing or its message could not be made; there is no write to
    // wait for, so the link closes at once.
    if (step.drop) link->Close();
}

int GatewaySim::Impl::Push(std::int32_t tag, const std::string& text) {
    return Call<int>([this, tag, text] {
               int reached = 0;
               for (auto& [id, link] : m_links) {
                   if (!link->IsOpen()) continue;
                   // Made anew for every link, so that with the session Tag each one gets its own
                   // session id.
                   if (ZqSharedPtrT<KVXMessage> message = MakeAnswer(tag, text, {})) {
                       link->Send(ZqSharedPtrT<ZqL::ZqSharedObject>(message.Get()));
                       ++reached;
                   }
               }
               return reached;
           })
        .value_or(0);
}

int GatewaySim::Impl::DropLinks() {
    return Call<int>([this] {
               int dropped = 0;
               for (auto& [id, link] : m_links) {
                   if (!link->IsOpen()) continue;
                   // LinkClosed only queues the erase, so m_links does not change under this loop.
                   link->Close();
                   ++dropped;
               }
               return dropped;
           })
        .value_or(0);
}

// Defined here and not in the header, because the unique_ptr member needs the complete Impl.
GatewaySim::GatewaySim() = default;

GatewaySim::~GatewaySim() {
    Stop();
}

bool GatewaySim::Start(GatewaySimOptions options, std::string* error) {
    // Ends a running simulator first; the new Impl then starts with no links, delays or login
    // rule.
    Stop();
    m_impl = std::make_unique<Impl>();
    // Begin writes its reason without a null check, so it gets a local text and the caller's
    // pointer is checked here.
    std::string why;
    if (m_impl->Begin(std::move(options), &why)) return true;
    m_impl.reset();
    if (error != nullptr) *error = why;
    return false;
}

void GatewaySim::Stop() {
    // The Impl's destructor does the shutdown. m_impl has no lock, so Start and Stop must not
    // overlap with other calls on this object.
    m_impl.reset();
}

int GatewaySim::Port() const {
    return m_impl ? m_impl->Port() : 0;
}

int GatewaySim::Push(std::int32_t tag, const std::string& text) {
    return m_impl ? m_impl->Push(tag, text) : 0;
}

int GatewaySim::DropLinks() {
    return m_impl ? m_impl->DropLinks() : 0;
}

bool GatewaySim::Refuse() {
    // A simulator that is not running gives false here, as the neighbouring calls give false or 0.
    return m_impl && m_impl->Refuse();
}

bool GatewaySim::DelayAnswers(std::int32_t tag, int ms) {
    return m_impl && m_impl->DelayAnswers(tag, ms);
}

bool GatewaySim::Accept(std::string* error) {
    if (m_impl) return m_impl->Accept(error);
    if (error != nullptr) *error = "the simulator is not running";
    return false;
}

bool GatewaySim::SetLoginRule(LoginRule rule, int count, const std::string& text) {
    return m_impl && m_impl->SetLoginRule(rule, count, text);
}

int GatewaySim::OpenLinks() const {
    return m_impl ? m_impl->OpenLinks() : 0;
}

}  // namespace vexa::gatewaysim
