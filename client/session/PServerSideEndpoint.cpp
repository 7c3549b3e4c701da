#include "client/session/PServerSideEndpoint.h"

#include <cstdio>
#include <utility>

#include "client/io/ZqIOSerializer.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXTypedMessage.h"
#include "client/protocol/RequestCatalogue.h"
#include "client/session/ClientLog.h"
#include "client/session/GatewaySocket.h"
#include "client/session/ResponseStore.h"
#include "client/session/SessionCallbacks.h"

namespace vexa::client {

using vexa::client::kOpenMarker;
using vexa::client::LinkState;

PServerSideEndpoint::PServerSideEndpoint(ResponseStore& store, SessionCallbacks& session)
    : m_store(store), m_session(session) {}

PServerSideEndpoint::~PServerSideEndpoint() = default;

bool PServerSideEndpoint::AttachSocket(ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> socket) {
    auto* link = dynamic_cast<GatewayLinkSocket*>(socket.Get());
    if (link == nullptr) return false;
    m_device = socket;
    m_socket = link;
    return !Attach(std::move(socket));
}

bool PServerSideEndpoint::SendRequest(const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message) {
    // The acquire of the open state makes the socket set before the attach visible.
    if (!IsOpen() || m_socket == nullptr) return false;
    return m_socket->SendMessage(message);
}

void PServerSideEndpoint::CloseLink() {
    if (m_socket != nullptr) m_socket->Device().Close();
}

void PServerSideEndpoint::OnOpen(boost::system::error_code* error, bool*) {
    m_session.WriteLog("PServerSideEndpoint::OnOpen");
    if (error != nullptr && !*error) {
        m_opened = true;
        m_session.WriteLog("client::connected ok");
        // The store is enabled and the old marker gone before the link counts as open, and the
        // link is open before the marker says so: a host that sees the link up (CheckNetwork)
        // waits for the marker, and one that finds the marker can send at once.
        m_store.SetEnabled(true);
        m_store.Erase(kOpenMarker);
        m_state.store(LinkState::Open, std::memory_order_release);
        m_store.Put(kOpenMarker, "1");
        m_session.NotifyLinkState(1);
        return;
    }
    m_state.store(LinkState::Closed, std::memory_order_release);
    m_session.WriteLog("client::connected failed");
    m_store.Erase(kOpenMarker);
    m_store.Put(kOpenMarker, "0");
}

void PServerSideEndpoint::OnClose(boost::system::error_code* error) {
    m_session.WriteLog("PServerSideEndpoint::OnClose");
    m_state.store(LinkState::Closed, std::memory_order_release);
    m_store.Erase(kOpenMarker);
    m_store.Put(kOpenMarker, "0");
    m_session.WriteLog("client::disconnected:" + (error != nullptr ? error->message() : ""));
    // The socket also reports a close after a failed connection attempt; the host hears only
    // of links that had opened, once each.
    if (m_opened) {
        m_opened = false;
        m_session.NotifyLinkState(0);
    }
    m_store.SetEnabled(false);
}

void PServerSideEndpoint::OnInput(ZqL::IO::ZqIORecord* item, bool*) {
    SetReceived(true);
    if (item == nullptr || item->type != ZqL::IO::kZqIORecordMessage) return;
    auto* record = static_cast<ZqL::IO::ZqIOMessageRecord*>(item);
    auto* message = dynamic_cast<ZqL::KVX::KVXMessage*>(record->message.Get());
    if (message == nullptr) return;  // the trailing record of a read carries none
    DispatchServerMessage(ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>(message));
}

void PServerSideEndpoint::DispatchServerMessage(
    const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message) {
    // The waiting call is woken first; the console lines come after it, unflushed, so that
    // standard output is never on the way of an answer.
    try {
        const ZqL::KVX::KVXTextAnswer answer(message);
        const ZqL::KVX::KVXTypedHead head = answer.Head();
        const std::int32_t tag = head.GetInt("Tag");

        if (tag == vexa::client::kLoginAnswerTag) {
            const ZqL::KVX::KVXLoginAnswer login(message);
            const std::string text = login.Body().GetTextAt(0);
            const std::string account = login.Head().GetText("AcctNo");
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_accountNumber = account;
            }
            m_session.OnLoginAnswer();
            m_store.Deliver("CheckLogin", text);
            std::printf("Recved Server msg: Head[Tag]:%d\n", tag);
            std::printf("m_acctNo:%s\n", account.c_str());
            m_session.WriteLog("EMsgTypeValues::Login " + text);
            return;
        }

        const ZqL::KVX::KVXInboundAnswer* entry = ZqL::KVX::KVXFindInboundAnswer(tag);
        if (entry != nullptr && entry->fixedText != nullptr) {
            // The fixed texts stand in for a body that is never read.
            m_store.Deliver(entry->answer, entry->fixedText);
        } else {
            if (tag == vexa::client::kSessionAnswerTag) {
                const std::string session = head.GetText("SessionID");
                std::lock_guard<std::mutex> guard(m_lock);
                m_sessionId = session;
            }
            if (tag == vexa::client::kForcedLogoutTag) m_session.OnForcedLogout();
            if (entry != nullptr) m_store.Deliver(entry->answer, answer.Body().GetField0Text());
        }
        std::printf("Recved Server msg: Head[Tag]:%d\n", tag);
    } catch (...) {
        // A message the model cannot read is dropped like one without an answer name.
        vexa::client::ReportCaught("inbound message dropped");
    }
}

void PServerSideEndpoint::SetReceived(bool received) {
    m_received.store(received, std::memory_order_release);
}

bool PServerSideEndpoint::IsReceived() const {
    return m_received.load(std::memory_order_acquire);
}

std::string PServerSideEndpoint::GetAccountNumber() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_accountNumber;
}

std::string PServerSideEndpoint::GetSessionId() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sessionId;
}

}  // namespace vexa::client
