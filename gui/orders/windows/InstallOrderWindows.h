#pragma once
// The order windows in the program: the makers of the order ticket, the amend window, the
// progress window (with the re-input of amends the main view's hub makes), the done-order
// notice and the OCO wizard; the controller's order confirmation (the progress window's
// confirmation role); and the order service as the function-key page's one-click orders.
// Called once, after the order service was made and before the settings pages are.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
class OrderActionHelper;
struct PopupWindowMakers;

// Nothing is owned; all must outlive the makers.
void InstallOrderWindows(PopupWindowMakers& makers, ApplicationController& controller,
                         AgentExecutor& executor, OrderActionHelper& helper);

}  // namespace dorvane::vexa::frontend
