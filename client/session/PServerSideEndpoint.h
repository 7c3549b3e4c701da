#pragma once
// The handler of the one socket to the gateway. It keeps the link state, the received flag the
// heartbeat reads, and the account number and session id that every request head carries; it
// files each inbound message in the response store. The socket calls it on the work thread.

#include <atomic>
#include <mutex>
#include <string>

#include "client/io/ZqIODevice.h"
#include "client/foundation/ZqSharedObject.h"

namespace ZqL::KVX {
class KVXMessage;
}

class ResponseStore;
class SessionCallbacks;

class PServerSideEndpoint final : public ZqL::IO::ZqIOEndpointHandler {
public:
    PServerSideEndpoint(ResponseStore& store, SessionCallbacks& session);
    ~PServerSideEndpoint() override;

    void OnOpen(boost::system::error_code* error, bool* more) override;
    void OnClose(boost::system::error_code* error) override;
    // Every input record of a read; a decoded message goes to the inbound dispatcher.
    void OnInput(ZqL::IO::ZqIORecord* item, bool* more) override;

    // Files one inbound message under the answer name of its Tag. A message that cannot be
    // read (no int "Tag", no text at body 0, a login or session answer without its head text)
    // is dropped; no exception leaves.
    void DispatchServerMessage(const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message);

    void SetReceived(bool received);
    bool IsReceived() const;
    // 1 while the connection is open, 0 otherwise.
    int GetState() const { return m_state.load(std::memory_order_acquire); }
    std::string GetAccountNumber() const;
    std::string GetSessionId() const;

private:
    ResponseStore& m_store;
    SessionCallbacks& m_session;
    std::atomic<bool> m_received{true};
    mutable std::mutex m_lock;  // the account number and the session id
    std::atomic<int> m_state{0};
    // Set once the connection has opened: only such a link's close is a disconnection.
    bool m_opened = false;
    std::string m_sessionId;
    std::string m_accountNumber;
};
