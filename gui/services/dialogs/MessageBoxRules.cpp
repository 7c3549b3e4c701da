/*
 * Computes, without touching any widget, where a message box's parts go once its text outgrows it.
 */
#include "gui/services/dialogs/MessageBoxRules.h"

namespace dorvane::vexa::frontend {

namespace {
constexpr int kTextMargin = 10;
constexpr int kButtonGap = 30;
constexpr int kConfirmButtonY = 92;
constexpr int kInfoButtonY = 70;

BoxWidening Widening(int textWidth, int boxWidth) {
    BoxWidening w;
    const int needed = textWidth + kTextMargin;
    // A text of 290 in a box of 300 needs exactly 300, so nothing moves.
    if (needed <= boxWidth) return w;
    w.widen = true;
    w.width = needed;
    w.labelWidth = textWidth;
    return w;
}
}  // namespace

BoxWidening ConfirmBoxWidening(int textWidth, int boxWidth, int yesWidth) {
    BoxWidening w = Widening(textWidth, boxWidth);
    if (!w.widen) return w;
    // With text 390 and "Yes" 80 wide, the box becomes 400: "Yes" spans 90 to 170 and "No" starts
    // at 230.
    w.firstButtonX = w.width / 2 - yesWidth - kButtonGap;
    w.secondButtonX = w.width / 2 + kButtonGap;
    w.buttonY = kConfirmButtonY;
    return w;
}

BoxWidening InfoBoxWidening(int textWidth, int boxWidth, int okWidth) {
    BoxWidening w = Widening(textWidth, boxWidth);
    if (!w.widen) return w;
    w.firstButtonX = w.width / 2 - okWidth / 2;
    w.buttonY = kInfoButtonY;
    return w;
}

}  // namespace dorvane::vexa::frontend
