#include "gui/common/PriceSubscriptionSet.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace dorvane::vexa::frontend;

struct FakePrice : PriceDetailView {
    std::uint64_t version;
    explicit FakePrice(std::uint64_t v) : version(v) {}
    std::uint64_t getVersion() const override { return version; }
    std::optional<double> getBidPrice() const override { return std::nullopt; }
    std::optional<double> getAskPrice() const override { return std::nullopt; }
    std::optional<double> getLastPrice() const override { return std::nullopt; }
};

struct FakeUpdate : PriceUpdateView {
    std::map<std::wstring, std::shared_ptr<FakePrice>> prices;
    FakeUpdate(std::initializer_list<std::pair<const wchar_t*, std::uint64_t>> list) {
        for (auto [code, version] : list) prices[code] = std::make_shared<FakePrice>(version);
    }
    std::shared_ptr<const PriceDetailView> findPrice(const std::wstring& code) const override {
        auto it = prices.find(code);
        return it == prices.end() ? nullptr : it->second;
    }
};

struct Call {
    unsigned id;
    std::wstring code;
    std::uint64_t version;
    bool operator==(const Call&) const = default;
};

class PriceSet : public ::testing::Test {
protected:
    std::vector<Call> calls;
    PriceSubscriptionSet set{[this](unsigned id, const std::wstring& code,
                                    const PriceSubscriptionSet::Price& price) {
        calls.push_back({id, code, price->getVersion()});
    }};
};

TEST_F(PriceSet, DeliversChangedVersionsOnly) {
    set.Add(L"HSIH4", 1);
    set.Add(L"MHIH4", 2);
    EXPECT_EQ(set.DispatchChanged(FakeUpdate{{L"HSIH4", 5}}), 2);
    EXPECT_EQ(set.DispatchChanged(FakeUpdate{{L"HSIH4", 5}, {L"MHIH4", 1}}), 2);
    EXPECT_EQ(set.DispatchChanged(FakeUpdate{{L"hsih4", 9}}), 2);  // codes compare exactly
    EXPECT_EQ(calls, (std::vector<Call>{{1, L"HSIH4", 5}, {2, L"MHIH4", 1}}));
}

TEST_F(PriceSet, NewEntryStartsAtVersionZeroAndDuplicatesAreEachDelivered) {
    set.Add(L"HSIH4", 1);
    set.DispatchChanged(FakeUpdate{{L"HSIH4", 5}});
    set.Add(L"HSIH4", 2);
    set.DispatchChanged(FakeUpdate{{L"HSIH4", 5}});
    set.DispatchChanged(FakeUpdate{{L"HSIH4", 6}});
    EXPECT_EQ(calls, (std::vector<Call>{{1, L"HSIH4", 5}, {2, L"HSIH4", 5}, {1, L"HSIH4", 6},
                                        {2, L"HSIH4", 6}}));
}

TEST_F(PriceSet, DisabledChangesWaitOnePerEntryNewestLast) {
    set.Add(L"A", 10);
    set.Add(L"B", 20);
    set.SetEnabled(false);
    set.DispatchChanged(FakeUpdate{{L"A", 1}});
    set.DispatchChanged(FakeUpdate{{L"B", 1}});
    set.DispatchChanged(FakeUpdate{{L"A", 2}});
    set.DispatchChanged(FakeUpdate{{L"A", 3}});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(set.PendingCount(), 2u);
    set.SetEnabled(true);
    EXPECT_EQ(calls, (std::vector<Call>{{20, L"B", 1}, {10, L"A", 3}}));
    // Already seen: the same version is not delivered again.
    set.DispatchChanged(FakeUpdate{{L"A", 3}});
    EXPECT_EQ(calls.size(), 2u);
    set.SetEnabled(true);  // nothing pending
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(PriceSet, ClearWhileDisabledDropsPendingChanges) {
    set.Add(L"A", 1);
    set.SetEnabled(false);
    set.DispatchChanged(FakeUpdate{{L"A", 1}});
    set.Clear();
    set.SetEnabled(true);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(set.DispatchChanged(FakeUpdate{{L"A", 2}}), 0);
}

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
