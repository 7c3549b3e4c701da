#include "client/session/PServerSideWorkThread.h"

#include <cstdio>
#include <utility>

#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/session/PServerSideEndpoint.h"
#include "client/session/ResponseStore.h"
#include "client/session/SessionCallbacks.h"

PServerSideWorkThread::PServerSideWorkThread(ResponseStore& store, SessionCallbacks& session)
    : ZqSingleThreadWorkDispatcherT<ServerWorkItem>(-1), m_store(store), m_session(session) {}

PServerSideWorkThread::~PServerSideWorkThread() {
    Close();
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
    // The start failed and the dispatcher has stopped again: the manager's close then handles
    // its own events on this thread, so nothing is left open until the next open.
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
    Stop();
    // The manager's close has closed the socket; the endpoint lets go of it when the last
    // holder of the endpoint does.
    SetEndpoint(nullptr);
}

bool PServerSideWorkThread::Connect() {
    auto endpoint = std::make_shared<PServerSideEndpoint>(m_store, m_session);
    SetEndpoint(endpoint);
    const std::string address = GetAddress();
    ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> device = m_manager->CreateClientSocket(
        address, m_store.GetFieldTypeManager(), m_store.GetArchive(), false);
    if (endpoint->Attach(device)) {
        m_session.WriteLog("Connect server failed");
        return false;
    }
    m_session.WriteLog("Connect to server for KVX Transfer:");
    m_session.WriteLog(address);
    return true;
}

void PServerSideWorkThread::Send(ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage> message) {
    std::shared_ptr<PServerSideEndpoint> endpoint = GetEndpoint();
    if (endpoint && endpoint->GetState() == 1) {
        Post(ServerWorkItem{
            std::move(endpoint), std::move(message), {}, ZqL::IO::IOEventConnected, {}});
        return;
    }
    m_session.WriteLog("send msg err");
}

void PServerSideWorkThread::HandleWorkItem(ServerWorkItem& item) {
    try {
        if (item.endpoint) {
            item.endpoint->ZqL::IO::ZqIODeviceHandler::Send(
                ZqL::ZqSharedPtrT<ZqL::ZqSharedObject>(item.message.Get()));
        } else if (item.manager) {
            item.manager->OnIOEvent(item.manager.Get(), item.device, item.event);
        }
    } catch (...) {
        // Nothing thrown by a send or an event may end the work thread.
    }
}

bool PServerSideWorkThread::OnIOEvent(ZqL::IO::ZqIOManager* manager,
                                      ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice> device,
                                      ZqL::IO::ZqIOEventID id) {
    return Queue().Push(ServerWorkItem{
        {}, {}, std::move(device), id, ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager>(manager)});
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
    return {endpoint->GetState(), endpoint->GetAccountNumber(), endpoint->GetSessionId()};
}
