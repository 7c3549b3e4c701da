#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Display metrics: one set of sizes for a 120-DPI screen (display class 1) and one for every
// other screen. Sizes are pixels; colours are 0x00BBGGRR.
namespace dorvane::vexa::frontend {

using ColorRef = std::uint32_t;

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Point {
    int x = 0;
    int y = 0;
};

// Header height, header font height, header font weight, row height, font height; 0 where a
// look gives no value.
struct ListMetrics {
    int headerHeight = 0;
    int headerFontHeight = 0;
    int headerFontWeight = 0;
    int rowHeight = 0;
    int fontHeight = 0;
};

enum class ListLook { A, B, C, D, E, F, G, H, I, J };

struct SortedListMetrics {
    int headerHeight = 0;
    int rowHeight = 0;
    int fontHeight = 0;
    int groupBandHeight = 0;
    int groupFontHeight = 0;
};

// The horizontal DPI of the primary screen; the program installs a source that asks the
// window system, tests install their own.
using ScreenDpiSource = std::function<int()>;
void SetScreenDpiSource(ScreenDpiSource source);

// The display class of a horizontal DPI: 120 -> 1, 144 -> 2, 168 -> 3, 192 -> 4, else 0.
int DisplayClassFromDpi(int logPixelsX);

class UIMetrics {
public:
    // Reads the screen's DPI from the installed source (96 when none) once.
    void DetectDisplayClass();
    int GetDisplayClass() const { return displayClass_; }
    void SetDisplayClass(int displayClass) { displayClass_ = displayClass; }

    ColorRef GetLightYellow() const { return 0xC0FFFF; }
    ColorRef GetLightRed() const { return 0xC0C0FF; }
    void GetFontFace(std::wstring& face) const { face = L"Tahoma"; }
    int GetDialogFontHeight() const;
    int GetFontHeight() const;
    int GetFontHeightBySize(bool large) const;
    void GetDefaultMainRect(Point topLeft, Rect& rect) const;
    int GetColumnWidthBy7(const Rect& rect, int column) const;
    int GetColumnWidthBy10(const Rect& rect, int column, bool flag) const;
    int GetColumnWidthBy10Wide(const Rect& rect, bool flag) const;
    int GetColumnWidthBy10Narrow(const Rect& rect, int column) const;
    int GetColumnWidthBy6(const Rect& rect) const;
    int GetColumnWidthByKind(const Rect& rect, int kind) const;
    // Columns 0 to 7; any other index gives 0.
    int GetPositionColumnWidth(int column) const;
    int GetZero() const { return 0; }
    ListMetrics GetListMetrics(ListLook look) const;
    // Row height of the grids (23 / 19).
    int GetGridMetrics() const;
    // Kind 1, or kinds 2-3 (any kind other than 1).
    SortedListMetrics GetSortedListMetrics(int kind) const;

private:
    bool large() const { return displayClass_ == 1; }
    int displayClass_ = 0;
};

}  // namespace dorvane::vexa::frontend
