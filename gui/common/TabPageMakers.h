#pragma once
#include <array>
#include <functional>

#include "gui/common/EventBridge.h"

class QRect;
class QWidget;

// What the folders that offer the main view's pages need of its tab controls: the makers they
// fill and the window handle a page names on its widget.
namespace dorvane::vexa::frontend {

inline constexpr int kMainTabCount = 12;
inline constexpr int kStopLimitTab = 8;

// Creates a page as a hidden child of `parent` filling `rect`; returns it (owned by `parent`).
using TabPageMaker = std::function<QWidget*(const QRect& rect, QWidget* parent)>;
struct TabPageMakers {
    std::array<TabPageMaker, kMainTabCount> pages;
    // The local panel's maker is told whether the user may approve ("Need Approval").
    std::function<QWidget*(const QRect& rect, QWidget* parent, bool approval)> localPanel;
    TabPageMaker foreignPanel;
};

// A page that takes the container's notices (shown, hidden, the loaded contract) names its
// window handle on its widget; a page without one is only shown and hidden.
void SetPageHandle(QWidget& page, WindowHandle handle);
WindowHandle PageHandle(const QWidget& page);

}  // namespace dorvane::vexa::frontend
