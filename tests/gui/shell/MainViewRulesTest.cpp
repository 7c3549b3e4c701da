// The main window's rules without a window: title, account label, frame size.
#include <gtest/gtest.h>

#include "gui/shell/MainViewRules.h"

namespace {

using namespace dorvane::vexa::frontend;

TEST(MainWindowTitle, NamesTheServerTheUserAndTheVersion) {
    const struct {
        bool overridden;
        int network;
        std::wstring title;
    } cases[] = {
        {false, 0, L" VEXA 3.2 [User:DEMO01] Version:1.2"},
        {true, 0, L"--- UAT Server --- VEXA 3.2 [User:DEMO01] Version:1.2"},
        {true, 1, L"--- UAT Server --- VEXA 3.2 [User:DEMO01] Version:1.2"},
        {false, 1, L"--- Game Server --- VEXA 3.2 [User:DEMO01] Version:1.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainWindowTitle(c.overridden, c.network, L"VEXA 3.2", L"DEMO01", L"1.2"),
                  c.title);
}

TEST(AccountLabel, ColourFollowsTheAccountKind) {
    const struct {
        bool known, local;
        std::optional<std::wstring> foreignState;
        int state;
        std::optional<ColorRef> colour;
    } cases[] = {
        {false, false, std::nullopt, 0, std::nullopt},
        {true, true, std::nullopt, 0, std::nullopt},
        {true, false, std::nullopt, 0, std::nullopt},
        {true, false, L"P", 2, 0xEE82EE},
        {true, false, L"A", 1, 0xFFFFE0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccountLabelState(c.known, c.local, c.foreignState), c.state);
        EXPECT_EQ(AccountLabelColour(c.state), c.colour);
    }
    EXPECT_EQ(AccountInfoText(L"AE01", L"CHAN TAI MAN"), L"(AE01),CHAN TAI MAN");
}

}  // namespace
