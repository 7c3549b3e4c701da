#include "api/entities/AccountImpl.h"

#include <utility>

#include "api/util/TextParse.h"

namespace dorvane::vexa::frontend {

using api::RecordReadLock;
using api::RecordWriteLock;
using api::entity::AccountInfo;
using api::entity::AccountProfile;

namespace {

bool IsAnswerFlagLetter(std::wstring_view text) {
    if (text.empty()) return false;
    const wchar_t last = text.back();
    return last == L'T' || last == L't' || last == L'1';
}

std::wstring DropLast(std::wstring_view text, std::size_t count) {
    return std::wstring(text.size() > count ? text.substr(0, text.size() - count)
                                            : std::wstring_view());
}

}  // namespace

qmx::ZqSharedPtrT<api::IAccount> AccountImpl::Create(std::shared_ptr<AccountInfo> record,
                                                     bool local) {
    return qmx::ZqSharedPtrT<api::IAccount>(new AccountImpl(std::move(record), local));
}

AccountImpl::AccountImpl(std::shared_ptr<AccountInfo> record, bool local)
    : m_record(record ? std::move(record) : std::make_shared<AccountInfo>()),
      m_local(local ? 1 : 0) {}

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

void FillLocalAccount(AccountInfo& record, std::wstring_view value1, std::wstring_view value2,
                      std::wstring_view value3, std::wstring_view foreignCode) {
    RecordWriteLock lock(record.lock);
    record.localCode = DropLast(value1, 2);
    record.detail1 = value2;
    record.detail2 = value3;
    record.foreignCode = foreignCode;
    record.state = value1.size() >= 2 ? std::wstring(1, value1[value1.size() - 2]) : std::wstring();
    record.foreignState.clear();
    record.linkedDetail = value2;
    record.local = true;
    record.accountFlag = IsAnswerFlagLetter(value1);
}

void FillForeignAccount(AccountInfo& record, std::wstring_view value1, std::wstring_view value2,
                        std::wstring_view value3, std::wstring_view value4) {
    RecordWriteLock lock(record.lock);
    record.localCode.clear();
    record.detail1 = value2;
    record.detail2 = value3;
    record.foreignCode = value1;
    record.state.clear();
    record.foreignState = DropLast(value4, 1);
    record.local = false;
    record.accountFlag = IsAnswerFlagLetter(value4);
}

bool ApplyUserTypeAnswer(AccountProfile& profile, std::wstring_view firstRecord) {
    if (firstRecord.size() != 3) return false;
    const wchar_t kind = firstRecord[0];
    if (kind != L'0' && kind != L'1' && kind != L'2') return false;
    RecordWriteLock lock(profile.lock);
    profile.userType = kind - L'0';
    profile.userTypeFlag = firstRecord[2] == L'T';
    return true;
}

void ApplyPermissionAnswer(AccountProfile& profile, const std::wstring_view (&values)[6]) {
    RecordWriteLock lock(profile.lock);
    profile.permission1 = api::ParseBoolText(values[0]);
    profile.permission2 = api::ParseBoolText(values[1]);
    profile.permission3 = api::ParseBoolText(values[2]);
    profile.permission4 = api::ParseBoolText(values[3]);
    profile.permission5 = api::ParseBoolText(values[4]);
    profile.permissionLevel = api::ParseIntText(values[5]).value_or(0);
}

void ApplySupervisorAnswer(AccountProfile& profile, std::wstring_view answer) {
    RecordWriteLock lock(profile.lock);
    profile.supervisor = api::ParseBoolText(answer);
}

void ApplyMaxDContract(AccountProfile& profile, std::int32_t value) {
    RecordWriteLock lock(profile.lock);
    profile.maxOrderQuantity = value == 0 ? 5 : value;
}

}  // namespace dorvane::vexa::frontend
