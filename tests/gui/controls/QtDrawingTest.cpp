// The Windows-shaped drawing values as Qt takes them.
#include <gtest/gtest.h>

#include "QtTestApp.h"

namespace {

using namespace dorvane::vexa::frontend;

TEST(QtDrawing, ColoursAreBlueGreenRed) {
    EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ToQColor(0xFEDFA0), QColor(0xA0, 0xDF, 0xFE));
}

TEST(QtDrawing, DrawTextFlags) {
    struct Case {
        int format;
        int flags;
    };
    const int mnemonic = Qt::TextShowMnemonic;
    const Case cases[] = {
        {0x2A, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine | mnemonic},  // 42
        {0x21, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | mnemonic},   // 33
        // Both vertical flags: centring wins.
        {0x82D, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine},  // 2093
        // Vertical placement needs the single-line flag.
        {0x0D, Qt::AlignHCenter | Qt::AlignTop | mnemonic},  // 13
        {0x10, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | mnemonic},
        {0x2E, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic},  // 46
    };
    for (const Case& c : cases) EXPECT_EQ(ToQtTextFlags(c.format), c.flags) << c.format;
}

TEST(QtDrawing, FontsAndFaces) {
    vexa_test::TestApp();
    EXPECT_EQ(MapFontFamily(L"tahoma"), QString("DejaVu Sans"));
    EXPECT_EQ(MapFontFamily(L"PMingLiU"), QString("Noto Sans CJK TC"));
    EXPECT_EQ(MapFontFamily(L"Some Face"), QString("Some Face"));
    const QFont character = ToQFont(L"Tahoma", -12, 700);
    EXPECT_EQ(character.pixelSize(), 12);
    EXPECT_EQ(character.weight(), QFont::Bold);
    EXPECT_EQ(ToQFont(L"Tahoma", 16, 0).pixelSize(), 14);  // a cell height holds the leading
    EXPECT_EQ(ToQFont(L"Tahoma", 16, 0).weight(), QFont::Normal);
    EXPECT_EQ(ToQPen(LineStyle::Dot, 1, 0).style(), Qt::DotLine);
}

}  // namespace
