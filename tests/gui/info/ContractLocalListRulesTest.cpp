// The local watch-list editor's moves, filter, index codes and cap, without its window.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "gui/services/dialogs/ContractLocalListRules.h"

namespace {

using namespace dorvane::vexa::frontend;

// Runs the watch-list editor's rules against a scripted contract source. The source answers a
// query by year, month, kind and product, and a key it doesn't hold makes the query fail. The
// fixture scripts one product query and one query for everything. A test builds an editor with its
// chosen codes and a cap of 32, calls Refresh to fill the left side, then moves codes by row
// number and compares both sides in order.
struct Source : LocalContractSource {
    std::map<std::tuple<int, int, wchar_t, std::wstring>, std::vector<std::wstring>> answers;
    std::map<std::wstring, std::wstring> names;
    bool queryLocalContracts(int year, int month, wchar_t kind, const std::wstring& product,
                             std::vector<std::wstring>& codes) override {
        auto it = answers.find({year, month, kind, product});
        if (it == answers.end()) return false;
        codes = it->second;
        return true;
    }
    std::wstring displayName(const std::wstring& code) override {
        auto it = names.find(code);
        return it == names.end() ? std::wstring() : it->second;
    }
};

using Codes = std::vector<std::wstring>;

struct EditorFixture : ::testing::Test {
    Source source;
    void SetUp() override {
        source.answers[{2024, 12, L'F', L"HSI"}] = {L"HSIZ4", L"HSIF5", L"HSIZ4-F5"};
        // Refresh with its last argument true must end at this key: the product and month passed
        // with it play no part.
        source.answers[{0, 0, L'U', L""}] = {L"HSIZ4", L"HHIZ4", L"MHIZ4"};
        source.names[L"HSIZ4"] = L"HSI Dec 2024";
    }
};

TEST_F(EditorFixture, ChosenCodesNeverShowOnTheLeft) {
    ContractLocalListRules editor(source, {L"HSIF5", L"HHIH5"}, 32);
    editor.Refresh(L"HSI", 2024, 12, L'F', false);
    EXPECT_EQ(editor.LeftRows(), (Codes{L"HSIZ4", L"HSIZ4-F5"}));
    // The filter matches inside a code, not just at its start: HSIZ4 drops out and HSIZ4-F5 stays.
    // HSIF5 has an F too but is chosen, so it stays hidden.
    editor.ApplyFilter(L"F");
    EXPECT_EQ(editor.LeftRows(), (Codes{L"HSIZ4-F5"}));
    editor.ApplyFilter(L"");
    // Refreshing and filtering are not edits; a move is what sets the flag.
    EXPECT_FALSE(editor.Modified());
}

TEST_F(EditorFixture, ShowAllOffersTheIndexCodesFirst) {
    ContractLocalListRules editor(source, {}, 32);
    editor.Refresh(L"HSI", 2024, 12, L'F', true);
    EXPECT_EQ(editor.LeftRows(), (Codes{L"HSI_INDEX", L"HHI_INDEX", L"HSIZ4", L"HHIZ4", L"MHIZ4"}));
    // The source has no name for this code and returns empty text, so the line falls back to the
    // code itself.
    EXPECT_EQ(editor.InfoLine(0), L"HSI_INDEX");
    EXPECT_EQ(editor.InfoLine(2), L"HSI Dec 2024");
    editor.ApplyFilter(L"HH");
    EXPECT_EQ(editor.LeftRows(), (Codes{L"HHI_INDEX", L"HHIZ4"}));
    // A failing query leaves nothing, filter or not.
    editor.Refresh(L"MCH", 2024, 12, L'F', false);
    EXPECT_TRUE(editor.LeftRows().empty());
}

TEST_F(EditorFixture, MovesBetweenTheSides) {
    ContractLocalListRules editor(source, {L"HSIF5", L"HHIH5"}, 32);
    editor.Refresh(L"HSI", 2024, 12, L'F', false);
    // Both numbers count rows as they stood before the call, so taking row 0 must not shift what
    // row 1 means.
    editor.Add({0, 1});
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.Chosen(), (Codes{L"HSIF5", L"HHIH5", L"HSIZ4", L"HSIZ4-F5"}));
    EXPECT_TRUE(editor.LeftRows().empty());
    // A removed candidate comes back at the end; a code of another query does not.
    editor.Remove({0, 1});
    EXPECT_EQ(editor.Chosen(), (Codes{L"HSIZ4", L"HSIZ4-F5"}));
    EXPECT_EQ(editor.LeftRows(), (Codes{L"HSIF5"}));
    editor.RemoveAll();
    EXPECT_TRUE(editor.Chosen().empty());
    // HSIF5 was already back on the left; the other two follow it in the order they had on the
    // chosen side.
    EXPECT_EQ(editor.LeftRows(), (Codes{L"HSIF5", L"HSIZ4", L"HSIZ4-F5"}));
}

TEST_F(EditorFixture, AddingStopsAtTheCapWithItsMessage) {
    Codes stored;
    // 31 stored codes under a cap of 32 leave one place. Row 0 takes it, rows 1 and 2 are refused,
    // and the message comes once for the whole call.
    for (int i = 0; i < 31; ++i) stored.push_back(L"C" + std::to_wstring(i));
    ContractLocalListRules editor(source, stored, 32);
    int messages = 0;
    editor.onFull = [&] { ++messages; };
    editor.Refresh(L"HSI", 2024, 12, L'F', false);
    editor.Add({0, 1, 2});
    EXPECT_EQ(editor.Chosen().size(), 32u);
    EXPECT_EQ(editor.Chosen().back(), L"HSIZ4");
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(editor.LeftRows(), (Codes{L"HSIF5", L"HSIZ4-F5"}));
}

}  // namespace
