/*
 * Checks the cutting of text records into fields, with either the three-character separator ~:~ or
 * a comma. The helpers Tilde and Comma run one split and return the fields with the position it
 * reports. That position has a different meaning in the two formats, which the tables pin down
 * case by case. The finders below them are tested directly at the edges of the given length.
 */
#include "gui/common/RecordTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dorvane::vexa::frontend;
using Fields = std::vector<std::wstring>;

struct Cut {
    Fields fields;
    int result;
};

// SplitTildeRecord takes the skip before the count, the reverse of this helper; both are int, so a
// swap would still compile.
Cut Tilde(int count, const std::wstring& text, int skip = 0) {
    Cut cut;
    cut.result = SplitTildeRecord(skip, count, text.data(), static_cast<int>(text.size()), cut.fields);
    return cut;
}

Cut Comma(int count, const std::wstring& text) {
    Cut cut;
    cut.result = SplitCommaRecord(count, text.data(), static_cast<int>(text.size()), cut.fields);
    return cut;
}

// Each field needs its closing separator, so the result is the position just after the last one
// used. When c is not closed, no fields are returned, yet the result is 8, the position after b's
// separator. In x~~:~y the separator starts at the second tilde, so the first stays in the field.
TEST(RecordTokenizer, TildeRecords) {
    struct Case {
        int count;
        const wchar_t* text;
        Fields fields;
        int result;
    } cases[] = {
        {3, L"a~:~b~:~c~:~", {L"a", L"b", L"c"}, 12},
        {3, L"a~:~b~:~c", {}, 8},
        {2, L"~:~~:~", {L"", L""}, 6},
        {2, L"x~~:~y~:~", {L"x~", L"y"}, 9},
        {2, L"p~:~q~:~r~:~s~:~", {L"p", L"q"}, 8},
        {1, L"a~:", {}, 0},
        {1, L"", {}, 0},
        {2, L" a ~:~ b ~:~", {L" a ", L" b "}, 12},
        {0, L"a~:~", {}, 0},   // a count outside 1..50 is refused
        {51, L"a~:~", {}, 0},
    };
    for (const Case& c : cases) {
        Cut cut = Tilde(c.count, c.text);
        EXPECT_EQ(cut.fields, c.fields) << c.count;
        EXPECT_EQ(cut.result, c.result) << c.count;
    }
    // Cutting again from the returned position gives the next record.
    std::wstring text = L"p~:~q~:~r~:~s~:~";
    Cut next = Tilde(2, text.substr(8));
    EXPECT_EQ(next.fields, (Fields{L"r", L"s"}));
    // Skipped fields are passed over.
    EXPECT_EQ(Tilde(1, L"a~:~b~:~", 1).fields, (Fields{L"b"}));
}

// The last field needs no closing comma, and the result is the position after the last comma read:
// 4 for both 120,45 and 1,2,3. With too few commas no fields come back, while an empty text still
// holds one empty field.
TEST(RecordTokenizer, CommaRecords) {
    struct Case {
        int count;
        const wchar_t* text;
        Fields fields;
        int result;
    } cases[] = {
        {2, L"120,45", {L"120", L"45"}, 4},
        {2, L"1,2,3", {L"1", L"2"}, 4},
        {2, L"5", {}, 0},
        {2, L"7,", {L"7", L""}, 2},
        {1, L"", {L""}, 0},
        {2, L" 1 ,2", {L" 1 ", L"2"}, 4},
        {3, L",,", {L"", L"", L""}, 2},
    };
    for (const Case& c : cases) {
        Cut cut = Comma(c.count, c.text);
        EXPECT_EQ(cut.fields, c.fields) << c.count << " " << c.result;
        EXPECT_EQ(cut.result, c.result) << c.count;
    }
}

TEST(RecordTokenizer, FindersStayInsideTheLength) {
    const wchar_t text[] = L"a~~:~b;c,d~:~";
    // Positions count from the start of the text, not from where the search starts. The separator
    // at 10 fills 10 to 12, so it needs a length of 13.
    EXPECT_EQ(FindTildeSeparator(text, 0, 13), 2);
    EXPECT_EQ(FindTildeSeparator(text, 3, 13), 10);
    EXPECT_EQ(FindTildeSeparator(text, 3, 12), -1);  // would end past the length
    EXPECT_EQ(FindSemicolon(text, 0, 13), 6);
    EXPECT_EQ(FindComma(text, 0, 8), -1);
    EXPECT_EQ(FindComma(text, 0, 9), 8);
    std::wstring out = L"old";
    const int starts[] = {0, 3};
    // A refused call also empties the output, so the old text does not survive.
    EXPECT_FALSE(ExtractField(text, 5, starts, 2, 2, 1, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
