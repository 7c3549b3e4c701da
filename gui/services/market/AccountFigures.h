#pragma once
#include <optional>
#include <string>

#include "gui/services/market/MarketDataAgent.h"

// The figures of an account that more than one window shows, computed in one place so that
// they read the same everywhere: a currency line's balance and equity, and which order updates
// change what an account holds.
namespace dorvane::vexa::frontend {

// Cheque + cash transfer + cash balance of one currency line; an unset amount counts 0.
double BalanceOf(const BalanceRecord& line);
// The line's balance plus its floating P/L.
double EquityOf(const BalanceRecord& line);
// A local order done ("DN") or partly done ("PD") changed its account's positions and balances.
bool ChangesAccountAssets(std::optional<bool> local, const std::wstring& status);

}  // namespace dorvane::vexa::frontend
