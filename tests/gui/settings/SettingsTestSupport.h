/*
 * Writes and reads whole files, answers the application's message dialogs, and compares two
 * settings models or two rule stores. A test creates CapturedMessages before the code that may ask
 * something and looks at its texts afterwards; while it lives, dialogs are answered at once and
 * nothing waits for a user. The two Expect functions report differences as GoogleTest failures and
 * return nothing, so the calling test goes on after a mismatch unless it checks for a fatal
 * failure itself.
 */
#pragma once
// Files, folders and message capture for the settings tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/common/UserMessages.h"
#include "gui/settings/OrderRuleStore.h"
#include "gui/settings/UserSettings.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {

using namespace dorvane::vexa::frontend;

// The parent folders are created first because an ofstream creates the file but not its folder.
// Binary mode keeps line ends exactly as the test wrote them, and an existing file is replaced.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file that cannot be opened gives an empty string, the same result as an empty file; a test
// that must tell them apart has to check that the file exists.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Records the information dialogs shown while it is installed.
class CapturedMessages : public UserMessagePresenter {
public:
    // Installing returns the presenter to put back later, so nested captures must end in the
    // reverse order of their creation.
    CapturedMessages() : previous_(SetUserMessagePresenter(this)) {}
    ~CapturedMessages() override { SetUserMessagePresenter(previous_); }
    // A copy would restore the previous presenter when destroyed, while the original still
    // expected to be installed.
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;
    int messageBoxOk(const std::wstring&, const std::wstring& text) override {
        return record(text, kIdOk);
    }
    int messageBoxYesNo(const std::wstring&, const std::wstring& text) override {
        // The answer is read at the moment of the question, so a test can change yesNo between two
        // questions.
        return record(text, yesNo);
    }
    int confirmDialog(const std::wstring& text) override { return record(text, kIdCancel); }
    int infoDialog(const std::wstring& text) override { return record(text, kIdYes); }
    std::vector<std::wstring> texts;
    int yesNo = kIdNo;  // the answer to a Yes/No question

private:
    // Captions are dropped; texts holds the messages of all four dialog kinds in the order they
    // were shown.
    int record(const std::wstring& text, int answer) {
        texts.push_back(text);
        return answer;
    }
    UserMessagePresenter* previous_;
};

// Everything of the per-user model that a file keeps (ids are not kept).
inline void ExpectSameSettings(UserSettings& a, UserSettings& b) {
    EXPECT_EQ(a.formValues(), b.formValues());
    EXPECT_EQ(a.getLocalContractListSet(), b.getLocalContractListSet());
    EXPECT_EQ(a.getForeignContractListSet(), b.getForeignContractListSet());
    EXPECT_EQ(a.getAccountQuickSearchTable(), b.getAccountQuickSearchTable());
    EXPECT_EQ(a.getWindowLayout(), b.getWindowLayout());
    EXPECT_EQ(a.getApprovalReasons(), b.getApprovalReasons());
    // The size checks are fatal because the loops below index b with a's count; a shorter b would
    // be read past its end.
    ASSERT_EQ(a.getOCOSettingEntries().size(), b.getOCOSettingEntries().size());
    for (std::size_t i = 0; i < a.getOCOSettingEntries().size(); ++i)
        EXPECT_EQ(*a.getOCOSettingEntries()[i], *b.getOCOSettingEntries()[i]) << i;
    ASSERT_EQ(a.getPriceAlerts().size(), b.getPriceAlerts().size());
    for (std::size_t i = 0; i < a.getPriceAlerts().size(); ++i) {
        const PriceAlertEntry &x = *a.getPriceAlerts()[i], &y = *b.getPriceAlerts()[i];
        EXPECT_EQ(std::tie(x.contract, x.account, x.price, x.object, x.compare),
                  std::tie(y.contract, y.account, y.price, y.object, y.compare))
            << i;
    }
    ASSERT_EQ(a.getStoredOrders().size(), b.getStoredOrders().size());
    for (std::size_t i = 0; i < a.getStoredOrders().size(); ++i) {
        const StoredOrderEntry &x = *a.getStoredOrders()[i], &y = *b.getStoredOrders()[i];
        EXPECT_EQ(std::tie(x.account, x.contract, x.price, x.quantity, x.side),
                  std::tie(y.account, y.contract, y.price, y.quantity, y.side))
            << i;
    }
}

// Compares a chosen set of fields: LegState, StopOrderNo and LimitOrderNo are not among them, so
// two rules differing just in their placed legs count as the same.
inline bool SameRule(const OCOContractEntry& x, const OCOContractEntry& y) {
    return std::tie(x.RefNo, x.Contract, x.Account, x.Side, x.Quantity, x.FilledQuantity, x.Status,
                    x.AHFT, x.Price, x.StopPriceDiff, x.StopLimitPriceDiff, x.StopLossPriceDiff,
                    x.StopLossLimitPriceDiff) ==
           std::tie(y.RefNo, y.Contract, y.Account, y.Side, y.Quantity, y.FilledQuantity, y.Status,
                    y.AHFT, y.Price, y.StopPriceDiff, y.StopLimitPriceDiff, y.StopLossPriceDiff,
                    y.StopLossLimitPriceDiff);
}

inline bool SameRule(const OCOAutoContractEntry& x, const OCOAutoContractEntry& y) {
    return std::tie(x.Contract, x.Account, x.CompareObjectForOCO, x.CompareOperationForOCO,
                    x.CompareLimitPrice, x.Side, x.CompareObjectForMarket, x.MarketPriceDiff,
                    x.Quantity, x.LimitPriceDiff, x.StopPriceDiff, x.StopLimitPriceDiff, x.AHFT) ==
           std::tie(y.Contract, y.Account, y.CompareObjectForOCO, y.CompareOperationForOCO,
                    y.CompareLimitPrice, y.Side, y.CompareObjectForMarket, y.MarketPriceDiff,
                    y.Quantity, y.LimitPriceDiff, y.StopPriceDiff, y.StopLimitPriceDiff, y.AHFT);
}

// Rules are matched by position, so the same rules in another order fail.
inline void ExpectSameRules(const OrderRuleStore& a, const OrderRuleStore& b) {
    ASSERT_EQ(a.ocoContractEntries().size(), b.ocoContractEntries().size());
    for (std::size_t i = 0; i < a.ocoContractEntries().size(); ++i)
        EXPECT_TRUE(SameRule(*a.ocoContractEntries()[i], *b.ocoContractEntries()[i])) << i;
    ASSERT_EQ(a.ocoAutoContractEntries().size(), b.ocoAutoContractEntries().size());
    for (std::size_t i = 0; i < a.ocoAutoContractEntries().size(); ++i)
        EXPECT_TRUE(SameRule(*a.ocoAutoContractEntries()[i], *b.ocoAutoContractEntries()[i])) << i;
    // Side 1 is the buy rule and side 0 the sell rule.
    EXPECT_EQ(a.getHotKeyRule(1), b.getHotKeyRule(1));
    EXPECT_EQ(a.getHotKeyRule(0), b.getHotKeyRule(0));
}

}  // namespace vexa_test
