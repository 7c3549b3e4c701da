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

namespace {

using namespace dorvane::vexa::frontend;
using Tell = OrderRecoveryWatch::Tell;

// "P" and "O" start green; a link not open 10 s after the login shows red until it opens.
TEST(MessagingLights, RedWhenNoLinkCameWithinTenSeconds) {
    const struct {
        int state;
        std::uint64_t sinceLoginMs;
        bool up;
    } cases[] = {
        {-1, 0, true},     {-1, 9999, true}, {-1, 10000, false}, {-1, 600000, false},
        {1, 600000, true}, {0, 0, false},    {0, 600000, false}, {1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " after " << c.sinceLoginMs << " ms");
        EXPECT_EQ(MessagingLightsUp(c.state, c.sinceLoginMs, true), c.up);
        // A link that could not be started (no messaging address) is red from the start.
        EXPECT_FALSE(MessagingLightsUp(c.state, c.sinceLoginMs, false));
    }
}

// A lost link is red for at least two seconds from when the view hears of it, even when the
// view hears of its return at once (it was busy through the outage); the grace after the login
// and a link that never started keep their own rule.
TEST(MessagingLights, ALostLinkStaysRedForTwoSecondsHoweverSoonItComesBack) {
    constexpr std::uint64_t kLost = 50000;  // when the view heard of the loss
    const struct {
        const char* what;
        int state;            // the link now
        std::uint64_t nowMs;  // when the lights are drawn
        bool started;
        bool up;
        std::uint64_t heldMs;  // how long the red is still held
    } cases[] = {
        {"back at once", 1, kLost, true, false, 2000},
        {"back, 1 ms short of the two seconds", 1, kLost + 1999, true, false, 1},
        {"back, two seconds on", 1, kLost + 2000, true, true, 0},
        {"back, long after", 1, kLost + 60000, true, true, 0},
        {"still down after the two seconds", 0, kLost + 2000, true, false, 0},
        {"never started", 1, kLost + 60000, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessagingLights lights;
        lights.OnLinkLost(kLost);
        EXPECT_EQ(lights.Up(c.state, c.nowMs, c.started), c.up);
        EXPECT_EQ(lights.HeldForMs(c.nowMs), c.heldMs);
    }

    // A second loss while red holds it two seconds from the second; without a loss the lights
    // follow the link and the grace alone.
    MessagingLights lights;
    EXPECT_TRUE(lights.Up(-1, 9999, true));
    EXPECT_FALSE(lights.Up(-1, 10000, true));
    EXPECT_TRUE(lights.Up(1, 0, true));
    EXPECT_EQ(lights.HeldForMs(0), 0u);
    lights.OnLinkLost(kLost);
    lights.OnLinkLost(kLost + 1500);
    EXPECT_FALSE(lights.Up(1, kLost + 3000, true));
    EXPECT_TRUE(lights.Up(1, kLost + 3500, true));
}

// A row of unanswered recoveries is told once and retried once by itself; the user's own
// request always hears its outcome, and only an answer is called OK.
TEST(OrderRecoveryWatch, ToldOnceRetriedOnceAndOkOnlyForTheUsersAnsweredRequest) {
    OrderRecoveryWatch watch;
    EXPECT_EQ(watch.OnOutcome(true, 0), Tell::kNothing);  // nobody asked
    EXPECT_EQ(watch.OnOutcome(false, 1000), Tell::kNotRecovered);
    EXPECT_FALSE(watch.RetryDue(1000 + OrderRecoveryWatch::kRetryDelayMs - 1));
    EXPECT_TRUE(watch.RetryDue(1000 + OrderRecoveryWatch::kRetryDelayMs));
    EXPECT_FALSE(watch.RetryDue(1000 + OrderRecoveryWatch::kRetryDelayMs));  // once
    EXPECT_EQ(watch.OnOutcome(false, 7000), Tell::kNothing);  // the retry: told already
    EXPECT_FALSE(watch.RetryDue(100000));                     // no second retry

    watch.OnUserRequest();
    EXPECT_TRUE(watch.userWaiting());
    EXPECT_EQ(watch.OnOutcome(false, 8000), Tell::kNotRecovered);
    EXPECT_FALSE(watch.RetryDue(100000));
    watch.OnUserRequest();
    EXPECT_EQ(watch.OnOutcome(true, 9000), Tell::kRecovered);
    EXPECT_FALSE(watch.userWaiting());

    // After an answer a new row of silence is told and retried again; the user's request
    // meanwhile takes the retry's place.
    EXPECT_EQ(watch.OnOutcome(false, 10000), Tell::kNotRecovered);
    watch.OnUserRequest();
    EXPECT_FALSE(watch.RetryDue(100000));
    EXPECT_EQ(watch.OnOutcome(true, 11000), Tell::kRecovered);
}

// While the gateway link is down the program brings it back and recovers the books then: a
// recovery without an answer is no news and is not retried; the user who asked hears that the
// link is down, not that he should press "Recover Order".
TEST(OrderRecoveryWatch, WhileTheGatewayLinkIsDownAnUnansweredRecoveryOnlyTellsTheUserItIsDown) {
    OrderRecoveryWatch watch;
    EXPECT_EQ(watch.OnOutcome(false, 1000, true), Tell::kNothing);
    EXPECT_FALSE(watch.RetryDue(100000));
    watch.OnUserRequest();
    EXPECT_EQ(watch.OnOutcome(false, 2000, true), Tell::kLinkDown);
    // A retry waiting when the link went is dropped.
    EXPECT_EQ(watch.OnOutcome(false, 3000), Tell::kNotRecovered);
    EXPECT_EQ(watch.OnOutcome(false, 4000, true), Tell::kNothing);
    EXPECT_FALSE(watch.RetryDue(100000));
    // Back, the link's recovery answers; a row of silence after it is told again.
    EXPECT_EQ(watch.OnOutcome(true, 5000), Tell::kNothing);
    EXPECT_EQ(watch.OnOutcome(false, 6000), Tell::kNotRecovered);
}

}  // namespace
