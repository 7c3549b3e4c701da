#pragma once
// Records and seams shared by the messaging delegate, the subscription
// processor and the price store.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dorvane::vexa::api {

namespace entity {
struct ContractInfo;
}

// One received data item: the contract code recorded for its topic, the
// topic's receive counter, and its fields (names already translated).
struct TopicUpdate {
    std::wstring code;
    std::int64_t sequence = 0;
    std::vector<std::string> names;
    std::vector<std::string> values;
};

// Topic kinds of received topics.
enum TopicKind : int {
    kTopicLocalTime = 1,
    kTopicForeignTime = 2,
    kTopicLocalAccount = 3,
    kTopicForeignAccount = 4,
    kTopicLocalFeed = 5,
    kTopicKorvFeed = 6,
    kTopicUnused7 = 7,
    kTopicOther = 8,
    kTopicIndexFeed = 9,
    kTopicXqrnFeed = 10,
};

class ClientDelegatorHandler {
public:
    virtual void onConnectionState(int context, bool open) {}
    virtual void onData(int context, int kind, const std::string& topic, const TopicUpdate& update) {}

protected:
    ~ClientDelegatorHandler() = default;
};

// Contract look-ups of the reference store.
class IContractLookup {
public:
    // Foreign contracts first, then local ones; null when unknown.
    virtual std::shared_ptr<entity::ContractInfo> findContract(const std::wstring& code) = 0;
    // The agent's contract query; null when unknown.
    virtual std::shared_ptr<entity::ContractInfo> getContract(const std::wstring& code) = 0;

protected:
    ~IContractLookup() = default;
};

// The lines the messaging client writes through the agent's logger (source "QMX").
class IMessagingLog {
public:
    virtual void plainLine(const std::string& text) = 0;
    virtual void broadcastLine(const char* level, const std::string& instance,
                               const std::string& text) = 0;
    virtual void statusLine(const char* level, const std::string& instance,
                            const std::string& lastTopic, const std::string& time,
                            std::int64_t incr, std::int64_t total) = 0;
    // form 1: one topic with its field list; form 0: topics grouped by feed.
    virtual void messagingLine(int form, const char* level, const char* action,
                               const std::string& instance,
                               const std::vector<std::pair<std::string, std::string>>& topics) = 0;

protected:
    ~IMessagingLog() = default;
};

}  // namespace dorvane::vexa::api
