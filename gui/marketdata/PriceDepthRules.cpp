/*
 * Feeds one contract's prices into a one-row summary table and a two-row depth table, without
 * touching widgets. SetContract looks up the code, sets the look and subscribes; records then
 * reach OnPriceDetail through the subscription set and overwrite the cells. Cell picks, quote
 * requests and unsubscribing need contract_ and do nothing without it. Reopen only clears the
 * closed mark, so prices return after the next SetContract.
 */
#include "gui/marketdata/PriceDepthRules.h"

#include "gui/common/LocalizedText.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/UserMessages.h"
#include "gui/marketdata/MarketDataTexts.h"
#include "gui/marketdata/QuoteLists.h"

namespace dorvane::vexa::frontend {

PriceDepthRules::PriceDepthRules(MarketDataAgent& agent, EventBridge& bridge, CellTable& info,
                                 CellTable& depth, int keyNumber)
    : agent_(agent),
      bridge_(bridge),
      info_(info),
      depth_(depth),
      key_(L"PD" + std::to_wstring(keyNumber)),
      subscriptions_([this](unsigned, const std::wstring&,
                            const PriceSubscriptionSet::Price& price) { OnPriceDetail(price); }) {
    // OnPriceDetail writes rows 0 and 1 without checking, so they must exist from the start.
    if (info_.RowCount() == 0) info_.InsertRow(0, {});
    while (depth_.RowCount() < 2) depth_.InsertRow(depth_.RowCount(), {});
}

PriceDepthRules::~PriceDepthRules() {
    if (contract_) agent_.unsubscribeContract(contract_->code, key_);
}

void PriceDepthRules::ClearLists() {
    info_.ClearRow(0, 0, kInfoListColumns - 1);
    for (int row = 0; row < 2; ++row) depth_.ClearRow(row, 0, kDepthListColumns - 1);
}

void PriceDepthRules::SetContract(const std::wstring& code) {
    // Old name and prices go first, so a failed lookup cannot leave them on show.
    look_.name.clear();
    ClearLists();
    subscriptions_.Clear();
    contract_.reset();
    if (code.empty()) {
        if (onLookChanged) onLookChanged();
        return;
    }
    ContractRecord contract;
    if (!agent_.getContract(code, contract)) {
        if (onLookChanged) onLookChanged();
        ShowInfoDialog(LoadLocalizedString(mdtext::kContractNotTradable));
        return;
    }
    contract_ = contract;
    look_.miniIndex = IsMiniIndexFuture(code);
    look_.name = contract.displayName;
    // An unset local flag counts as not local. Such a contract with exchange value 0 keeps its
    // name and contract_, so picks and quote requests work, but gets no subscription.
    if (!contract.local.value_or(false) && agent_.getExchangeValue(contract.exchangeCode) == 0) {
        if (onLookChanged) onLookChanged();
        return;
    }
    look_.smallFont = IsListedProductCode(contract.productCode);
    if (onLookChanged) onLookChanged();
    subscriptions_.Add(code, 0);
    // The key holds one code: the previous contract's subscription is replaced.
    agent_.subscribeContract(code, key_);
}

void PriceDepthRules::OnPriceDetail(const PriceSubscriptionSet::Price& price) {
    if (!price) return;
    for (int col = 0; col < kInfoListColumns; ++col)
        info_.SetCell(0, col, ContractInfoCellText(*price, col));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < kDepthListColumns; ++col)
            depth_.SetCell(row, col, ContractDepthCellText(*price, row, col));
}

void PriceDepthRules::OnCellSelected(int listId, int row, int col, const std::wstring& text) {
    if (listId != kDepthListId || !contract_) return;
    // The contract is announced before its price. In row 0, column 3 sends 0 and column 7 sends 1;
    // row 1 sends no price.
    bridge_.notifyMainContractSelected(contract_->code);
    // A quantity is no price.
    if (row == 0) bridge_.notifyMainContractPrice(text, col >= 5 ? 1 : 0);
}

void PriceDepthRules::OnQuote() {
    if (contract_) bridge_.notifyMainRequestQuote(contract_->code);
}

bool PriceDepthRules::Reopen() {
    const bool wasClosed = closed_;
    closed_ = false;
    return wasClosed;
}

void PriceDepthRules::Shutdown() {
    closed_ = true;
    if (contract_) {
        subscriptions_.Clear();
        agent_.unsubscribeContract(contract_->code, key_);
    }
    // Reset last, as unsubscribing needs the code; a second Shutdown or the destructor then has
    // nothing to unsubscribe.
    contract_.reset();
}

}  // namespace dorvane::vexa::frontend
