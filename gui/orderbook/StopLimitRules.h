#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/include/IOrderDetail.h"
#include "api/include/IResults.h"
#include "gui/common/EditSteppers.h"
#include "gui/common/ListFreshness.h"
#include "gui/controls/UIMetrics.h"
#include "gui/orderbook/OrderBookHost.h"
#include "gui/settings/FormReaders.h"

// The stop-limit page and its amend dialog without their windows: the query of the user's
// server-side stop orders, the list with its account filter, and the four actions (add, order
// now, change, withdraw) through the order service.
namespace dorvane::vexa::frontend {

class OrderActionHelper;

using StopOrderPtr = qmx::ZqSharedPtrT<api::IStopOrderDetail>;
using StopOrders = std::vector<StopOrderPtr>;

namespace stoplimit {
inline constexpr int kRequestId = 335;
inline constexpr int kSessionTPlusOne = 512;
inline constexpr ColorRef kBuyRowColour = 0xEEDDFF;
inline constexpr ColorRef kSellRowColour = 0xF0FFFF;
// Messages.
inline constexpr int kTextDuplicate = 5917, kTextAreYouSure = 5403, kTextContinue = 5391,
                     kTextFailedPlace = 5399, kTextFailedWithdraw = 5400, kTextFailedAmend = 5401,
                     kTextLocalContractsOnly = 9521;
// A stop order the gateway still lists that no longer stands: its row's tag, and what "Cancel"
// says of it; and of one whose withdrawal was refused because it no longer stood.
inline constexpr int kTextFired = 9530, kTextWithdrawn = 9531, kTextFiredNoCancel = 9532,
                     kTextWithdrawnNoCancel = 9533, kTextGoneNoCancel = 9534,
                     kTextStopNoLongerStands = 9650;
// Behind a stop order that no longer stands.
inline constexpr ColorRef kGoneRowColour = 0xE0E0E0;
}  // namespace stoplimit

// "SP" (fired) and "SW" (withdrawn): the stop order no longer stands.
bool StopOrderStands(const api::IStopOrderDetail& order);

// A stop order as the stop-limit form reader sees it.
class ApiStopOrderView final : public StopOrderView {
public:
    explicit ApiStopOrderView(StopOrderPtr order) : order_(std::move(order)) {}
    OptionalText getId() const override;
    OptionalText getAccountId() const override;
    OptionalText getContractCode() const override;
    std::optional<double> getTriggerPrice() const override;

private:
    StopOrderPtr order_;
};

// An edit field read as the form reader's combo.
class EditAsCombo final : public FormCombo {
public:
    explicit EditAsCombo(const EditField& edit) : edit_(edit) {}
    std::wstring text() const override { return edit_.text(); }
    int currentSelection() const override { return -1; }

private:
    const EditField& edit_;
};

// True when another standing stop order than `own` (null: any) has that account, condition
// contract (letter case ignored) and trigger price.
bool IsDuplicateStopOrder(const StopOrders& orders, const EditField& contract,
                          const EditField& account, const EditField& trigger,
                          const StopOrderPtr& own);

// What an action did, for the window and the tests.
enum class StopAction {
    Refused,  // a check, the duplicate rule or the user stopped it; nothing sent
    Sent,
    Failed,  // the order service returned an error (the user was told)
};

class StopLimitPageRules {
public:
    explicit StopLimitPageRules(OrderBookHost& host);

    // "A1','A2','A3" of the local accounts (built once), or "Supervisor" for a user of type 0.
    const std::wstring& accountText() const { return accountText_; }
    // False when there is no agent to ask.
    bool QueryStopOrders();
    void OnStopOrderUpdate(const StopOrderQueryResult& result);
    // True from a failed query (time-out, lost link) until an answer comes: the rows are the
    // last answer's.
    bool MayBeOutOfDate() const { return freshness_.OutOfDate(); }
    // Keeps the stop orders whose account equals the filter (letter case ignored); a filter
    // of blanks keeps all.
    void RefreshList();
    std::wstring filterText;

    const StopOrders& all() const { return all_; }
    const StopOrders& displayed() const { return displayed_; }
    int Count() const { return static_cast<int>(displayed_.size()); }
    StopOrderPtr Row(int row) const;
    std::wstring CellText(int row, int column) const;
    ColorRef RowColour(int row) const;

    // A local order reaching a stop status queries again.
    void OnOrderUpdate(const api::IOrderDetail& order);
    // The server's verdict on a stop action: a withdrawal queries again; a refusal tells the
    // user, once the delivery has returned. A refused withdrawal asks for the list first: the
    // next answer tells whether the stop order still stands.
    void OnOrderPlaced(const OrderPlacedResult& result);

    struct Entry {
        EditField& contract;
        EditField& account;
        EditField& trigger;
        EditField& quantity;
        EditField& markup;
        int stopSideIndex = 0;  // 0 "Buy Stop", 1 "Sell Stop"
        bool tPlusOne = false;
    };
    StopAction Add(OrderActionHelper& helper, Entry entry);
    StopAction Withdraw(OrderActionHelper& helper, int row);
    // WM_VEXA_PAGES_SET_CONTRACT: true when the code is a tradable local contract.
    bool AcceptsContract(const std::wstring& code) const;

    // Every change of the contract field: the held contract is released and, for a code long
    // enough, looked up again. It gives the tick of the trigger price and the markup.
    void OnContractChanged(const std::wstring& text);
    // The contract the user picked from the contract search.
    void HoldContract(std::shared_ptr<const ContractView> contract) { held_ = std::move(contract); }
    const std::shared_ptr<const ContractView>& heldContract() const { return held_; }
    // The trigger price and the markup step by the held contract's tick (nothing without one).
    void StepPrice(EditField& edit, bool up) const { StepPriceEdit(edit, held_.get(), up); }

private:
    OrderBookHost& host_;
    std::shared_ptr<const ContractView> held_;
    std::wstring accountText_;
    StopOrders all_;
    StopOrders displayed_;
    ListFreshness freshness_;
    // The stop order whose withdrawal the gateway refused, until the list answers for it.
    std::optional<std::wstring> refusedWithdrawal_;
};

// The amend dialog: one stop order at a time; "Change" checks duplicates against every stop
// order of the page, `all` (not owned; the page outlives the dialog).
class StopLimitAmendRules {
public:
    StopLimitAmendRules(OrderBookHost& host, const StopOrders* all, std::function<void()> refresh);

    // What the dialog shows of the loaded stop order.
    struct Form {
        std::wstring conditionContract, orderContract, trigger, account, orderPrice, quantity;
        int triggerKindIndex = -1, conditionIndex = -1, sideIndex = -1;
        bool tPlusOne = false;
    };
    void Load(const StopOrderPtr& order);
    const Form& form() const { return form_; }
    const StopOrderPtr& order() const { return order_; }

    struct Fields {
        EditField& conditionContract;
        EditField& trigger;
        EditField& account;
        EditField& orderContract;
        EditField& orderPrice;
        EditField& quantity;
        int triggerKindIndex = 0;
        int conditionIndex = 0;
        int sideIndex = 0;
        bool tPlusOne = false;
    };
    // Each returns Refused while the dialog should stay open.
    StopAction Place(OrderActionHelper& helper, Fields fields);
    StopAction Amend(OrderActionHelper& helper, Fields fields);
    StopAction Withdraw(OrderActionHelper& helper);

    // The trigger price steps by the condition contract's tick, the order price by the order
    // contract's (nothing when the agent does not know the contract).
    void StepTriggerPrice(EditField& edit, bool up) const {
        StepPriceEdit(edit, conditionContract_.get(), up);
    }
    void StepOrderPrice(EditField& edit, bool up) const {
        StepPriceEdit(edit, orderContract_.get(), up);
    }

private:
    OrderBookHost& host_;
    const StopOrders* all_;
    std::function<void()> refresh_;
    StopOrderPtr order_;
    std::shared_ptr<const ContractView> conditionContract_, orderContract_;
    Form form_;
};

}  // namespace dorvane::vexa::frontend
