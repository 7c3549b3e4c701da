#pragma once
#include <span>
#include <string>
#include <unordered_map>

#include "gui/controls/ColumnFormats.h"

// The order and position column tables and the value tables of the alert, stored-order and
// stop-limit forms.
namespace dorvane::vexa::frontend {

class UIMetrics;

struct ListColumnDef {
    int textId;
    int format;
    int width;
    int kind;  // OrderColumnKind
};

// The order field a column shows and sorts by.
enum OrderColumnKind : int {
    kKindMarker = 0,
    kKindContract = 1,
    kKindOrderPrice = 2,
    kKindBidQuantity = 3,
    kKindAskQuantity = 4,
    kKindAccount = 5,
    kKindStatus = 6,
    kKindInputer = 7,
    kKindOrderTime = 8,
    kKindOrderNo = 9,
    kKindOrderType = 10,
    kKindMessage = 11,
    kKindExecutedPrice = 12,
    kKindWithdrawnBy = 13,
    kKindExecutedTime = 14,
    kKindReferenceNo = 15,
    kKindClientName = 16,
};

using ColumnKindMap = std::unordered_map<int, int>;

std::span<const ListColumnDef> LocalOrderColumns();    // 17 columns
std::span<const ListColumnDef> ForeignOrderColumns();  // 15 columns
std::span<const ListColumnDef> MarkedOrderColumns();   // 13 columns, local working lists
std::span<const ListColumnDef> ForeignListColumns();   // 11 columns, foreign working lists
std::span<const int> PositionColumnTextIds();          // 8 captions, widths from the metrics

// The list control as the column set-up sees it.
class ColumnList {
public:
    virtual ~ColumnList() = default;
    // Replaces the extended style by double buffering and info tips, clearing every other.
    virtual void setDoubleBufferedWithInfoTips() = 0;
    virtual void insertColumn(int index, const std::wstring& caption, int format, int width) = 0;
};

// Insert the columns (captions in the display language) and record each column's kind in
// `kinds`; an index already in the map keeps its first kind.
void SetupOrderListColumns17(ColumnList& list, ColumnKindMap& kinds);
void SetupOrderListColumns17b(ColumnList& list, ColumnKindMap& kinds);
void SetupOrderListColumns15(ColumnList& list, ColumnKindMap& kinds);
void SetupOrderListColumnsWithMarker(ColumnList& list, ColumnKindMap& kinds);
void SetupForeignOrderListColumns(ColumnList& list, ColumnKindMap& kinds);
void SetupPositionListColumns(ColumnList& list, const UIMetrics& metrics);

// The value tables: combo index, text id(s), stored value.
struct ValueRow {
    int index;
    int textId;
    int longTextId;  // 0 when the table has no long text
    int value;
};
std::span<const ValueRow> TriggerPriceKinds();
std::span<const ValueRow> TriggerConditions();
std::span<const ValueRow> BidAskSides();
std::span<const ValueRow> StopKinds();

// A combo box as the fillers see it.
class ComboList {
public:
    virtual ~ComboList() = default;
    virtual void insertString(int index, const std::wstring& text) = 0;
    virtual void setCurrentSelection(int index) = 0;
};
void FillTriggerPriceCombo(ComboList& combo);
void FillConditionCombo(ComboList& combo);
void FillBidAskCombo(ComboList& combo);
void FillStopSideCombo(ComboList& combo);

// Append the row's localized text to `text`; an unknown value appends nothing.
void TriggerPriceKindText(int value, std::wstring& text);
void TriggerPriceKindLongText(int value, std::wstring& text);
void ConditionText(int value, std::wstring& text);

int TriggerPriceKindToIndex(int value);  // -1 when not found
int TriggerPriceIndexToKind(int index);  // 255 when not found
int ConditionToIndex(int value);         // -1
int ConditionIndexToValue(int index);    // 255
int StopSideIndexToValue(int index);     // 255
int BidAskToIndex(int value);            // -1
int BidAskIndexToValue(int index);       // -1

}  // namespace dorvane::vexa::frontend
