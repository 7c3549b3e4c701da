#pragma once

// How the confirmation and information boxes widen to a text that does not fit: the box and
// its white panel become the text's width plus 10, the text label the text's width, and the
// buttons move about the new centre. Sizes are pixels in the box's client coordinates.
namespace dorvane::vexa::frontend {

struct BoxWidening {
    bool widen = false;  // false: nothing moves
    int width = 0;       // the box and the panel
    int labelWidth = 0;
    int firstButtonX = 0;   // "Yes" or "OK"
    int secondButtonX = 0;  // "No" (confirmation box only)
    int buttonY = 0;
};

// `textWidth` is the measured text; `boxWidth` the box's current width; `yesWidth` the width
// of its "Yes" button.
BoxWidening ConfirmBoxWidening(int textWidth, int boxWidth, int yesWidth);
BoxWidening InfoBoxWidening(int textWidth, int boxWidth, int okWidth);

}  // namespace dorvane::vexa::frontend
