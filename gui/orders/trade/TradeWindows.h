#pragma once

// The one step that puts the trade windows and the navigator into the program: it fills the
// controller's makers for the quick-trade, fast-trade, accumulate-trade and navigator popups.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
class OrderActionHelper;
struct PopupWindowMakers;

// Neither the controller nor the executor is owned; both outlive every window made. `helper`
// (may be null: OrderActionHelper::Instance at the time of each order) sends the orders.
void InstallTradeWindows(PopupWindowMakers& makers, ApplicationController& controller,
                         AgentExecutor& executor, OrderActionHelper* helper = nullptr);

}  // namespace dorvane::vexa::frontend
