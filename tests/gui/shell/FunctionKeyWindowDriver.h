#pragma once
#include <QString>
#include <optional>

// Plays the user on the function-key window of the F.Keys page. Its own file: the window's
// control ids share names with the main view's.
namespace dorvane::vexa::frontend {

class UserFunctionKeyPage;

namespace fkeys_test {

// The buy page's fields; the price source is the combo's index (0: last price).
struct BuyKeyRule {
    int marketSource = 0;
    QString marketPriceDiff;
    QString contract;
    QString quantity;
    QString account;
};

// "Set Function Key" on the page opens the window; the buy page's market-order switch is
// ticked, its fields typed and "Set All Keys" pressed; the window is closed. False when the
// window did not show.
bool SetBuyKeyRule(UserFunctionKeyPage& page, const BuyKeyRule& rule);
// The last price the buy page holds from its own subscription, if any yet.
std::optional<double> BuyKeyLastPrice(UserFunctionKeyPage& page);

}  // namespace fkeys_test
}  // namespace dorvane::vexa::frontend
