#pragma once
#include <string>

#include "gui/common/EntityViews.h"
#include "gui/common/NumberText.h"

// Up-down steppers and readers of number fields. The field is reached through a small
// interface so the rules run without a window.
namespace dorvane::vexa::frontend {

class EditField {
public:
    virtual ~EditField() = default;
    virtual std::wstring text() const = 0;
    virtual void setText(const std::wstring& text) = 0;
    // Caret at the end, nothing selected, scrolled into view, focus on the field.
    virtual void placeCaretAtEndAndFocus() = 0;
};

// ± the contract's price step, no limits; unparsable text counts as 0. A null contract, or
// one without a price step, leaves the field alone. Always true.
bool StepPriceEdit(EditField& edit, const ContractView* contract, bool up);
// ± step, no limits; unparsable text counts as 0.
bool StepDoubleEdit(EditField& edit, double step, bool up);
// ± 1, at least 1; unparsable text counts as 0.
bool StepQuantityEdit(EditField& edit, bool up);
// ± 1 within [min, max]; unparsable text leaves the field alone.
bool StepIntEditClamped(EditField& edit, int min, int max, bool up);
// ± 1, at least 0; unparsable text leaves the field alone.
bool StepNonNegativeEdit(EditField& edit, bool up);

// The field's text trimmed at both ends and parsed.
OptionalDouble ReadEditDouble(const EditField& edit);
OptionalInt ReadEditInt(const EditField& edit);

}  // namespace dorvane::vexa::frontend
