/*
 * Moves the number in an edit field up or down by one step and writes it back with the caret at
 * the end and the focus set. The step functions return true even when they leave the field alone.
 */
#include "gui/common/EditSteppers.h"

#include <climits>

#include "api/util/TextParse.h"
#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {
namespace {

void WriteDouble(EditField& edit, double value) {
    edit.setText(FormatOptionalDouble(value, true));
    edit.placeCaretAtEndAndFocus();
}

void WriteInt(EditField& edit, long long value) {
    // Callers add in long long, so a step up from INT_MAX does not overflow and is brought back to
    // INT_MAX here.
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    edit.setText(FormatOptionalInt(static_cast<int>(value), true));
    edit.placeCaretAtEndAndFocus();
}

}  // namespace

bool StepPriceEdit(EditField& edit, const ContractView* contract, bool up) {
    OptionalDouble value = ParseOptionalDouble(edit.text());
    if (!contract) return true;
    OptionalDouble step = contract->getPriceStep();
    if (!step) return true;
    // Text that yields no value counts as 0, so a step of 0.5 downwards writes -0.5; no lower
    // limit applies.
    WriteDouble(edit, value.value_or(0.0) + (up ? *step : -*step));
    return true;
}

bool StepDoubleEdit(EditField& edit, double step, bool up) {
    OptionalDouble value = ParseOptionalDouble(edit.text());
    WriteDouble(edit, value.value_or(0.0) + (up ? step : -step));
    return true;
}

bool StepQuantityEdit(EditField& edit, bool up) {
    long long next = static_cast<long long>(ParseOptionalInt(edit.text()).value_or(0)) + (up ? 1 : -1);
    // The floor is 1: an empty field gives 1 in either direction, since 0 - 1 is raised to 1.
    WriteInt(edit, next < 1 ? 1 : next);
    return true;
}

bool StepIntEditClamped(EditField& edit, int min, int max, bool up) {
    OptionalInt value = ParseOptionalInt(edit.text());
    if (!value) return true;
    long long next = static_cast<long long>(*value) + (up ? 1 : -1);
    // The maximum is applied last and wins if the limits cross. With limits 1 to 10, stepping up
    // from 15 gives 16 and then 10.
    if (next < min) next = min;
    if (next > max) next = max;
    WriteInt(edit, next);
    return true;
}

bool StepNonNegativeEdit(EditField& edit, bool up) {
    OptionalInt value = ParseOptionalInt(edit.text());
    if (!value) return true;
    long long next = static_cast<long long>(*value) + (up ? 1 : -1);
    WriteInt(edit, next < 0 ? 0 : next);
    return true;
}

OptionalDouble ReadEditDouble(const EditField& edit) {
    return ParseOptionalDouble(api::TrimText(edit.text()));
}

OptionalInt ReadEditInt(const EditField& edit) {
    return ParseOptionalInt(api::TrimText(edit.text()));
}

}  // namespace dorvane::vexa::frontend
