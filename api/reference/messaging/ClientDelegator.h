#pragma once
// The only code that talks to the messaging client library: opens the client,
// subscribes topics on behalf of their owners, re-subscribes silent topics,
// and hands every received item, classified and translated, to its handler.

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/reference/messaging/MessagingTypes.h"
#include "qmx/QMXClientAPI.h"

namespace dorvane::vexa::api {

// Used when the settings file holds no messaging password.
inline constexpr const char* kDefaultMessagingPassword = "vxq";

// Seams the tests and the agent's wiring replace.
struct MessagingEnvironment {
    QMXDllCreateClientFn createClient = nullptr;  // null: load libQMXClientAPI.so beside us
    std::function<std::string()> password;         // the settings' messaging password; null: default
    std::function<void(std::chrono::milliseconds)> pause;  // null: sleep
};

struct SubRequestBatch {
    bool subscribe = false;
    bool remember = false;
    unsigned size = 0;
    unsigned count = 0;
};

// Re-subscription rules of one topic kind: interval, retry limit and the local
// times at which a retry may go out.
struct RebookRule {
    int intervalSeconds;
    int retryLimit;
    bool (*inWindow)(const std::tm& local);
};
// Null for kinds that are never re-subscribed.
const RebookRule* RebookRuleFor(int kind);

class ClientDelegator final : public QMXCPP::QMXClientEvents {
public:
    using TopicFields = std::pair<std::string, std::string>;  // topic, field list

    using Environment = MessagingEnvironment;

    ClientDelegator(ClientDelegatorHandler* handler, int context, IMessagingLog* logger,
                    IContractLookup* contracts, Environment environment = {});
    ~ClientDelegator();
    ClientDelegator(const ClientDelegator&) = delete;
    ClientDelegator& operator=(const ClientDelegator&) = delete;

    void initialize(const std::string& server, const std::string& instance,
                    const std::string& transport, bool extraSwitch, const std::string& localPrefix);
    void Close(bool closing);

    void AddAccount(const std::wstring& account, bool local);
    void RemoveAccount(const std::wstring& account, bool local);
    void AddServerTime(bool local);
    void AddSingleContract(const std::wstring& code, const std::wstring& owner, bool force);
    void AddMultipleContracts(const std::vector<std::wstring>& codes, const std::wstring& owner);
    void RemoveSingleContract(const std::wstring& code, const std::wstring& owner);
    void RemoveMultipleContracts(const std::vector<std::wstring>& codes, const std::wstring& owner);
    void ReBookContract();
    void setLocalPrefix(const std::string& prefix);

    // Topics, field lists and translation.
    bool topicOfCode(const std::wstring& code, std::string& topic, std::string& fields);
    void topicKind(const std::string& topic, std::wstring& code, int& kind);
    bool codeOfTopic(const std::string& topic, std::wstring& code);
    void recordCode(const std::string& topic, const std::wstring& code);
    void registerCounter(const std::string& topic);
    std::int64_t nextSequence(const std::string& topic);
    std::string slot(std::size_t index) const;

    // Library events.
    void OnNotify(int, int, int, int) override {}
    void OnOpen(QMXCPP::IQMXClient* client, int unused) override;
    void OnState(QMXCPP::IQMXClient* client, int) override;
    void OnMessage(QMXCPP::IQMXClient* client, QMXCPP::IQMXMessage* message) override;
    void OnClose(QMXCPP::IQMXClient* client, QMXCPP::IQMXError* error) override;
    void OnOther(QMXCPP::IQMXClient* client, QMXCPP::IQMXUnknown* object) override;

    // Read-outs for tests and diagnostics.
    bool opened() const { return m_opened.load(); }
    bool connected() const { return m_connected.load(); }
    std::vector<std::string> subscribedTopics() const;
    std::vector<std::string> pendingTopics() const;
    int pendingRetries(const std::string& topic) const;
    std::vector<TopicFields> ownerTopics(const std::string& owner) const;
    std::vector<std::string> topicOwners(const std::string& topic) const;

private:
    struct TopicRetryDesc {
        int kind = 0;
        std::int64_t stampSeconds = 0;  // local time, whole seconds
        int retries = 0;
    };
    using LogTopics = std::vector<TopicFields>;

    void AddContracts(const std::vector<std::wstring>& codes, const std::wstring& owner,
                      const char* action, bool force);
    void RemoveContracts(const std::vector<std::wstring>& codes, const std::wstring& owner,
                         const char* action);
    void doSubRequest(const std::string& topic, const std::string& fields, SubRequestBatch& batch,
                      LogTopics& line);
    void AccountRequest(const char* action, const std::string& topic, bool subscribe,
                        const std::string& fields);
    void Plain(const std::string& text);
    void StatusStep(const std::string& topic, bool failed);
    QMXCPP::IQMXClient* AcquireClient() const;

    ClientDelegatorHandler* m_handler;
    int m_context;
    IMessagingLog* m_logger;
    IContractLookup* m_contracts;
    Environment m_env;
    void* m_library = nullptr;

    mutable std::mutex m_clientMutex;  // the pointer only; never held across a call
    QMXCPP::IQMXClient* m_client = nullptr;

    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_connected{false};
    std::string m_instance;  // written by initialize before any event

    mutable std::mutex m_retryMutex;
    std::unordered_map<std::string, int> m_subscribed;
    std::unordered_map<std::string, std::shared_ptr<TopicRetryDesc>> m_pending;

    mutable std::mutex m_codeMutex;
    std::unordered_map<std::string, std::wstring> m_topicCodes;
    mutable std::mutex m_counterMutex;
    std::unordered_map<std::string, std::int64_t> m_topicCounters;

    mutable std::mutex m_slotMutex;  // slot 0 changes at run time
    std::array<std::string, 14> m_slots;

    std::mutex m_statsMutex;
    std::int64_t m_itemsThisMinute = 0;
    std::int64_t m_itemsTotal = 0;
    int m_lastMinute = 60;
    std::string m_lastTopic = "TIME";

    mutable std::mutex m_ownerMutex;
    std::unordered_map<std::string, std::vector<TopicFields>> m_ownerTopics;
    std::unordered_map<std::string, std::vector<TopicFields>> m_topicOwners;
};

}  // namespace dorvane::vexa::api
