#pragma once
// The work thread of the link: a single-thread dispatcher that owns the IO manager, the current
// endpoint and the gateway address. Its thread makes the connection when it starts, performs
// every send and runs the IO manager's events. Every request builder is one of its methods,
// expanded from the request catalogue; each builds on the calling thread and ends in Send.

#include <memory>
#include <mutex>
#include <string>

#include "client/io/ZqIOManager.h"
#include "client/foundation/ZqSharedObject.h"
#include "client/foundation/ZqWorkDispatcher.h"
#include "client/protocol/RequestBuilder.h"

namespace ZqL::KVX {
class KVXMessage;
}

class PServerSideEndpoint;
class ResponseStore;
class SessionCallbacks;

// A send item names the endpoint and the message; an IO item the manager, the device (none for
// the manager's own events) and the event.
struct ServerWorkItem {
    std::shared_ptr<PServerSideEndpoint> endpoint;
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage> message;
    ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> device;
    ZqL::IO::ZqIOEventID event = ZqL::IO::IOEventConnected;
    // Keeps the manager alive while its events wait in the queue.
    ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager> manager;
};

class PServerSideWorkThread final : public ZqL::ZqSingleThreadWorkDispatcherT<ServerWorkItem>,
                                    public ZqL::IO::ZqIOManagerHandler,
                                    public ZqL::KVX::KVXRequestContext {
public:
    static constexpr int kQueueReserve = 4096;
    static constexpr int kIOThreads = 2;

    PServerSideWorkThread(ResponseStore& store, SessionCallbacks& session);
    ~PServerSideWorkThread() override;

    // Stores the address unless keepAddress, makes a new IO manager and starts the work thread,
    // which connects. True once the connection attempt has started; its outcome comes later
    // through the endpoint. Anything still open is closed first, and a failed start releases
    // what it made at once.
    bool Open(bool keepAddress, const char* address);
    // Closes the socket and the IO manager, stops the work thread and drops the endpoint. Never
    // on the work thread itself.
    void Close();

    // Queues the message for the work thread while the link is open; otherwise it is dropped
    // with "send msg err" in the client log.
    void Send(ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage> message) override;

    // The current endpoint; whoever holds it keeps it alive across a close.
    std::shared_ptr<PServerSideEndpoint> GetEndpoint() const;
    std::string GetAddress() const;

    // The request builders, one per catalogue row.
#define VEXA_REQUEST(name, kind, index, tag, args, writes, rule)   \
    void name(VEXA_BUILDER_PARAMS(args)) {                         \
        ZqL::KVX::Requests::name(*this VEXA_CALL_ARGS_TAIL(args)); \
    }
#include "client/protocol/RequestCatalogue.def"

    // KVXRequestContext.
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> GetFieldTypeManager() override;
    ZqL::KVX::KVXRequestHeadValues GetRequestHeadValues() override;

    // ZqIOManagerHandler, on any thread: the event goes into the work queue.
    bool OnIOEvent(ZqL::IO::ZqIOManager* manager, ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> device,
                   ZqL::IO::ZqIOEventID id) override;

private:
    // The dispatcher's operations, on the work thread: Connect when it starts, HandleWorkItem
    // for each item.
    bool OnStart() override {
        return Connect();
    }
    void HandleItem(ServerWorkItem& item) override {
        HandleWorkItem(item);
    }
    bool Connect();
    void HandleWorkItem(ServerWorkItem& item);
    void SetEndpoint(std::shared_ptr<PServerSideEndpoint> endpoint);
    void CloseLocked();

    ResponseStore& m_store;
    SessionCallbacks& m_session;
    // Open and Close belong to one caller at a time.
    std::mutex m_openLock;
    // Read by the work thread while Open waits for it to start; changed only by Open and Close.
    ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager> m_manager;
    mutable std::mutex m_endpointLock;  // the endpoint and the address
    std::shared_ptr<PServerSideEndpoint> m_endpoint;
    std::string m_address;
};
