#pragma once
#include <array>
#include <span>

// The fixed month-code table of the "Month Code" window: for each calendar month the letter of
// call options, put options and futures.
namespace dorvane::vexa::frontend {

struct MonthCodeRow {
    int monthTextId;
    wchar_t call;
    wchar_t put;
    wchar_t futures;
};
std::span<const MonthCodeRow, 12> MonthCodeRows();

// Captions: the columns in grid order and the corner cell.
inline constexpr std::array<int, 3> kMonthCodeColumnTextIds{5237, 5238, 5236};
inline constexpr int kTextMonthCaption = 5215;
inline constexpr int kTextMonthCodeTitle = 5750;
inline constexpr int kMonthCodeColumnWidth = 89;
// Cells centred, vertically centred, on one line.
inline constexpr int kMonthCodeCellFormat = 13;

}  // namespace dorvane::vexa::frontend
