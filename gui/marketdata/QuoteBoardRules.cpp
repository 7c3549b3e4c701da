/*
 * Keeps a table of quotes in step with a chosen set of contracts and the price feed. Loading a set
 * clears the board, adds one row per code and then subscribes the codes together under the board's
 * key. A price notice first refreshes the index records, then rewrites the rows that changed, and
 * last tells the page about a new update time. A row's number is at once its place in the table,
 * its id in quotes_ and its index in rowCodes_, so the three have to change together.
 */
#include "gui/marketdata/QuoteBoardRules.h"

#include "gui/common/LocalizedText.h"
#include "gui/common/NumberText.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/ValueFormat.h"
#include "gui/marketdata/MarketDataTexts.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

namespace {

// Passing false leaves the cell of a missing value empty instead of showing "0".
std::wstring OptionalDoubleText(const std::optional<double>& value) {
    return FormatOptionalDouble(value, false);
}

std::wstring OptionalIntText(const std::optional<std::int32_t>& value) {
    return FormatOptionalInt(value, false);
}

}  // namespace

std::wstring TimeOfUpdateText(const std::wstring& text) {
    // "Mon 09:15:00" gives "09:15:00"; "09:15:00" has no blank and comes back whole.
    const std::size_t blank = text.find(L' ');
    if (blank == std::wstring::npos || blank == 0) return text;
    return text.substr(blank + 1);
}

std::array<int, 10> TendencyValues(const PriceDetailView* price) {
    std::array<int, 10> values{};
    if (price == nullptr) return values;
    for (unsigned level = 0; level < 5; ++level) {
        // The two halves mirror each other, so the best levels meet in the middle: level 0 lands
        // in 4 and 5, level 4 in 0 and 9.
        values[4 - level] = price->getBidQuantity(level).value_or(0);
        values[5 + level] = price->getAskQuantity(level).value_or(0);
    }
    return values;
}

// The price callback captures this, so the object has to stay at one address for as long as
// quotes_ can call it.
QuoteBoardRules::QuoteBoardRules(MarketDataAgent& agent, EventBridge& bridge, CellTable& quotes,
                                 CellTable& openInterest)
    : agent_(agent),
      bridge_(bridge),
      table_(quotes),
      openInterest_(openInterest),
      quotes_(
          [this](unsigned id, const std::wstring& code, const PriceSubscriptionSet::Price& price) {
              OnQuoteRowPrice(id, code, price);
          }) {}

QuoteBoardRules::~QuoteBoardRules() {
    // The page lives until exit; its keys go with it so the feed stops sending their codes.
    if (boardSubscribed_) agent_.unsubscribeContracts(rowCodes_, kQuoteBoardKey);
    if (indexesSubscribed_) {
        agent_.unsubscribeContracts({IndexPrices::kCodes.begin(), IndexPrices::kCodes.end()},
                                    kIndexKey);
    }
}

void QuoteBoardRules::Start(bool deferBoard) {
    // A key keeps one code set, so the three indexes go in one call.
    agent_.subscribeContracts({IndexPrices::kCodes.begin(), IndexPrices::kCodes.end()}, kIndexKey);
    indexesSubscribed_ = true;

    std::vector<OpenInterestRecord> entries;
    openInterest_.DeleteAllRows();
    if (agent_.getOpenInterestList(entries)) {
        // Each entry takes two columns, code then value, all in row 0. With six columns the pairs
        // start at 0, 2 and 4, and a fourth entry ends the loop. The first entry inserts the row
        // that the later cells need; an empty list leaves the table without a row.
        int col = 0;
        for (const OpenInterestRecord& entry : entries) {
            if (col >= kOpenInterestColumns) break;
            if (col == 0)
                openInterest_.InsertRow(0, entry.code);
            else
                openInterest_.SetCell(0, col, entry.code);
            openInterest_.SetCell(0, col + 1, FormatInt(entry.value));
            col += 2;
        }
    }
    ShowDefaultSet(1, deferBoard);
}

void QuoteBoardRules::SubscribeDeferredBoard() {
    if (!boardDeferred_) return;
    // Cleared before the call, so a second call finds nothing waiting. ClearBoard clears it too,
    // which is how a set loaded meanwhile cancels the wait.
    boardDeferred_ = false;
    agent_.subscribeContracts(rowCodes_, kQuoteBoardKey);
    boardSubscribed_ = true;
}

// Empties the rows but leaves boardSubscribed_ alone: the loaders still need it to know whether
// the key has a subscription to replace or release.
void QuoteBoardRules::ClearBoard() {
    boardDeferred_ = false;
    table_.DeleteAllRows();
    quotes_.Clear();
    rowCodes_.clear();
}

void QuoteBoardRules::AddRow(const std::wstring& code) {
    // Read before the push_back below, so it is the new row's index; the table, quotes_ and
    // rowCodes_ all get that same number.
    const int row = static_cast<int>(rowCodes_.size());
    table_.InsertRow(row, code);
    table_.ClearRow(row, 1, kQuoteColumns - 1);
    quotes_.Add(code, static_cast<unsigned>(row));
    rowCodes_.push_back(code);
}

void QuoteBoardRules::SetLabel(std::wstring name) {
    setName_ = std::move(name);
    if (onLabelsChanged) onLabelsChanged();
}

void QuoteBoardRules::LoadDefaultSet(int n) {
    ShowDefaultSet(n, false);
}

// The label changes before the agent is asked, so a set that fails or is empty still shows the
// default caption, over a board without rows. In that case the key is released if it was in use.
void QuoteBoardRules::ShowDefaultSet(int n, bool deferSubscription) {
    ClearBoard();
    SetLabel(LoadLocalizedString(mdtext::kDefault));
    std::vector<std::optional<std::wstring>> entries;
    if (!agent_.getDefaultContracts(n, entries) || entries.empty()) {
        if (boardSubscribed_) agent_.unsubscribeContracts({}, kQuoteBoardKey);
        boardSubscribed_ = false;
        return;
    }
    // Entries without a code are skipped and the rows close up: A, none, B gives A in row 0 and B
    // in row 1.
    for (const auto& code : entries)
        if (code) AddRow(*code);
    if (deferSubscription) {
        boardDeferred_ = true;
        return;
    }
    // Replaces whatever the board held under its key.
    agent_.subscribeContracts(rowCodes_, kQuoteBoardKey);
    boardSubscribed_ = true;
}

// Subscribing under the same key replaces the previous set, so no unsubscribe is needed between
// two filled lists. A list that yields no rows releases the key instead, and only when the board
// held one.
void QuoteBoardRules::LoadUserDefinedSet(int n, const ContractListSet& lists) {
    ClearBoard();
    if (const ContractList* list = lists.getList(n);
        list != nullptr && n <= ContractListSet::kLists)
        for (const std::wstring& code : list->codes()) AddRow(code);
    if (!rowCodes_.empty()) {
        agent_.subscribeContracts(rowCodes_, kQuoteBoardKey);
        boardSubscribed_ = true;
    } else if (boardSubscribed_) {
        agent_.unsubscribeContracts({}, kQuoteBoardKey);
        boardSubscribed_ = false;
    }
}

// The label callback runs before the list is loaded, so a listener reading RowCodes from it still
// sees the previous rows. Text that is not a number counts as list 0.
void QuoteBoardRules::ShowUserDefined(const std::wstring& comboText, const ContractListSet& lists) {
    SetLabel(LoadLocalizedString(mdtext::kDefault) + L" " + comboText);
    LoadUserDefinedSet(ParseOptionalInt(comboText).value_or(0), lists);
}

// Here the rows are loaded first, so the label callback already sees the new list.
void QuoteBoardRules::ShowEditedList(int n, const ContractListSet& lists) {
    LoadUserDefinedSet(n, lists);
    SetLabel(LoadLocalizedString(mdtext::kDefault) + L" " + std::to_wstring(n));
}

// The order matters: a future's premium is worked out while its row is written and has to use the
// index price of this same notice.
void QuoteBoardRules::OnPriceUpdate(const PriceUpdateView& update) {
    indexes_.Update(update);
    quotes_.DispatchChanged(update);
    ShowChangedLabels();
}

void QuoteBoardRules::SetEnabled(bool enabled) {
    quotes_.SetEnabled(enabled);
    ShowChangedLabels();
}

void QuoteBoardRules::ShowChangedLabels() {
    if (!updateTimeChanged_) return;
    // Reset before the callback, so a call that comes back here from the listener does not
    // announce the same time twice.
    updateTimeChanged_ = false;
    if (onLabelsChanged) onLabelsChanged();
}

void QuoteBoardRules::OnQuoteRowPrice(unsigned id, const std::wstring& code,
                                      const PriceSubscriptionSet::Price& price) {
    const int row = static_cast<int>(id);
    // The row check covers a record whose row the table does not have; nothing is written then,
    // not even the update time.
    if (!price || row >= table_.RowCount()) return;
    using namespace quote_col;
    std::wstring time = TimeOfUpdateText(price->getF201Text());
    // The board has one update time for all rows: the last row written with a different time wins.
    if (time != updateTime_) {
        updateTime_ = std::move(time);
        updateTimeChanged_ = true;
    }
    // An index is not traded itself, so its row gets no bid, ask, turnover or premium.
    if (!IsIndexCode(code)) {
        table_.SetCell(
            row, kBuy,
            price->getBidIsAo().value_or(false) ? L"AO" : OptionalDoubleText(price->getBestBid()));
        table_.SetCell(
            row, kSell,
            price->getAskIsAo().value_or(false) ? L"AO" : OptionalDoubleText(price->getBestAsk()));
        table_.SetCell(row, kTurnover, OptionalIntText(price->getTurnover()));
        // The premium is the future's last price less its index's: 18050 against 18000 gives 50,
        // and a discount comes out negative. If either price is missing the cell keeps its earlier
        // text.
        const auto index = indexes_.Find(code);
        const auto last = price->getLastPrice();
        if (index && last && index->getLastPrice())
            table_.SetCell(row, kPremium, FormatFixed(*last - *index->getLastPrice(), 1));
    }
    table_.SetCell(row, kOpen, OptionalDoubleText(price->getOpenPrice()));
    table_.SetCell(row, kHigh, OptionalDoubleText(price->getHighPrice()));
    table_.SetCell(row, kLow, OptionalDoubleText(price->getLowPrice()));
    table_.SetCell(row, kLast, OptionalDoubleText(price->getLastPrice()));
    table_.SetCell(row, kPreviousClose, OptionalDoubleText(price->getPreviousClose()));
    // The feed's own change wins; otherwise it is last less previous close, so 102 after 100 gives
    // 2.
    if (const auto change = price->getChange()) {
        table_.SetCell(row, kChange, OptionalDoubleText(change));
    } else if (const auto last = price->getLastPrice()) {
        // Without a previous close there is no change to show, not the last price itself.
        const auto close = price->getPreviousClose();
        table_.SetCell(row, kChange, close ? OptionalDoubleText(*last - *close) : std::wstring());
    }
}

ColorRef QuoteBoardRules::RowBackColor(int row) const {
    // These two fixed colours win over the striping below. The bounds test lets the list ask about
    // a row that has no code.
    if (row >= 0 && row < static_cast<int>(rowCodes_.size())) {
        const std::wstring& code = rowCodes_[static_cast<std::size_t>(row)];
        if (code == L"HKD/CNH") return 0x00FFFF;
        if (code.size() == 5 && code.starts_with(L"CN")) return 0x00FFFF;
    }
    // In C++ -1 % 2 is -1, so a negative row comes out white like the even ones.
    return row % 2 == 1 ? 0xB3E4FF : 0xFFFFFF;
}

void QuoteBoardRules::OnCellSelected(int row, int col) {
    std::wstring code;
    if (row < 0 || !quotes_.FindCode(static_cast<unsigned>(row), code) || IsIndexCode(code)) return;
    bridge_.notifyMainContractSelected(code);
    // Columns 0 to 4 hand over the best bid, so a click on the contract code does so too.
    bridge_.notifyMainContractPrice(code, col > quote_col::kBuy ? kChoiceBestAsk : kChoiceBestBid);
}

bool QuoteBoardRules::CodeOfRow(int row, std::wstring& code) const {
    return row >= 0 && quotes_.FindCode(static_cast<unsigned>(row), code);
}

}  // namespace dorvane::vexa::frontend
