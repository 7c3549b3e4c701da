// Account records from the gateway's account rows, the account objects over
// them, and the user profile.

#include <gtest/gtest.h>

#include "api/entities/AccountImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

using frontend::AccountImpl;
using frontend::AccountProfileImpl;

struct AccountCase {
    const char* name;
    bool local;
    const wchar_t* values[4];
    const wchar_t* localCode;
    const wchar_t* statusLetter;
    const wchar_t* foreignCode;
    const wchar_t* foreignType;
    const wchar_t* clientName;
    bool answerFlag;
};

TEST(AccountTest, RecordsDeriveFromTheAnswerRows) {
    const AccountCase cases[] = {
        {"local, five digits then A and T",
         true,
         {L"12345AT", L"Chan Tai Man", L"AE7", nullptr},
         L"12345",
         L"A",
         L"",
         L"",
         L"Chan Tai Man",
         true},
        {"local, lower-case t",
         true,
         {L"12345St", L"N", L"AE", nullptr},
         L"12345",
         L"S",
         L"",
         L"",
         L"N",
         true},
        {"local, flag 1",
         true,
         {L"777A1", L"N", L"AE", nullptr},
         L"777",
         L"A",
         L"",
         L"",
         L"N",
         true},
        {"local, flag F",
         true,
         {L"777AF", L"N", L"AE", nullptr},
         L"777",
         L"A",
         L"",
         L"",
         L"N",
         false},
        {"local, one character",
         true,
         {L"T", L"N", L"AE", nullptr},
         L"",
         L"",
         L"",
         L"",
         L"N",
         true},
        {"foreign, three letters then F",
         false,
         {L"F0001", L"Lee", L"AE9", L"ABCF"},
         L"",
         L"",
         L"F0001",
         L"ABC",
         L"",
         false},
        {"foreign, flag T",
         false,
         {L"F0002", L"Lee", L"AE9", L"XYT"},
         L"",
         L"",
         L"F0002",
         L"XY",
         L"",
         true},
        {"foreign, empty type",
         false,
         {L"F0003", L"Lee", L"AE9", L""},
         L"",
         L"",
         L"F0003",
         L"",
         L"",
         false},
    };
    for (const AccountCase& c : cases) {
        SCOPED_TRACE(c.name);
        entity::AccountInfo record;
        if (c.local) {
            frontend::FillLocalAccount(record, c.values[0], c.values[1], c.values[2], L"");
        } else {
            frontend::FillForeignAccount(record, c.values[0], c.values[1], c.values[2],
                                         c.values[3]);
        }
        EXPECT_EQ(record.localCode, c.localCode);
        EXPECT_EQ(record.detail1, c.values[1]);
        EXPECT_EQ(record.detail2, c.values[2]);
        EXPECT_EQ(record.state, c.statusLetter);
        EXPECT_EQ(record.foreignCode, c.foreignCode);
        EXPECT_EQ(record.foreignState, c.foreignType);
        EXPECT_EQ(record.linkedDetail, c.clientName);
        EXPECT_EQ(record.local, c.local);
        EXPECT_EQ(record.accountFlag, c.answerFlag);
    }
}

TEST(AccountTest, GettersShowTheRecordAndTheObjectsOwnLocalFlag) {
    auto record = std::make_shared<entity::AccountInfo>();
    frontend::FillForeignAccount(*record, L"F0001", L"Lee", L"AE9", L"ABCF");
    record->notifyContact = L"contact";
    record->telephone = L"5550100";
    auto account = AccountImpl::Create(record, false);
    EXPECT_EQ(TextOf(account->getLocalCode()), L"");  // present, empty
    EXPECT_EQ(TextOf(account->getAccountName()), L"Lee");
    EXPECT_EQ(TextOf(account->getAeCode()), L"AE9");
    EXPECT_EQ(TextOf(account->getForeignCode()), L"F0001");
    EXPECT_EQ(TextOf(account->getStatusLetter()), L"");
    EXPECT_EQ(TextOf(account->getForeignType()), L"ABC");
    EXPECT_EQ(TextOf(account->getDoneOrderSecondText()), L"contact");
    EXPECT_EQ(TextOf(account->getTelephone()), L"5550100");
    EXPECT_EQ(TextOf(account->getClientName()), L"");
    EXPECT_TRUE(Holds<std::uint8_t>(account->isLocal(), 0));
    EXPECT_TRUE(Holds<std::uint8_t>(account->getAnswerFlag(), 0));
    EXPECT_TRUE(Holds<std::uint8_t>(AccountImpl::Create(record, true)->isLocal(), 1));
}

TEST(AccountProfileTest, DefaultsBeforeTheDataLoad) {
    entity::AccountProfile block;
    auto profile = AccountProfileImpl::Create(&block);
    EXPECT_EQ(profile->getUserType(), 1);
    EXPECT_EQ(profile->getUserTypeFlag(), 0);
    EXPECT_EQ(profile->getPermission1(), 0);
    EXPECT_EQ(profile->getPermission2(), 0);
    EXPECT_EQ(profile->getPermission3(), 0);
    EXPECT_EQ(profile->getPermission4(), 0);
    EXPECT_EQ(profile->getPermission5(), 0);
    EXPECT_EQ(profile->getFixedFlag(), 1);
    EXPECT_EQ(profile->isSupervisor(), 0);
    EXPECT_EQ(profile->getMaxDContract(), 5);
    EXPECT_EQ(profile->getPermissionValue(), 0);
}

TEST(AccountProfileTest, UserTypeAnswerIsUsedOnlyInItsExactForm) {
    struct Case {
        const wchar_t* answer;
        bool used;
        std::int32_t userType;
        std::uint8_t flag;
    };
    const Case cases[] = {
        {L"2~T", true, 2, 1},   {L"2~t", true, 2, 0},  {L"0~F", true, 0, 0}, {L"1~T", true, 1, 1},
        {L"2~TT", false, 1, 0}, {L"3~T", false, 1, 0}, {L"2T", false, 1, 0}, {L"", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << std::wstring(c.answer).size() << " chars");
        entity::AccountProfile block;
        auto profile = AccountProfileImpl::Create(&block);
        EXPECT_EQ(frontend::ApplyUserTypeAnswer(block, c.answer), c.used);
        EXPECT_EQ(profile->getUserType(), c.userType);  // the object reads the block live
        EXPECT_EQ(profile->getUserTypeFlag(), c.flag);
    }
}

TEST(AccountProfileTest, PermissionsSupervisorAndMaximumContracts) {
    entity::AccountProfile block;
    auto profile = AccountProfileImpl::Create(&block);
    const std::wstring_view permissions[6] = {L"T", L"0", L"true", L"1", L"TRUE", L"7"};
    frontend::ApplyPermissionAnswer(block, permissions);
    frontend::ApplySupervisorAnswer(block, L"t");
    EXPECT_EQ(profile->getPermission1(), 1);
    EXPECT_EQ(profile->getPermission2(), 0);
    EXPECT_EQ(profile->getPermission3(), 1);
    EXPECT_EQ(profile->getPermission4(), 1);
    EXPECT_EQ(profile->getPermission5(), 1);
    EXPECT_EQ(profile->getPermissionValue(), 7);
    EXPECT_EQ(profile->isSupervisor(), 1);
    frontend::ApplyMaxDContract(block, 20);
    EXPECT_EQ(profile->getMaxDContract(), 20);
    frontend::ApplyMaxDContract(block, 0);
    EXPECT_EQ(profile->getMaxDContract(), 5);
}

}  // namespace
}  // namespace dorvane::vexa::test
