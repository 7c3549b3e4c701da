#pragma once
// Finds the captions a window cuts: labels, check boxes, radio buttons, buttons and group box
// titles whose text is wider, in the widget's own font, than the room the widget gives it.
#include <string>
#include <vector>

class QWidget;

namespace vexa_test {

struct CutCaption {
    std::string window;
    std::string control;  // the control id (object name), else the widget's class
    std::string text;
    int needed = 0;  // pixels the text takes
    int room = 0;    // pixels the widget gives it
};

// Every cut caption in `top` and the widgets under it that show when it shows: the pages of tab
// and stacked widgets count whichever is current, widgets hidden on purpose do not. `top` is
// shown (offscreen) for its layouts to place the widgets, and hidden again if it was hidden.
std::vector<CutCaption> CutCaptions(QWidget& top, const std::string& window);

// One line per cut caption, for a test's failure message.
std::string Describe(const std::vector<CutCaption>& cut);

}  // namespace vexa_test
