/*
 * Orders account, margin-call and order lists by the kind number of one column. Each sorter gives
 * std::sort a comparator that reads the field chosen by the kind from both rows and passes the two
 * values to an optional-aware comparison, which settles absent values and direction in one place.
 * Bid and ask quantities are the exception: they are plain numbers compared directly. Only the
 * shared pointers move, and they must be non-null because the comparators dereference them.
 * std::sort is not stable, so rows with equal keys may end up in any relative order.
 */
#include "gui/common/ListSorting.h"

#include <algorithm>

#include "gui/common/ColumnTables.h"
#include "gui/common/LocalizedText.h"

namespace dorvane::vexa::frontend {
namespace {

// The one rule behind every optional comparison: ascending, an absent a is never first,
// a present a comes before an absent b; descending swaps a and b.
template <typename T, typename Less>
bool CompareOptional(bool ascending, const std::optional<T>& a, const std::optional<T>& b,
                     Less less) {
    // Descending swaps the operands instead of negating the result: for 5 and 5 a negated "less"
    // would put each before the other, which std::sort does not allow.
    const std::optional<T>& x = ascending ? a : b;
    const std::optional<T>& y = ascending ? b : a;
    // x has to be tested first: with both values absent, testing y first would return true in both
    // directions.
    if (!x) return false;
    if (!y) return true;
    return less(*x, *y);
}

// Kinds outside 1 to 4 sort by the account id.
OptionalText AccountField(const AccountView& account, int kind) {
    switch (kind) {
    case 1: return account.getForeignId();
    case 2: return account.getName();
    case 3: return account.getAECode();
    case 4: return account.getStatus();
    default: return account.getId();
    }
}

// An order without an account id, or with an id the directory cannot resolve, gives an absent name
// and sorts with the absent values.
OptionalText ClientName(const AccountDirectory& accounts, const OrderView& order) {
    OptionalText id = order.getAccountId();
    if (!id) return std::nullopt;
    auto account = accounts.getAccount(*id);
    return account ? account->getName() : std::nullopt;
}

// The number columns of the margin-call list, kinds 3 to 9.
using MarginNumber = std::optional<double> (MarginCallView::*)() const;
// Indexed by kind - 3, so the order of the entries is tied to the column kinds: kind 5 reads entry
// 2, the equity. The range test in SortMarginCallList must match the length of this table.
constexpr MarginNumber kMarginNumbers[] = {
    &MarginCallView::getBalanceCF,     &MarginCallView::getPL,
    &MarginCallView::getEquity,        &MarginCallView::getNetOptionValue,
    &MarginCallView::getInitialMargin, &MarginCallView::getMaintenanceMargin,
    &MarginCallView::getMaintenanceExcess,
};

// A missing side, a missing quantity or an order on the other side counts as 0 and not as absent,
// so in ascending order such rows stand before positive quantities.
int SideQuantity(const OrderView& order, int side) {
    auto orderSide = order.getSide();
    auto quantity = order.getQuantity();
    return orderSide && *orderSide == side && quantity ? *quantity : 0;
}

}  // namespace

bool CompareOptionalText(bool ascending, const OptionalText& a, const OptionalText& b) {
    return CompareOptional(ascending, a, b, [](const std::wstring& x, const std::wstring& y) {
        return CompareLocaleText(x, y) < 0;
    });
}

bool CompareOptionalDouble(bool ascending, const std::optional<double>& a,
                           const std::optional<double>& b) {
    return CompareOptional(ascending, a, b, [](double x, double y) { return x < y; });
}

bool CompareOptionalInt(bool ascending, const std::optional<int>& a, const std::optional<int>& b) {
    return CompareOptional(ascending, a, b, [](int x, int y) { return x < y; });
}

double EquityMarginRatio(const MarginCallView& entry) {
    auto equity = entry.getEquity();
    if (!equity) return 0;
    // A missing margin is read as 0 and so gives the ratio 0 instead of a division by zero. Equity
    // 500 with margin 200 gives 2.5.
    double margin = entry.getInitialMargin().value_or(0.0);
    return margin == 0 ? 0 : *equity / margin;
}

void SortAccountList(AccountList& list, int kind, bool ascending) {
    std::sort(list.begin(), list.end(), [kind, ascending](const auto& a, const auto& b) {
        return CompareOptionalText(ascending, AccountField(*a, kind), AccountField(*b, kind));
    });
}

void SortMarginCallList(MarginCallList& list, int kind, bool ascending) {
    std::sort(list.begin(), list.end(), [kind, ascending](const auto& a, const auto& b) {
        if (kind >= 3 && kind <= 9) {
            MarginNumber get = kMarginNumbers[kind - 3];
            return CompareOptionalDouble(ascending, ((*a).*get)(), ((*b).*get)());
        }
        // The ratio is a plain number, so a row without equity sorts as 0 among the others here,
        // while under kind 5 it sorts as absent.
        if (kind == 10)
            return CompareOptionalDouble(ascending, EquityMarginRatio(*a), EquityMarginRatio(*b));
        auto text = [kind](const MarginCallView& e) -> OptionalText {
            switch (kind) {
            case 1: return e.getAccountId();
            case 2: return e.getCurrency();
            case 11: return e.getRemark();
            case 12: return e.getInputBy();
            default: return e.getType();
            }
        };
        return CompareOptionalText(ascending, text(*a), text(*b));
    });
}

void SortOrderList(const AccountDirectory& accounts, OrderList& list, int kind, bool ascending) {
    // Read once before sorting, so that every comparison uses order-type names in the same
    // language; a switch halfway would make the comparator contradict itself.
    const int language = GetLanguage();
    std::sort(list.begin(), list.end(), [&accounts, kind, ascending, language](const auto& pa,
                                                                             const auto& pb) {
        const OrderView& a = *pa;
        const OrderView& b = *pb;
        switch (kind) {
        case kKindMarker: return CompareOptionalInt(ascending, a.getSession(), b.getSession());
        case kKindOrderPrice: return CompareOptionalDouble(ascending, a.getPrice(), b.getPrice());
        case kKindExecutedPrice:
            return CompareOptionalDouble(ascending, a.getExecutedPrice(), b.getExecutedPrice());
        case kKindBidQuantity:
        case kKindAskQuantity: {
            // Side 1 is bid and side 0 is ask: a side-0 order for 10 counts as 0 in the bid column
            // and as 10 in the ask column.
            const int side = kind == kKindBidQuantity ? 1 : 0;
            const int x = SideQuantity(a, side);
            const int y = SideQuantity(b, side);
            return ascending ? x < y : y < x;
        }
        default: break;
        }
        // Kinds not answered above are compared as text, and an unlisted kind falls back to the
        // contract code.
        auto text = [&](const OrderView& o) -> OptionalText {
            switch (kind) {
            case kKindAccount: return o.getAccountId();
            case kKindStatus: return o.getStatus();
            case kKindInputer: return o.getInputer();
            case kKindOrderTime: return o.getOrderTime();
            case kKindOrderNo: return o.getOrderNo();
            case kKindOrderType:
                return o.getOrderType() ? o.getOrderTypeName(language) : std::nullopt;
            case kKindMessage: return o.getMessage();
            case kKindWithdrawnBy: return o.getWithdrawnBy();
            case kKindExecutedTime: return o.getExecutedTime();
            case kKindReferenceNo: return o.getReferenceNo();
            case kKindClientName: return ClientName(accounts, o);
            default: return o.getContractCode();
            }
        };
        return CompareOptionalText(ascending, text(a), text(b));
    });
}

}  // namespace dorvane::vexa::frontend
