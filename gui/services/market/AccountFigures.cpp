/*
 * Sums a currency line's optional amounts, equity building on balance so that both move together,
 * and treats an order whose local flag is unset as not local.
 */
#include "gui/services/market/AccountFigures.h"

namespace dorvane::vexa::frontend {

double BalanceOf(const BalanceRecord& line) {
    return line.cheque.value_or(0) + line.cashTransfer.value_or(0) + line.cashBalance.value_or(0);
}

double EquityOf(const BalanceRecord& line) {
    return BalanceOf(line) + line.floatingPL.value_or(0);
}

bool ChangesAccountAssets(std::optional<bool> local, const std::wstring& status) {
    return local.value_or(false) && (status == L"DN" || status == L"PD");
}

}  // namespace dorvane::vexa::frontend
