#include "gui/marketdata/AccountRules.h"

#include <array>
#include <cwctype>

#include "gui/common/LocalizedText.h"
#include "gui/common/NumberText.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/marketdata/MarketDataTexts.h"
#include "gui/marketdata/QuoteBoardRules.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr std::array<const wchar_t*, 4> kCurrencyCodes = {L"BASE_HKD", L"HKD", L"CNY", L"USD"};

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

std::wstring Grouped(const std::optional<double>& value) {
    return FormatGrouped(value.value_or(0), 0);
}

int DecimalsOf(const PositionRecord& position) {
    return IsCurrencyFutureCode(position.productCode) ? 4 : 2;
}

}  // namespace

std::wstring CurrencyDisplayName(const std::wstring& code) {
    for (std::size_t i = 0; i < kCurrencyCodes.size(); ++i)
        if (EqualsIgnoringCase(code, kCurrencyCodes[i]))
            return LoadLocalizedString(mdtext::kCurrencyFirst + static_cast<int>(i));
    return {};
}

AccountRules::AccountRules(MarketDataAgent& agent, EventBridge& bridge, CellTable& grid,
                           CellTable& positions)
    : agent_(agent),
      bridge_(bridge),
      grid_(grid),
      list_(positions),
      subscriptions_(
          [this](unsigned id, const std::wstring& code, const PriceSubscriptionSet::Price& price) {
              OnPositionPrice(id, code, price);
          }) {}

AccountRules::~AccountRules() {
    DropPositionSubscription();
}

void AccountRules::DropPositionSubscription() {
    if (subscribed_.empty()) return;
    agent_.unsubscribeContracts(subscribed_, kPositionKey);
    subscribed_.clear();
}

void AccountRules::ClearShown() {
    list_.DeleteAllRows();
    highlightedRow_ = -1;
    subscriptions_.Clear();
    DropPositionSubscription();
    // Nothing of the last account stays behind the page: a display mode, the day-trade box or a
    // price before the next answer would list, sum or reprice its rows under the new account.
    for (PositionSet* set : {&all_, &dayTrade_}) {
        set->rows.clear();
        set->byCode.clear();
    }
    balances_.clear();
    currencyCodes_.clear();
    if (onCurrencyComboReset) onCurrencyComboReset();
    for (int row = 0; row < kEquityRows; ++row) grid_.SetCell(row, 0, {});
    if (onPositionLookChanged) onPositionLookChanged();
}

void AccountRules::LoadAccount(const std::wstring& account) {
    if (!account.empty() && account == account_) {
        // What shows is this account's: it stays until the answer, and a query that fails
        // leaves it, said to be possibly out of date.
        QueryShownAccount();
        return;
    }
    if (!account_.empty()) ClearShown();
    // What shows now is the other account's, or nothing: no failed query stands behind it.
    const bool wasOutOfDate = MayBeOutOfDate();
    for (ListFreshness* freshness :
         {&positionsFreshness_, &dayTradeFreshness_, &balancesFreshness_})
        freshness->Reset();
    if (wasOutOfDate && onOutOfDateChanged) onOutOfDateChanged();
    account_ = account;
    if (account_.empty()) return;
    QueryShownAccount();
}

void AccountRules::QueryShownAccount() {
    dayTradeOfQuery_ = dayTradeChecked && dayTradeChecked();
    agent_.queryAssets(account_, true, true, true, kMarketDataPageId);
}

bool AccountRules::ShowTypedAccount(const std::wstring& text) {
    std::wstring code;
    if (!agent_.getAccountCode(text, code)) {
        // No one's figures under a number that names no account, also while that is told.
        LoadAccount({});
        ShowMessage(LoadLocalizedString(mdtext::kAccountUnknown));
        return false;
    }
    LoadAccount(code);
    return true;
}

void AccountRules::OnAccountEditChange(const std::wstring& text) {
    // Half an account, or a number that names none, is no one's: the other windows (the main
    // panel's order entry takes every keystroke) hear a keystroke only once it names an account,
    // or when the box is emptied.
    std::wstring code;
    if (text.empty() || agent_.getAccountCode(text, code)) Broadcast(text, true);
    if (text.empty()) LoadAccount({});
}

void AccountRules::OnAccountEditLeft(const std::wstring& text) {
    // A known account left in the box is settled on: the windows that follow only such an
    // account take it now. The page itself still loads on Enter or "Display".
    std::wstring code;
    if (!text.empty() && agent_.getAccountCode(text, code)) Broadcast(code);
}

void AccountRules::Broadcast(const std::wstring& text, bool typed) {
    // Delivered at once on this thread, to this page as well.
    broadcasting_ = true;
    if (typed)
        bridge_.broadcastAccountTyped(text);
    else
        bridge_.broadcastAccountChanged(text);
    broadcasting_ = false;
}

void AccountRules::OnOtherWindowsAccount(const std::wstring& text) {
    std::wstring code;
    if (text.empty() || !agent_.getAccountCode(text, code)) {
        // A number the agent does not know has no figures: nothing stays under it.
        LoadAccount({});
        return;
    }
    if (code != account_) LoadAccount(code);
}

void AccountRules::OnOrderUpdate(std::optional<bool> local, const std::wstring& status,
                                 const std::wstring& account) {
    if (!ChangesAccountAssets(local, status)) return;
    if (account_.empty() || account != account_) return;
    LoadAccount(account);
}

void AccountRules::NoteAnswer(ListFreshness& freshness, bool succeeded) {
    const bool wasOutOfDate = MayBeOutOfDate();
    freshness.OnAnswer(succeeded);
    if (MayBeOutOfDate() != wasOutOfDate && onOutOfDateChanged) onOutOfDateChanged();
}

void AccountRules::OnBalanceUpdate(const BalanceResultRecord& result) {
    if (result.requesterId != kMarketDataPageId || !result.local) return;
    if (account_.empty() || !EqualsIgnoringCase(result.account, account_)) return;
    // A failed query keeps the figures shown; they may be out of date.
    NoteAnswer(balancesFreshness_, result.success);
    if (!result.success) return;
    balances_.clear();
    currencyCodes_.clear();
    if (result.balances.empty()) {
        // The server holds no balance for the account.
        if (onCurrencyComboReset) onCurrencyComboReset();
        for (int row = 0; row < kEquityRows; ++row) grid_.SetCell(row, 0, {});
        return;
    }
    int shown = -1;
    for (const BalanceRecord& balance : result.balances) {
        BalanceRow row{balance, CurrencyDisplayName(balance.currency)};
        currencyCodes_.emplace(row.name, balance.currency);
        if (selectedCurrency_.empty()) {
            selectedCurrency_ = row.name;
            shown = static_cast<int>(balances_.size());
        } else if (row.name == selectedCurrency_) {
            shown = static_cast<int>(balances_.size());
        }
        balances_.push_back(std::move(row));
    }
    if (onCurrencyChoices) onCurrencyChoices(CurrencyNames(), selectedCurrency_);
    // No balance of the chosen currency: the grid keeps its cells; the combo offers the others.
    if (shown < 0) return;
    WriteGrid(balances_[static_cast<std::size_t>(shown)], result.allowanceMultiple);
}

void AccountRules::WriteGrid(const BalanceRow& row, const std::optional<std::int32_t>& multiple) {
    const BalanceRecord& b = row.balance;
    std::wstring allowance = Grouped(b.allowance);
    if (multiple && *multiple != 0) allowance += L"  (" + std::to_wstring(*multiple) + L"X)";
    const std::array<std::wstring, kEquityRows> cells = {
        Grouped(b.cheque),     Grouped(b.cashTransfer),        FormatGrouped(row.Balance(), 0),
        Grouped(b.floatingPL), FormatGrouped(row.Equity(), 0), allowance,
        selectedCurrency_,     Grouped(b.marginLimit),         Grouped(b.margin)};
    for (int i = 0; i < kEquityRows; ++i) grid_.SetCell(i, 0, cells[static_cast<std::size_t>(i)]);
}

std::vector<std::wstring> AccountRules::CurrencyNames() const {
    std::vector<std::wstring> names;
    for (const BalanceRow& row : balances_) names.push_back(row.name);
    return names;
}

void AccountRules::OnCurrencyChosen(const std::wstring& name) {
    selectedCurrency_ = name;
    grid_.SetCell(kEquityCurrencyRow, 0, name);
    if (!account_.empty()) agent_.queryAssets(account_, true, false, true, kMarketDataPageId);
}

std::optional<double> AccountRules::CurrencyMoney(const PositionRow& row) {
    if (row.currencyPL) return row.currencyPL;
    const PositionRecord& p = row.position;
    // The delivered P/L is in points, as the P/L column shows it.
    if (p.profitLoss && p.multiplier) return *p.profitLoss * *p.multiplier;
    return std::nullopt;
}

std::optional<double> AccountRules::BaseMoney(const PositionRow& row) {
    if (row.basePL) return row.basePL;
    const std::optional<double> money = CurrencyMoney(row);
    if (!money || !row.position.exchangeRate) return std::nullopt;
    return *money * *row.position.exchangeRate;
}

void AccountRules::UpdateIndicativeEquity() {
    const auto code = currencyCodes_.find(selectedCurrency_);
    if (code == currencyCodes_.end()) return;
    double sum = 0;
    // Money alone: a row not yet repriced counts its delivered points at its value per point,
    // so that the FPL covers every position and not only those a price moved.
    for (const auto& row : all_.rows) {
        if (code->second == L"BASE_HKD") {
            if (const auto money = BaseMoney(*row)) sum += *money;
        } else if (row->position.currency == code->second) {
            if (const auto money = CurrencyMoney(*row)) sum += *money;
        }
    }
    grid_.SetCell(3, 0, FormatGrouped(sum, 0));
    for (const BalanceRow& row : balances_) {
        if (row.name != selectedCurrency_) continue;
        grid_.SetCell(4, 0, FormatGrouped(row.Balance() + sum, 0));
        break;
    }
}

void AccountRules::OnPositionUpdate(const PositionResultRecord& result) {
    if (result.requesterId != kMarketDataPageId || !result.local) return;
    if (account_.empty() || !EqualsIgnoringCase(result.account, account_)) return;
    // A failed query keeps the rows shown; they may be out of date.
    NoteAnswer(result.dayTradeOnly ? dayTradeFreshness_ : positionsFreshness_, result.success);
    if (!result.success) return;
    PositionSet& set = result.dayTradeOnly ? dayTrade_ : all_;
    // A result without rows empties its set as well.
    set.rows.clear();
    set.byCode.clear();
    for (const PositionRecord& position : result.positions) {
        auto row = std::make_shared<PositionRow>();
        row->position = position;
        set.byCode.emplace(position.code, row);
        set.rows.push_back(std::move(row));
    }
    if (result.dayTradeOnly == dayTradeOfQuery_) RebuildPositionList(set.rows);
}

bool AccountRules::ApplyPrice(PositionRow& row, double price) {
    if (row.lastPrice && *row.lastPrice == price) return false;
    row.lastPrice = price;
    const PositionRecord& p = row.position;
    const std::int32_t net = p.net.value_or(0);
    row.points = net != 0
                     ? (price - p.netPrice.value_or(0)) * net
                     : (p.soldPrice.value_or(0) - p.boughtPrice.value_or(0)) * p.sold.value_or(0);
    if (p.multiplier) {
        row.currencyPL = *p.multiplier * *row.points;
        if (p.exchangeRate) row.basePL = *row.currencyPL * *p.exchangeRate;
    }
    return true;
}

std::wstring AccountRules::Column7Text(const PositionRow& row) const {
    const PositionRecord& p = row.position;
    const int d = DecimalsOf(p);
    switch (mode_) {
        case display_mode::kCash: {
            // Money in the position's currency; without a value per point the delivered figure.
            const std::optional<double> money = CurrencyMoney(row);
            return p.currency + L" " + FormatGrouped(money ? *money : p.profitLoss.value_or(0), 2);
        }
        case display_mode::kHsiDelta:
        case display_mode::kHhiDelta: {
            const double delta = static_cast<double>(p.net.value_or(0)) * p.delta.value_or(0);
            return d == 4 ? FormatFixed(delta, 4) : FormatOptionalDouble(delta, true);
        }
        default:
            return FormatFixed(row.points ? *row.points : p.profitLoss.value_or(0), d);
    }
}

void AccountRules::WritePositionColumns(const PositionRow& row) {
    const PositionRecord& p = row.position;
    const int d = DecimalsOf(p);
    const int r = row.listRow;
    list_.SetCell(r, 1, FormatInt(p.bought.value_or(0)));
    list_.SetCell(r, 2, FormatInt(p.sold.value_or(0)));
    list_.SetCell(r, 3, FormatInt(p.net.value_or(0)));
    list_.SetCell(r, 4, FormatFixed(p.boughtPrice.value_or(0), d));
    list_.SetCell(r, 5, FormatFixed(p.soldPrice.value_or(0), d));
    if (mode_ == display_mode::kLast) {
        // Before any notice the agent's latest price is shown; it reprices nothing.
        std::optional<double> last = row.lastPrice;
        if (!last) last = LatestPrice(p.code);
        list_.SetCell(r, 6, last ? FormatFixed(*last, 2) : std::wstring());
    } else {
        list_.SetCell(r, 6, FormatFixed(p.netPrice.value_or(0), d));
    }
    list_.SetCell(r, 7, Column7Text(row));
}

void AccountRules::RebuildPositionList(const Rows& rows) {
    const bool delta = mode_ == display_mode::kHsiDelta || mode_ == display_mode::kHhiDelta;
    DropPositionSubscription();
    subscriptions_.Clear();
    list_.DeleteAllRows();
    highlightedRow_ = -1;
    int r = 0;
    double total = 0;
    for (const auto& row : rows) {
        const std::wstring& product = row->position.productCode;
        row->listRow = -1;
        if (mode_ == display_mode::kHsiDelta && product != L"HSI" && product != L"MHI") continue;
        if (mode_ == display_mode::kHhiDelta && product != L"HHI" && product != L"MCH") continue;
        const std::wstring& code = row->position.code;
        row->listRow = r;
        subscribed_.push_back(code);
        subscriptions_.Add(code, static_cast<unsigned>(r));
        list_.InsertRow(r, code);
        WritePositionColumns(*row);
        if (delta)
            total += static_cast<double>(row->position.net.value_or(0)) *
                     row->position.delta.value_or(0);
        ++r;
    }
    if (delta && r > 0) {
        highlightedRow_ = r;
        list_.InsertRow(r, kGrandTotal);
        list_.ClearRow(r, 1, 6);
        list_.SetCell(r, 7, FormatPrice(total, 0));
    }
    if (!subscribed_.empty()) agent_.subscribeContracts(subscribed_, kPositionKey);
    if (onPositionLookChanged) onPositionLookChanged();
}

std::optional<double> AccountRules::LatestPrice(const std::wstring& code) const {
    const auto price = agent_.getPriceDetail(code);
    if (!price) return std::nullopt;
    return price->getLastPrice() ? price->getLastPrice() : price->getPreviousClose();
}

void AccountRules::OnPositionPrice(unsigned, const std::wstring& code,
                                   const PriceSubscriptionSet::Price& price) {
    if (!updateRealtimePosition || !updateRealtimePosition() || !price) return;
    const auto value = price->getLastPrice() ? price->getLastPrice() : price->getPreviousClose();
    if (!value) return;
    const auto update = [&](PositionSet& set) {
        const auto it = set.byCode.find(code);
        if (it == set.byCode.end()) return false;
        PositionRow& row = *it->second;
        if (!ApplyPrice(row, *value)) return false;
        if (row.listRow < 0) return true;
        if (mode_ == display_mode::kLast) list_.SetCell(row.listRow, 6, FormatFixed(*value, 2));
        if (mode_ != display_mode::kHsiDelta && mode_ != display_mode::kHhiDelta)
            list_.SetCell(row.listRow, 7, Column7Text(row));
        return true;
    };
    update(dayTrade_);
    if (update(all_)) UpdateIndicativeEquity();
}

void AccountRules::OnDisplayModeChange(int mode) {
    if (mode < 0 || mode >= kDisplayModes) return;
    mode_ = mode;
    OnDayTradeOnly();
}

void AccountRules::OnDayTradeOnly() {
    for (PositionSet* set : {&all_, &dayTrade_})
        for (const auto& row : set->rows) row->listRow = -1;
    RebuildPositionList(dayTradeChecked && dayTradeChecked() ? dayTrade_.rows : all_.rows);
}

void AccountRules::OnCellSelected(int row) {
    std::wstring code;
    if (row < 0 || !subscriptions_.FindCode(static_cast<unsigned>(row), code)) return;
    bridge_.notifyMainContractSelected(code);
    bridge_.notifyMainContractPrice(code, kChoiceLast);
}

int AccountRules::Column6TextId() const {
    return mode_ == display_mode::kLast ? mdtext::kModeLast : mdtext::kNetPrice;
}

int AccountRules::Column7TextId() const {
    return mode_ == display_mode::kHsiDelta || mode_ == display_mode::kHhiDelta
               ? mdtext::kDelta
               : mdtext::kProfitLoss;
}

}  // namespace dorvane::vexa::frontend
