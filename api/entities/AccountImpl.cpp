/*
 * Answers account and profile queries from lock-protected records. Apart from the local flag, a
 * getter locks the record, copies what it needs and releases the lock, so two successive calls may
 * see different updates. AccountImpl shares ownership of its record, whereas AccountProfileImpl
 * holds a plain pointer to a block it does not own.
 */
#include "api/entities/AccountImpl.h"

#include <utility>

namespace dorvane::vexa::frontend {

using api::RecordReadLock;
using api::entity::AccountInfo;
using api::entity::AccountProfile;

qmx::ZqSharedPtrT<api::IAccount> AccountImpl::Create(std::shared_ptr<AccountInfo> record,
                                                     bool local) {
    return qmx::ZqSharedPtrT<api::IAccount>(new AccountImpl(std::move(record), local));
}

// A null record is replaced by a default-constructed one, so the getters can lock m_record without
// a test. The local flag comes from the caller and does not change afterwards.
AccountImpl::AccountImpl(std::shared_ptr<AccountInfo> record, bool local)
    : m_record(record ? std::move(record) : std::make_shared<AccountInfo>()),
      m_local(local ? 1 : 0) {}

// Copies the text under the lock but stores it in m_texts only after the release, which keeps the
// locked section short. field is the slot number: each getter needs its own, from 0 to 8, as
// m_texts has nine.
OptionalText AccountImpl::Text(std::size_t field, std::wstring AccountInfo::*member) const {
    std::wstring copy;
    {
        RecordReadLock lock(m_record->lock);
        copy = (*m_record).*member;
    }
    return m_texts.Keep(field, std::move(copy));
}

OptionalText AccountImpl::getLocalCode() const {
    return Text(0, &AccountInfo::localCode);
}
OptionalText AccountImpl::getAccountName() const {
    return Text(1, &AccountInfo::detail1);
}
OptionalText AccountImpl::getAeCode() const {
    return Text(2, &AccountInfo::detail2);
}
OptionalText AccountImpl::getForeignCode() const {
    return Text(3, &AccountInfo::foreignCode);
}
OptionalText AccountImpl::getStatusLetter() const {
    return Text(4, &AccountInfo::state);
}
OptionalText AccountImpl::getForeignType() const {
    return Text(5, &AccountInfo::foreignState);
}
OptionalText AccountImpl::getDoneOrderSecondText() const {
    return Text(6, &AccountInfo::notifyContact);
}
OptionalText AccountImpl::getTelephone() const {
    return Text(7, &AccountInfo::telephone);
}
OptionalText AccountImpl::getClientName() const {
    return Text(8, &AccountInfo::linkedDetail);
}

OptionalValue<std::uint8_t> AccountImpl::isLocal() const {
    return api::PresentValue(m_local);
}

OptionalValue<std::uint8_t> AccountImpl::getAnswerFlag() const {
    RecordReadLock lock(m_record->lock);
    return api::PresentValue<std::uint8_t>(m_record->accountFlag ? 1 : 0);
}

qmx::ZqSharedPtrT<api::IAccountProfile> AccountProfileImpl::Create(const AccountProfile* profile) {
    return qmx::ZqSharedPtrT<api::IAccountProfile>(new AccountProfileImpl(profile));
}

// Copies the whole profile for each getter call. The return value is constructed before the lock
// guard is destroyed, so the copy is complete before the lock is released.
AccountProfile AccountProfileImpl::Read() const {
    if (m_profile == nullptr) return AccountProfile{};
    RecordReadLock lock(m_profile->lock);
    return *m_profile;
}

std::int32_t AccountProfileImpl::getUserType() const {
    return Read().userType;
}
std::uint8_t AccountProfileImpl::getUserTypeFlag() const {
    return Read().userTypeFlag ? 1 : 0;
}
std::uint8_t AccountProfileImpl::getPermission1() const {
    return Read().permission1 ? 1 : 0;
}
std::uint8_t AccountProfileImpl::getPermission2() const {
    return Read().permission2 ? 1 : 0;
}
std::uint8_t AccountProfileImpl::getPermission3() const {
    return Read().permission3 ? 1 : 0;
}
std::uint8_t AccountProfileImpl::getPermission4() const {
    return Read().permission4 ? 1 : 0;
}
std::uint8_t AccountProfileImpl::getPermission5() const {
    return Read().permission5 ? 1 : 0;
}
std::uint8_t AccountProfileImpl::getFixedFlag() const {
    // Any non-zero reservedFlag counts as set: 2 gives 1.
    return Read().reservedFlag != 0 ? 1 : 0;
}
std::uint8_t AccountProfileImpl::isSupervisor() const {
    return Read().supervisor ? 1 : 0;
}
std::int32_t AccountProfileImpl::getMaxDContract() const {
    return Read().maxOrderQuantity;
}
std::int32_t AccountProfileImpl::getPermissionValue() const {
    return Read().permissionLevel;
}

}  // namespace dorvane::vexa::frontend
