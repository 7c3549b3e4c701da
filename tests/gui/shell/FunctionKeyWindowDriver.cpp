/*
 * Operates the function-key window through its own widgets, found by control id, so that a test
 * can set the buy key's rule and read the price that key's page holds. SetBuyKeyRule opens the
 * window; BuyKeyLastPrice opens nothing and returns no value while there is no window.
 */
#include "FunctionKeyWindowDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "EndToEnd.h"
#include "gui/settings/LocalFunctionKeySettingsFrm.h"
#include "gui/settings/UserFunctionKeyPage.h"

namespace dorvane::vexa::frontend::fkeys_test {

namespace {

constexpr int kSetFunctionKeyButton = 1294;

// Widgets carry their control id in decimal as object name; null when no child of type W has it.
template <typename W>
W* Control(QWidget& root, int id) {
    return root.findChild<W*>(QString::number(id));
}

// Only the window's first page is looked at; null if it is not the buy page.
LocalFunctionKeySettingsDetailPage* BuyPage(UserFunctionKeyPage& page) {
    LocalFunctionKeySettingsFrm* window = page.FunctionKeyWindow();
    if (window == nullptr || window->Pages().empty()) return nullptr;
    LocalFunctionKeySettingsDetailPage* buy = window->Pages().front().get();
    return buy->Model().isBuy() ? buy : nullptr;
}

}  // namespace

bool SetBuyKeyRule(UserFunctionKeyPage& page, const BuyKeyRule& rule) {
    Control<QPushButton>(page, kSetFunctionKeyButton)->click();
    LocalFunctionKeySettingsFrm* window = page.FunctionKeyWindow();
    LocalFunctionKeySettingsDetailPage* buy = BuyPage(page);
    if (window == nullptr || !window->isVisible() || buy == nullptr) return false;
    Control<QCheckBox>(*buy, kCtlPlaceMarketOrder)->setChecked(true);
    Control<QComboBox>(*buy, kCtlMarketSource)->setCurrentIndex(rule.marketSource);
    Control<QLineEdit>(*buy, kCtlMarketPriceDiff)->setText(rule.marketPriceDiff);
    Control<QLineEdit>(*buy, kCtlContract)->setText(rule.contract);
    Control<QLineEdit>(*buy, kCtlQuantity)->setText(rule.quantity);
    // On failure the rule is not applied and the window stays open.
    if (!vexa_test::TypeIntoComboBox(*Control<QComboBox>(*buy, kCtlAccount), rule.account, false))
        return false;
    Control<QPushButton>(*buy, kCtlSetAllKeys)->click();
    window->close();
    return true;
}

std::optional<double> BuyKeyLastPrice(UserFunctionKeyPage& page) {
    LocalFunctionKeySettingsDetailPage* buy = BuyPage(page);
    if (buy == nullptr) return std::nullopt;
    return buy->Model().cachedQuote().last;
}

}  // namespace dorvane::vexa::frontend::fkeys_test
