#pragma once
// Constant tables of the API library: the field-id pairs that turn the names of pushed price
// fields into the names of the library's price record, the names of the local index and
// currency products, the built-in order types and the local exchange.

#include <array>
#include <span>
#include <string_view>

#include "api/records/OrderTypes.h"

namespace dorvane::vexa::api {

struct FieldPair {
    std::string_view received;
    std::string_view local;
};

extern const std::array<FieldPair, 33> kFieldPairsF;
extern const std::array<FieldPair, 31> kFieldPairsIndex;
extern const std::array<FieldPair, 33> kFieldPairsP;
extern const std::array<FieldPair, 6> kFieldPairsFID;

// The local name of a received field name: the first pair whose received name equals it, or
// the name itself when no pair holds it. One lookup, never repeated on its result.
std::string_view TranslateFieldName(std::span<const FieldPair> table, std::string_view received);

struct ProductNames {
    std::wstring_view code;
    std::wstring_view name;  // English
    std::wstring_view nameSimplified;
    std::wstring_view nameTraditional;
};

extern const std::array<ProductNames, 7> kLocalProductNames;

// The names of a local product, or null when the product has none of its own.
const ProductNames* FindLocalProductNames(std::wstring_view code);

// The exchange of every local contract; "HKFE_HKFE" also names the trading-date list that all
// local products share.
inline constexpr std::wstring_view kLocalExchange = L"HKFE";

}  // namespace dorvane::vexa::api
