#include "client/session/PServerSideWorkThread.h"

#include <cstdio>
#include <utility>

#include <boost/asio/post.hpp>

#include "client/io/ZqIOAsio.h"
#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/session/ClientLog.h"
#include "client/session/GatewaySocket.h"
#include "client/session/GatewayTlsSocket.h"
#include "client/session/PServerSideEndpoint.h"
#include "client/session/ResponseStore.h"

namespace vexa::client {

PServerSideWorkThread::PServerSideWorkThread(ResponseStore& store, SessionCallbacks& session)
    : ZqSingleThreadWorkDispatcherT<ServerWorkItem>(-1), m_store(store), m_session(session) {}

PServerSideWorkThread::~PServerSideWorkThread() {
    Close();
}

void PServerSideWorkThread::SetConnectTimeout(std::uint32_t seconds) {
    m_connectTimeoutSeconds.store(seconds != 0 ? seconds : kDefaultConnectTimeoutSeconds);
}

void PServerSideWorkThread::SetTls(bool enabled, const std::string& caFile) {
    std::lock_guard<std::mutex> guard(m_endpointLock);
    m_tls = enabled;
    m_caFile = caFile;
}

bool PServerSideWorkThread::Open(bool keepAddress, const char* address) {
    std::lock_guard<std::mutex> guard(m_openLock);
    CloseLocked();
    std::string target;
    {
        std::lock_guard<std::mutex> lock(m_endpointLock);
        if (!keepAddress) m_address = address != nullptr ? address : "";
        target = m_address;
    }
    m_session.WriteLog("PServerSideWorkThread::Open.");
    m_session.WriteLog(target);

    m_manager = new ZqL::IO::ZqIOManager();
    if (!m_manager->Open(this, kIOThreads, false, 0)) {
        m_manager.reset();
        return false;
    }
    if (Start(kQueueReserve, nullptr)) return true;
    // The start failed and the dispatcher has stopped again: close what the open made, so that
    // nothing is left open until the next open.
    CloseLocked();
    return false;
}

void PServerSideWorkThread::Close() {
    std::lock_guard<std::mutex> guard(m_openLock);
    CloseLocked();
}

void PServerSideWorkThread::CloseLocked() {
    if (m_manager) {
        m_manager->CloseSignal();
        m_store.SetEnabled(false);
        std::fputs("close client endpoints, wait for close completed..\n", stdout);
        std::fflush(stdout);
        m_manager->Close();
        std::fputs("process close events...\n", stdout);
        std::fflush(stdout);
        m_manager.reset();
    }
    // The work thread gives the host the notices still queued (the close's own) before it ends.
    Stop();
    // The manager's close has closed the socket; the endpoint lets go of it when the last
    // holder of the endpoint does.
    SetEndpoint(nullptr);
}

bool PServerSideWorkThread::Connect() {
    auto endpoint =
        std::make_shared<PServerSideEndpoint>(m_store, static_cast<SessionCallbacks&>(*this));
    SetEndpoint(endpoint);
    std::string address;
    bool tls = false;
    std::string caFile;
    {
        std::lock_guard<std::mutex> guard(m_endpointLock);
        address = m_address;
        tls = m_tls;
        caFile = m_caFile;
    }
    ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> socket;
    if (!tls) {
        socket = vexa::client::GatewaySocket::Create(
            *m_manager, address, m_store.GetFieldTypeManager(), m_store.GetArchive(),
            m_connectTimeoutSeconds.load());
    } else if (m_manager->InitClientTls(caFile)) {
        socket = vexa::client::GatewayTlsSocket::Create(
            *m_manager, address, m_store.GetFieldTypeManager(), m_store.GetArchive(),
            m_connectTimeoutSeconds.load());
    } else {
        m_session.WriteLog("TLS: cannot load the CA file " + caFile);
    }
    // The attempt's lines come before the attach: the IO thread may complete the connection
    // and log its outcome before the attach has returned.
    if (socket) {
        m_session.WriteLog("Connect to server for KVX Transfer:");
        m_session.WriteLog(address);
    }
    if (!endpoint->AttachSocket(socket)) {
        m_session.WriteLog("Connect server failed");
        return false;
    }
    return true;
}

void PServerSideWorkThread::Send(ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage> message) {
    std::shared_ptr<PServerSideEndpoint> endpoint = GetEndpoint();
    if (endpoint && endpoint->SendRequest(message)) return;
    m_session.WriteLog("send msg err");
}

void PServerSideWorkThread::HandleWorkItem(ServerWorkItem& item) {
    try {
        if (item.notice == ServerWorkItem::kForcedLogout) {
            m_session.OnForcedLogout();
        } else {
            m_session.NotifyLinkState(item.notice);
        }
    } catch (...) {
        // Nothing thrown by a notice may end the work thread.
        vexa::client::ReportCaught("link notice");
    }
}

bool PServerSideWorkThread::RaiseIOEvent(ZqL::IO::ZqIOManager* manager,
                                         ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> device,
                                         ZqL::IO::ZqIOEventID id) {
    const int state = manager->GetState();
    if (state == ZqL::IO::ZqIOManager::kStopped || state == ZqL::IO::ZqIOManager::kClosed) {
        return false;
    }
    std::shared_ptr<ZqL::IO::ZqIOStrand> strand = manager->GetStrand();
    if (!strand) return false;
    // A read or write completion already runs on the IO thread: its event is handled there and
    // then, without a thread hop on the way of an answer.
    if (device && (id == ZqL::IO::IOEventRead || id == ZqL::IO::IOEventWritten) &&
        strand->running_in_this_thread()) {
        return OnIOEvent(manager, std::move(device), id);
    }
    ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager> keep(manager);
    boost::asio::post(*strand, [this, keep, device = std::move(device), id]() mutable {
        OnIOEvent(keep.Get(), std::move(device), id);
    });
    return true;
}

bool PServerSideWorkThread::OnIOEvent(ZqL::IO::ZqIOManager* manager,
                                      ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> device,
                                      ZqL::IO::ZqIOEventID id) {
    try {
        manager->OnIOEvent(manager, std::move(device), id);
    } catch (...) {
        // Nothing thrown by an event may end the IO thread.
        vexa::client::ReportCaught("IO event");
    }
    return true;
}

void PServerSideWorkThread::GiveNotice(ServerWorkItem::Notice notice) {
    // Without a running work thread (a start that failed) the notice is given here.
    if (Post(ServerWorkItem{notice})) return;
    ServerWorkItem item{notice};
    HandleWorkItem(item);
}

void PServerSideWorkThread::NotifyLinkState(int state) {
    if (state == 0 || state == 1) GiveNotice(static_cast<ServerWorkItem::Notice>(state));
}

void PServerSideWorkThread::OnForcedLogout() {
    GiveNotice(ServerWorkItem::kForcedLogout);
}

void PServerSideWorkThread::OnLoginAnswer() {
    m_session.OnLoginAnswer();
}

void PServerSideWorkThread::WriteLog(std::string_view text) {
    m_session.WriteLog(text);
}

std::shared_ptr<PServerSideEndpoint> PServerSideWorkThread::GetEndpoint() const {
    std::lock_guard<std::mutex> guard(m_endpointLock);
    return m_endpoint;
}

void PServerSideWorkThread::SetEndpoint(std::shared_ptr<PServerSideEndpoint> endpoint) {
    std::shared_ptr<PServerSideEndpoint> old;
    {
        std::lock_guard<std::mutex> guard(m_endpointLock);
        old = std::exchange(m_endpoint, std::move(endpoint));
    }
    // The old endpoint goes outside the lock, when its last holder lets it go.
}

std::string PServerSideWorkThread::GetAddress() const {
    std::lock_guard<std::mutex> guard(m_endpointLock);
    return m_address;
}

ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> PServerSideWorkThread::GetFieldTypeManager() {
    return m_store.GetFieldTypeManager();
}

ZqL::KVX::KVXRequestHeadValues PServerSideWorkThread::GetRequestHeadValues() {
    std::shared_ptr<PServerSideEndpoint> endpoint = GetEndpoint();
    if (!endpoint) return {};
    return {static_cast<int>(endpoint->GetState()), endpoint->GetAccountNumber(),
            endpoint->GetSessionId()};
}

}  // namespace vexa::client
