// The rules of the pickers, the boxes' widening, the server clock and the idle supervision,
// without windows.
#include <gtest/gtest.h>

#include "ApiFakes.h"
#include "InfoTestSupport.h"
#include "gui/common/ListSorting.h"
#include "gui/services/dialogs/AccountSearchRules.h"
#include "gui/services/dialogs/ContractSearchRules.h"
#include "gui/services/dialogs/MessageBoxRules.h"
#include "gui/services/dialogs/ServerClockRules.h"

namespace vexa_test {
namespace {

// --- Account picker ---------------------------------------------------------------------

TEST(AccountPickerRules, StatusWordsByFirstLetter) {
    // Only the first letter counts, and its case matters: "Sx" is Suspended but "a" is Unknown.
    // Absent and empty statuses fall to Unknown too, so the look-up must not read a first letter
    // without checking that there is one.
    const struct {
        OptionalText status;
        const wchar_t* word;
    } cases[] = {
        {L"A", L"Active"},
        {L"Active", L"Active"},
        {L"S", L"Suspended"},
        {L"Sx", L"Suspended"},
        {L"a", L"Unknown"},
        {L"C", L"Unknown"},
        {std::wstring(), L"Unknown"},
        {std::nullopt, L"Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountStatusWord(c.status), c.word) << c.status.value_or(L"(absent)");
}

struct AccountPickerTest : ::testing::Test {
    // Sorting depends on a locale held outside the fixture. It is pinned here so that the expected
    // orders are the same on each machine, and reset afterwards so that later tests are not
    // affected.
    void SetUp() override { SetSortLocale("en_US"); }
    void TearDown() override { SetSortLocale(""); }
    // Reads column 0 from top to bottom, so the result is the order the user would see after a
    // sort.
    std::vector<std::wstring> Ids(const AccountSearchRules& rules) {
        std::vector<std::wstring> ids;
        for (int row = 0; row < rules.rowCount(); ++row) ids.push_back(rules.cellText(row, 0));
        return ids;
    }
    RecordingPickerSource source;
};

// The third column shows "---" for this account, whose fields have no value for it. The colour
// takes a column and no row: columns 1 and 2 are tinted and the others are white.
TEST_F(AccountPickerTest, CellsAndColours) {
    source.accounts = {Account(L"C100", L"F9", L"Chan", L"AE1", L"A")};
    AccountSearchRules rules(source);
    const wchar_t* expected[] = {L"C100", L"F9", L"---", L"Chan", L"AE1", L"Active"};
    for (int col = 0; col < kAccountColumnCount; ++col)
        EXPECT_EQ(rules.cellText(0, col), expected[col]) << col;
    for (int col = 0; col < kAccountColumnCount; ++col)
        EXPECT_EQ(rules.cellColor(col), col == 1 || col == 2 ? 0xB3E4FFu : 0xFFFFFFu) << col;
}

// One direction flag for all headers: whatever column is clicked, the clicks alternate
// ascending, descending, ascending.
TEST_F(AccountPickerTest, OneDirectionFlagAcrossColumns) {
    // Ids, foreign ids, names and AE codes are each in a different order across the three
    // accounts, so sorting by the wrong column shows up in the ids.
    source.accounts = {Account(L"B2", L"F3", L"Chan", L"AE2", L"S"),
                       Account(L"A1", L"F1", L"Wong", L"AE3", L"A"),
                       Account(L"C3", L"F2", L"Lee", L"AE1", L"A")};
    AccountSearchRules rules(source);
    // The second click would sort upwards if each column had its own flag, giving A1, B2, C3. With
    // the shared flag it is the second click overall, so it sorts downwards and gives C3, B2, A1.
    const struct {
        int column;
        std::vector<std::wstring> ids;
    } clicks[] = {
        {3, {L"B2", L"C3", L"A1"}},  // names ascending: Chan, Lee, Wong
        {0, {L"C3", L"B2", L"A1"}},  // ids descending
        {4, {L"C3", L"B2", L"A1"}},  // AE codes ascending: AE1, AE2, AE3
        {2, {L"C3", L"B2", L"A1"}},  // "Other Sys": ids descending
        {1, {L"A1", L"C3", L"B2"}},  // foreign ids ascending
    };
    // Follows the flag independently of the rules. The check before each click is needed because
    // the second, third and fourth clicks give the same order, which alone would not tell the
    // direction.
    bool ascending = true;
    for (const auto& click : clicks) {
        EXPECT_EQ(rules.nextSortAscending(), ascending);
        rules.headerClicked(click.column);
        EXPECT_EQ(Ids(rules), click.ids) << "column " << click.column;
        ascending = !ascending;
    }
}

TEST_F(AccountPickerTest, EmptyOrFailingListGivesCancelAndNotFound) {
    // Zero is a successful query that returns no accounts, the other a failed one; the picker must
    // behave the same for both.
    for (int result : {0, kResultNotReady}) {
        source.accountsResult = result;
        AccountSearchRules rules(source);
        EXPECT_EQ(rules.rowCount(), 0);
        // Selecting a row that does not exist has to be harmless and leave nothing selected, so OK
        // then acts as Cancel.
        rules.selectRow(0);
        EXPECT_EQ(rules.okResult(), kIdCancel);
        // A recognisable account is put in first, to show that a failed look-up leaves the
        // caller's pointer untouched.
        std::shared_ptr<const AccountView> out = Account(L"KEEP", L"", L"", L"", L"");
        EXPECT_EQ(rules.GetSelectedAccount(out), kResultNotFound);
        EXPECT_EQ(out->getId(), L"KEEP");
    }
}

TEST_F(AccountPickerTest, ChoiceAndCancel) {
    source.accounts = {Account(L"A1", L"", L"", L"", L"A"), Account(L"B2", L"", L"", L"", L"A")};
    AccountSearchRules rules(source);
    rules.selectRow(1);
    EXPECT_EQ(rules.okResult(), kIdOk);
    std::shared_ptr<const AccountView> out;
    ASSERT_EQ(rules.GetSelectedAccount(out), 0);
    EXPECT_EQ(out->getId(), L"B2");
    // Cancelling after a choice overrides it, so the dialog's result turns from OK to Cancel.
    rules.cancel();
    EXPECT_EQ(rules.okResult(), kIdCancel);
}

// --- Contract picker --------------------------------------------------------------------

struct ContractPickerTest : ::testing::Test {
    // The date is set before a test builds its rules, since the offered years and the preselected
    // month follow from it.
    ContractPickerTest() { clock.SetLocal(2025, 12, 15); }
    TestClock clock;
    RecordingPickerSource source;
};

TEST_F(ContractPickerTest, DecemberOffersThisYearAndTheNext) {
    ContractSearchRules rules(source, false);
    // The month index counts from zero, so December, month 12, is index 11.
    EXPECT_EQ(rules.initialMonthIndex(), 11);
    EXPECT_EQ(rules.monthTexts().at(11), L"DEC");
    // The list holds the current year and the one after it, so in December the contracts of the
    // coming months can still be chosen.
    EXPECT_EQ(rules.yearTexts(), (std::vector<std::wstring>{L"2025", L"2026"}));
    EXPECT_EQ(rules.productTexts(), (std::vector<std::wstring>{L"HSI", L"MHI", L"HHI", L"MCH",
                                                               L"HTI", L"CUS", L"Stock"}));
}

TEST_F(ContractPickerTest, QueryArgumentsOfFilterAndShowAllPerTab) {
    source.markets = {L"CME"};
    source.futures[L"CME"] = {Contract(L"ESZ5")};
    ContractSearchRules rules(source, true);
    // Building the rules may already query the source, so the record is emptied before the steps.
    source.calls.clear();
    // The choices are list indexes and the query gets their values: month index 11 is sent as 12,
    // and year index 1 as 2026. Product index 2 is HHI, while index 6, "Stock", is sent as an
    // empty product. Show-all ignores the choices and sends 0, 0 and U. On the Foreign tab the
    // filter sends no query, yet show-all still makes the local one.
    const struct {
        PickerPage page;
        int product, month, year;
        wchar_t type;
        bool showAll;
        const wchar_t* call;  // nullptr: no query
    } steps[] = {
        {PickerPage::Local, 0, 11, 0, L'F', false, L"local 2025 12 F [HSI] []"},
        {PickerPage::Local, 2, 0, 1, L'C', false, L"local 2026 1 C [HHI] []"},
        {PickerPage::Local, 6, 5, 0, L'P', false, L"local 2025 6 P [] []"},  // "Stock"
        {PickerPage::Local, 0, 0, 0, L'F', true, L"local 0 0 U [] []"},
        {PickerPage::Foreign, 1, 1, 1, L'F', false, nullptr},
        {PickerPage::Foreign, 1, 1, 1, L'F', true, L"local 0 0 U [] []"},
    };
    for (const auto& step : steps) {
        source.calls.clear();
        // Page and choice are set before the action, because both actions work from the state the
        // rules hold and take no arguments.
        rules.setCurrentPage(step.page);
        rules.setLocalChoice(step.product, step.month, step.year, step.type);
        step.showAll ? rules.showAll() : rules.filter();
        if (step.call) {
            EXPECT_EQ(source.calls, std::vector<std::wstring>{step.call});
        } else {
            EXPECT_TRUE(source.calls.empty());
        }
    }
}

TEST_F(ContractPickerTest, RowsAndChoice) {
    source.localContracts = {Contract(L"HSIZ5"), Contract(L"HSIF6")};
    source.markets = {L"CME", L"SGX"};
    source.futures[L"CME"] = {Contract(L"ESZ5")};
    ContractSearchRules rules(source, true);
    // The local rows come from this query. The foreign rows need no such call: those of the first
    // market, CME, are there although no market was picked.
    rules.filter();
    EXPECT_EQ(rules.rowText(PickerPage::Local, 1), L"HSIF6");
    // The slash is added for display only; the chosen contract's code at the end of this test has
    // none. A row past the end gives an empty text.
    EXPECT_EQ(rules.rowText(PickerPage::Foreign, 0), L"/ESZ5");
    EXPECT_EQ(rules.rowText(PickerPage::Foreign, 1), L"");

    EXPECT_EQ(rules.ok(), kIdCancel);  // nothing selected
    // Each tab has its own selection, and ok() looks at the current tab's. The choice made here is
    // kept while Local is current and counts as soon as the tab is switched.
    rules.setSelectedRow(PickerPage::Foreign, 0);
    EXPECT_EQ(rules.ok(), kIdCancel);  // the Local tab is current
    rules.setCurrentPage(PickerPage::Foreign);
    EXPECT_EQ(rules.ok(), kIdOk);
    EXPECT_EQ(rules.GetSelectedContract()->getCode(), L"ESZ5");
}

TEST_F(ContractPickerTest, FailingQueriesKeepOrEmptyTheRows) {
    source.localContracts = {Contract(L"HSIZ5")};
    // BAD has no futures entry in the source, unlike CME, so that switching to it makes the query
    // fail.
    source.markets = {L"CME", L"BAD"};
    source.futures[L"CME"] = {Contract(L"ESZ5"), Contract(L"NQZ5")};
    ContractSearchRules rules(source, true);
    // There must be rows to begin with, or "kept" could not be told from "never filled".
    ASSERT_EQ(rules.rowCount(PickerPage::Foreign), 2);
    rules.marketChanged(1);  // a market whose query fails keeps the previous rows
    EXPECT_EQ(rules.rowCount(PickerPage::Foreign), 2);
    EXPECT_EQ(rules.rowText(PickerPage::Foreign, 1), L"/NQZ5");

    rules.filter();
    // The successful query comes first, so the zero below shows that the old row was removed.
    ASSERT_EQ(rules.rowCount(PickerPage::Local), 1);
    source.localResult = kResultNotReady;  // a failing local query empties the list
    rules.filter();
    EXPECT_EQ(rules.rowCount(PickerPage::Local), 0);
}

// --- Boxes ------------------------------------------------------------------------------

TEST(BoxWidening, WidenToTheText) {
    // The box needs the text's width plus 10: 200 + 10 is 210, which fits in 241. Widening starts
    // only above the present width, so 348 + 10 against 358 leaves the box alone.
    const BoxWidening same = ConfirmBoxWidening(200, 241, 75);
    EXPECT_FALSE(same.widen);
    EXPECT_FALSE(InfoBoxWidening(348, 358, 75).widen);  // needed 358: fits exactly

    // 600 + 10 gives a width of 610 and a centre of 305. The first button ends at 275, so with a
    // width of 75 it starts at 200; the second starts at 335.
    const BoxWidening confirm = ConfirmBoxWidening(600, 241, 75);
    ASSERT_TRUE(confirm.widen);
    EXPECT_EQ(confirm.width, 610);
    EXPECT_EQ(confirm.labelWidth, 600);
    EXPECT_EQ(confirm.firstButtonX + 75, 305 - 30);  // "Yes" ends 30 left of the centre
    EXPECT_EQ(confirm.secondButtonX, 305 + 30);      // "No" starts 30 right of it
    EXPECT_EQ(confirm.buttonY, 92);

    const BoxWidening info = InfoBoxWidening(600, 358, 75);
    ASSERT_TRUE(info.widen);
    EXPECT_EQ(info.width, 610);
    // The integer half of 75 is 37, so the button starts at 268.
    EXPECT_EQ(info.firstButtonX, 305 - 37);  // centred on 305 (75 / 2 truncated)
    EXPECT_EQ(info.buttonY, 70);
}

// --- Server clock -----------------------------------------------------------------------

class ServerTimeAnswer final : public qmx::ZqSharedObjectImplT<fe::QueryServerTimeResult> {
public:
    std::int32_t cookie = kServerTimeTag;
    api::SYSTEMTIME time{};
    std::int32_t getCookie() const override { return cookie; }
    int getTime(api::SYSTEMTIME* out) const override {
        // A null pointer or a year of zero gives an error code and leaves `out` unwritten. Setting
        // the year to 0 is how a test makes this answer unreadable.
        if (out == nullptr || time.wYear == 0) return static_cast<int>(0x83000006u);
        *out = time;
        return 0;
    }
};

// Value initialisation leaves the fields not set here, such as the weekday and milliseconds, at
// zero.
api::SYSTEMTIME Time(int year, int month, int day, int hour, int minute, int second) {
    api::SYSTEMTIME t{};
    t.wYear = std::uint16_t(year);
    t.wMonth = std::uint16_t(month);
    t.wDay = std::uint16_t(day);
    t.wHour = std::uint16_t(hour);
    t.wMinute = std::uint16_t(minute);
    t.wSecond = std::uint16_t(second);
    return t;
}

TEST(ServerClockRules, TicksRollOverAndPadToTwoDigits) {
    const struct {
        api::SYSTEMTIME start;
        const wchar_t* before;
        const wchar_t* after;
    } cases[] = {
        {Time(2025, 3, 4, 23, 59, 59), L"23:59:59", L"00:00:00"},
        {Time(2024, 12, 31, 23, 59, 59), L"23:59:59", L"00:00:00"},
        {Time(2025, 3, 4, 9, 5, 3), L"09:05:03", L"09:05:04"},
        {Time(2025, 3, 4, 10, 59, 59), L"10:59:59", L"11:00:00"},
    };
    for (const auto& c : cases) {
        ServerClockRules rules;
        // Until a time has been accepted there is nothing to advance, so this is an ASSERT: the
        // text checks below depend on it.
        ASSERT_TRUE(rules.onServerTime(kServerTimeTag, 0, c.start));
        EXPECT_EQ(rules.text(), c.before);
        EXPECT_TRUE(rules.tick());
        EXPECT_EQ(rules.text(), c.after);
    }
    // The text shows only the time of day, so the carry into day, month and year is checked on the
    // fields: one second after 2024-12-31 23:59:59 is 2025-01-01.
    ServerClockRules newYear;
    newYear.onServerTime(kServerTimeTag, 0, Time(2024, 12, 31, 23, 59, 59));
    newYear.tick();
    EXPECT_EQ(newYear.time().wYear, 2025);
    EXPECT_EQ(newYear.time().wMonth, 1);
    EXPECT_EQ(newYear.time().wDay, 1);
}

TEST(ServerClockRules, TakesOnlyItsOwnReadableAnswer) {
    auto answer = MakeApi<ServerTimeAnswer>();
    answer->time = Time(2025, 3, 4, 8, 0, 0);
    ServerClockRules rules;
    // True tells the caller to start its timer. The clock then counts as running, although it has
    // no time to show yet.
    EXPECT_TRUE(rules.startClock());
    EXPECT_FALSE(rules.tick());  // blank before the first answer
    EXPECT_EQ(rules.text(), L"");

    // Kind, cookie and a readable time must all fit. The one good answer comes last, so the text
    // after the loop is known to come from it and not from a rejected one.
    const struct {
        std::uintptr_t kind;
        std::int32_t cookie;
        int year;
        bool taken;
    } cases[] = {
        {kQueryServerTime, 395, 2025, false},  // another window's answer
        {kQueryPositionEval, 396, 2025, false},
        {kQueryServerTime, 396, 0, false},  // year 0: the answer before login
        {kQueryServerTime, 396, 2025, true},
    };
    for (const auto& c : cases) {
        // One answer object is altered from case to case; its hour stays 8, which is what the
        // accepted case shows.
        answer->cookie = c.cookie;
        answer->time.wYear = std::uint16_t(c.year);
        EXPECT_EQ(rules.onQueryResult(c.kind, answer.Get()), c.taken) << c.cookie;
    }
    EXPECT_EQ(rules.text(), L"08:00:00");
    EXPECT_FALSE(rules.startClock());  // running: no second timer
    // Closing clears the text and forgets the running state, so the next startClock() asks for a
    // timer again.
    rules.close();
    EXPECT_EQ(rules.text(), L"");
    EXPECT_TRUE(rules.startClock());
}

// --- Idle supervision -------------------------------------------------------------------

struct IdleTest : ::testing::Test {
    IdleTest() { host.supervisor = &supervisor; }
    // Stands in for the timer: moves the test clock one step, then lets the supervisor check,
    // without real waiting. Steps are whole, so 10 seconds in steps of 3 advance 12.
    void Seconds(int seconds, int stepSeconds = 1) {
        for (int s = 0; s < seconds; s += stepSeconds) {
            clock.AdvanceSeconds(static_cast<std::uint64_t>(stepSeconds));
            supervisor.validateUserActiveTime();
        }
    }
    // The order of the members matters: the supervisor takes host and windows by reference, so
    // they are built before it and destroyed after it.
    TestClock clock;
    RecordingIdleHost host;
    RecordingIdleWindows windows;
    IdleSupervisor supervisor{host, windows};
};

// Reaching the timeout is enough; it need not be passed. The clock is moved by single milliseconds
// around the limit to show that 59.999 s is still too early.
TEST_F(IdleTest, PromptAtTheFirstTickAtOrAfterTheTimeout) {
    host.timeoutSeconds = 60;
    supervisor.refreshUserActiveTime();
    Seconds(59);
    EXPECT_FALSE(supervisor.hasPrompt());
    clock.steadyMs += 999;  // 59.999 s
    supervisor.validateUserActiveTime();
    EXPECT_FALSE(supervisor.hasPrompt());
    clock.steadyMs += 1;  // 60 s
    supervisor.validateUserActiveTime();
    ASSERT_TRUE(supervisor.hasPrompt());
    EXPECT_EQ(windows.last()->kind, L"prompt");
    EXPECT_EQ(windows.last()->shows, 1);
    // Opening the prompt turns the check off and makes popups hidden, so that none appears over
    // it.
    EXPECT_FALSE(supervisor.idleCheckEnabled());
    EXPECT_EQ(supervisor.popupShowCommand(), kShowHide);
    EXPECT_TRUE(host.logged(L"MAIN|validateUserActiveTime|UserActivePromptFrm show"));
    // Checking is off: no second prompt, and input does not restart the clock.
    Seconds(120);
    // Activity is reported while the prompt is open. It must not dismiss the prompt or create
    // another, so the number of windows made stays at one.
    supervisor.refreshUserActiveTime();
    EXPECT_EQ(windows.made.size(), 1u);
}

TEST_F(IdleTest, CountdownClosesOnThe61stTickAndTheLockFollows) {
    // The countdown is tried on its own here. The supervisor part below sends the closing message
    // itself, with a zero argument for "not continued".
    IdlePromptCountdown countdown;
    std::wstring label = L"60";
    // Tick n leaves 60 - n on the label, so tick 60 shows 0 and still keeps the prompt open; the
    // zero stays visible for one more tick.
    for (int tick = 1; tick <= 60; ++tick) {
        ASSERT_TRUE(countdown.tick(label)) << tick;
        EXPECT_EQ(label, std::to_wstring(60 - tick));
    }
    EXPECT_EQ(label, L"0");
    EXPECT_FALSE(countdown.tick(label));  // the 61st tick closes the prompt

    Seconds(60);
    // Taken before the message is handled, because last() is the lock window afterwards. The
    // record is still read after the window has been released.
    RecordedIdleWindow* prompt = windows.last();
    ASSERT_TRUE(supervisor.HandleMainViewMessage(WM_VEXA_USER_ACTIVE_PROMPT, 0, 0));
    EXPECT_TRUE(prompt->released);
    EXPECT_FALSE(supervisor.hasPrompt());
    EXPECT_EQ(host.shows, std::vector<bool>{false});  // every window hidden
    ASSERT_TRUE(supervisor.hasLock());
    EXPECT_EQ(windows.last()->kind, L"lock");
    EXPECT_EQ(supervisor.popupShowCommand(), kShowHide);
    EXPECT_FALSE(supervisor.idleCheckEnabled());
    EXPECT_TRUE(host.logged(L"Main|OnUserActivePromptNotify|false"));
    EXPECT_TRUE(host.logged(L"MAIN|resumeWindows| MainWindow: [2a] ShowUI:[SW_HIDE]"));
    EXPECT_TRUE(host.logged(L"MAIN|showUserBlockFrm|UserActionBlockFrm show"));
}

// The clock restarts at the answer, not at the moment the prompt opened. If the 30 seconds spent
// on the prompt counted, the next one would come after 30 seconds instead of 60.
TEST_F(IdleTest, ContinueRestartsTheClock) {
    Seconds(60);
    Seconds(30);  // the prompt is open for 30 s
    // A non-zero argument means the user chose to continue: the windows are shown again and no
    // lock is made.
    supervisor.OnUserActivePromptNotify(1);
    EXPECT_FALSE(supervisor.hasLock());
    EXPECT_TRUE(supervisor.idleCheckEnabled());
    EXPECT_EQ(supervisor.popupShowCommand(), kShowShow);
    EXPECT_EQ(host.shows, std::vector<bool>{true});
    EXPECT_TRUE(host.logged(
        L"MAIN|resumeWindows|ShowWindow called left:[10] right:[1200] top:[20] bottom:[970]"));
    Seconds(59);
    EXPECT_FALSE(supervisor.hasPrompt());
    Seconds(1);
    EXPECT_TRUE(supervisor.hasPrompt());
}

// Idleness is measured on the steady clock. With the wall clock, going back two hours would make
// the idle time negative and put the prompt off by about that long.
TEST_F(IdleTest, WallClockSetBackNeitherLocksNorPostpones) {
    clock.SetLocal(2025, 6, 1, 12, 0, 0);
    supervisor.refreshUserActiveTime();
    Seconds(30);
    clock.wall -= std::chrono::hours(2);  // the clock is set back
    supervisor.validateUserActiveTime();
    EXPECT_FALSE(supervisor.hasPrompt());
    Seconds(30);
    EXPECT_TRUE(supervisor.hasPrompt());  // 60 s of real idleness, whatever the wall clock
}

TEST_F(IdleTest, UnlockShowsTheWindowsAgain) {
    Seconds(60);
    // Zero takes the path of the expired countdown, so the lock is open from here on.
    supervisor.OnUserActivePromptNotify(0);
    RecordedIdleWindow* lock = windows.last();
    supervisor.OnUserBlockNotify(1);
    EXPECT_TRUE(lock->released);
    EXPECT_FALSE(supervisor.hasLock());
    // The first entry is the hiding when the lock came up, the second the showing on unlock; the
    // frame was not asked to close in between.
    EXPECT_EQ(host.shows, (std::vector<bool>{false, true}));
    EXPECT_EQ(supervisor.popupShowCommand(), kShowShow);
    EXPECT_TRUE(supervisor.idleCheckEnabled());
    EXPECT_EQ(host.closes, 0);
    EXPECT_FALSE(supervisor.isExitWithoutPrompt());
    EXPECT_TRUE(host.logged(L"MAIN|closeUserBlockFrm|release"));
}

TEST_F(IdleTest, ClosingTheLockExitsWithoutTheQuestion) {
    Seconds(60);
    supervisor.OnUserActivePromptNotify(0);
    RecordedIdleWindow* lock = windows.last();
    // A zero argument on this message means that the lock was closed without unlocking, which ends
    // the program instead of resuming it.
    ASSERT_TRUE(supervisor.HandleMainViewMessage(WM_VEXA_USER_BLOCK, 0, 0));
    EXPECT_TRUE(lock->released);
    EXPECT_EQ(host.closes, 1);
    EXPECT_TRUE(host.exitFlagAtClose);  // set before the frame closes, so no question
    // The windows are hidden a second time on the way out and never shown, so nothing of the
    // session appears before the exit.
    EXPECT_EQ(host.shows, (std::vector<bool>{false, false}));
    EXPECT_TRUE(host.logged(L"Main|OnUserBlockNotify|false"));
}

}  // namespace
}  // namespace vexa_test
