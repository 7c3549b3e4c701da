/*
 * Drives the up and down steppers of numeric edit fields through tables of before and after texts,
 * and checks the readers that turn field text into numbers. Each table row gets a new fake field,
 * which also records whether the stepper wrote to it and moved the focus there. The tables fix the
 * limits, the handling of text that is no number, and the cases where a field has to be left
 * alone.
 */
#include "gui/common/EditSteppers.h"

#include <gtest/gtest.h>

#include "Fakes.h"

namespace {

using namespace dorvane::vexa::frontend;

// Counts writes as well as keeping the text, because a stepper that rewrites the same value can't
// be told from one that did nothing by the text alone.
struct FakeEdit : EditField {
    std::wstring value;
    int writes = 0;
    bool focused = false;
    explicit FakeEdit(std::wstring v) : value(std::move(v)) {}
    std::wstring text() const override { return value; }
    void setText(const std::wstring& t) override {
        value = t;
        ++writes;
    }
    void placeCaretAtEndAndFocus() override { focused = true; }
};

// Field text before, direction, text after ("=" when the field must be left alone).
struct StepCase {
    const wchar_t* before;
    bool up;
    const wchar_t* after;
};

// A changed field must be written exactly once and then focused; an untouched one must get
// neither. A clamped step such as "1" down to "1" still counts as changed, so its row spells out
// "1" and not "=".
void Check(const std::vector<StepCase>& cases, const std::function<void(FakeEdit&, bool)>& step,
           const char* name) {
    for (const StepCase& c : cases) {
        FakeEdit edit(c.before);
        step(edit, c.up);
        const bool untouched = std::wstring(c.after) == L"=";
        EXPECT_EQ(edit.value, untouched ? std::wstring(c.before) : std::wstring(c.after))
            << name << " on '" << std::string(c.before, c.before + wcslen(c.before)) << "'";
        EXPECT_EQ(edit.writes, untouched ? 0 : 1) << name;
        EXPECT_EQ(edit.focused, !untouched) << name;
    }
}

// The three steppers differ on bad input and limits. Quantity turns "12 " into 1, since the
// trailing blank stops it reading as 12, while the clamped stepper leaves "abc" alone. Clamping
// follows the step: 500 down is 499, then 120; -5 up is -4, then 0.
TEST(EditSteppers, QuantityClampedAndNonNegative) {
    Check({{L"", true, L"1"}, {L"", false, L"1"}, {L"5", true, L"6"}, {L"5", false, L"4"},
           {L"1", false, L"1"}, {L"12 ", true, L"1"}, {L" 7", true, L"8"}},
          [](FakeEdit& e, bool up) { StepQuantityEdit(e, up); }, "quantity");
    Check({{L"120", true, L"120"}, {L"0", true, L"1"}, {L"abc", true, L"="}, {L"50", false, L"49"},
           {L"1", false, L"1"}, {L"500", false, L"120"}},
          [](FakeEdit& e, bool up) { StepIntEditClamped(e, 1, 120, up); }, "clamped");
    Check({{L"0", false, L"0"}, {L"0", true, L"1"}, {L"", true, L"="}, {L"-5", true, L"0"}},
          [](FakeEdit& e, bool up) { StepNonNegativeEdit(e, up); }, "non-negative");
    // Adding one to the largest int would overflow, so the value must stay where it is.
    Check({{L"2147483647", true, L"2147483647"}},
          [](FakeEdit& e, bool up) { StepQuantityEdit(e, up); }, "quantity at the int limit");
}

// Text that is no number counts as zero here, so "abc" up with step 1 gives 1, and prices may go
// below zero.
TEST(EditSteppers, PricesAndDoubles) {
    vexa_test::FakeContract contract;
    contract.priceStep = 1;
    Check({{L"25000", true, L"25001"}, {L"", false, L"-1"}, {L"abc", true, L"1"}},
          [&](FakeEdit& e, bool up) { StepPriceEdit(e, &contract, up); }, "price step 1");
    vexa_test::FakeContract fine;
    // The result must print as 0.0996 and 0, without the tail of digits that binary fractions such
    // as 0.0001 can leave after adding.
    fine.priceStep = 0.0001;
    Check({{L"0.0995", true, L"0.0996"}, {L"0.0001", false, L"0"}},
          [&](FakeEdit& e, bool up) { StepPriceEdit(e, &fine, up); }, "price step 0.0001");
    // A contract whose price step is unset is treated like a null contract: there is nothing to
    // step by, so the field is neither written nor focused.
    vexa_test::FakeContract noStep;
    Check({{L"100", true, L"="}}, [&](FakeEdit& e, bool up) { StepPriceEdit(e, &noStep, up); },
          "no price step");
    Check({{L"100", true, L"="}}, [](FakeEdit& e, bool up) { StepPriceEdit(e, nullptr, up); },
          "no contract");
    Check({{L"1.5", false, L"1"}, {L"1", true, L"1.5"}, {L"", false, L"-0.5"}},
          [](FakeEdit& e, bool up) { StepDoubleEdit(e, 0.5, up); }, "double");
}

// Blanks and tabs around the number are dropped, but a blank inside it, as in "1 2", makes the
// whole text no number.
TEST(EditSteppers, Readers) {
    EXPECT_EQ(ReadEditInt(FakeEdit(L"  12  ")), 12);
    EXPECT_EQ(ReadEditInt(FakeEdit(L"")), std::nullopt);
    EXPECT_EQ(ReadEditInt(FakeEdit(L"1 2")), std::nullopt);
    EXPECT_EQ(ReadEditDouble(FakeEdit(L"\t2.5 ")), 2.5);
    EXPECT_EQ(ReadEditDouble(FakeEdit(L"x")), std::nullopt);
}

}  // namespace
