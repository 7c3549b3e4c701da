/*
 * Supplies the captions and cell texts of the two lists that quote one contract, and fills the
 * list controls with them. The setup functions create the columns and the empty rows once;
 * ShowPriceDetailInLists then overwrites the texts for each record, so setup has to come first.
 * The depth functions share LevelOf, which keeps captions, prices and quantities of a column on
 * the same level.
 */
#include "gui/marketdata/QuoteLists.h"

#include "gui/common/LocalizedText.h"
#include "gui/common/ValueFormat.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/marketdata/QuoteListDescriptors.h"

namespace dorvane::vexa::frontend {
namespace {

constexpr int kTextInfoFirstCaption = 4060;  // "P.Close" to "Turnover"
constexpr int kTextBestBid = 4067;           // "B1"; "B2" to "B5" follow
constexpr int kTextBestAsk = 4072;           // "A1"; "A2" to "A5" follow
constexpr int kTextMiniBestBid = 5196;       // "B -M"
constexpr int kTextMiniBestAsk = 5197;       // "A -M"

// The depth level a column shows: 4 (B5) at the left edge to 0 at the middle and 4 (A5) at
// the right edge.
int LevelOf(int col) {
    // Column 1 gives 4 - 1 = 3, the level captioned B4; column 7 gives 7 - 5 = 2, captioned A3.
    return col <= kDepthBestBidColumn ? kDepthBestBidColumn - col : col - kDepthBestAskColumn;
}

Rect ListRect(const CListCtrlEx& list) {
    return Rect{0, 0, list.width(), list.height()};
}

}  // namespace

std::wstring ContractInfoColumnCaption(int col) {
    if (col < 0 || col >= kInfoListColumns) return {};
    // The seven ids run from 4060 to 4066 and must stay consecutive, in column order.
    return LoadLocalizedString(kTextInfoFirstCaption + col);
}

std::wstring ContractDepthColumnCaption(int col, bool miniIndex) {
    if (col < 0 || col >= kDepthListColumns) return {};
    if (miniIndex && col == kDepthBestBidColumn) return LoadLocalizedString(kTextMiniBestBid);
    if (miniIndex && col == kDepthBestAskColumn) return LoadLocalizedString(kTextMiniBestAsk);
    // The level is added to the side's first id: column 2 is level 2, so 4067 + 2 = 4069, and
    // column 9 is 4072 + 4 = 4076.
    return LoadLocalizedString((col <= kDepthBestBidColumn ? kTextBestBid : kTextBestAsk) +
                               LevelOf(col));
}

std::wstring ContractInfoCellText(const PriceDetailView& price, int col) {
    switch (col) {
        case 0:
            return FormatOptionalDouble(price.getPreviousClose(), true);
        case 1:
            return FormatOptionalDouble(price.getOpenPrice(), true);
        case 2:
            return FormatOptionalDouble(price.getHighPrice(), true);
        case 3:
            return FormatOptionalDouble(price.getLowPrice(), true);
        case 4:
            return FormatOptionalDouble(price.getLastPrice(), true);
        case 5:
            return FormatOptionalInt(price.getVolume(), true);
        case 6:
            return FormatOptionalInt(price.getTurnover(), false);
        default:
            return {};
    }
}

std::wstring ContractDepthCellText(const PriceDetailView& price, int row, int col) {
    if (col < 0 || col >= kDepthListColumns) return {};
    // The column check above keeps the level within 0 to 4, so the casts to unsigned below cannot
    // wrap.
    const int level = LevelOf(col);
    const bool bid = col <= kDepthBestBidColumn;
    if (row == 0)
        return FormatOptionalDouble(
            bid ? price.getBidPrice(static_cast<unsigned>(level)) : price.getAskPrice(static_cast<unsigned>(level)), true);
    if (row == 1)
        return FormatOptionalInt(
            bid ? price.getBidQuantity(static_cast<unsigned>(level))
                : price.getAskQuantity(static_cast<unsigned>(level)), true);
    return {};
}

void SetupContractInfoListColumns(CListCtrlEx& list, const UIMetrics& metrics) {
    // The widths are worked out from the list's size at this moment, so the control needs its size
    // before this call.
    const Rect rect = ListRect(list);
    for (int col = 0; col < kInfoListColumns; ++col)
        list.InsertColumn(col, ContractInfoColumnCaption(col), kColumnCentre,
                          metrics.GetColumnWidthBy7(rect, col));
    list.InsertItem(0, L"");
}

void SetupContractDepthListColumns(CListCtrlEx& list, const UIMetrics& metrics, bool compact) {
    const Rect rect = ListRect(list);
    // Columns start with the ordinary captions; a mini index future needs them set again
    // afterwards.
    for (int col = 0; col < kDepthListColumns; ++col)
        list.InsertColumn(col, ContractDepthColumnCaption(col, false), kColumnLeft,
                          metrics.GetColumnWidthBy10(rect, col, compact));
    list.InsertItem(0, L"");
    list.InsertItem(1, L"");
}

// Writes missing values as well, so nothing of the previous contract stays on screen.
void ShowPriceDetailInLists(CListCtrlEx& info, CListCtrlEx& depth, const PriceDetailView& price) {
    for (int col = 0; col < kInfoListColumns; ++col)
        info.SetItemText(0, col, ContractInfoCellText(price, col));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < kDepthListColumns; ++col)
            depth.SetItemText(row, col, ContractDepthCellText(price, row, col));
}

}  // namespace dorvane::vexa::frontend
