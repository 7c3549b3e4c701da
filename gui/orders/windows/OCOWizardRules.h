#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "api/include/IOrderDetail.h"
#include "gui/settings/OrderRuleStore.h"
#include "gui/settings/SettingsEntries.h"

// The rules of the OCO order wizard: the two legs (a stop loss and a take-profit limit) on the
// other side of a filled order, as whole-unit differences from its executed price, and the
// OCO rule the wizard stores for them.
namespace dorvane::vexa::frontend {

inline constexpr int kTextOCOWizardTitle = 5617;
inline constexpr int kTextOCOTriggerPrice = 5618;
inline constexpr int kTextOCOMarkupBy = 5619;
inline constexpr int kTextOCOAccount = 5620;
inline constexpr int kTextOCORefNo = 5621;
inline constexpr int kTextOCOContract = 5622;
inline constexpr int kTextOCOQuantity = 5623;
inline constexpr int kTextOCOPrice = 5624;
inline constexpr int kTextOCOExecutedPrice = 5625;
inline constexpr int kTextOCOSide = 5626;
inline constexpr int kTextOCOBoth = 5627;
inline constexpr int kTextOCOLimitBuy = 5628;
inline constexpr int kTextOCOLimitSell = 5629;
inline constexpr int kTextOCOStopBuy = 5630;
inline constexpr int kTextOCOStopSell = 5631;
inline constexpr int kTextOCOConfirm = 5632;
inline constexpr int kTextOCOCancel = 5633;
inline constexpr int kTextAreYouSure = 5403;
inline constexpr int kTextOCOActsAtOnce = 9653;

// The session value of OrderRule.ini's "ORDER_AHFT_%d" for a T+1 rule.
inline constexpr int kOCORuleTPlusOne = 512;

struct OCOLegPrices {
    bool doneBuy = false;  // the filled order bought: the legs sell
    double tradePrice = 0;
    std::int32_t stopDiff = 0;
    std::int32_t limitDiff = 0;
    std::int32_t markup = 0;
    double stopTrigger() const;
    double stopOrderPrice() const;
    double limitPrice() const;
};

// The wizard's boxes and edit texts as the user left them.
struct OCOWizardInput {
    bool oco = false;
    bool tPlusOne = false;
    bool stopLeg = false;
    bool limitLeg = false;
    bool markupBy = false;
    std::wstring stopDiff;
    std::wstring markup;
    std::wstring stopQuantity;
    std::wstring limitDiff;
    std::wstring limitQuantity;
};

// What the wizard shows of a filled order, and its first edit texts and boxes.
struct OCOWizardView {
    std::wstring account, refNo, contract, quantity, executedPrice;
    int sideTextId = 0;     // 5616 "BUY" or 5615 "SELL"
    int stopLegTextId = 0;  // "Stop Order(Sell)" for a buy, else "(Buy)"
    int limitLegTextId = 0;
    std::wstring stopSign;   // "-" for a buy
    std::wstring limitSign;  // "+" for a buy
    std::wstring formula;    // "Trigger Price - Markup By = "
    std::wstring stopDiff, limitDiff;
    std::optional<std::wstring> markup;  // absent: the edit keeps its text
    bool markupBy = false;
};

class OCOWizardRules {
public:
    // Fills from the filled order and the OCO setting of its commodity (null: none, the
    // differences default to 1% of the executed price).
    OCOWizardView SetOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                           const OCOSettingEntry* setting);

    // Edit changes: the text to put back when it is not a number, else nothing (the leg
    // prices follow the number; the markup's only while "Markup By" is ticked).
    std::optional<std::wstring> StopDiffChanged(const std::wstring& text);
    std::optional<std::wstring> MarkupChanged(const std::wstring& text);
    std::optional<std::wstring> LimitDiffChanged(const std::wstring& text);
    std::optional<std::wstring> QuantityChanged(const std::wstring& text) const;
    // "Markup By" ticked or not: ticked, the markup is the number in the markup edit (what
    // Confirm stores), or the setting's when the edit holds none, and then that text is
    // returned for the edit; unticked, the markup is 0.
    std::optional<std::wstring> MarkupByToggled(bool ticked, const std::wstring& markupText);

    // Confirm sets a pair, and only a pair: the OCO box with both legs ticked. A leg ticked
    // alone is told as not set (LoneLegText), before any question; nothing ticked does nothing.
    static bool IsPair(const OCOWizardInput& input);
    static bool AnyTicked(const OCOWizardInput& input) {
        return input.oco || input.stopLeg || input.limitLeg;
    }
    static std::wstring LoneLegText();
    // The legs' lots, each checked by the order service: what refuses them (two quantities, or
    // more than the lots filled), empty when nothing does.
    std::wstring QuantityRefusal(std::int32_t stopLots, std::int32_t limitLots) const;
    // The rule stored for a confirmed pair: its legs go for the lots typed (the limit leg's
    // quantity, the stop leg's being the same); every lot of the fill is accounted for, so the
    // lots left out get no pair of their own.
    std::shared_ptr<OCOContractEntry> BuildEntry(const OCOWizardInput& input) const;
    // One pair an order: the rule the order already has among `rules` (waiting, its legs out,
    // or ended), which refuses a second one; null when it has none.
    std::shared_ptr<OCOContractEntry> RuleOfOrder(
        const OrderRuleStore::OCOContractEntries& rules) const;
    // What the trader is told when that rule refuses the pair.
    static std::wstring SecondPairRefusal(const OCOContractEntry& rule);

    // With the market at `last`, the pair would act as soon as it is set (the stop order's
    // trigger is reached, or the limit order's price): what the trader is told; empty when
    // neither leg would.
    std::wstring ActsAtOnceText(double last) const;

    const OCOLegPrices& legs() const { return legs_; }
    std::wstring StopTriggerText() const;
    std::wstring StopOrderPriceText() const;
    std::wstring LimitPriceText() const;
    const qmx::ZqSharedPtrT<api::IOrderDetail>& order() const { return order_; }
    // The filled quantity as text.
    std::wstring FilledQuantityText() const;

private:
    qmx::ZqSharedPtrT<api::IOrderDetail> order_;
    OCOSettingEntry setting_;
    OCOLegPrices legs_;
    // "Markup By" ticked: only then does the markup edit's number move the stop order's price.
    bool markupBy_ = false;
};

}  // namespace dorvane::vexa::frontend
