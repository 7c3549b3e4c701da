#pragma once
#include <string>

#include "gui/common/EntityViews.h"

// Captions and cell texts of the two lists that quote one contract (see QuoteListDescriptors.h
// for their colours): the information list's seven columns over row 0 and the depth list's
// ten columns over row 0 (prices) and row 1 (quantities), bids falling to the left of the
// middle and asks rising to its right.
namespace dorvane::vexa::frontend {

class CListCtrlEx;
class UIMetrics;

inline constexpr int kInfoListColumns = 7;
inline constexpr int kDepthListColumns = 10;
inline constexpr int kDepthLevels = 5;

// "P.Close", "Open", "High", "Low", "Last", "Volumn", "Turnover".
std::wstring ContractInfoColumnCaption(int col);
// "B5" ... "B1", "A1" ... "A5"; a mini index future's best levels read "B -M" and "A -M".
std::wstring ContractDepthColumnCaption(int col, bool miniIndex);

// What a cell shows of one price record; a missing value reads "0", but a missing day's
// quantity reads empty. Other cells are empty.
std::wstring ContractInfoCellText(const PriceDetailView& price, int col);
std::wstring ContractDepthCellText(const PriceDetailView& price, int row, int col);

// Columns sized by the list's width (a seventh each, the last 2 pixels less; a tenth each,
// `compact` taking a pixel off the outer two, else adding one to the best two), and empty
// rows: one for the information list, two for the depth list.
void SetupContractInfoListColumns(CListCtrlEx& list, const UIMetrics& metrics);
void SetupContractDepthListColumns(CListCtrlEx& list, const UIMetrics& metrics, bool compact);
// Writes every cell of both lists from the record.
void ShowPriceDetailInLists(CListCtrlEx& info, CListCtrlEx& depth, const PriceDetailView& price);

}  // namespace dorvane::vexa::frontend
