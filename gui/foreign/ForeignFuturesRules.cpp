/*
 * Keeps the contract rows of one exchange or one user list and their price subscription. A load
 * drops the old subscription, clears the rows, appends new ones and subscribes to their codes in
 * one call; it does nothing while prices are off. Price updates go through priceSet_, which
 * reports changed prices to OnPriceChanged under the row index, and that rewrites the row's cells.
 * The rows, priceSet_ and the font cache share these indexes and are valid only together. The
 * owner hears of changes through the on... callbacks, each of which may be unset.
 */
#include "gui/foreign/ForeignFuturesRules.h"

#include <cwchar>
#include <cwctype>

#include "gui/common/LocalizedText.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/ValueFormat.h"
#include "gui/foreign/ForeignTexts.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

namespace {

// "HH:MM" of a trade time read as "%d-%d-%d %d:%d:%d"; fields that do not match stay 0.
std::wstring TradeTimeText(const std::wstring& time) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Reading stops at the first mismatch. A bare "09:05" puts 9 into year and fails at the colon,
    // so the result is "00:00"; a full date followed by "9:07:30" gives "09:07".
    std::swscanf(time.c_str(), L"%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    wchar_t buffer[32] = {};
    std::swprintf(buffer, std::size(buffer), L"%02d:%02d", hour, minute);
    return buffer;
}

}  // namespace

ForeignFuturesRules::ForeignFuturesRules(ForeignMarketSource& source, EventBridge& bridge,
                                         ContractListSet& lists)
    : source_(source),
      bridge_(bridge),
      lists_(lists),
      priceSet_([this](unsigned id, const std::wstring&, const PriceSubscriptionSet::Price& price) {
          // The id is the row index given to priceSet_.Add. The lambda holds `this`, so the object
          // must stay where it was built.
          OnPriceChanged(id, price);
      }) {}

ForeignFuturesRules::~ForeignFuturesRules() {
    // Tells the source only; ClearContractList would also call onRowsReset, into a page that is
    // being destroyed.
    Unsubscribe();
}

void ForeignFuturesRules::Create() {
    exchanges_.clear();
    std::vector<std::wstring> codes;
    if (source_.getExchanges(true, false, codes) == 0) exchanges_ = std::move(codes);
    // -1 stands for no exchange and makes LoadExchange return at once.
    exchange_ = exchanges_.empty() ? -1 : 0;
    list_ = 0;
    caption_ = LoadLocalizedString(foreign_text::kDefaultMarket);
}

int ForeignFuturesRules::SwitchTextId() const {
    return pricesOn_ ? foreign_text::kStopPrice : foreign_text::kStartPrice;
}

void ForeignFuturesRules::OnExchangeChosen(int index) {
    if (index < 0 || index >= static_cast<int>(exchanges_.size())) return;
    exchange_ = index;
    LoadExchange();
}

void ForeignFuturesRules::OnPriceSwitch() {
    // Flipped first, because LoadExchange returns at once while prices are off.
    pricesOn_ = !pricesOn_;
    if (onCaptionChanged) onCaptionChanged();
    if (pricesOn_) {
        LoadExchange();
        return;
    }
    if (!codes_.empty()) {
        Unsubscribe();
        ClearContractList();
    }
}

void ForeignFuturesRules::OnDefaultMarket() {
    if (!pricesOn_ || exchanges_.empty()) return;
    exchange_ = 0;
    // Set before loading, as LoadExchange leaves the caption alone when the exchange yields no
    // contracts.
    caption_ = LoadLocalizedString(foreign_text::kDefaultMarket) + L" - " + exchanges_[0];
    if (onCaptionChanged) onCaptionChanged();
    LoadExchange();
}

void ForeignFuturesRules::OnListChosen(int index) {
    if (index < 0 || index >= kWatchListChoices) return;
    list_ = index;
    LoadUserList();
}

void ForeignFuturesRules::OnShowUserList() {
    LoadUserList();
}

void ForeignFuturesRules::OnUserListEdited(bool accepted) {
    if (!accepted) return;
    caption_ = LoadLocalizedString(foreign_text::kDefault) + L" " + std::to_wstring(list_ + 1);
    if (onCaptionChanged) onCaptionChanged();
}

// Must run before ClearContractList, which empties codes_: afterwards there would be nothing left
// to name to the source. The key has to match the one used to subscribe.
void ForeignFuturesRules::Unsubscribe() {
    if (codes_.empty()) return;
    source_.unsubscribeContracts(codes_, kFuturesQuoteKey);
}

// Everything keyed by row index goes together; a leftover entry would give a new row the old row's
// price or font. The callback comes last so that it sees the empty list.
void ForeignFuturesRules::ClearContractList() {
    rows_.clear();
    priceSet_.Clear();
    rowFontCache_.clear();
    codes_.clear();
    if (onRowsReset) onRowsReset();
}

// Dereferences contract.code, so callers check it first. Columns 3 to 13 stay blank until a price
// arrives.
void ForeignFuturesRules::AppendRow(const ForeignContract& contract, const std::wstring& exchange) {
    Row row;
    row[0] = exchange;
    row[1] = *contract.code;
    if (contract.hasCommodity) row[2] = contract.commodityName;
    rows_.push_back(std::move(row));
}

void ForeignFuturesRules::LoadExchange() {
    if (exchange_ < 0 || !pricesOn_) return;
    Unsubscribe();
    ClearContractList();
    const std::wstring exchange = exchanges_[static_cast<std::size_t>(exchange_)];
    std::vector<ForeignContract> contracts;
    if (source_.getFuturesOfExchange(exchange, kMaskFutures, contracts) != 0 || contracts.empty())
        return;
    std::int32_t quote = 0;
    source_.getExchangeValue(exchange, quote);
    const bool subscribe = quote != 0;
    for (const ForeignContract& contract : contracts) {
        if (!contract.code) continue;
        // Taken before AppendRow, so it is the index of the row about to be added. Contracts
        // without a code leave no gap: with the second of three skipped, the others get rows 0 and
        // 1.
        const unsigned row = static_cast<unsigned>(rows_.size());
        AppendRow(contract, exchange);
        if (subscribe) codes_.push_back(*contract.code);
        priceSet_.Add(*contract.code, row);
    }
    if (onRowsReset) onRowsReset();
    // The whole list in one call: the group holds exactly what is shown.
    if (subscribe && !codes_.empty()) source_.subscribeContracts(codes_, kFuturesQuoteKey);
    caption_ = LoadLocalizedString(foreign_text::kDefaultMarket) + L" - " + exchange;
    if (onCaptionChanged) onCaptionChanged();
}

void ForeignFuturesRules::LoadUserList() {
    if (!pricesOn_) return;
    // list_ counts from 0, the stored lists from 1. The caption is set before the list is read, so
    // an empty list still shows its number.
    const int n = list_ + 1;
    caption_ = LoadLocalizedString(foreign_text::kUserDefined) + L" " + std::to_wstring(n);
    if (onCaptionChanged) onCaptionChanged();
    Unsubscribe();
    ClearContractList();
    const ContractList* list = lists_.getList(n);
    if (list == nullptr || list->size() == 0) return;
    for (const std::wstring& entry : list->codes()) {
        // The contract code is what follows the first slash: "AB/CD1" looks up "CD1". The part
        // before it is not used; the exchange comes from the contract found.
        const std::size_t slash = entry.find(L'/');
        if (slash == std::wstring::npos) continue;
        ForeignContract contract;
        if (source_.getContract(entry.substr(slash + 1), contract) != 0 || !contract.code) continue;
        const unsigned row = static_cast<unsigned>(rows_.size());
        AppendRow(contract, contract.exchange);
        // Asked for each entry, since one list can mix exchanges with and without quotes.
        std::int32_t quote = 0;
        source_.getExchangeValue(contract.exchange, quote);
        if (quote != 0) {
            codes_.push_back(*contract.code);
            priceSet_.Add(*contract.code, row);
        }
    }
    if (onRowsReset) onRowsReset();
    if (!codes_.empty()) source_.subscribeContracts(codes_, kFuturesQuoteKey);
}

void ForeignFuturesRules::OnPriceUpdate(const PriceUpdateView& update) {
    priceSet_.DispatchChanged(update);
}

void ForeignFuturesRules::OnPriceChanged(unsigned id, const PriceSubscriptionSet::Price& price) {
    if (!price || id >= rows_.size()) return;
    Row& row = rows_[id];
    // Fills the name only when AppendRow had no commodity name to put there.
    if (row[2].empty()) row[2] = price->getF000Text();
    // These indexes follow kColumns in ForeignFuturesPage.cpp: 3 is the month, 4 the year, 5 the
    // last price, up to 13 for turnover. Moving a column means changing both places.
    row[3] = FormatOptionalInt(price->getF005(), false);
    row[4] = FormatOptionalInt(price->getF004(), false);
    row[5] = FormatOptionalDouble(price->getLastPrice(), false);
    row[6] = FormatOptionalDouble(price->getBestBid(), false);
    row[7] = FormatOptionalDouble(price->getBestAsk(), false);
    row[8] = price->getF040Text();
    row[9] = FormatOptionalDouble(price->getOpenPrice(), false);
    row[10] = FormatOptionalDouble(price->getHighPrice(), false);
    row[11] = FormatOptionalDouble(price->getLowPrice(), false);
    row[12] = TradeTimeText(price->getF201Text());
    row[13] = FormatOptionalInt(price->getTurnover(), false);
    if (onRowChanged) onRowChanged(static_cast<int>(id));
}

void ForeignFuturesRules::OnCellSelected(int row) {
    std::wstring code;
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (row < 0 || !priceSet_.FindCode(static_cast<unsigned>(row), code)) return;
    bridge_.notifyMainContractSelected(code);
    // 18: the panel takes the contract's last price.
    bridge_.notifyMainContractPrice(code, 18);
}

bool ForeignFuturesRules::ContractToOpen(int row, std::wstring& code) const {
    return row >= 0 && priceSet_.FindCode(static_cast<unsigned>(row), code);
}

bool ForeignFuturesRules::RowUsesSmallFont(int row) {
    // Answers are remembered by row until ClearContractList. A failed lookup is not stored, so the
    // next call tries again.
    auto it = rowFontCache_.find(row);
    if (it != rowFontCache_.end()) return it->second;
    std::wstring code;
    ForeignContract contract;
    if (row < 0 || !priceSet_.FindCode(static_cast<unsigned>(row), code) ||
        source_.getContract(code, contract) != 0)
        return false;
    const bool small = IsListedProductCode(contract.commodityCode);
    rowFontCache_[row] = small;
    return small;
}

std::wstring ForeignFuturesRules::CalendarAddress(const std::wstring& host) {
    if (host.empty() || host.size() > 253) return {};
    // std::iswalnum depends on the locale and may accept letters beyond ASCII, hence the 0x7F
    // limit. A colon may introduce a port, but a slash, as in "a/b", makes the result empty, so
    // the path is always kCalendarPath.
    for (wchar_t c : host)
        if (!(std::iswalnum(c) || c == L'.' || c == L'-' || c == L':') || c > 0x7F) return {};
    if (host.front() == L'.' || host.front() == L'-' || host.front() == L':') return {};
    return L"https://" + host + kCalendarPath;
}

}  // namespace dorvane::vexa::frontend
