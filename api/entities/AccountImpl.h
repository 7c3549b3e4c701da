#pragma once
// Account and account-profile objects: read-only views over the records the
// reference store fills from the gateway's answers.

#include <cstdint>
#include <memory>
#include <string>

#include "api/entities/EntitySupport.h"
#include "api/include/IAccount.h"
#include "api/records/AccountInfo.h"

namespace dorvane::vexa::frontend {

class AccountImpl final : public qmx::ZqSharedObjectImplT<api::IAccount> {
public:
    // Null record: an account whose texts are all empty.
    static qmx::ZqSharedPtrT<api::IAccount> Create(std::shared_ptr<api::entity::AccountInfo> record,
                                                   bool local);

    OptionalText getLocalCode() const override;
    OptionalText getAccountName() const override;
    OptionalText getAeCode() const override;
    OptionalText getForeignCode() const override;
    OptionalText getStatusLetter() const override;
    OptionalText getForeignType() const override;
    OptionalText getDoneOrderSecondText() const override;
    OptionalText getTelephone() const override;
    OptionalText getClientName() const override;
    OptionalValue<std::uint8_t> isLocal() const override;
    OptionalValue<std::uint8_t> getAnswerFlag() const override;

    ~AccountImpl() override = default;

private:
    AccountImpl(std::shared_ptr<api::entity::AccountInfo> record, bool local);
    OptionalText Text(std::size_t field, std::wstring api::entity::AccountInfo::*member) const;

    std::shared_ptr<api::entity::AccountInfo> m_record;
    std::uint8_t m_local;
    TextSnapshots<9> m_texts;
};

class AccountProfileImpl final : public qmx::ZqSharedObjectImplT<api::IAccountProfile> {
public:
    // Keeps the address of the store's profile block; the block must outlive
    // the object (it lives as long as the agent). A null block reads as the
    // initial profile.
    static qmx::ZqSharedPtrT<api::IAccountProfile> Create(
        const api::entity::AccountProfile* profile);

    std::int32_t getUserType() const override;
    std::uint8_t getUserTypeFlag() const override;
    std::uint8_t getPermission1() const override;
    std::uint8_t getPermission2() const override;
    std::uint8_t getPermission3() const override;
    std::uint8_t getPermission4() const override;
    std::uint8_t getPermission5() const override;
    std::uint8_t getFixedFlag() const override;
    std::uint8_t isSupervisor() const override;
    std::int32_t getMaxDContract() const override;
    std::int32_t getPermissionValue() const override;

    ~AccountProfileImpl() override = default;

private:
    explicit AccountProfileImpl(const api::entity::AccountProfile* profile) : m_profile(profile) {}
    api::entity::AccountProfile Read() const;

    const api::entity::AccountProfile* m_profile;
};

}  // namespace dorvane::vexa::frontend
