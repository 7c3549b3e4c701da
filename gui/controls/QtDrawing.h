#pragma once
#include <QColor>
#include <QFont>
#include <QPen>
#include <QRect>
#include <QString>
#include <string>

#include "gui/controls/UIMetrics.h"

class QPainter;

// The one place where the controls' Windows-shaped drawing values become Qt values: colours
// (0x00BBGGRR), fonts (face, pixel height, weight), line styles and DrawText flag sets.
namespace dorvane::vexa::frontend {

enum class LineStyle { Solid, Dot };

QColor ToQColor(ColorRef color);
QRect ToQRect(const Rect& rect);
Rect FromQRect(const QRect& rect);

// A face the program names that Linux lacks becomes an installed family of the same widths
// (case-insensitive); other faces pass through unchanged.
QString MapFontFamily(const std::wstring& face);
// Makes the substitute families that fontconfig does not list known to Qt; once the Qt
// application exists (ToQFont calls it), before any other font is chosen by family.
void LoadSubstituteFonts();
// Height as CreateFontW takes it: negative = character height, positive = cell height
// (character height plus internal leading), 0 = the default size. Weight 100-900; 0 = normal.
QFont ToQFont(const std::wstring& face, int height, int weight);
QPen ToQPen(LineStyle style, int width, ColorRef color);
// DrawText flags (left 0, centre 1, right 2, vcentre 4, bottom 8, word break 0x10, single
// line 0x20, no prefix 0x800) as QPainter::drawText flags. Vertical placement needs the
// single-line flag, as with DrawText; without "no prefix" an '&' marks a mnemonic.
int ToQtTextFlags(int drawTextFormat);

// A raised push-button face (light upper-left, dark lower-right edges on the button colour).
void DrawPushButtonFrame(QPainter& painter, const QRect& rect);

inline constexpr ColorRef kButtonFace = 0xF0F0F0;

}  // namespace dorvane::vexa::frontend
