/*
 * Keeps the column layouts of the order and position lists and the choices of four combo boxes as
 * constant tables, together with the code that applies them. For an order list, SetupColumns()
 * inserts a table's rows from left to right and records the kind of each column index, so other
 * code can ask what a column shows instead of relying on its position. For a combo box, one table
 * both fills the box and translates between the selected index and the stored value, which keeps
 * the two in step.
 */
#include "gui/common/ColumnTables.h"

#include "gui/common/LocalizedText.h"
#include "gui/controls/UIMetrics.h"

namespace dorvane::vexa::frontend {
namespace {

// Short alignment names that keep the table rows narrow.
constexpr int L = kColumnLeft;
constexpr int R = kColumnRight;
constexpr int C = kColumnCentre;

// A row gives caption text id, alignment, width and kind, and its place in the table is its column
// index: the contract row is second, so it becomes column 1. Moving a row moves the column.
constexpr ListColumnDef kLocalOrderColumns[] = {
    {5888, L, 20, kKindMarker},         {5100, L, 100, kKindContract},
    {5101, C, 60, kKindExecutedPrice},  {5102, C, 60, kKindOrderPrice},
    {5103, C, 35, kKindBidQuantity},    {5104, C, 35, kKindAskQuantity},
    {5105, C, 80, kKindAccount},        {5106, C, 80, kKindClientName},
    {5107, C, 50, kKindStatus},         {5108, C, 80, kKindInputer},
    {5109, C, 80, kKindWithdrawnBy},    {5110, R, 140, kKindOrderTime},
    {5111, C, 140, kKindExecutedTime},  {5112, C, 70, kKindOrderNo},
    {5113, C, 70, kKindReferenceNo},    {5114, C, 45, kKindOrderType},
    {5115, C, 150, kKindMessage},
};

// Without the marker and client name columns, the same kind sits at another index than in the
// local table: status is column 6 here and column 8 there. Look columns up by kind, not by number.
constexpr ListColumnDef kForeignOrderColumns[] = {
    {5100, L, 100, kKindContract},      {5101, R, 60, kKindExecutedPrice},
    {5102, R, 60, kKindOrderPrice},     {5103, C, 35, kKindBidQuantity},
    {5104, C, 35, kKindAskQuantity},    {5105, L, 80, kKindAccount},
    {5107, C, 50, kKindStatus},         {5108, C, 80, kKindInputer},
    {5109, C, 80, kKindWithdrawnBy},    {5110, R, 140, kKindOrderTime},
    {5111, C, 140, kKindExecutedTime},  {5112, C, 70, kKindOrderNo},
    {5113, C, 70, kKindReferenceNo},    {5114, C, 45, kKindOrderType},
    {5115, C, 150, kKindMessage},
};

// The marker column's caption id has no text in any language.
constexpr ListColumnDef kMarkedOrderColumns[] = {
    {5888, L, 20, kKindMarker},     {4080, L, 100, kKindContract},  {4081, R, 60, kKindOrderPrice},
    {4082, R, 35, kKindBidQuantity}, {4083, R, 35, kKindAskQuantity}, {4084, C, 80, kKindAccount},
    {4085, L, 50, kKindStatus},     {4086, L, 80, kKindInputer},    {4087, L, 80, kKindClientName},
    {4088, R, 140, kKindOrderTime}, {4089, R, 70, kKindOrderNo},    {4090, L, 70, kKindOrderType},
    {4091, L, 150, kKindMessage},
};

// Differs from the marked table by lacking the marker and client name (4087) and by a narrower
// order type column. Order time is therefore column 7 here and column 9 there.
constexpr ListColumnDef kForeignListColumns[] = {
    {4080, L, 100, kKindContract},  {4081, R, 60, kKindOrderPrice},  {4082, R, 35, kKindBidQuantity},
    {4083, R, 35, kKindAskQuantity}, {4084, C, 80, kKindAccount},     {4085, L, 50, kKindStatus},
    {4086, L, 80, kKindInputer},    {4088, R, 140, kKindOrderTime},  {4089, R, 70, kKindOrderNo},
    {4090, L, 45, kKindOrderType},  {4091, L, 150, kKindMessage},
};

// Captions only; the widths come from UIMetrics by the same index. A new id here also needs a
// width for its index.
constexpr int kPositionColumnTextIds[] = {5289, 5290, 5291, 5292, 5293, 5294, 5295, 5296};

// The rows must stay in ascending index order, since FillCombo() inserts each one at its index
// into a list that is still growing.
constexpr ValueRow kTriggerPriceKinds[] = {{0, 5895, 5919, 0}, {1, 5896, 5920, 1}, {2, 5897, 5921, 2}};
// The 0 stands in the long text's place: this table has short texts only, so don't call
// AppendText() on it with longText set.
constexpr ValueRow kTriggerConditions[] = {{0, 5900, 0, 0}, {1, 5901, 0, 1}};
// Index and value run opposite ways: index 0 is value 1 and index 1 is value 0. Never use the
// combo's selection directly as the side; go through BidAskIndexToValue() and BidAskToIndex().
constexpr ValueRow kBidAskSides[] = {{0, 5898, 0, 1}, {1, 5899, 0, 0}};
constexpr ValueRow kStopKinds[] = {{0, 5907, 0, 0}, {1, 5908, 0, 1}};

// Adds to whatever the list already holds, so call it once for each list. Captions are loaded at
// this moment and don't follow a later change of language.
void SetupColumns(ColumnList& list, std::span<const ListColumnDef> columns, ColumnKindMap* kinds) {
    list.setDoubleBufferedWithInfoTips();
    int index = 0;
    for (const ListColumnDef& column : columns) {
        list.insertColumn(index, LoadLocalizedString(column.textId), column.format, column.width);
        // A map's emplace() keeps an entry that already exists, so pass an empty map; kinds left
        // from another layout would otherwise survive under the same indexes.
        if (kinds) kinds->emplace(index, column.kind);
        ++index;
    }
}

// Doesn't clear the box first, so a second call would add the rows again. Selecting comes last
// because there is nothing to select before the rows are in; the bid/ask box thus starts on value
// 1.
void FillCombo(ComboList& combo, std::span<const ValueRow> rows) {
    for (const ValueRow& row : rows) combo.insertString(row.index, LoadLocalizedString(row.textId));
    combo.setCurrentSelection(0);
}

// The caller picks notFound, which must lie outside the table's indexes to be told from a real
// match.
int ValueToIndex(std::span<const ValueRow> rows, int value, int notFound) {
    for (const ValueRow& row : rows)
        if (row.value == value) return row.index;
    return notFound;
}

// An index of -1, which a combo box without a selection reports, matches no row and gives
// notFound.
int IndexToValue(std::span<const ValueRow> rows, int index, int notFound) {
    for (const ValueRow& row : rows)
        if (row.index == index) return row.value;
    return notFound;
}

// Appends to the text and doesn't replace it, so the caller can build up a sentence. An unknown
// value leaves the text as it was.
void AppendText(std::span<const ValueRow> rows, int value, bool longText, std::wstring& text) {
    for (const ValueRow& row : rows)
        if (row.value == value) {
            text += LoadLocalizedString(longText ? row.longTextId : row.textId);
            return;
        }
}

}  // namespace

// These spans point at constants that live as long as the program, so callers may keep them
// without copying.
std::span<const ListColumnDef> LocalOrderColumns() { return kLocalOrderColumns; }
std::span<const ListColumnDef> ForeignOrderColumns() { return kForeignOrderColumns; }
std::span<const ListColumnDef> MarkedOrderColumns() { return kMarkedOrderColumns; }
std::span<const ListColumnDef> ForeignListColumns() { return kForeignListColumns; }
std::span<const int> PositionColumnTextIds() { return kPositionColumnTextIds; }

// The number in the name matches the table's 17 rows, as 15 does for the foreign layout; adding a
// row breaks that match.
void SetupOrderListColumns17(ColumnList& list, ColumnKindMap& kinds) {
    SetupColumns(list, kLocalOrderColumns, &kinds);
}
// Shares its table with SetupOrderListColumns17(), so a change to the local layout reaches both
// lists.
void SetupOrderListColumns17b(ColumnList& list, ColumnKindMap& kinds) {
    SetupColumns(list, kLocalOrderColumns, &kinds);
}
void SetupOrderListColumns15(ColumnList& list, ColumnKindMap& kinds) {
    SetupColumns(list, kForeignOrderColumns, &kinds);
}
void SetupOrderListColumnsWithMarker(ColumnList& list, ColumnKindMap& kinds) {
    SetupColumns(list, kMarkedOrderColumns, &kinds);
}
void SetupForeignOrderListColumns(ColumnList& list, ColumnKindMap& kinds) {
    SetupColumns(list, kForeignListColumns, &kinds);
}

// Records no kinds, so position columns are known by index alone, and reordering the ids affects
// any code that uses those numbers.
void SetupPositionListColumns(ColumnList& list, const UIMetrics& metrics) {
    list.setDoubleBufferedWithInfoTips();
    int index = 0;
    for (int textId : kPositionColumnTextIds) {
        list.insertColumn(index, LoadLocalizedString(textId), kColumnCentre,
                          metrics.GetPositionColumnWidth(index));
        ++index;
    }
}

std::span<const ValueRow> TriggerPriceKinds() { return kTriggerPriceKinds; }
std::span<const ValueRow> TriggerConditions() { return kTriggerConditions; }
std::span<const ValueRow> BidAskSides() { return kBidAskSides; }
std::span<const ValueRow> StopKinds() { return kStopKinds; }

void FillTriggerPriceCombo(ComboList& combo) { FillCombo(combo, kTriggerPriceKinds); }
void FillConditionCombo(ComboList& combo) { FillCombo(combo, kTriggerConditions); }
void FillBidAskCombo(ComboList& combo) { FillCombo(combo, kBidAskSides); }
void FillStopSideCombo(ComboList& combo) { FillCombo(combo, kStopKinds); }

// Kind 1 appends text 5896 here, and text 5920 in the long form below.
void TriggerPriceKindText(int value, std::wstring& text) {
    AppendText(kTriggerPriceKinds, value, false, text);
}
void TriggerPriceKindLongText(int value, std::wstring& text) {
    AppendText(kTriggerPriceKinds, value, true, text);
}
void ConditionText(int value, std::wstring& text) { AppendText(kTriggerConditions, value, false, text); }

// An unknown value gives -1, which a combo box takes as "no selection".
int TriggerPriceKindToIndex(int value) { return ValueToIndex(kTriggerPriceKinds, value, -1); }
// An index outside the table gives 255, which is none of the kinds 0 to 2.
int TriggerPriceIndexToKind(int index) { return IndexToValue(kTriggerPriceKinds, index, 255); }
int ConditionToIndex(int value) { return ValueToIndex(kTriggerConditions, value, -1); }
int ConditionIndexToValue(int index) { return IndexToValue(kTriggerConditions, index, 255); }
int StopSideIndexToValue(int index) { return IndexToValue(kStopKinds, index, 255); }
int BidAskToIndex(int value) { return ValueToIndex(kBidAskSides, value, -1); }
// Reports an unknown index as -1, whereas the other three index-to-value functions use 255, so a
// caller must test for the right one.
int BidAskIndexToValue(int index) { return IndexToValue(kBidAskSides, index, -1); }

}  // namespace dorvane::vexa::frontend
