#include "client/session/PServerSideEndpoint.h"

#include <cstdio>

#include "client/io/ZqIOSerializer.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXTypedMessage.h"
#include "client/protocol/RequestCatalogue.h"
#include "client/session/ResponseStore.h"
#include "client/session/SessionCallbacks.h"

namespace {

constexpr const char* kOnOpen = "OnOpen";
constexpr std::int32_t kLoginAnswerTag = 0;
constexpr std::int32_t kForcedLogoutTag = 5;
constexpr std::int32_t kSessionAnswerTag = 214;

}  // namespace

PServerSideEndpoint::PServerSideEndpoint(ResponseStore& store, SessionCallbacks& session)
    : m_store(store), m_session(session) {}

PServerSideEndpoint::~PServerSideEndpoint() = default;

void PServerSideEndpoint::OnOpen(boost::system::error_code* error, bool*) {
    m_session.WriteLog("PServerSideEndpoint::OnOpen");
    if (error != nullptr && !*error) {
        m_opened = true;
        m_state.store(1, std::memory_order_release);
        m_session.WriteLog("client::connected ok");
        m_store.SetEnabled(true);
        // "OnOpen" holds "1" before the host hears of the link, so a host that answers the
        // notice by waiting for it finds it at once.
        m_store.Erase(kOnOpen);
        m_store.Put(kOnOpen, "1");
        m_session.NotifyLinkState(1);
        return;
    }
    m_state.store(0, std::memory_order_release);
    m_session.WriteLog("client::connected failed");
    m_store.Erase(kOnOpen);
    m_store.Put(kOnOpen, "0");
}

void PServerSideEndpoint::OnClose(boost::system::error_code* error) {
    m_session.WriteLog("PServerSideEndpoint::OnClose");
    m_state.store(0, std::memory_order_release);
    m_store.Erase(kOnOpen);
    m_store.Put(kOnOpen, "0");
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
    try {
        const ZqL::KVX::KVXTextAnswer answer(message);
        const ZqL::KVX::KVXTypedHead head = answer.Head();
        const std::int32_t tag = head.GetInt("Tag");
        std::printf("Recved Server msg: Head[Tag]:%d\n", tag);

        if (tag == kLoginAnswerTag) {
            const ZqL::KVX::KVXLoginAnswer login(message);
            const std::string text = login.Body().GetTextAt(0);
            const std::string account = login.Head().GetText("AcctNo");
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_accountNumber = account;
            }
            std::printf("m_acctNo:%s\n", account.c_str());
            std::fflush(stdout);
            m_store.Put("CheckLogin", text);
            m_session.WriteLog("EMsgTypeValues::Login " + text);
            return;
        }
        std::fflush(stdout);

        const ZqL::KVX::KVXInboundAnswer* entry = ZqL::KVX::KVXFindInboundAnswer(tag);
        // The fixed texts stand in for a body that is never read.
        if (entry != nullptr && entry->fixedText != nullptr) {
            m_store.Put(entry->answer, entry->fixedText);
            return;
        }
        if (tag == kSessionAnswerTag) {
            const std::string session = head.GetText("SessionID");
            std::lock_guard<std::mutex> guard(m_lock);
            m_sessionId = session;
        }
        if (tag == kForcedLogoutTag) m_session.OnForcedLogout();
        if (entry != nullptr) m_store.Put(entry->answer, answer.Body().GetField0Text());
    } catch (...) {
        // A message the model cannot read is dropped like one without an answer name.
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
