// The foreign watch-list editor's rules: moves, what returns to the left list, the result of
// Close, and the list's limit.
#include <gtest/gtest.h>

#include <map>

#include "Fakes.h"
#include "gui/common/UserMessages.h"
#include "gui/services/dialogs/ForeignWatchListRules.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {
namespace {

// Checks the foreign watch-list rules over a fake with two markets. Init lists the contracts of
// the first market as market/code, without those already stored in the numbered list being edited.
// Tests then move entries by row number, change the filter or market, and finish with Close, whose
// result and stored list are compared. An unknown market gives an error code, which is how a
// failed refresh is played.
struct FakeMarkets : WatchListMarketSource {
    std::vector<std::wstring> markets = {L"CME", L"LME"};
    std::map<std::wstring, std::vector<std::wstring>> futures = {
        {L"CME", {L"ABC", L"ESH27", L"ESM27", L"NQH27"}}, {L"LME", {L"LMECA3M"}}};
    int getMarkets(std::vector<std::wstring>& codes) override {
        codes = markets;
        return 0;
    }
    int getFuturesOfMarket(const std::wstring& market,
                           std::vector<std::pair<std::wstring, std::wstring>>& out) override {
        auto it = futures.find(market);
        // The output is left untouched here, so the caller sees an error and no new rows.
        if (it == futures.end()) return static_cast<int>(0x83000010u);
        for (const auto& code : it->second) out.emplace_back(market, code);
        return 0;
    }
};

struct WatchListFixture : ::testing::Test {
    FakeMarkets markets;
    ContractListSet lists;
    vexa_test::ScopedPresenter messages;
};

TEST_F(WatchListFixture, StoredEntriesAreLeftOutAndMovesFollowTheRows) {
    lists.getList(1)->push_back(L"CME/ABC");
    ForeignWatchListRules rules(markets, lists, 1);
    rules.Init();
    EXPECT_EQ(rules.Chosen(), (std::vector<std::wstring>{L"CME/ABC"}));
    EXPECT_EQ(rules.LeftRows(),
              (std::vector<std::wstring>{L"CME/ESH27", L"CME/ESM27", L"CME/NQH27"}));

    // Row numbers refer to the list before the call: 0 is ESH27 and 2 is NQH27, and removing the
    // first must not shift the second.
    rules.AddSelected({0, 2});
    EXPECT_EQ(rules.Chosen(), (std::vector<std::wstring>{L"CME/ABC", L"CME/ESH27", L"CME/NQH27"}));
    EXPECT_EQ(rules.LeftRows(), (std::vector<std::wstring>{L"CME/ESM27"}));

    // A shown entry returns to the end; one stored before the dialog opened does not.
    rules.RemoveSelected({0, 1});
    EXPECT_EQ(rules.LeftRows(), (std::vector<std::wstring>{L"CME/ESM27", L"CME/ESH27"}));
    EXPECT_EQ(rules.Chosen(), (std::vector<std::wstring>{L"CME/NQH27"}));
    // The next refresh lists it again.
    rules.RefreshContractList();
    // A refresh rebuilds the rows in the market's own order, so ABC comes first again instead of
    // going to the end.
    EXPECT_EQ(rules.LeftRows().front(), L"CME/ABC");

    rules.RemoveAll();
    EXPECT_TRUE(rules.Chosen().empty());
    EXPECT_EQ(rules.Close(), kIdOk);
    // Removing everything must reach the stored list too, not just the dialog's copy of the rows.
    EXPECT_EQ(lists.getList(1)->size(), 0u);
}

TEST_F(WatchListFixture, FilterIsReadAtTheNextRefresh) {
    ForeignWatchListRules rules(markets, lists, 2);
    rules.Init();
    rules.SetFilter(L"NQ");
    EXPECT_EQ(rules.LeftRows().size(), 4u);
    // Choosing a market is what triggers the refresh; until then the four unfiltered rows stay.
    rules.OnMarketChosen(0);
    EXPECT_EQ(rules.LeftRows(), (std::vector<std::wstring>{L"CME/NQH27"}));
    // "Show All" asks for the empty market, which none is: the rows stay.
    rules.SetShowAll(true);
    rules.OnMarketChosen(1);
    EXPECT_EQ(rules.LeftRows(), (std::vector<std::wstring>{L"CME/NQH27"}));
}

TEST_F(WatchListFixture, CloseResults) {
    struct Case {
        const char* action;
        int result;
        std::size_t stored;
    };
    // What decides between the results is whether an add was asked for, not whether the list
    // changed: an empty selection still gives kIdOk with one entry stored.
    const Case cases[] = {{"nothing", kIdCancel, 1}, {"add none", kIdOk, 1}, {"add", kIdOk, 2}};
    for (const Case& c : cases) {
        // A fresh set for each case, so the entry added in one case isn't counted in the next.
        ContractListSet set;
        set.getList(3)->push_back(L"LME/LMECA3M");
        ForeignWatchListRules rules(markets, set, 3);
        rules.Init();
        const std::string action = c.action;
        if (action == "add none") rules.AddSelected({});
        // The stored entry belongs to LME, so all four CME rows are listed and row 1 is ESH27.
        if (action == "add") rules.AddSelected({1});
        EXPECT_EQ(rules.Close(), c.result) << c.action;
        EXPECT_EQ(set.getList(3)->size(), c.stored) << c.action;
    }
}

TEST_F(WatchListFixture, TheListStopsAtItsLimitWithAMessage) {
    // 31 stored entries leave one place under the limit of 32. One of the four left rows moves,
    // three stay, and the two refused rows share one message.
    for (int i = 0; i < 31; ++i) lists.getList(4)->push_back(L"X/C" + std::to_wstring(i));
    ForeignWatchListRules rules(markets, lists, 4);
    rules.Init();
    rules.AddSelected({0, 1, 2});
    EXPECT_EQ(rules.Chosen().size(), 32u);
    EXPECT_EQ(rules.LeftRows().size(), 3u);
    ASSERT_EQ(messages.presenter.shown.size(), 1u);
    // The message has to name the limit, so changing the limit changes this text as well.
    EXPECT_NE(messages.presenter.shown[0].find(L"32"), std::wstring::npos);
}

TEST(WatchEntry, CodeAfterTheFirstSlash) {
    EXPECT_EQ(WatchEntryCode(L"CME/ABC"), L"ABC");
    EXPECT_EQ(WatchEntryCode(L"CME/ESH27/M27"), L"ESH27/M27");
    // Without a slash the whole text is the code.
    EXPECT_EQ(WatchEntryCode(L"ABC"), L"ABC");
}

}  // namespace
}  // namespace dorvane::vexa::frontend
