// The account objects over their records, and the user profile before the data
// load; the rules that fill the records are tested with the reference store.

#include <gtest/gtest.h>

#include "api/entities/AccountImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

using frontend::AccountImpl;
using frontend::AccountProfileImpl;

// Several getters read fields with quite different names, such as detail1 for the account name and
// foreignState for the foreign type. The distinct values here catch a getter wired to the wrong
// field.
TEST(AccountTest, GettersShowTheRecordAndTheObjectsOwnLocalFlag) {
    auto record = std::make_shared<entity::AccountInfo>();
    record->foreignCode = L"F0001";
    record->detail1 = L"Lee";
    record->detail2 = L"AE9";
    record->foreignState = L"ABC";
    record->notifyContact = L"contact";
    record->telephone = L"5550100";
    auto account = AccountImpl::Create(record, false);
    // TextOf fails on an absent text, so fields that were never filled must come back as present,
    // empty strings.
    EXPECT_EQ(TextOf(account->getLocalCode()), L"");  // present, empty
    EXPECT_EQ(TextOf(account->getAccountName()), L"Lee");
    EXPECT_EQ(TextOf(account->getAeCode()), L"AE9");
    EXPECT_EQ(TextOf(account->getForeignCode()), L"F0001");
    EXPECT_EQ(TextOf(account->getStatusLetter()), L"");
    EXPECT_EQ(TextOf(account->getForeignType()), L"ABC");
    EXPECT_EQ(TextOf(account->getDoneOrderSecondText()), L"contact");
    EXPECT_EQ(TextOf(account->getTelephone()), L"5550100");
    EXPECT_EQ(TextOf(account->getClientName()), L"");
    // The type is spelled out because the literal 0 is an int and would clash with the value's
    // type in template deduction.
    EXPECT_TRUE(Holds<std::uint8_t>(account->isLocal(), 0));
    EXPECT_TRUE(Holds<std::uint8_t>(account->getAnswerFlag(), 0));
    // Same record, other flag: the answer follows the argument given to Create, not the record.
    EXPECT_TRUE(Holds<std::uint8_t>(AccountImpl::Create(record, true)->isLocal(), 1));
}

TEST(AccountProfileTest, DefaultsBeforeTheDataLoad) {
    entity::AccountProfile block;
    // Takes the block's address; the block is declared first and so outlives the profile.
    auto profile = AccountProfileImpl::Create(&block);
    // Not all defaults are zero: user type and fixed flag start at 1, the contract maximum at 5.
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

}  // namespace
}  // namespace dorvane::vexa::test
