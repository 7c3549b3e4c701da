// The per-user model, Setting.ini and the alert and stored-order files.
#include "SettingsTestSupport.h"
#include "gui/settings/SettingsText.h"

namespace vexa_test {
namespace {

// Watch lists are numbered from 1 to 5, while contracts inside a list, accounts and window slots
// count from 0. The checks sit on both sides of these edges: lists 0 and 6 give null, and adding
// to list 6 is refused.
TEST(UserSettingsModel, BoundsOfListsTablesAndSlots) {
    UserSettings s;
    ContractListSet& lists = s.getLocalContractListSet();
    EXPECT_EQ(lists.getList(0), nullptr);
    EXPECT_EQ(lists.getList(6), nullptr);
    EXPECT_FALSE(lists.add(6, L"HSIZ4"));
    EXPECT_TRUE(lists.add(5, L"HSIZ4"));
    std::wstring code;
    EXPECT_TRUE(lists.getList(5)->get(0, code));
    EXPECT_EQ(code, L"HSIZ4");
    EXPECT_FALSE(lists.getList(5)->get(1, code));

    AccountQuickSearchTable& accounts = s.getAccountQuickSearchTable();
    // The ids all differ, so the refusal of id20 can only come from the table's limit of 20 and
    // not from a repeated id.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(accounts.add(L"n", L"id" + std::to_wstring(i), L""));
    EXPECT_FALSE(accounts.add(L"n", L"id20", L""));
    std::shared_ptr<AccountQuickSearchTable::_AccountQuickSearchItem> item;
    EXPECT_TRUE(accounts.getItem(19, item));
    EXPECT_FALSE(accounts.getItem(20, item));

    WindowLayout& layout = s.getWindowLayout();
    SavedWindowRecord record;
    record.valid = true;
    record.contract = L"HSIZ4";
    layout.setFastTradeRecord(4, record);
    // Filling slot 4 leaves slots 0 to 3 unset: a record stays at its own index, and asking for an
    // empty one returns false.
    for (int n = 0; n < 4; ++n) EXPECT_FALSE(layout.getFastTradeRecord(n, record)) << n;
    EXPECT_FALSE(layout.getPlaceOrderRecord(5, record));
    // Storing a position is enough to make the record valid; clearing it makes the same slot
    // report false again.
    layout.setPriceDepthPosition(9, WindowRect{1, 2, 3, 4}, L"X");
    EXPECT_TRUE(layout.getPriceDepthRecord(9, record));
    layout.clearPriceDepthRecord(9);
    EXPECT_FALSE(layout.getPriceDepthRecord(9, record));
    WindowRect rect;
    // Before any load the main window has no stored place. After a load it has one even without a
    // key, as MissingKeysGiveTheReadingDefaults shows.
    EXPECT_FALSE(layout.getMainRect(rect));
}

// Several getters compute their answer instead of returning the stored number. The timeout is kept
// in minutes, so the default 120 is returned as 120 * 60 = 7200 seconds.
TEST(UserSettingsModel, DerivedFormValues) {
    UserSettings s;
    EXPECT_EQ(s.getActiveTimeoutSeconds(), 7200);
    // The markup reads as 0 while its switch is off, but the stored 40 is kept and shows once the
    // switch is on.
    s.setMarkupPoint(40);
    EXPECT_EQ(s.getMarkupPoint(), 0);
    s.setEnableMarkupPoint(true);
    EXPECT_EQ(s.getMarkupPoint(), 40);
    // The getter drops the sign; the raw form value keeps it, as the WarningPrice=-7 row of
    // FormValuesTable shows.
    s.setWarningPrice(-30);
    EXPECT_EQ(s.getWarningPrice(), 30);
    // The limit is the number of whole hundreds in the value without its sign: -250 gives 2, 99
    // gives 0 and 100 gives 1.
    const std::pair<int, int> percentLimits[] = {{-250, 2}, {99, 0}, {100, 1}, {0, 0}};
    for (auto [stored, limit] : percentLimits) {
        s.setWaningPercent(stored);
        EXPECT_EQ(s.getWaningPercentLimit(), limit) << stored;
    }
    // First-run values differ from those used for missing keys: here the done-order popup is on,
    // the mouse wheel is off and there are no approval reasons, while an empty Setting.ini gives
    // the opposite for all three.
    UserSettings first;
    first.applyFirstRunDefaults();
    EXPECT_EQ(first.getDefQuantity(), 1);
    EXPECT_TRUE(first.getPopupForDoneOrder());
    EXPECT_FALSE(first.getMouseWheel());
    EXPECT_TRUE(first.getUpdateRealtimePosition());
    EXPECT_TRUE(first.getApprovalReasons().empty());
}

// Only differences between ids of one type are checked, since entries made earlier in the same
// process have already moved the counters on.
TEST(UserSettingsModel, EntryIdsCountPerTypeFromOneProcessWideCounter) {
    const PriceAlertEntry a(L"HSIZ4", L"A1", 1), b(L"HSIZ4", L"A1", 2);
    const StoredOrderEntry c(L"HSIZ4", L"A1", 1, 1, 1), d(L"HSIZ4", L"A1", 1, 1, 1);
    EXPECT_GE(a.id, 1);
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_EQ(d.id, c.id + 1);
    // A new alert starts with object 1, unlike the 0 that a loaded alert gets for an object out of
    // range.
    EXPECT_EQ(a.object, 1);
    EXPECT_FALSE(a.compare);
    EXPECT_EQ(c.contract, L"HSIZ4");
    EXPECT_EQ(c.account, L"A1");
}

// The limits are 32 contracts per list, 32 alerts, 64 stored orders and 64 OCO entries. Each
// refused call must return false, leave the collection at its limit and raise exactly one message.
TEST(UserSettingsModel, AddingBeyondWhatTheReaderLoadsIsRefusedWithAMessage) {
    CapturedMessages messages;
    UserSettings s;
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(s.getLocalContractListSet().add(1, L"C" + std::to_wstring(i)));
    EXPECT_FALSE(s.getLocalContractListSet().add(1, L"C32"));
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(s.addPriceAlert(std::make_shared<PriceAlertEntry>(L"C", L"A", i)));
    EXPECT_FALSE(s.addPriceAlert(std::make_shared<PriceAlertEntry>(L"C", L"A", 99)));
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(s.addStoredOrder(std::make_shared<StoredOrderEntry>(L"C", L"A", i, 1, 1)));
    EXPECT_FALSE(s.addStoredOrder(std::make_shared<StoredOrderEntry>(L"C", L"A", 99, 1, 1)));
    UserSettings::OCOSettingEntries many;
    for (int i = 0; i < 65; ++i) many.push_back(std::make_shared<OCOSettingEntry>());
    // Setting a whole list that is too long returns false but still keeps 64 entries. The model is
    // therefore full, which is why the single add after it is refused as well.
    EXPECT_FALSE(s.setOCOSettingEntries(many));
    EXPECT_EQ(s.getOCOSettingEntries().size(), 64u);
    EXPECT_FALSE(s.addOCOSettingEntry(std::make_shared<OCOSettingEntry>()));
    // One message per refused call, in call order: contract, alert, stored order, the OCO list and
    // the single OCO entry.
    ASSERT_EQ(messages.texts.size(), 5u);
    EXPECT_EQ(messages.texts[0],
              L"A watch list can hold at most 32 contracts. Remove one before adding another.");
    EXPECT_EQ(messages.texts[1],
              L"At most 32 price alerts can be kept. Remove one before adding another.");
    EXPECT_EQ(messages.texts[2],
              L"At most 64 stored orders can be kept. Remove one before adding another.");
    EXPECT_EQ(s.getLocalContractListSet().getList(1)->size(), 32u);
    EXPECT_EQ(s.getPriceAlerts().size(), 32u);
    EXPECT_EQ(s.getStoredOrders().size(), 64u);
}

// A full model saved and read back: every member a file keeps comes back equal.
TEST(SettingFile, RoundTripOfAFullModel) {
    TempDir dir;
    // Nothing creates this subfolder beforehand, so the save has to make it.
    const std::wstring folder = dir.wpath() + L"/user";
    UserSettings a;
    a.applyFirstRunDefaults();
    a.setEnableMarkupPoint(true);
    a.setMarkupPoint(15);
    a.setWarningPrice(-35);
    a.setWaningPercent(250);
    a.setDisplayAdjustedPL(true);
    a.getLocalContractListSet().add(1, L"HSIZ4");
    a.getLocalContractListSet().add(1, L"HHIZ4");
    a.getLocalContractListSet().add(5, L"MHIZ4");
    a.getForeignContractListSet().add(2, L"CLF5");
    a.getAccountQuickSearchTable().add(L"Nick", L"A1", L"555");
    // Only the id is filled, to show that an account with empty name and phone survives the file.
    a.getAccountQuickSearchTable().add(L"", L"A2", L"");
    WindowLayout& w = a.getWindowLayout();
    // The last two numbers stay 0 because the file keeps only the left and top position; other
    // values there would not come back.
    w.setMainRect(WindowRect{100, 200, 0, 0});
    SavedWindowRecord margin;
    margin.valid = true;
    margin.rect = WindowRect{5, 6, 0, 0};
    w.setMarginTableRecord(margin);
    // Quick-trade and fast-trade records need a contract to survive: the first is not written
    // without one, the second is skipped on reading. Price-depth records may have an empty one, as
    // slot 1 below does.
    SavedWindowRecord quick = margin;
    quick.contract = L"HSIZ4";
    w.setQuickTradeRecord(quick);
    w.setPriceDepthPosition(0, WindowRect{1, 2, 0, 0}, L"HSIZ4");
    w.setPriceDepthPosition(1, WindowRect{-3, 4, 0, 0}, L"");
    w.setFastTradeRecord(0, quick);
    w.setAccumTradeRecord(0, quick);
    // The two forms use opposite flags and opposite present or absent numbers, so a field read
    // from its neighbour's place would show up as a difference.
    w.setPlaceOrderFields(0, WindowRect{7, 8, 0, 0}, L"HSIZ4", L"A1", 20000.5, std::nullopt, 3, 2,
                          true, false, true, false, L"Chan Tai Man");
    w.setPlaceOrderFields(1, WindowRect{9, 10, 0, 0}, L"HHIZ4", L"A2", std::nullopt, 101.25,
                          std::nullopt, 7, false, true, false, true, L"");
    auto oco = std::make_shared<OCOSettingEntry>();
    oco->contract = L"HSIZ4";
    oco->triggerMarkup = 5;
    oco->markupBy = -2;
    oco->autoOCO = true;
    a.addOCOSettingEntry(oco);
    auto alert = std::make_shared<PriceAlertEntry>(L"HSIZ4", L"A1", 101.25);
    // Both values differ from what the constructor sets (1 and false), so a key lost on the way
    // would not pass unnoticed.
    alert->object = 2;
    alert->compare = true;
    a.addPriceAlert(alert);
    a.addPriceAlert(std::make_shared<PriceAlertEntry>(L"HHIZ4", L"A2", 8000));
    // One order for each side: 1 is stored as BID, 0 is the ask side.
    a.addStoredOrder(std::make_shared<StoredOrderEntry>(L"HSIZ4", L"A1", 20000, 2, 1));
    a.addStoredOrder(std::make_shared<StoredOrderEntry>(L"MHIZ4", L"A1", 19999.5, 1, 0));
    // First-run defaults leave the approval reasons empty, while a load can fill them in, so they
    // are seeded here to give both models the list before they are compared.
    a.seedApprovalReasons();
    ASSERT_TRUE(a.save(folder));

    UserSettings b;
    // No maximum quantity is passed, so the default quantity is not capped.
    b.load(folder, std::nullopt);
    ExpectSameSettings(a, b);
    // And once more through a second save.
    ASSERT_TRUE(b.save(folder));
    UserSettings c;
    c.load(folder, std::nullopt);
    ExpectSameSettings(b, c);
}

// A Setting.ini without keys; no Setting.ini at all starts from the first run's values instead.
TEST(SettingFile, MissingKeysGiveTheReadingDefaults) {
    TempDir dir;
    WriteText(dir.path() / "Setting.ini", "[Form]\n");
    UserSettings s;
    s.load(dir.wpath(), std::nullopt);
    const FormValues& f = s.formValues();
    EXPECT_EQ(f.DefQuantity, 1);
    EXPECT_EQ(f.ActiveTimeoutDuration, 120);
    EXPECT_EQ(f.MarkupPoint, 0);
    EXPECT_EQ(f.WarningPrice, 20);
    EXPECT_EQ(f.WaningPercent, 0);
    for (bool on :
         {f.EnableMarkupPoint, f.PromptPrice, f.PromptStockFuturesPrice, f.PromptDuplicateOrder,
          f.PromptPlaceOrder, f.MouseWheel, f.UpdateRealtimePosition})
        EXPECT_TRUE(on);
    for (bool on : {f.PopupForDoneOrder, f.SoundMode, f.EnableTendencyBar, f.RecordTransactionTicks,
                    f.MouseClickDisplayOutstandingOrderPrice, f.MouseClickDisplayDoneOrderPrice,
                    f.DisplayAdjustedPL, f.WithdrawConfirmWhenQuickTrade})
        EXPECT_FALSE(on);
    // Filled with ones so that the zeros checked below must come from the getter and not from the
    // variable's start value.
    WindowRect rect{1, 1, 1, 1};
    EXPECT_TRUE(s.getWindowLayout().getMainRect(rect));
    EXPECT_EQ(rect, WindowRect{});
    EXPECT_EQ(s.getApprovalReasons().size(), 6u);
    // First and last reason together with the count pin the order of the seeded list.
    EXPECT_EQ(s.getApprovalReasons().front(), L"Released Margin");
    EXPECT_EQ(s.getApprovalReasons().back(), L"Withdraw order simultaneously");
}

// Each row writes one line under a lower-case [form] header, which also shows that section names
// match in any case.
TEST(SettingFile, FormValuesTable) {
    struct Row {
        const char* line;
        // Passed to load as the upper bound of DefQuantity; nullopt means no bound.
        std::optional<int> maxQuantity;
        std::function<void(const FormValues&)> check;
    };
    // Quantities that are negative or not a number become 1, and only the given maximum caps: 500
    // becomes 100. A timeout outside 1 to 120 becomes 120, and a markup of 101 falls back to 0
    // instead of being cut to 100. Flags accept "true" in any case, an empty value takes that
    // key's own default, and other text such as "1" means false.
    const Row rows[] = {
        {"DefQuantity=-5", std::nullopt, [](const FormValues& f) { EXPECT_EQ(f.DefQuantity, 1); }},
        {"DefQuantity=500", 100, [](const FormValues& f) { EXPECT_EQ(f.DefQuantity, 100); }},
        {"DefQuantity=0", 100, [](const FormValues& f) { EXPECT_EQ(f.DefQuantity, 0); }},
        {"DefQuantity=abc", std::nullopt, [](const FormValues& f) { EXPECT_EQ(f.DefQuantity, 1); }},
        {"ActiveTimeoutDuration=0", std::nullopt,
         [](const FormValues& f) { EXPECT_EQ(f.ActiveTimeoutDuration, 120); }},
        {"ActiveTimeoutDuration=121", std::nullopt,
         [](const FormValues& f) { EXPECT_EQ(f.ActiveTimeoutDuration, 120); }},
        {"ActiveTimeoutDuration=1", std::nullopt,
         [](const FormValues& f) { EXPECT_EQ(f.ActiveTimeoutDuration, 1); }},
        {"MarkupPoint=101", std::nullopt, [](const FormValues& f) { EXPECT_EQ(f.MarkupPoint, 0); }},
        {"MarkupPoint=100", std::nullopt,
         [](const FormValues& f) { EXPECT_EQ(f.MarkupPoint, 100); }},
        {"WarningPrice=-7", std::nullopt,
         [](const FormValues& f) { EXPECT_EQ(f.WarningPrice, -7); }},
        {"PromptPrice=TRUE", std::nullopt, [](const FormValues& f) { EXPECT_TRUE(f.PromptPrice); }},
        {"PromptPrice=", std::nullopt, [](const FormValues& f) { EXPECT_TRUE(f.PromptPrice); }},
        {"PromptPrice=1", std::nullopt, [](const FormValues& f) { EXPECT_FALSE(f.PromptPrice); }},
        {"PopupForDoneOrder=", std::nullopt,
         [](const FormValues& f) { EXPECT_FALSE(f.PopupForDoneOrder); }},
        {"PopupForDoneOrder=True", std::nullopt,
         [](const FormValues& f) { EXPECT_TRUE(f.PopupForDoneOrder); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // A new folder and model for each row, so no value carries over from the row before.
        TempDir dir;
        WriteText(dir.path() / "Setting.ini", std::string("[form]\n") + row.line + "\n");
        UserSettings s;
        s.load(dir.wpath(), row.maxQuantity);
        row.check(s.formValues());
    }
}

TEST(SettingFile, DefaultTimeoutIsNotWrittenSoAnOutOfRangeValueStays) {
    TempDir dir;
    WriteText(dir.path() / "Setting.ini", "[Form]\nActiveTimeoutDuration=500\n");
    UserSettings s;
    s.load(dir.wpath(), std::nullopt);
    EXPECT_EQ(s.formValues().ActiveTimeoutDuration, 120);
    // The model holds 120, the default, which save leaves out; it also leaves the existing line
    // alone. The 500 therefore stays in the file, and the next load turns it into 120 again.
    ASSERT_TRUE(s.save(dir.wpath()));
    EXPECT_NE(ReadText(dir.path() / "Setting.ini").find("ActiveTimeoutDuration=500\n"),
              std::string::npos);
}

// Feeds load a file with gaps, short lines and odd spellings, checks what survives, then saves and
// checks how the survivors are renumbered and rewritten.
TEST(SettingFile, ListsAndWindowsEdgeCases) {
    TempDir dir;
    WriteText(
        dir.path() / "Setting.ini",
        "[Local_WatchList_2]\ncontract_1=HSIZ4\ncontract_3=HHIZ4\n"
        "[Local_WatchList_6]\ncontract_1=NEVER\n"
        "[Foreign_WatchList_1]\ncontract_1=CLF5\n"
        "[Accounts]\nAccount_ID_03=A3\nAccount_Phone_03=333\nAccount_ID_07=A7\nAccount_Phone_05="
        "lost\n"
        "[WINDOWS]\nMain=100,200,300\nMarginTable=7\nMarginCalculator=8,9\nQuickTrade=10,20\n"
        "PriceDepth_Form_02=1,2,HSIZ4\nPriceDepth_Form_05=3,4,\n"
        "Fast_Trade_Form_01=5,5,\nFast_Trade_Form_02=6,6,HSIZ4\n"
        "PlaceOrder_Form_01=1,2,HSIZ4,A1,1,2,3,4,true,true,true\nPlaceOrder_Form_01_AccountName="
        "Skipped\n"
        "PlaceOrder_Form_02=1,2,HSIZ4,A1,,,,,TRUE,true,false,true\nPlaceOrder_Form_02_AccountName="
        "Kept\n"
        "[OCO_Setting]\nOCO_Setting_Entry_Contract_03=HSIZ4\nOCO_Setting_Entry_AUTO_OCO_03=True\n"
        "OCO_Setting_Entry_Enable_Markup_03=true\nOCO_Setting_Entry_Trigger_Markup_03=x\n");
    UserSettings s;
    s.load(dir.wpath(), std::nullopt);
    // Reading a watch list stops at the first missing number: contract_2 is absent, so contract_3
    // is never reached.
    EXPECT_EQ(s.getLocalContractListSet().getList(2)->codes(), std::vector<std::wstring>{L"HSIZ4"});
    EXPECT_EQ(s.getForeignContractListSet().getList(1)->codes(),
              std::vector<std::wstring>{L"CLF5"});
    // Accounts, unlike watch lists, are read past gaps: 03 and 07 become entries 0 and 1. The
    // phone of 05 has no id and is dropped.
    ASSERT_EQ(s.getAccountQuickSearchTable().size(), 2u);
    std::shared_ptr<AccountQuickSearchTable::_AccountQuickSearchItem> item;
    s.getAccountQuickSearchTable().getItem(0, item);
    EXPECT_EQ(item->phone, L"333");
    WindowLayout& w = s.getWindowLayout();
    WindowRect rect;
    ASSERT_TRUE(w.getMainRect(rect));
    EXPECT_EQ(rect, (WindowRect{100, 200, 0, 0}));
    SavedWindowRecord r;
    // A position needs two numbers, so "7" gives no record while "8,9" does.
    EXPECT_FALSE(w.getMarginTableRecord(r));
    EXPECT_TRUE(w.getMarginCalculatorRecord(r));
    // "10,20" lacks the contract part altogether; with a trailing comma the part is there but
    // empty and the record loads, as the next test shows.
    EXPECT_FALSE(w.getQuickTradeRecord(r));
    // Forms 02 and 05 close up into slots 0 and 1, and an empty contract is accepted here.
    ASSERT_TRUE(w.getPriceDepthRecord(1, r));
    EXPECT_EQ(r.contract, L"");
    EXPECT_FALSE(w.getPriceDepthRecord(2, r));
    // The first fast-trade form has no contract and is skipped, so slot 0 holds the second one.
    ASSERT_TRUE(w.getFastTradeRecord(0, r));
    EXPECT_EQ(r.rect.left, 6);
    // Form 01 has 11 parts instead of 12 and is skipped together with its account name, so form 02
    // moves into slot 0.
    ASSERT_TRUE(w.getPlaceOrderRecord(0, r));
    EXPECT_EQ(r.accountName, L"Kept");
    EXPECT_FALSE(r.price);
    EXPECT_FALSE(r.spareNumber);
    EXPECT_FALSE(r.tPlus1);  // "TRUE" is not the exact spelling
    EXPECT_TRUE(r.markupBy);
    EXPECT_TRUE(r.locked);
    EXPECT_FALSE(w.getPlaceOrderRecord(1, r));
    ASSERT_EQ(s.getOCOSettingEntries().size(), 1u);
    // OCO flags need the exact spelling "true", so "True" reads as false, unlike the flags of the
    // form section.
    EXPECT_FALSE(s.getOCOSettingEntries()[0]->autoOCO);
    EXPECT_TRUE(s.getOCOSettingEntries()[0]->enableMarkup);
    EXPECT_FALSE(s.getOCOSettingEntries()[0]->triggerMarkup);

    // The list is cleared through the model's own pointer; saving an empty list must remove its
    // old section from the file.
    s.getLocalContractListSet().getList(2)->clear();
    ASSERT_TRUE(s.save(dir.wpath()));
    const std::string text = ReadText(dir.path() / "Setting.ini");
    EXPECT_EQ(text.find("[Local_WatchList_2]"), std::string::npos);
    EXPECT_NE(text.find("Account_ID_01=A3\nAccount_Phone_01=333\nAccount_ID_02=A7\n"),
              std::string::npos);
    EXPECT_NE(text.find("PriceDepth_Form_01=1,2,HSIZ4\nPriceDepth_Form_02=3,4,\n"),
              std::string::npos);
    // An absent spare number is written as 2 and an unreadable trigger markup as 0, so the reload
    // below finds values where the first load had none.
    EXPECT_NE(text.find("PlaceOrder_Form_01=1,2,HSIZ4,A1,,,,2,false,true,false,true\n"
                        "PlaceOrder_Form_01_AccountName=Kept\n"),
              std::string::npos);
    EXPECT_NE(text.find("OCO_Setting_Entry_Trigger_Markup_01=0\n"), std::string::npos);
    EXPECT_NE(text.find("Main=100,200\n"), std::string::npos);
    UserSettings again;
    again.load(dir.wpath(), std::nullopt);
    again.getWindowLayout().getPlaceOrderRecord(0, r);
    EXPECT_EQ(r.spareNumber, 2);
    EXPECT_EQ(again.getOCOSettingEntries()[0]->triggerMarkup, 0);
}

// A main position without a comma still counts as present, but with all zeros.
TEST(SettingFile, MainWithoutACommaAndQuickTradeWithoutContract) {
    TempDir dir;
    WriteText(dir.path() / "Setting.ini", "[Windows]\nMain=100\nQuickTrade=10,20,\n");
    UserSettings s;
    s.load(dir.wpath(), std::nullopt);
    WindowRect rect{1, 1, 1, 1};
    ASSERT_TRUE(s.getWindowLayout().getMainRect(rect));
    EXPECT_EQ(rect, WindowRect{});
    SavedWindowRecord r;
    ASSERT_TRUE(s.getWindowLayout().getQuickTradeRecord(r));
    EXPECT_EQ(r.contract, L"");
    ASSERT_TRUE(s.save(dir.wpath()));
    // The record loaded with an empty contract, yet save removes its key. The leading line break
    // ties the search to the start of a line.
    EXPECT_EQ(ReadText(dir.path() / "Setting.ini").find("\nQuickTrade="), std::string::npos);
}

TEST(AlertAndStoredFiles, ReadingRules) {
    TempDir dir;
    // Alert 1 has an object out of range and is kept with 0, alert 3 follows a gap and is kept,
    // alert 4 is dropped for its price "12.5x", and alert 33 lies beyond the limit of 32.
    std::string alerts =
        "[AlertOrder]\n"
        "Alert_1_Contract=HSIZ4\nAlert_1_Object=7\nAlert_1_Compare=1\nAlert_1_Price=100\nAlert_1_"
        "Account=A1\n"
        "Alert_3_Contract=HHIZ4\nAlert_3_Object=2\nAlert_3_Compare=0\nAlert_3_Price=5\nAlert_3_"
        "Account=A1\n"
        "Alert_4_Contract=BAD\nAlert_4_Object=1\nAlert_4_Compare=0\nAlert_4_Price=12.5x\nAlert_4_"
        "Account=A1\n"
        "Alert_33_Contract=FAR\nAlert_33_Object=1\nAlert_33_Compare=0\nAlert_33_Price=1\nAlert_33_"
        "Account=A1\n";
    WriteText(dir.path() / "AlertOrder.ini", alerts);
    std::string stored = "[Stored]\n";
    auto order = [&](int n, const char* quantity, const char* side) {
        const std::string k = "Stored_" + std::to_string(n) + "_";
        stored += k + "Contract=HSIZ4\n" + k + "Account=A1\n" + k + "Price=20000\n" + k +
                  "Quantity=" + quantity + "\n" + k + "Side=" + side + "\n";
    };
    // Quantities must be positive whole numbers, which drops 1 to 3. Sides match in any case, but
    // "sell" is unknown and drops 5; 65 is beyond the limit of 64. Orders 4 and 7 remain.
    order(1, "0", "BID");
    order(2, "-3", "BID");
    order(3, "2.5", "BID");
    order(4, "2", "bid");
    order(5, "2", "sell");
    order(7, "4", "Ask");
    order(65, "1", "BID");
    WriteText(dir.path() / "StoredOrder.ini", stored);
    UserSettings s;
    s.load(dir.wpath(), std::nullopt);
    ASSERT_EQ(s.getPriceAlerts().size(), 2u);
    EXPECT_EQ(s.getPriceAlerts()[0]->object, 0);
    EXPECT_TRUE(s.getPriceAlerts()[0]->compare);
    // Ids follow the order of loading and not the numbers in the file, where these two are 1 and
    // 3.
    EXPECT_EQ(s.getPriceAlerts()[1]->id, s.getPriceAlerts()[0]->id + 1);
    ASSERT_EQ(s.getStoredOrders().size(), 2u);
    EXPECT_EQ(s.getStoredOrders()[0]->side, 1);
    EXPECT_EQ(s.getStoredOrders()[1]->side, 0);
    EXPECT_EQ(s.getStoredOrders()[1]->quantity, 4);

    // The entry is shared with the model, so this change reaches the file, where prices are
    // written with six decimals.
    s.getPriceAlerts()[1]->price = 101.25;
    ASSERT_TRUE(s.save(dir.wpath()));
    const std::string alertText = ReadText(dir.path() / "AlertOrder.ini");
    EXPECT_NE(alertText.find("Alert_1_Object=0\n"), std::string::npos);
    EXPECT_NE(alertText.find("Alert_2_Price=101.250000\n"), std::string::npos);
    // Survivors are renumbered from 1 and the old keys go away, so alert 3 is now alert 2 and
    // leaves no second copy behind.
    EXPECT_EQ(alertText.find("Alert_3_"), std::string::npos);
    EXPECT_NE(ReadText(dir.path() / "StoredOrder.ini").find("Stored_1_Side=BID\n"),
              std::string::npos);

    // Saving an empty list has to remove the section, or the old orders would return at the next
    // load.
    s.getStoredOrders().clear();
    ASSERT_TRUE(s.saveStoredOrders(dir.wpath()));
    EXPECT_EQ(ReadText(dir.path() / "StoredOrder.ini").find("[Stored]"), std::string::npos);
    UserSettings again;
    again.load(dir.wpath(), std::nullopt);
    EXPECT_TRUE(again.getStoredOrders().empty());
    EXPECT_EQ(again.getPriceAlerts()[1]->price, 101.25);
}

}  // namespace
}  // namespace vexa_test
