#pragma once
// The work thread of the link: a single-thread dispatcher that owns the IO manager, the current
// endpoint and the gateway address. Its thread makes the connection when it starts and gives the
// host its link notices, so that a host calling back into the library from a notice finds the
// link working. The IO manager's one IO thread runs the socket: its open, its reads with the
// inbound dispatch, and its close. Requests leave on the calling thread. Every request builder is
// one of its methods, expanded from the request catalogue; each builds on the calling thread and
// ends in Send.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "client/foundation/ZqSharedObject.h"
#include "client/foundation/ZqWorkDispatcher.h"
#include "client/io/ZqIOManager.h"
#include "client/protocol/RequestBuilder.h"
#include "client/session/SessionCallbacks.h"

namespace ZqL::KVX {
class KVXMessage;
}

namespace vexa::client {

class PServerSideEndpoint;
class ResponseStore;

// A notice for the host: the link opened (1) or closed (0), or the gateway forced the user out.
struct ServerWorkItem {
    enum Notice : int { kLinkClosed = 0, kLinkOpened = 1, kForcedLogout = 2 };
    Notice notice = kLinkClosed;
};

class PServerSideWorkThread final : public ZqL::ZqSingleThreadWorkDispatcherT<ServerWorkItem>,
                                    public ZqL::IO::ZqIOManagerHandler,
                                    public ZqL::KVX::KVXRequestContext,
                                    private SessionCallbacks {
public:
    static constexpr int kQueueReserve = 4096;
    // One connection, one IO thread: its events need no lock against each other.
    static constexpr int kIOThreads = 1;
    static constexpr std::uint32_t kDefaultConnectTimeoutSeconds = 10;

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

    // Writes the message to the gateway on the calling thread while the link is open; otherwise,
    // or when the write fails, it is dropped with "send msg err" in the client log.
    void Send(ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage> message) override;

    // One line of the client log.
    void WriteLogLine(std::string_view text) { m_session.WriteLog(text); }

    // How long a connection attempt may take; 0 restores the default. From the next open.
    void SetConnectTimeout(std::uint32_t seconds);
    // Whether the link runs over TLS, and the PEM file of the authorities that verify the
    // gateway's certificate (empty: the system's trust store). From the next open.
    void SetTls(bool enabled, const std::string& caFile);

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

    // ZqIOManagerHandler, on any thread: the event runs on the IO thread, at once when it was
    // raised there by a read or write completion, otherwise queued to it. False once the IO
    // thread has stopped.
    bool RaiseIOEvent(ZqL::IO::ZqIOManager* manager, ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> device,
                      ZqL::IO::ZqIOEventID id) override;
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

    // What the endpoint tells the session passes through here: the host's notices go to the
    // work thread, everything else straight on.
    void NotifyLinkState(int state) override;
    void OnForcedLogout() override;
    void OnLoginAnswer() override;
    void WriteLog(std::string_view text) override;
    void GiveNotice(ServerWorkItem::Notice notice);

    ResponseStore& m_store;
    SessionCallbacks& m_session;
    // Open and Close belong to one caller at a time.
    std::mutex m_openLock;
    // Read by the work thread while Open waits for it to start; changed only by Open and Close.
    ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager> m_manager;
    mutable std::mutex m_endpointLock;  // the endpoint and the address
    std::shared_ptr<PServerSideEndpoint> m_endpoint;
    std::string m_address;
    bool m_tls = false;    // under m_endpointLock
    std::string m_caFile;  // under m_endpointLock
    std::atomic<std::uint32_t> m_connectTimeoutSeconds{kDefaultConnectTimeoutSeconds};
};

}  // namespace vexa::client
