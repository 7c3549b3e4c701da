#pragma once
#include <QFont>
#include <QRect>
#include <QWidget>

// What the information and system windows share: their dialog-unit layout and their face.
namespace dorvane::vexa::frontend::info_kit {

// Dialog units of "MS Shell Dlg" 8 at 96 dpi (base units 6 x 13) as pixels.
constexpr int DuX(int x) {
    return x * 6 / 4;
}
constexpr int DuY(int y) {
    return y * 13 / 8;
}
inline QRect Du(int x, int y, int width, int height) {
    return QRect(DuX(x), DuY(y), DuX(width), DuY(height));
}

// Page headings: COLORREF 0xAA9500 in "Arial".
inline constexpr unsigned kPageTitleColour = 0xAA9500;

// "MS Shell Dlg" 8.
QFont DialogFont();

// Marks a window that stays visible while the idle supervision hides the program.
void MarkIdleWindow(QWidget& window);
bool IsIdleWindow(const QWidget& window);

}  // namespace dorvane::vexa::frontend::info_kit
