#pragma once
// The handler of the one socket to the gateway. It keeps the link state, the received flag and
// the time of the last inbound byte that the heartbeat reads, and the account number and session
// id that every request head carries; it hands each inbound message to the call waiting for it.
// The socket calls it on the link's IO thread; requests leave through it on the calling thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "client/foundation/ZqSharedObject.h"
#include "client/io/ZqIODevice.h"
#include "client/session/SessionProtocol.h"

namespace ZqL::KVX {
class KVXMessage;
}

namespace vexa::client {

class ResponseStore;
class SessionCallbacks;

class GatewayLinkSocket;

class PServerSideEndpoint final : public ZqL::IO::ZqIOEndpointHandler {
public:
    PServerSideEndpoint(ResponseStore& store, SessionCallbacks& session);
    ~PServerSideEndpoint() override;

    // Attaches the endpoint to its socket (a GatewayLinkSocket), which starts connecting; true on
    // success.
    bool AttachSocket(ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> socket);
    // Writes the request on the calling thread; false when the link is not open or the write
    // failed.
    bool SendRequest(const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message);
    // Asks the socket to close; the close arrives as OnClose.
    void CloseLink();

    void OnOpen(boost::system::error_code* error, bool* more) override;
    void OnClose(boost::system::error_code* error) override;
    // Every input record of a read; a decoded message goes to the inbound dispatcher.
    void OnInput(ZqL::IO::ZqIORecord* item, bool* more) override;

    // Hands one inbound message to the call waiting under the answer name of its Tag. A message
    // that cannot be read (no int "Tag", no text at body 0, a login or session answer without
    // its head text) is dropped; no exception leaves.
    void DispatchServerMessage(const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message);

    void SetReceived(bool received);
    bool IsReceived() const;
    vexa::client::LinkState GetState() const { return m_state.load(std::memory_order_acquire); }
    bool IsOpen() const { return GetState() == vexa::client::LinkState::Open; }
    std::string GetAccountNumber() const;
    std::string GetSessionId() const;

private:
    ResponseStore& m_store;
    SessionCallbacks& m_session;
    std::atomic<bool> m_received{true};
    mutable std::mutex m_lock;  // the account number and the session id
    std::atomic<vexa::client::LinkState> m_state{vexa::client::LinkState::Closed};
    // Set once the connection has opened: only such a link's close is a disconnection.
    bool m_opened = false;
    std::string m_sessionId;
    std::string m_accountNumber;
    // Set before the attach; senders read them only once the link is open. The device holds the
    // socket that m_socket points into.
    ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> m_device;
    GatewayLinkSocket* m_socket = nullptr;
};

}  // namespace vexa::client
