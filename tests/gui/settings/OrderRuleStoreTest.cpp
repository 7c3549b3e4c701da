// OrderRule.ini: the OCO, automatic OCO and hot-key rules.
#include <fstream>

#include "SettingsTestSupport.h"
#include "gui/settings/ProfileFile.h"
#include "gui/settings/SettingsText.h"
#include "platform/TextCodec.h"

namespace vexa_test {
namespace {

// Builds the valid rule that the tests below then damage or extend. The price offsets mix a
// negative fraction, a whole number and a tiny fraction, because the round-trip test compares
// their text in the file character by character. The leg test likewise searches for the text of
// AHFT as 512, so changing a value here means changing those literals too.
std::shared_ptr<OCOContractEntry> OcoRule(const wchar_t* refNo, int status = kRuleWaiting) {
    auto rule = std::make_shared<OCOContractEntry>();
    rule->RefNo = refNo;
    rule->Contract = L"HSIZ4";
    rule->Account = L"A1";
    rule->Side = 1;
    rule->Quantity = 2;
    rule->FilledQuantity = 1;
    rule->Status = status;
    rule->AHFT = 512;
    rule->Price = 20000.5;
    rule->StopPriceDiff = -1.25;
    rule->StopLimitPriceDiff = 3;
    // The file must show this as 0.000001 in plain digits, not in exponent form. The round-trip
    // test looks for exactly that text.
    rule->StopLossPriceDiff = 0.000001;
    rule->StopLossLimitPriceDiff = 10;
    return rule;
}

// The automatic counterpart, again valid in each field, so that a test which damages one key knows
// that key alone decides whether the rule loads. Only the contract varies; tests that need several
// rules tell them apart by it.
std::shared_ptr<OCOAutoContractEntry> AutoRule(const wchar_t* contract) {
    auto rule = std::make_shared<OCOAutoContractEntry>();
    rule->Contract = contract;
    rule->Account = L"A1";
    rule->CompareObjectForOCO = 2;
    rule->CompareOperationForOCO = 0;
    rule->CompareLimitPrice = 19000;
    rule->Side = 1;
    rule->CompareObjectForMarket = 1;
    rule->MarketPriceDiff = 1.5;
    rule->Quantity = 3;
    rule->LimitPriceDiff = 20;
    rule->StopPriceDiff = -20;
    rule->StopLimitPriceDiff = 2;
    rule->AHFT = 0;
    return rule;
}

// Replaces one key of OrderRule.ini in place.
void ProfileFileEdit(const TempDir& dir, const char* section, const char* key, const char* value) {
    // Opens the file that a store has already saved. The helper has to run after save() and before
    // the load under test, or the edit would be overwritten or come too late.
    ProfileFile file(dir.wpath() + L"/OrderRule.ini");
    file.setString(::vexa::platform::Utf8ToWide(section), ::vexa::platform::Utf8ToWide(key),
                   ::vexa::platform::Utf8ToWide(value));
    // The fatal assertion needs a function that returns void. When it fails it leaves this helper
    // but not the calling test, which then goes on with the unedited file.
    ASSERT_TRUE(file.save());
}

// Saves two rules of each kind and one changed hot-key rule per side, loads them into a second
// store and compares the two. Ids are not part of what is kept: the loading store hands out its
// own, one after another.
TEST(OrderRuleFile, RoundTripKeepsEveryRuleInOrderWithNewIds) {
    TempDir dir;
    OrderRuleStore a;
    ASSERT_TRUE(a.addOCOContractEntry(OcoRule(L"R1")));
    ASSERT_TRUE(a.addOCOContractEntry(OcoRule(L"R2")));
    ASSERT_TRUE(a.addOCOAutoContractEntry(AutoRule(L"HSIZ4")));
    ASSERT_TRUE(a.addOCOAutoContractEntry(AutoRule(L"HHIZ4")));
    // The rule comes back by reference, so the assignments below change the store itself and no
    // setter call is needed. Index 1 is the side saved as HotKey_Bid with Side=1, and index 0 is
    // the other side.
    HotKeyRule& bid = a.getHotKeyRule(1);
    bid.PlaceMarketOrder = true;
    bid.TPlus1 = true;
    bid.Contract = L"HSIZ4";
    bid.Account = L"A1";
    bid.Quantity = 4;
    bid.MarketPriceDiff = -0.25;
    bid.CompareObjectForMarket = 2;
    bid.CompareObjectForAutoOCO = 1;
    bid.CompareLimitPriceForAutoOCO = 19000;
    a.getHotKeyRule(0).PlaceOCOOrder = true;
    ASSERT_TRUE(a.save(dir.wpath()));

    OrderRuleStore b;
    b.load(dir.wpath());
    ExpectSameRules(a, b);
    // The ids must differ although ExpectSameRules has just passed, so an id from before a save
    // cannot be used to find a rule after a load. Within the loaded list the second id is the
    // first plus one.
    EXPECT_NE(b.ocoContractEntries()[0]->id, a.ocoContractEntries()[0]->id);
    EXPECT_EQ(b.ocoContractEntries()[1]->id, b.ocoContractEntries()[0]->id + 1);
    EXPECT_GE(b.ocoAutoContractEntries()[0]->id, 1);
    // Comparing two stores would miss an error that writing and reading share, so the raw text is
    // checked as well. It pins the key names, their order, 3 without a decimal point, and the True
    // and False spelling of switches.
    const std::string text = ReadText(dir.path() / "OrderRule.ini");
    EXPECT_NE(text.find("ORDER_Stop_Price_Diff_1=-1.25\nORDER_Stop_Limit_Price_Diff_1=3\nORDER_"
                        "Stop_Loss_Price_Diff_1=0.000001\n"),
              std::string::npos);
    EXPECT_NE(
        text.find(
            "[HotKey_Bid]\nSide=1\nPlaceMarketOrder=True\nPlaceOCOOrder=False\nTPlus1=True\n"),
        std::string::npos);
}

// The legs of an OCO rule are kept in keys of their own after the rule's thirteen: a file without
// them reads as a rule whose legs were never placed, and a rule left while its legs were on their
// way, or whose state does not read, as not protecting (its legs cannot be followed).
TEST(OrderRuleFile, LegKeysFollowTheRuleAndOlderFilesReadWithout) {
    // Saves a rule with placed legs, rewrites the leg keys in the text and loads the result.
    // States 1 to 4 come back as they were written. An unknown state such as 7 beside order
    // numbers becomes kLegsFailed, and a rule with no leg keys becomes kLegsNone.
    struct Case {
        const char* name;
        const char* state;  // written as ORDER_Legs_State_1; null: no leg key at all
        int read;
    };
    const Case cases[] = {
        {"placed", "2", kLegsPlaced},
        {"refused leg", "3", kLegsFailed},
        {"left while placing: caught up at the next login", "1", kLegsPlacing},
        {"left while cutting the stop leg", "4", kLegsCutting},
        {"older file", nullptr, kLegsNone},
        {"not a state beside legs sent", "7", kLegsFailed},
    };
    // Must match what the store writes for the order numbers and state set in the loop, including
    // the line ends, because the text is searched for as one piece.
    const std::string legKeys =
        "ORDER_Limit_OrderNo_1=9002\nORDER_Stop_OrderNo_1=9001\nORDER_Legs_State_1=2\n";
    for (const Case& c : cases) {
        TempDir dir;
        OrderRuleStore a;
        auto rule = OcoRule(L"R1");
        rule->LimitOrderNo = L"9002";
        rule->StopOrderNo = L"9001";
        rule->LegState = kLegsPlaced;
        a.addOCOContractEntry(rule);
        ASSERT_TRUE(a.save(dir.wpath()));
        std::string text = ReadText(dir.path() / "OrderRule.ini");
        // Searching for the AHFT line and the leg keys together also proves that the leg keys come
        // straight after the rule's last older key.
        const std::size_t at = text.find("ORDER_AHFT_1=512\n" + legKeys);
        ASSERT_NE(at, std::string::npos) << c.name;
        // With a state given, both order numbers stay and just the state changes, so state 7
        // leaves 9002, 9001 and then 7. With a null state the replacement is empty and the whole
        // leg block disappears.
        const std::string kept = c.state ? "ORDER_Limit_OrderNo_1=9002\nORDER_Stop_OrderNo_1=9001\n"
                                           "ORDER_Legs_State_1=" +
                                               std::string(c.state) + "\n"
                                         : "";
        // The match begins at the AHFT line, so its length is added to keep that line and replace
        // only the leg keys behind it.
        text.replace(at + std::string("ORDER_AHFT_1=512\n").size(), legKeys.size(), kept);
        // Binary mode keeps the line ends as they are on Windows. The unnamed stream is destroyed
        // at the end of the statement, which closes the file before the load below opens it.
        std::ofstream(dir.path() / "OrderRule.ini", std::ios::binary | std::ios::trunc) << text;
        OrderRuleStore b;
        b.load(dir.wpath());
        ASSERT_EQ(b.ocoContractEntries().size(), 1u) << c.name;
        EXPECT_EQ(b.ocoContractEntries()[0]->LegState, c.read) << c.name;
        EXPECT_EQ(b.ocoContractEntries()[0]->LimitOrderNo, c.state ? L"9002" : L"") << c.name;
        EXPECT_EQ(b.ocoContractEntries()[0]->StopOrderNo, c.state ? L"9001" : L"") << c.name;
    }
}

// A stop leg cut to the lots still open and the lots of its order a rule accounts for are kept in
// keys of their own after the legs' (absent in an older file: the pair's quantity). A rule that
// ended after its pair went out is read back as ended (its order's lots stay accounted for);
// one that never placed a pair is left out as before, and the rules after it are read.
TEST(OrderRuleFile, CutStopsAndEndedPairsReadBack) {
    TempDir dir;
    OrderRuleStore a;
    // The three quantities differ on purpose: 10 lots in the pair, 7 left in the stop leg and 13
    // of the order accounted for. If one were read in place of another, the checks below would
    // notice.
    auto cut = OcoRule(L"R1");
    cut->FilledQuantity = 10;
    cut->LimitOrderNo = L"9002";
    cut->StopOrderNo = L"9003";
    cut->LegState = kLegsPlaced;
    cut->StopQuantity = 7;
    cut->OrderFilled = 13;
    // This rule is ended but has both order numbers, and that is what gets it read back while R3,
    // ended without a pair, is dropped.
    auto ended = OcoRule(L"R2", kRuleEnded);
    ended->LimitOrderNo = L"9005";
    ended->StopOrderNo = L"9004";
    ended->LegState = kLegsPlaced;
    ended->EndedHow = kEndedStopFired;
    a.addOCOContractEntry(cut);
    // R3 sits between rules that must survive. Four rules are added and three come back as R1, R2
    // and R4, so leaving one out must neither stop the reading nor shift values between its
    // neighbours.
    a.addOCOContractEntry(OcoRule(L"R3", kRuleEnded));  // its order withdrawn: no pair
    a.addOCOContractEntry(ended);
    a.addOCOContractEntry(OcoRule(L"R4"));
    ASSERT_TRUE(a.save(dir.wpath()));
    const std::string text = ReadText(dir.path() / "OrderRule.ini");
    EXPECT_NE(text.find("ORDER_Legs_State_1=2\nORDER_Stop_Quantity_1=7\nORDER_Order_Filled_1=13\n"),
              std::string::npos);

    OrderRuleStore b;
    b.load(dir.wpath());
    ASSERT_EQ(b.ocoContractEntries().size(), 3u);
    const auto& read = b.ocoContractEntries();
    EXPECT_EQ(read[0]->RefNo, L"R1");
    EXPECT_EQ(StopLegQuantity(*read[0]), 7);
    EXPECT_EQ(OrderLotsAccounted(*read[0]), 13);
    EXPECT_EQ(read[1]->RefNo, L"R2");
    EXPECT_EQ(read[1]->Status, kRuleEnded);
    EXPECT_EQ(read[1]->StopOrderNo, L"9004");
    EXPECT_EQ(read[1]->EndedHow, kEndedStopFired);
    // A rule that is still waiting has no recorded ending, and kEndedOther is the value it reads
    // back with.
    EXPECT_EQ(read[0]->EndedHow, kEndedOther);
    // The order numbers and the placed state are still set on this rule, yet LegsOut is false
    // because its status is ended. Status outranks the leg state.
    EXPECT_FALSE(LegsOut(*read[1]));
    EXPECT_EQ(read[2]->RefNo, L"R4");

    // Without the two keys: the pair's own quantity, that many lots of its order.
    ProfileFile file(dir.wpath() + L"/OrderRule.ini");
    // An empty value has to count as a missing key. Both quantities then fall back to
    // FilledQuantity, so the 7 and the 13 read earlier each become 10.
    file.setString(L"OCO", L"ORDER_Stop_Quantity_1", L"");
    file.setString(L"OCO", L"ORDER_Order_Filled_1", L"");
    ASSERT_TRUE(file.save());
    OrderRuleStore older;
    older.load(dir.wpath());
    ASSERT_EQ(older.ocoContractEntries().size(), 3u);
    EXPECT_EQ(StopLegQuantity(*older.ocoContractEntries()[0]), 10);
    EXPECT_EQ(OrderLotsAccounted(*older.ocoContractEntries()[0]), 10);
}

TEST(OrderRuleFile, DoublesAndPriceSourcesAreWrittenInTheirForms) {
    TempDir dir;
    OrderRuleStore a;
    auto rule = AutoRule(L"HSIZ4");
    rule->MarketPriceDiff = 0.0000000001;
    rule->LimitPriceDiff = 1.25;
    rule->StopPriceDiff = 3.0;
    rule->CompareObjectForMarket = 7;
    rule->CompareOperationForOCO = 9;
    a.addOCOAutoContractEntry(rule);
    ASSERT_TRUE(a.save(dir.wpath()));
    const std::string text = ReadText(dir.path() / "OrderRule.ini");
    for (const char* line : {"ORDER_MarketPriceDiff_1=0\n", "ORDER_LimitPriceDiff_1=1.25\n",
                             "ORDER_StopPriceDiff_1=3\n", "ORDER_CompareObjectForMarket_1=-1\n",
                             "ORDER_CompareOperationForOCO_1=-1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    OrderRuleStore b;
    b.load(dir.wpath());
    ASSERT_EQ(b.ocoAutoContractEntries().size(), 1u);
    EXPECT_EQ(b.ocoAutoContractEntries()[0]->CompareObjectForMarket, kUnknownRuleValue);
    EXPECT_EQ(b.ocoAutoContractEntries()[0]->CompareOperationForOCO, kUnknownRuleValue);
}

// One [OCO] or [AutoOCO] group changed per row; how many rules of three load.
TEST(OrderRuleFile, NumberedRuleValidityTable) {
    // The loaded count tells how rule 2 was treated. 3 means it was accepted, 2 means it alone was
    // skipped, and 1 means the reading stopped there and rule 3, though valid, was lost as well.
    struct Row {
        const char* section;
        const char* key;  // of rule 2
        const char* value;
        std::size_t loaded;
    };
    // Blanks around a number are accepted but trailing letters are not. The two kinds of rule
    // differ: a quantity of -4 still loads for an OCO rule, while an automatic rule with quantity
    // 0 ends the reading. An unknown comparison source keeps its rule.
    const Row rows[] = {
        {"OCO", "ORDER_Price_2", "  12.5  ", 3},
        {"OCO", "ORDER_Price_2", "12.5x", 1},
        {"OCO", "ORDER_Account_2", "", 1},
        {"OCO", "ORDER_Side_2", "2", 1},
        {"OCO", "ORDER_AHFT_2", "1", 1},
        {"OCO", "ORDER_Status_2", "3", 1},
        {"OCO", "ORDER_Status_2", "2", 2},  // an ended rule without a pair is skipped
        {"OCO", "ORDER_Quantity_2", "-4", 3},
        {"AutoOCO", "ORDER_Quantity_2", "0", 1},
        {"AutoOCO", "ORDER_Side_2", "-1", 1},
        {"AutoOCO", "ORDER_CompareObjectForOCO_2", "7", 3},
        {"AutoOCO", "ORDER_CompareLimitPrice_2", "abc", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.section) + " " + row.key + "=" + row.value);
        TempDir dir;
        OrderRuleStore a;
        // The name serves as the order reference in one list and as the contract in the other.
        // Both sections are filled in each row so that the untouched one can be checked too.
        for (const wchar_t* name : {L"R1", L"R2", L"R3"}) {
            a.addOCOContractEntry(OcoRule(name));
            a.addOCOAutoContractEntry(AutoRule(name));
        }
        ASSERT_TRUE(a.save(dir.wpath()));
        ProfileFileEdit(dir, row.section, row.key, row.value);
        OrderRuleStore b;
        b.load(dir.wpath());
        const bool oco = std::string(row.section) == "OCO";
        EXPECT_EQ(oco ? b.ocoContractEntries().size() : b.ocoAutoContractEntries().size(),
                  row.loaded);
        // The section that was not edited must still give its three rules: a bad rule ends the
        // reading of its own list and not of the other.
        EXPECT_EQ(oco ? b.ocoAutoContractEntries().size() : b.ocoContractEntries().size(), 3u);
    }
}

// Shows that a missing key and an unreadable one differ: without a Quantity key the rule has
// quantity 1, with Quantity=abc it has 0. A side written as 0 is ignored, because the section
// already decides the side. For the price source, the unknown number 7 gives 255 but a letter
// gives 0.
TEST(OrderRuleFile, HotKeySectionReadingTable) {
    struct Row {
        const char* lines;
        std::function<void(const HotKeyRule&)> check;
    };
    const Row rows[] = {
        {"",
         [](const HotKeyRule& r) {
             EXPECT_EQ(r.Quantity, 1);
             EXPECT_FALSE(r.PlaceMarketOrder);
             EXPECT_EQ(r.Side, 1);
         }},
        {"PlaceMarketOrder=TRUE\n", [](const HotKeyRule& r) { EXPECT_TRUE(r.PlaceMarketOrder); }},
        {"PlaceMarketOrder=True\n", [](const HotKeyRule& r) { EXPECT_TRUE(r.PlaceMarketOrder); }},
        {"PlaceMarketOrder=yes\n", [](const HotKeyRule& r) { EXPECT_FALSE(r.PlaceMarketOrder); }},
        {"Quantity=abc\n", [](const HotKeyRule& r) { EXPECT_EQ(r.Quantity, 0); }},
        {"Side=0\n", [](const HotKeyRule& r) { EXPECT_EQ(r.Side, 1); }},
        {"CompareObjectForMarket=7\n",
         [](const HotKeyRule& r) { EXPECT_EQ(r.CompareObjectForMarket, 255); }},
        {"CompareObjectForMarket=x\n",
         [](const HotKeyRule& r) { EXPECT_EQ(r.CompareObjectForMarket, 0); }},
        {"LimitPriceDiff=1.5z\n", [](const HotKeyRule& r) { EXPECT_EQ(r.LimitPriceDiff, 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines);
        TempDir dir;
        // The section is written in lower case although the store saves it as HotKey_Bid, so
        // section names have to match without regard to case.
        WriteText(dir.path() / "OrderRule.ini", std::string("[hotkey_bid]\n") + row.lines);
        OrderRuleStore store;
        store.load(dir.wpath());
        row.check(store.getHotKeyRule(1));
    }
}

TEST(OrderRuleStore, AddAndRemoveByIdWithinTheBound) {
    CapturedMessages messages;
    OrderRuleStore store;
    // Fills the list to its bound. Asserting every add makes sure that the refusal on the next
    // line comes from the bound and from nothing else.
    for (int i = 0; i < kMaxOrderRules; ++i) ASSERT_TRUE(store.addOCOContractEntry(OcoRule(L"R")));
    EXPECT_FALSE(store.addOCOContractEntry(OcoRule(L"R")));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              L"At most 128 OCO orders can be kept. Remove one before adding another.");
    // The id is read from the list instead of being assumed, since an entry's position and its id
    // are separate things. Removing the same id a second time must fail, which leaves 128 - 1 =
    // 127 rules.
    const int id = store.ocoContractEntries()[5]->id;
    EXPECT_TRUE(store.removeOCOContractEntry(id));
    EXPECT_FALSE(store.removeOCOContractEntry(id));
    EXPECT_FALSE(store.removeOCOAutoContractEntry(-1));
    EXPECT_EQ(store.ocoContractEntries().size(), 127u);
    // An index that is neither side falls back to rule 0. The addresses are compared because two
    // different rules could hold equal values.
    EXPECT_EQ(&store.getHotKeyRule(7), &store.getHotKeyRule(0));
}

}  // namespace
}  // namespace vexa_test
