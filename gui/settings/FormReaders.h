#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/common/EditSteppers.h"
#include "gui/common/EntityViews.h"
#include "gui/settings/SettingsEntries.h"

// Readers of the price-alert, stored-order and stop-limit forms: read the controls, and tell
// whether the entry repeats one the user already has. The callers have validated the fields
// and show the duplicate message themselves.
namespace dorvane::vexa::frontend {

// A combo box as the form readers see it: its text (editable combos) and its selection
// (-1 when nothing is selected).
class FormCombo {
public:
    virtual ~FormCombo() = default;
    virtual std::wstring text() const = 0;
    virtual int currentSelection() const = 0;
};

// What the stop-limit reader needs of the agent's stop-order details.
class StopOrderView {
public:
    virtual ~StopOrderView() = default;
    virtual OptionalText getId() const = 0;
    virtual OptionalText getAccountId() const = 0;
    virtual OptionalText getContractCode() const = 0;
    virtual std::optional<double> getTriggerPrice() const = 0;
};

// A stored order repeats another when account and contract match ignoring case, the price is
// exactly equal, and the quantity OR the side is equal (either one is enough; the forms have
// always refused such entries). Every equal entry counts except the one whose id is
// `ignoreId` (the entry being amended; 0 for a new one). When false and `create` is set,
// `created` takes a new entry (not added to any list).
bool ReadStoredOrderForm(const std::vector<std::shared_ptr<StoredOrderEntry>>& orders,
                         const EditField& contract, const FormCombo& account,
                         const EditField& price, const EditField& quantity, const FormCombo& side,
                         int ignoreId, bool create, std::shared_ptr<StoredOrderEntry>& created);

// The same for alerts: the price source OR the condition must be equal.
bool ReadPriceAlertForm(const std::vector<std::shared_ptr<PriceAlertEntry>>& alerts,
                        const EditField& contract, const FormCombo& account, const EditField& price,
                        const FormCombo& triggerKind, const FormCombo& condition, int ignoreId,
                        bool create, std::shared_ptr<PriceAlertEntry>& created);

// True when an order with the same account, contract (ignoring case) and trigger price exists
// that is not `amended` (null for a new order); the first such order decides, by its id text.
bool ReadStopLimitForm(const std::vector<std::shared_ptr<const StopOrderView>>& orders,
                       const EditField& contract, const FormCombo& account,
                       const EditField& triggerPrice, std::shared_ptr<const StopOrderView> amended);

}  // namespace dorvane::vexa::frontend
