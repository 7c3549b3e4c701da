/*
 * Turns the screen's DPI into one of two size sets and answers size queries from it.
 * DetectDisplayClass asks the installed source and stores a display class; getters that depend on
 * the screen only test whether that class is 1, so classes 2 to 4 get the same sizes as class 0.
 * Column widths are shares of a rectangle's width in integer division, corrected by a few pixels.
 * Until a class is detected or set, the standard sizes apply.
 */
#include "gui/controls/UIMetrics.h"

#include <utility>

namespace dorvane::vexa::frontend {
namespace {

// A function-local static is built on first use, so a source can be installed even while other
// globals are still being initialised.
ScreenDpiSource& DpiSource() {
    static ScreenDpiSource source;
    return source;
}

int Width(const Rect& rect) { return rect.right - rect.left; }

// Each look: class-1 values, then the standard ones.
struct LookRow {
    ListLook look;
    ListMetrics large;
    ListMetrics standard;
};
// Found by the look field, not by position. The numbers follow the order of ListMetrics: look A
// has rows 26 high in class 1 and 20 otherwise.
constexpr LookRow kLooks[] = {
    {ListLook::A, {22, 22, 500, 26, 24}, {18, 18, 600, 20, 19}},
    {ListLook::B, {22, 22, 200, 26, 24}, {18, 18, 600, 21, 19}},
    {ListLook::C, {20, 20, 200, 22, 17}, {16, 15, 300, 18, 15}},
    {ListLook::D, {20, 20, 200, 22, 17}, {16, 15, 300, 17, 15}},
    {ListLook::E, {20, 20, 200, 20, 16}, {16, 15, 100, 16, 13}},
    {ListLook::F, {19, 19, 200, 19, 19}, {16, 16, 300, 16, 16}},
    {ListLook::G, {0, 0, 0, 23, 20}, {0, 0, 0, 19, 17}},
    {ListLook::H, {20, 17, 0, 17, 17}, {17, 15, 0, 15, 15}},
    {ListLook::I, {20, 20, 0, 19, 17}, {17, 17, 0, 17, 16}},
    {ListLook::J, {23, 22, 0, 23, 21}, {19, 17, 0, 19, 15}},
};

constexpr int kPositionWidthsLarge[8] = {85, 35, 35, 35, 80, 80, 88, 88};
constexpr int kPositionWidths[8] = {70, 35, 35, 35, 68, 68, 70, 70};

}  // namespace

void SetScreenDpiSource(ScreenDpiSource source) { DpiSource() = std::move(source); }

// Only exact matches count: 110 or 216 gives 0, just as 96 does.
int DisplayClassFromDpi(int logPixelsX) {
    switch (logPixelsX) {
    case 120: return 1;
    case 144: return 2;
    case 168: return 3;
    case 192: return 4;
    default: return 0;
    }
}

void UIMetrics::DetectDisplayClass() {
    // Calling an empty std::function throws, hence the test; the first parentheses fetch the
    // source, the second call it.
    displayClass_ = DisplayClassFromDpi(DpiSource() ? DpiSource()() : 96);
}

int UIMetrics::GetDialogFontHeight() const { return large() ? 19 : 15; }
int UIMetrics::GetFontHeight() const { return large() ? 21 : 18; }
int UIMetrics::GetFontHeightBySize(bool big) const {
    return big ? (large() ? 21 : 17) : (large() ? 15 : 14);
}

void UIMetrics::GetDefaultMainRect(Point topLeft, Rect& rect) const {
    rect.left = topLeft.x;
    rect.top = topLeft.y;
    rect.right = topLeft.x + (large() ? 1200 : 1024);
    rect.bottom = topLeft.y + (large() ? 945 : 770);
}

int UIMetrics::GetColumnWidthBy7(const Rect& rect, int column) const {
    return column <= 5 ? Width(rect) / 7 : Width(rect) / 7 - 2;
}

// For a width of 1005 the share is 100: without the flag columns 4 and 5 get 101; with it columns
// 1 to 8 get 100 and the others 99.
int UIMetrics::GetColumnWidthBy10(const Rect& rect, int column, bool flag) const {
    const int w = Width(rect) / 10;
    if (!flag) return column == 4 || column == 5 ? w + 1 : w;
    return column >= 1 && column <= 8 ? w : w - 1;
}

int UIMetrics::GetColumnWidthBy10Wide(const Rect& rect, bool flag) const {
    const int w = Width(rect) / 10;
    if (flag) return w - 8;
    return large() ? w + 1 : w + 10;
}

// Column 9 is narrower than the rest: at a width of 1000 it gets 83 in class 1 and 85 otherwise,
// the others 94.
int UIMetrics::GetColumnWidthBy10Narrow(const Rect& rect, int column) const {
    const int w = Width(rect) / 10;
    if (column != 9) return w - 6;
    return large() ? w - 17 : w - 15;
}

int UIMetrics::GetColumnWidthBy6(const Rect& rect) const {
    return large() ? Width(rect) / 6 - 1 : Width(rect) / 6;
}

int UIMetrics::GetColumnWidthByKind(const Rect& rect, int kind) const {
    switch (kind) {
    case 3: return Width(rect) / 4;
    case 4: return Width(rect) / 7;
    case 5: return Width(rect) / 10 + 3;
    default: return Width(rect) / 6;
    }
}

int UIMetrics::GetPositionColumnWidth(int column) const {
    if (column < 0 || column > 7) return 0;
    return large() ? kPositionWidthsLarge[column] : kPositionWidths[column];
}

ListMetrics UIMetrics::GetListMetrics(ListLook look) const {
    for (const LookRow& row : kLooks)
        if (row.look == look) return large() ? row.large : row.standard;
    return {};
}

int UIMetrics::GetGridMetrics() const { return large() ? 23 : 19; }

SortedListMetrics UIMetrics::GetSortedListMetrics(int kind) const {
    if (kind == 1)
        return large() ? SortedListMetrics{20, 23, 18, 20, 16} : SortedListMetrics{17, 18, 16, 20, 16};
    return large() ? SortedListMetrics{19, 23, 18, 20, 18} : SortedListMetrics{15, 15, 15, 20, 14};
}

}  // namespace dorvane::vexa::frontend
