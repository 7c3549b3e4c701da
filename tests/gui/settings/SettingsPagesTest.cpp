// The rules of the settings pages and windows, without a window.
#include <gtest/gtest.h>

#include <filesystem>

#include "SettingsFakes.h"
#include "SettingsTestSupport.h"
#include "gui/common/LocalizedText.h"
#include "gui/settings/FunctionKeyPageRules.h"
#include "gui/settings/HotKeyPageModel.h"
#include "gui/settings/MonthCodeTable.h"
#include "gui/settings/OCOSettingEditor.h"
#include "gui/settings/UserProfileRules.h"

namespace vexa_test {
namespace {

// ---- User profile page ----------------------------------------------------------------------

struct ProfilePage : ::testing::Test {
    // The world takes its folder from dir and settings refers into the world, so this order of
    // declaration is needed.
    TempDir dir;
    SettingsWorld world{dir.wpath()};
    CapturedMessages messages;
    UserSettings& settings = world.settings;
};

// Loads the form from stored settings and compares the texts shown. The warning price -35 appears
// as 35, while the percentage keeps its minus sign and appears as -4.
TEST_F(ProfilePage, ShowsMarkupOnlyWhenEnabledWarningWithoutSignAndSkipOptionsInverted) {
    settings.setMarkupPoint(7);
    settings.setEnableMarkupPoint(false);
    settings.setWarningPrice(-35);
    settings.setWaningPercent(-4);
    settings.setPromptDuplicateOrder(true);
    settings.setPromptPlaceOrder(false);
    settings.setWithdrawConfirmWhenQuickTrade(true);
    settings.setSoundMode(true);
    const UserProfileForm form = LoadUserProfileForm(settings, 250);
    EXPECT_EQ(form.markupPoint, L"0");
    EXPECT_EQ(form.warningPrice, L"35");
    EXPECT_EQ(form.warningPercent, L"-4");
    EXPECT_EQ(form.maxQuantity, L"250");
    // Finds a switch by its control id, because form.checked runs parallel to ProfileSwitches()
    // and a position would change whenever that table does. An id not in the table is reported as
    // a failure and counts as unchecked; ADD_FAILURE can be used here because, unlike ASSERT, it
    // does not need a void function.
    auto checked = [&](int control) {
        for (std::size_t i = 0; i < ProfileSwitches().size(); ++i)
            if (ProfileSwitches()[i].controlId == control) return form.checked[i];
        ADD_FAILURE() << control;
        return false;
    };
    EXPECT_FALSE(checked(1250));  // skip duplicate confirmation: prompt is on
    EXPECT_TRUE(checked(1251));   // skip input confirmation: prompt is off
    EXPECT_FALSE(checked(1260));
    EXPECT_TRUE(checked(1247));
    // The 7 set at the start was kept while the form showed 0. Switching the markup on again
    // brings it back without storing it anew.
    settings.setEnableMarkupPoint(true);
    EXPECT_EQ(LoadUserProfileForm(settings, 250).markupPoint, L"7");
}

TEST_F(ProfilePage, SetChecksEveryFieldBeforeStoringAny) {
    // The maximum quantity is 100 in these rows, so 100 passes and 101 fails. An empty markup
    // counts as 0, but an empty quantity is refused. The text is selected for numbers out of range
    // and not for an empty or unreadable quantity.
    struct Case {
        const wchar_t* quantity;
        const wchar_t* markup;
        ProfileField failed;
        bool selectAll;
        const wchar_t* message;
    } cases[] = {
        {L"100", L"100", ProfileField::None, false, L"Save setting Successfully"},
        {L"0", L"", ProfileField::None, false, L"Save setting Successfully"},
        {L"101", L"5", ProfileField::DefQuantity, true,
         L"The default quantity cannot be more than the maximum default quantity."},
        {L"", L"5", ProfileField::DefQuantity, false, L"Please input a valid default quantity."},
        {L"1x", L"5", ProfileField::DefQuantity, false, L"Please input a valid default quantity."},
        {L"5", L"101", ProfileField::MarkupPoint, true, L"Please input a markup from 0 to 100."},
        {L"5", L"-1", ProfileField::MarkupPoint, true, L"Please input a markup from 0 to 100."},
    };
    for (const Case& c : cases) {
        UserSettings fresh;
        // The starting values 3 and 9 appear in no row, so finding them afterwards proves that a
        // refused form changed nothing, not even the field that was valid.
        fresh.setDefQuantity(3);
        fresh.setMarkupPoint(9);
        FakeBridge bridge;
        messages.texts.clear();
        UserProfileForm form = LoadUserProfileForm(fresh, 100);
        form.defQuantity = c.quantity;
        form.markupPoint = c.markup;  // checked or not, the range applies
        // An unreadable warning price does not fail the form. It is stored as 0, which the success
        // branch checks.
        form.warningPrice = L"x";
        const ProfileSetResult result = ApplyUserProfileForm(form, 100, fresh, bridge);
        EXPECT_EQ(result.failed, c.failed) << c.quantity << " " << c.markup;
        EXPECT_EQ(result.selectAll, c.selectAll) << c.quantity;
        EXPECT_EQ(messages.texts, std::vector<std::wstring>{c.message}) << c.quantity;
        if (c.failed == ProfileField::None) {
            EXPECT_EQ(fresh.getDefQuantity(), *ParseOptionalInt(c.quantity));
            EXPECT_EQ(fresh.formValues().MarkupPoint, ParseOptionalInt(c.markup).value_or(0));
            EXPECT_EQ(fresh.formValues().WarningPrice, 0);
            // A saved form sends one broadcast with 0. Saving the account rows sends 1 instead,
            // which lets listeners tell the two apart.
            EXPECT_EQ(bridge.broadcasts, std::vector<WParam>{0});
        } else {
            EXPECT_EQ(fresh.getDefQuantity(), 3) << c.quantity;
            EXPECT_EQ(fresh.formValues().MarkupPoint, 9);
            EXPECT_TRUE(bridge.broadcasts.empty());
        }
    }
}

TEST_F(ProfilePage, SetStoresEverySwitchAndReachesSubscribersBeforeReturning) {
    // Reads the setting at the moment the message arrives. This shows whether the new values were
    // already stored when subscribers were told, which a check after the call could not show.
    struct Listener : EventWindow {
        UserSettings* settings = nullptr;
        // Starts as true, the opposite of the expected result, so it can turn false only if the
        // message was really received.
        bool promptDuplicateSeen = true;
        LResult OnEventMessage(unsigned message, WParam wParam, LParam) override {
            if (message == WM_VEXA_SETTINGS_CHANGED && wParam == 0)
                promptDuplicateSeen = settings->getPromptDuplicateOrder();
            return 0;
        }
    } listener;
    // Must be set before the form is applied, since the handler uses this pointer as soon as the
    // message comes. The registration follows the listener, so it is also destroyed before it.
    listener.settings = &settings;
    WindowRegistration window(world.bridge.windows(), listener);
    world.bridge.subscribe(window.handle(), kEventSettingsChanged);
    UserProfileForm form = LoadUserProfileForm(settings, 100);
    form.defQuantity = L"2";
    // With everything ticked, the options that skip a question store false in their prompt
    // settings, while plain options such as the mouse wheel store true. One pass therefore covers
    // both directions.
    for (std::size_t i = 0; i < form.checked.size(); ++i) form.checked[i] = true;
    ASSERT_EQ(ApplyUserProfileForm(form, 100, settings, world.bridge).failed, ProfileField::None);
    // Nothing has delivered posted messages at this point, so the broadcast must have reached the
    // listener inside ApplyUserProfileForm.
    EXPECT_FALSE(listener.promptDuplicateSeen);
    EXPECT_FALSE(settings.getPromptDuplicateOrder());
    EXPECT_FALSE(settings.getPromptPlaceOrder());
    EXPECT_FALSE(settings.getWithdrawConfirmWhenQuickTrade());
    EXPECT_TRUE(settings.getEnableMarkupPoint());
    EXPECT_TRUE(settings.getMouseWheel());
    EXPECT_TRUE(settings.getUpdateRealtimePosition());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Setting.ini"));  // written at exit only
}

// Shows the packing with gaps: row 2 moves to 1, row 3 has just a telephone number and is dropped,
// and row 19 moves to 2. A name or an account alone is enough to keep a row.
TEST_F(ProfilePage, AccountSetPacksRowsAndDropsTelephoneOnlyRows) {
    AccountRows rows;
    rows[0] = {L"Ann", L"A1", L"111"};
    rows[2] = {L"", L"B2", L""};
    rows[3] = {L"", L"", L"333"};
    rows[19] = {L"Zed", L"", L"999"};
    ApplyAccountRows(rows, settings.getAccountQuickSearchTable(), world.bridge);
    const AccountRows stored = LoadAccountRows(settings.getAccountQuickSearchTable());
    EXPECT_EQ(stored[0], (AccountRow{L"Ann", L"A1", L"111"}));
    EXPECT_EQ(stored[1], (AccountRow{L"", L"B2", L""}));
    EXPECT_EQ(stored[2], (AccountRow{L"Zed", L"", L"999"}));
    // The first row after the packed ones must be blank, so nothing is left over from where the
    // rows stood before.
    EXPECT_EQ(stored[3], AccountRow{});
    EXPECT_EQ(settings.getAccountQuickSearchTable().size(), 3u);
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{L"Save account successfully"});
    EXPECT_EQ(world.bridge.broadcasts, std::vector<WParam>{1});
}

// ---- Month codes ----------------------------------------------------------------------------

TEST(MonthCodes, FixedGrid) {
    // Position 0 is January in each string. The futures letters skip some of the alphabet, so they
    // are looked up in a string and cannot be computed from the month.
    const std::wstring calls = L"ABCDEFGHIJKL", puts = L"MNOPQRSTUVWX", futures = L"FGHJKMNQUVXZ";
    const auto rows = MonthCodeRows();
    for (std::size_t m = 0; m < 12; ++m) {
        EXPECT_EQ(rows[m].call, calls[m]) << m;
        EXPECT_EQ(rows[m].put, puts[m]) << m;
        EXPECT_EQ(rows[m].futures, futures[m]) << m;
    }
    // September and October are the two months whose put and futures letters coincide, U and V.
    // They are checked by name so that a shift of one column by a row would show up.
    EXPECT_EQ(LoadLocalizedString(rows[8].monthTextId), L"SEP");
    EXPECT_EQ(rows[8].put, L'U');
    EXPECT_EQ(rows[8].futures, L'U');
    EXPECT_EQ(LoadLocalizedString(rows[9].monthTextId), L"OCT");
    EXPECT_EQ(rows[9].put, L'V');
    EXPECT_EQ(rows[9].futures, L'V');
}

// ---- Function-key page ----------------------------------------------------------------------

std::shared_ptr<OCOAutoContractEntry> AutoRule(const std::wstring& contract) {
    // Leaves the prices and comparison codes at their defaults. Tests that look at those cells set
    // them themselves.
    auto rule = std::make_shared<OCOAutoContractEntry>();
    rule->Contract = contract;
    rule->Account = L"A1";
    rule->Side = 1;
    rule->Quantity = 2;
    return rule;
}

// A sell rule of one lot. The contract and account are fixed because the question about removing a
// rule with legs out quotes both in its text.
std::shared_ptr<OCOContractEntry> OCORule(const std::wstring& refNo, int status) {
    auto rule = std::make_shared<OCOContractEntry>();
    rule->RefNo = refNo;
    rule->Contract = L"HSIZ6";
    rule->Account = L"A1";
    rule->Quantity = 1;
    rule->Status = status;
    rule->Side = 0;
    return rule;
}

// Goes through the cell texts of both rule lists. For an OCO rule the first cell joins the order
// reference with a state: a status other than waiting gives Done, otherwise the leg state decides,
// and a limit leg that awaits approval comes before the placed state.
TEST(FunctionKeyPageTexts, RuleCells) {
    EXPECT_EQ(OCOCellText(*OCORule(L"R1", 1), 0), L"R1");
    EXPECT_EQ(OCOCellText(*OCORule(L"R1", 0), 0), L"R1<Done>");
    EXPECT_EQ(OCOCellText(*OCORule(L"R1", 2), 0), L"R1<Done>");
    // The text is cut to 127 characters in total. With 200 digits as the reference nothing is left
    // of the state suffix.
    EXPECT_EQ(OCOCellText(*OCORule(std::wstring(200, L'9'), 2), 0).size(), 127u);
    // Whether a waiting rule's pair protects the trader.
    const std::pair<int, const wchar_t*> legs[] = {{kLegsPlacing, L"R1<Placing>"},
                                                   {kLegsPlaced, L"R1<Placed>"},
                                                   {kLegsCutting, L"R1<Cutting>"},
                                                   {kLegsFailed, L"R1<NOT protecting>"}};
    for (const auto& [state, text] : legs) {
        auto placed = OCORule(L"R1", 1);
        placed->LegState = state;
        EXPECT_EQ(OCOCellText(*placed, 0), text);
        // Once the rule has ended, the leg state still set on it no longer shows. The same four
        // rules all read Done.
        placed->Status = 2;
        EXPECT_EQ(OCOCellText(*placed, 0), L"R1<Done>");
    }
    auto approval = OCORule(L"R1", 1);
    approval->LegState = kLegsPlaced;
    approval->LimitAwaitingApproval = true;
    EXPECT_EQ(OCOCellText(*approval, 0), L"R1<Awaiting approval>");
    // The approval flag is still set here, yet the ended status wins. How the rule ended then
    // picks the longer text, and without such a record it is plain Done as above.
    approval->Status = 2;
    approval->EndedHow = kEndedLimitFilled;
    EXPECT_EQ(OCOCellText(*approval, 0), L"R1<Done: limit filled, stop withdrawn>");
    approval->EndedHow = kEndedStopFired;
    EXPECT_EQ(OCOCellText(*approval, 0), L"R1<Done: stop triggered, limit withdrawn>");
    // Side 0 sells, so column 2 shows SELL for the order and column 6 shows BUY for the legs,
    // which close the position.
    EXPECT_EQ(OCOCellText(*OCORule(L"R1", 1), 2), L"SELL");
    EXPECT_EQ(OCOCellText(*OCORule(L"R1", 1), 6), L"BUY");

    auto rule = AutoRule(L"HSIZ6");
    rule->CompareObjectForOCO = 2;
    rule->CompareOperationForOCO = 1;
    rule->CompareLimitPrice = 25000.5;
    rule->CompareObjectForMarket = 0;
    rule->MarketPriceDiff = 0;
    rule->StopPriceDiff = -3;
    rule->StopLimitPriceDiff = 1;
    rule->LimitPriceDiff = 3;
    rule->AHFT = 512;
    // The cell joins two codes: source 2 gives Ask and operation 1 gives >=.
    EXPECT_EQ(AutoOCOCellText(*rule, 1), L"Ask>=");
    EXPECT_EQ(AutoOCOCellText(*rule, 2), L"25000.5");
    EXPECT_EQ(AutoOCOCellText(*rule, 3), L"BUY");
    // A plus sign appears just for offsets above zero. 0 therefore reads as Last - 0, 2.5 as Last
    // + 2.5 and -1.5 as Last - 1.5.
    EXPECT_EQ(AutoOCOCellText(*rule, 4), L"Last - 0");
    EXPECT_EQ(AutoOCOCellText(*rule, 6), L"SELL");
    EXPECT_EQ(AutoOCOCellText(*rule, 7), L"+3");
    EXPECT_EQ(AutoOCOCellText(*rule, 8), L"-3");
    EXPECT_EQ(AutoOCOCellText(*rule, 9), L"-2");  // the sum of the two stop differences
    EXPECT_EQ(AutoOCOCellText(*rule, 10), L"T");
    rule->MarketPriceDiff = 2.5;
    // The stop-limit cell is now -3 + 3 = 0 and has no sign, unlike the market price cell, which
    // puts a minus before 0.
    rule->StopLimitPriceDiff = 3;
    EXPECT_EQ(AutoOCOCellText(*rule, 4), L"Last + 2.5");
    EXPECT_EQ(AutoOCOCellText(*rule, 9), L"0");
    rule->MarketPriceDiff = -1.5;
    EXPECT_EQ(AutoOCOCellText(*rule, 4), L"Last - 1.5");
    rule->AHFT = 0;
    EXPECT_EQ(AutoOCOCellText(*rule, 10), L"");
    EXPECT_EQ(RuleListColumns(kAutoOCOList).size(), 11u);
    EXPECT_EQ(RuleListColumns(kOCOList).size(), 12u);
}

// A page over three automatic rules and one OCO rule. Each refresh is recorded with its list and
// row count, so tests can check which lists were redrawn, how often and in what order.
struct FunctionKeyPage : ::testing::Test {
    TempDir dir;
    SettingsWorld world{dir.wpath()};
    std::vector<std::pair<RuleListKind, int>> refreshes;
    int keyRefreshes = 0;
    // Declared last, so the page is destroyed before the world whose context and bridge it was
    // built on, and before the lists its callbacks write to.
    std::unique_ptr<FunctionKeyPageModel> page;

    void SetUp() override {
        // The rules go in before Create so that the first fill and the first subscription see
        // them. Create is also why the callbacks are set beforehand: it refreshes both lists at
        // once.
        for (const wchar_t* code : {L"HSIZ6", L"MHIZ6", L"HHIZ6"})
            world.rules.addOCOAutoContractEntry(AutoRule(code));
        world.rules.addOCOContractEntry(OCORule(L"R1", 1));
        page = std::make_unique<FunctionKeyPageModel>(world.context, world.bridge);
        page->onListRefreshed = [this](RuleListKind kind, int rows) {
            refreshes.emplace_back(kind, rows);
        };
        page->onKeyStatesChanged = [this] { ++keyRefreshes; };
        page->Create();
    }
};

// Create fills the automatic list before the OCO list and subscribes the contracts of the
// automatic rules in a single batch, in list order. The OCO rule adds no contract to that batch.
TEST_F(FunctionKeyPage, CreateFillsListsSubscribesAndDestructionUnsubscribes) {
    EXPECT_EQ(refreshes,
              (std::vector<std::pair<RuleListKind, int>>{{kAutoOCOList, 3}, {kOCOList, 1}}));
    EXPECT_EQ(world.agent.calls, std::vector<std::wstring>{L"subs OCA HSIZ6 MHIZ6 HHIZ6"});
    EXPECT_EQ(world.bridge.masks.at(page->windowHandle()), 0x2280u);
    EXPECT_EQ(page->CellText(kAutoOCOList, 1, 0), L"MHIZ6");
    // Valid rows are 0 to 2, so row 3 gives an empty text instead of reading past the list.
    EXPECT_EQ(page->CellText(kAutoOCOList, 3, 0), L"");
    page.reset();
    EXPECT_TRUE(world.bridge.masks.empty());
}

TEST_F(FunctionKeyPage, RemoveTakesTheSelectedRuleByIdWritesTheFileAndPostsNothing) {
    // Noted before the removal, because the row number refers to another rule afterwards. Taking
    // the middle of three rows also shows that the last rule moves up into row 1.
    const int removedId = world.rules.ocoAutoContractEntries()[1]->id;
    refreshes.clear();
    page->RemoveSelected(kAutoOCOList, 1);
    ASSERT_EQ(world.rules.ocoAutoContractEntries().size(), 2u);
    for (const auto& rule : world.rules.ocoAutoContractEntries()) EXPECT_NE(rule->id, removedId);
    EXPECT_EQ(refreshes, (std::vector<std::pair<RuleListKind, int>>{{kAutoOCOList, 2}}));
    EXPECT_EQ(page->CellText(kAutoOCOList, 1, 0), L"HHIZ6");
    // A second store reads the folder to prove that the removal was saved and not just made in
    // memory.
    OrderRuleStore reloaded;
    reloaded.load(dir.wpath());
    ExpectSameRules(reloaded, world.rules);
    EXPECT_TRUE(world.bridge.posts.empty());

    // Removes the last rule of the other list. An empty list must report zero rows and give empty
    // cells.
    page->RemoveSelected(kOCOList, 0);
    EXPECT_TRUE(world.rules.ocoContractEntries().empty());
    EXPECT_EQ(page->RowCount(kOCOList), 0);
    EXPECT_EQ(page->CellText(kOCOList, 0, 0), L"");
}

// Whoever follows the automatic rules' prices hears of each rule added or removed, once the
// store holds the change; a remove that removed nothing is not told.
TEST_F(FunctionKeyPage, AddingOrRemovingAnAutomaticRuleTellsWhoFollowsTheirPrices) {
    // Each call keeps a copy of the contracts that the store holds at that moment. If the callback
    // ran before the change, the first copy would still contain MHIZ6.
    std::vector<std::vector<std::wstring>> told;
    world.context.setAutoRulesChanged([this, &told] {
        std::vector<std::wstring> contracts;
        for (const auto& rule : world.rules.ocoAutoContractEntries())
            contracts.push_back(rule->Contract);
        told.push_back(contracts);
    });
    page->RemoveSelected(kAutoOCOList, 1);
    // The first change comes through the page and this one straight through the context, and both
    // reach the same callback. Removing id -1 returns false and adds no third copy.
    EXPECT_TRUE(world.context.addOCOAutoContractEntry(AutoRule(L"MCHZ6")));
    EXPECT_FALSE(world.context.removeOCOAutoContractEntry(-1));
    EXPECT_EQ(told, (std::vector<std::vector<std::wstring>>{{L"HSIZ6", L"HHIZ6"},
                                                            {L"HSIZ6", L"HHIZ6", L"MCHZ6"}}));
}

// Removing an OCO rule whose legs are out asks whether to withdraw them, and whoever follows
// the legs hears the answer before the rule goes; a rule without legs out goes without a question.
TEST_F(FunctionKeyPage, RemovingAnOCORuleWithLegsOutAsksFirst) {
    // Two things are checked together: what the user is asked and what the follower of the legs is
    // told. With no legs out the follower is still told, but with withdraw false, even though the
    // prepared answer is Yes.
    struct Case {
        const char* name;
        bool legsOut;
        int answer;
        bool withdraw;  // what the legs' follower is told
    };
    const Case cases[] = {
        {"legs out, Yes", true, kIdYes, true},
        {"legs out, No", true, kIdNo, false},
        {"no legs out", false, kIdYes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedMessages messages;
        // The answer has to be ready before the removal, because the question is put and answered
        // inside RemoveSelected.
        messages.yesNo = c.answer;
        auto rule = OCORule(L"R9", 1);
        if (c.legsOut) {
            rule->StopOrderNo = L"9001";
            rule->LimitOrderNo = L"9002";
            rule->LegState = kLegsPlaced;
        }
        // Added straight to the store, behind the R1 of the fixture. The page is then refreshed so
        // that its last row is this rule.
        world.rules.addOCOContractEntry(rule);
        page->RefreshList(kOCOList);
        std::vector<std::pair<std::wstring, bool>> told;
        // Set again for each case, since the callback writes to the list of the current round.
        world.context.setOCORuleRemoval(
            [this, &told](const std::shared_ptr<OCOContractEntry>& removed, bool withdraw) {
                // Told while the store still holds the rule.
                EXPECT_EQ(world.rules.ocoContractEntries().back(), removed);
                told.emplace_back(removed->RefNo, withdraw);
            });
        page->RemoveSelected(kOCOList, page->RowCount(kOCOList) - 1);
        EXPECT_EQ(told, (std::vector<std::pair<std::wstring, bool>>{{L"R9", c.withdraw}}));
        // With R9 gone the last rule is R1 again, so the list is never empty here and back() stays
        // valid.
        EXPECT_NE(world.rules.ocoContractEntries().back(), rule);
        if (!c.legsOut) {
            EXPECT_TRUE(messages.texts.empty());
            continue;
        }
        ASSERT_EQ(messages.texts.size(), 1u);
        // The whole text is compared because it must name both leg orders and explain what the
        // answer No leaves behind on the gateway.
        EXPECT_EQ(messages.texts[0],
                  L"OCO of order R9 (HSIZ6, A1) has its stop leg (9001) and its limit leg (9002) "
                  L"on the gateway. Withdraw them as the rule is removed?\n\nNo keeps them on "
                  L"the gateway, no longer tied: a fill of one will not withdraw the other.");
    }
}

TEST_F(FunctionKeyPage, RemoveWithoutOrBeyondTheSelectionDoesNothing) {
    refreshes.clear();
    page->RemoveSelected(kAutoOCOList, -1);
    // Three rules occupy rows 0 to 2, so 3 is the first row past the end. Neither call may refresh
    // a list or write the file.
    page->RemoveSelected(kAutoOCOList, 3);
    EXPECT_EQ(world.rules.ocoAutoContractEntries().size(), 3u);
    EXPECT_TRUE(refreshes.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "OrderRule.ini"));
}

TEST_F(FunctionKeyPage, RefreshesOnTheRuleMessages) {
    refreshes.clear();
    world.rules.addOCOContractEntry(OCORule(L"R2", 1));
    world.rules.getHotKeyRule(0).PlaceOCOOrder = true;
    // 0 refreshes the OCO list, 1 the automatic list and 4 the key states, while 3 changes
    // nothing. The payload names what to redraw and carries no rule.
    for (WParam w : {WParam{0}, WParam{1}, WParam{4}, WParam{3}})
        world.bridge.postOrderRulesChanged(w);
    world.bridge.Send(WM_VEXA_PRICE_UPDATE, 0);
    // Posted messages wait until this call. The price update above is sent at once, and it too
    // must leave the lists alone.
    world.bridge.DeliverPosted();
    EXPECT_EQ(refreshes,
              (std::vector<std::pair<RuleListKind, int>>{{kOCOList, 2}, {kAutoOCOList, 3}}));
    EXPECT_EQ(keyRefreshes, 1);
    // The texts come from the rules as they are now in the store: PlaceOCOOrder was set on rule 0
    // above, and it shows in state 3.
    EXPECT_EQ(page->KeyStateText(3), L"Enabled");
    EXPECT_EQ(page->KeyStateText(0), L"Disabled");
}

// ---- Function-key settings pages and the F1/F5 orders -----------------------------------------

struct HotKeyPage : ::testing::Test {
    // Shared by the page tests and the F1/F5 tests. It offers two futures with different price
    // steps, one account, and one code that has flags but does not qualify.
    TempDir dir;
    SettingsWorld world{dir.wpath()};
    CapturedMessages messages;

    void SetUp() override {
        world.agent.AddFutures(L"HSIZ6", 1);
        world.agent.AddFutures(L"MHIZ6", 0.5);
        world.agent.AddAccount(L"A1");
        // The third flag differs from the F that AddFutures enters, which makes this code known
        // but not usable for the hot keys.
        world.agent.flags[L"HSI25000C6"] = {'Y', 'Y', 'C'};
    }
    // A complete input that the page accepts; tests change one field at a time, so a refusal can
    // be traced to that field. The blanks around the contract check that the code is trimmed
    // before it is looked up and stored.
    HotKeyPageFields ValidFields() {
        HotKeyPageFields fields;
        fields.placeMarketOrder = true;
        fields.marketSourceIndex = 2;  // Ask
        fields.marketPriceDiff = L"2";
        fields.limitPriceDiff = L"5";
        fields.stopPriceDiff = L"4";
        fields.stopLimitPriceDiff = L"1";
        fields.autoCompareLimit = L"25000";
        fields.contract = L" HSIZ6 ";
        fields.quantity = L"3";
        fields.account = L"A1";
        return fields;
    }
    // Delivers one quote for the contract of the page's rule, so that contract has to be set
    // first. An empty optional stands for a price the market does not give.
    void Quote(HotKeyPageModel& page, std::optional<double> bid, std::optional<double> ask,
               std::optional<double> last, std::uint64_t version = 1) {
        FakeUpdate update;
        auto price = std::make_shared<FakePrice>();
        price->version = version;
        price->bid = bid;
        price->ask = ask;
        price->last = last;
        update.prices[page.rule().Contract] = price;
        // The pointer is converted to the view type before it becomes a number, since that is the
        // type the receiver has to turn it back into. The update lives on this stack, which is
        // enough because Send delivers before it returns.
        world.bridge.Send(WM_VEXA_PRICE_UPDATE,
                          reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(&update)));
    }
};

TEST_F(HotKeyPage, SetAllKeysStoresTheRuleWritesTheFilePostsAndSubscribes) {
    // Set All Keys must leave the two automatic OCO values alone. They are given values here that
    // differ from the ones in the form, so overwriting them would be seen.
    world.rules.getHotKeyRule(1).CompareObjectForAutoOCO = 2;
    world.rules.getHotKeyRule(1).CompareLimitPriceForAutoOCO = 123;
    // Held by pointer so that the test can destroy the page midway and look at what its destructor
    // unsubscribes.
    auto owned = std::make_unique<HotKeyPageModel>(world.context, world.bridge, true);
    HotKeyPageModel& page = *owned;
    page.Create();
    EXPECT_EQ(world.bridge.masks.at(page.windowHandle()), 0x41200u);
    int focus = -1;
    HotKeyPageFields fields = ValidFields();
    fields.autoSourceIndex = 0;
    fields.autoCompareLimit = L"x";  // not read by Set All Keys
    ASSERT_TRUE(page.SetAllKeys(fields, focus));
    const HotKeyRule& rule = world.rules.getHotKeyRule(1);
    EXPECT_EQ(rule.Contract, L"HSIZ6");
    EXPECT_EQ(rule.Quantity, 3);
    EXPECT_EQ(rule.CompareObjectForMarket, 2);
    EXPECT_EQ(rule.MarketPriceDiff, 2);
    EXPECT_EQ(rule.CompareObjectForAutoOCO, 2);
    EXPECT_EQ(rule.CompareLimitPriceForAutoOCO, 123);
    // Posts 4, the message on which the function-key page reloads its key states.
    EXPECT_EQ(world.bridge.posts, std::vector<WParam>{4});
    // HKB marks the subscription of the buy page, and the sell page uses HKA. Each page can thus
    // drop its own subscription to a contract that both use.
    EXPECT_EQ(world.agent.calls, std::vector<std::wstring>{L"sub HSIZ6 HKB"});
    EXPECT_EQ(page.subscribedCode(), L"HSIZ6");
    OrderRuleStore reloaded;
    reloaded.load(dir.wpath());
    EXPECT_EQ(reloaded.getHotKeyRule(1), rule);
    world.agent.calls.clear();
    owned.reset();
    EXPECT_TRUE(world.bridge.masks.empty());
    EXPECT_EQ(world.agent.calls, std::vector<std::wstring>{L"unsub HSIZ6 HKB"});
}

// Damages one field per case. The control to focus comes back with the refusal, 0 for a contract
// that is unknown or not a future, and no message is shown. A zero quantity is refused like an
// empty one.
TEST_F(HotKeyPage, SetAllKeysRefusesBadFieldsWithTheirFocusAndStoresNothing) {
    struct Case {
        void (*change)(HotKeyPageFields&);
        int focus;
    } cases[] = {
        {[](HotKeyPageFields& f) { f.quantity = L"0"; }, kCtlQuantity},
        {[](HotKeyPageFields& f) { f.quantity = L""; }, kCtlQuantity},
        {[](HotKeyPageFields& f) { f.account = L"NOPE"; }, kCtlAccount},
        {[](HotKeyPageFields& f) { f.account = L"  "; }, kCtlAccount},
        {[](HotKeyPageFields& f) { f.contract = L"HSI25000C6"; }, 0},
        {[](HotKeyPageFields& f) { f.contract = L"UNKNOWN"; }, 0},
        {[](HotKeyPageFields& f) { f.marketPriceDiff = L"2.5x"; }, kCtlMarketPriceDiff},
        {[](HotKeyPageFields& f) { f.stopLimitPriceDiff = L""; }, kCtlStopLimitPriceDiff},
    };
    HotKeyPageModel page(world.context, world.bridge, true);
    // A copy, not a reference, because it is compared with the rule after each attempt.
    const HotKeyRule before = page.rule();
    for (const Case& c : cases) {
        HotKeyPageFields fields = ValidFields();
        c.change(fields);
        int focus = -1;
        EXPECT_FALSE(page.SetAllKeys(fields, focus));
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(page.rule(), before);
    }
    EXPECT_TRUE(world.bridge.posts.empty());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "OrderRule.ini"));
}

// The user types distances without a sign and the page turns them for its side. For a sell, the
// market and limit offsets 1 and 5 become -1 and -5, while the stop 4 and the stop limit 1 stay
// positive, above the sell price. The T+1 tick is stored as 512 in AHFT.
TEST_F(HotKeyPage, AddAutomaticOCOOnTheSellPageMirrorsTheOffsets) {
    HotKeyPageModel page(world.context, world.bridge, false);
    HotKeyPageFields fields = ValidFields();
    fields.marketPriceDiff = L"1";
    fields.limitPriceDiff = L"5";
    fields.stopPriceDiff = L"4";
    fields.stopLimitPriceDiff = L"1";
    fields.tPlus1 = true;
    fields.autoSourceIndex = 1;
    fields.autoCompareLimit = L"24000";
    int focus = -1;
    ASSERT_TRUE(page.AddAutomaticOCO(fields, focus));
    ASSERT_EQ(world.rules.ocoAutoContractEntries().size(), 1u);
    const OCOAutoContractEntry& entry = *world.rules.ocoAutoContractEntries()[0];
    EXPECT_EQ(entry.MarketPriceDiff, -1);
    EXPECT_EQ(entry.LimitPriceDiff, -5);
    EXPECT_EQ(entry.StopPriceDiff, 4);
    EXPECT_EQ(entry.StopLimitPriceDiff, 1);
    EXPECT_EQ(entry.CompareOperationForOCO, 0);
    EXPECT_EQ(entry.CompareObjectForOCO, 1);
    EXPECT_EQ(entry.CompareLimitPrice, 24000);
    EXPECT_EQ(entry.AHFT, 512);
    EXPECT_EQ(entry.Side, 0);
    EXPECT_GT(entry.id, 0);  // removable by id like every other rule
    // Two messages in this order: 4 for the hot-key rule, which is stored along with the new
    // entry, and then 1 for the longer automatic list.
    EXPECT_EQ(world.bridge.posts, (std::vector<WParam>{4, 1}));
    OrderRuleStore reloaded;
    reloaded.load(dir.wpath());
    ExpectSameRules(reloaded, world.rules);

    // This field is read here, unlike in Set All Keys, so text that is not a number refuses the
    // entry and names the field.
    fields.autoCompareLimit = L"abc";
    EXPECT_FALSE(page.AddAutomaticOCO(fields, focus));
    EXPECT_EQ(focus, kCtlAutoCompareLimit);
}

TEST_F(HotKeyPage, SaveErrorIsShownAsAnErrorMessage) {
    // A plain file where the settings folder would need a directory. Nothing can be created below
    // it, so the save is sure to fail without depending on access rights.
    const std::filesystem::path blocker = dir.path() / "file";
    WriteText(blocker, "x");
    SettingsWorld broken((blocker / "sub").wstring());
    broken.agent.AddFutures(L"HSIZ6");
    broken.agent.AddAccount(L"A1");
    HotKeyPageModel page(broken.context, broken.bridge, true);
    int focus = -1;
    // The call still succeeds: the rule is stored in memory, and a failed write is reported
    // without being treated as bad input.
    EXPECT_TRUE(page.SetAllKeys(ValidFields(), focus));
    RunQueuedBoxes();  // told after what saved (also a rule an event fired)
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{L"An error occurred when saving files"});
}

// An edit control reduced to its text, which is what stepping reads and writes.
class TextEdit : public EditField {
public:
    explicit TextEdit(std::wstring text) : text_(std::move(text)) {}
    std::wstring text() const override { return text_; }
    void setText(const std::wstring& text) override { text_ = text; }
    void placeCaretAtEndAndFocus() override {}

private:
    std::wstring text_;
};

// Price offsets step by the price step of the contract the page shows, typed or stored
// (HSIZ6 steps by 1, MHIZ6 by 0.5); without a known contract the arrows step by 1 and the
// wheel leaves the offset alone. Quantities step by 1 and never below 1.
TEST_F(HotKeyPage, OffsetsStepByTheShownContractsPriceStep) {
    world.agent.AddFutures(L"HHIZ6", 5);
    // The row gives the stored and the typed contract apart, so that the source of the step can be
    // seen. With HSIZ6 stored and HHIZ6 typed, one step up from 0 gives 5 and not 1, so the typed
    // code wins.
    const struct {
        const char* label;
        const wchar_t* stored;  // the rule's contract when the page is made
        const wchar_t* typed;   // the contract edit's text
        int control;
        const wchar_t* before;
        bool up;
        bool wheel;
        const wchar_t* after;
    } cases[] = {
        {"typed, nothing stored", L"", L"MHIZ6", kCtlMarketPriceDiff, L"2", true, false, L"2.5"},
        {"typed with blanks", L"", L" MHIZ6 ", kCtlLimitPriceDiff, L"2", false, false, L"1.5"},
        {"typed over stored", L"HSIZ6", L"HHIZ6", kCtlStopPriceDiff, L"0", true, false, L"5"},
        {"stored and shown", L"MHIZ6", L"MHIZ6", kCtlStopPriceDiff, L"0", false, false, L"-0.5"},
        {"no contract", L"", L"", kCtlMarketPriceDiff, L"2", true, false, L"3"},
        {"no contract, decimals kept", L"", L"", kCtlStopLimitPriceDiff, L"2.5", false, false,
         L"1.5"},
        {"unknown contract", L"HSIZ6", L"NOPE", kCtlMarketPriceDiff, L"0", false, false, L"-1"},
        {"not a number counts as 0", L"", L"", kCtlAutoCompareLimit, L"x", true, false, L"1"},
        {"wheel, typed", L"", L"MHIZ6", kCtlAutoCompareLimit, L"25000", true, true, L"25000.5"},
        {"wheel, no contract", L"", L"", kCtlMarketPriceDiff, L"2", true, true, L"2"},
        {"quantity up", L"", L"MHIZ6", kCtlQuantity, L"3", true, false, L"4"},
        {"quantity never below 1", L"", L"", kCtlQuantity, L"1", false, true, L"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to be set before the page is created, because Create already works with the stored
        // contract.
        world.rules.getHotKeyRule(1).Contract = c.stored;
        HotKeyPageModel page(world.context, world.bridge, true);
        page.Create();
        TextEdit edit(c.before);
        // Both calls return true even where the text stays the same, as with the wheel and no
        // contract or a quantity already at 1. True means that the control is one the page
        // handles.
        EXPECT_TRUE(c.wheel ? page.WheelEdit(c.control, edit, c.up, c.typed)
                            : page.StepEdit(c.control, edit, c.up, c.typed));
        EXPECT_EQ(edit.text(), c.after);
    }
    HotKeyPageModel page(world.context, world.bridge, true);
    TextEdit other(L"7");
    // The contract edit holds no number to step. False tells the caller that the input was not
    // used, and the text stays 7.
    EXPECT_FALSE(page.StepEdit(kCtlContract, other, true, L"MHIZ6"));
    EXPECT_FALSE(page.WheelEdit(kCtlContract, other, true, L"MHIZ6"));
    EXPECT_EQ(other.text(), L"7");
    EXPECT_TRUE(HotKeyPageModel::BlankBecomesZero(L"  "));
    EXPECT_FALSE(HotKeyPageModel::BlankBecomesZero(L" 1"));
}

TEST_F(HotKeyPage, AccountCheckAndSearchesFillTheControlsOnly) {
    world.settings.getAccountQuickSearchTable().add(L"ann", L"A1", L"");
    HotKeyPageModel page(world.context, world.bridge, true);
    // The typed name differs in case from the stored one and still finds account A1. An entry that
    // is not found comes back as typed, together with a message.
    EXPECT_EQ(page.CheckAccount(L"ANN"), L"A1");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(page.CheckAccount(L"Z9"), L"Z9");
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{L"Can not find account number"});
    EXPECT_EQ(page.SearchAccount(), L"");  // cancelled
    EXPECT_EQ(page.SearchContract(), L"");
    // A cancelled search leaves the page without a contract instead of choosing one.
    EXPECT_EQ(page.currentContract(), nullptr);
    world.search.account = world.agent.accounts[L"A1"];
    world.search.contract = world.agent.contracts[L"MHIZ6"];
    EXPECT_EQ(page.SearchAccount(), L"A1");
    EXPECT_EQ(page.SearchContract(), L"MHIZ6");
    // The found contract becomes the current one of the page, while the stored rule stays empty as
    // checked below. Choosing a contract thus subscribes and trades nothing by itself.
    EXPECT_EQ(page.currentContract(), world.agent.contracts[L"MHIZ6"].get());
    EXPECT_EQ(page.rule().Contract, L"");  // stored only by Set All Keys
    int refills = 0;
    page.onAccountsChanged = [&] { ++refills; };
    page.Create();
    // 0 announces changed profile settings and 1 a changed account table. The second alone refills
    // the account list, hence a count of one.
    world.bridge.broadcastSettingsChanged(0);
    world.bridge.broadcastSettingsChanged(1);
    EXPECT_EQ(refills, 1);
}

// F1/F5 orders with a cached quote.
struct HotKeyCase {
    bool buy;
    // Which price of the quote is used: 0 is the last price, 1 the bid and 2 the ask.
    int source;
    // Given as stored and without a sign for the side. The sell page subtracts it.
    double diff;
    std::optional<double> bid, ask, last;
    // Windows virtual key codes: 0x70 is F1, which buys, 0x74 is F5, which sells, and 0x71 is F2,
    // which neither page answers.
    WParam key;
    bool tPlus1;
    const wchar_t* price;  // nullptr: no order
};

TEST_F(HotKeyPage, FunctionKeysPlaceMarketOrdersAtTheCachedQuotePlusTheOffset) {
    // The buy at the ask is 100 + 2 = 102, the sell at the bid 100 - 3 = 97 and the buy at the
    // last price 99.5 + 0.5 = 100. The key of the other side places nothing, and neither does a
    // rule whose chosen price is missing, even if the other prices are there.
    const HotKeyCase cases[] = {
        {true, 2, 2, 99, 100, 98, 0x70, false, L"102"},
        {true, 2, 2, 99, 100, 98, 0x74, false, nullptr},
        {false, 1, 3, 100, 101, 98, 0x74, true, L"97"},
        {false, 1, 3, 100, 101, 98, 0x70, false, nullptr},
        {true, 0, 0.5, 99, 100, 99.5, 0x70, false, L"100"},
        {true, 1, 1, std::nullopt, 100, 99, 0x70, false, nullptr},
        {true, 2, 1, 99, 100, 99, 0x71, false, nullptr},
    };
    for (const HotKeyCase& c : cases) {
        // A new world for each row, so that an order from an earlier row cannot be counted in this
        // one.
        SettingsWorld w(dir.wpath());
        w.agent.AddFutures(L"HSIZ6");
        HotKeyRule& rule = w.rules.getHotKeyRule(c.buy ? 1 : 0);
        rule.PlaceMarketOrder = true;
        rule.Contract = L"HSIZ6";
        rule.Account = L"A1";
        rule.Quantity = 4;
        rule.CompareObjectForMarket = c.source;
        rule.MarketPriceDiff = c.diff;
        rule.TPlus1 = c.tPlus1;
        HotKeyPageModel page(w.context, w.bridge, c.buy);
        page.Create();
        FakeUpdate update;
        auto price = std::make_shared<FakePrice>();
        price->bid = c.bid;
        price->ask = c.ask;
        price->last = c.last;
        update.prices[L"HSIZ6"] = price;
        // The quote goes first, because the key handler uses the price it has cached and does not
        // ask for one.
        w.bridge.Send(WM_VEXA_PRICE_UPDATE,
                      reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(&update)));
        w.bridge.Send(WM_VEXA_HOTKEY, c.key);
        if (!c.price) {
            EXPECT_TRUE(w.orders.calls.empty()) << c.buy << " " << c.key;
            continue;
        }
        ASSERT_EQ(w.orders.calls.size(), 1u);
        const QuickOrderCall& call = w.orders.calls[0];
        EXPECT_EQ(call.contract, L"HSIZ6");
        EXPECT_EQ(call.account, L"A1");
        EXPECT_EQ(call.kind, 2);
        EXPECT_EQ(call.side, c.buy ? 1 : 0);
        EXPECT_EQ(call.price, c.price);
        EXPECT_FALSE(call.checkStop);
        // The stop price repeats the limit price, although the order is not a stop order.
        EXPECT_EQ(call.stopPrice, c.price);
        EXPECT_EQ(call.quantity, L"4");
        EXPECT_EQ(call.tPlus1, c.tPlus1 ? 512 : 0);
        EXPECT_EQ(call.orderType, L"OT");
        EXPECT_FALSE(call.confirm);
    }
}

TEST_F(HotKeyPage, NoOrderWhileSwitchedOffOrBeforeTheFirstQuoteOfANewContract) {
    HotKeyRule& rule = world.rules.getHotKeyRule(1);
    rule.Contract = L"HSIZ6";
    rule.CompareObjectForMarket = 2;
    HotKeyPageModel page(world.context, world.bridge, true);
    page.Create();
    Quote(page, 99, 100, 99);
    // A quote is cached and the key is right, so the switch in the rule is the one thing that
    // prevents the order.
    world.bridge.Send(WM_VEXA_HOTKEY, 0x70);
    EXPECT_TRUE(world.orders.calls.empty());  // PlaceMarketOrder off

    // Storing the same contract again subscribes it anew and forgets the quote.
    world.agent.calls.clear();
    int focus = -1;
    HotKeyPageFields fields = ValidFields();
    ASSERT_TRUE(page.SetAllKeys(fields, focus));
    // The code is unchanged, yet it is unsubscribed and then subscribed. The order matters: the
    // other way round, the page would end up without a subscription.
    EXPECT_EQ(world.agent.calls, (std::vector<std::wstring>{L"unsub HSIZ6 HKB", L"sub HSIZ6 HKB"}));
    EXPECT_FALSE(page.cachedQuote().ask);
    // The switch is on now and the contract is valid, but the old quote was dropped with the old
    // subscription. Pressing the key before a new quote must not trade at a stale price.
    world.bridge.Send(WM_VEXA_HOTKEY, 0x70);
    EXPECT_TRUE(world.orders.calls.empty());
    Quote(page, 99, 100, 99, 2);
    world.bridge.Send(WM_VEXA_HOTKEY, 0x70);
    ASSERT_EQ(world.orders.calls.size(), 1u);
    // The ask of 100 plus the offset of 2 from ValidFields.
    EXPECT_EQ(world.orders.calls[0].price, L"102");
}

TEST_F(HotKeyPage, ANonFuturesContractLeavesThePageWithoutPrices) {
    world.rules.getHotKeyRule(0).Contract = L"HSIZ6";
    HotKeyPageModel page(world.context, world.bridge, false);
    page.Create();
    world.agent.calls.clear();
    // Changed in the store behind the page's back, after which the page is asked to subscribe
    // again. The code has flags but is no future, so the old contract is dropped and nothing
    // replaces it.
    world.rules.getHotKeyRule(0).Contract = L"HSI25000C6";
    page.SubscribeRuleContract();
    EXPECT_EQ(world.agent.calls, std::vector<std::wstring>{L"unsub HSIZ6 HKA"});
    // Still names the old contract although it was just unsubscribed, so this value alone does not
    // show that prices are coming in.
    EXPECT_EQ(page.subscribedCode(), L"HSIZ6");
    EXPECT_FALSE(page.cachedQuote().bid);
}

// ---- OCO setting window -----------------------------------------------------------------------

struct OCOSettings : ::testing::Test {
    TempDir dir;
    SettingsWorld world{dir.wpath()};
    CapturedMessages messages;

    void SetUp() override {
        // HSI and HTI are among the contracts the editor offers and XYZ is not, which gives the
        // tests an entry that can be listed but not selected.
        for (const wchar_t* code : {L"HSI", L"XYZ", L"HTI"}) {
            auto entry = std::make_shared<OCOSettingEntry>();
            entry->contract = code;
            entry->triggerMarkup = 2;
            entry->markupBy = 1;
            entry->enableMarkup = true;
            world.settings.addOCOSettingEntry(entry);
        }
    }
    // Collects the five cells of a row: contract, trigger markup, markup, automatic OCO and
    // enabled markup, the last two as T or F.
    static std::vector<std::wstring> Row(const OCOSettingEditor& editor, int row) {
        std::vector<std::wstring> cells;
        for (int col = 0; col < 5; ++col) cells.push_back(editor.CellText(row, col));
        return cells;
    }
};

TEST_F(OCOSettings, AddSaveAddsThenUpdatesTheCodesEntry) {
    OCOSettingEditor editor(world.context);
    OCOSettingFields fields;
    fields.contractIndex = 1;  // MHI
    fields.triggerMarkup = L"3";
    // The unreadable text is stored as 0 because the markup is not enabled. The same kind of text
    // is refused once the box is ticked.
    fields.markupBy = L"x";  // not read while Enable Markup is unchecked
    fields.autoOCO = true;
    ASSERT_TRUE(editor.AddSave(fields));
    ASSERT_EQ(editor.RowCount(), 4);
    EXPECT_EQ(Row(editor, 3), (std::vector<std::wstring>{L"MHI", L"3", L"0", L"T", L"F"}));
    // Saving the same contract again changes its row, so the count stays at four and no second MHI
    // entry appears.
    fields.triggerMarkup = L"5";
    ASSERT_TRUE(editor.AddSave(fields));
    EXPECT_EQ(editor.RowCount(), 4);
    EXPECT_EQ(Row(editor, 3)[1], L"5");
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(OCOSettings, AddSaveRefusesInvalidFieldsWithTheirMessages) {
    OCOSettingEditor editor(world.context);
    // An index of -1 means that no contract is selected, and this is checked first. The trigger
    // must be a whole number, so 1.5 is refused. The markup is checked in the last row because
    // there it is enabled.
    struct Case {
        int index;
        const wchar_t* trigger;
        bool enable;
        const wchar_t* markupBy;
        const wchar_t* message;
    } cases[] = {
        {-1, L"1", false, L"", L"Please select a contract first!"},
        {0, L"", false, L"", L"Please input a valid default point!"},
        {0, L"1.5", false, L"", L"Please input a valid default point!"},
        {0, L"1", true, L"", L"Please input a valid number."},
    };
    for (const Case& c : cases) {
        messages.texts.clear();
        OCOSettingFields fields;
        fields.contractIndex = c.index;
        fields.triggerMarkup = c.trigger;
        fields.enableMarkup = c.enable;
        fields.markupBy = c.markupBy;
        EXPECT_FALSE(editor.AddSave(fields));
        EXPECT_EQ(messages.texts, std::vector<std::wstring>{c.message});
        EXPECT_EQ(editor.RowCount(), 3);
        // HSI still has the trigger 2 from the fixture, so a refused save did not touch the entry
        // the form refers to.
        EXPECT_EQ(Row(editor, 0)[1], L"2");
    }
}

TEST_F(OCOSettings, SelectingRowsAndCodesFillsOrClearsTheFields) {
    OCOSettingEditor editor(world.context);
    OCOSettingFields fields;
    ASSERT_TRUE(editor.SelectRow(0, fields));
    EXPECT_EQ(fields.contractIndex, 0);
    EXPECT_EQ(fields.triggerMarkup, L"2");
    EXPECT_EQ(fields.markupBy, L"1");
    EXPECT_TRUE(fields.markupByEnabled());
    // A copy to compare with, because SelectRow writes into the fields passed to it. When the
    // row's contract is not offered, it returns false and leaves them as they were.
    OCOSettingFields untouched = fields;
    EXPECT_FALSE(editor.SelectRow(1, fields));  // "XYZ" is not offered
    EXPECT_EQ(fields.triggerMarkup, untouched.triggerMarkup);
    fields.contractIndex = 2;  // HHI, no entry
    // A contract without an entry gets zeros and cleared boxes. Otherwise the values of HSI would
    // stay in the form and could be saved under HHI.
    editor.ContractChanged(fields);
    EXPECT_EQ(fields.triggerMarkup, L"0");
    EXPECT_EQ(fields.markupBy, L"0");
    EXPECT_FALSE(fields.enableMarkup);
    EXPECT_FALSE(fields.autoOCO);
    EXPECT_FALSE(fields.markupByEnabled());
}

TEST_F(OCOSettings, RemoveKeepsTheOrderAndOkHandsTheEntriesOver) {
    // Copies the list of entries, so that it can still be compared after the editor has removed
    // one from its own list.
    const auto before = world.settings.getOCOSettingEntries();
    OCOSettingEditor editor(world.context);
    OCOSettingFields fields;
    ASSERT_TRUE(editor.SelectRow(0, fields));
    ASSERT_TRUE(editor.Remove(fields));
    EXPECT_EQ(fields.triggerMarkup, L"0");
    EXPECT_EQ(Row(editor, 0)[0], L"XYZ");
    EXPECT_EQ(Row(editor, 1)[0], L"HTI");
    // The cleared form still has HSI selected, but no entry is left for it, so the second removal
    // returns false and takes nothing else.
    EXPECT_FALSE(editor.Remove(fields));                       // HSI is gone
    EXPECT_EQ(world.settings.getOCOSettingEntries(), before);  // until Ok
    EXPECT_EQ(world.settings.getOCOSettingEntries().size(), 3u);
    // Until this call the editor's list is separate from the settings, which is why dropping the
    // editor without it leaves the three entries in place.
    editor.Ok();
    EXPECT_EQ(world.settings.getOCOSettingEntries(), editor.entries());
    // After Ok an update of a listed code reaches the settings at once.
    fields.contractIndex = 4;
    fields.triggerMarkup = L"8";
    ASSERT_TRUE(editor.AddSave(fields));
    EXPECT_EQ(world.settings.getOCOSettingEntries()[1]->triggerMarkup, 8);
}

}  // namespace
}  // namespace vexa_test
