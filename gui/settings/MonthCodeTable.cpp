/*
 * Holds the rows as compile-time data and lends them out as a fixed-size view that stays valid for
 * the whole run; calls use A to L, puts M to X.
 */
#include "gui/settings/MonthCodeTable.h"

namespace dorvane::vexa::frontend {
namespace {

constexpr std::array<MonthCodeRow, 12> kRows{{
    {5223, L'A', L'M', L'F'},
    {5224, L'B', L'N', L'G'},
    {5225, L'C', L'O', L'H'},
    {5226, L'D', L'P', L'J'},
    {5227, L'E', L'Q', L'K'},
    {5228, L'F', L'R', L'M'},
    {5229, L'G', L'S', L'N'},
    {5230, L'H', L'T', L'Q'},
    {5231, L'I', L'U', L'U'},
    {5232, L'J', L'V', L'V'},
    {5233, L'K', L'W', L'X'},
    {5234, L'L', L'X', L'Z'},
}};

}  // namespace

std::span<const MonthCodeRow, 12> MonthCodeRows() {
    return kRows;
}

}  // namespace dorvane::vexa::frontend
