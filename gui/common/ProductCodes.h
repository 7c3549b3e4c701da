#pragma once
#include <string>
#include <string_view>

#include "gui/common/EntityViews.h"

// Product-code predicates and contract display names. Codes compare exactly.
namespace dorvane::vexa::frontend {

bool IsIndexCode(std::wstring_view code);
bool IsMiniIndexFuture(std::wstring_view code);
bool IsIndexFutureCode(std::wstring_view code);
bool IsIndexFutureCommodity(std::wstring_view code);
bool IsListedProductCode(std::wstring_view code);
bool IsCurrencyFutureCode(std::wstring_view code);

// The localized month text of 1-12; the empty text for any other number.
std::wstring MonthText(int month);

// A readable name of the contract in the display language.
std::wstring BuildContractDisplayName(const ContractView& contract);

}  // namespace dorvane::vexa::frontend
