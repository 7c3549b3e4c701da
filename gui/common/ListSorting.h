#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/common/EntityViews.h"

// Sorting of the account, margin-call and order lists by a column's field kind. Absent
// values come after every present one in ascending order and before them in descending
// order; two absent values are equal.
namespace dorvane::vexa::frontend {

// Texts compare case-sensitively in the user's locale (a word sort). Tests fix the locale
// by name ("en_US"); an empty name returns to the system's locale.
void SetSortLocale(const std::string& localeName);
int CompareLocaleText(const std::wstring& a, const std::wstring& b);

bool CompareOptionalText(bool ascending, const OptionalText& a, const OptionalText& b);
bool CompareOptionalDouble(bool ascending, const std::optional<double>& a,
                           const std::optional<double>& b);
bool CompareOptionalInt(bool ascending, const std::optional<int>& a, const std::optional<int>& b);

using AccountList = std::vector<std::shared_ptr<const AccountView>>;
using MarginCallList = std::vector<std::shared_ptr<const MarginCallView>>;
using OrderList = std::vector<std::shared_ptr<const OrderView>>;

void SortAccountList(AccountList& list, int kind, bool ascending);
void SortMarginCallList(MarginCallList& list, int kind, bool ascending);
// `accounts` answers the client-name kind.
void SortOrderList(const AccountDirectory& accounts, OrderList& list, int kind, bool ascending);

// The E/M ratio: 0 without equity or with a zero initial margin, else equity / margin.
double EquityMarginRatio(const MarginCallView& entry);

}  // namespace dorvane::vexa::frontend
