#pragma once
#include <QLabel>
#include <QRect>
#include <QString>
#include <string>

#include "gui/common/EntityViews.h"
#include "gui/common/EventBridge.h"
#include "gui/common/LocalizedText.h"
#include "gui/controls/UIMetrics.h"

// What the foreign pages share of their look: the titles and captions drawn in "Arial", the
// dialog-unit layout of their templates, and the quick look-ups of their lists.
namespace dorvane::vexa::frontend::foreign_kit {

// Page titles: 0xAA9500.
inline constexpr ColorRef kTitleColour = 0xAA9500;
// Alternate list rows.
inline constexpr ColorRef kOddRowColour = 0xB3E4FF;
inline constexpr ColorRef kEvenRowColour = 0xFFFFFF;

// A label in "Arial" of cell height `height` and `weight` in `colour`; `background` when given
// fills it.
QLabel* ArialLabel(int controlId, const QString& text, int height, int weight, ColorRef colour,
                   QWidget* parent, const ColorRef* background = nullptr);
void SetLabelBackground(QLabel& label, const ColorRef* background);

// The rectangle of a control placed in dialog units.
QRect Du(int x, int y, int width, int height);

// The list's window rectangle as the column-width helpers take it.
Rect WindowRect(const QWidget& list);

// One column of a list: its caption, format and width (a base width plus this).
struct ColumnDef {
    int textId;
    int format;
    int widthAdd;
};
// Inserts the columns, each `w` plus its add wide (a list or a grid).
template <typename List, std::size_t N>
void InsertColumns(List& list, const ColumnDef (&columns)[N], int w) {
    for (std::size_t col = 0; col < N; ++col)
        list.InsertColumn(static_cast<int>(col), LoadLocalizedString(columns[col].textId),
                          columns[col].format, w + columns[col].widthAdd);
}

// The messages of a page that shows quotes: the price updates to its rules, and the tab's
// shown and hidden notices to their price set (a hidden page holds the changes).
template <typename Rules>
void OnQuotePageMessage(Rules& rules, unsigned message, WParam wParam) {
    if (message == WM_VEXA_PRICE_UPDATE && wParam != 0)
        rules.OnPriceUpdate(*reinterpret_cast<const PriceUpdateView*>(wParam));
    else if (message == WM_VEXA_PAGE_SHOWN || message == WM_VEXA_PAGE_HIDDEN)
        rules.SetShown(message == WM_VEXA_PAGE_SHOWN);
}

}  // namespace dorvane::vexa::frontend::foreign_kit
