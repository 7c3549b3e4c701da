#include "gui/foreign/ForeignPositionRules.h"

#include <algorithm>
#include <cwctype>

#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/foreign/ForeignOptionsRules.h"
#include "gui/foreign/ForeignTexts.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr ColorRef kLightRed = 0xC0C0FF;
constexpr ColorRef kLightYellow = 0xC0FFFF;
constexpr ColorRef kWhite = 0xFFFFFF;

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

std::wstring Trim(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return {};
    const auto last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

// "%s" into 32 characters: a longer text is cut to 31.
std::wstring Cut31(const std::wstring& text) {
    return text.size() > 31 ? text.substr(0, 31) : text;
}

void ShowAccountNotFound() {
    ShowMessage(LoadLocalizedString(foreign_text::kAccountNotFound));
}

}  // namespace

// ---- sub-pages

ForeignPositionSubPageRules::ForeignPositionSubPageRules(ForeignMarketSource& source,
                                                         EventBridge& bridge,
                                                         const AccountQuickSearchTable& quickSearch,
                                                         bool futures, int windowNumber)
    : source_(source),
      bridge_(bridge),
      quickSearch_(quickSearch),
      futures_(futures),
      quoteKey_(WindowQuoteKey(kUnderlyingQuoteGroup, windowNumber)),
      priceSet_([this](unsigned id, const std::wstring&, const PriceSubscriptionSet::Price& price) {
          // The option sub-page follows no prices; its set only maps rows to codes.
          if (futures_) OnPriceChanged(id, price);
      }) {}

ForeignPositionSubPageRules::~ForeignPositionSubPageRules() {
    ReleaseCodes();
}

void ForeignPositionSubPageRules::SetComboText(const std::wstring& text) {
    if (comboText_ == text) return;
    comboText_ = text;
    if (onComboTextChanged) onComboTextChanged();
}

std::vector<std::wstring> ForeignPositionSubPageRules::ComboItems() const {
    std::vector<std::wstring> items;
    for (std::size_t i = 0; i < quickSearch_.size(); ++i) {
        std::shared_ptr<AccountQuickSearchTable::_AccountQuickSearchItem> item;
        if (quickSearch_.getItem(i, item) && item && !item->accountId.empty())
            items.push_back(item->accountId);
    }
    return items;
}

std::wstring ForeignPositionSubPageRules::ResolveNickName(const std::wstring& text) {
    std::wstring id = quickSearch_.accountIdOfNickName(text);
    if (id.empty()) return text;
    SetComboText(id);
    return id;
}

void ForeignPositionSubPageRules::OnEditChange(const std::wstring& text) {
    comboText_ = text;
    // Half an account, or a number that names none, is no one's: the other windows (the main
    // panel's order entry takes every keystroke) hear a keystroke only once it names an account,
    // or when the box is emptied.
    const std::wstring trimmed = Trim(text);
    ForeignAccount account;
    if (trimmed.empty() || source_.getAccount(trimmed, account) == 0) Broadcast(text, true);
}

void ForeignPositionSubPageRules::OnEditLeft() {
    // A known account left in the box is settled on: the windows that follow only such an
    // account take it now. The sub-page itself still loads on Enter or "Display".
    ForeignAccount account;
    const std::wstring text = Trim(comboText_);
    if (!text.empty() && source_.getAccount(text, account) == 0) Broadcast(text);
}

void ForeignPositionSubPageRules::Broadcast(const std::wstring& text, bool typed) {
    // Delivered at once on this thread, to this sub-page as well.
    broadcasting_ = true;
    if (typed)
        bridge_.broadcastAccountTyped(text);
    else
        bridge_.broadcastAccountChanged(text);
    broadcasting_ = false;
}

void ForeignPositionSubPageRules::OnSearchChosen(const std::wstring& foreignId) {
    // Comes back as another window's account would: the sub-page shows it.
    bridge_.broadcastAccountChanged(foreignId);
}

void ForeignPositionSubPageRules::OnAccountChanged(const std::wstring& received) {
    std::wstring text = received;
    accountColour_ = kAccountColourDefault;
    ForeignAccount account;
    const bool known = source_.getAccount(text, account) == 0;
    if (known) {
        if (account.local.has_value() && !*account.local)
            accountColour_ =
                account.typeCode == L"P" ? kAccountColourViolet : kAccountColourForeign;
        text = account.foreignId;
    }
    if (onAccountColourChanged) onAccountColourChanged();
    SetComboText(text);
    // The page's own typing and Enter come back here too: they load on Enter or "Display".
    if (broadcasting_ || (sibling_ != nullptr && sibling_->broadcasting_)) return;
    // The box names another window's account now: its positions, or none under a number that
    // names none.
    const std::wstring shown = known ? account.foreignId : std::wstring();
    if (shown == account_) return;
    // One query serves both sub-pages and the summary: the futures sub-page asks and has the
    // container switch the other one.
    if (futures_ && onNotifyContainer) onNotifyContainer(kFromFuturesPage, shown);
    LoadAccount(shown, futures_);
}

void ForeignPositionSubPageRules::ShowNoAccount() {
    // No one's positions under a number that names no account, on either sub-page or in the
    // summary, also while that is told.
    LoadAccount(L"", false);
    if (onNotifyContainer) onNotifyContainer(futures_ ? kFromFuturesPage : kFromOptionsPage, L"");
    ShowAccountNotFound();
}

void ForeignPositionSubPageRules::OnEnter() {
    const std::wstring text = ResolveNickName(comboText_);
    ForeignAccount account;
    if (source_.getAccount(text, account) != 0) {
        // Told, and no other window follows it.
        ShowNoAccount();
        return;
    }
    Broadcast(text);
    OnDisplay();
}

void ForeignPositionSubPageRules::OnDisplay() {
    const std::wstring text = Trim(comboText_);
    const int which = futures_ ? kFromFuturesPage : kFromOptionsPage;
    if (text.empty()) {
        LoadAccount(L"", true);
        if (onNotifyContainer) onNotifyContainer(which, L"");
        return;
    }
    ForeignAccount account;
    if (source_.getAccount(text, account) != 0) {
        ShowNoAccount();
        return;
    }
    if (account.foreignId != text) SetComboText(account.foreignId);
    if (onNotifyContainer) onNotifyContainer(which, account.foreignId);
    OnSelChange(comboText_);
}

void ForeignPositionSubPageRules::OnSelChange(const std::wstring& chosen) {
    comboText_ = chosen;
    const std::wstring text = Trim(chosen);
    ForeignAccount account;
    if (source_.getAccount(text, account) != 0) {
        ShowNoAccount();
        return;
    }
    if (account.foreignId == text) {
        LoadAccount(text, true);
        return;
    }
    SetComboText(account.foreignId);
}

void ForeignPositionSubPageRules::SetAccount(const std::wstring& text) {
    SetComboText(text);
    LoadAccount(text, false);
}

void ForeignPositionSubPageRules::ClearRows() {
    rows_.clear();
    tracked_.clear();
    priceSet_.Clear();
    if (onRowsReset) onRowsReset();
}

void ForeignPositionSubPageRules::ReleaseCodes() {
    // Only the futures sub-page subscribes its codes.
    if (futures_ && !codes_.empty()) source_.unsubscribeContracts(codes_, quoteKey_);
    codes_.clear();
}

void ForeignPositionSubPageRules::SetOutOfDate(bool outOfDate) {
    if (freshness_.OutOfDate() == outOfDate) return;
    if (outOfDate)
        freshness_.OnAnswer(false);
    else
        freshness_.Reset();
    if (onOutOfDateChanged) onOutOfDateChanged();
}

void ForeignPositionSubPageRules::LoadAccount(const std::wstring& text, bool query) {
    if (!text.empty() && text == account_) {
        // What shows is this account's: it stays until the answer, and a query that fails
        // leaves it, said to be possibly out of date.
        if (query) source_.queryAssets(text, kForeignPositionTag);
        return;
    }
    // A load starts the page afresh: what it shows next is not the failed query's.
    SetOutOfDate(false);
    if (!text.empty()) {
        // The account shown before keeps no prices coming.
        account_ = text;
        ClearRows();
        ReleaseCodes();
        if (query) source_.queryAssets(text, kForeignPositionTag);
        return;
    }
    if (!account_.empty()) {
        ReleaseCodes();
        ClearRows();
    }
    account_.clear();
}

ForeignPositionSubPageRules::Row ForeignPositionSubPageRules::FuturesRow(
    const ForeignPosition& p) const {
    const bool lme = p.exchange == L"LME";
    return {p.exchange,
            p.displayCode,
            L"F",
            lme ? std::wstring(L"Intra") : Cut31(p.monthText),
            lme ? std::wstring(L"-") : Cut31(p.yearText),
            FormatOptionalInt(p.bought, true),
            FormatOptionalInt(p.sold, true),
            FormatOptionalInt(p.net, true),
            FormatOptionalDouble(p.buyAverage, true),
            FormatOptionalDouble(p.sellAverage, true),
            FormatOptionalDouble(p.netPrice, true),
            FormatOptionalDouble(p.profitLoss, true)};
}

ForeignPositionSubPageRules::Row ForeignPositionSubPageRules::OptionRow(
    const ForeignPosition& p) const {
    // The strike as the option chain shows and prices it (its commodity's strike scale
    // applied); the gateway's text when the contract's strike is not known.
    std::wstring strike = p.strikeText;
    ForeignContract contract;
    if (source_.getContract(p.contractCode, contract) == 0 && contract.strike)
        strike = FormatOptionalDouble(*contract.strike / StrikeDivisorOf(contract), false);
    return {p.exchange,
            p.commodityCode,
            Cut31(p.yearText + L" / " + p.monthText),
            strike,
            p.callPut == L"C" ? std::wstring(L"Call") : std::wstring(L"Put"),
            FormatOptionalInt(p.bought, true),
            FormatOptionalInt(p.sold, true),
            FormatOptionalInt(p.net, true),
            FormatOptionalDouble(p.buyAverage, true),
            FormatOptionalDouble(p.sellAverage, true)};
}

void ForeignPositionSubPageRules::OnPositionAnswer(const PositionAnswer& answer) {
    if (answer.tag != kForeignPositionTag || answer.local || answer.futures != futures_ ||
        !answer.account || !EqualNoCase(*answer.account, account_))
        return;
    // A failed query says nothing about the positions: the rows stay, marked.
    SetOutOfDate(!answer.succeeded);
    if (!answer.succeeded) return;
    if (answer.positions.empty()) {
        // No positions left: also rows a fill's reload kept until this answer go.
        ReleaseCodes();
        ClearRows();
        return;
    }
    rows_.clear();
    tracked_.clear();
    priceSet_.Clear();
    codes_.clear();
    for (std::size_t i = 0; i < answer.positions.size(); ++i) {
        const ForeignPosition& p = answer.positions[i];
        const int row = static_cast<int>(i);
        if (!futures_) {
            rows_.push_back(OptionRow(p));
            tracked_[row] = {p, 0};
            codes_.push_back(p.contractCode);
            priceSet_.Add(p.contractCode, static_cast<unsigned>(row));
            continue;
        }
        rows_.push_back(FuturesRow(p));
        // The delivered P/L is money: a row whose commodity has no value per point keeps it and
        // follows no price.
        ForeignContract contract;
        if (p.net.value_or(0) != 0 && source_.getContract(p.contractCode, contract) == 0 &&
            contract.valuePerPoint.value_or(0) != 0) {
            tracked_[row] = {p, *contract.valuePerPoint};
            codes_.push_back(p.contractCode);
            priceSet_.Add(p.contractCode, static_cast<unsigned>(row));
        }
    }
    if (onRowsReset) onRowsReset();
    if (futures_ && !codes_.empty()) source_.subscribeContracts(codes_, quoteKey_);
}

void ForeignPositionSubPageRules::OnPriceChanged(unsigned row,
                                                 const PriceSubscriptionSet::Price& price) {
    if (!price) return;
    const std::optional<double> last = price->getLastPrice();
    if (!last) return;
    auto it = tracked_.find(static_cast<int>(row));
    if (it == tracked_.end() || row >= rows_.size()) return;
    const ForeignPosition& p = it->second.position;
    const double pl = (*last - p.netPrice.value_or(0)) * static_cast<double>(p.net.value_or(0)) *
                      it->second.valuePerPoint;
    rows_[row][11] = FormatOptionalDouble(pl, true);
    if (onRowChanged) onRowChanged(static_cast<int>(row));
}

void ForeignPositionSubPageRules::OnOrderNotice(const OrderNotice& order) {
    if (!order.local.has_value() || *order.local) return;
    if (order.status != L"DN" && order.status != L"PD") return;
    if (order.account != account_ || account_.empty() || !order.hasContract) return;
    if ((order.contractType == L'F') != futures_) return;
    // The rows stay until the answer replaces them, so a query that fails keeps them.
    source_.queryAssets(account_, kForeignPositionTag);
}

void ForeignPositionSubPageRules::OnOrdersRecovered() {
    // One query serves both sub-pages and the summary: the futures sub-page asks.
    if (futures_ && !account_.empty()) source_.queryAssets(account_, kForeignPositionTag);
}

void ForeignPositionSubPageRules::OnPriceUpdate(const PriceUpdateView& update) {
    if (futures_) priceSet_.DispatchChanged(update);
}

void ForeignPositionSubPageRules::OnCellSelected(int row) {
    std::wstring code;
    if (row >= 0 && priceSet_.FindCode(static_cast<unsigned>(row), code))
        bridge_.notifyMainContractSelected(code);
}

int ForeignPositionSubPageRules::HeaderFormat(int col) const {
    if (!futures_) return 9;
    return col <= 2 ? 9 : col <= 7 ? 10 : 8;
}

int ForeignPositionSubPageRules::CellFormat(int col) const {
    if (!futures_) return 8;
    return col >= 3 && col <= 7 ? 10 : 8;
}

// ---- container

std::wstring ForeignPositionPageRules::AllowanceLine(std::optional<double> allowance,
                                                     std::optional<std::int32_t> multiple) {
    std::wstring text = L"HKD";
    const double a = allowance.value_or(0);
    if (a == 0)
        text += L"\t\t";
    else
        text += L":" + FormatGrouped(a, 2) + L"\t";
    const std::int32_t n = multiple.value_or(0);
    if (n != 0) text += L" " + std::to_wstring(n) + L"X";
    return text;
}

void ForeignPositionPageRules::ClearSummary() {
    rows_.clear();
    byCurrency_.clear();
}

void ForeignPositionPageRules::OnPagesNotify(int which, const std::wstring& account) {
    // The account shown asked again keeps its summary until the answer.
    if (account.empty() || account != account_) {
        allowance_ = L"HKD:";
        ClearSummary();
        freshness_.Reset();
        account_ = account;
        if (onChanged) onChanged();
    }
    if (setSubPageAccount)
        setSubPageAccount(which != kFromFuturesPage ? kFromFuturesPage : kFromOptionsPage, account);
}

void ForeignPositionPageRules::OnBalanceAnswer(const BalanceAnswer& answer) {
    if (answer.tag != kForeignPositionTag) return;
    if (answer.account && !EqualNoCase(*answer.account, account_)) return;
    freshness_.OnAnswer(answer.succeeded);
    if (!answer.succeeded) {
        // Nothing known: the summary and the allowance line stay, marked.
        if (onChanged) onChanged();
        return;
    }
    ClearSummary();
    if (answer.local) {
        if (onChanged) onChanged();
        return;
    }
    allowance_ = AllowanceLine(answer.allowance, answer.multiple);
    const BalanceLine* base = nullptr;
    const auto add = [this](const BalanceLine& line) {
        const auto grouped = [](std::optional<double> v) {
            return FormatGrouped(v.value_or(0), 2);
        };
        byCurrency_[line.currency] = static_cast<int>(rows_.size());
        rows_.push_back({line.currency, grouped(line.balanceCF), grouped(line.unrealizedPL),
                         grouped(line.equity), grouped(line.initialMargin),
                         grouped(line.maintenanceMargin), grouped(line.maintenanceExcess)});
    };
    for (const BalanceLine& line : answer.lines) {
        if (line.currency == L"BASE_HKD") {
            base = &line;
            continue;
        }
        add(line);
    }
    if (base != nullptr) add(*base);
    if (onChanged) onChanged();
}

// ---- done-order detail

void DonePositionRules::StartQuery(ForeignMarketSource& source, const std::wstring& orderNo) {
    orderNo_ = orderNo;
    source.queryRollTradeInfo(orderNo);
}

bool DonePositionRules::OnRollTradeAnswer(const RollTradeAnswer& answer) {
    if (!answer.key || *answer.key != orderNo_) return false;
    legs_ = answer.legs;
    return true;
}

std::wstring DonePositionRules::CellText(int row, int col) const {
    if (row < 0 || row >= RowCount()) return {};
    const TradeLeg& leg = legs_[static_cast<std::size_t>(row)];
    if (!leg.present) return {};
    switch (col) {
        case 0:
            return leg.contractCode;
        case 1:
            return FormatOptionalDouble(leg.price, true);
        case 2:
            return FormatOptionalInt(leg.bidQuantity, false);
        case 3:
            return FormatOptionalInt(leg.askQuantity, false);
        default:
            return {};
    }
}

ColorRef DonePositionRules::RowColour(int row) const {
    if (row < 0 || row >= RowCount()) return kWhite;
    const TradeLeg& leg = legs_[static_cast<std::size_t>(row)];
    if (!leg.present) return kWhite;
    if (leg.bidQuantity.value_or(0) != 0) return kLightRed;
    if (leg.askQuantity.value_or(0) != 0) return kLightYellow;
    return kWhite;
}

}  // namespace dorvane::vexa::frontend
