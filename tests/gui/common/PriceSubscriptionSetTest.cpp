/*
 * Checks how a set of code and id entries turns price updates into handler calls. A test fills the
 * set with Add, passes a VersionedUpdate to DispatchChanged, and compares the recorded calls,
 * order included, with an expected list. The set remembers the version last seen by an entry, so a
 * price that comes again unchanged causes no call. While the set is disabled, changes wait in it
 * until SetEnabled(true) sends them or Clear drops them.
 */
#include "gui/common/PriceSubscriptionSet.h"

#include <gtest/gtest.h>

#include <map>

#include "Fakes.h"

namespace {

using namespace dorvane::vexa::frontend;

// An update holding a price of each code with the given version.
struct VersionedUpdate : vexa_test::FakeUpdate {
    VersionedUpdate(std::initializer_list<std::pair<const wchar_t*, std::uint64_t>> list) {
        for (auto [code, version] : list) {
            auto price = std::make_shared<vexa_test::FakePrice>();
            price->code = code;
            price->version = version;
            prices[code] = price;
        }
    }
};

// The memberwise equality lets EXPECT_EQ compare whole vectors, so a wrong id, code, version or
// order of calls fails a test.
struct Call {
    unsigned id;
    std::wstring code;
    std::uint64_t version;
    bool operator==(const Call&) const = default;
};

class PriceSet : public ::testing::Test {
protected:
    // Declared before the set, so it is built first and destroyed last; the handler inside the set
    // writes to it through this.
    std::vector<Call> calls;
    PriceSubscriptionSet set{
        [this](unsigned id, const std::wstring& code, const PriceSubscriptionSet::Price& price) {
            calls.push_back({id, code, price->getVersion()});
        }};
};

// DispatchChanged returns the number of entries in the set, not the number of calls: it gives 2
// when one price is delivered and still 2 when none is. In the second update HSIH4 is still at 5
// and is skipped, while MHIH4 goes from 0 to 1 and is delivered.
TEST_F(PriceSet, DeliversChangedVersionsOnly) {
    set.Add(L"HSIH4", 1);
    set.Add(L"MHIH4", 2);
    EXPECT_EQ(set.DispatchChanged(VersionedUpdate{{L"HSIH4", 5}}), 2);
    EXPECT_EQ(set.DispatchChanged(VersionedUpdate{{L"HSIH4", 5}, {L"MHIH4", 1}}), 2);
    EXPECT_EQ(set.DispatchChanged(VersionedUpdate{{L"hsih4", 9}}), 2);  // codes compare exactly
    EXPECT_EQ(calls, (std::vector<Call>{{1, L"HSIH4", 5}, {2, L"MHIH4", 1}}));
}

// The seen version belongs to the entry, not to the code. When version 5 comes again, entry 1 has
// had it but entry 2 has not, so only entry 2 is called; version 6 then reaches both.
TEST_F(PriceSet, NewEntryStartsAtVersionZeroAndDuplicatesAreEachDelivered) {
    set.Add(L"HSIH4", 1);
    set.DispatchChanged(VersionedUpdate{{L"HSIH4", 5}});
    set.Add(L"HSIH4", 2);
    set.DispatchChanged(VersionedUpdate{{L"HSIH4", 5}});
    set.DispatchChanged(VersionedUpdate{{L"HSIH4", 6}});
    EXPECT_EQ(calls, (std::vector<Call>{
                         {1, L"HSIH4", 5}, {2, L"HSIH4", 5}, {1, L"HSIH4", 6}, {2, L"HSIH4", 6}}));
}

// A newer change replaces the one waiting for the same entry and moves to the end of the queue.
// A1, B1, A2, A3 therefore shrink to B1, A3: two pending changes, with B delivered first although
// A was added and changed first.
TEST_F(PriceSet, DisabledChangesWaitOnePerEntryNewestLast) {
    set.Add(L"A", 10);
    set.Add(L"B", 20);
    set.SetEnabled(false);
    set.DispatchChanged(VersionedUpdate{{L"A", 1}});
    set.DispatchChanged(VersionedUpdate{{L"B", 1}});
    set.DispatchChanged(VersionedUpdate{{L"A", 2}});
    set.DispatchChanged(VersionedUpdate{{L"A", 3}});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(set.PendingCount(), 2u);
    set.SetEnabled(true);
    EXPECT_EQ(calls, (std::vector<Call>{{20, L"B", 1}, {10, L"A", 3}}));
    // Already seen: the same version is not delivered again.
    set.DispatchChanged(VersionedUpdate{{L"A", 3}});
    EXPECT_EQ(calls.size(), 2u);
    set.SetEnabled(true);  // nothing pending
    EXPECT_EQ(calls.size(), 2u);
}

// Clear removes the entries along with their waiting changes, so enabling afterwards calls nothing
// and the next dispatch reports a size of 0.
TEST_F(PriceSet, ClearWhileDisabledDropsPendingChanges) {
    set.Add(L"A", 1);
    set.SetEnabled(false);
    set.DispatchChanged(VersionedUpdate{{L"A", 1}});
    set.Clear();
    set.SetEnabled(true);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(set.DispatchChanged(VersionedUpdate{{L"A", 2}}), 0);
}

TEST_F(PriceSet, HandlersRunInTheSetsOrderWhateverTheUpdatesOrder) {
    set.Add(L"MHIH4", 1);
    set.Add(L"HSIH4", 2);
    set.Add(L"MHIH4", 3);
    // The update lists HSIH4 first; a code nobody shows is passed over.
    set.DispatchChanged(VersionedUpdate{{L"HSIH4", 4}, {L"MHIH4", 7}, {L"XX", 1}});
    EXPECT_EQ(calls, (std::vector<Call>{{1, L"MHIH4", 7}, {2, L"HSIH4", 4}, {3, L"MHIH4", 7}}));
}

// A handler may rebuild or disable the set while an update runs: the entries after the one
// handled come from the set as it then stands, up to the size it had when the update began.
TEST(PriceSetChangedByItsHandler, TheRestOfTheUpdateGoesToTheSetAsItStands) {
    std::vector<Call> calls;
    bool rebuilt = false;
    // The handler is needed to construct the set, so it reaches the set through this pointer,
    // which must be assigned before the first dispatch.
    PriceSubscriptionSet* self = nullptr;
    PriceSubscriptionSet set{
        [&](unsigned id, const std::wstring& code, const PriceSubscriptionSet::Price& price) {
            calls.push_back({id, code, price->getVersion()});
            // The second call must only be recorded; without this return the handler would rebuild
            // the set again.
            if (rebuilt) return;
            rebuilt = true;
            self->Clear();
            self->Add(L"B", 20);
            self->Add(L"A", 10);
            self->Add(L"C", 30);
        }};
    self = &set;
    set.Add(L"A", 1);
    set.Add(L"B", 2);
    // The update began with two entries. After A at position 0 the set is B, A, C, so position 1
    // is now the new A, whose seen version is fresh and which gets 5 again. B at position 0 is
    // behind the loop and C at position 2 is beyond the starting size. The result, 3, is the size
    // after the rebuild.
    EXPECT_EQ(set.DispatchChanged(VersionedUpdate{{L"A", 5}, {L"B", 6}, {L"C", 7}}), 3);
    EXPECT_EQ(calls, (std::vector<Call>{{1, L"A", 5}, {10, L"A", 5}}));

    calls.clear();
    PriceSubscriptionSet pausing{
        [&](unsigned id, const std::wstring& code, const PriceSubscriptionSet::Price& price) {
            calls.push_back({id, code, price->getVersion()});
            self->SetEnabled(false);
        }};
    self = &pausing;
    pausing.Add(L"A", 1);
    pausing.Add(L"B", 2);
    // The handler disables the set during A's call, so B's change is not lost but waits as the one
    // pending entry.
    pausing.DispatchChanged(VersionedUpdate{{L"A", 5}, {L"B", 6}});
    EXPECT_EQ(calls, (std::vector<Call>{{1, L"A", 5}}));
    EXPECT_EQ(pausing.PendingCount(), 1u);
}

// An update of one price reads that price alone, however many entries the set has.
TEST_F(PriceSet, AnUpdateIsReadOncePerPriceItCarries) {
    // Counts both ways of reading a price, by code and by position, so the test holds whichever
    // one the set uses. The counter is mutable because the overridden methods are const.
    struct CountingUpdate : VersionedUpdate {
        using VersionedUpdate::VersionedUpdate;
        mutable int reads = 0;
        std::shared_ptr<const PriceDetailView> findPrice(const std::wstring& code) const override {
            ++reads;
            return VersionedUpdate::findPrice(code);
        }
        std::shared_ptr<const PriceDetailView> priceAt(std::size_t position) const override {
            ++reads;
            return VersionedUpdate::priceAt(position);
        }
    };
    for (unsigned id = 0; id < 200; ++id) set.Add(L"C" + std::to_wstring(id), id);
    const CountingUpdate update{{L"C150", 3}};
    set.DispatchChanged(update);
    EXPECT_EQ(update.reads, 1);
    EXPECT_EQ(calls, (std::vector<Call>{{150, L"C150", 3}}));
}

// An id may occur twice; the entry added first wins, so 7 gives A. On a miss the output string
// keeps its old text.
TEST_F(PriceSet, FindCode) {
    set.Add(L"A", 7);
    set.Add(L"B", 7);
    std::wstring code = L"untouched";
    EXPECT_FALSE(set.FindCode(8, code));
    EXPECT_EQ(code, L"untouched");
    EXPECT_TRUE(set.FindCode(7, code));
    EXPECT_EQ(code, L"A");
}

}  // namespace
