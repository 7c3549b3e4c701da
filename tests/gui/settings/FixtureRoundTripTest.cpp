// Hand-written files of every per-user kind: loaded, saved and loaded again give equal data.
#include "SettingsTestSupport.h"

namespace vexa_test {
namespace {

TEST(FixtureRoundTrip, PerUserFilesAndOrderRules) {
    TempDir dir;
    // The fixture has gaps on purpose: account 02 has only an id, local list 2 is absent between 1
    // and 3, and PriceDepth_Form_02 ends in an empty contract. Each has to survive the save in its
    // own form.
    WriteText(
        dir.path() / "Setting.ini",
        "[Form]\nDefQuantity=3\nPromptPrice=false\nPromptStockFuturesPrice=true\n"
        "PopupForDoneOrder=true\nEnableTendencyBar=TRUE\nMouseWheel=false\nSoundMode=true\n"
        "WarningPrice=-15\nWaningPercent=250\nMarkupPoint=8\nEnableMarkupPoint=true\n"
        "ActiveTimeoutDuration=45\n"
        "[Accounts]\nAccount_NickName_01=Boss\nAccount_ID_01=A1\nAccount_Phone_01=5551234\n"
        "Account_ID_02=A2\n"
        "[Local_WatchList_1]\ncontract_1=HSIZ4\ncontract_2=HHIZ4\n"
        "[Local_WatchList_3]\ncontract_1=MHIZ4\n"
        "[Foreign_WatchList_5]\ncontract_1=CLF5\n"
        "[Windows]\nMain=-10,20\nMarginTable=1,2\nMarginCalculator=3,4\nQuickTrade=5,6,HSIZ4\n"
        "PriceDepth_Form_01=7,8,HSIZ4\nPriceDepth_Form_02=9,10,\n"
        "Fast_Trade_Form_01=11,12,HHIZ4\nAccum_Trade_Form_01=13,14,MHIZ4\n"
        "PlaceOrder_Form_01=15,16,HSIZ4,A1,20000.5,19999,4,2,true,false,true,false\n"
        "PlaceOrder_Form_01_AccountName=Chan Tai Man\n"
        "[OCO_Setting]\nOCO_Setting_Entry_Contract_01=HSI\nOCO_Setting_Entry_Trigger_Markup_01=5\n"
        "OCO_Setting_Entry_Markup_By_01=2\nOCO_Setting_Entry_AUTO_OCO_01=true\n"
        "OCO_Setting_Entry_Enable_Markup_01=false\n");
    WriteText(dir.path() / "AlertOrder.ini",
              "[AlertOrder]\nAlert_1_Contract=HSIZ4\nAlert_1_Object=0\nAlert_1_Compare=1\n"
              "Alert_1_Price=20000.250000\nAlert_1_Account=A1\n");
    WriteText(
        dir.path() / "StoredOrder.ini",
        "[Stored]\nStored_1_Contract=HSIZ4\nStored_1_Account=A1\nStored_1_Price=20000.000000\n"
        "Stored_1_Quantity=2\nStored_1_Side=ASK\n");
    // Negative, fractional and zero values are mixed in the rules so that a sign or a fraction
    // lost while writing shows up in the comparison.
    WriteText(
        dir.path() / "OrderRule.ini",
        "[OCO]\nORDER_RefNo_1=R1\nORDER_Contract_1=HSIZ4\nORDER_Price_1=20000\nORDER_Quantity_1=2\n"
        "ORDER_FilledQuantity_1=0\nORDER_Stop_Price_Diff_1=10\nORDER_Stop_Limit_Price_Diff_1=11\n"
        "ORDER_Stop_Loss_Price_Diff_1=-10\nORDER_Stop_Loss_Limit_Price_Diff_1=-11.5\n"
        "ORDER_Status_1=1\nORDER_Side_1=0\nORDER_Account_1=A1\nORDER_AHFT_1=512\n"
        "[AutoOCO]\nORDER_Contract_1=HHIZ4\nORDER_Account_1=A2\nORDER_CompareObjectForMarket_1=2\n"
        "ORDER_CompareObjectForOCO_1=1\nORDER_CompareOperationForOCO_1=0\nORDER_Side_1=1\n"
        "ORDER_Quantity_1=3\nORDER_AHFT_1=0\nORDER_CompareLimitPrice_1=8000\n"
        "ORDER_MarketPriceDiff_1=1.5\nORDER_LimitPriceDiff_1=2\nORDER_StopPriceDiff_1=-2\n"
        "ORDER_StopLimitPriceDiff_1=0.5\n"
        "[HotKey_Bid]\nSide=1\nPlaceMarketOrder=True\nPlaceOCOOrder=True\nTPlus1=False\n"
        "Contract=HSIZ4\nAccount=A1\nMarketPriceDiff=1\nLimitPriceDiff=2\nStopPriceDiff=3\n"
        "StopLimitPriceDiff=4\nCompareLimitPriceForAutoOCO=20000\nQuantity=2\n"
        "CompareObjectForMarket=1\nCompareObjectForAutoOCO=2\n"
        "[HotKey_Ask]\nQuantity=5\nContract=HHIZ4\n");

    UserSettings first;
    first.load(dir.wpath(), std::nullopt);
    OrderRuleStore firstRules;
    firstRules.load(dir.wpath());
    // The fixture is read as written, not as defaults.
    EXPECT_EQ(first.formValues().ActiveTimeoutDuration, 45);
    // These checks have to come before the round trip: if a load fell back to defaults, both sides
    // could be equally empty and still compare as the same. This one also covers the upper-case
    // TRUE.
    EXPECT_TRUE(first.getEnableTendencyBar());
    // List 3 keeps its number although the file has no list 2; lists are not moved up to fill a
    // gap.
    EXPECT_EQ(first.getLocalContractListSet().getList(3)->size(), 1u);
    EXPECT_EQ(first.getStoredOrders().size(), 1u);
    EXPECT_EQ(firstRules.ocoContractEntries().size(), 1u);
    EXPECT_EQ(firstRules.ocoAutoContractEntries().size(), 1u);
    // Index 0 is the ask rule, with quantity 5, even though [HotKey_Bid], with quantity 2, comes
    // first in the file.
    EXPECT_EQ(firstRules.getHotKeyRule(0).Quantity, 5);

    // The copy goes to a folder that does not exist yet. The second load can therefore see only
    // what the save wrote, never the hand-written files.
    const std::wstring copy = dir.wpath() + L"/copy";
    ASSERT_TRUE(first.save(copy));
    ASSERT_TRUE(firstRules.save(copy));
    UserSettings second;
    second.load(copy, std::nullopt);
    OrderRuleStore secondRules;
    secondRules.load(copy);
    // The comparison is made on the loaded data, not on file text, because a save may spell a
    // value differently, such as 20000 and 20000.000000.
    ExpectSameSettings(first, second);
    ExpectSameRules(firstRules, secondRules);
}

}  // namespace
}  // namespace vexa_test
