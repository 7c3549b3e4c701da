// Objects handed to the GUI read shared records on one thread while the store
// rewrites them on another. Every read must see one whole value, never a torn
// one; run under ThreadSanitizer as well. A text handed out is the object's own
// copy, kept until the same getter runs again.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "api/entities/AccountImpl.h"
#include "api/entities/ContractImpl.h"
#include "api/entities/OrderDetailImpl.h"
#include "api/entities/ReferenceInfoImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

// Races the getters of GUI-facing objects against a writer that changes the same shared records
// under their locks, and counts the reads that show neither the old nor the new value. The objects
// are created once over records the test keeps, so a change made through a record is what the
// getters have to show later. A second, single-threaded test pins how long a text already handed
// out stays as it was. Both swap the same two marker texts.
constexpr int kRounds = 2000;

// Two long texts, so a torn copy could not pass for either.
const std::wstring kFirst(64, L'a');
// Letter and length both differ from kFirst, so a new length over old characters, or a mix of the
// two letters, matches neither text.
const std::wstring kSecond(80, L'b');

bool IsWhole(const std::wstring& text) {
    return text == kFirst || text == kSecond;
}

TEST(SharedRecordRaceTest, ReadersSeeWholeValuesWhileTheStoreRewrites) {
    auto account = std::make_shared<entity::AccountInfo>();
    account->localCode = L"10001";
    account->detail1 = kFirst;
    auto exchange = MakeExchange(L"CME", {MakeOrderType(1, kFirst, kFirst, kFirst)});
    auto commodity = MakeCommodity(L"ES", false, false, exchange);
    commodity->name = kFirst;
    auto contract = MakeContract(L"ESZ24", 'F', commodity);
    contract->tickSize = 0.25;
    auto order = std::make_shared<entity::OrderInfo>(contract);
    order->status = kFirst;
    order->orderType = 1;
    auto location = std::make_shared<entity::VEXALocationInfo>();
    location->name = kFirst;
    // A plain local handed over by address, so it has to outlive both threads; the joins at the
    // end of the test ensure that.
    entity::AccountProfile profile;

    auto accountObject = frontend::AccountImpl::Create(account, true);
    auto contractObject = frontend::ContractImpl::Create(contract);
    auto orderObject = frontend::OrderDetailImpl::Create(order, contractObject);
    auto locationObject = frontend::LocationInfoImpl::Create(location);
    auto profileObject = frontend::AccountProfileImpl::Create(&profile);

    std::atomic<int> torn{0};
    std::thread reader([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (!IsWhole(TextOf(accountObject->getAccountName()))) ++torn;
            if (!IsWhole(TextOf(contractObject->getName(0)))) ++torn;
            if (!IsWhole(TextOf(orderObject->getStatus()))) ++torn;
            const auto typeName = orderObject->getOrderTypeName(0);
            // A missing name is let through; only a name that is present has to be whole.
            if (typeName.HasValue() && !IsWhole(typeName.value)) ++torn;
            if (!IsWhole(TextOf(locationObject->getName(0)))) ++torn;
            const auto step = contractObject->getPriceStep();
            // 0.25 and 0.5 are exact in binary, so the comparison needs no tolerance.
            if (step.HasValue() && step.value != 0.25 && step.value != 0.5) ++torn;
            const int userType = profileObject->getUserType();
            // The reader may get here before the writer's first round, so the value the profile
            // starts with must also read as 1 or 2 for the count to stay 0.
            if (userType != 1 && userType != 2) ++torn;
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < kRounds; ++i) {
            // The records start with kFirst, so writing kSecond in round 0 makes the first write a
            // real change.
            const std::wstring& text = i % 2 == 0 ? kSecond : kFirst;
            {
                api::RecordWriteLock lock(account->lock);
                // Both details change under one lock, so a name taken from either of them is a
                // whole text.
                account->detail1 = text;
                account->detail2 = text;
            }
            {
                api::RecordWriteLock lock(commodity->lock);
                commodity->name = text;
            }
            {
                api::RecordWriteLock lock(contract->lock);
                contract->tickSize = i % 2 == 0 ? 0.5 : 0.25;
            }
            {
                api::RecordWriteLock lock(order->lock);
                order->status = text;
            }
            {
                api::RecordWriteLock lock(exchange->lock);
                // The three texts of the new entry are equal, so the name is whole whichever of
                // them the getter picks.
                exchange->orderTypes = {MakeOrderType(1, text, text, text)};
            }
            {
                api::RecordWriteLock lock(location->lock);
                location->name = text;
            }
            {
                api::RecordWriteLock lock(profile.lock);
                profile.userType = i % 2 == 0 ? 2 : 1;
                profile.userTypeFlag = i % 2 == 0;
            }
        }
    });
    // Both threads use the test's locals by reference, and destroying a std::thread that is still
    // joinable ends the program, so both are joined before the count is read.
    reader.join();
    writer.join();
    EXPECT_EQ(torn.load(), 0);
}

// A text handed out keeps its value while the store rewrites the record, until the same getter
// is called again on the same object; that call shows the new value.
TEST(SharedRecordRaceTest, ATextStaysAsItWasUntilTheSameGetterIsCalledAgain) {
    auto account = std::make_shared<entity::AccountInfo>();
    account->localCode = L"10001";
    account->detail1 = kFirst;
    account->detail2 = kFirst;
    auto contract = MakeContract(L"ESZ24", 'F', MakeCommodity(L"ES", false, false, nullptr));
    contract->strike = kFirst;
    auto order = std::make_shared<entity::OrderInfo>(contract);
    order->status = kFirst;
    auto accountObject = frontend::AccountImpl::Create(account, true);
    auto contractObject = frontend::ContractImpl::Create(contract);
    auto orderObject = frontend::OrderDetailImpl::Create(order, contractObject);

    // One row per getter: the loop below runs the same steps on each object through these
    // callables.
    struct Case {
        const char* name;
        std::function<api::OptionalText()> get;
        std::function<void()> other;  // another getter of the same object
        std::function<void(const std::wstring&)> rewrite;
    };
    const Case cases[] = {
        {"account name", [&] { return accountObject->getAccountName(); },
         [&] { accountObject->getLocalCode(); },
         [&](const std::wstring& text) {
             api::RecordWriteLock lock(account->lock);
             account->detail1 = text;
             account->detail2 = text;
         }},
        {"strike text", [&] { return contractObject->getStrikeText(); },
         [&] { contractObject->getCode(); },
         [&](const std::wstring& text) {
             api::RecordWriteLock lock(contract->lock);
             contract->strike = text;
         }},
        {"order status", [&] { return orderObject->getStatus(); },
         [&] { orderObject->getOrderNumber(); },
         [&](const std::wstring& text) {
             api::RecordWriteLock lock(order->lock);
             order->status = text;
         }},
    };
    for (const Case& c : cases) {
        // Only the pointer is kept, not a copy, so the later comparison reads the very memory the
        // getter handed out.
        const wchar_t* first = c.get().value;
        ASSERT_NE(first, nullptr) << c.name;
        c.rewrite(kSecond);
        c.other();
        // Has to come before the next line: that line runs the same getter again, after which the
        // text behind first may be gone.
        EXPECT_EQ(std::wstring(first), kFirst) << c.name;
        EXPECT_EQ(TextOf(c.get()), kSecond) << c.name;
    }
}

}  // namespace
}  // namespace dorvane::vexa::test
