/*
 * Connects to a message broker through a client library, subscribes to topics for accounts, server
 * time and contracts, and passes the fields of incoming messages to a handler. A contract code is
 * turned into a topic and a field list; the owner maps then decide whether a broker request is
 * needed, and doSubRequest sends the requests in batches. Subscribed topics are remembered, and
 * those that fail or have to prove themselves again after a connect wait in a pending map until
 * data arrives or ReBookContract retries them. initialize must run before requests can reach the
 * broker, and retries start once the open event has come. Library events and callers share this
 * state through several mutexes, which are taken one at a time.
 */
#include "api/reference/messaging/ClientDelegator.h"

#include <dlfcn.h>

#include <cstdio>
#include <thread>

#include "api/records/ContractInfo.h"
#include "api/reference/messaging/FieldPairs.h"
#include "api/util/LogText.h"
#include "api/util/TextParse.h"
#include "platform/Clock.h"
#include "platform/ProgramPath.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::api {
namespace {

// A message with any other status code marks its topic as failed in StatusStep.
constexpr int kStatusData = 2;
// A batch of 250 requests is submitted after 100, 200 and 250, with a pause after the first two
// submits.
constexpr unsigned kRequestsPerSubmit = 100;
constexpr std::chrono::milliseconds kSubmitPause{100};

// Indexes into m_slots: 0 to 6 hold topic prefixes, 7 to 13 hold the JSON field lists sent with a
// subscription.
enum Slot : std::size_t {
    kSlotLocalAccount = 0,
    kSlotForeignAccount = 1,
    kSlotLocalFeed = 2,
    kSlotKorvFeed = 3,
    kSlotForeignOptionFeed = 4,
    kSlotIndexFeed = 5,
    kSlotXqrnFeed = 6,
    kSlotTimeFields = 7,
    kSlotKorvFields = 8,
    kSlotForeignOptionFields = 9,
    kSlotIndexFields = 10,
    kSlotLocalFields = 11,
    kSlotAccountFields = 12,
    kSlotXqrnFields = 13,
};

// An inclusive run of field numbers. The first range of a list must set opening and the last must
// set closing, or the JSON text lacks its head or tail.
struct IdRange {
    int first;
    int last;
    bool opening;
    bool closing;
};

// Joins the ranges into one JSON object. Prefix "F", padded, with the single range 1 to 3 that
// both opens and closes gives {"fids":["F001","F002","F003"]}; unpadded with "P" the names are P1,
// P2, P3.
std::string BuildFieldList(const char* prefix, bool padded, std::initializer_list<IdRange> ranges) {
    std::string out;
    for (const auto& range : ranges) {
        if (range.opening) out += "{\"fids\":[";
        for (int n = range.first; n <= range.last; ++n) {
            char entry[32];
            std::snprintf(entry, sizeof entry, padded ? "%s%03d" : "%s%d", prefix, n);
            // The comma is left out just before the first id of the opening range, so a later
            // range starts with one and joins on to the range before it.
            if (!(range.opening && n == range.first)) out += ',';
            out += '"';
            out += entry;
            out += '"';
        }
        if (range.closing) out += "]}";
    }
    return out;
}

struct LocalNow {
    std::tm tm{};
    int milliseconds = 0;
    std::int64_t seconds = 0;  // local time as whole seconds, for differences
};

LocalNow ReadLocalNow() {
    const auto now = ::vexa::platform::CurrentClock().Now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    LocalNow out;
    // One conversion a second per thread: the message event asks on every message.
    thread_local std::time_t cachedTime = -1;
    thread_local std::tm cachedTm{};
    if (t != cachedTime) {
        localtime_r(&t, &cachedTm);
        cachedTime = t;
    }
    out.tm = cachedTm;
    // The remainder of the epoch milliseconds: a count ending in 4567 gives 567.
    out.milliseconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    // timegm may normalise the struct it is given, so it works on a copy. Reading local fields as
    // if they were UTC gives a number whose differences follow the wall clock: 09:00:00 to
    // 09:00:30 is 30.
    std::tm copy = out.tm;
    out.seconds = static_cast<std::int64_t>(timegm(&copy));
    return out;
}

// 04:29 is inside, 04:30 is outside.
bool EarlyMorning(const std::tm& t) {
    return t.tm_hour < 4 || (t.tm_hour == 4 && t.tm_min < 30);
}
bool Daytime(const std::tm& t) {
    return t.tm_hour >= 7;
}
// Despite the name, LocalWindow uses these hours from Monday to Friday. The gaps are 12:00 to
// 12:59 and 16:30 to 17:14, and nothing before 09:00 counts.
bool MondaySessions(const std::tm& t) {
    const int h = t.tm_hour, m = t.tm_min;
    return (h >= 9 && h <= 11) || (h >= 13 && h <= 15) || (h == 16 && m < 30) ||
           (h == 17 && m >= 15) || (h >= 18 && h <= 23);
}
bool Always(const std::tm&) {
    return true;
}
// tm_wday counts from Sunday as 0. Monday has no early-morning part, Saturday has nothing else,
// and Sunday is closed.
bool KorvWindow(const std::tm& t) {
    if (t.tm_wday == 1) return Daytime(t);
    if (t.tm_wday == 6) return EarlyMorning(t);
    if (t.tm_wday >= 2 && t.tm_wday <= 5) return EarlyMorning(t) || Daytime(t);
    return false;
}
// Same weekday pattern as KorvWindow, with the split sessions in place of the plain daytime test.
bool LocalWindow(const std::tm& t) {
    if (t.tm_wday == 1) return MondaySessions(t);
    if (t.tm_wday == 6) return EarlyMorning(t);
    if (t.tm_wday >= 2 && t.tm_wday <= 5) return EarlyMorning(t) || MondaySessions(t);
    return false;
}

// Ties a topic kind to its retry rule and to the slot whose field list is sent again on a retry.
struct RebookRow {
    int kind;
    RebookRule rule;
    std::size_t fieldSlot;
};

// A kind without a row here is never retried: RebookRuleFor returns null for it and ReBookContract
// passes it over.
constexpr RebookRow kRebookRows[] = {
    {kTopicLocalAccount, {10, 100, Always}, kSlotAccountFields},
    {kTopicForeignAccount, {10, 100, Always}, kSlotAccountFields},
    {kTopicXqrnFeed, {30, 30, Always}, kSlotXqrnFields},
    {kTopicLocalTime, {30, 30, Always}, kSlotTimeFields},
    {kTopicForeignTime, {30, 30, Always}, kSlotTimeFields},
    {kTopicKorvFeed, {30, 10, KorvWindow}, kSlotKorvFields},
    {kTopicLocalFeed, {30, 10, LocalWindow}, kSlotLocalFields},
    {kTopicUnused7, {30, 10, LocalWindow}, kSlotLocalFields},
    {kTopicIndexFeed, {30, 10, LocalWindow}, kSlotIndexFields},
};

const RebookRow* RowFor(int kind) {
    for (const auto& row : kRebookRows)
        if (row.kind == kind) return &row;
    return nullptr;
}

std::string Utf8(const std::wstring& text) {
    return ::vexa::platform::WideToUtf8(text);
}

// Looks for the library beside the program, or in the current directory if the program path has no
// slash. The handle goes out through the reference even when the symbol is not found, so the
// destructor can still close it.
QMXDllCreateClientFn LoadFactory(void*& library) {
    std::string folder = ::vexa::platform::ProgramPath();
    const auto cut = folder.rfind('/');
    folder = cut == std::string::npos ? std::string(".") : folder.substr(0, cut);
    // RTLD_NOW resolves the library's symbols during the load, so an unresolved one makes dlopen
    // fail here instead of surfacing at a later call.
    library = ::dlopen((folder + "/libQMXClientAPI.so").c_str(), RTLD_NOW);
    if (library == nullptr) return nullptr;
    return reinterpret_cast<QMXDllCreateClientFn>(::dlsym(library, "QMXDllCreateClient"));
}

template <typename T>
void ReleaseIf(T* object) {
    if (object != nullptr) object->Release();
}

}  // namespace

// The pointer leads into a constant table and stays valid for the life of the program; null means
// the kind has no retry rule.
const RebookRule* RebookRuleFor(int kind) {
    const auto* row = RowFor(kind);
    return row != nullptr ? &row->rule : nullptr;
}

ClientDelegator::ClientDelegator(ClientDelegatorHandler* handler, int context,
                                 IMessagingLog* logger, IContractLookup* contracts,
                                 Environment environment)
    : m_handler(handler),
      m_context(context),
      m_logger(logger),
      m_contracts(contracts),
      m_env(std::move(environment)) {
    // Each prefix ends in a backslash because topicKind compares it with the topic text up to and
    // including the last backslash.
    m_slots[kSlotLocalAccount] = "\\RealTime\\FUTADVNET\\";
    m_slots[kSlotForeignAccount] = "\\RealTime\\FFADVNET\\";
    m_slots[kSlotLocalFeed] = "\\RealTime\\HKFEFeed\\";
    m_slots[kSlotKorvFeed] = "\\RealTime\\KORVFeeder\\";
    m_slots[kSlotForeignOptionFeed] = "\\RealTime\\FOptFeed\\";
    m_slots[kSlotIndexFeed] = "\\RealTime\\MAINIndex\\";
    m_slots[kSlotXqrnFeed] = "\\RealTime\\XQRNFeed\\";
    m_slots[kSlotTimeFields] = "{\"fids\":[\"T\"]}";
    m_slots[kSlotKorvFields] = BuildFieldList(
        "F", true, {{1, 9, true, false}, {10, 89, false, false}, {100, 100, false, true}});
    // Same as the Korv list except that number 17 is left out.
    m_slots[kSlotForeignOptionFields] = BuildFieldList("F", true,
                                                       {{1, 9, true, false},
                                                        {10, 16, false, false},
                                                        {18, 89, false, false},
                                                        {100, 100, false, true}});
    // The index and local lists share these numbers but differ in naming: number 8 is F008 in the
    // first and P8 in the second.
    const std::initializer_list<IdRange> feedRanges = {
        {1, 6, true, false},      {8, 8, false, false},   {10, 17, false, false},
        {41, 42, false, false},   {47, 47, false, false}, {150, 193, false, false},
        {201, 207, false, false}, {400, 419, false, true}};
    m_slots[kSlotIndexFields] = BuildFieldList("F", true, feedRanges);
    m_slots[kSlotLocalFields] = BuildFieldList("P", false, feedRanges);
    m_slots[kSlotAccountFields] = "{\"fids\":[\"P1\"]}";
    m_slots[kSlotXqrnFields] =
        "{\"fids\":[\"FID05\",\"FID06\",\"FID07\",\"FID08\",\"FID13\",\"FID47\"]}";
}

ClientDelegator::~ClientDelegator() {
    QMXCPP::IQMXClient* client = nullptr;
    {
        // The pointer is taken out under the lock, so AcquireClient returns null from here on,
        // while the slow shutdown calls run without the lock.
        std::lock_guard<std::mutex> lock(m_clientMutex);
        std::swap(client, m_client);
    }
    if (client != nullptr) {
        // Set before Terminate so that messages arriving during shutdown are dropped and OnClose
        // does not report a lost connection.
        m_closing = true;
        client->Terminate();
        client->Release();
    }
    // Must come after the client's last use here, since the client's code lives in this library.
    // The handle is null when the environment supplied the factory.
    if (m_library != nullptr) ::dlclose(m_library);
}

// Returns a copy, because setLocalPrefix can replace a slot while other threads read it. An index
// past the end gives an empty string.
std::string ClientDelegator::slot(std::size_t index) const {
    std::lock_guard<std::mutex> lock(m_slotMutex);
    return index < m_slots.size() ? m_slots[index] : std::string();
}

// The prefix should end in a backslash, or topicKind will not match the topics built from it.
// Topics already built with an earlier prefix no longer match this slot.
void ClientDelegator::setLocalPrefix(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(m_slotMutex);
    m_slots[kSlotLocalAccount] = prefix;
}

void ClientDelegator::Plain(const std::string& text) {
    if (m_logger != nullptr) m_logger->plainLine("instance<" + m_instance + ">:[" + text + "]");
}

// The reference is added under the lock, so the destructor cannot drop the last one between the
// read and the AddRef. The caller must release a non-null result.
QMXCPP::IQMXClient* ClientDelegator::AcquireClient() const {
    std::lock_guard<std::mutex> lock(m_clientMutex);
    if (m_client != nullptr) m_client->AddRef();
    return m_client;
}

// ---- start and stop ----

void ClientDelegator::initialize(const std::string& server, const std::string& instance,
                                 const std::string& transport, bool extraSwitch,
                                 const std::string& localPrefix) {
    // Set first, because Plain puts the instance name in front of each line it logs.
    m_instance = instance;
    Plain("debug qmx Initialize");
    setLocalPrefix(localPrefix);
    Plain("Connect to QMX Server");
    // A factory from the environment takes precedence; the shared library is loaded when there is
    // none.
    QMXDllCreateClientFn create = m_env.createClient;
    if (create == nullptr) create = LoadFactory(m_library);
    QMXCPP::IQMXClient* client = create != nullptr ? create(this, 1) : nullptr;
    if (client == nullptr) {
        Plain("failed to initialize");
        Plain("Run.false");
        return;
    }
    {
        // m_client takes over the reference that came from the factory, and a client left from an
        // earlier call is released.
        std::lock_guard<std::mutex> lock(m_clientMutex);
        ReleaseIf(m_client);
        m_client = client;
    }
    client->Start();
    if (auto* config = client->Configuration()) {
        // The comparison is exact, so "tcp" in lower case gives 0.
        config->SetUseTcp(transport == "TCP" ? 1 : 0);
        config->SetInstanceName(instance.c_str());
        config->SetServerAddress(server.c_str());
        std::string password = m_env.password ? m_env.password() : kDefaultMessagingPassword;
        config->SetPassword(password.c_str());
        std::fill(password.begin(), password.end(), '\0');
        config->SetAutoReconnect(1);
        config->SetRestoreSubscriptions(1);
        // The caller does not wait for the broker: the link keeps trying, the open event tells.
        config->SetOpenTimeoutMs(0);
        if (extraSwitch) config->SetUseTls(1);
        config->Release();
    }
    // A null result means the open was accepted, not that the link is up. With a timeout of 0 the
    // log can read "Server is NOT opened" and then "Run.true".
    QMXCPP::IQMXError* error = client->Open();
    if (error == nullptr) {
        m_opened = true;
        Plain(client->IsOpen() ? "Server is opened" : "Server is NOT opened");
    } else {
        Plain("failed to initialize");
        error->Release();
    }
    Plain(m_opened ? "Run.true" : "Run.false");
}

void ClientDelegator::Close(bool closing) {
    Plain("Close");
    // With closing false, OnClose still tells the handler that the connection went down and
    // OnMessage keeps delivering; with true, both stay quiet.
    m_closing = closing;
    QMXCPP::IQMXClient* client = AcquireClient();
    try {
        if (client != nullptr && m_opened && client->IsOpen()) {
            if (closing) {
                // Flag 0 is the cancel flag, as in doSubRequest. The cancel has to be submitted
                // before Close, while the link is still open.
                ReleaseIf(client->Request("*", 0, ""));
                ReleaseIf(client->Submit());
            }
            client->Close();
            client->Terminate();
            Plain("QMX->Close,Terminate");
        }
    } catch (...) {
    }
    // Placed after the catch so that the reference from AcquireClient is given back even if a
    // library call threw. m_client keeps its own reference.
    ReleaseIf(client);
}

// ---- events ----

void ClientDelegator::OnOpen(QMXCPP::IQMXClient* client, int) {
    // Each event handler here owns the references passed to it and must release them on every path
    // out.
    Plain("OnOpen");
    if (m_handler != nullptr) m_handler->onConnectionState(m_context, true);
    {
        // Each remembered topic becomes pending again with a fresh retry count. A data message
        // then clears its topic through StatusStep, and what stays silent past its interval is
        // requested again by ReBookContract.
        const std::int64_t now = ReadLocalNow().seconds;
        std::lock_guard<std::mutex> lock(m_retryMutex);
        m_pending.clear();
        for (const auto& [topic, kind] : m_subscribed)
            m_pending[topic] = std::make_shared<TopicRetryDesc>(TopicRetryDesc{kind, now, 0});
    }
    // Set after the pending map is refilled, because ReBookContract does nothing until it sees
    // this flag.
    m_connected = true;
    ReleaseIf(client);
}

void ClientDelegator::OnState(QMXCPP::IQMXClient* client, int) {
    ReleaseIf(client);
}

void ClientDelegator::OnOther(QMXCPP::IQMXClient* client, QMXCPP::IQMXUnknown* object) {
    ReleaseIf(object);
    ReleaseIf(client);
}

void ClientDelegator::OnClose(QMXCPP::IQMXClient* client, QMXCPP::IQMXError* error) {
    Plain("OnClose");
    // The exchange lets a run of close events report the loss once; the next report needs another
    // OnOpen first.
    if (!m_closing && m_connected.exchange(false) && m_handler != nullptr)
        m_handler->onConnectionState(m_context, false);
    ReleaseIf(error);
    ReleaseIf(client);
}

// Moves a topic into or out of the pending map by the outcome of its latest message. Topics that
// are not subscribed are not added.
void ClientDelegator::StatusStep(const std::string& topic, bool failed) {
    if (failed) {
        std::wstring code;
        int kind = 0;
        topicKind(topic, code, kind);
        // This kind has no row in kRebookRows, so a pending entry for it would never be retried or
        // dropped.
        if (kind == kTopicOther) return;
        const std::int64_t now = ReadLocalNow().seconds;
        std::lock_guard<std::mutex> lock(m_retryMutex);
        // An entry already pending keeps its stamp and count; resetting them on each failure would
        // keep the topic from ever reaching its retry limit.
        if (m_subscribed.count(topic) != 0 && m_pending.count(topic) == 0)
            m_pending[topic] = std::make_shared<TopicRetryDesc>(TopicRetryDesc{kind, now, 0});
    } else {
        std::lock_guard<std::mutex> lock(m_retryMutex);
        if (!m_pending.empty()) m_pending.erase(topic);
    }
}

void ClientDelegator::OnMessage(QMXCPP::IQMXClient* client, QMXCPP::IQMXMessage* message) {
    if (m_closing || message == nullptr) {
        ReleaseIf(message);
        ReleaseIf(client);
        return;
    }
    // A message without a status object keeps code 0 and so counts as failed.
    int code = 0;
    if (auto* status = message->Status()) {
        code = status->Code();
        status->Release();
    }
    const std::string topic = message->Topic() != nullptr ? message->Topic() : "";
    StatusStep(topic, code != kStatusData);

    for (QMXCPP::IQMXMessageItem* item = message->FirstItem(); item != nullptr;
         item = message->NextItem()) {
        {
            // Items are counted before their type and kind are checked, so the statistics include
            // items that never reach the handler.
            std::lock_guard<std::mutex> lock(m_statsMutex);
            ++m_itemsThisMinute;
            ++m_itemsTotal;
            m_lastTopic = topic;
        }
        // The first item of another type ends the loop, and the items after it are not read.
        if (item->Type() != 2) {
            item->Release();
            break;
        }
        TopicUpdate update;
        int kind = 0;
        topicKind(topic, update.code, kind);
        // Time messages have done their work by now: StatusStep has cleared or marked the topic,
        // and the item has been counted.
        if (kind == 0 || kind == kTopicLocalTime || kind == kTopicForeignTime) {
            item->Release();
            continue;
        }
        // Taken per item, so a message with three items uses three numbers of its topic.
        update.sequence = nextSequence(topic);
        const auto table = FieldPairsForKind(kind);
        const bool account = kind == kTopicLocalAccount || kind == kTopicForeignAccount;
        if (auto* fields = item->Fields()) {
            for (fields->Rewind(); !fields->AtEnd(); fields->Next()) {
                // Built from pointer and length, so the text need not end in a zero byte.
                std::string name(fields->NameData(), fields->NameLength());
                std::string value(fields->ValueData(), fields->ValueLength());
                if (account) {
                    if (m_logger != nullptr)
                        m_logger->broadcastLine("Info", m_instance, LogValue(value));
                } else {
                    // The result becomes a new string before name is overwritten, which matters if
                    // it refers to name's own characters.
                    name = std::string(TranslateFieldName(table, name));
                }
                // names and values grow together, so the same index in both belongs to one field.
                update.names.push_back(std::move(name));
                update.values.push_back(std::move(value));
            }
            fields->Release();
        }
        item->Release();
        if (m_handler != nullptr) m_handler->onData(m_context, kind, topic, update);
    }

    const LocalNow now = ReadLocalNow();
    std::string lastTopic, time;
    std::int64_t incr = 0, total = 0;
    bool write = false;
    {
        std::lock_guard<std::mutex> lock(m_statsMutex);
        // The status line is driven by messages: the first one to arrive in a new minute writes
        // it, and a quiet period writes none. incr covers the items counted since the previous
        // line.
        if (now.tm.tm_min != m_lastMinute) {
            m_lastMinute = now.tm.tm_min;
            char text[64];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d",
                          now.tm.tm_year + 1900, now.tm.tm_mon + 1, now.tm.tm_mday, now.tm.tm_hour,
                          now.tm.tm_min, now.tm.tm_sec, now.milliseconds);
            time = text;
            lastTopic = m_lastTopic;
            incr = m_itemsThisMinute;
            total = m_itemsTotal;
            m_itemsThisMinute = 0;
            write = true;
        }
    }
    // Logging happens outside the lock, so a slow logger does not hold up the counters.
    if (write && m_logger != nullptr)
        m_logger->statusLine("Info", m_instance, LogValue(lastTopic), time, incr, total);
    message->Release();
    ReleaseIf(client);
}

// ---- requests ----

void ClientDelegator::doSubRequest(const std::string& topic, const std::string& fields,
                                   SubRequestBatch& batch, LogTopics& line) {
    // The topic is logged before the request is tried, so the line also lists topics whose request
    // failed or had no client.
    line.emplace_back(topic, fields);
    QMXCPP::IQMXClient* client = AcquireClient();
    if (client != nullptr) {
        if (auto* error = client->Request(topic.c_str(), batch.subscribe ? 1 : 0, fields.c_str())) {
            Plain((batch.subscribe ? "doSubRequest subs failed:" : "doSubRequest cancel failed:") +
                  topic);
            error->Release();
        }
    }
    // Counted even without a client or after an error, because the end of the batch is found by
    // comparing count with size. A size larger than the number of calls means the final submit
    // here never happens.
    ++batch.count;
    const bool last = batch.count == batch.size;
    if (last || batch.count % kRequestsPerSubmit == 0) {
        if (client != nullptr) {
            if (auto* error = client->Submit()) {
                Plain("doSubRequest SubmitRequest failed, last topic:" + topic);
                error->Release();
            }
        }
        // The pause separates the parts of a long batch; after the last part there is nothing to
        // wait for.
        if (!last) {
            if (m_env.pause)
                m_env.pause(kSubmitPause);
            else
                std::this_thread::sleep_for(kSubmitPause);
        }
    }
    ReleaseIf(client);
    // A subscription is remembered even if its request failed, so the next OnOpen makes it
    // pending. A cancel forgets the topic in both maps, or ReBookContract could subscribe it
    // again. Retries pass remember as false, since their topics are already in m_subscribed.
    if (batch.remember) {
        std::wstring code;
        int kind = 0;
        // Worked out before the retry lock is taken, because topicKind takes the code and slot
        // locks.
        if (batch.subscribe) topicKind(topic, code, kind);
        std::lock_guard<std::mutex> lock(m_retryMutex);
        if (batch.subscribe) {
            m_subscribed.emplace(topic, kind);
        } else {
            m_subscribed.erase(topic);
            m_pending.erase(topic);
        }
    }
}

void ClientDelegator::AccountRequest(const char* action, const std::string& topic, bool subscribe,
                                     const std::string& fields) {
    LogTopics line;
    // A size of 1 makes doSubRequest submit at once.
    SubRequestBatch batch{subscribe, true, 1, 0};
    doSubRequest(topic, fields, batch, line);
    if (m_logger != nullptr) m_logger->messagingLine(1, "info", action, m_instance, line);
}

void ClientDelegator::AddAccount(const std::wstring& account, bool local) {
    AccountRequest("AddAccount",
                   slot(local ? kSlotLocalAccount : kSlotForeignAccount) + Utf8(account), true,
                   slot(kSlotAccountFields));
}

void ClientDelegator::RemoveAccount(const std::wstring& account, bool local) {
    AccountRequest("RemoveAccount",
                   slot(local ? kSlotLocalAccount : kSlotForeignAccount) + Utf8(account), false,
                   "");
}

// The topic is an account prefix followed by TIME, for example \RealTime\FFADVNET\TIME; topicKind
// recognises it by that last part.
void ClientDelegator::AddServerTime(bool local) {
    AccountRequest("AddServerTime", slot(local ? kSlotLocalAccount : kSlotForeignAccount) + "TIME",
                   true, slot(kSlotTimeFields));
}

// force requests the topic even though another owner already holds it.
void ClientDelegator::AddSingleContract(const std::wstring& code, const std::wstring& owner,
                                        bool force) {
    AddContracts({code}, owner, "AddSingleContract", force);
}

void ClientDelegator::AddMultipleContracts(const std::vector<std::wstring>& codes,
                                           const std::wstring& owner) {
    AddContracts(codes, owner, "AddMultipleContracts", false);
}

void ClientDelegator::RemoveSingleContract(const std::wstring& code, const std::wstring& owner) {
    RemoveContracts({code}, owner, "RemoveSingleContract");
}

void ClientDelegator::RemoveMultipleContracts(const std::vector<std::wstring>& codes,
                                              const std::wstring& owner) {
    RemoveContracts(codes, owner, "RemoveMultipleContracts");
}

// Replaces the owner's whole set instead of adding to it. If a sole owner holds A and B and asks
// for B and C, A is cancelled, C is subscribed, and B lands in both lists and is left alone.
void ClientDelegator::AddContracts(const std::vector<std::wstring>& codes,
                                   const std::wstring& ownerWide, const char* action, bool force) {
    const std::string owner = Utf8(ownerWide);
    std::vector<TopicFields> added;
    for (const auto& code : codes) {
        std::string topic, fields;
        if (topicOfCode(code, topic, fields)) {
            registerCounter(topic);
            added.emplace_back(std::move(topic), std::move(fields));
        } else {
            Plain("AddContracts invalidate topic:[" + Utf8(code) + "]");
        }
    }
    // When no code is valid, the owner's earlier topics stay as they were.
    if (added.empty()) {
        if (m_logger != nullptr) m_logger->messagingLine(0, "info", action, m_instance, {});
        return;
    }
    std::vector<TopicFields> unsubscribe, subscribe;
    {
        // The owner maps are decided under their lock; the requests go out after it.
        std::lock_guard<std::mutex> lock(m_ownerMutex);
        std::vector<TopicFields> old;
        auto [entry, inserted] = m_ownerTopics.try_emplace(owner, added);
        if (!inserted) old = std::exchange(entry->second, added);
        for (const auto& [topic, fields] : old) {
            const auto it = m_topicOwners.find(topic);
            if (it == m_topicOwners.end()) continue;
            auto& owners = it->second;
            const auto mine = std::find_if(owners.begin(), owners.end(),
                                           [&](const TopicFields& o) { return o.first == owner; });
            if (mine == owners.end()) continue;
            // Removes one entry per listed topic. A code given twice adds the owner twice and is
            // also stored twice in the owner's list, so the release balances.
            owners.erase(mine);
            // The topic keeps its map entry with an empty owner list, which the step below treats
            // as having no subscription.
            if (owners.empty()) unsubscribe.emplace_back(topic, fields);
        }
        for (const auto& [topic, fields] : added) {
            const auto it = m_topicOwners.find(topic);
            if (it == m_topicOwners.end()) {
                subscribe.emplace_back(topic, fields);
                m_topicOwners[topic] = {{owner, fields}};
            } else {
                // Further owners share the existing subscription; a request is needed when nobody
                // held the topic or the caller forces one.
                if (it->second.empty() || force) subscribe.emplace_back(topic, fields);
                it->second.emplace_back(owner, fields);
            }
        }
    }
    auto listed = [](const std::vector<TopicFields>& list, const std::string& topic) {
        return std::any_of(list.begin(), list.end(),
                           [&](const TopicFields& e) { return e.first == topic; });
    };
    auto send = [&](const std::vector<TopicFields>& list, const std::vector<TopicFields>& other,
                    bool subscribing, const char* lineAction) {
        if (list.empty()) return;
        LogTopics line;
        SubRequestBatch batch{subscribing, true, static_cast<unsigned>(list.size()), 0};
        QMXCPP::IQMXClient* client = nullptr;
        for (const auto& [topic, fields] : list) {
            // Skipped topics still count towards the batch size, so that the last real request can
            // be recognised.
            if (listed(other, topic))
                ++batch.count;  // released and taken again: leave it subscribed
            else
                doSubRequest(topic, fields, batch, line);
        }
        // If the last topic of the list was skipped, doSubRequest never saw the end of the batch
        // and left requests queued. This submit sends them.
        client = AcquireClient();
        if (client != nullptr) {
            ReleaseIf(client->Submit());
            client->Release();
        }
        if (m_logger != nullptr) m_logger->messagingLine(0, "info", lineAction, m_instance, line);
    };
    // Cancels go out before the new subscriptions.
    send(unsubscribe, subscribe, false, "UnSubscribeMultiple");
    send(subscribe, unsubscribe, true, "SubscribeMultiple");
    if (m_logger != nullptr) m_logger->messagingLine(0, "info", action, m_instance, {});
}

// The codes serve as a check: with at least one valid code, everything the owner holds is
// released, whether or not it is listed. With none, nothing changes.
void ClientDelegator::RemoveContracts(const std::vector<std::wstring>& codes,
                                      const std::wstring& ownerWide, const char* action) {
    const std::string owner = Utf8(ownerWide);
    int valid = 0;
    for (const auto& code : codes) {
        std::string topic, fields;
        if (topicOfCode(code, topic, fields))
            ++valid;
        else
            Plain("RemoveContracts invalidate topic:[" + Utf8(code) + "]");
    }
    LogTopics line;
    if (valid > 0) {
        std::vector<TopicFields> unsubscribe;
        {
            std::lock_guard<std::mutex> lock(m_ownerMutex);
            const auto entry = m_ownerTopics.find(owner);
            if (entry != m_ownerTopics.end()) {
                // The owner stays in the map with an empty list, so a second removal finds nothing
                // to release.
                const auto taken = std::exchange(entry->second, {});
                for (const auto& [topic, fields] : taken) {
                    const auto it = m_topicOwners.find(topic);
                    if (it == m_topicOwners.end()) continue;
                    auto& owners = it->second;
                    const auto mine =
                        std::find_if(owners.begin(), owners.end(),
                                     [&](const TopicFields& o) { return o.first == owner; });
                    if (mine == owners.end()) continue;
                    owners.erase(mine);
                    // Topics that still have another owner stay subscribed.
                    if (owners.empty()) unsubscribe.emplace_back(topic, fields);
                }
            }
        }
        SubRequestBatch batch{false, true, static_cast<unsigned>(unsubscribe.size()), 0};
        for (const auto& [topic, fields] : unsubscribe) doSubRequest(topic, fields, batch, line);
    }
    if (m_logger != nullptr) m_logger->messagingLine(0, "info", action, m_instance, line);
}

// Requests pending topics again when their kind's window is open and their interval has passed. It
// has no timer of its own, so the caller sets how often the check is made.
void ClientDelegator::ReBookContract() {
    std::vector<std::pair<std::string, int>> due;
    {
        // Decided under the retry lock; the requests go out after it is released,
        // so the library's message event never waits on a request in progress.
        std::lock_guard<std::mutex> lock(m_retryMutex);
        if (!m_connected) return;
        const LocalNow now = ReadLocalNow();
        // No retries on Sunday, even for kinds whose window function accepts any time.
        if (now.tm.tm_wday == 0) return;
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            auto& desc = *it->second;
            const RebookRule* rule = RebookRuleFor(desc.kind);
            if (rule == nullptr || !rule->inWindow(now.tm) ||
                now.seconds - desc.stampSeconds < rule->intervalSeconds) {
                ++it;
                continue;
            }
            // The count rises before the test, so a limit of 3 allows three requests and the
            // fourth due visit drops the topic. It leaves m_subscribed too, so a reconnect does
            // not bring it back.
            if (++desc.retries > rule->retryLimit) {
                m_subscribed.erase(it->first);
                it = m_pending.erase(it);
                continue;
            }
            // Restarting the interval here spaces the next attempt from this one, not from the
            // first failure.
            desc.stampSeconds = now.seconds;
            due.emplace_back(it->first, desc.kind);
            ++it;
        }
    }
    if (due.empty()) return;
    LogTopics line;
    SubRequestBatch batch{true, false, static_cast<unsigned>(due.size()), 0};
    for (const auto& [topic, kind] : due) {
        // Never null here: a topic is due only if RebookRuleFor found a row for the same kind.
        const auto* row = RowFor(kind);
        doSubRequest(topic, slot(row->fieldSlot), batch, line);
    }
    if (m_logger != nullptr) m_logger->messagingLine(0, "info", "ReBookContract", m_instance, line);
}

// ---- topics ----

bool ClientDelegator::topicOfCode(const std::wstring& code, std::string& topic,
                                  std::string& fields) {
    // Each successful path ends here, so the topic's code is recorded before any message for it
    // needs translating back in topicKind.
    auto found = [&](std::string t, std::size_t fieldSlot) {
        topic = std::move(t);
        fields = slot(fieldSlot);
        recordCode(topic, code);
        return true;
    };
    if (code == L"HSI_INDEX" || code == L"HHI_INDEX" || code == L"HTI_INDEX")
        return found(slot(kSlotIndexFeed) + Utf8(code), kSlotIndexFields);
    // Also guarantees that the substr calls below start inside the text.
    if (code.size() < 5) return false;
    const std::wstring head = code.substr(0, 3);
    // HSIZ5 ends in "Z5", which is not a number, and goes to the local feed. HSI25 ends in a
    // number and is left to the contract lookup.
    if (!ParseIntText(std::wstring_view(code).substr(code.size() - 2)).has_value() &&
        (head == L"HSI" || head == L"HHI" || head == L"HTI" || head == L"MCH" || head == L"MHI"))
        return found(slot(kSlotLocalFeed) + Utf8(code), kSlotLocalFields);
    if (code == L"CNHHK") return found(slot(kSlotXqrnFeed) + Utf8(code), kSlotXqrnFields);
    if (m_contracts == nullptr) return false;
    const auto contract = m_contracts->findContract(code);
    if (!contract) return false;
    std::shared_ptr<entity::CommodityInfo> commodity;
    std::shared_ptr<entity::ForeignOptionsInfo> option;
    std::wstring feedCode, exchange;
    bool spread = false;
    {
        // The fields are copied under the contract's lock and the linked records are locked later,
        // so two record locks are never held together.
        RecordReadLock lock(contract->lock);
        commodity = contract->commodity;
        option = contract->optionInfo;
        feedCode = contract->feedCode;
        exchange = contract->exchangeCode;
        spread = contract->spread;
    }
    bool local = false;
    if (commodity) {
        RecordReadLock lock(commodity->lock);
        local = commodity->local;
    }
    if (local) return found(slot(kSlotLocalFeed) + Utf8(code), kSlotLocalFields);
    if (option) {
        std::wstring folder;
        {
            RecordReadLock lock(option->lock);
            folder = option->feedFolder;
        }
        // An option's topic uses the folder and feed code from its records, not the code that was
        // passed in.
        return found("\\RealTime\\" + Utf8(folder) + "\\" + Utf8(feedCode),
                     kSlotForeignOptionFields);
    }
    // A spread loses its first slash: exchange "XX" with code "AB/CD" gives "XXABCDR" after the
    // prefix.
    std::wstring joined = code;
    if (spread) {
        const auto slash = joined.find(L'/');
        if (slash != std::wstring::npos) joined.erase(slash, 1);
    }
    return found(slot(kSlotKorvFeed) + Utf8(exchange + joined + L"R"), kSlotKorvFields);
}

void ClientDelegator::topicKind(const std::string& topic, std::wstring& code, int& kind) {
    const auto cut = topic.rfind('\\');
    const std::string prefix = cut == std::string::npos ? std::string() : topic.substr(0, cut + 1);
    const std::string last = cut == std::string::npos ? topic : topic.substr(cut + 1);
    // A time topic leaves code untouched, and any prefix other than the foreign account one counts
    // as local time.
    if (last == "TIME") {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        kind = prefix == m_slots[kSlotForeignAccount] ? kTopicForeignTime : kTopicLocalTime;
        return;
    }
    // Called before the slot lock is taken, since it takes the code lock. For a topic that was
    // never recorded, such as an account, code stays as the caller passed it.
    codeOfTopic(topic, code);
    std::lock_guard<std::mutex> lock(m_slotMutex);
    const auto& slots = m_slots;
    // The empty check stops a topic without a backslash from matching a local prefix that was set
    // to empty.
    if (!slots[kSlotLocalAccount].empty() && prefix == slots[kSlotLocalAccount])
        kind = kTopicLocalAccount;
    else if (prefix == slots[kSlotForeignAccount])
        kind = kTopicForeignAccount;
    else if (prefix == slots[kSlotLocalFeed])
        kind = kTopicLocalFeed;
    else if (prefix == slots[kSlotIndexFeed])
        kind = kTopicIndexFeed;
    else if (prefix == slots[kSlotXqrnFeed])
        kind = kTopicXqrnFeed;
    else if (prefix == slots[kSlotKorvFeed])
        kind = kTopicKorvFeed;
    else
        kind = kTopicOther;
}

// On false, code is left unchanged.
bool ClientDelegator::codeOfTopic(const std::string& topic, std::wstring& code) {
    std::lock_guard<std::mutex> lock(m_codeMutex);
    const auto it = m_topicCodes.find(topic);
    if (it == m_topicCodes.end()) return false;
    code = it->second;
    return true;
}

void ClientDelegator::recordCode(const std::string& topic, const std::wstring& code) {
    std::lock_guard<std::mutex> lock(m_codeMutex);
    m_topicCodes[topic] = code;
}

// emplace leaves an existing counter alone, so a contract that is added again continues its
// numbering.
void ClientDelegator::registerCounter(const std::string& topic) {
    std::lock_guard<std::mutex> lock(m_counterMutex);
    m_topicCounters.emplace(topic, 1);
}

// The counter starts at 1 and is raised before it is returned, so a topic's first update gets 2. A
// result of 0 means the topic was never registered, as with accounts.
std::int64_t ClientDelegator::nextSequence(const std::string& topic) {
    std::lock_guard<std::mutex> lock(m_counterMutex);
    const auto it = m_topicCounters.find(topic);
    return it == m_topicCounters.end() ? 0 : ++it->second;
}

// ---- read-outs ----

std::vector<std::string> ClientDelegator::subscribedTopics() const {
    // Sorted, so the result does not depend on the order of the map.
    std::lock_guard<std::mutex> lock(m_retryMutex);
    std::vector<std::string> out;
    for (const auto& [topic, kind] : m_subscribed) out.push_back(topic);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> ClientDelegator::pendingTopics() const {
    std::lock_guard<std::mutex> lock(m_retryMutex);
    std::vector<std::string> out;
    for (const auto& [topic, desc] : m_pending) out.push_back(topic);
    std::sort(out.begin(), out.end());
    return out;
}

// -1 means the topic is not pending, while 0 means it is pending and has not been retried yet.
int ClientDelegator::pendingRetries(const std::string& topic) const {
    std::lock_guard<std::mutex> lock(m_retryMutex);
    const auto it = m_pending.find(topic);
    return it == m_pending.end() ? -1 : it->second->retries;
}

// An unknown owner and one whose topics were all released both give an empty list.
std::vector<ClientDelegator::TopicFields> ClientDelegator::ownerTopics(
    const std::string& owner) const {
    std::lock_guard<std::mutex> lock(m_ownerMutex);
    const auto it = m_ownerTopics.find(owner);
    return it == m_ownerTopics.end() ? std::vector<TopicFields>{} : it->second;
}

// Lists owners in the order they took the topic; one that asked for it twice in a single call
// appears twice.
std::vector<std::string> ClientDelegator::topicOwners(const std::string& topic) const {
    std::lock_guard<std::mutex> lock(m_ownerMutex);
    std::vector<std::string> out;
    const auto it = m_topicOwners.find(topic);
    if (it != m_topicOwners.end())
        for (const auto& [owner, fields] : it->second) out.push_back(owner);
    return out;
}

}  // namespace dorvane::vexa::api
