// The main window's rules without a window: title, account label, frame size, lights, order
// recoveries, and the gateway link's box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// While some request's outcome is unknown the books are asked again on the back-off, answered
// or not, each time, until nothing is unknown; told no more than once.
TEST(OrderRecoveryWatch, RetriedOnTheBackOffWhileAnOutcomeIsUnknown) {
    constexpr std::uint64_t kDelay = OrderRecoveryWatch::kRetryDelayMs;
    OrderRecoveryWatch watch;
    std::uint64_t now = 1000;
    EXPECT_EQ(watch.OnOutcome(false, now, false, true), Tell::kNotRecovered);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(watch.RetryDue(now + kDelay - 1));
        now += kDelay;
        EXPECT_TRUE(watch.RetryDue(now));
        EXPECT_EQ(watch.OnOutcome(false, now, false, true), Tell::kNothing);  // told already
    }
    // Answered without settling it: asked again all the same.
    now += kDelay;
    EXPECT_TRUE(watch.RetryDue(now));
    EXPECT_EQ(watch.OnOutcome(true, now, false, true), Tell::kNothing);
    now += kDelay;
    EXPECT_TRUE(watch.RetryDue(now));
    EXPECT_EQ(watch.OnOutcome(true, now, false, false), Tell::kNothing);  // settled
    EXPECT_FALSE(watch.RetryDue(now + 100000));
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

// The link's box through every order of what can happen after the login, up to eight events:
// the link lost, a relogin answered (the link up), refused (the session ended), or answered and
// its link closed at once ("login drop"), a recovery of the books answered or not (after the
// relogin, or after the messaging link came back), the queued box getting its turn, the trader's
// answer. A relogin sent is nothing the window hears. After each event:
// - an open box says what is true of the link now: lost while it is down, logged in again while
//   it is up and the server has not answered, back once it has, the session's end once it ended;
// - every outage is told: while the link is down the box waits or is open, or the last box the
//   trader answered said the link is down and it has not been back since;
// - nothing is hidden behind the box: once the session ended, a box waiting or open says so (the
//   window does not tell it a second time), and the trader's answer to it is the end told;
// - there is one box, and only an open box changes its words.
namespace link_box {

using Text = GatewayLinkBox::Text;
using Act = GatewayLinkBox::Act;

enum class Event {
    kLinkLost,
    kReloginAnswered,
    kReloginRefused,
    kReloginDropped,
    kRecoveryAnswered,
    kRecoveryUnanswered,
    kBoxOpens,
    kBoxAnswered,
};
constexpr Event kEvents[] = {Event::kLinkLost,         Event::kReloginAnswered,
                             Event::kReloginRefused,   Event::kReloginDropped,
                             Event::kRecoveryAnswered, Event::kRecoveryUnanswered,
                             Event::kBoxOpens,         Event::kBoxAnswered};
const char* Name(Event event) {
    switch (event) {
        case Event::kLinkLost:
            return "lost";
        case Event::kReloginAnswered:
            return "relogin";
        case Event::kReloginRefused:
            return "refused";
        case Event::kReloginDropped:
            return "dropped";
        case Event::kRecoveryAnswered:
            return "recovered";
        case Event::kRecoveryUnanswered:
            return "unanswered";
        case Event::kBoxOpens:
            return "opens";
        case Event::kBoxAnswered:
            return "answered";
    }
    return "?";
}

// The world as it is and the box as the window holds it, kept by the test alone.
struct World {
    bool up = true;
    bool answered = true;  // the server answered since the link came up
    bool ended = false;
    enum { kClosed, kQueued, kOpen } box = kClosed;
    Text shown = Text::kLost;
    bool knowsDown = false;  // the last box answered said the link is down, not back since
    bool endTold = false;
};

class Explorer {
public:
    void Explore(const GatewayLinkBox& rules, const World& world, int depth) {
        ++states_;
        if (depth == 0 || ::testing::Test::HasFailure()) return;
        for (const Event event : kEvents) {
            if (!Possible(event, world)) continue;
            GatewayLinkBox nextRules = rules;
            World next = world;
            path_.push_back(Name(event));
            Apply(event, nextRules, next);
            Check(nextRules, next);
            Explore(nextRules, next, depth - 1);
            path_.pop_back();
        }
    }
    long states() const { return states_; }

private:
    static bool Possible(Event event, const World& w) {
        switch (event) {
            case Event::kReloginAnswered:
            case Event::kReloginDropped:
                return !w.up && !w.ended;
            case Event::kReloginRefused:
                return !w.ended;
            case Event::kBoxOpens:
                return w.box == World::kQueued;
            case Event::kBoxAnswered:
                return w.box == World::kOpen;
            default:
                return true;
        }
    }

    void Do(Act act, GatewayLinkBox& rules, World& w) {
        if (act == Act::kQueue) {
            EXPECT_EQ(w.box, World::kClosed) << "a second box; " << Path();
            w.box = World::kQueued;
        } else if (act == Act::kRetext) {
            EXPECT_EQ(w.box, World::kOpen) << "words for a box not open; " << Path();
            w.shown = rules.text();
        }
    }

    void Apply(Event event, GatewayLinkBox& rules, World& w) {
        switch (event) {
            case Event::kLinkLost:
                if (!w.ended) {
                    w.up = false;
                    w.answered = false;
                }
                Do(rules.OnLinkLost(), rules, w);
                break;
            case Event::kReloginAnswered:
                w.up = true;
                Do(rules.OnLinkUp(), rules, w);
                break;
            case Event::kReloginRefused:
                w.ended = true;
                Do(rules.OnSessionEnded(), rules, w);
                break;
            case Event::kReloginDropped:
                Do(rules.OnLinkUp(), rules, w);
                Do(rules.OnLinkLost(), rules, w);
                break;
            case Event::kRecoveryAnswered:
                // Only the link that is up can answer; an answer heard while it is down is old.
                if (w.up && !w.ended) {
                    w.answered = true;
                    w.knowsDown = false;
                }
                Do(rules.OnRecovery(true), rules, w);
                break;
            case Event::kRecoveryUnanswered:
                Do(rules.OnRecovery(false), rules, w);
                break;
            case Event::kBoxOpens:
                w.box = World::kOpen;
                w.shown = rules.OnBoxOpened();
                break;
            case Event::kBoxAnswered:
                w.box = World::kClosed;
                w.knowsDown = w.shown == Text::kLost || w.shown == Text::kLostAgain;
                w.endTold = w.endTold || w.shown == Text::kSessionEnded;
                rules.OnBoxAnswered();
                break;
        }
    }

    void Check(const GatewayLinkBox& rules, const World& w) {
        EXPECT_EQ(rules.open(), w.box == World::kOpen) << Path();
        EXPECT_EQ(rules.waiting(), w.box == World::kQueued) << Path();
        if (w.box == World::kOpen) {
            if (w.ended) {
                EXPECT_EQ(w.shown, Text::kSessionEnded) << Path();
            } else if (!w.up) {
                EXPECT_TRUE(w.shown == Text::kLost || w.shown == Text::kLostAgain) << Path();
            } else {
                EXPECT_EQ(w.shown, w.answered ? Text::kBack : Text::kLoggedIn) << Path();
            }
        }
        if (!w.ended && !w.up) {
            EXPECT_TRUE(w.box != World::kClosed || w.knowsDown) << "an outage untold; " << Path();
        }
        if (w.ended) {
            EXPECT_EQ(rules.tellsSessionEnd(), w.box != World::kClosed) << Path();
        }
        EXPECT_EQ(rules.sessionEndTold(), w.endTold) << Path();
    }

    std::string Path() const {
        std::string text = "after:";
        for (const char* step : path_) text += std::string(" ") + step;
        return text;
    }

    std::vector<const char*> path_;
    long states_ = 0;
};

}  // namespace link_box

TEST(GatewayLinkBox, EveryOrderOfEventsKeepsTheBoxTrueAndEveryOutageTold) {
    link_box::Explorer explorer;
    explorer.Explore(GatewayLinkBox{}, link_box::World{}, 8);
    EXPECT_GT(explorer.states(), 100000);
}

// A trader's run, step by step: lost, back, lost again while the box is open, the relogin
// refused; then every login dropped ("login drop all"): never back.
TEST(GatewayLinkBox, DownBackDownRefusedAndEveryLoginDropped) {
    using Text = GatewayLinkBox::Text;
    GatewayLinkBox box;
    EXPECT_EQ(box.OnLinkLost(), GatewayLinkBox::Act::kQueue);
    EXPECT_EQ(box.OnBoxOpened(), Text::kLost);
    box.OnLinkUp();
    EXPECT_EQ(box.text(), Text::kLoggedIn);
    box.OnRecovery(true);
    EXPECT_EQ(box.text(), Text::kBack);
    EXPECT_EQ(box.OnLinkLost(), GatewayLinkBox::Act::kRetext);
    EXPECT_EQ(box.text(), Text::kLostAgain);
    EXPECT_EQ(box.OnSessionEnded(), GatewayLinkBox::Act::kRetext);
    EXPECT_EQ(box.text(), Text::kSessionEnded);
    EXPECT_TRUE(box.tellsSessionEnd());
    box.OnBoxAnswered();
    EXPECT_TRUE(box.sessionEndTold());

    GatewayLinkBox dropped;
    dropped.OnLinkLost();
    dropped.OnBoxOpened();
    for (int i = 0; i < 5; ++i) {
        dropped.OnLinkUp();
        dropped.OnRecovery(false);
        dropped.OnLinkLost();
        EXPECT_EQ(dropped.text(), Text::kLostAgain) << i;
    }
    // Answered: the same outage opens no second box.
    dropped.OnBoxAnswered();
    dropped.OnLinkUp();
    EXPECT_EQ(dropped.OnLinkLost(), GatewayLinkBox::Act::kNothing);
    // Back, then lost: a new outage, told.
    dropped.OnLinkUp();
    dropped.OnRecovery(true);
    EXPECT_EQ(dropped.OnLinkLost(), GatewayLinkBox::Act::kQueue);
}

TEST(ReconnectNowText, SaysWhetherTheLinkIsTriedNowOrWhen) {
    EXPECT_EQ(ReconnectNowText(0),
              L"The link to the trading server is down. VEXA is connecting again now; the orders "
              L"are recovered once the light \"W\" is green.");
    EXPECT_EQ(ReconnectNowText(14001),
              L"The link to the trading server is down. VEXA tries to connect again in 15 s; the "
              L"orders are recovered once the light \"W\" is green.");
    EXPECT_EQ(ReconnectNowText(static_cast<int>(0x83000010u)),
              L"The link to the trading server is down: nothing was sent. VEXA is connecting "
              L"again by itself; try again once the light \"W\" is green.");
}

}  // namespace
