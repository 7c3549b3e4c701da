#pragma once
#include <QRect>
#include <QWidget>
#include <functional>

// The one place the program learns of this folder's windows: the "Alert + SO" tab page and the
// popups the controller opens (margin-call list and details, margin table and calculator, the
// last two from the navigator's margin buttons).
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
struct PopupWindowMakers;

// The same shape as the main view's tab-page makers.
using AlertPageMaker = std::function<QWidget*(const QRect& rect, QWidget* parent)>;

// Fills the tab's maker (left alone when already set) and this folder's popup makers. The
// controller and the executor outlive every window made.
void InstallAlertWindows(AlertPageMaker& alertTab, PopupWindowMakers& popups,
                         ApplicationController& controller, AgentExecutor& executor);

}  // namespace dorvane::vexa::frontend
