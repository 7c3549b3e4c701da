// The conversion of the older files and the choice made after login.
#include "SettingsTestSupport.h"
#include "gui/settings/SettingsStartup.h"
#include "gui/settings/SettingsText.h"

namespace vexa_test {
namespace {

// One older folder holding every older form.
void WriteLegacyFixture(const std::filesystem::path& folder) {
    // Fields end with ~:~. The first 15 are switches, the 16th is the quantity 5, the 18th the
    // markup 12, the 19th the warning price -5 and the 20th a percentage that is no number. Of the
    // four OCO records the second has no contract and the last is too short, so two remain.
    WriteText(folder / "Setting.ini",
              "[Setting]\nValue=1~:~1~:~0~:~1~:~0~:~1~:~1~:~0~:~1~:~0~:~1~:~0~:~1~:~1~:~0~:~5~:~X~:"
              "~12~:~-5~:~abc~:~\n"
              "[OCOSetting]\nValue=HSI,5,abc,T,F,x;,5,3,T,T,x;HHI,1,2,F,T,y;MHI,1\n");
    // The bar divides local from foreign lists, #n@ opens list n and each code ends with a star.
    // The doubled star holds an empty code that must not be added, and LOST under #9 must not slip
    // into foreign list 1 or 2.
    WriteText(folder / "UserDefined.ini",
              "[UserDefined]\nValue=#1@HSIZ4*HHIZ4**#2@MHIZ4*#|#1@CLF5*#9@LOST*\n");
    // Three accounts are started, but the last closes only two of its three fields. Two entries
    // are expected.
    WriteText(folder / "Account.ini",
              "[Account]\nValue=Nick~:~A1~:~555~:~~:~A2~:~~:~Half~:~A3~:~\n");
    // Windows are stored as runs of comma-separated fields: two numbers for the margin windows,
    // and two numbers with a contract for the others. The margin calculator has one number only,
    // so it gives no record.
    WriteText(folder / "Form.ini",
              "[SubMainValue]\nValue=100,200\n[MarginTableValue]\nValue=5,6\n["
              "MarginCalculatorValue]\nValue=7\n"
              "[PriceDepthValue]\nValue=10,20,HSI,30,40,HHI\n[QuickTradeValue]\nValue=1,2,HSIZ4\n"
              "[FastTradeValue]\nValue=3,4,MHI,\n");
    // The first slot is empty and the second is filled. Empty slots are not counted, so this order
    // is read back as place order record 0.
    WriteText(folder / "NewOrder.ini",
              "[strData_1]\nValue=\n[strData_2]\nValue=11~:~12~:~x~:~HSIZ4~:~A1~:~20000.5~:~Chan~:~"
              "3~:~1~:~0~:~abc~:~1~:~\n");
    // The section and key names are spelled as the converter looks them up, so correcting them
    // here would make it find nothing. Reson2 is missing and is skipped, and Reson8 is expected to
    // be left out.
    WriteText(folder / "ApprovalReason.ini",
              "[Reson]\nReson1=Margin call\nReson3=Hedge\nReson8=Never\n");
    // Each alert takes seven fields. The second has the price 12.5x, which is not a number as a
    // whole, so the entire alert is dropped instead of being read as 12.5.
    WriteText(folder / "AlertOrder.ini",
              "[AlertOrder]\nValue=HSIZ4~:~x~:~101.25~:~A1~:~2~:~y~:~1~:~BAD~:~x~:~12.5x~:~A1~:~1~:"
              "~y~:~0~:~\n");
    // Each record takes five fields, with the bid quantity fourth and the ask quantity fifth. The
    // first gives a bid of 2 and the last an ask of 4. The middle one has 0 as its bid quantity
    // and is dropped, even though a 3 follows.
    WriteText(folder / "StoredOrder.ini",
              "[Stored]\nValue=A1~:~HSIZ4~:~20000~:~2~:~~:~A1~:~HSIZ4~:~20000~:~0~:~3~:~A2~:~HHIZ4~"
              ":~8000~:~~:~4~:~\n");
    // Records here take 16 fields. R2 is Done and is not carried over. In the automatic rules a
    // number follows six or seven letters (ABCDEF1.5, ABCDEFG2.5); the two MHIZ4 records, one with
    // just ABC and one with 0 in the sixth field, are dropped.
    WriteText(
        folder / "OCOOrder.ini",
        "[OCOOrder]\nValue="
        "R1~:~HSIZ4~:~x~:~20000~:~2~:~1~:~x~:~10~:~11~:~-10~:~-11~:~Active~:~x~:~1~:~A1~:~512~:~"
        "R2~:~HSIZ4~:~x~:~20000~:~2~:~1~:~x~:~10~:~11~:~-10~:~-11~:~Done~:~x~:~1~:~A1~:~0~:~"
        "R3~:~HHIZ4~:~x~:~8000.5~:~1~:~0~:~x~:~1~:~2~:~3~:~4~:~Active~:~x~:~0~:~A2~:~0~:~\n"
        "[AutoOCOOrder]\nValue="
        "HSIZ4~:~x~:~19000~:~x~:~ABCDEF1.5~:~3~:~x~:~20~:~-20~:~2~:~1~:~SELL~:~A1~:~TRUE~:~0~:~x~:~"
        "HHIZ4~:~x~:~8000~:~x~:~ABCDEFG2.5~:~1~:~x~:~5~:~-5~:~1~:~abc~:~BUY~:~A2~:~FALSE~:~1~:~x~:~"
        "MHIZ4~:~x~:~1~:~x~:~ABC~:~1~:~x~:~1~:~1~:~1~:~1~:~BUY~:~A1~:~TRUE~:~0~:~x~:~"
        "MHIZ4~:~x~:~1~:~x~:~ABCDEF1~:~0~:~x~:~1~:~1~:~1~:~1~:~BUY~:~A1~:~TRUE~:~0~:~x~:~\n"
        "[F1F2]\nValue=T~:~F~:~x~:~ HSIZ4 ~:~ 5 ~:~ A1 ~:~T~:~1~:~ 1.5 "
        "~:~2~:~3~:~x~:~x~:~x~:~x~:~x~:~0~:~ 19000 ~:~\n"
        "[F5F6]\nValue=T~:~T~:~x~:~HSIZ4~:~5~:~A1~:~T~:~1~:~1~:~2~:~3~:~4~:~x~:~x~:~x~:~x~:~0~:~"
        "\n");
}

TEST(LegacyImport, EveryOlderFormGivesTheExpectedModel) {
    TempDir dir;
    WriteLegacyFixture(dir.path() / "legacy");
    UserSettings s;
    // The result is 0 although the fixture holds several malformed records; dropping those does
    // not count.
    EXPECT_EQ(s.importLegacyFiles(dir.wpath() + L"/legacy"), 0);

    const FormValues& f = s.formValues();
    EXPECT_TRUE(f.EnableMarkupPoint);
    EXPECT_TRUE(f.PopupForDoneOrder);
    EXPECT_FALSE(f.SoundMode);
    EXPECT_TRUE(f.PromptPlaceOrder);
    EXPECT_FALSE(f.EnableTendencyBar);
    EXPECT_TRUE(f.MouseWheel);
    EXPECT_TRUE(f.MouseClickDisplayOutstandingOrderPrice);
    EXPECT_TRUE(f.UpdateRealtimePosition);
    EXPECT_FALSE(f.WithdrawConfirmWhenQuickTrade);
    EXPECT_EQ(f.DefQuantity, 5);
    EXPECT_EQ(f.MarkupPoint, 12);
    // The record says -5, which is replaced by 20. The percentage "abc" becomes 0 instead, so the
    // two fields don't share a fallback.
    EXPECT_EQ(f.WarningPrice, 20);
    EXPECT_EQ(f.WaningPercent, 0);
    EXPECT_EQ(f.ActiveTimeoutDuration, 120);

    // The size is asserted, not just expected, because the next lines index into the list and
    // follow its pointers; a short list must end the test here. The same goes for the other lists
    // below.
    ASSERT_EQ(s.getOCOSettingEntries().size(), 2u);
    EXPECT_EQ(*s.getOCOSettingEntries()[0],
              (OCOSettingEntry{L"HSI", 5, std::nullopt, true, false}));
    EXPECT_EQ(*s.getOCOSettingEntries()[1], (OCOSettingEntry{L"HHI", 1, 2, false, true}));

    EXPECT_EQ(s.getLocalContractListSet().getList(1)->codes(),
              (std::vector<std::wstring>{L"HSIZ4", L"HHIZ4"}));
    EXPECT_EQ(s.getLocalContractListSet().getList(2)->codes(), std::vector<std::wstring>{L"MHIZ4"});
    EXPECT_EQ(s.getForeignContractListSet().getList(1)->codes(),
              std::vector<std::wstring>{L"CLF5"});
    EXPECT_EQ(s.getForeignContractListSet().getList(2)->size(), 0u);

    EXPECT_EQ(s.getAccountQuickSearchTable().size(), 2u);

    WindowLayout& w = s.getWindowLayout();
    WindowRect rect;
    ASSERT_TRUE(w.getMainRect(rect));
    // The older form kept only a position, so width and height arrive as 0.
    EXPECT_EQ(rect, (WindowRect{100, 200, 0, 0}));
    SavedWindowRecord r;
    EXPECT_TRUE(w.getMarginTableRecord(r));
    EXPECT_FALSE(w.getMarginCalculatorRecord(r));
    // Records count from 0, so index 1 is the second group, 30,40,HHI, and index 2 must not exist.
    ASSERT_TRUE(w.getPriceDepthRecord(1, r));
    EXPECT_EQ(r.contract, L"HHI");
    EXPECT_EQ(r.rect, (WindowRect{30, 40, 0, 0}));
    EXPECT_FALSE(w.getPriceDepthRecord(2, r));
    EXPECT_TRUE(w.getQuickTradeRecord(r));
    ASSERT_TRUE(w.getFastTradeRecord(0, r));
    EXPECT_EQ(r.contract, L"MHI");
    ASSERT_TRUE(w.getPlaceOrderRecord(0, r));
    EXPECT_EQ(r.rect, (WindowRect{11, 12, 0, 0}));
    EXPECT_EQ(r.contract, L"HSIZ4");
    EXPECT_EQ(r.account, L"A1");
    EXPECT_EQ(r.price, 20000.5);
    EXPECT_EQ(r.accountName, L"Chan");
    EXPECT_EQ(r.quantity, 3);
    EXPECT_TRUE(r.markupBy);
    EXPECT_FALSE(r.auctionOrder);
    // The field holds "abc", and a switch that can't be read is off.
    EXPECT_FALSE(r.limitPrice);
    EXPECT_TRUE(r.locked);
    EXPECT_EQ(r.spareNumber, 2);
    EXPECT_FALSE(r.tPlus1);

    EXPECT_EQ(s.getApprovalReasons(), (std::vector<std::wstring>{L"Margin call", L"Hedge"}));

    ASSERT_EQ(s.getPriceAlerts().size(), 1u);
    const PriceAlertEntry& alert = *s.getPriceAlerts()[0];
    EXPECT_EQ(std::tie(alert.contract, alert.account, alert.price, alert.object, alert.compare),
              std::make_tuple(std::wstring(L"HSIZ4"), std::wstring(L"A1"), 101.25, 2, true));

    ASSERT_EQ(s.getStoredOrders().size(), 2u);
    const StoredOrderEntry &bid = *s.getStoredOrders()[0], &ask = *s.getStoredOrders()[1];
    EXPECT_EQ(std::tie(bid.account, bid.contract, bid.price, bid.quantity, bid.side),
              std::make_tuple(std::wstring(L"A1"), std::wstring(L"HSIZ4"), 20000.0, 2, 1));
    EXPECT_EQ(std::tie(ask.account, ask.quantity, ask.side),
              std::make_tuple(std::wstring(L"A2"), 4, 0));

    // The rules have their own store and their own import from the same folder; importing the
    // settings alone doesn't bring them along.
    OrderRuleStore rules;
    EXPECT_EQ(rules.importLegacyFile(dir.wpath() + L"/legacy"), 0);
    ASSERT_EQ(rules.ocoContractEntries().size(), 2u);
    const OCOContractEntry& r1 = *rules.ocoContractEntries()[0];
    EXPECT_EQ(r1.RefNo, L"R1");
    // Only rules marked Active are converted, and they start out as waiting.
    EXPECT_EQ(r1.Status, kRuleWaiting);
    EXPECT_EQ(r1.AHFT, 512);
    EXPECT_EQ(r1.StopLossLimitPriceDiff, -11);
    EXPECT_EQ(rules.ocoContractEntries()[1]->RefNo, L"R3");

    ASSERT_EQ(rules.ocoAutoContractEntries().size(), 2u);
    const OCOAutoContractEntry &a1 = *rules.ocoAutoContractEntries()[0],
                               &a2 = *rules.ocoAutoContractEntries()[1];
    EXPECT_EQ(a1.MarketPriceDiff, 1.5);
    // SELL becomes side 1 and TRUE becomes AHFT 512. For the second rule BUY gives 0 and FALSE
    // gives 0, and its unreadable "abc" operation gives 0 as well.
    EXPECT_EQ(std::tie(a1.Side, a1.CompareOperationForOCO, a1.CompareObjectForOCO, a1.AHFT,
                       a1.CompareObjectForMarket),
              std::make_tuple(1, 1, 2, 512, 1));
    EXPECT_EQ(a2.MarketPriceDiff, 2.5);
    EXPECT_EQ(std::tie(a2.Side, a2.CompareOperationForOCO, a2.CompareObjectForOCO, a2.AHFT,
                       a2.CompareObjectForMarket),
              std::make_tuple(0, 0, 1, 0, 2));
    // Ids are given out during the import, one after another from 1 or higher. The first number is
    // left open on purpose, so the test checks the step and not a fixed value.
    EXPECT_GE(a1.id, 1);
    EXPECT_EQ(a2.id, a1.id + 1);

    const HotKeyRule& buy = rules.getHotKeyRule(1);
    EXPECT_TRUE(buy.PlaceMarketOrder);
    EXPECT_FALSE(buy.PlaceOCOOrder);
    // The record has spaces around the contract, quantity, account and prices, and they must be
    // gone here.
    EXPECT_EQ(buy.Contract, L"HSIZ4");
    EXPECT_EQ(buy.Quantity, 5);
    EXPECT_EQ(buy.Account, L"A1");
    EXPECT_TRUE(buy.TPlus1);
    // Objects are numbered from 0 in the older record and from 1 in the rule: its 1 becomes 2
    // here, and its 0 becomes 1 for the automatic OCO below.
    EXPECT_EQ(buy.CompareObjectForMarket, 2);
    EXPECT_EQ(buy.MarketPriceDiff, 1.5);
    EXPECT_EQ(buy.StopLimitPriceDiff, 0);  // "x" is not a number
    EXPECT_EQ(buy.CompareObjectForAutoOCO, 1);
    EXPECT_EQ(buy.CompareLimitPriceForAutoOCO, 19000);
    EXPECT_EQ(rules.getHotKeyRule(0), HotKeyRule(0));  // 17 fields: defaults
}

TEST(LegacyImport, SettingRecordEdgeCases) {
    struct Row {
        const char* value;
        int defQuantity, warningPrice;
        bool firstRun;
    };
    // A record with 19 fields is ignored as a whole, which shows in the popup switch: it keeps its
    // first-run value true although the record says 0. With 20 fields the record is used, an
    // unreadable quantity becomes 1, and a warning price of 0 or -5 becomes 20 while 35 is kept.
    const Row rows[] = {
        {"0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~1~:~x~:~0~:~20~:~", 1, 20,
         true},  // 19 fields
        {"0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~abc~:~x~:~0~:~0~:~0~:~", 1,
         20, false},
        {"0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~7~:~x~:~0~:~-5~:~0~:~", 7, 20,
         false},
        {"0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~0~:~7~:~x~:~0~:~35~:~0~:~", 7, 35,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        TempDir dir;
        WriteText(dir.path() / "Setting.ini", std::string("[Setting]\nValue=") + row.value + "\n");
        UserSettings s;
        s.importLegacyFiles(dir.wpath());
        EXPECT_EQ(s.getDefQuantity(), row.defQuantity);
        EXPECT_EQ(s.formValues().WarningPrice, row.warningPrice);
        EXPECT_EQ(s.getPopupForDoneOrder(), row.firstRun);
    }
}

TEST(LegacyImport, MarkerTextAndCommaRecordEdgeCases) {
    TempDir dir;
    // The code follows an @ with no #n before it, so it belongs to no list and is dropped instead
    // of landing in list 1.
    WriteText(dir.path() / "UserDefined.ini", "[UserDefined]\nValue=@HSIZ4*\n");
    // The comma at the end leaves an empty seventh field, which must not count as the start of a
    // third window.
    WriteText(dir.path() / "Form.ini", "[PriceDepthValue]\nValue=10,20,HSI,30,40,HHI,\n");
    UserSettings s;
    s.importLegacyFiles(dir.wpath());
    EXPECT_EQ(s.getLocalContractListSet().getList(1)->size(), 0u);
    SavedWindowRecord r;
    EXPECT_TRUE(s.getWindowLayout().getPriceDepthRecord(1, r));
    EXPECT_FALSE(s.getWindowLayout().getPriceDepthRecord(2, r));
}

TEST(LegacyImport, EntriesBeyondTheBoundAreCountedAndReported) {
    TempDir dir;
    std::string alerts;
    // Builds 33 complete alerts, one more than the list holds, so exactly one is left over and the
    // message has to say 1.
    for (int i = 0; i < 33; ++i) alerts += "C~:~x~:~" + std::to_string(i) + "~:~A~:~1~:~y~:~0~:~";
    WriteText(dir.path() / "legacy/AlertOrder.ini", "[AlertOrder]\nValue=" + alerts + "\n");
    // The capture has to exist before the conversion runs, because the message is shown from
    // inside ConfigureUserSettings.
    CapturedMessages messages;
    UserSettings s;
    OrderRuleStore rules;
    EXPECT_EQ(ConfigureUserSettings({dir.wpath() + L"/user", dir.wpath() + L"/legacy"}, false, s,
                                    rules, std::nullopt),
              SettingsSource::ConvertLegacy);
    EXPECT_EQ(s.getPriceAlerts().size(), 32u);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(
        messages.texts[0],
        L"1 entries of the older settings files were not converted because their lists are full.");
}

TEST(SettingsStartup, SourceChoiceTable) {
    struct Row {
        bool userFolder, force, legacyFolder;
        SettingsSource source;
    };
    // All eight combinations are listed. An existing user folder is loaded unless conversion is
    // forced and there is something to convert. Without a user folder the older one is converted,
    // forced or not, and with neither it is a first run.
    const Row rows[] = {
        {true, false, false, SettingsSource::Load},
        {true, false, true, SettingsSource::Load},
        {true, true, true, SettingsSource::ConvertLegacy},
        {true, true, false, SettingsSource::Load},
        {false, false, true, SettingsSource::ConvertLegacy},
        {false, true, true, SettingsSource::ConvertLegacy},
        {false, false, false, SettingsSource::FirstRun},
        {false, true, false, SettingsSource::FirstRun},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ChooseSettingsSource(row.userFolder, row.force, row.legacyFolder), row.source)
            << row.userFolder << row.force << row.legacyFolder;
}

// Converted rules and settings are written before anything else happens, so a run that ends
// abnormally, or one that never changes a rule, still finds them at the next start.
TEST(SettingsStartup, ConvertedSettingsAndRulesSurviveARestart) {
    TempDir dir;
    WriteLegacyFixture(dir.path() / "legacy");
    const SettingsFolders folders{dir.wpath() + L"/user", dir.wpath() + L"/legacy"};
    UserSettings converted;
    OrderRuleStore convertedRules;
    // This call writes the user's folder. The same call further down then finds that folder and
    // loads it, although the older folder is still there, so the conversion happens only once.
    ASSERT_EQ(ConfigureUserSettings(folders, false, converted, convertedRules, std::nullopt),
              SettingsSource::ConvertLegacy);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "user/OrderRule.ini"));

    // A restart without an exit save (the run ended abnormally) loads what was converted.
    UserSettings loaded;
    OrderRuleStore loadedRules;
    ASSERT_EQ(ConfigureUserSettings(folders, false, loaded, loadedRules, std::nullopt),
              SettingsSource::Load);
    ExpectSameRules(convertedRules, loadedRules);
    // No file keeps approval reasons: a normal load has the built-in ones only. An unset OCO
    // markup is kept in the file as 0.
    converted.getApprovalReasons().clear();
    // The converted model still holds the two imported reasons. They have to be cleared and the
    // built-in ones put in before the comparison, or it would fail on a difference that is
    // intended.
    converted.seedApprovalReasons();
    for (auto& entry : converted.getOCOSettingEntries()) {
        // The HSI entry was converted with no markupBy because its field was "abc". Setting it to
        // 0 in memory matches what the file gave back.
        entry->triggerMarkup = entry->triggerMarkup.value_or(0);
        entry->markupBy = entry->markupBy.value_or(0);
    }
    ExpectSameSettings(converted, loaded);
}

TEST(SettingsStartup, ForcedConversionWithoutOlderFolderKeepsTheUsersSettings) {
    TempDir dir;
    WriteText(dir.path() / "user/Setting.ini", "[Form]\nDefQuantity=9\nSoundMode=false\n");
    UserSettings s;
    OrderRuleStore rules;
    // Conversion is forced, but the older folder does not exist. Taking first-run values here
    // would lose the user's settings, so the quantity has to remain 9.
    EXPECT_EQ(ConfigureUserSettings({dir.wpath() + L"/user", dir.wpath() + L"/none"}, true, s,
                                    rules, std::nullopt),
              SettingsSource::Load);
    EXPECT_EQ(s.getDefQuantity(), 9);
}

TEST(SettingsStartup, FirstRunGetsDefaultsAndTheBuiltInApprovalReasons) {
    TempDir dir;
    UserSettings s;
    OrderRuleStore rules;
    EXPECT_EQ(ConfigureUserSettings({dir.wpath() + L"/user", dir.wpath() + L"/none"}, false, s,
                                    rules, std::nullopt),
              SettingsSource::FirstRun);
    EXPECT_EQ(s.getDefQuantity(), 1);
    EXPECT_TRUE(s.getSoundMode());
    EXPECT_EQ(s.getApprovalReasons().size(), 6u);
    // A first run only fills the objects in memory. Creating the folder already would make the
    // next start take the loading path.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "user"));
}

// A run that ended before its exit save can leave the user's folder holding only the lists it
// wrote as they changed. Setting.ini was never written: that run's settings are the first run's,
// not those of a file whose keys are all missing.
TEST(SettingsStartup, FolderWithoutSettingFileStartsFromTheFirstRunSettings) {
    TempDir dir;
    // One list file is enough for the user's folder to exist, so the source is Load although
    // Setting.ini is missing.
    WriteText(dir.path() / "user/StoredOrder.ini",
              "[Stored]\nStored_1_Contract=HSIZ4\nStored_1_Account=A1\nStored_1_Price=20000\n"
              "Stored_1_Quantity=2\nStored_1_Side=BID\n");
    UserSettings s;
    OrderRuleStore rules;
    ASSERT_EQ(ConfigureUserSettings({dir.wpath() + L"/user", dir.wpath() + L"/none"}, false, s,
                                    rules, std::nullopt),
              SettingsSource::Load);
    struct Row {
        const char* name;
        bool value, firstRun;
    };
    // The expected values mix true and false, so neither "all off" nor "all on" can pass. The name
    // is printed on a failure because the row itself shows only two booleans.
    const Row rows[] = {
        {"EnableMarkupPoint", s.getEnableMarkupPoint(), false},
        {"PopupForDoneOrder", s.getPopupForDoneOrder(), true},
        {"SoundMode", s.getSoundMode(), true},
        {"PromptPrice", s.getPromptPrice(), true},
        {"PromptStockFuturesPrice", s.getPromptStockFuturesPrice(), false},
        {"PromptDuplicateOrder", s.getPromptDuplicateOrder(), true},
        {"MouseWheel", s.getMouseWheel(), false},
        {"PromptPlaceOrder", s.getPromptPlaceOrder(), true},
        {"EnableTendencyBar", s.getEnableTendencyBar(), true},
        {"RecordTransactionTicks", s.getRecordTransactionTicks(), false},
        {"MouseClickDisplayOutstandingOrderPrice", s.getMouseClickDisplayOutstandingOrderPrice(),
         false},
        {"MouseClickDisplayDoneOrderPrice", s.getMouseClickDisplayDoneOrderPrice(), false},
        {"DisplayAdjustedPL", s.getDisplayAdjustedPL(), false},
        {"UpdateRealtimePosition", s.getUpdateRealtimePosition(), true},
        {"WithdrawConfirmWhenQuickTrade", s.getWithdrawConfirmWhenQuickTrade(), true},
    };
    for (const Row& row : rows) EXPECT_EQ(row.value, row.firstRun) << row.name;
    EXPECT_EQ(s.getDefQuantity(), 1);
    EXPECT_EQ(s.getWarningPrice(), 20);
    // The duration is kept in minutes and returned in seconds: 120 * 60 is 7200.
    EXPECT_EQ(s.getActiveTimeoutSeconds(), 120 * 60);
    // No place saved for the main window: it opens where a first run opens it, not at (0,0).
    WindowRect main;
    EXPECT_FALSE(s.getWindowLayout().getMainRect(main));
    // What the folder does hold is still loaded.
    ASSERT_EQ(s.getStoredOrders().size(), 1u);
    EXPECT_EQ(s.getStoredOrders()[0]->contract, L"HSIZ4");
    EXPECT_EQ(s.getApprovalReasons().size(), 6u);
}

TEST(SettingsStartup, FoldersOfALoginId) {
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", dir.path().string());
    const SettingsFolders folders = SettingsFoldersFor(L"trader1");
    EXPECT_EQ(folders.user, dir.wpath() + L"/VEXA/trader1");
    // The last eight characters are the slash and the seven letters of the id. Only this end is
    // checked, since the folder above it is not set by the test.
    EXPECT_EQ(folders.legacy.substr(folders.legacy.size() - 8), L"/trader1");
    // The id becomes a folder name, and "../x" would lead out of the VEXA folder. Such an id gets
    // an empty path, so callers must expect that result.
    EXPECT_TRUE(SettingsFoldersFor(L"../x").user.empty());
}

}  // namespace
}  // namespace vexa_test
